// The "AOUT" page of the output modules and the output calibration wizard's channel and
// range pages, in the variant of the plug-in it is compiled into (TARBUS_AOUT_MODULE).
#include <afxdlgs.h>
#include <afxwin.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "calib_sheets.h"
#include "krt1.h"
#include "orbw32.h"
#include "tarbus/aout.h"
#include "tarbus/aout_ids.h"
#include "tarbus/combo.h"
#include "tarbus/frame.h"
#include "tarbus/loading_dialog.h"
#include "win32/crt.h"
#include "win32/module.h"
#include "win32/time.h"

using tarbus::AoutModule;

namespace {

// The module is fixed at compile time, so one source serves the three variants. The tests on it
// are plain if statements, so the branches of the other variants must still compile and the
// control IDs of all three must be declared.
constexpr AoutModule kModule = AoutModule(TARBUS_AOUT_MODULE);
constexpr bool kTM02 = kModule == AoutModule::kTM02;
constexpr bool kTM01 = kModule == AoutModule::kTM01;
constexpr bool kTO05 = kModule == AoutModule::kTO05;

// Stored as the device in the output records, and in the high word of the item data on the
// wizard's channel list.
constexpr WORD kOutputKind = 0x0203;
constexpr WORD kInputKind = 0x0202;
constexpr DWORD kCurrentVariant = 45;  // T-M02/I
constexpr WORD kUserRange = 165;
// kLimits below spells this code as the literal 129, so the two must be changed together.
constexpr WORD kCurrentRange = 129;

constexpr char kOrb[] = "orbw32.dll";
// Declares name_ with the signature that orbw32.h gives the function. Code here tests the object
// before calling through it and, when it is not bound, either uses kLibraryMissing as the result
// or skips the call.
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_channel_control);
ORB_PROC(orb_channel_info);
ORB_PROC(orb_write_channel_long);
ORB_PROC(orb_read_channel_long);
ORB_PROC(orb_write_channel_ushort);
ORB_PROC(orb_get_version_string);
ORB_PROC(orb_clear_error);
#undef ORB_PROC
// The driver library's code for "not started", given when it cannot be bound.
constexpr WORD kLibraryMissing = 0x0101;

// Used after a failed driver call, once its code has been kept in a local variable or is about to
// be replaced by a retry.
void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// ---- Controls of the variant.
constexpr UINT kValueField = kTO05 ? IDC_TO05_VALUE0 : IDC_AOUT_VALUE0;
// The code reaches the four lists as kRangeList + n, and the value fields in the same way, so each
// group needs four consecutive IDs.
constexpr UINT kRangeList = kTO05 ? IDC_TO05_RANGE0 : IDC_AOUT_RANGE0;
constexpr UINT kCalibrationButton = kTO05 ? IDC_TO05_CALIBRATION : IDC_AOUT_CALIBRATION;
// T-M02 names each field by its own ID, while T-M01 counts up from the first. T-O05 gets T-M01's
// numbers too, but the code that uses them returns early or is skipped there.
constexpr UINT kStateField[4] = {kTM02 ? IDC_TM02_STATE0 : IDC_TM01_STATE0, kTM02 ? IDC_TM02_STATE1 : IDC_TM01_STATE0 + 1,
                                 kTM02 ? IDC_TM02_STATE2 : IDC_TM01_STATE0 + 2, kTM02 ? IDC_TM02_STATE3 : IDC_TM01_STATE0 + 3};
// The message map catches these buttons as one ID range from the first to the fourth, so the IDs
// of the second and third must lie between those two.
constexpr UINT kResetButton[4] = {kTM02 ? IDC_TM02_RESET0 : IDC_TM01_RESET0, kTM02 ? IDC_TM02_RESET1 : IDC_TM01_RESET0 + 1,
                                  kTM02 ? IDC_TM02_RESET2 : IDC_TM01_RESET0 + 2, kTM02 ? IDC_TM02_RESET3 : IDC_TM01_RESET0 + 3};
constexpr UINT kResetAll = kTM02 ? IDC_TM02_RESET_ALL : IDC_TM01_RESET_ALL;
constexpr UINT kChannelList = kTO05 ? IDC_TO05_SELCHA_LIST : IDC_AOUT_SELCHA_LIST;
constexpr UINT kRangePageList = kTO05 ? IDC_TO05_SELRAN_LIST : IDC_AOUT_SELRAN_LIST;
constexpr UINT kRangePageText = kTO05 ? IDC_TO05_SELRAN_TEXT : IDC_AOUT_SELRAN_TEXT;
constexpr const char* kHelpTopic = kTM02 ? "krt32_help_tm02_aout.htm" : "krt32_help_tm01_aout.htm";

// ---- Ranges.
using tarbus::RangeItem;

