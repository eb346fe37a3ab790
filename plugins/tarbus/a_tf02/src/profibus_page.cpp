// The T-F02's "PROFIBUS Slave-n" pages: the slave's start, the 100 ms polling (watchdog,
// cyclic data, SPC3 status) and the event log.
//
// The driver calls ProfibusEventCallback on its own thread; the events reach the page's
// window through tarbus::PageEvents, and its OnDestroy closes the slave's channels before it
// drops what is still queued, so no event outlives the page.
#include <afxwin.h>

#include "format_time_stamp.h"
#include "orbw32.h"
#include "tarbus/loading_dialog.h"
#include "tarbus/page_events.h"
#include "tf02.h"
#include "win32/module.h"

namespace {

// Each page takes one slave from configuration to cyclic exchange. A timer runs from the page's
// creation but idles until OnConfiguration has called Start, which opens the channels and sets
// started. After that each tick runs Poll, which triggers the watchdog, moves the slot data
// between the context's buffers and the driver, and refreshes the status text. Driver events take
// a separate path: the callback queues them and a window message has the page log them. Handles,
// identifiers and data live in the module context, indexed by the slave channel.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_write_channel_block)> orb_write_channel_block_(kOrb, "orb_write_channel_block");
const w32::LazyProc<decltype(::orb_read_channel_block)> orb_read_channel_block_(kOrb, "orb_read_channel_block");
const w32::LazyProc<decltype(::orb_channel_control)> orb_channel_control_(kOrb, "orb_channel_control");
const w32::LazyProc<decltype(::orb_trigger_channel)> orb_trigger_channel_(kOrb, "orb_trigger_channel");
const w32::LazyProc<decltype(::orb_channel_info)> orb_channel_info_(kOrb, "orb_channel_info");

// Stands in for a driver code when a function cannot be resolved, so callers need just one test:
// nonzero is an error.
constexpr WORD kLibraryMissing = 0x0101;
constexpr UINT kProfibusEventMessage = WM_APP + 0x105;
constexpr UINT kPollMs = 100;

// The count is taken by value because the driver function wants a pointer to it; whatever it
// stores there stays in this copy.
WORD WriteBlock(DWORD handle, DWORD count, const void* data) {
  return orb_write_channel_block_ ? WORD(orb_write_channel_block_(handle, &count, data)) : kLibraryMissing;
}
WORD ReadBlock(DWORD handle, DWORD count, void* buffer) {
  return orb_read_channel_block_ ? WORD(orb_read_channel_block_(handle, &count, buffer)) : kLibraryMissing;
}
WORD Trigger(DWORD handle) { return orb_trigger_channel_ ? WORD(orb_trigger_channel_(handle)) : kLibraryMissing; }

// Allocated once and never deleted, so the queue has no destructor running at process exit while a
// driver thread might still post.
tarbus::PageEvents<CProppageProfibus, ProfibusEvent>& Events() {
  static auto* events = new tarbus::PageEvents<CProppageProfibus, ProfibusEvent>;
  return *events;
}

}  // namespace

BEGIN_MESSAGE_MAP(CProppageProfibus, CPropertyPage)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(kProfibusEventMessage, OnProfibusEvent)
ON_BN_CLICKED(IDC_CONFIGURATION, OnConfiguration)
ON_BN_CLICKED(IDC_UPDATE, OnUpdate)
ON_BN_CLICKED(IDC_TRIGGER_WATCHDOG, OnTriggerWatchdog)
ON_COMMAND(ID_PROFIBUS_SET_DATA, OnSetData)
ON_NOTIFY(NM_DBLCLK, IDC_SLOT_DATA, OnSlotDoubleClick)
ON_NOTIFY(NM_RCLICK, IDC_SLOT_DATA, OnSlotRightClick)
END_MESSAGE_MAP()

CProppageProfibus::CProppageProfibus(CModuleContext* moduleContext, WORD channel)
    : CPropertyPage(IDD_PROPPAGE_PROFIBUS), context(moduleContext), slaveChannel(channel), timerId(500 + channel) {}

// Covers a page destroyed without its window having gone through OnDestroy.
CProppageProfibus::~CProppageProfibus() { Events().Detach(this); }

void CProppageProfibus::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_STATUS, statusEdit);
  DDX_Control(dx, IDC_EVENTS, eventList);
  DDX_Control(dx, IDC_SLOT_DATA, slotList);
  DDX_Control(dx, IDC_CONFIGURATION, configButton);
  DDX_Control(dx, IDC_SUMMARY, summaryEdit);
}

