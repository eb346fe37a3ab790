// The calibration wizards' sheets, their range table and pages.
#include "calib_sheets.h"

#include <afxwin.h>

#include <cmath>
#include <cstdint>

#include "module_info.h"
#include "orbw32.h"
#include "tmodule_resource.h"
#include "win32/module.h"

namespace {

namespace drv {
// The signature comes from the orbw32.h declaration through decltype, so a call that no longer
// fits the header fails to compile. The callers below test the object before they call through it
// and go on without the driver when that test fails.
#define CALIB_ORB_PROC(name) const w32::LazyProc<decltype(::name)> name("orbw32.dll", #name)
CALIB_ORB_PROC(orb_channel_control);
CALIB_ORB_PROC(orb_channel_info);
CALIB_ORB_PROC(orb_get_error_message);
CALIB_ORB_PROC(orb_clear_error);
CALIB_ORB_PROC(orb_close_channel);
#undef CALIB_ORB_PROC
}  // namespace drv

constexpr WORD kNoDriver = 0x0101;  // the driver library is missing

// Signal values in volts, milliamperes or ohms, as the text says. The resistance range's
// limit is the module's own scale, not its 400 ohms.
const CalibRange kCalibRanges[] = {
    {36, "0 ... +2.5 V", 0.0, 2.5, true},
    {37, "0 ... +5 V", 0.0, 5.0, true},
    {38, "0 ... +10 V", 0.0, 10.0, true},
    {99, "-1.25 ... +1.25 V", -1.25, 1.25, true},
    {100, "-2.5 ... +2.5 V", -2.5, 2.5, true},
    {101, "-5 ... +5 V", -5.0, 5.0, true},
    {102, "-10 ... +10 V", -10.0, 10.0, true},
    {103, "-2 ... +2 V", -2.0, 2.0, true},
    {104, "-1 ... +1 V", -1.0, 1.0, true},
    {105, "-0.5 ... +0.5 V", -0.5, 0.5, true},
    {106, "-0.25 ... +0.25 V", -0.25, 0.25, true},
    {129, "0 ... +20 mA", 0.0, 20.0, true},
    {176, "0 ... 400 Ohm", 0.0, 12500.0, false},
    {177, "0 ... +5 V", 0.0, 5.0, false},
};

// Serves both sheets through their like-named fields. The result is 0 for a known code and 1 for
// an unknown or excluded one; on 1 the new code is already stored, but the text and limits keep
// what they held before. With outputs true, code 176 finds its row, fails the outputs test and
// ends in 1; with outputs false it sets 0 to 12500.
template <class Sheet>
WORD SetSheetRange(Sheet& sheet, DWORD code, bool outputs) {
  sheet.rangeCode = code;
  for (const CalibRange& r : kCalibRanges) {
    if (r.code != code || (outputs && !r.outputs)) continue;
    sheet.rangeText = r.text;
    sheet.rangeMin = r.min;
    sheet.rangeMax = r.max;
    return 0;
  }
  return 1;
}

// The driver gets the address of the parameter, a copy that ends with this call, so nothing it
// might write there reaches the caller. The 4 is the size of an INT32 in bytes. The low 16 bits of
// the result count as the error code, and callers go on at 0.
WORD ChannelControl(DWORD handle, DWORD command, INT32 value) {
  if (!drv::orb_channel_control) return kNoDriver;
  return WORD(drv::orb_channel_control(handle, command, 4, &value) & 0xFFFF);
}

void ClearError() {
  if (drv::orb_clear_error) drv::orb_clear_error();
}

// The driver's text for a code, "---" when it has none.
CString DriverText(WORD code) {
  // The buffer's size goes to the driver through length, which is a WORD, so the buffer must not
  // grow past 65535 bytes. What length holds after the call, not the text itself, chooses between
  // the text and the dashes.
  char text[10000] = {};
  WORD length = sizeof text;
  if (drv::orb_get_error_message) drv::orb_get_error_message(code, &length, text);
  // Ends the text inside the buffer whatever the driver left there, since CString reads up to the
  // first null.
  text[sizeof text - 1] = 0;
  return length ? CString(text) : CString("---");
}

// The pages' boxes carry the icon they are given, none by default (a page's own message
// box, not the application's, which would add one).
void Box(CWnd& page, const char* text, UINT type) { page.MessageBox(text, nullptr, type); }
void OutputRefused(CWnd& page, const char* text, UINT icon) { Box(page, text, MB_OK | icon); }

// What a value page checks and sends; the texts it shows when it refuses.
struct ValueStep {
  DWORD command;
  const char* rangeMessage;
  // A plain function pointer, so a lambda given here must not capture anything.
  void (*refused)(CWnd& page, WORD code);  // shows the refusal of a command (the error is cleared first)
};

// Next on a value page: the entry must be a number within the range whose millionths fit
// a signed 32-bit integer; then the command goes to the channel. 0 goes on, -1 stays.
template <class Page, class Sheet>
LRESULT SendValue(Page& page, Sheet* sheet, const ValueStep& step) {
  // Runs the page's DoDataExchange, which brings the entry into signalValue, so it has to come
  // before the value is read. It gives FALSE when the text is no number.
  if (!page.UpdateData(TRUE)) return -1;  // the framework told the user
  const double v = page.signalValue;
  // The channel takes millionths: 2.5 V becomes 2500000.
  const double scaled = v * 1000000.0;
  // The null test stands first because the range tests read through sheet. Both limits of the
  // range are themselves allowed. The integer test is a negated condition, so a NaN, which fails
  // both comparisons, is refused too. Its bounds lie one beyond the INT32 limits because the
  // fraction is cut off later: 2147483647.9 still fits. With the resistance range, 3000 lies below
  // 12500 but gives 3000000000 and is refused.
  if (!sheet || v > sheet->rangeMax || v < sheet->rangeMin || !(scaled > -2147483649.0 && scaled < 2147483648.0)) {
    Box(page, step.rangeMessage, MB_OK);
    return -1;
  }
  // Cuts toward zero, so -0.0000019 goes out as -1. The cast is defined only for values that the
  // test above let through.
  const WORD code = ChannelControl(sheet->channelHandle, step.command, INT32(std::trunc(scaled)));
  // The qualified call reaches the base class; a plain one would enter the page's own OnWizardNext
  // and come back here without end.
  if (code == 0) return page.CPropertyPage::OnWizardNext();
  // The code is already held in a local, so clearing the driver's error first loses nothing the
  // message needs.
  ClearError();
  step.refused(page, code);
  return -1;
}

// The start pages: Next alone; the instruction into its control.
template <class Page>
BOOL StartSetActive(Page& page) {
  // Posted rather than sent, so the sheet takes it up once the activation in progress is done.
  if (CWnd* sheet = page.GetParent()) sheet->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
  // The exchange is bound to instructionShown, so text read back from the control cannot change
  // instructionText, and the next activation shows the instruction afresh.
  page.instructionShown = page.instructionText;
  page.UpdateData(FALSE);
  return page.CPropertyPage::OnSetActive();
}

// The instruction is never shown selected: its selection goes when it gets the focus.
void DeselectOnFocus(CEdit& edit) {
  edit.SendMessage(EM_SETSEL, WPARAM(-1), LPARAM(-1));
  edit.SendMessage(EM_SCROLLCARET, 0, 0);
}

// The finished pages of both wizards: nothing to exchange, Finish alone.
void FinishedExchange(CDataExchange*) {}
BOOL FinishedSetActive(CPropertyPage& page) {
  if (CWnd* sheet = page.GetParent()) sheet->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_FINISH);
  return page.CPropertyPage::OnSetActive();
}

