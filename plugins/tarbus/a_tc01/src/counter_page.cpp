// The T-C01's "Counter" page and its counter settings dialog.
#include <afxwin.h>

#include "orbw32.h"
#include "tarbus/combo.h"
#include "tarbus/loading_dialog.h"
#include "tc01.h"
#include "win32/module.h"

using tc01::kCounterIds;

namespace {

// Both driver functions are tested before they are called. When the test fails, kLibraryMissing
// takes the place of the driver's code, so one error path serves both cases.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_block)> orb_read_channel_block_(kOrb, "orb_read_channel_block");
const w32::LazyProc<decltype(::orb_write_channel_block)> orb_write_channel_block_(kOrb, "orb_write_channel_block");

constexpr UINT_PTR kTimer = 1;
constexpr UINT kPeriodMs = 100;
constexpr WORD kLibraryMissing = 0x0101;
// Refresh treats these two codes as readings: they appear as text in the "Data:" field and the
// polling goes on.
constexpr WORD kOverflow = 0xAAE0, kUnderflow = 0xABE0;
constexpr int kPowerEdits[3] = {IDC_POWER_3V3, IDC_POWER_12V, IDC_POWER_M12V};

// A list entry and the value kept with it as item data. The handlers read the data and not the
// position, so the entries of kModes and kPairs can be reordered without changing what is stored.
struct Item {
  const char* text;
  DWORD data;
};
const Item kModes[] = {{"Timer", tc01::kTimer},
                       {"Up Counter", tc01::kUp},
                       {"Down Counter", tc01::kDown},
                       {"Pulsewidth Counter", tc01::kPulsewidth},
                       {"Frequency Counter", tc01::kFrequency},
                       {"Period Counter", tc01::kPeriod},
                       {"Incremental Counter", tc01::kIncremental}};
// The position is the clock code itself: kClocks[0] is code 0, external, and kClocks[20] is the 10
// Hz that ChooseMode presets. Reordering the names would change the code that each one stores.
const char* const kClocks[21] = {"external", "20 MHz", "10 MHz", "5 MHz",  "2 MHz",  "1 MHz",  "500 KHz",
                                 "200 KHz",  "100 KHz", "50 KHz", "20 KHz", "10 KHz", "5 KHz",  "2 KHz",
                                 "1 KHz",    "500 Hz",  "200 Hz", "100 Hz", "50 Hz",  "20 Hz",  "10 Hz"};
const Item kPairs[] = {{"DIN-0 / DIN-1", 1}, {"DIN-2 / DIN-3", 2},  {"DIN-4 / DIN-5", 4},
                       {"DIN-6 / DIN-7", 8}, {"DIN-8 / DIN-9", 16}, {"DIN-10 / DIN-11", 32}};
// The pairs each counter can take (bits).
constexpr DWORD kPairsOf[3] = {63, 2 | 16, 4 | 32};

// The counter whose control has this id in the given column, -1 for none.
int CounterOf(UINT id, int tc01::CounterIds::*column) {
  // The column is a pointer to member, so one search serves all the handlers. Id 26007 in the
  // start column fails against 26002, matches the second row and gives counter 1.
  for (int i = 0; i < 3; ++i)
    if (kCounterIds[i].*column == int(id)) return i;
  return -1;
}

// Selects the item whose data equals `data`; none when no item has it.
void SelectData(const tarbus::Combo& combo, DWORD data) {
  // Clearing first matters because the loop only ever sets a selection. Without it, a value that
  // is not in the list would leave the old choice standing.
  combo.SetCurSel(-1);
  for (int k = 0; k < combo.GetCount(); ++k)
    if (combo.GetItemData(k) == data) combo.SetCurSel(k);
}

}  // namespace

// Each range holds a single id. The range macro is used because it passes the control's id to the
// handler, which lets one handler serve three counters through CounterOf. The ids must agree with
// kCounterIds.
BEGIN_MESSAGE_MAP(CProppageCounter, CPropertyPage)
ON_WM_TIMER()
ON_CONTROL_RANGE(CBN_SELCHANGE, 26000, 26000, OnModeChosen)
ON_CONTROL_RANGE(CBN_SELCHANGE, 26005, 26005, OnModeChosen)
ON_CONTROL_RANGE(CBN_SELCHANGE, 26015, 26015, OnModeChosen)
ON_CONTROL_RANGE(BN_CLICKED, 26004, 26004, OnSettings)
ON_CONTROL_RANGE(BN_CLICKED, 26009, 26009, OnSettings)
ON_CONTROL_RANGE(BN_CLICKED, 26019, 26019, OnSettings)
ON_CONTROL_RANGE(BN_CLICKED, 26002, 26002, OnStart)
ON_CONTROL_RANGE(BN_CLICKED, 26007, 26007, OnStart)
ON_CONTROL_RANGE(BN_CLICKED, 26017, 26017, OnStart)
ON_CONTROL_RANGE(BN_CLICKED, 26003, 26003, OnStop)
ON_CONTROL_RANGE(BN_CLICKED, 26008, 26008, OnStop)
ON_CONTROL_RANGE(BN_CLICKED, 26018, 26018, OnStop)
END_MESSAGE_MAP()

