// The T-A05's input calibration: the AIN page's "Calibration ..." runs a_tmodule's input
// wizard with a channel page of its own, which shows the channel's calibration for its
// range, gives the sheet the channel's range and handle and writes the calibration stamp.
#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <cstring>
#include <vector>

#include "calib_sheets.h"
#include "orbw32.h"
#include "ta05.h"
#include "tarbus/calibration_records.h"
#include "user/resource.h"
#include "win32/module.h"
#include "win32/time.h"

namespace {

// Runs the five-step wizard that calibrates one analog input, and implements its second step, the
// channel choice. OnCalibration builds the sheet and its pages, ties them together through
// calibSheet and runs them modally. The channel page takes range and handle from the module
// context and asks the library for the stored calibration; on Next it hands the chosen channel to
// the sheet and stamps it with date and time, so the reference pages that follow find both set.
// After Finish, OnCalibration reopens the uncorrected channels and updates the calibration column
// of the AIN page's list.
constexpr UINT kSelchaDialog = 106;
constexpr UINT kChannelCombo = 4001, kRangeStatic = 4002, kCalibrationStatic = 4003;
constexpr WORD kDifferential = 0x0202;
constexpr WORD kLibraryMissing = 0x0101;

constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_channel_control)> orb_channel_control_(kOrb, "orb_channel_control");
const w32::LazyProc<decltype(::orb_channel_info)> orb_channel_info_(kOrb, "orb_channel_info");
const w32::LazyProc<decltype(::orb_get_version_string)> orb_get_version_string_(kOrb, "orb_get_version_string");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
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
const user::DialogEntry kDialogs[] = {{kSelchaDialog, &kSelchaPage}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

const char kInstruction[] =
    "To calibrate an input channel please perform the following steps:\r\n"
    "\225 Select the analog input channel you want to calibrate\r\n"
    "\225 Apply a first reference input signal on the selected channel\r\n"
    "\225 Apply a second reference input signal on the selected channel\r\n"
    "\225 Finish calibration";

// The codes are those the AIN page's RangeText knows, but any other code gives an empty string
// here, so the result can go straight into the static text.
const char* RangeName(WORD code) {
  switch (code) {
    case 36: return "0 ... +2.5 V";
    case 37: return "0 ... +5 V";
    case 101: return "-5 ... +5 V";
    case 102: return "-10 ... +10 V";
    default: return "";
  }
}

// m_psp keeps a bare pointer into pageTitle, so the string must stay unchanged, and its page
// alive, for as long as the sheet uses it. The flag makes the sheet show this title in place of
// the template's caption.
template <class Page>
void Title(Page* page, int n) {
  page->pageTitle.Format("Step %d of 5", n);
  page->m_psp.pszTitle = page->pageTitle;
  page->m_psp.dwFlags |= PSP_USETITLE;
}

}  // namespace

// The wizard's channel page.
class CProppageAincalibSelcha : public CPropertyPage {
 public:
  CProppageAincalibSelcha() : CPropertyPage(kSelchaDialog) {}

  // These pointers are borrowed and start as null; OnCalibration sets all three before the sheet
  // runs, because OnSetActive and OnWizardNext use them unchecked.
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
  // The item data holds the channel number, so the result does not depend on the item's position.
  // With nothing selected it is channel 0.
  int Selected() const {
    const int sel = int(::SendMessageA(Combo(), CB_GETCURSEL, 0, 0));
    return sel < 0 ? 0 : int(::SendMessageA(Combo(), CB_GETITEMDATA, WPARAM(sel), 0));
  }
  void ShowChannelCalibration();
};

BEGIN_MESSAGE_MAP(CProppageAincalibSelcha, CPropertyPage)
ON_CBN_SELCHANGE(kChannelCombo, OnSelchange)
END_MESSAGE_MAP()