// The input reference pages: labels, range and the channel's averaging count.
template <class Page>
BOOL ReferenceSetActive(Page& page, const char* caption) {
  // This runs at each activation, so the range text and the count follow the sheet and the driver
  // as they stand then. One template serves both reference pages, whose dialogs bind their own
  // control IDs to the same member names; the caption tells them apart.
  page.signalLabel.SetWindowText(caption);
  page.rangeLabel.SetWindowText(page.calibSheet ? page.calibSheet->rangeText : CString());
  DWORD count = 0;
  DWORD size = sizeof count;
  // Stands when the driver's function or the sheet is missing, which sends both cases down the
  // path that shows no count.
  WORD code = kNoDriver;
  if (drv::orb_channel_info && page.calibSheet)
    code = WORD(drv::orb_channel_info(page.calibSheet->channelHandle, 65, &size, &count) & 0xFFFF);
  page.countBox.ModifyStyle(0, WS_DISABLED);
  CString text;
  // After a refused query the text stays empty, and the box is blanked rather than left with an
  // older count.
  if (code == 0) text.Format("%lu", count);
  else ClearError();  // no count to show
  page.countBox.SetWindowText(text);
  page.averageLabel.SetWindowText("average over:");
  page.valuesLabel.SetWindowText("values");
  return page.CPropertyPage::OnSetActive();
}

