// The input calibration of the input modules, in the variant of the plug-in it is compiled
// into (TARBUS_AIN_HEADER): the AIN page's "Calibration ..." runs a_tmodule's input wizard
// with a channel page of its own.
//   T-A06, T-A07, T-A05: the channel page shows the channel's range and its calibration,
//          gives the sheet the channel's range and handle and writes the calibration stamp.
//          On the T-A06 and T-A07 uncorrected channels with a sensor are calibrated on their
//          unlinearised signal; whichever way the wizard ends they get their sensor back.
//          The T-A06's (and the T-A07/T's) value pages scale the entered reference.
//   T-A01 family: a channel page of both kinds of input and a range page, which opens the
//          channel to calibrate, raw, in the chosen range; the wizard's end closes it again.
// After Finish the uncorrected channels are reopened corrected where the module now allows.
// Every way out frees the sheet and its pages.
#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <cstring>
#include <utility>
#include <vector>

#include "calib_sheets.h"
#include "orbw32.h"
#include "tarbus/ain.h"
#include "tarbus/calibration_records.h"
#include "tarbus/frame.h"
#include "user/resource.h"
#include "win32/module.h"
#include "win32/time.h"

using namespace tarbus::variant;
using tarbus::AinRecord;
using tarbus::ClearError;
using tarbus::kDifferential;
using tarbus::kSingleEnded;
using tarbus::kUncorrected;

namespace {

constexpr int kChannels = tarbus::kAinChannels;

constexpr UINT kSelchaDialog = 106, kSelranDialog = 8001;
constexpr UINT kChannelCombo = 4001, kRangeStatic = 4002, kCalibrationStatic = 4003;
constexpr UINT kKindsCombo = 8009, kRangeCombo = 8010;  // T-A01 family
constexpr WORD kLibraryMissing = 0x0101;
constexpr DWORD kNoCalibrationChannel = 0xBAD;
constexpr int kSteps = kTA01 ? 6 : 5;

constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_channel_control);
ORB_PROC(orb_channel_info);
ORB_PROC(orb_get_version_string);
ORB_PROC(orb_get_error_message);
#undef ORB_PROC


WORD Control(DWORD handle, DWORD command, DWORD size, void* data) {
  return orb_channel_control_ ? WORD(orb_channel_control_(handle, command, size, data)) : kLibraryMissing;
}

// ---- The wizard's own pages' templates.
using namespace user::dlg;
using tarbus::ain_style::kDropDownList;
const user::DialogItem kSelchaItems[] = {
    LText("Select the channel:", -1, {20, 10, 100, 8}),
    ComboBox(kChannelCombo, {20, 22, 100, 80}, kDropDownList),
    LText("", kRangeStatic, {130, 24, 120, 8}),
    LText("", kCalibrationStatic, {20, 42, 240, 100}),
};
const user::DialogItem kKindsItems[] = {
    LText("Select the channel:", -1, {20, 10, 100, 8}),
    ComboBox(kKindsCombo, {20, 22, 100, 120}, kDropDownList),
};
const user::DialogItem kSelranItems[] = {
    LText("Select the range:", -1, {20, 10, 100, 8}),
    ComboBox(kRangeCombo, {20, 22, 100, 120}, kDropDownList),
};
constexpr user::DialogTemplate Page(const char* caption, std::span<const user::DialogItem> items) {
  return {.style = tarbus::ain_style::kPage, .rect = {0, 0, 280, 160}, .caption = caption, .font = {.pointSize = 8, .face = "MS Sans Serif"}, .items = items};
}
const user::DialogTemplate kSelchaPage = Page("Channel", kTA01 ? std::span<const user::DialogItem>(kKindsItems)
                                                                : std::span<const user::DialogItem>(kSelchaItems));
const user::DialogTemplate kSelranPage = Page("Range", kSelranItems);
const user::DialogEntry kDialogs[] = {{kSelchaDialog, &kSelchaPage}, {kSelranDialog, &kSelranPage}};
const user::ResourceTable kResources = {.dialogs = std::span<const user::DialogEntry>(kDialogs, kTA01 ? 2 : 1)};
KRT_RESOURCES(kResources);

