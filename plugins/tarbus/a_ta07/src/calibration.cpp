// The T-A07's input calibration: the AIN page's "Calibration ..." runs a_tmodule's input
// wizard with a channel page of its own (and, on the T-A07/T, value pages that scale the
// entered reference). Uncorrected channels with a sensor are calibrated on their
// unlinearised signal; whichever way the wizard ends they get their sensor back.
#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <cstring>
#include <vector>

#include "calib_sheets.h"
#include "orbw32.h"
#include "ta07.h"
#include "tarbus/calibration_records.h"
#include "user/resource.h"
#include "win32/module.h"
#include "win32/time.h"

namespace {

constexpr UINT kSelchaDialog = 106;
constexpr UINT kChannelCombo = 4001, kRangeStatic = 4002, kCalibrationStatic = 4003;
constexpr WORD kDifferential = 0x0202;
constexpr WORD kLibraryMissing = 0x0101;
// Parked in calibrationChannel before the wizard opens. It lies far above the highest channel
// index, 7, so it cannot be mistaken for a channel.
constexpr DWORD kNoCalibrationChannel = 0xBAD;

constexpr char kOrb[] = "orbw32.dll";
// Each import is tested before it is called; a missing one becomes kLibraryMissing or a skipped
// call.
const w32::LazyProc<decltype(::orb_channel_control)> orb_channel_control_(kOrb, "orb_channel_control");
const w32::LazyProc<decltype(::orb_channel_info)> orb_channel_info_(kOrb, "orb_channel_info");
const w32::LazyProc<decltype(::orb_get_version_string)> orb_get_version_string_(kOrb, "orb_get_version_string");
const w32::LazyProc<decltype(::orb_get_error_message)> orb_get_error_message_(kOrb, "orb_get_error_message");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// Sends one command to a channel. The driver's result is cut to its low word, and callers take any
// nonzero word as a failure.
WORD Control(DWORD handle, DWORD command, DWORD size, void* data) {
  return orb_channel_control_ ? WORD(orb_channel_control_(handle, command, size, data)) : kLibraryMissing;
}

// ---- The channel page's template.
using namespace user::dlg;
const user::DialogItem kSelchaItems[] = {
    LText("Select the channel:", -1, {20, 10, 100, 8}),
    ComboBox(kChannelCombo, {20, 22, 100, 80}, 0x0003u | 0x00200000u),
    LText("", kRangeStatic, {130, 24, 120, 8}),
    LText("", kCalibrationStatic, {20, 42, 240, 100}),
};
const user::DialogTemplate kSelchaPage = {
    .style = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u,
    .rect = {0, 0, 280, 160},
    .caption = "Channel",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kSelchaItems,
};
// The id must equal the one the page's constructor passes to CPropertyPage, or the template is not
// found.
const user::DialogEntry kDialogs[] = {{kSelchaDialog, &kSelchaPage}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// \225 is the octal escape for 0x95, the bullet in Windows code page 1252.
const char kInstruction[] =
    "To calibrate an input channel please perform the following steps:\r\n"
    "\225 Select the analog input channel you want to calibrate\r\n"
    "\225 Apply a first reference input signal on the selected channel\r\n"
    "\225 Apply a second reference input signal on the selected channel\r\n"
    "\225 Finish calibration";

template <class Page>
void Title(Page* page, int n) {
  page->pageTitle.Format("Step %d of 5", n);
  // pszTitle only borrows the string's buffer, so pageTitle must stay alive and unchanged for as
  // long as the sheet runs. That is why the text is a member of the page.
  page->m_psp.pszTitle = page->pageTitle;
  page->m_psp.dwFlags |= PSP_USETITLE;
}

// The calibration range of a channel by variant (0: none the wizard knows).
DWORD RangeCode(DWORD sub, int position) {
  // The choice depends on the list position as well as the variant: on sub type 1, position 2
  // gives 37, while position 5, a PT100 input, gives 176.
  switch (sub) {
    case 1: return position < 4 ? 37 : 176;
    case 2:
    case 7: return 176;
    case 4: return 129;
    case 5: return 102;
    default: return 0;
  }
}

// A calibration value as the module's unit shows it.
double Shown(INT32 v) { return v * 0.0025 / (5 - v * 0.000001); }

// Both limits belong to the range. A NaN fails both comparisons and is rejected.
bool InRange(const CPropsheetAinCalib* sheet, double value) {
  return value >= sheet->rangeMin && value <= sheet->rangeMax;
}

}  // namespace

// The wizard's channel page.
class CProppageAinCalibSelCha : public CPropertyPage {
 public:
  CProppageAinCalibSelCha() : CPropertyPage(kSelchaDialog) {}

