// The T-D02's "TIMER-n" pages and the timer settings dialog.
#include <afxwin.h>

#include <vector>

#include "orbw32.h"
#include "tarbus/combo.h"
#include "tarbus/loading_dialog.h"
#include "td02.h"
#include "win32/module.h"

using namespace td02;

namespace {

// Runs a timer page and the dialog that edits its wiring and mode. The page fills the timer's
// record in the shared context and opens a channel with it; the dialog edits that same record in
// place, and after OK the page reopens the channel, writes the count again and refreshes the text
// and gate. Counts and the gate go through orbw32.dll functions looked up at run time, using the
// handle that OpenTimer filled. Auto read is a one-shot timer that is armed again after each good
// read.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_ushort)> orb_read_channel_ushort_(kOrb, "orb_read_channel_ushort");
const w32::LazyProc<decltype(::orb_write_channel_ushort)> orb_write_channel_ushort_(kOrb, "orb_write_channel_ushort");
const w32::LazyProc<decltype(::orb_channel_control)> orb_channel_control_(kOrb, "orb_channel_control");

constexpr UINT_PTR kTimer = 100;
constexpr UINT kPeriodMs = 100;
// Takes the place of a driver code when a function can't be found, so callers report both cases
// through ShowError.
constexpr WORD kLibraryMissing = 0x0101;
constexpr DWORD kGate = 122;

struct Item {
  const char* text;
  WORD value;
};
// The settings dialog's entries by combo and timer.
std::vector<Item> Items(int combo, int timer) {
  // Only timers 0 and 1 have DIO lines; timer 2 gets a single entry for clock, gate and output.
  const bool lines = timer < 2;
  switch (combo) {
    case IDC_TS_MODE:
      return {{"interrupt on terminal count (mode 0)", 0}, {"hardware retriggerable one-shot (mode 1)", 1},
              {"rate generator (mode 2)", 2},              {"square wave generator (mode 3)", 3},
              {"software triggered strobe (mode 4)", 4},   {"hardware triggered strobe (mode 5)", 5}};
    case IDC_TS_COUNTING: return {{"binary", kBinary}, {"binary coded decimal (BCD)", kBcd}};
    case IDC_TS_CLOCK:
      if (!lines) return {{"1 MHz", kClock1MHz}};
      return {{"1 MHz", kClock1MHz}, {timer == 0 ? "DIO-16" : "DIO-36", kClockLine}};
    case IDC_TS_GATE:
      if (!lines) return {{"software", kGateSoftware}};
      return {{"software", kGateSoftware}, {"TIMER-2 OUT", kGateTimer2}, {timer == 0 ? "DIO-17" : "DIO-37", kGateLine}};
    default:  // OUT
      if (!lines) return {{"not connected", kOutNone}};
      return {{"not connected", kOutNone}, {timer == 0 ? "DIO-18" : "DIO-38", kOutLine}};
  }
}
// OnOK relies on this order: the first two values form the mode word, the last three the wiring
// word.
constexpr int kCombos[5] = {IDC_TS_MODE, IDC_TS_COUNTING, IDC_TS_CLOCK, IDC_TS_GATE, IDC_TS_OUT};

}  // namespace

BEGIN_MESSAGE_MAP(CProppageTimer, CPropertyPage)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_TIMER_SETTINGS, OnSettings)
ON_BN_CLICKED(IDC_SET_TIMER, OnSetTimer)
ON_BN_CLICKED(IDC_READ_TIMER, OnReadTimer)
ON_BN_CLICKED(IDC_AUTO_READ, OnAutoRead)
ON_BN_CLICKED(IDC_SOFTWARE_GATE, OnSoftwareGate)
END_MESSAGE_MAP()

CProppageTimer::CProppageTimer(CModuleContext* moduleContext, int timerNumber)
    : CPropertyPage(IDD_PROPPAGE_TIMER), context(moduleContext), timer(timerNumber) {}

void CProppageTimer::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_INITIAL_COUNT, initialCount);
  // DDX_Text has already stored the number when the range check fails, so initialCount may hold
  // 70000 after UpdateData returned FALSE.
  DDV_MinMaxDWord(dx, initialCount, 0, 65535);
}

BOOL CProppageTimer::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Without the driver the record stays unfilled and no channel is opened.
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  const WORD t = WORD(timer);
  context->timerRecords[timer] = {{0x0501, t, t, kWiringStart, kModeStart, 1, 1}};
  const WORD code = context->OpenTimer(timer);
  // The text comes from the record, not the module, so it is shown even when opening failed.
  ShowSettings();
  if (code) context->ShowError(code);
  return TRUE;
}

void CProppageTimer::ShowSettings() {
  const Record& r = context->timerRecords[timer];
  SetDlgItemText(IDC_SETTINGS_TEXT, SettingsText(timer, r));
  const bool software = (r.words[3] & kGateSoftware) != 0;
  GetDlgItem(IDC_SOFTWARE_GATE)->ShowWindow(software ? SW_SHOW : SW_HIDE);
  // Sends the box's present state again, so that a newly opened channel follows what the page
  // shows.
  if (software) SendGate();
}

void CProppageTimer::SendGate() {
  DWORD open = IsDlgButtonChecked(IDC_SOFTWARE_GATE) == BST_CHECKED ? 1 : 0;
  const WORD code = orb_channel_control_ ? WORD(orb_channel_control_(context->timerHandles[timer], kGate, 4, &open))
                                         : kLibraryMissing;
  if (code) context->ShowError(code);
}