// The page's range list of each output, in its order.
std::vector<RangeItem> PageRanges(const CModuleInfo* m) {
  // The first member of each item is the range code that goes into the output's record, and the
  // second is only the text shown.
  if (kTM02) {
    if (m->moduleType == kCurrentVariant) return {{kCurrentRange, "0 ... 20 mA"}};
    return {{38, "   0 ... +10 V"}, {102, "-10 ... +10 V"}, {37, "   0 .... +5 V"}, {101, "  -5 .... +5 V"}};
  }
  if (kTM01) return {{102, "-10 ... +10 V"}};
  std::vector<RangeItem> r = {{100, "-2.5 ... +2.5 V"}, {101, "-5 ... +5 V"}, {102, "-10 ... +10 V"},
                              {36, "0 ... +2.5 V"},     {37, "0 ... +5 V"},   {38, "0 ... +10 V"}};
  if (m->subType == 0) r.push_back({kCurrentRange, "0 ... 20 mA"});
  // The second lowest byte of the version decides: 0x0312 gives 3 and adds the user range, 0x0212
  // gives 2 and does not.
  if ((m->version >> 8 & 0xFF) >= 3) r.push_back({kUserRange, "User Range 0 ... 100%"});
  return r;
}

// The wizard range page's list.
std::vector<RangeItem> WizardRanges(const CModuleInfo* m) {
  // The order matters here, because the range page preselects the first item when the sheet holds
  // no matching range. The user range is left out, so the wizard cannot be run on it.
  if (kTM02) {
    if (m->moduleType == kCurrentVariant) return {{kCurrentRange, "0 ... 20mA"}};
    return {{102, "-10 ... +10V"}, {101, "-5 ... +5V"}, {38, "0 ... +10V"}, {37, "0 ... +5V"}};
  }
  if (kTM01) return {{102, "-10 ... +10V"}};
  std::vector<RangeItem> r = {{102, "-10 ... +10V"}, {101, "-5 ... +5V"}, {100, "-2.5 ... +2.5V"},
                              {38, "0 ... +10V"},    {37, "0 ... +5V"},   {36, "0 ... +2.5V"}};
  if (m->subType == 0) r.push_back({kCurrentRange, "0 ... 20mA"});
  return r;
}

// The limits of a value typed for a range; false for a range without limits.
bool Limits(WORD code, double* lo, double* hi) {
  // T-M01 offers just the one range, so the code is not looked at and the limits are fixed.
  if (kTM01) {
    *lo = -10;
    *hi = 10;
    return true;
  }
  struct L {
    WORD code;
    double lo, hi;
  };
  // The limits are in the unit the user types: volts for the voltage ranges, mA for 129 and
  // percent for the user range.
  static const L kLimits[] = {{100, -2.5, 2.5}, {101, -5, 5}, {102, -10, 10}, {36, 0, 2.5},
                              {37, 0, 5},       {38, 0, 10},  {129, 0, 20},   {kUserRange, 0, 100}};
  for (const L& l : kLimits) {
    if (l.code != code) continue;
    // Leaving the loop here ends in the same false as an unknown code, so Send refuses the value.
    if (kTM02 && (code == 100 || code == 36 || code == kUserRange)) break;  // not on T-M02's lists
    *lo = l.lo;
    *hi = l.hi;
    return true;
  }
  return false;
}

// The range's short name in T-M02's not-yet-calibrated warning ("" for the current range).
const char* ShortName(WORD code) {
  switch (code) {
    case 37: return "0...+5V";
    case 38: return "0...+10V";
    case 101: return "-5...+5V";
    case 102: return "-10...+10V";
    default: return "";
  }
}

// The && binds before the ?:, so 1 is the mode of T-M02's voltage variant alone; its current
// variant and the other modules get 4.
WORD OutputMode(const CModuleInfo* m) { return kTM02 && m->moduleType != kCurrentVariant ? 1 : 4; }

// The octal escape \225 is the byte 0x95, the bullet of Windows code page 1252, so the text
// depends on an ANSI build and that code page.
const char kInstruction[] =
    "To calibrate an output channel please perform the following steps:\r\n"
    "\225 Select the analog output channel you want to calibrate\r\n"
    "\225 Select the range you want to calibrate\r\n"
    "\225 Output a first reference signal on the selected channel and measure the actual value\r\n"
    "\225 Output a second reference signal on the selected channel and measure the actual value\r\n"
    "\225 Finish calibration";

using tarbus::Combo;

void Box(const char* text, UINT type = MB_OK) { AfxMessageBox(text, type); }

template <class Page>
void Title(Page* page, int n) {
  // pszTitle merely points into pageTitle, so the string must neither change nor go away while the
  // sheet uses the page. Without PSP_USETITLE the title would come from the dialog template.
  page->pageTitle.Format("Step %d of 8", n);
  page->m_psp.pszTitle = page->pageTitle;
  page->m_psp.dwFlags |= PSP_USETITLE;
}

}  // namespace

// ---------------------------------------------------------------- records and context