// The driver's error is cleared by now, so the text is looked up from the code that was saved. A
// missing driver gives the heading ERROR (0x101).
void FirstReferenceRefused(CWnd& page, WORD code) {
  CString text;
  text.Format("ERROR (0x%x):\n%s", code, DriverText(code).GetString());
  Box(page, text, MB_OK);
}
// Takes the page to fit the ValueStep signature but leaves the display to CModuleInfo, which
// receives the code along with the advice.
void SecondReferenceRefused(CWnd&, WORD code) {
  CModuleInfo info;
  info.ShowErrorText("Please check connection and reference values and try again.", code);
}

constexpr char kOutOfRange1[] = "Reference signal is out of range";
constexpr char kOutOfRange2[] = "Reference signal is  out of range";

}  // namespace

// ---------------------------------------------------------------- sheets

IMPLEMENT_DYNAMIC(CPropsheetAinCalib, CPropertySheet)
BEGIN_MESSAGE_MAP(CPropsheetAinCalib, CPropertySheet)
END_MESSAGE_MAP()

CPropsheetAinCalib::CPropsheetAinCalib() = default;
CPropsheetAinCalib::CPropsheetAinCalib(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage) {}
CPropsheetAinCalib::CPropsheetAinCalib(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage) {}
// Does not close channelHandle, unlike the destructor of the output sheet, so a change must not
// assume that the handle dies with this sheet.
CPropsheetAinCalib::~CPropsheetAinCalib() = default;

WORD CPropsheetAinCalib::SetRange(DWORD code) { return SetSheetRange(*this, code, false); }
WORD CPropsheetAinCalib::SetIndex(DWORD index) {
  channelIndex = index;
  return 0;
}
WORD CPropsheetAinCalib::SetDevice(DWORD device) {
  deviceCode = device;
  return 0;
}

IMPLEMENT_DYNAMIC(CPropsheetAoutCalib, CPropertySheet)
BEGIN_MESSAGE_MAP(CPropsheetAoutCalib, CPropertySheet)
END_MESSAGE_MAP()

CPropsheetAoutCalib::CPropsheetAoutCalib() = default;
CPropsheetAoutCalib::CPropsheetAoutCalib(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage) {}
CPropsheetAoutCalib::CPropsheetAoutCalib(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage) {}

// The output sheet owns its calibration channel.
CPropsheetAoutCalib::~CPropsheetAoutCalib() {
  // The handle goes in by address, and the result of the close is not looked at; clearing the
  // error afterwards keeps a failed close from leaving one behind in the driver. A handle of 0
  // means no channel, and nothing is sent.
  if (channelHandle && drv::orb_close_channel) {
    drv::orb_close_channel(&channelHandle);
    ClearError();
  }
}

WORD CPropsheetAoutCalib::SetRange(DWORD code) { return SetSheetRange(*this, code, true); }
WORD CPropsheetAoutCalib::SetIndex(DWORD index) {
  channelIndex = index;
  return 0;
}
WORD CPropsheetAoutCalib::SetDevice(DWORD device) {
  deviceCode = device;
  return 0;
}

// ---------------------------------------------------------------- input pages

IMPLEMENT_DYNCREATE(CProppageAincalibStart, CPropertyPage)
BEGIN_MESSAGE_MAP(CProppageAincalibStart, CPropertyPage)
  ON_EN_SETFOCUS(IDC_AINCALIB_INSTRUCTION, OnSetfocusInstruction)
END_MESSAGE_MAP()

CProppageAincalibStart::CProppageAincalibStart() : CPropertyPage(IDD_AINCALIB_START) {}
CProppageAincalibStart::~CProppageAincalibStart() = default;
// One control is bound twice: as a CEdit, which DeselectOnFocus needs, and as text, which
// StartSetActive fills.
void CProppageAincalibStart::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AINCALIB_INSTRUCTION, instructionEdit);
  DDX_Text(pDX, IDC_AINCALIB_INSTRUCTION, instructionShown);
}
BOOL CProppageAincalibStart::OnSetActive() { return StartSetActive(*this); }
void CProppageAincalibStart::OnSetfocusInstruction() { DeselectOnFocus(instructionEdit); }

IMPLEMENT_DYNCREATE(CProppageAincalibRefval1, CPropertyPage)
BEGIN_MESSAGE_MAP(CProppageAincalibRefval1, CPropertyPage)
END_MESSAGE_MAP()