// Timers 0 and 1 take the lines their new wiring uses from the DIO page and give back the
// ones it no longer uses (the DIO page opens those as inputs again when next activated).
void CProppageTimer::OnSettings() {
  // The modal dialog still dispatches messages, so a running timer would go on reading behind it.
  // Auto read stays off afterwards, even on Cancel.
  KillTimer(kTimer);
  CheckDlgButton(IDC_AUTO_READ, BST_UNCHECKED);
  Record& r = context->timerRecords[timer];
  CDialogTimerSettings dialog(&r, timer, this);
  if (dialog.DoModal() != IDOK) return;
  if (timer < 2) {
    const WORD uses[3] = {kClockLine, kGateLine, kOutLine};
    for (int k = 0; k < 3; ++k) {
      const int g = kTimerGroups[timer][k];
      // Word 3 already holds the new wiring here. If timer 0 goes from DIO-16 to 1 MHz, bit 2 is
      // gone and group 4 changes from kUsedByTimer to kUnopened; a group in another state is left
      // as it is.
      if (r.words[3] & uses[k]) {
        context->CloseGroup(g);
        context->groupStates[g] = kUsedByTimer;
      } else if (context->groupStates[g] == kUsedByTimer) {
        context->groupStates[g] = kUnopened;
      }
    }
  }
  // Comes after the loop, so the DIO page's channels on the lines are closed before the timer is
  // opened with them. The count is written only if the open succeeded and the edit field passes
  // its range check.
  if (WORD code = context->OpenTimer(timer)) context->ShowError(code);
  else if (UpdateData(TRUE) && (code = WriteCount()) != 0) context->ShowError(code);
  ShowSettings();
}

// Call only after a successful UpdateData(TRUE): the cast to WORD would turn 65536 into 0.
WORD CProppageTimer::WriteCount() {
  return orb_write_channel_ushort_ ? WORD(orb_write_channel_ushort_(context->timerHandles[timer], WORD(initialCount)))
                                   : kLibraryMissing;
}

// A count outside 0 to 65535 gets the framework's range message and nothing is written.
void CProppageTimer::OnSetTimer() {
  if (!UpdateData(TRUE)) return;
  if (WORD code = WriteCount()) context->ShowError(code);
}

bool CProppageTimer::ReadCount() {
  WORD count = 0;
  const WORD code =
      orb_read_channel_ushort_ ? WORD(orb_read_channel_ushort_(context->timerHandles[timer], &count)) : kLibraryMissing;
  if (code) {
    context->ShowError(code);
    // Clearing the box also keeps OnTimer from arming the next read, so a lasting error is
    // reported once instead of every 100 ms.
    CheckDlgButton(IDC_AUTO_READ, BST_UNCHECKED);
    return false;
  }
  CString text;
  text.Format("%hu", count);
  SetDlgItemText(IDC_ACTUAL_COUNT, text);
  return true;
}

void CProppageTimer::OnReadTimer() { ReadCount(); }

void CProppageTimer::OnAutoRead() {
  if (IsDlgButtonChecked(IDC_AUTO_READ) == BST_CHECKED) SetTimer(kTimer, kPeriodMs, nullptr);
  else KillTimer(kTimer);
}

void CProppageTimer::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // Stopped during the read so that no further tick can start another one while an error box is
  // open. The next period starts only once this read is done.
  KillTimer(kTimer);
  if (ReadCount() && IsDlgButtonChecked(IDC_AUTO_READ) == BST_CHECKED) SetTimer(kTimer, kPeriodMs, nullptr);
}

void CProppageTimer::OnSoftwareGate() { SendGate(); }

// ---- The settings dialog.

CDialogTimerSettings::CDialogTimerSettings(Record* timerRecord, int timerNumber, CWnd* parent)
    : CDialog(IDD_TIMER_SETTINGS, parent), record(timerRecord), timer(timerNumber) {}

BOOL CDialogTimerSettings::OnInitDialog() {
  CDialog::OnInitDialog();
  const WORD wiring = record->words[3], mode = record->words[4];
  for (int combo : kCombos) {
    const tarbus::Combo list(this, combo);
    const std::vector<Item> items = Items(combo, timer);
    for (const Item& item : items) list.SetItemData(list.AddString(item.text), item.value);
    for (size_t k = 0; k < items.size(); ++k) {
      // The mode is a number and needs an equality test, since mode 0 would never pass a bit test.
      // The others are flags: 0x23 & 32 selects "binary".
      const bool match = combo == IDC_TS_MODE ? (mode & 7) == items[k].value
                                              : ((combo == IDC_TS_COUNTING ? mode : wiring) & items[k].value) != 0;
      if (match) {
        // Uses the position in items as the combo's index, so the list must keep the order in
        // which entries were added.
        list.SetCurSel(int(k));
        break;
      }
    }
  }
  return TRUE;
}

void CDialogTimerSettings::OnOK() {
  WORD value[5] = {};
  for (int k = 0; k < 5; ++k) {
    const tarbus::Combo list(this, kCombos[k]);
    const int at = list.GetCurSel();
    // A combo without a selection adds no bits.
    value[k] = at < 0 ? 0 : WORD(list.GetItemData(at));
  }
  record->words[4] = WORD(value[0] | value[1]);
  // Bit 0 is set whatever is chosen. 1 MHz, software and not connected give 1 | 4 | 8 | 128 =
  // 0x8D, the start value.
  record->words[3] = WORD(1 | value[2] | value[3] | value[4]);
  CDialog::OnOK();
}