namespace tarbus {

WORD OpenOutputChannel(CModuleInfo* context, const AoutChannels& outputs, int n) {
  // The records lie back to back in one byte buffer, so record n starts at n * recordSize. With
  // 14-byte records output 2 starts at byte 28. The new handle goes into slot n.
  return OpenChannel(context->mddHandle, outputs.recordSize, outputs.records + n * outputs.recordSize, &outputs.handles[n]);
}

WORD CloseOutputChannel(const AoutChannels& outputs, int n) { return CloseChannel(&outputs.handles[n]); }

// Opens the one channel the wizard works on, closing the one it had before. A nonzero handle means
// an open channel, so the caller must start with 0. The record is built on the stack and serves
// just this call.
WORD OpenCalibrationChannel(CModuleInfo* context, DWORD recordSize, WORD device, WORD index, WORD range, DWORD* handle) {
  // The user may go back and choose another range or channel, so the earlier channel is given up
  // first. A failure to close it does not stop the new open, and its error is cleared.
  if (*handle != 0) {
    CloseChannel(handle);
    ClearError();
  }
  // An output's: flags 5, the module's mode, parameter 1; an input's (0x0202): flags 4,
  // mode 1, parameter 0.
  const bool input = device == kInputKind;
  // Bit 4 is the one that OpenWithFallback sets to run without calibration data, and both kinds
  // carry it here. The channel being calibrated therefore does not have the old correction
  // applied.
  const WORD flags = input ? 4 : 5, parameter = input ? 0 : 1;
  BYTE record[30] = {};
  // The 30-byte layout, which the range page asks for on T-M01, has more fields and a fixed output
  // mode of 4. Any other size is filled as the 14-byte layout.
  if (recordSize == 30) {
    auto* r = reinterpret_cast<OutputRecord30*>(record);
    *r = OutputRecord30{1, device, index, index, flags, WORD(input ? 1 : 4), parameter, range, {}, 20000, {}};
  } else {
    auto* r = reinterpret_cast<OutputRecord14*>(record);
    *r = OutputRecord14{device, index, index, flags, input ? WORD(1) : OutputMode(context), parameter, range};
  }
  WORD code = OpenChannel(context->mddHandle, recordSize, record, handle);
  // The handle goes back to 0, which keeps the rule tested at the top: the next call will not try
  // to close a channel that was never opened.
  if (code) {
    ClearError();
    *handle = 0;
  }
  return code;
}

}  // namespace tarbus

// ---------------------------------------------------------------- the page

IMPLEMENT_DYNCREATE(CProppageAout, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageAout, CPropertyPage)
ON_WM_CTLCOLOR()
ON_CONTROL_RANGE(CBN_SELCHANGE, kRangeList, kRangeList + 3, OnRangeChange)
ON_CONTROL_RANGE(CBN_SELENDOK, kRangeList, kRangeList + 3, OnRangeEnd)
ON_COMMAND(ID_HELP, OnHelp)
ON_BN_CLICKED(kCalibrationButton, OnCalibration)
ON_COMMAND_RANGE(kTM02 ? IDC_TM02_RESET0 : IDC_TM01_RESET0, kTM02 ? IDC_TM02_RESET3 : IDC_TM01_RESET0 + 3, OnReset)
ON_BN_CLICKED(kResetAll, OnResetAll)
END_MESSAGE_MAP()

CProppageAout::CProppageAout() : CPropertyPage(kTO05 ? IDD_TO05_AOUT : IDD_AOUT) {}
CProppageAout::~CProppageAout() = default;

// Shows whether output n runs with its calibration data (T-M02 and T-M01).
void CProppageAout::ShowState(int n) {
  if (kTO05) return;
  // Bit 4 set means that the output was opened without calibration data. The flags are those of
  // the last open attempt, so this must run after OpenWithFallback.
  const bool off = (outputs.Flags(n) & 4) != 0;
  SetDlgItemText(kStateField[n], off ? "off" : "on");
  // With no calibration in use there is nothing to reset, so T-M02 greys the button.
  if (kTM02) GetDlgItem(kResetButton[n])->EnableWindow(!off);
}

// Opens output n with its calibration data, else without it (T-O05: flags 1, else 5);
// the code of the last open.
WORD CProppageAout::OpenWithFallback(int n) {
  // The first try asks for calibration data by clearing bit 4; the second sets it. A T-M02 record
  // that starts with flags 0 is tried with 0 and then 4, a record that starts with 1 with 1 and
  // then 5. The record keeps the flags of the last try, which ShowState and OnRangeChange read.
  outputs.Flags(n) = kTO05 ? 1 : outputs.Flags(n) & ~4;
  WORD code = tarbus::OpenOutputChannel(moduleInfo, outputs, n);
  if (code) {
    ClearError();
    outputs.Flags(n) = kTO05 ? 5 : outputs.Flags(n) | 4;
    code = tarbus::OpenOutputChannel(moduleInfo, outputs, n);
  }
  return code;
}