// Takes the two bytes by value, so nothing queued refers to the driver's buffer after the return.
// Records shorter than two bytes are dropped. The page pointer is not dereferenced here; it only
// tells the queue which page the event is for.
void WINAPI CProppageProfibus::ProfibusEventCallback(DWORD, void* user, DWORD length, void* data) {
  if (!user || !data || length < 2) return;
  const auto* record = static_cast<const BYTE*>(data);
  Events().Post(static_cast<const CProppageProfibus*>(user), ProfibusEvent{record[0], record[1]}, kProfibusEventMessage);
}

BOOL CProppageProfibus::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The window must be registered before Start can open the slave channel, since events may arrive
  // from then on.
  Events().Attach(this, m_hWnd);
  eventList.InsertColumn(0, "Time", LVCFMT_LEFT, 50);
  eventList.InsertColumn(1, "Event", LVCFMT_LEFT, 300);
  slotList.SetExtendedStyle(slotList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  static const std::pair<const char*, int> kSlotColumns[] = {{"Slot", 30}, {"ID", 30}, {"Slot Properties", 220}, {"Data (hex)", 250}};
  int col = 0;
  for (const auto& [text, width] : kSlotColumns) slotList.InsertColumn(col++, text, LVCFMT_LEFT, width);
  started = 0;
  CWaitCursor wait;
  // Without the driver no timer is started, so the page stays open but never polls.
  if (tarbus::LoadDriver(this, context)) SetTimer(timerId, kPollMs, nullptr);
  return TRUE;
}

void CProppageProfibus::OnDestroy() {
  // The timer goes first, so no further tick is set to use the handles closed next.
  KillTimer(timerId);
  context->CloseSlaveChannels(slaveChannel);
  Events().Detach(this);  // what is still queued goes with it
  CPropertyPage::OnDestroy();
}

LRESULT CProppageProfibus::OnProfibusEvent(WPARAM, LPARAM) {
  // Takes whatever has been queued for the page, so one message may log several events. Each is
  // inserted at row 0, which puts the newest on top.
  for (const ProfibusEvent& e : Events().Take(this)) {
    const int row = eventList.InsertItem(0, FormatTimeStamp());
    eventList.SetItemText(row, 1, ProfibusEventText(e.code, e.parameter));
  }
  return 0;
}

void CProppageProfibus::OnConfiguration() {
  CDialogProfibusConfig dialog(context, slaveChannel, this);
  if (dialog.DoModal() != IDOK) return;
  configButton.EnableWindow(FALSE);
  if (WORD code = Start(WORD(dialog.address))) context->ShowError(code);
}

// Brings the slave up in a fixed order: slave channel, identifier bytes, control call, watchdog
// channel with a first trigger, then one channel per used slot. The first nonzero code ends the
// sequence and is returned for OnConfiguration to show, leaving started at 0 so that Poll does not
// run.
WORD CProppageProfibus::Start(WORD address) {
  const WORD c = slaveChannel;
  context->slaveRecord[c] = tf02::MakeRecord(0x0401, c, 0, 0, address, 1, 0, 0);
  if (WORD code = tarbus::OpenChannel(context->mddHandle, 16, context->slaveRecord[c].bytes, &context->slaveHandle[c],
                                      ProfibusEventCallback, this))
    return code;
  // Only the unbroken run of configured slots is sent. With slots 0, 1 and 3 set, used is 2 and
  // slot 3 is left out.
  const size_t used = tf02::UsedSlots(context->slotProperties[c]);
  if (WORD code = WriteBlock(context->slaveHandle[c], DWORD(used), context->identifiers[c])) return code;
  if (WORD code = orb_channel_control_ ? WORD(orb_channel_control_(context->slaveHandle[c], 166, 0, nullptr)) : kLibraryMissing)
    return code;
  context->watchdogRecord[c] = tf02::MakeRecord(0x0503, c, 0, 0, 0, 1, 0, 0xFFFF);
  if (WORD code = tarbus::OpenChannel(context->mddHandle, 16, context->watchdogRecord[c].bytes, &context->watchdogHandle[c]))
    return code;
  if (WORD code = Trigger(context->watchdogHandle[c])) return code;
  for (WORD s = 0; s < used; ++s) {
    // Direction is seen from the master: an input slot carries data to it, so Poll writes that
    // channel and reads the others.
    const bool input = tf02::IsInputSlot(context->identifiers[c][s]);
    context->slotRecord[c][s] = tf02::MakeRecord(input ? 0x0D01 : 0x0D02, c, s, s, 0, 0, input ? 1 : 0, 0);
    if (WORD code = tarbus::OpenChannel(context->mddHandle, 16, context->slotRecord[c][s].bytes, &context->slotHandle[c][s]))
      return code;
  }
  // Set only once every channel is open, so a tick cannot poll a partly opened slave.
  started = 1;
  CString summary, one;
  summary.Format("Slave address: %hu; ID: ", address);
  for (size_t s = 0; s < used; ++s) {
    one.Format("%hu ", WORD(context->identifiers[c][s]));
    summary += one;
  }
  summaryEdit.SetWindowText(summary);
  for (WORD s = 0; s < used; ++s) {
    CString slot, id;
    slot.Format("%hu", s);
    id.Format("%lu", DWORD(context->identifiers[c][s]));
    const int row = slotList.InsertItem(int(s), slot);
    slotList.SetItemText(row, 1, id);
    slotList.SetItemText(row, 2, FormatSlotProperties(context->identifiers[c][s]));
    slotList.SetItemText(row, 3, "0");
    // The slot number travels with the row, and SelectedInputSlot reads it back from there.
    slotList.SetItemData(row, s);
  }
  return 0;
}