CProppageCounter::CProppageCounter(CModuleContext* moduleContext)
    : CPropertyPage(IDD_PROPPAGE_COUNTER), context(moduleContext), power_(kPowerEdits) {}

// All three fields are exchanged together, whichever counter is started. A field that does not
// parse ends the exchange by an exception, so earlier fields are already stored and later ones
// keep their old values.
void CProppageCounter::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  for (int i = 0; i < 3; ++i) DDX_Text(dx, kCounterIds[i].data, data[i]);
}

BOOL CProppageCounter::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Without the driver ready_ stays false, so OnSetActive starts no timer either and the lists
  // stay empty.
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  for (int i = 0; i < 3; ++i) {
    const tarbus::Combo list(this, kCounterIds[i].mode);
    list.ResetContent();
    for (const Item& m : kModes) list.SetItemData(list.AddString(m.text), m.data);
  }
  // This must come before the test below, which looks at the copied flag.
  context->CopyAdapterState();
  if (context->adapterPresent == 1) {
    tarbus::OpenSupplyChannels(context, 0);
  } else {
    // The group box, its three fields and its six labels have the consecutive ids 26020 to 26029,
    // so one loop hides them all. A control added to the group needs an id in this range.
    for (int id = IDC_POWER_GROUP; id <= IDC_POWER_LAST_LABEL; ++id)
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  ready_ = true;
  // Setting a timer whose id is already running replaces it, so this call and the one in
  // OnSetActive never give two timers.
  SetTimer(kTimer, kPeriodMs, nullptr);
  return TRUE;
}

BOOL CProppageCounter::OnSetActive() {
  const BOOL active = CPropertyPage::OnSetActive();
  if (ready_) SetTimer(kTimer, kPeriodMs, nullptr);
  return active;
}

// The "Data:" fields also show readings ("Counter Overflow", or nothing after a failed
// read), so leaving the page does not validate them: Start takes them when it starts.
BOOL CProppageCounter::OnKillActive() {
  KillTimer(kTimer);
  return TRUE;
}

// A read that fails (other than by passing an end) shows its box once: the timer is then
// not started again until the page is next activated.
void CProppageCounter::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // The timer is stopped during the refresh because an error box runs its own message loop, and
  // further ticks would enter Refresh again and stack up boxes.
  KillTimer(kTimer);
  if (Refresh()) SetTimer(kTimer, kPeriodMs, nullptr);
}

bool CProppageCounter::Refresh() {
  for (int i = 0; i < 3; ++i) {
    const DWORD handle = context->counterHandles[i];
    // A counter without an open channel is skipped, so its field keeps the start value being
    // typed, or the last reading after Stop.
    if (handle == 0) continue;
    WORD value = 0;
    DWORD bytes = sizeof value;
    const WORD code = orb_read_channel_block_ ? WORD(orb_read_channel_block_(handle, &bytes, &value)) : kLibraryMissing;
    const int edit = kCounterIds[i].data;
    // These codes are nonzero too, so they have to be tested before the general error branch,
    // which would end the polling.
    if (code == kOverflow || code == kUnderflow) {
      SetDlgItemText(edit, code == kOverflow ? "Counter Overflow" : "Counter Underflow");
      tarbus::ClearError();
    } else if (code) {
      context->ShowError(code);
      SetDlgItemText(edit, "");
      return false;
    } else {
      CString text;
      text.Format("%hu", value);
      SetDlgItemText(edit, text);
    }
  }
  // A true result from Read counts as a failure here and stops the polling just as a failed
  // counter read does.
  if (context->adapterPresent == 1 && power_.Read(this, context, context->adapterHandles, context->adapterRevision))
    return false;
  return true;
}

void CProppageCounter::OnModeChosen(UINT id) {
  const int i = CounterOf(id, &tc01::CounterIds::mode);
  if (i < 0) return;
  const tarbus::Combo list(this, id);
  const int at = list.GetCurSel();
  // With nothing selected the mode becomes 0xFFFF, which matches no case in ChooseMode, so only
  // the mode word changes.
  const WORD mode = at < 0 ? WORD(-1) : WORD(list.GetItemData(at));
  tc01::ChooseMode(context->counterRecords[i], mode, WORD(i));
}