BOOL CProppageAout::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // OnCtlColor hands this brush to Windows, which uses it after the handler has returned, so it
  // has to be a member and not a local.
  white_.CreateSolidBrush(RGB(255, 255, 255));
  // Calibration is offered on T-O05 from 5 upwards in the second lowest version byte, so 0x0500
  // shows the button and 0x04FF hides it.
  if (kTO05) GetDlgItem(kCalibrationButton)->ShowWindow((moduleInfo->version >> 8 & 0xFF) >= 5 ? SW_SHOW : SW_HIDE);
  BeginWaitCursor();
  moduleInfo->loadingDialog = new CLoadingDialog;
  const int loaded = moduleInfo->LoadMdd();
  // Without the driver the page still opens, but the range lists stay empty and no output is
  // opened. T-M02 reports the code, and T-O05 locks its value fields.
  if (loaded != 0) {
    if (kTM02) moduleInfo->ShowError(WORD(loaded));
    if (kTO05)
      for (int n = 0; n < 4; ++n) GetDlgItem(kValueField + n)->EnableWindow(FALSE);
    EndWaitCursor();
    return TRUE;
  }
  const std::vector<RangeItem> ranges = PageRanges(moduleInfo);
  // The range that each output starts with, in its record and in its list. T-M02's current variant
  // has a single range, so 102 would match nothing on its list.
  const WORD start = kTM02 && moduleInfo->moduleType == kCurrentVariant ? kCurrentRange : WORD(102);
  for (int n = 0; n < 4; ++n) {
    const Combo list(this, kRangeList + n);
    for (const RangeItem& r : ranges) {
      const int i = list.AddString(r.text);
      // The code is kept as item data under the index that AddString returned, so the handlers do
      // not depend on the item's text or position.
      list.SetItemData(i, r.code);
      if (r.code == start) list.SetCurSel(i);
    }
  }
  for (int n = 0; n < 4; ++n) {
    const WORD nw = WORD(n);
    // The two layouts hold the same leading fields, but the long one has a field in front and more
    // at the end. The flags given here are just a start, as OpenWithFallback sets bit 4 itself.
    if (outputs.recordSize == 30) {
      *outputs.Long(n) = tarbus::OutputRecord30{1, kOutputKind, nw, nw, 1, 4, 1, 102, {}, 20000, {}};
    } else {
      *outputs.Short(n) = tarbus::OutputRecord14{kOutputKind, nw, nw, WORD(kTO05 ? 1 : 0), OutputMode(moduleInfo), 1, start};
    }
    const WORD code = OpenWithFallback(n);
    if (code) {
      moduleInfo->ShowError(code);
      // On T-M02 and T-M01 the first output that fails both tries ends the loop and the later ones
      // stay unopened. T-O05 reports each failure and goes on.
      if (!kTO05) break;
      continue;
    }
    ShowState(n);
  }
  if (!kTO05)
    for (int n = 0; n < 4; ++n) GetDlgItem(kStateField[n])->EnableWindow(FALSE);
  EndWaitCursor();
  return TRUE;
}

// Runs before the dialog's own key handling, which is why Enter in a value field can send the
// value instead of pressing the default button. Returning TRUE swallows the key.
BOOL CProppageAout::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    for (int n = 0; n < 4; ++n) {
      CWnd* field = GetDlgItem(kValueField + n);
      if (!field || pMsg->hwnd != field->GetSafeHwnd()) continue;
      if (pMsg->wParam == VK_RETURN) {
        Send(n);
        return TRUE;
      }
      // Marks the field as differing from what was sent, and the repaint lets OnCtlColor draw it
      // in red. Send clears the mark after a successful write.
      notSent[n] = 1;
      field->Invalidate();
      // The keypad's digits, minus and point type as the main keys do: the host's own
      // message changes before it translates it.
      WPARAM& key = pMsg->wParam;
      // Keypad 0 to 9 are the virtual keys 96 to 105, so keypad 5 is 101 and becomes 53, the main
      // key 5. Mapping the keypad's decimal key to 190 gives a point even on layouts where it
      // would type a comma.
      if (key >= 96 && key <= 105) key -= 48;
      else if (key == 109) key = 189;
      else if (key == 110) key = 190;
      // These are virtual key codes, not characters: Backspace, Tab (not on T-O05), Space, End,
      // Home, Left, Right, Delete, the digits, minus and point, and A to F on T-O05. Other keys
      // are dropped before they become characters.
      const bool passes = key == 8 || (key == 9 && !kTO05) || key == 32 || (key >= 35 && key <= 37) || key == 39 ||
                          key == 46 || (key >= 48 && key <= 57) || key == 189 || key == 190 ||
                          (kTO05 && key >= 65 && key <= 70);
      if (!passes) return TRUE;
      break;
    }
  }
  return CPropertyPage::PreTranslateMessage(pMsg);
}