const char kInstruction[] =
    "To calibrate an input channel please perform the following steps:\r\n"
    "\225 Select the analog input channel you want to calibrate\r\n";
const char kRangeStep[] = "\225 Select the range you want to calibrate\r\n";
const char kSignalSteps[] =
    "\225 Apply a first reference input signal on the selected channel\r\n"
    "\225 Apply a second reference input signal on the selected channel\r\n"
    "\225 Finish calibration";

template <class Page>
void Title(Page* page, int n) {
  page->pageTitle.Format("Step %d of %d", n, kSteps);
  page->m_psp.pszTitle = page->pageTitle;
  page->m_psp.dwFlags |= PSP_USETITLE;
}

// The T-A06's and T-A07's calibration range of a channel by sub type (position: the
// channel page's item; 0: none the wizard knows).
DWORD RangeCode(DWORD sub, int position) {
  switch (sub) {
    case 0: return kTA06 ? 37 : 0;
    case 1: return position < 4 ? 37 : 176;
    case 2:
    case 7: return 176;
    case 4: return 129;
    case 5: return 102;
    default: return 0;
  }
}

// The T-A05's text of a range the module can be set to.
const char* RangeName(WORD code) {
  switch (code) {
    case 36: return "0 ... +2.5 V";
    case 37: return "0 ... +5 V";
    case 101: return "-5 ... +5 V";
    case 102: return "-10 ... +10 V";
    default: return "";
  }
}

// Entered reference value to the driver's unit: the T-A06 by sub type, the T-A07/T x 10000.
double Factor(DWORD sub) {
  if (!kTA06) return 10000.0;
  switch (sub) {
    case 0:
    case 1: return 1000.0;
    case 2:
    case 7: return 10000.0;
    default: return 1000000.0;
  }
}

// A T-A07 calibration value as the module's unit shows it.
double Shown(INT32 v) { return v * 0.0025 / (5 - v * 0.000001); }

bool InRange(const CPropsheetAinCalib* sheet, double value) {
  return value >= sheet->rangeMin && value <= sheet->rangeMax;
}

// Fills a combo with texts and item data, selecting the first item, then the one whose data is `want`.
void Fill(HWND combo, const std::vector<std::pair<CString, DWORD>>& items, DWORD want) {
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const auto& [text, data] : items) {
    const int i = int(::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(LPCSTR(text))));
    ::SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), LPARAM(data));
  }
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  for (int i = 0; i < int(items.size()); ++i)
    if (DWORD(::SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)) == want) ::SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
}

DWORD SelectedData(HWND combo) {
  const int sel = int(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
  return sel < 0 ? 0 : DWORD(::SendMessageA(combo, CB_GETITEMDATA, WPARAM(sel), 0));
}

}  // namespace

// A page of the wizard's own: its sheet, the module context and its step's title.
class CProppageAincalibOwn : public CPropertyPage {
 public:
  explicit CProppageAincalibOwn(UINT dialog) : CPropertyPage(dialog) {}

  CPropsheetAinCalib* calibSheet = nullptr;
  CModuleContext* context = nullptr;
  CString pageTitle;
};

// The channel page of the T-A06, T-A07 and T-A05 (differential inputs, the PT100 inputs of
// the eight-channel variants).
class CProppageAincalibSelcha : public CProppageAincalibOwn {
 public:
  CProppageAincalibSelcha() : CProppageAincalibOwn(kSelchaDialog) {}

  CProppageAin* ainPage = nullptr;

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  afx_msg void OnSelchange() { ShowChannelCalibration(); }
  DECLARE_MESSAGE_MAP()

 private:
  HWND Combo() const { return ::GetDlgItem(GetSafeHwnd(), kChannelCombo); }
  int Position() const {
    const int sel = int(::SendMessageA(Combo(), CB_GETCURSEL, 0, 0));
    return kTA07 && sel < 0 ? 0 : sel;
  }
  int Selected() const {
    const int sel = Position();
    return sel < 0 ? 0 : int(::SendMessageA(Combo(), CB_GETITEMDATA, WPARAM(sel), 0));
  }
  int Count() const { return kTA06 || kTA07 ? (context->subType == 1 ? 8 : 4) : kChannels; }
  void ShowChannelCalibration();
};