CProppageAincalibRefval1::CProppageAincalibRefval1() : CPropertyPage(IDD_AINCALIB_REFVAL1) {}
CProppageAincalibRefval1::~CProppageAincalibRefval1() = default;
// The labels and the count are bound as controls and set in ReferenceSetActive; the entry alone
// travels as a value. When its text does not parse, DDX_Text fails the exchange, and SendValue
// stays on the page.
void CProppageAincalibRefval1::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AINCALIB_SIGNAL1, signalLabel);
  DDX_Control(pDX, IDC_AINCALIB_RANGE1, rangeLabel);
  DDX_Control(pDX, IDC_AINCALIB_COUNT1, countBox);
  DDX_Control(pDX, IDC_AINCALIB_VALUES1, valuesLabel);
  DDX_Control(pDX, IDC_AINCALIB_AVERAGE1, averageLabel);
  DDX_Text(pDX, IDC_AINCALIB_VALUE1, signalValue);
}
BOOL CProppageAincalibRefval1::OnSetActive() { return ReferenceSetActive(*this, "First reference signal:"); }
LRESULT CProppageAincalibRefval1::OnWizardNext() {
  return SendValue(*this, calibSheet, ValueStep{kCalibFirstReference, kOutOfRange1, FirstReferenceRefused});
}

IMPLEMENT_DYNCREATE(CProppageAincalibRefval2, CPropertyPage)
BEGIN_MESSAGE_MAP(CProppageAincalibRefval2, CPropertyPage)
END_MESSAGE_MAP()

CProppageAincalibRefval2::CProppageAincalibRefval2() : CPropertyPage(IDD_AINCALIB_REFVAL2) {}
CProppageAincalibRefval2::~CProppageAincalibRefval2() = default;
void CProppageAincalibRefval2::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AINCALIB_SIGNAL2, signalLabel);
  DDX_Control(pDX, IDC_AINCALIB_RANGE2, rangeLabel);
  DDX_Control(pDX, IDC_AINCALIB_COUNT2, countBox);
  DDX_Control(pDX, IDC_AINCALIB_VALUES2, valuesLabel);
  DDX_Control(pDX, IDC_AINCALIB_AVERAGE2, averageLabel);
  DDX_Text(pDX, IDC_AINCALIB_VALUE2, signalValue);
}
BOOL CProppageAincalibRefval2::OnSetActive() { return ReferenceSetActive(*this, "Second reference signal:"); }
// Nothing here compares this value with the first reference; it is checked against the range and
// left to the driver to judge.
LRESULT CProppageAincalibRefval2::OnWizardNext() {
  return SendValue(*this, calibSheet, ValueStep{kCalibSecondReference, kOutOfRange2, SecondReferenceRefused});
}

IMPLEMENT_DYNCREATE(CProppageAincalibFinished, CPropertyPage)
BEGIN_MESSAGE_MAP(CProppageAincalibFinished, CPropertyPage)
END_MESSAGE_MAP()

CProppageAincalibFinished::CProppageAincalibFinished() : CPropertyPage(IDD_AINCALIB_FINISHED) {}
CProppageAincalibFinished::~CProppageAincalibFinished() = default;
void CProppageAincalibFinished::DoDataExchange(CDataExchange* pDX) { FinishedExchange(pDX); }
BOOL CProppageAincalibFinished::OnSetActive() { return FinishedSetActive(*this); }

// ---------------------------------------------------------------- output pages

IMPLEMENT_DYNCREATE(CProppageAoutcalibStart, CPropertyPage)
BEGIN_MESSAGE_MAP(CProppageAoutcalibStart, CPropertyPage)
  ON_EN_SETFOCUS(IDC_AOUTCALIB_INSTRUCTION, OnSetfocusInstruction)
END_MESSAGE_MAP()

CProppageAoutcalibStart::CProppageAoutcalibStart() : CPropertyPage(IDD_AOUTCALIB_START) {}
CProppageAoutcalibStart::~CProppageAoutcalibStart() = default;
void CProppageAoutcalibStart::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AOUTCALIB_INSTRUCTION, instructionEdit);
  DDX_Text(pDX, IDC_AOUTCALIB_INSTRUCTION, instructionShown);
}
BOOL CProppageAoutcalibStart::OnSetActive() { return StartSetActive(*this); }
void CProppageAoutcalibStart::OnSetfocusInstruction() { DeselectOnFocus(instructionEdit); }