// Sends the value typed into output n's field and shows what the driver holds.
void CProppageAout::Send(int n) {
  CString text;
  GetDlgItemText(kValueField + n, text);
  double value = 0;
  // Text after a leading number is ignored, so "5 V" gives 5. The scan may also accept words such
  // as "inf" or "nan", which could not be limited or converted to an integer sensibly, hence the
  // finite test.
  if (sscanf(text, "%lf", &value) != 1 || !std::isfinite(value)) {
    MessageBeep(MB_OK);  // no number: nothing is sent
    return;
  }
  const WORD range = outputs.Range(n);
  double lo = 0, hi = 0;
  if (!Limits(range, &lo, &hi)) {
    Box("The given range was incorrect.");
    return;
  }
  // A value outside the range is pulled to the nearest limit and still sent: 12 on the range 0 to
  // 10 V goes out as 10. The flag is kept because the user range has to correct the field itself.
  const bool clamped = value < lo || value > hi;
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  const DWORD handle = outputs.handles[n];
  if (kTO05 && range == kUserRange) {
    // Percent becomes a 16-bit fraction of full scale, cut off and not rounded: 100 gives 65535,
    // and 50 gives 32767 from 32767.5. The limits 0 and 100 keep it within a WORD.
    const WORD word = WORD(value * 0.01 * 65535.0);
    const WORD code = orb_write_channel_ushort_ ? WORD(orb_write_channel_ushort_(handle, word)) : kLibraryMissing;
    if (code) {
      moduleInfo->ShowError(code);
    } else {
      notSent[n] = 0;
      // This branch does not read the value back, so the field is rewritten only when the value
      // was limited.
      if (clamped) {
        CString shown;
        shown.Format("%.3lf", value);
        SetDlgItemText(kValueField + n, shown);
      }
    }
  } else {
    // The driver takes millionths of the unit: 2.5 V is sent as 2500000, and 20 mA as 20000000.
    // The limits keep the product well inside an INT32.
    const WORD code = orb_write_channel_long_ ? WORD(orb_write_channel_long_(handle, INT32(value * 1000000.0))) : kLibraryMissing;
    if (code) {
      moduleInfo->ShowError(code);
    } else {
      // The mark goes once the write has succeeded. A failure to read back is reported, but the
      // value counts as sent and the typed text stays.
      notSent[n] = 0;
      INT32 held = 0;
      const WORD read = orb_read_channel_long_ ? WORD(orb_read_channel_long_(handle, &held)) : kLibraryMissing;
      if (read) {
        moduleInfo->ShowError(read);
      } else {
        CString shown;
        // The field shows the value read back, not the typed one, to three decimals: 1234567
        // appears as 1.235.
        shown.Format("%.3lf", held * 0.000001);
        SetDlgItemText(kValueField + n, shown);
      }
    }
  }
  Invalidate();
  UpdateWindow();
}

HBRUSH CProppageAout::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor == CTLCOLOR_EDIT && pWnd) {
    const int id = pWnd->GetDlgCtrlID();
    // The ID is checked first because its distance from the first value field is the index into
    // notSent. Fields without the mark fall through to the standard colours.
    if (id >= int(kValueField) && id < int(kValueField) + 4 && notSent[id - kValueField]) {
      pDC->SetTextColor(RGB(255, 0, 0));
      return HBRUSH(white_.GetSafeHandle());
    }
  }
  return CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}

// T-M02: a new range reopens the output with it and tells when it runs uncalibrated there.
void CProppageAout::OnRangeChange(UINT id) {
  // Both list notifications are mapped in every variant, and each handler returns at once where
  // the other one does the work.
  if (!kTM02) return;
  const int n = int(id - kRangeList);
  // The output is closed before its record changes, so a failed close leaves the record on the old
  // range.
  WORD code = tarbus::CloseOutputChannel(outputs, n);
  if (code) {
    ClearError();
    moduleInfo->ShowError(code);
    return;
  }
  const Combo list(this, id);
  const int sel = list.GetCurSel();
  // With no selection the record keeps its range, and the output is simply opened again on it.
  if (sel >= 0) outputs.Range(n) = WORD(list.GetItemData(sel));
  code = OpenWithFallback(n);
  if (code) {
    ClearError();
    moduleInfo->ShowChannelError(code, n);
  }
  ShowState(n);
  // OpenWithFallback leaves bit 4 set when it had to do without calibration data. For output 2 on
  // code 38 the text reads "Kanal: AOUT-2 mit Range: 0...+10V ist noch nicht Kalibriert."
  if (outputs.Flags(n) & 4) {
    CString text;
    text.Format("Kanal: AOUT-%d mit Range: ", n);
    text += ShortName(outputs.Range(n));
    text += " ist noch nicht Kalibriert.";
    ::MessageBoxA(nullptr, text, "Warnung", MB_OK | MB_ICONINFORMATION);
  }
}

// T-M01 and T-O05: the range chosen reopens the output with it.
void CProppageAout::OnRangeEnd(UINT id) {
  if (kTM02) return;
  const int n = int(id - kRangeList);
  const Combo list(this, id);
  const int sel = list.GetCurSel();
  if (sel >= 0) outputs.Range(n) = WORD(list.GetItemData(sel));
  if (kTM01) {
    // The flags stay as the last OpenWithFallback left them, and there is no second try with the
    // other setting.
    tarbus::OpenOutputChannel(moduleInfo, outputs, n);  // the state field stays
    return;
  }
  if (WORD code = OpenWithFallback(n)) moduleInfo->ShowError(code);
}

void CProppageAout::OnHelp() {
  if (!kTO05) ShowHelpFile("krt32.chm", kHelpTopic, 0);
}

