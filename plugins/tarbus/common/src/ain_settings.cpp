// The channel settings dialog of the input modules, in the variant of the plug-in it is
// compiled into (TARBUS_AIN_HEADER), with its template: the plug-in gives its controls'
// ids (kSettingsIds) and its item lists (tarbus::SettingsItems); what the four share lives
// here: the combos filled and selected by the record, the record written and the channel
// reopened (calibrated, else uncorrected), the page's row, and erasing the channel's
// calibration.
//   T-A06: sample mode, filter, oversampling, trigger edge and sensor; the page's row.
//   T-A07: the same settings; the channel reopened as the record says, the page refreshes
//          the row; after an erase the channel runs uncorrected.
//   T-A01 family: kind, range (taking effect at once), HW and SW oversampling.
//   T-A05: oversampling at the module's range, shown; the page's row.
#include <afxwin.h>

#include "orbw32.h"
#include "tarbus/ain.h"
#include "user/resource.h"
#include "win32/module.h"

using namespace tarbus::variant;
using tarbus::AinRecord;
using tarbus::ClearError;
using tarbus::kUncorrected;

namespace {

constexpr tarbus::SettingsIds kIds = kSettingsIds;
constexpr WORD kLibraryMissing = 0x0101;
constexpr DWORD kEraseCalibration = 105;

const w32::LazyProc<decltype(::orb_channel_control)> orb_channel_control_("orbw32.dll", "orb_channel_control");

// ---- The dialog's template, by variant.
using namespace user::dlg;
constexpr DWORD kCombo = tarbus::ain_style::kDropDownList | kTabStop;
// The T-A06's and T-A07's settings.
const user::DialogItem kSensorModuleItems[] = {
    LText("Sample mode:", -1, {7, 9, 60, 8}),
    ComboBox(kIds.sampleMode, {70, 7, 120, 80}, kCombo),
    LText("Filter frequency:", -1, {7, 27, 60, 8}),
    ComboBox(kIds.filter, {70, 25, 120, 80}, kCombo),
    LText("Oversampling:", -1, {7, 45, 60, 8}),
    ComboBox(kIds.oversampling, {70, 43, 120, 120}, kCombo),
    LText("Trigger:", -1, {7, 63, 60, 8}),
    ComboBox(kIds.trigger, {70, 61, 120, 80}, kCombo),
    LText(kTA07 ? "Sensor type:" : "Sensor:", -1, {7, 81, 60, 8}),
    ComboBox(kIds.sensor, {70, 79, 120, 120}, kCombo),
    PushButton("Reset calibration data", kIds.reset, {7, 100, 100, 14}),
    DefPushButton("OK", IDOK, {30, 122, 50, 14}),
    PushButton("Cancel", IDCANCEL, {120, 122, 50, 14}),
};
// The T-A01 family's.
const user::DialogItem kConverterItems[] = {
    LText("Type:", -1, {7, 9, 60, 8}),
    ComboBox(kIds.kind, {70, 7, 120, 80}, kCombo),
    LText("Range:", -1, {7, 27, 60, 8}),
    ComboBox(kIds.range, {70, 25, 120, 120}, kCombo),
    LText("HW-Oversampling", -1, {7, 45, 60, 8}),
    ComboBox(kIds.hwOversampling, {70, 43, 120, 80}, kCombo),
    LText("SW-Oversampling", -1, {7, 63, 60, 8}),
    EditText(kIds.swOversampling, {70, 61, 60, 12}, 0x2000u | kTabStop),  // ES_NUMBER
    PushButton("Reset calibration data", kIds.reset, {7, 82, 100, 14}),
    DefPushButton("OK", IDOK, {30, 104, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {120, 104, 50, 14}),
};
// The T-A05's.
const user::DialogItem kDirectItems[] = {
    LText("Read mode:", -1, {7, 9, 60, 8}),
    ComboBox(kIds.readMode, {70, 7, 120, 80}, kCombo),
    LText("Oversampling:", -1, {7, 27, 60, 8}),
    ComboBox(kIds.oversampling, {70, 25, 120, 120}, kCombo),
    LText("Range:", -1, {7, 45, 60, 8}),
    EditText(kIds.rangeText, {70, 43, 120, 12}, 0x0800u),  // ES_READONLY
    PushButton("Reset calibration data", kIds.reset, {7, 64, 100, 14}),
    DefPushButton("OK", IDOK, {30, 86, 50, 14}),
    PushButton("Cancel", IDCANCEL, {120, 86, 50, 14}),
};
const user::DialogTemplate kSettings = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 200, kTA01 ? 125 : kTA05 ? 107 : 143},
    .caption = "Settings",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kTA01   ? std::span<const user::DialogItem>(kConverterItems)
             : kTA05 ? std::span<const user::DialogItem>(kDirectItems)
                     : std::span<const user::DialogItem>(kSensorModuleItems),
};
const user::DialogEntry kDialogs[] = {{UINT(kIds.dialog), &kSettings}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// The T-A06's sensor text of the dialog's row.
CString RowSensorText(DWORD code) {
  if (code == 14) return "PT 100";
  if (code == 15) return "PT 1000";
  return tarbus::SensorText(code);
}

// The T-A01 family's range text of the warning about a range without calibration (the
// list's, but for the +-10 V range); empty for a code it does not name.
CString WarningRangeText(WORD code) {
  if (code == 102) return "-10...+10V";
  if ((code >= 99 && code <= 106) || code == 108 || code == 109) return tarbus::ConverterRangeText(code);
  return "";
}

// The T-A05's text of the module's range; null for a code it cannot be set to.
const char* ModuleRangeText(WORD code) {
  switch (code) {
    case 36: return " 0 .... +2,5 V";
    case 37: return " 0 .... +5 V";
    case 101: return " -5 .... +5 V";
    case 102: return " -10 ... +10 V";
    default: return nullptr;
  }
}

}  // namespace