BOOL CProppageAincalibSelcha::OnSetActive() {
  ::PostMessageA(calibSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  ::SendMessageA(Combo(), CB_RESETCONTENT, 0, 0);
  // The list is emptied and filled at each activation, so coming back to the page adds no second
  // set of entries.
  for (WORD n = 0; n < kChannels; ++n) {
    CString text;
    text.Format("AIN-%hu DIFF", n);
    const int i = int(::SendMessageA(Combo(), CB_ADDSTRING, 0, LPARAM(LPCSTR(text))));
    ::SendMessageA(Combo(), CB_SETITEMDATA, WPARAM(i), n);
  }
  ::SendMessageA(Combo(), CB_SETCURSEL, 0, 0);
  // Channel 0 is the default; the sheet's channelIndex, which OnWizardNext sets, replaces it when
  // it matches an entry, so Back and Next keep the earlier choice.
  for (int i = 0; i < kChannels; ++i)
    if (DWORD(::SendMessageA(Combo(), CB_GETITEMDATA, WPARAM(i), 0)) == calibSheet->channelIndex)
      ::SendMessageA(Combo(), CB_SETCURSEL, WPARAM(i), 0);
  ShowChannelCalibration();
  return CPropertyPage::OnSetActive();
}

// The selected channel's range and its calibration for it, with the stamp.
void CProppageAincalibSelcha::ShowChannelCalibration() {
  const int ch = Selected();
  if (ch >= kChannels) return;
  SetDlgItemText(kRangeStatic, RangeName(context->records[ch].range));
  CString text = "Current calibration parameters:\r\n";
  BYTE bytes[tarbus::CalibrationValues::kSize] = {};
  DWORD size = sizeof bytes;
  const WORD got = orb_channel_info_ ? WORD(orb_channel_info_(context->handles[ch], 135, &size, bytes)) : kLibraryMissing;
  const tarbus::CalibrationValues values = tarbus::CalibrationValues::FromBytes(bytes, got ? 0 : size & 0xFFFF);
  if (got) ClearError();
  // Two zero references count as no calibration, as does a failed query. One zero reference is
  // valid: 0 uV and 4000000 uV go on to the listing.
  if (got || (values.reference1 == 0 && values.reference2 == 0)) {
    text += "Channel is not calibrated\r\n";
    SetDlgItemText(kCalibrationStatic, text);
    return;
  }
  CString line;
  line.Format("\225 Reference value 1: %d uV\r\n\225 Actual value 1: %d uV\r\n\225 Reference value 2: %d uV\r\n\225 Actual value 2: %d uV\r\n",
              values.reference1, values.actual1, values.reference2, values.actual2);
  text += line;
  BYTE stampBytes[tarbus::CalibrationStamp::kSize] = {};
  // The first query may have changed size, so it is set again for the second buffer.
  size = sizeof stampBytes;
  const WORD stamped =
      orb_channel_info_ ? WORD(orb_channel_info_(context->handles[ch], 133, &size, stampBytes)) : kLibraryMissing;
  if (stamped) {
    AfxMessageBox("Error getting calibration data", MB_OK);
    ClearError();
    return;
  }
  const tarbus::CalibrationStamp stamp = tarbus::CalibrationStamp::FromBytes(stampBytes, size & 0xFFFF);
  // Undoes the packing of OnWizardNext: date 0x07E8030F gives 2024-03-15 and time 0x0E050905 gives
  // 14:05:09, the lowest byte of the time being left out.
  line.Format("\225 Date: %.4lu-%.2lu-%.2lu\r\n\225 Time: %.2lu:%.2lu:%.2lu\r\n", DWORD(stamp.date >> 16),
              DWORD(stamp.date >> 8 & 0xFF), DWORD(stamp.date & 0xFF), DWORD(stamp.time >> 24), DWORD(stamp.time >> 16 & 0xFF),
              DWORD(stamp.time >> 8 & 0xFF));
  text += line;
  char version[1000] = {}, second[1000] = {};
  if (orb_get_version_string_) orb_get_version_string_(stamp.driverVersion, 0, version, second);
  text += "\225 MDD version: ";
  text += version;
  text += "\r\n";
  SetDlgItemText(kCalibrationStatic, text);
}

LRESULT CProppageAincalibSelcha::OnWizardNext() {
  const int ch = Selected();
  ainPage->calibrationChannel = DWORD(ch);
  calibSheet->channelIndex = DWORD(ch);
  calibSheet->deviceCode = kDifferential;
  // SetRange returns nonzero for a range it does not take; -1 then keeps the wizard on this page.
  if (calibSheet->SetRange(context->records[ch].range)) {
    AfxMessageBox("Wrong range", MB_OK);
    return -1;
  }
  calibSheet->channelHandle = context->handles[ch];
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  tarbus::CalibrationStamp stamp;
  std::strcpy(stamp.program, "KRT32");
  // The year starts at bit 16, the month at bit 8 and the day at bit 0: 15 March 2024 becomes
  // 0x07E8030F. The time holds hour, minute, second and weekday, one byte each from the top, with
  // Sunday as 0.
  stamp.date = DWORD(now.wYear) << 16 | DWORD(now.wMonth) << 8 | now.wDay;
  stamp.time = DWORD(now.wHour) << 24 | DWORD(now.wMinute) << 16 | DWORD(now.wSecond) << 8 | now.wDayOfWeek;
  BYTE bytes[tarbus::CalibrationStamp::kSize];
  stamp.ToBytes(bytes);
  const WORD code =
      orb_channel_control_ ? WORD(orb_channel_control_(calibSheet->channelHandle, 148, sizeof bytes, bytes)) : kLibraryMissing;
  if (code) {
    AfxMessageBox("Error setting calibration data", MB_OK);
    ClearError();
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}

// The input wizard; after Finish each uncorrected channel is reopened, corrected where the
// module now allows it. Every way out frees the sheet and its pages.
void CProppageAin::OnCalibration() {
  auto* sheet = new CPropsheetAinCalib;
  auto* start = new CProppageAincalibStart;
  auto* select = new CProppageAincalibSelcha;
  auto* ref1 = new CProppageAincalibRefval1;
  auto* ref2 = new CProppageAincalibRefval2;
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
  // The order here is the order of the steps and must agree with the numbers given to Title.
  const std::vector<CPropertyPage*> pages{start, select, ref1, ref2, finished};
  for (CPropertyPage* p : pages) sheet->AddPage(p);
  const INT_PTR result = sheet->DoModal();
  // AddPage stores pointers without taking ownership, so the pages are deleted here, after the
  // sheet that refers to them.
  delete sheet;
  for (CPropertyPage* p : pages) delete p;
  if (result != ID_WIZFINISH) return;

  for (int i = 0; i < kChannels; ++i) {
    if (!(context->records[i].flags & kUncorrected)) continue;
    // A channel that cannot be closed ends the loop; those after it keep their state.
    if (WORD code = context->CloseChannel(DWORD(i))) {
      ClearError();
      context->ShowError(code);
      channelList.SetItemText(i, 5, "off");
      return;
    }
    // The flags are cleared before opening, so the first try asks for corrected values. If the
    // module refuses, kUncorrected goes back in and the channel is opened as before.
    context->records[i].flags = 0;
    if (context->OpenChannel(DWORD(i)) != 0) {
      ClearError();
      context->records[i].flags |= kUncorrected;
      context->OpenChannel(DWORD(i));
      channelList.SetItemText(i, 5, "off");
    } else {
      channelList.SetItemText(i, 5, "on");
    }
  }
}