  // The sheet, context and AIN page are borrowed. OnCalibration sets all three before DoModal,
  // because OnSetActive uses them without a test.
  CPropsheetAinCalib* calibSheet = nullptr;
  CModuleContext* context = nullptr;
  CProppageAin* ainPage = nullptr;
  CString pageTitle;

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  afx_msg void OnSelchange() { ShowChannelCalibration(); }
  DECLARE_MESSAGE_MAP()

 private:
  HWND Combo() const { return ::GetDlgItem(GetSafeHwnd(), kChannelCombo); }
  // CB_GETCURSEL gives -1 when nothing is selected; the first entry is taken then.
  int Position() const {
    const int sel = int(::SendMessageA(Combo(), CB_GETCURSEL, 0, 0));
    return sel < 0 ? 0 : sel;
  }
  // The channel number comes from the entry's item data, which OnSetActive stores, and not from
  // its place in the list.
  int Selected() const { return int(::SendMessageA(Combo(), CB_GETITEMDATA, WPARAM(Position()), 0)); }
  void ShowChannelCalibration();
};

BEGIN_MESSAGE_MAP(CProppageAinCalibSelCha, CPropertyPage)
ON_CBN_SELCHANGE(kChannelCombo, OnSelchange)
END_MESSAGE_MAP()

BOOL CProppageAinCalibSelCha::OnSetActive() {
  ::PostMessageA(calibSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  ::SendMessageA(Combo(), CB_RESETCONTENT, 0, 0);
  // The list was emptied just above, so coming back to this page does not add the channels twice.
  // On sub type 1 the entries 4 to 7 are the PT100 inputs, counted from 0 again: n = 5 reads
  // "AIN-1 (PT100)".
  const WORD count = context->subType == 1 ? 8 : 4;
  for (WORD n = 0; n < count; ++n) {
    CString text;
    if (n < 4) text.Format("AIN-%hu DIFF", n);
    else text.Format("AIN-%hu (PT100)", WORD(n - 4));
    const int i = int(::SendMessageA(Combo(), CB_ADDSTRING, 0, LPARAM(LPCSTR(text))));
    ::SendMessageA(Combo(), CB_SETITEMDATA, WPARAM(i), n);
  }
  ::SendMessageA(Combo(), CB_SETCURSEL, 0, 0);
  // Selects the channel that OnWizardNext stored on an earlier visit. If no entry matches, the
  // first one stays selected.
  for (int i = 0; i < count; ++i)
    if (DWORD(::SendMessageA(Combo(), CB_GETITEMDATA, WPARAM(i), 0)) == calibSheet->channelIndex)
      ::SendMessageA(Combo(), CB_SETCURSEL, WPARAM(i), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the texts have to be filled by hand here.
  ShowChannelCalibration();
  return CPropertyPage::OnSetActive();
}

// The selected channel's range and its calibration values, with the stamp.
void CProppageAinCalibSelCha::ShowChannelCalibration() {
  const int ch = Selected();
  if (ch >= kChannels) return;
  const DWORD sub = context->subType;
  const int position = Position();
  const char *unit = "", *range = "";
  // The degree sign and the "C" are separate literals because a hex escape takes every hex digit
  // after it: "\xB0C" would be read as one oversized character.
  if (sub == 1 && position < 4) unit = "V", range = "-200 ... 2000 \xB0" "C";
  else if (sub == 1) unit = "OHM", range = "-200 ...  850 \xB0" "C";
  else if (sub == 2 || sub == 7) unit = "OHM", range = "-200 ... 2000 \xB0" "C";
  else if (sub == 4) unit = "mA", range = "0 ... 20 mA";
  else if (sub == 5) unit = "V", range = "-12.5 ... +12.5 V";
  CString heading;
  // Positions from 4 up exist on sub type 1 only, so this heading needs no test of the variant.
  if (position >= 4) heading.Format("AIN-%d (PT100) range: %s", position - 4, range);
  else heading.Format("AIN-%d range: %s", ch, range);
  SetDlgItemText(kRangeStatic, heading);

  CString text = "Current calibration parameters:\r\n";
  BYTE bytes[tarbus::CalibrationValues::kSize] = {};
  // size goes in as the buffer's capacity and is read back as the length received; only its low
  // word counts. After a failed call, length 0 is passed on, so the buffer is not taken for data.
  DWORD size = sizeof bytes;
  const WORD got = orb_channel_info_ ? WORD(orb_channel_info_(context->handles[ch], 135, &size, bytes)) : kLibraryMissing;
  const tarbus::CalibrationValues values = tarbus::CalibrationValues::FromBytes(bytes, got ? 0 : size & 0xFFFF);
  if (got) ClearError();
  // Two zero references mean there is no calibration. A single zero is valid, as when a channel
  // was calibrated at 0 and at 100.
  if (got || (values.reference1 == 0 && values.reference2 == 0)) {
    text += "Channel is not calibrated\r\n";
    SetDlgItemText(kCalibrationStatic, text);
    return;
  }
  CString line;
  line.Format("\225 Reference value 1: %0.2f %s\r\n\225 Actual value 1: %0.2f %s\r\n\225 Reference value 2: %0.2f %s\r\n\225 Actual value 2: %0.2f %s\r\n",
              Shown(values.reference1), unit, Shown(values.actual1), unit, Shown(values.reference2), unit,
              Shown(values.actual2), unit);
  text += line;
  BYTE stampBytes[tarbus::CalibrationStamp::kSize] = {};
  size = sizeof stampBytes;
  const WORD stamped =
      orb_channel_info_ ? WORD(orb_channel_info_(context->handles[ch], 133, &size, stampBytes)) : kLibraryMissing;
  // The values read above reach the page only together with their stamp: this return comes before
  // the text is set.
  if (stamped) {
    AfxMessageBox("Error getting calibration data", MB_OK);
    ClearError();
    return;
  }
  const tarbus::CalibrationStamp stamp = tarbus::CalibrationStamp::FromBytes(stampBytes, size & 0xFFFF);
  // Takes apart what OnWizardNext packs: year in the high word, then month and day; hour, minute
  // and second from the top byte down. The lowest byte of the time, the day of the week, is not
  // shown.
  line.Format("\225 Date: %.4lu-%.2lu-%.2lu\r\n\225 Time: %.2lu:%.2lu:%.2lu\r\n", DWORD(stamp.date >> 16),
              DWORD(stamp.date >> 8 & 0xFF), DWORD(stamp.date & 0xFF), DWORD(stamp.time >> 24), DWORD(stamp.time >> 16 & 0xFF),
              DWORD(stamp.time >> 8 & 0xFF));
  text += line;
  // Both buffers start zeroed, so the version text is simply empty when the import is missing.
  char version[1000] = {}, second[1000] = {};
  if (orb_get_version_string_) orb_get_version_string_(stamp.driverVersion, 0, version, second);
  text += "\225 MDD version: ";
  text += version;
  text += "\r\n";
  SetDlgItemText(kCalibrationStatic, text);
}

LRESULT CProppageAinCalibSelCha::OnWizardNext() {
  // Returning -1 keeps the wizard on this page, so another channel can be picked. The later pages
  // work on the sheet's channelHandle, which is set only once the range has been accepted.
  const int ch = Selected();
  ainPage->calibrationChannel = DWORD(ch);
  calibSheet->channelIndex = DWORD(ch);
  calibSheet->deviceCode = kDifferential;
  if (calibSheet->SetRange(RangeCode(context->subType, Position()))) {
    AfxMessageBox("Wrong range", MB_OK);
    return -1;
  }
  calibSheet->channelHandle = context->handles[ch];
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  tarbus::CalibrationStamp stamp;
  std::strcpy(stamp.program, "KRT32");
  // One byte each for month and day below the year: 15 March 2000 becomes 0x07D0030F.
  stamp.date = DWORD(now.wYear) << 16 | DWORD(now.wMonth) << 8 | now.wDay;
  // 14:30:05 on a Wednesday, day 3, becomes 0x0E1E0503.
  stamp.time = DWORD(now.wHour) << 24 | DWORD(now.wMinute) << 16 | DWORD(now.wSecond) << 8 | now.wDayOfWeek;
  BYTE bytes[tarbus::CalibrationStamp::kSize];
  stamp.ToBytes(bytes);
  // The stamp goes to the module before either reference value does; if it is refused, the wizard
  // does not reach the value pages.
  if (const WORD code = Control(calibSheet->channelHandle, 148, sizeof bytes, bytes)) {
    context->ShowChannelError(code, Position());
    ClearError();
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}

// The T-A07/T's value pages: the entered reference in the module's unit (x 10000).
class CProppageAincalibRefval1Scaled : public CProppageAincalibRefval1 {
 public:
  CModuleContext* context = nullptr;

 protected:
  LRESULT OnWizardNext() override;
};

class CProppageAincalibRefval2Scaled : public CProppageAincalibRefval2 {
 public:
  CModuleContext* context = nullptr;

 protected:
  LRESULT OnWizardNext() override;
};

LRESULT CProppageAincalibRefval1Scaled::OnWizardNext() {
  // Moves the entry into signalValue. It fails when the text is not a number, and the page then
  // stays open.
  if (!UpdateData(TRUE)) return -1;
  if (!InRange(calibSheet, signalValue)) {
    AfxMessageBox("Reference signal is out of range", MB_OK);
    return -1;
  }
  // The range is checked on the entered value, before scaling. The conversion cuts towards zero:
  // 12.34567 becomes 123456.
  INT32 value = INT32(10000.0 * signalValue);
  if (const WORD code = Control(calibSheet->channelHandle, kCalibFirstReference, 4, &value)) {
    // The code is already held in a local, so clearing the driver's error state does not lose it
    // for the message.
    ClearError();
    char text[1001] = {};
    // One less than the zeroed buffer's size, so a terminator remains even if the driver fills all
    // 1000 characters.
    WORD length = 1000;
    if (orb_get_error_message_) orb_get_error_message_(code, &length, text);
    CString message;
    message.Format("ERROR (0x%x):\n%s", unsigned(code), text);
    AfxMessageBox(message, MB_OK);
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}

LRESULT CProppageAincalibRefval2Scaled::OnWizardNext() {
  if (!UpdateData(TRUE)) return -1;
  if (!InRange(calibSheet, signalValue)) {
    AfxMessageBox("Reference signal is  out of range", MB_OK);
    return -1;
  }
  INT32 value = INT32(10000.0 * signalValue);
  // The page order ensures that the first reference was accepted before this one is sent. After a
  // refusal the page stays open for another try.
  if (const WORD code = Control(calibSheet->channelHandle, kCalibSecondReference, 4, &value)) {
    ClearError();
    context->ShowErrorText("Please check connection and reference values and try again.", code);
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}

// The input wizard. Before it, each uncorrected channel with a sensor is reopened without
// one; afterwards each of them gets its sensor back, and after Finish every uncorrected
// channel is reopened corrected where the module now allows it. Every way out frees the
// sheet and its pages.
void CProppageAin::OnCalibration() {
  const int count = context->subType == 1 ? 8 : 4;
  DWORD sensors[kChannels] = {};
  bool uncorrected[kChannels] = {}, changed[kChannels] = {};
  for (int i = 0; i < count; ++i) {
    AinRecord& r = context->records[i];
    // An exact comparison: a record with any other flag set is passed over, as are channels
    // already opened corrected.
    if (r.flags != kUncorrected) continue;
    uncorrected[i] = true;
    sensors[i] = r.sensor;
    // Without a sensor there is nothing to take away. The channel stays open as it is, but remains
    // marked in uncorrected so that Finish can still reopen it.
    if (r.sensor == 0) continue;
    if (context->CloseChannel(DWORD(i))) ClearError();
    // OpenChannel is given only the channel number, so the record must be changed before the call.
    // A failure to close or reopen is cleared, and the wizard still runs.
    r.sensor = 0;
    changed[i] = true;
    if (context->OpenChannel(DWORD(i))) ClearError();
  }

  auto* sheet = new CPropsheetAinCalib;
  auto* start = new CProppageAincalibStart;
  auto* select = new CProppageAinCalibSelCha;
  // Base pointers let the set-up below treat both kinds of value page alike; the virtual
  // OnWizardNext decides whether the reference is scaled.
  CProppageAincalibRefval1* ref1;
  CProppageAincalibRefval2* ref2;
  if (context->subType == 1) {
    auto* scaled1 = new CProppageAincalibRefval1Scaled;
    auto* scaled2 = new CProppageAincalibRefval2Scaled;
    scaled1->context = scaled2->context = context;
    ref1 = scaled1;
    ref2 = scaled2;
  } else {
    ref1 = new CProppageAincalibRefval1;
    ref2 = new CProppageAincalibRefval2;
  }
  auto* finished = new CProppageAincalibFinished;
  sheet->SetWizardMode();
  start->calibSheet = select->calibSheet = ref1->calibSheet = ref2->calibSheet = finished->calibSheet = sheet;
  select->context = context;
  select->ainPage = this;
  start->instructionText = kInstruction;
  Title(start, 1);
  Title(select, 2);
  Title(ref1, 3);
  Title(ref2, 4);
  Title(finished, 5);
  const std::vector<CPropertyPage*> pages{start, select, ref1, ref2, finished};
  for (CPropertyPage* p : pages) sheet->AddPage(p);
  calibrationChannel = kNoCalibrationChannel;
  // Cancel and closing the window return something else, and then count as not finished.
  const bool finish = sheet->DoModal() == ID_WIZFINISH;
  // The sheet holds pointers to the pages, so it goes first. The pages are on the heap and MFC
  // does not delete them, hence the loop.
  delete sheet;
  for (CPropertyPage* p : pages) delete p;

  for (int i = 0; i < count; ++i) {
    // A channel that lost its sensor is restored after any ending; one that merely was uncorrected
    // is reopened only after Finish. With sensor 14 and Cancel the channel is reopened uncorrected
    // with 14; with sensor 0 and Cancel it is left alone.
    if (!changed[i] && !(finish && uncorrected[i])) continue;
    AinRecord& r = context->records[i];
    if (WORD code = context->CloseChannel(DWORD(i))) {
      ClearError();
      context->ShowError(code);
      channelList.SetItemText(i, 5, "off");
      return;
    }
    r.sensor = sensors[i];
    // After Finish the corrected opening is tried first. If the module refuses it, the channel is
    // opened uncorrected, and column 5 shows which of the two held.
    r.flags = finish ? 0 : kUncorrected;
    if (context->OpenChannel(DWORD(i))) {
      ClearError();
      r.flags = kUncorrected;
      if (WORD code = context->OpenChannel(DWORD(i))) {
        ClearError();
        context->ShowError(code);
        return;
      }
    }
    channelList.SetItemText(i, 5, r.flags & kUncorrected ? "off" : "on");
  }
}