BEGIN_MESSAGE_MAP(CProppageAincalibSelcha, CProppageAincalibOwn)
ON_CBN_SELCHANGE(kChannelCombo, OnSelchange)
END_MESSAGE_MAP()

BOOL CProppageAincalibSelcha::OnSetActive() {
  ::PostMessageA(calibSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  ::SendMessageA(Combo(), CB_RESETCONTENT, 0, 0);
  const DWORD sub = context->subType;
  const int count = Count();
  for (WORD n = 0; n < count; ++n) {
    CString text;
    if (n < 4 || !(kTA06 || kTA07)) text.Format("AIN-%hu DIFF", n);
    else if (kTA06) text.Format("AIN-%hu PT100", n);
    else text.Format("AIN-%hu (PT100)", WORD(n - 4));
    const int i = int(::SendMessageA(Combo(), CB_ADDSTRING, 0, LPARAM(LPCSTR(text))));
    ::SendMessageA(Combo(), CB_SETITEMDATA, WPARAM(i), n);
  }
  if (kTA06) {
    const char* range = " - ";
    if (sub == 1) range = "-200 ...  850 \xB0" "C";
    else if (sub == 2) range = "-200 ... 850 \xB0" "C";
    else if (sub == 4) range = "0 ... 20 mA";
    else if (sub == 5) range = "-12.5 ... +12.5 V";
    SetDlgItemText(kRangeStatic, range);
  }
  ::SendMessageA(Combo(), CB_SETCURSEL, 0, 0);
  for (int i = 0; i < count; ++i)
    if (DWORD(::SendMessageA(Combo(), CB_GETITEMDATA, WPARAM(i), 0)) == calibSheet->channelIndex)
      ::SendMessageA(Combo(), CB_SETCURSEL, WPARAM(i), 0);
  ShowChannelCalibration();
  return CPropertyPage::OnSetActive();
}

// The selected channel's calibration values with the stamp: the T-A06 in the sub type's
// unit, the T-A07 with the channel's range in the module's unit, the T-A05 in uV with the
// range it is set to.
void CProppageAincalibSelcha::ShowChannelCalibration() {
  const int ch = Selected();
  if (ch >= kChannels) return;
  const DWORD sub = context->subType;
  const int position = Position();
  const char* unit = "";
  if (kTA06) {
    if (sub == 0 || sub == 5) unit = "V";
    else if (sub == 1) unit = position < 4 ? "mV" : "Ohm";
    else if (sub == 2 || sub == 7) unit = "Ohm";
    else if (sub == 4) unit = "mA";
  } else if (kTA07) {
    const char* range = "";
    if (sub == 1 && position < 4) unit = "V", range = "-200 ... 2000 \xB0" "C";
    else if (sub == 1) unit = "OHM", range = "-200 ...  850 \xB0" "C";
    else if (sub == 2 || sub == 7) unit = "OHM", range = "-200 ... 2000 \xB0" "C";
    else if (sub == 4) unit = "mA", range = "0 ... 20 mA";
    else if (sub == 5) unit = "V", range = "-12.5 ... +12.5 V";
    CString heading;
    if (position >= 4) heading.Format("AIN-%d (PT100) range: %s", position - 4, range);
    else heading.Format("AIN-%d range: %s", ch, range);
    SetDlgItemText(kRangeStatic, heading);
  } else {
    SetDlgItemText(kRangeStatic, RangeName(context->records[ch].range));
  }

  CString text = "Current calibration parameters:\r\n";
  BYTE bytes[tarbus::CalibrationValues::kSize] = {};
  DWORD size = sizeof bytes;
  const WORD got = orb_channel_info_ ? WORD(orb_channel_info_(context->handles[ch], 135, &size, bytes)) : kLibraryMissing;
  const tarbus::CalibrationValues values = tarbus::CalibrationValues::FromBytes(bytes, got ? 0 : size & 0xFFFF);
  if (got) ClearError();
  if (got || (values.reference1 == 0 && values.reference2 == 0)) {
    text += "Channel is not calibrated\r\n";
    SetDlgItemText(kCalibrationStatic, text);
    return;
  }
  CString line;
  if (kTA06)
    line.Format("\225 Reference value 1: %d %s\r\n\225 Actual value 1: %d %s\r\n\225 Reference value 2: %d %s\r\n\225 Actual value 2: %d %s\r\n",
                values.reference1, unit, values.actual1, unit, values.reference2, unit, values.actual2, unit);
  else if (kTA07)
    line.Format("\225 Reference value 1: %0.2f %s\r\n\225 Actual value 1: %0.2f %s\r\n\225 Reference value 2: %0.2f %s\r\n\225 Actual value 2: %0.2f %s\r\n",
                Shown(values.reference1), unit, Shown(values.actual1), unit, Shown(values.reference2), unit,
                Shown(values.actual2), unit);
  else
    line.Format("\225 Reference value 1: %d uV\r\n\225 Actual value 1: %d uV\r\n\225 Reference value 2: %d uV\r\n\225 Actual value 2: %d uV\r\n",
                values.reference1, values.actual1, values.reference2, values.actual2);
  text += line;
  BYTE stampBytes[tarbus::CalibrationStamp::kSize] = {};
  size = sizeof stampBytes;
  const WORD stamped =
      orb_channel_info_ ? WORD(orb_channel_info_(context->handles[ch], 133, &size, stampBytes)) : kLibraryMissing;
  if (stamped) {
    if (!kTA06) AfxMessageBox("Error getting calibration data", MB_OK);
    ClearError();
    if (!kTA06) return;
    text += "\225 DATE: Not available\r\n\225 TIME: Not available\r\n\225 MDD VERSION: Not available\r\n";
    SetDlgItemText(kCalibrationStatic, text);
    return;
  }
  const tarbus::CalibrationStamp stamp = tarbus::CalibrationStamp::FromBytes(stampBytes, size & 0xFFFF);
  line.Format(kTA06 ? "\225 DATE: %.4lu-%.2lu-%.2lu\r\n\225 TIME: %.2lu:%.2lu:%.2lu\r\n"
                    : "\225 Date: %.4lu-%.2lu-%.2lu\r\n\225 Time: %.2lu:%.2lu:%.2lu\r\n",
              DWORD(stamp.date >> 16), DWORD(stamp.date >> 8 & 0xFF), DWORD(stamp.date & 0xFF), DWORD(stamp.time >> 24),
              DWORD(stamp.time >> 16 & 0xFF), DWORD(stamp.time >> 8 & 0xFF));
  text += line;
  char version[1000] = {}, second[1000] = {};
  if (orb_get_version_string_) orb_get_version_string_(stamp.driverVersion, 0, version, second);
  text += kTA06 ? "\225 MDD VERSION: " : "\225 MDD version: ";
  text += version;
  text += "\r\n";
  SetDlgItemText(kCalibrationStatic, text);
}

// The channel, its range and handle for the sheet, and the calibration stamp: the T-A06
// goes on without it, the T-A07 and the T-A05 stay on the page.
LRESULT CProppageAincalibSelcha::OnWizardNext() {
  const int ch = Selected();
  ainPage->calibrationChannel = DWORD(ch);
  calibSheet->channelIndex = DWORD(ch);
  calibSheet->deviceCode = kDifferential;
  const DWORD range = kTA06 || kTA07 ? RangeCode(context->subType, Position()) : context->records[ch].range;
  if (calibSheet->SetRange(range)) {
    AfxMessageBox("Wrong range", MB_OK);
    return -1;
  }
  calibSheet->channelHandle = context->handles[ch];
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  tarbus::CalibrationStamp stamp;
  if (kTA06) stamp.format = 2;
  std::strcpy(stamp.program, "KRT32");
  stamp.date = DWORD(now.wYear) << 16 | DWORD(now.wMonth) << 8 | now.wDay;
  stamp.time = DWORD(now.wHour) << 24 | DWORD(now.wMinute) << 16 | DWORD(now.wSecond) << 8 | now.wDayOfWeek;
  BYTE bytes[tarbus::CalibrationStamp::kSize];
  stamp.ToBytes(bytes);
  if (const WORD code = Control(calibSheet->channelHandle, 148, sizeof bytes, bytes)) {
    if (kTA06) {
      ClearError();
    } else {
      if (kTA07) context->ShowChannelError(code, Position());
      else AfxMessageBox("Error setting calibration data", MB_OK);
      ClearError();
      return -1;
    }
  }
  return CPropertyPage::OnWizardNext();
}

// The T-A01 family's channel page: single-ended inputs and differential channels.
class CProppageAincalibSelchaKinds : public CProppageAincalibOwn {
 public:
  CProppageAincalibSelchaKinds() : CProppageAincalibOwn(kSelchaDialog) {}

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

BOOL CProppageAincalibSelchaKinds::OnSetActive() {
  ::PostMessageA(calibSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  const DWORD sub = context->subType;
  std::vector<std::pair<CString, DWORD>> items;
  CString text;
  for (WORD n = 0; n < 20 && sub != 9; ++n) {
    if ((sub == 7 || sub == 8) && n % 10 >= 8) continue;
    text.Format("AIN-%hu SE", n);
    items.emplace_back(text, DWORD(kSingleEnded) << 16 | n);
  }
  for (WORD n = 0; n < (sub == 7 || sub == 8 ? 8 : 10); ++n) {
    text.Format("AIN-%hu DIFF", n);
    items.emplace_back(text, DWORD(kDifferential) << 16 | n);
  }
  Fill(::GetDlgItem(GetSafeHwnd(), kKindsCombo), items, calibSheet->channelIndex | calibSheet->deviceCode << 16);
  return CPropertyPage::OnSetActive();
}

LRESULT CProppageAincalibSelchaKinds::OnWizardNext() {
  const DWORD data = SelectedData(::GetDlgItem(GetSafeHwnd(), kKindsCombo));
  calibSheet->channelIndex = data & 0xFFFF;
  calibSheet->deviceCode = data >> 16;
  return CPropertyPage::OnWizardNext();
}

// The T-A01 family's range page; leaving it opens the channel to calibrate.
class CProppageAincalibSelran : public CProppageAincalibOwn {
 public:
  CProppageAincalibSelran() : CProppageAincalibOwn(kSelranDialog) {}

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

BOOL CProppageAincalibSelran::OnSetActive() {
  struct RangeItem {
    const char* text;
    WORD code;
  };
  std::vector<RangeItem> ranges;
  switch (context->subType) {
    case 9: ranges = {{"0 ... 20mA", 129}}; break;
    case 7: ranges = {{"-10 ... +10V", 102}, {"-2.5 ... +2.5V", 100}}; break;
    case 8: ranges = {{"-5 ... +5V", 101}, {"-2.5 ... +2.5V", 100}}; break;
    case 13: ranges = {{"-50 ... +50V", 108}, {"-25 ... +25V", 109}, {"-10 ... +10V", 102}, {"-5 ... +5V", 101}}; break;
    default:
      ranges = {{"-10 ... +10V", 102},     {"-5 ... +5V", 101}, {"-2.5 ... +2.5V", 100},   {"-2 ... +2V", 103},
                {"-1.25 ... +1.25V", 99}, {"-1 ... +1V", 104}, {"-0.5 ... +0.5V", 105}, {"-0.25 ... +0.25V", 106}};
  }
  ::PostMessageA(calibSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  std::vector<std::pair<CString, DWORD>> items;
  for (const RangeItem& r : ranges) items.emplace_back(r.text, r.code);
  Fill(::GetDlgItem(GetSafeHwnd(), kRangeCombo), items, calibSheet->rangeCode);
  return CPropertyPage::OnSetActive();
}

LRESULT CProppageAincalibSelran::OnWizardNext() {
  const DWORD code = SelectedData(::GetDlgItem(GetSafeHwnd(), kRangeCombo));
  if (calibSheet->SetRange(code)) {
    AfxMessageBox("Wrong range", MB_OK);
    return -1;
  }
  if (calibSheet->channelHandle && tarbus::CloseChannel(&calibSheet->channelHandle)) ClearError();
  AinRecord record;
  record.kind = WORD(calibSheet->deviceCode);
  record.first = record.last = WORD(calibSheet->channelIndex);
  record.flags = tarbus::kRawData;
  record.readMode = 1;
  record.range = WORD(code);
  record.settleTime = 10000;
  if (context->OpenRecord(record, &calibSheet->channelHandle)) ClearError();
  return CPropertyPage::OnWizardNext();
}

// The value pages that scale the entered reference (T-A06, T-A07/T): it is the calibration
// point in the driver's unit.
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

namespace {

// Sends the entry, scaled, as the value page's command; false when it lies outside the
// sheet's range (said with `outOfRange`) or the driver refused it (its code in *code).
bool SendScaled(CPropsheetAinCalib* sheet, CModuleContext* context, double entry, DWORD command, const char* outOfRange,
                WORD* code) {
  *code = 0;
  if (!InRange(sheet, entry)) {
    AfxMessageBox(outOfRange, MB_OK);
    return false;
  }
  INT32 value = INT32(Factor(context->subType) * entry);
  *code = Control(sheet->channelHandle, command, 4, &value);
  if (*code) ClearError();
  return *code == 0;
}

}  // namespace

LRESULT CProppageAincalibRefval1Scaled::OnWizardNext() {
  if (!UpdateData(TRUE)) return -1;
  WORD code = 0;
  if (!SendScaled(calibSheet, context, signalValue, kCalibFirstReference, "Reference signal is out of range", &code)) {
    if (code) {
      char text[1001] = {};
      WORD length = 1000;
      if (orb_get_error_message_) orb_get_error_message_(code, &length, text);
      CString message;
      message.Format("ERROR (0x%x):\n%s", unsigned(code), text);
      AfxMessageBox(message, MB_OK);
    }
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}

LRESULT CProppageAincalibRefval2Scaled::OnWizardNext() {
  if (!UpdateData(TRUE)) return -1;
  WORD code = 0;
  if (!SendScaled(calibSheet, context, signalValue, kCalibSecondReference, "Reference signal is  out of range", &code)) {
    if (code) context->ShowErrorText("Please check connection and reference values and try again.", code);
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}

void CProppageAin::OnCalibration() {
  const DWORD sub = context->subType;
  // Before the wizard (T-A06, T-A07): each uncorrected channel with a sensor is reopened
  // without one.
  const int count = kTA06 || kTA07 ? (sub == 1 ? 8 : 4) : 0;
  DWORD sensors[kChannels] = {};
  bool uncorrected[kChannels] = {}, changed[kChannels] = {};
  // T-A06: gives every channel changed below its sensor back; false when a close failed.
  auto restore = [&](int except) {
    for (int i = 0; i < count; ++i) {
      if (!changed[i] || i == except) continue;
      changed[i] = false;
      if (WORD code = context->CloseChannel(DWORD(i))) {
        ClearError();
        context->ShowError(code);
        return false;
      }
      context->records[i].sensor = sensors[i];
      if (context->OpenChannel(DWORD(i))) ClearError();
    }
    return true;
  };
  for (int i = 0; i < count; ++i) {
    AinRecord& r = context->records[i];
    if (kTA06 ? !(r.flags & kUncorrected) : r.flags != kUncorrected) continue;
    uncorrected[i] = true;
    sensors[i] = r.sensor;
    if (r.sensor == 0) continue;
    if (WORD code = context->CloseChannel(DWORD(i))) {
      ClearError();
      if (kTA06) {
        context->ShowError(code);
        restore(-1);
        return;
      }
    }
    r.sensor = 0;
    changed[i] = true;
    if (context->OpenChannel(DWORD(i))) ClearError();
  }

  auto* sheet = new CPropsheetAinCalib;
  sheet->SetWizardMode();
  auto* start = new CProppageAincalibStart;
  start->calibSheet = sheet;
  start->instructionText = CString(kInstruction) + (kTA01 ? kRangeStep : "") + kSignalSteps;
  int step = 1;
  Title(start, step++);
  std::vector<CPropertyPage*> pages{start};
  if (kTA01) {
    auto* channel = new CProppageAincalibSelchaKinds;
    auto* range = new CProppageAincalibSelran;
    channel->calibSheet = range->calibSheet = sheet;
    channel->context = range->context = context;
    Title(channel, step++);
    Title(range, step++);
    pages.insert(pages.end(), {channel, range});
  } else {
    auto* select = new CProppageAincalibSelcha;
    select->calibSheet = sheet;
    select->context = context;
    select->ainPage = this;
    Title(select, step++);
    pages.push_back(select);
  }
  CProppageAincalibRefval1* ref1;
  CProppageAincalibRefval2* ref2;
  if (kTA06 || (kTA07 && sub == 1)) {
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
  ref1->calibSheet = ref2->calibSheet = finished->calibSheet = sheet;
  Title(ref1, step++);
  Title(ref2, step++);
  Title(finished, step++);
  pages.insert(pages.end(), {ref1, ref2, finished});
  for (CPropertyPage* p : pages) sheet->AddPage(p);
  calibrationChannel = kNoCalibrationChannel;
  const INT_PTR result = sheet->DoModal();
  if (kTA01 && sheet->channelHandle && tarbus::CloseChannel(&sheet->channelHandle)) ClearError();
  delete sheet;
  for (CPropertyPage* p : pages) delete p;
  const bool finish = result == ID_WIZFINISH;

  if (kTA06) {
    // The channels get their sensors back; after Finish the calibrated channel is reopened
    // corrected where the module now allows it.
    const int ch = calibrationChannel < DWORD(count) ? int(calibrationChannel) : -1;
    const bool reopen = finish && ch >= 0 && (context->records[ch].flags & kUncorrected);
    if (!restore(reopen ? ch : -1) || !reopen) return;
    if (WORD code = context->CloseChannel(DWORD(ch))) {
      ClearError();
      context->ShowError(code);
      return;
    }
    AinRecord& r = context->records[ch];
    if (changed[ch]) r.sensor = sensors[ch];
    r.flags = 0;
    if (context->OpenChannel(DWORD(ch))) {
      ClearError();
      r.flags |= kUncorrected;
      if (context->OpenChannel(DWORD(ch))) ClearError();
    }
    channelList.SetItemText(ch, 5, r.flags & kUncorrected ? "off" : "on");
    return;
  }
  if (kTA07) {
    // The channels get their sensors back, and after Finish every uncorrected channel is
    // reopened corrected where the module now allows it.
    for (int i = 0; i < count; ++i) {
      if (!changed[i] && !(finish && uncorrected[i])) continue;
      AinRecord& r = context->records[i];
      if (WORD code = context->CloseChannel(DWORD(i))) {
        ClearError();
        context->ShowError(code);
        channelList.SetItemText(i, 5, "off");
        return;
      }
      r.sensor = sensors[i];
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
    return;
  }
  // T-A01 family, T-A05: after Finish each (listed) uncorrected channel is reopened,
  // corrected where the module now allows it.
  if (!finish) return;
  auto show = [this](int i, const char* text) {
    for (int row = 0; row < channelList.GetItemCount(); ++row)
      if (int(channelList.GetItemData(row)) == i) channelList.SetItemText(row, 5, text);
  };
  for (int i = 0; i < kChannels; ++i) {
    if ((kTA01 && context->openFlags[i] != 1) || !(context->records[i].flags & kUncorrected)) continue;
    if (WORD code = context->CloseChannel(DWORD(i))) {
      ClearError();
      context->ShowError(code);
      show(i, "off");
      return;
    }
    context->records[i].flags = 0;
    if (context->OpenChannel(DWORD(i)) != 0) {
      ClearError();
      context->records[i].flags |= kUncorrected;
      context->OpenChannel(DWORD(i));
      show(i, "off");
    } else {
      show(i, "on");
    }
  }
}