std::vector<tarbus::SettingsItem> tarbus::NumberItems(DWORD first, DWORD last, DWORD factor) {
  std::vector<SettingsItem> items;
  for (DWORD n = first; n <= last; n = factor > 1 ? n * factor : n + 1) items.push_back({std::to_string(n), n});
  return items;
}

BEGIN_MESSAGE_MAP(CDialogAinSettings, CDialog)
ON_CBN_SELENDOK(kIds.sampleMode ? kIds.sampleMode : 0xFFFF, OnSelendokSampleMode)
ON_CBN_SELCHANGE(kIds.range ? kIds.range : 0xFFFF, OnSelchangeRange)
ON_BN_CLICKED(kIds.reset, OnReset)
END_MESSAGE_MAP()

CDialogAinSettings::CDialogAinSettings(CWnd* parent) : CDialog(UINT(kIds.dialog), parent) {}

// Fills the combo with the plug-in's items and selects the one of the present code (none
// when no item has it).
void CDialogAinSettings::Fill(int id, DWORD present, DWORD sampleMode) {
  HWND combo = ::GetDlgItem(m_hWnd, id);
  if (!combo) return;
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const tarbus::SettingsItem& item : tarbus::SettingsItems(id, context->subType, channel, sampleMode)) {
    const LRESULT at = ::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(item.text.c_str()));
    ::SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(item.code));
    if (item.code == present) ::SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
}

DWORD CDialogAinSettings::Selected(int id, DWORD kept) {
  HWND combo = id ? ::GetDlgItem(m_hWnd, id) : nullptr;
  const LRESULT at = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  return at == CB_ERR ? kept : DWORD(::SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0));
}

void CDialogAinSettings::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  if (kTA01) {
    DDX_Text(dx, kIds.swOversampling, swEntry_);
    DDV_MinMaxUInt(dx, swEntry_, 1, 65535);
  }
}

BOOL CDialogAinSettings::OnInitDialog() {
  swEntry_ = swOversampling;
  CDialog::OnInitDialog();
  CString title;
  title.Format("Channel AIN-%d", int(channel));
  SetWindowText(title);
  const AinRecord& r = context->records[channel];
  if (kTA06 || kTA07) {
    Fill(kIds.sampleMode, r.sampleMode);
    Fill(kIds.filter, r.filter);
    Fill(kIds.oversampling, r.oversampling);
    Fill(kIds.sensor, r.sensor);
    FillTriggerCombo();
  } else if (kTA01) {
    Fill(kIds.kind, r.kind);
    Fill(kIds.range, r.range);
    Fill(kIds.hwOversampling, hwOversampling);
  } else {
    range = context->rangeCodes[channel];
    Fill(kIds.readMode, r.readMode);
    Fill(kIds.oversampling, r.oversampling);
    if (const char* text = ModuleRangeText(range)) SetDlgItemText(kIds.rangeText, text);
    else AfxMessageBox("ERROR: Range ist nicht richtig eingestellt!", MB_OK);
  }
  if (CWnd* reset = GetDlgItem(kIds.reset)) reset->EnableWindow(kTA07 || !(r.flags & kUncorrected));
  return TRUE;
}

// The trigger edges follow the chosen sample mode ("Trigger": the edges at DIN).
void CDialogAinSettings::FillTriggerCombo() {
  Fill(kIds.trigger, context->records[channel].trigger, Selected(kIds.sampleMode, 0));
}

void CDialogAinSettings::OnSelendokSampleMode() { FillTriggerCombo(); }