// Writes out the member functions of one output value page; the class itself must already declare
// the members named here. Unlike the input pages it has no averaging count. A lambda passed as
// Refused may hold commas only inside parentheses, since the preprocessor splits arguments at
// other commas, even within braces. calibSheet may be null: the range label is then empty and
// SendValue refuses the step.
#define AOUT_VALUE_PAGE(Name, Template, Range, Signal, Value, Caption, Command, RangeText, Refused) \
  IMPLEMENT_DYNCREATE(Name, CPropertyPage)                                                         \
  BEGIN_MESSAGE_MAP(Name, CPropertyPage)                                                           \
  END_MESSAGE_MAP()                                                                                \
  Name::Name() : CPropertyPage(Template) {}                                                        \
  Name::~Name() = default;                                                                         \
  void Name::DoDataExchange(CDataExchange* pDX) {                                                  \
    CPropertyPage::DoDataExchange(pDX);                                                            \
    DDX_Control(pDX, Range, rangeLabel);                                                           \
    DDX_Control(pDX, Signal, signalLabel);                                                         \
    DDX_Text(pDX, Value, signalValue);                                                             \
  }                                                                                                \
  BOOL Name::OnSetActive() {                                                                       \
    signalLabel.SetWindowText(Caption);                                                            \
    rangeLabel.SetWindowText(calibSheet ? calibSheet->rangeText : CString());                      \
    return CPropertyPage::OnSetActive();                                                           \
  }                                                                                                \
  LRESULT Name::OnWizardNext() { return SendValue(*this, calibSheet, ValueStep{Command, RangeText, Refused}); }

// Each reference value is paired with an actual value under a command of its own, four in all. The
// refusals ignore the code and show fixed texts; 0 stands for no icon.
AOUT_VALUE_PAGE(CProppageAoutcalibRefval1, IDD_AOUTCALIB_REFVAL1, IDC_AOUTCALIB_REF1_RANGE, IDC_AOUTCALIB_REF1_SIGNAL,
                IDC_AOUTCALIB_REF1_VALUE, "First reference signal:", kCalibFirstReference, kOutOfRange1,
                [](CWnd& p, WORD) { OutputRefused(p, "Error by Reference Value 1", 0); })
AOUT_VALUE_PAGE(CProppageAoutcalibActval1, IDD_AOUTCALIB_ACTVAL1, IDC_AOUTCALIB_ACT1_RANGE, IDC_AOUTCALIB_ACT1_SIGNAL,
                IDC_AOUTCALIB_ACT1_VALUE, "First actual signal:", kCalibFirstActual, kOutOfRange1,
                [](CWnd& p, WORD) { OutputRefused(p, "Error", 0); })
AOUT_VALUE_PAGE(CProppageAoutcalibRefval2, IDD_AOUTCALIB_REFVAL2, IDC_AOUTCALIB_REF2_RANGE, IDC_AOUTCALIB_REF2_SIGNAL,
                IDC_AOUTCALIB_REF2_VALUE, "Second reference signal:", kCalibSecondReference, kOutOfRange2,
                [](CWnd& p, WORD) { OutputRefused(p, "Error", 0); })
AOUT_VALUE_PAGE(CProppageAoutcalibActval2, IDD_AOUTCALIB_ACTVAL2, IDC_AOUTCALIB_ACT2_RANGE, IDC_AOUTCALIB_ACT2_SIGNAL,
                IDC_AOUTCALIB_ACT2_VALUE, "Second actual signal:", kCalibSecondActual, kOutOfRange2, [](CWnd& p, WORD) {
                  OutputRefused(p, "Error at calibration.\r\nPlease check connection and reference values and try again.",
                                MB_ICONSTOP);
                })
#undef AOUT_VALUE_PAGE

IMPLEMENT_DYNCREATE(CProppageAoutcalibFinished, CPropertyPage)
BEGIN_MESSAGE_MAP(CProppageAoutcalibFinished, CPropertyPage)
END_MESSAGE_MAP()

CProppageAoutcalibFinished::CProppageAoutcalibFinished() : CPropertyPage(IDD_AOUTCALIB_FINISHED) {}
CProppageAoutcalibFinished::~CProppageAoutcalibFinished() = default;
void CProppageAoutcalibFinished::DoDataExchange(CDataExchange* pDX) { FinishedExchange(pDX); }
BOOL CProppageAoutcalibFinished::OnSetActive() { return FinishedSetActive(*this); }