// Erases output n's calibration for its range; whether it succeeded (the box shown).
bool CProppageAout::Erase(int n) {
  // Works through the output's open handle, so the output has to be open on the range whose data
  // is to go. The callers rule out T-O05, which has no state field.
  INT32 zero = 0;
  const WORD code = orb_channel_control_ ? WORD(orb_channel_control_(outputs.handles[n], 105, 0, &zero)) : kLibraryMissing;
  if (code) {
    ClearError();
    moduleInfo->ShowError(code);
    return false;
  }
  SetDlgItemText(kStateField[n], "off");
  return true;
}

void CProppageAout::OnReset(UINT id) {
  if (kTO05) return;
  // The search stops at 3 without testing that entry, so an ID that is not one of the first three
  // counts as output 3. The message map lets through just IDs from the range of the reset buttons.
  int n = 0;
  while (n < 3 && kResetButton[n] != id) ++n;
  CString question;
  question.Format("Erase the calibration data for AOUT-%d channel ?", n);
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  CString done;
  if (Erase(n)) {
    // Matches what ShowState does for an output without calibration data.
    if (kTM02) GetDlgItem(kResetButton[n])->EnableWindow(FALSE);
    done.Format("Calibration data for AOUT-%d successfully erased.", n);
  } else {
    done = "Not all calibration data could be erased successfully.";
  }
  AfxMessageBox(done, MB_OK | MB_ICONINFORMATION);
  UpdateWindow();
}

void CProppageAout::OnResetAll() {
  if (kTO05) return;
  const char* question =
      kTM02 ? "Do you want to delete the calibration data for all channels ?" : "Erase the calibration data for all AOUT channels ?";
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  // One failure does not stop the others. Erase reports each failed output itself, and this flag
  // chooses the closing message.
  bool failed = false;
  for (int n = 0; n < 4; ++n)
    if (!Erase(n)) failed = true;
  AfxMessageBox(failed ? "Not all calibration data could be erased successfully."
                       : "Calibration data for all channels successfully erased.",
                MB_OK | MB_ICONINFORMATION);
  UpdateWindow();
}

// Reopens the four outputs after the wizard: with calibration data, else without; a second
// failure ends it (T-O05: each output's is shown).
void CProppageAout::ReopenAll() {
  // The wizard may have changed any output's calibration, so each one is tried with its data
  // again, even if it ran without before. OnCalibration closes the four handles before it calls
  // this.
  for (int n = 0; n < 4; ++n) {
    const WORD code = OpenWithFallback(n);
    if (code) {
      moduleInfo->ShowError(code);
      if (!kTO05) return;
      continue;
    }
    ShowState(n);
  }
}

void CProppageAout::OnCalibration() {
  // T-M02 keeps its outputs open while the wizard runs and closes and reopens them only after
  // Finish. The other modules close them here and therefore reopen them after a cancelled wizard
  // too.
  if (!kTM02)
    for (int n = 0; n < 4; ++n) tarbus::CloseOutputChannel(outputs, n);  // the wizard has the outputs

  auto* sheet = new CPropsheetAoutCalib;
  auto* start = new CProppageAoutcalibStart;
  auto* channel = new CProppageAoutcalibSelcha;
  auto* range = new CProppageAoutcalibSelran;
  auto* ref1 = new CProppageAoutcalibRefval1;
  auto* act1 = new CProppageAoutcalibActval1;
  auto* ref2 = new CProppageAoutcalibRefval2;
  auto* act2 = new CProppageAoutcalibActval2;
  auto* finished = new CProppageAoutcalibFinished;
  sheet->SetWizardMode();
  // The sheet carries the state the pages share, among it the chosen channel, the range and the
  // calibration channel's handle. The pages use the pointer as soon as they become active, so it
  // must be set before DoModal.
  start->calibSheet = ref1->calibSheet = act1->calibSheet = ref2->calibSheet = act2->calibSheet = finished->calibSheet = sheet;
  channel->calibSheet = range->calibSheet = sheet;
  channel->moduleInfo = range->moduleInfo = moduleInfo;
  Title(start, 1);
  Title(channel, 2);
  Title(range, 3);
  Title(ref1, 4);
  Title(act1, 5);
  Title(ref2, 6);
  Title(act2, 7);
  Title(finished, 8);
  start->instructionText = kInstruction;
  // The order here is the order of the wizard's steps and has to agree with the step numbers in
  // the titles above.
  const std::vector<CPropertyPage*> pages{start, channel, range, ref1, act1, ref2, act2, finished};
  for (CPropertyPage* p : pages) sheet->AddPage(p);

  const INT_PTR result = sheet->DoModal();

  // Every way out frees the sheet (which closes its calibration channel) and its pages.
  delete sheet;
  // The sheet does not own pages added with AddPage, so they are deleted here, after the sheet
  // that still refers to them.
  for (CPropertyPage* p : pages) delete p;

  if (kTM02) {
    // A cancelled wizard leaves T-M02's outputs as they were, still open with their old settings.
    if (result != ID_WIZFINISH) return;
    for (int n = 0; n < 4; ++n)
      if (WORD code = tarbus::CloseOutputChannel(outputs, n)) {
        ClearError();
        moduleInfo->ShowError(code);
      }
    ReopenAll();
    return;
  }
  if (kTM01 && result == 0) return;  // the wizard could not be shown
  ReopenAll();
  UpdateWindow();
}