void CProppageCounter::OnSettings(UINT id) {
  const int i = CounterOf(id, &tc01::CounterIds::settings);
  if (i < 0) return;
  CCounterSettingsDlg dialog(context, i, this);
  dialog.DoModal();
}

// The values typed (a text that is not an unsigned number gets the framework's message,
// and Start goes on with the values it has); a Timer's count is its value's low 16 bits.
void CProppageCounter::OnStart(UINT id) {
  const int i = CounterOf(id, &tc01::CounterIds::start);
  if (i < 0) return;
  UpdateData(TRUE);
  // The channel is opened with the record as it stands now. Later changes to the record take
  // effect only at the next open.
  if (WORD code = context->OpenCounter(i)) {
    context->ShowError(code);
    return;
  }
  if (context->counterRecords[i].mode == tc01::kTimer) {
    // The mask keeps what fits the 16-bit count: 70000 becomes 70000 - 65536 = 4464. The write
    // follows the open because it needs the handle.
    WORD count = WORD(data[i] & 0xFFFF);
    DWORD bytes = sizeof count;
    const WORD code =
        orb_write_channel_block_ ? WORD(orb_write_channel_block_(context->counterHandles[i], &bytes, &count)) : kLibraryMissing;
    if (code) {
      context->ShowError(code);
      return;
    }
  }
  // Reached only when the open, and a Timer's write, succeeded. An earlier return leaves the setup
  // controls usable for another try.
  EnableSetup(i, FALSE);
}

void CProppageCounter::OnStop(UINT id) {
  const int i = CounterOf(id, &tc01::CounterIds::stop);
  if (i < 0) return;
  if (WORD code = context->CloseCounter(i)) context->ShowError(code);
  // The setup is enabled again even when closing reported an error.
  EnableSetup(i, TRUE);
}

void CProppageCounter::EnableSetup(int i, BOOL enable) {
  // Stop is left out of the list, so it can be clicked in either state.
  for (int control : {kCounterIds[i].mode, kCounterIds[i].data, kCounterIds[i].start, kCounterIds[i].settings})
    GetDlgItem(control)->EnableWindow(enable);
}

// ---- The settings dialog.

CCounterSettingsDlg::CCounterSettingsDlg(CModuleContext* moduleContext, int counterNumber, CWnd* parent)
    : CDialog(IDD_COUNTER_SETTINGS, parent), context(moduleContext), counter(counterNumber) {}

BOOL CCounterSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const tarbus::Combo input(this, IDC_COUNTER_INPUT), reference(this, IDC_REFERENCE_TIME);
  // All three lists start disabled and the mode then enables those it uses. OnOK relies on this
  // state to decide which fields it may write. With no mode chosen, all three stay disabled and
  // empty.
  for (int id : {IDC_COUNTER_INPUT, IDC_REFERENCE_TIME, IDC_SETTINGS_MODE}) tarbus::Combo(this, id).Enable(false);
  const tc01::CounterRecord& r = context->counterRecords[counter];
  const bool timer = r.mode == tc01::kTimer;
  const bool measure = r.mode == tc01::kFrequency || r.mode == tc01::kPulsewidth || r.mode == tc01::kPeriod;
  const bool counting = r.mode == tc01::kUp || r.mode == tc01::kDown || r.mode == tc01::kIncremental;
  if (timer || measure) {
    reference.Enable(true);
    for (DWORD code = 0; code < 21; ++code) reference.SetItemData(reference.AddString(kClocks[code]), code);
    SelectData(reference, r.clock);
  }
  if (measure || counting) {
    input.Enable(true);
    // The mask leaves only the pairs this counter can take. For counter 1 it is 2 | 16 = 18, which
    // passes DIN-2 / DIN-3 (2) and DIN-8 / DIN-9 (16) and rejects the other four.
    for (const Item& p : kPairs)
      if (kPairsOf[counter] & p.data) input.SetItemData(input.AddString(p.text), p.data);
    SelectData(input, r.pair);
  }
  return TRUE;
}

void CCounterSettingsDlg::OnOK() {
  tc01::CounterRecord& r = context->counterRecords[counter];
  const tarbus::Combo reference(this, IDC_REFERENCE_TIME), input(this, IDC_COUNTER_INPUT);
  // A disabled list, or one without a selection, leaves its field alone. A Timer therefore keeps
  // the pair set by an earlier mode.
  if (reference.Enabled() && reference.GetCurSel() >= 0) r.clock = WORD(reference.GetItemData(reference.GetCurSel()));
  if (input.Enabled() && input.GetCurSel() >= 0) r.pair = WORD(input.GetItemData(input.GetCurSel()));
  CDialog::OnOK();
}