void CDialogAinSettings::OnOK() {
  AinRecord& r = context->records[channel];
  if (kTA01) {
    // The SW oversampling is a number from 1 to 65535; anything else keeps the dialog open.
    if (!UpdateData(TRUE)) return;
    const UINT sw = swEntry_;
    const DWORD kind = Selected(kIds.kind, r.kind);
    const DWORD hw = Selected(kIds.hwOversampling, r.hwOversampling);
    if (WORD code = context->CloseChannel(channel)) {
      ClearError();
      context->ShowError(code);
      return;
    }
    r.kind = WORD(kind);
    r.hwOversampling = WORD(hw);
    r.swOversampling = WORD(sw);
    if (WORD code = context->OpenWithFallback(channel)) {
      ClearError();
      context->ShowError(code);
      return;
    }
    EndDialog(IDOK);
    return;
  }

  const WORD closed = context->CloseChannel(channel);
  if (closed && !kTA05) {
    ClearError();
    context->ShowChannelError(closed, int(channel));
    EndDialog(IDOK);
    return;
  }
  if (kTA05) {
    ClearError();
    r.readMode = WORD(Selected(kIds.readMode, r.readMode));
    r.oversampling = WORD(Selected(kIds.oversampling, r.oversampling));
    r.range = range;
  } else {
    r.sampleMode = Selected(kIds.sampleMode, r.sampleMode);
    r.filter = Selected(kIds.filter, r.filter);
    r.oversampling = WORD(Selected(kIds.oversampling, r.oversampling));
    r.trigger = Selected(kIds.trigger, r.trigger);
    r.sensor = Selected(kIds.sensor, r.sensor);
  }
  // The T-A07 opens the channel as its record says; the others fall back to uncorrected.
  const WORD code = kTA07 ? context->OpenChannel(channel) : context->OpenWithFallback(channel);
  // A channel left closed is no longer read by the page.
  context->openFlags[channel] = code ? 0 : 1;
  if (code) {
    ClearError();
    context->ShowChannelError(code, int(channel));
    if (kTA05) return;  // the user may retry or cancel
  }
  UpdateRow();
  EndDialog(IDOK);
}

// The page's row of the channel with the settings now in the record (T-A06, T-A05).
void CDialogAinSettings::UpdateRow() {
  if (!channelList) return;
  const AinRecord& r = context->records[channel];
  const int row = int(channel);
  CString text;
  text.Format("%hu", r.oversampling);
  channelList->SetItemText(row, 8, text);
  if (kTA05) {
    channelList->SetItemText(row, 9, tarbus::ReadModeText(r.readMode));
    return;
  }
  channelList->SetItemText(row, 5, r.flags & kUncorrected ? "off" : "on");
  channelList->SetItemText(row, 10, tarbus::SampleModeText(r.sampleMode));
  channelList->SetItemText(row, 11, tarbus::FilterText(r.filter));
  channelList->SetItemText(row, 12, tarbus::TriggerText(r.trigger));
  channelList->SetItemText(row, 9, RowSensorText(r.sensor));
}

// A new range takes effect at once: the channel reopened at it, calibrated, else
// uncorrected with the warning that the range is not calibrated.
void CDialogAinSettings::OnSelchangeRange() {
  AinRecord& r = context->records[channel];
  if (WORD code = context->CloseChannel(channel)) {
    ClearError();
    context->ShowError(code);
    return;
  }
  r.flags = 0;
  r.range = WORD(Selected(kIds.range, r.range));
  if (WORD code = context->OpenWithFallback(channel)) {
    ClearError();
    context->ShowError(code);
    return;
  }
  CWnd* reset = GetDlgItem(kIds.reset);
  if (r.flags & kUncorrected) {
    if (reset) reset->EnableWindow(FALSE);
    CString text;
    text.Format((CString("Kanal: AIN-%d mit Range: ") + WarningRangeText(r.range) + " ist noch nicht Kalibriert."), int(channel));
    ::MessageBoxA(nullptr, text, "Warnung", MB_ICONINFORMATION);
  } else if (reset) {
    reset->EnableWindow(TRUE);
  }
}

void CDialogAinSettings::OnReset() { OnResetChannelCalibration(); }

// Erases this channel's calibration in the module (command 105, no data).
void CDialogAinSettings::OnResetChannelCalibration() {
  CString text;
  text.Format("Erase all calibration data for channel AIN-%d ?", int(channel));
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  DWORD none = 0;
  const WORD code = orb_channel_control_
                        ? WORD(orb_channel_control_(context->handles[channel], kEraseCalibration, 0, &none))
                        : kLibraryMissing;
  if (code) {
    ClearError();
    context->ShowError(code);
    return;
  }
  CWnd* reset = GetDlgItem(kIds.reset);
  if (kTA05 && reset) reset->EnableWindow(FALSE);
  text.Format("Calibration data for channel AIN-%d successfully erased.", int(channel));
  AfxMessageBox(text, MB_ICONINFORMATION);
  if (kTA06) {
    if (channelList) channelList->SetItemText(int(channel), 5, "off");
    if (reset) reset->EnableWindow(FALSE);
  } else if (kTA07) {
    // The channel runs uncorrected from now on.
    if (WORD closed = context->CloseChannel(channel)) {
      ClearError();
      context->ShowChannelError(closed, int(channel));
    }
    context->records[channel].flags |= kUncorrected;
    if (WORD opened = context->OpenChannel(channel)) {
      ClearError();
      context->ShowChannelError(opened, int(channel));
    }
  }
}