void CProppageProfibus::OnTimer(UINT_PTR id) {
  // The ids are 500 plus the channel, so the two pages use 500 and 501; other timers go to the
  // base class.
  if (id != timerId) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // The timer is stopped for the length of a tick and set again afterwards. An error box in Poll
  // pumps messages, and a running timer would re-enter Poll meanwhile. When Poll returns false the
  // timer stays off.
  KillTimer(timerId);
  if (!started) {
    SetTimer(timerId, kPollMs, nullptr);
    return;
  }
  if (Poll()) SetTimer(timerId, kPollMs, nullptr);
}

// One tick of a started slave; false (the error shown) ends the polling.
bool CProppageProfibus::Poll() {
  const WORD c = slaveChannel;
  if (WORD code = Trigger(context->watchdogHandle[c])) {
    context->ShowError(code);
    return false;
  }
  const size_t used = tf02::UsedSlots(context->slotProperties[c]);
  for (WORD s = 0; s < used; ++s) {
    const BYTE id = context->identifiers[c][s];
    BYTE* buffer = context->slotData[c][s];
    WORD code = 0;
    if (tf02::IsInputSlot(id)) {
      // The length comes from the identifier: 0x53 means four input words, so 8 bytes of the
      // slot's 32-byte buffer are written.
      code = WriteBlock(context->slotHandle[c][s], tf02::SlotSize(id), buffer);
    } else {
      code = ReadBlock(context->slotHandle[c][s], tf02::SlotSize(id), buffer);
      // Only output slots are redrawn here, as their data comes from the driver; input data
      // changes through OnSetData, which redraws its own row.
      if (!code) ShowSlotData(int(s), s);
    }
    if (code) {
      context->ShowError(code);
      return false;
    }
  }
  // The buffer size in bytes, matching the WORD that receives the status.
  DWORD size = 2;
  WORD status = 0;
  if (WORD code = orb_channel_info_ ? WORD(orb_channel_info_(context->slaveHandle[c], 72, &size, &status)) : kLibraryMissing) {
    context->ShowError(code);
    return false;
  }
  statusEdit.SetWindowText(ProfibusStatusText(status));
  return true;
}

void CProppageProfibus::ShowSlotData(int row, WORD slot) {
  const WORD c = slaveChannel;
  slotList.SetItemText(row, 3, FormatSlotData(context->identifiers[c][slot], context->slotData[c][slot]));
}

// Kept without effect: the polling already updates and triggers.
void CProppageProfibus::OnUpdate() {}
void CProppageProfibus::OnTriggerWatchdog() {}

// Output rows give -1 because Poll overwrites their buffers with what it reads.
int CProppageProfibus::SelectedInputSlot() const {
  const int row = slotList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return -1;
  const DWORD slot = DWORD(slotList.GetItemData(row));
  if (slot >= tf02::kSlots || !tf02::IsInputSlot(context->identifiers[slaveChannel][slot])) return -1;
  return int(slot);
}

void CProppageProfibus::OnSetData() {
  const int slot = SelectedInputSlot();
  if (slot < 0) return;
  const WORD c = slaveChannel;
  // The dialog works on the context's own buffer, so there is no separate send: after OK the next
  // tick's WriteBlock passes the new bytes on.
  CDialogProfibusData dialog(context->identifiers[c][slot], context->slotData[c][slot], this);
  if (dialog.DoModal() != IDOK) return;
  ShowSlotData(slotList.GetNextItem(-1, LVNI_SELECTED), WORD(slot));
}

void CProppageProfibus::OnSlotDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  OnSetData();
}

void CProppageProfibus::OnSlotRightClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // Output rows get no menu; for input rows the chosen entry arrives at OnSetData as a command.
  if (SelectedInputSlot() < 0) return;
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_PROFIBUS_SET_DATA, "Set data");
  CPoint at;
  ::GetCursorPos(&at);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}