// ---------------------------------------------------------------- the channel page

IMPLEMENT_DYNCREATE(CProppageAoutcalibSelcha, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageAoutcalibSelcha, CPropertyPage)
END_MESSAGE_MAP()

CProppageAoutcalibSelcha::CProppageAoutcalibSelcha() : CPropertyPage(kTO05 ? IDD_TO05_SELCHA : IDD_AOUT_SELCHA) {}
CProppageAoutcalibSelcha::~CProppageAoutcalibSelcha() = default;

BOOL CProppageAoutcalibSelcha::OnSetActive() {
  calibSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const Combo list(this, kChannelList);
  // The page becomes active again each time the user comes back to it, so the list is emptied
  // first or its items would appear twice.
  list.ResetContent();
  for (WORD n = 0; n < 4; ++n) {
    CString text;
    text.Format("AOUT-%hu", n);
    const int i = list.AddString(text);
    // Device and channel are packed into one value: output 2 is stored as 0x02030002.
    list.SetItemData(i, DWORD(kOutputKind) << 16 | n);
  }
  list.SetCurSel(0);
  // Packs the sheet's choice in the same way to find it again when the user returns. If nothing
  // matches, the first output stays selected.
  const DWORD chosen = calibSheet->deviceCode << 16 | calibSheet->channelIndex;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItemData(i) == chosen) list.SetCurSel(i);
  return CPropertyPage::OnSetActive();
}

namespace tarbus {

// Undoes the packing of the list items: 0x02030002 gives channel index 2 and device code 0x0203.
// The page and list are parameters, so it suits any list whose items are packed like this.
void StoreChannelChoice(CWnd* page, UINT list, WORD device, DWORD* channelIndex, DWORD* deviceCode) {
  const Combo combo(page, list);
  const int sel = combo.GetCurSel();
  // With nothing selected, the low word is 0, so channel 0 of the given device is taken.
  const DWORD data = sel >= 0 ? DWORD(combo.GetItemData(sel)) : DWORD(device) << 16;
  *channelIndex = data & 0xFFFF;
  *deviceCode = data >> 16;
}

}  // namespace tarbus

LRESULT CProppageAoutcalibSelcha::OnWizardNext() {
  tarbus::StoreChannelChoice(this, kChannelList, kOutputKind, &calibSheet->channelIndex, &calibSheet->deviceCode);
  return CPropertyPage::OnWizardNext();
}

// ---------------------------------------------------------------- the range page

IMPLEMENT_DYNCREATE(CProppageAoutcalibSelran, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageAoutcalibSelran, CPropertyPage)
ON_CBN_SELCHANGE(kRangePageList, OnSelchangeRange)
END_MESSAGE_MAP()

CProppageAoutcalibSelran::CProppageAoutcalibSelran() : CPropertyPage(kTO05 ? IDD_TO05_SELRAN : IDD_AOUT_SELRAN) {}
CProppageAoutcalibSelran::~CProppageAoutcalibSelran() = default;

BOOL CProppageAoutcalibSelran::OnSetActive() {
  calibSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const Combo list(this, kRangePageList);
  list.ResetContent();
  for (const RangeItem& r : WizardRanges(moduleInfo)) {
    const int i = list.AddString(r.text);
    list.SetItemData(i, r.code);
  }
  list.SetCurSel(0);
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItemData(i) == calibSheet->rangeCode) list.SetCurSel(i);
  // Selecting an item from code sends no CBN_SELCHANGE, so the channel has to be opened and its
  // data shown by a direct call.
  ShowCalibration();
  return CPropertyPage::OnSetActive();
}

void CProppageAoutcalibSelran::OnSelchangeRange() { ShowCalibration(); }

namespace tarbus {

// Asks the driver twice over the open handle, first for the reference and actual values and then
// for the stamp, and writes the field once at the end. If the stamp cannot be read, it returns
// before that and the field keeps its former text.
void ShowCalibrationText(CWnd* page, UINT field, CModuleInfo* context, DWORD handle) {
  CString text = "Current calibration parameters:\r\n";
  BYTE valueBytes[tarbus::CalibrationValues::kSize] = {};
  // Goes in as the size of the buffer and is then read as the length received. After a failed call
  // a length of 0 is passed on, so the value is not taken for a length.
  DWORD size = sizeof valueBytes;
  WORD got = orb_channel_info_ ? WORD(orb_channel_info_(handle, 135, &size, valueBytes)) : kLibraryMissing;
  const tarbus::CalibrationValues values = tarbus::CalibrationValues::FromBytes(valueBytes, got ? 0 : size & 0xFFFF);
  // A failure here is not reported as an error but shown as an uncalibrated channel, as are two
  // reference values of 0.
  if (got) {
    ClearError();
    text += "Channel is not calibrated\r\n";
  } else if (values.reference1 == 0 && values.reference2 == 0) {
    text += "Channel is not calibrated\r\n";
  } else {
    CString line;
    // The values are whole microvolts, so a reference of 5 V appears as 5000000 uV.
    line.Format("\225 Reference value 1: %d uV\r\n", values.reference1);
    text += line;
    line.Format("\225 Actual value 1: %d uV\r\n", values.actual1);
    text += line;
    line.Format("\225 Reference value 2: %d uV\r\n", values.reference2);
    text += line;
    line.Format("\225 Actual value 2: %d uV\r\n", values.actual2);
    text += line;
    BYTE stampBytes[tarbus::CalibrationStamp::kSize] = {};
    size = sizeof stampBytes;
    got = orb_channel_info_ ? WORD(orb_channel_info_(handle, 133, &size, stampBytes)) : kLibraryMissing;
    if (got) {
      if (kTM01) {
        context->ShowError(got);
      } else {
        Box("Error getting calibration data");
        ClearError();
      }
      return;
    }
    const tarbus::CalibrationStamp stamp = tarbus::CalibrationStamp::FromBytes(stampBytes, size & 0xFFFF);
    // The year is in the high word, with the month and day in the two bytes below: 0x07E80309 is
    // shown as 2024-03-09.
    line.Format("\225 Date: %.4lu-%.2lu-%.2lu\r\n", DWORD(stamp.date >> 16), DWORD(stamp.date >> 8 & 0xFF), DWORD(stamp.date & 0xFF));
    text += line;
    // The hour is in the top byte, followed by minute and second. The lowest byte holds the day of
    // the week and is not shown.
    line.Format("\225 Time: %.2lu:%.2lu:%.2lu\r\n", DWORD(stamp.time >> 24), DWORD(stamp.time >> 16 & 0xFF),
                DWORD(stamp.time >> 8 & 0xFF));
    text += line;
    char version[1000] = {}, second[1000] = {};
    // The buffers start empty, so without this function the version line just ends after its
    // label. The second text is fetched but not shown.
    if (orb_get_version_string_) orb_get_version_string_(stamp.driverVersion, 0, version, second);
    text += "\225 MDD version: ";
    text += version;
    text += "\r\n";
  }
  page->SetDlgItemText(field, text);
}

}  // namespace tarbus

// Opens the calibration channel on the chosen output and range and shows its calibration.
void CProppageAoutcalibSelran::ShowCalibration() {
  const Combo list(this, kRangePageList);
  const int sel = list.GetCurSel();
  const DWORD code = sel >= 0 ? DWORD(list.GetItemData(sel)) : 0;
  // The sheet takes the range first. A nonzero result means that it refused the code, which is 0
  // when nothing is selected, and then no channel is opened.
  if (calibSheet->SetRange(code)) {
    Box("Wrong range");
    return;
  }
  const WORD opened = tarbus::OpenCalibrationChannel(moduleInfo, kTM01 ? 30 : 14, WORD(calibSheet->deviceCode),
                                                     WORD(calibSheet->channelIndex), WORD(code), &calibSheet->channelHandle);
  // OpenCalibrationChannel has already set the handle to 0 in this case. T-M02 shows the message
  // instead of any calibration text.
  if (opened && kTM02) {
    Box("calibration not possible");
    ClearError();
    return;
  }
  tarbus::ShowCalibrationText(this, kRangePageText, moduleInfo, calibSheet->channelHandle);
}

namespace tarbus {

// Packs the local time in the layout that ShowCalibrationText takes apart, so the two must change
// together.
WORD WriteCalibrationStamp(DWORD handle) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  tarbus::CalibrationStamp stamp;
  // The name takes six bytes with its terminating zero, which the program field must be able to
  // hold.
  std::strcpy(stamp.program, "KRT32");
  // 9 March 2024 becomes 0x07E80309: 0x07E8 is 2024, followed by 03 and 09.
  stamp.date = DWORD(now.wYear) << 16 | DWORD(now.wMonth) << 8 | now.wDay;
  // 14:05:30 on a Saturday becomes 0x0E051E06, as SYSTEMTIME counts the days of the week from
  // Sunday as 0.
  stamp.time = DWORD(now.wHour) << 24 | DWORD(now.wMinute) << 16 | DWORD(now.wSecond) << 8 | now.wDayOfWeek;
  BYTE bytes[tarbus::CalibrationStamp::kSize];
  stamp.ToBytes(bytes);
  return orb_channel_control_ ? WORD(orb_channel_control_(handle, 148, sizeof bytes, bytes)) : kLibraryMissing;
}

}  // namespace tarbus

LRESULT CProppageAoutcalibSelran::OnWizardNext() {
  // Uses the channel that ShowCalibration opened when the page was shown or the range changed. The
  // stamp is written before the wizard goes on to the reference values.
  if (const WORD code = tarbus::WriteCalibrationStamp(calibSheet->channelHandle)) {
    if (kTM01) {
      moduleInfo->ShowError(code);
    } else {
      Box("Error setting calibration data");
      ClearError();
    }
    // A result of -1 keeps the wizard on this page, so the user can choose another range or try
    // again.
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}
