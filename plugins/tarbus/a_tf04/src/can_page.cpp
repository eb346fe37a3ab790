// The T-F04's "CAN Channel-n" pages: the controller's configuration, the message objects,
// the bus log, the .ccf files and the supply currents on a T-X01.
//
// The driver calls CanChannelCallback on its own thread; the page's events reach its window
// through tarbus::PageEvents, and its OnDestroy closes the channels that carry them before
// it drops what is still queued, so no event outlives the page.
#include <afxwin.h>

#include <algorithm>

#include "format_time_stamp.h"
#include "orbw32.h"
#include "tarbus/config_file.h"
#include "tarbus/loading_dialog.h"
#include "tarbus/page_events.h"
#include "tf04.h"
#include "win32/module.h"

using tf04::CanMessageObject;

namespace {

// Runs one CAN channel: it opens the controller through the driver, edits and opens message
// objects, sends their data and logs what comes back. Handles, records and objects are kept in the
// module context under the channel number, and the page works on them there. Each message object
// is a driver channel of its own, and its handle links the object, its list row and its log
// events. The controller channel is opened first and receives the interface settings. Driver
// results are words in which zero means success; others go to ShowError.
constexpr char kOrb[] = "orbw32.dll";
// Each of these is tested before it is called, and kLibraryMissing takes the place of the result
// when the function is not available.
const w32::LazyProc<decltype(::orb_write_channel_block)> orb_write_channel_block_(kOrb, "orb_write_channel_block");
const w32::LazyProc<decltype(::orb_write_channel_ulong)> orb_write_channel_ulong_(kOrb, "orb_write_channel_ulong");
const w32::LazyProc<decltype(::orb_channel_control)> orb_channel_control_(kOrb, "orb_channel_control");

constexpr WORD kLibraryMissing = 0x0101;
// The number has to be the same in the message map and in the callback's Post, or queued events
// would never be taken.
constexpr UINT kCanEventMessage = WM_APP + 0x104;
constexpr int kPowerEdits[3] = {IDC_POWER_3V3, IDC_POWER_12V, IDC_POWER_M12V};
constexpr char kFilter[] = "CAN configuration (*.ccf) |*.ccf||";

// The count is taken by value, so the driver gets the address of a local copy and cannot alter the
// caller's number.
WORD WriteBlock(DWORD handle, DWORD count, const void* data) {
  return orb_write_channel_block_ ? WORD(orb_write_channel_block_(handle, &count, data)) : kLibraryMissing;
}

// Each byte gives two digits and a space, so 0A and FF become "0A FF ". With n at 0 the pointer is
// not read, which lets an empty event pass through.
CString Hex(const uint8_t* data, size_t n) {
  CString out, one;
  for (size_t i = 0; i < n; ++i) {
    one.Format("%.2hX ", WORD(data[i]));
    out += one;
  }
  return out;
}

// The same flag bit changes the text for two kinds: on a transmit object it adds the answer on
// request, on a receive-all object it selects remote frames instead of data frames.
const char* Properties(const CanMessageObject& o) {
  const bool remote = (o.flags & tf04::kAnswersRemote) != 0;
  if (o.kind == tf04::kTransmit) return remote ? "Send active/on request" : "Send active";
  if (o.kind == tf04::kReceive) return "Receive";
  if (o.kind == tf04::kReceiveAll) return remote ? "Receive all remote frames" : "Receive all data frames";
  return "---";
}

// Compares the whole word, so a value such as 3 is unknown and not a mix of 1 and 2. AddLogRow
// compares against the "Unknown status" text, so the two must change together.
const char* BusStatus(WORD low) {
  switch (low) {
    case 0: return "OK";
    case 1: return "Bus heavy";
    case 2: return "Bus off";
    case 4: return "Line error";
    default: return "Unknown status";
  }
}

const char* LineErrorKind(WORD high) {
  switch (high) {
    case 1: return "Stuff error";
    case 2: return "Form error";
    case 3: return "Ack error";
    case 4:
    case 5: return "Bit error";
    case 6: return "CRC error";
    default: return "";
  }
}

// Joins up to four bytes, lowest first. Bytes past the end count as zero, so a two-byte event 34
// 12 gives 0x1234 and an empty one gives 0.
DWORD Read32(const std::vector<uint8_t>& d, size_t at) {
  DWORD v = 0;
  for (size_t i = 0; i < 4 && at + i < d.size(); ++i) v |= DWORD(d[at + i]) << (8 * i);
  return v;
}

// The events of the open pages, by page: the callback adds, the page's window takes. Kept
// beside the pages, so that the callback touches neither a page nor its windows.
tarbus::PageEvents<CProppageCan, CanEvent>& Events() {
  // Allocated once and not deleted, so no destructor at program exit can take the queue away from
  // a driver thread that is still calling.
  static auto* events = new tarbus::PageEvents<CProppageCan, CanEvent>;
  return *events;
}
}  // namespace

BEGIN_MESSAGE_MAP(CProppageCan, CPropertyPage)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(kCanEventMessage, OnCanEvent)
ON_BN_CLICKED(IDC_CHANGE, OnChange)
ON_BN_CLICKED(IDC_RESET, OnReset)
ON_BN_CLICKED(IDC_RECEIVE_ALL, OnReceiveAll)
ON_BN_CLICKED(IDC_NEW, OnNew)
ON_BN_CLICKED(IDC_SEND, OnSend)
ON_BN_CLICKED(IDC_SET_DATA, OnSetData)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_BN_CLICKED(IDC_DELETE_ALL, OnDeleteAll)
ON_BN_CLICKED(IDC_SAVE_CONFIG, OnSaveConfig)
ON_BN_CLICKED(IDC_LOAD_CONFIG, OnLoadConfig)
ON_BN_CLICKED(IDC_DELETE_MESSAGES, OnDeleteMessages)
ON_COMMAND(ID_CAN_SEND, OnSend)
ON_COMMAND(ID_CAN_RECEIVE, OnReceiveCommand)
ON_COMMAND(ID_CAN_SET_DATA, OnSetData)
ON_COMMAND(ID_CAN_DELETE, OnDelete)
ON_COMMAND(ID_CAN_NEW, OnNew)
ON_COMMAND(ID_CAN_CONFIGURATION, OnConfiguration)
ON_NOTIFY(NM_RCLICK, IDC_OBJECT_LIST, OnObjectRightClick)
ON_NOTIFY(NM_DBLCLK, IDC_OBJECT_LIST, OnObjectDoubleClick)
END_MESSAGE_MAP()

CProppageCan::CProppageCan(CModuleContext* moduleContext, WORD canChannel)
    : CPropertyPage(IDD_PROPPAGE_CAN), context(moduleContext), channel(canChannel), power_(kPowerEdits) {}

// After OnDestroy this is a second Detach for the same page, so Detach has to accept a page that
// is no longer attached.
CProppageCan::~CProppageCan() { Events().Detach(this); }

void CProppageCan::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_RECEIVE_ALL, receiveAllBox);
  DDX_Control(dx, IDC_INTERFACE_TEXT, interfaceText);
  DDX_Control(dx, IDC_OBJECT_LIST, objectList);
  DDX_Control(dx, IDC_LOG_LIST, logList);
}

// Runs on the driver's thread. The user pointer is the page given to OpenChannel, but it serves
// only as a key and is not dereferenced. The bytes are copied into the event before returning, so
// the queue does not depend on the driver's buffer; null or zero-length data gives an event
// without bytes.
void WINAPI CProppageCan::CanChannelCallback(DWORD handle, void* user, DWORD length, void* data) {
  if (!user) return;
  CanEvent e{handle, {}};
  if (data && length) e.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  Events().Post(static_cast<const CProppageCan*>(user), std::move(e), kCanEventMessage);
}

BOOL CProppageCan::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CWaitCursor wait;
  // Comes before the first OpenChannel, since the callback can run as soon as a channel is open
  // and needs a window to post to.
  Events().Attach(this, m_hWnd);
  static const std::pair<const char*, int> kObjectColumns[] = {{"Name", 90},       {"ID [hex]", 50}, {"ID length", 50},
                                                               {"Properties", 130}, {"Length", 45},   {"Data [hex]", 150}};
  static const std::pair<const char*, int> kLogColumns[] = {
      {"Status", 130}, {"ID [hex]", 55}, {"Length", 50}, {"Data [hex]", 150}, {"Time stamp", 80}};
  int col = 0;
  for (const auto& [text, width] : kObjectColumns) objectList.InsertColumn(col++, text, LVCFMT_LEFT, width);
  col = 0;
  for (const auto& [text, width] : kLogColumns) logList.InsertColumn(col++, text, LVCFMT_LEFT, width);
  objectList.SetExtendedStyle(objectList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  logList.SetExtendedStyle(logList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // Leaves the identifier size selectable in the dialog that RunInterfaceDialog opens below.
  configured = false;
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  // The controller and receive-all records share one kind and differ only in their second and
  // third words, 100 here and 0 for receive-all.
  context->controllerRecord[channel] = tf04::MakeRecord(tf04::kReceiveAll, 100, 100, channel);
  if (WORD code = tarbus::OpenChannel(context->mddHandle, 16, context->controllerRecord[channel].bytes,
                                      &context->controllerHandle[channel], CanChannelCallback, this)) {
    context->ShowError(code);
    return TRUE;
  }
  // The defaults are 125 kBit/s and 11-bit identifiers. They are set before the dialog opens,
  // because it edits this very struct.
  context->interfaceConfig[channel] = tf04::CanInterfaceConfig{};
  ShowInterface();
  context->receiveAllRecord[channel] = tf04::MakeRecord(tf04::kReceiveAll, 0, 0, channel);
  // Opens the settings dialog while the page is still being set up. Cancelling writes nothing to
  // the controller, and the page carries on with the text shown above.
  RunInterfaceDialog();
  context->adapterPresent = context->onTestAdapter;
  context->adapterRevision = context->adapterVersion;
  if (context->adapterPresent == 1) {
    tarbus::OpenSupplyChannels(context, 0);
    SetTimer(timerId, timerInterval, nullptr);
  } else {
    // Walks a range of control numbers, so the group box and its labels must be numbered between
    // these two. Gaps do no harm, as GetDlgItem returns null for them. The three edits are hidden
    // separately by their own list.
    for (int id = IDC_POWER_GROUP; id <= IDC_POWER_LAST; ++id)
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
    for (int id : kPowerEdits)
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  return TRUE;
}

void CProppageCan::OnDestroy() {
  // Stops the supply readings before their channels and window go. If no adapter was found the
  // timer was never set, and the call simply fails.
  KillTimer(timerId);
  context->CloseCanChannels(channel);
  Events().Detach(this);  // what is still queued goes with it
  CPropertyPage::OnDestroy();
}

void CProppageCan::OnTimer(UINT_PTR id) {
  if (id != timerId) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // Stopping the timer for the reading makes the interval count from its end, so a slow reading
  // cannot be followed at once by a tick that was already due.
  KillTimer(timerId);
  power_.Read(this, context, context->adapterHandles, context->adapterRevision);
  SetTimer(timerId, timerInterval, nullptr);
}

// Takes all that is queued, not one event per message, so a later message may find nothing left.
LRESULT CProppageCan::OnCanEvent(WPARAM, LPARAM) {
  for (const CanEvent& e : Events().Take(this)) AddLogRow(e);
  return 0;
}

// The handle tells where an event came from: a message object, then the controller, then
// receive-all. The bytes mean something different in each case. Handle 0 is ruled out each time,
// because channels that are not open hold 0 and would otherwise match.
void CProppageCan::AddLogRow(const CanEvent& e) {
  CString status, id, length, data;
  const std::vector<CanMessageObject>& objects = context->objects[channel];
  auto object = std::find_if(objects.begin(), objects.end(), [&](const CanMessageObject& o) { return o.handle == e.handle; });
  if (e.handle && object != objects.end()) {
    status = object->kind == tf04::kTransmit ? "Sent data" : object->kind == tf04::kReceive ? "Received data" : "---";
    id.Format("%lX", object->identifier);
    length.Format("%hu", WORD(e.data.size()));
    data = Hex(e.data.data(), e.data.size());
  } else if (e.handle && e.handle == context->controllerHandle[channel]) {
    // The low word is the bus status and the high word the kind of line error. Bytes 04 00 01 00
    // give low 4 and high 1, logged as "Line error" with "Stuff error" in the ID column.
    const DWORD value = Read32(e.data, 0);
    const WORD low = WORD(value & 0xFFFF), high = WORD(value >> 16);
    status = BusStatus(low);
    if (low == 4) id = LineErrorKind(high);
    else if (status == "Unknown status") id = "Unknown error";
  } else if (e.handle && e.handle == context->receiveAllHandle[channel]) {
    status = "Received data";
    // A receive-all event has the identifier in bytes 0 to 3, the length in bytes 6 and 7 and the
    // data from byte 8. Each part is read only if the event is long enough for it.
    if (e.data.size() >= 4) id.Format("%lX", Read32(e.data, 0));
    if (e.data.size() >= 8) {
      const WORD n = WORD(e.data[6] | e.data[7] << 8);
      length.Format("%hu", n);
      // The Length column shows the reported number, while the bytes shown are limited to eight
      // and to those present. A reported 12 in a 16-byte event shows length 12 and eight bytes.
      const size_t held = std::min<size_t>({n, 8, e.data.size() - 8});
      data = Hex(e.data.data() + 8, held);
    }
  } else {
    status = "Unknowm";
  }
  // Inserting at row 0 keeps the newest event on top.
  const int row = logList.InsertItem(0, status);
  logList.SetItemText(row, 1, id);
  logList.SetItemText(row, 2, length);
  logList.SetItemText(row, 3, data);
  // This is the time at which the row is added, not the time at which the driver called.
  logList.SetItemText(row, 4, FormatTimeStamp());
}

void CProppageCan::ShowInterface() {
  const tf04::CanInterfaceConfig& c = context->interfaceConfig[channel];
  CString text, line;
  line.Format("Baud Rate %.2f kBit/s\r\n", tf04::BitRateKbit(c));
  text += line;
  line.Format("Indentifier size %hu\r\n", c.idBits);
  text += line;
  text += c.terminator == 1 ? "Bus resistor on\r\n" : "Bus resistor off\r\n";
  SetDlgItemText(IDC_INTERFACE_TEXT, text);
}

// The dialog edits the context's configuration in place, so the text is refreshed as soon as OK is
// pressed, and only then are the 14 bytes sent to the controller.
void CProppageCan::RunInterfaceDialog() {
  CDialogCanInterface dialog(&context->interfaceConfig[channel], configured, this);
  if (dialog.DoModal() != IDOK) return;
  ShowInterface();
  uint8_t bytes[tf04::kInterfaceSize];
  tf04::EncodeInterface(context->interfaceConfig[channel], bytes);
  if (WORD code = WriteBlock(context->controllerHandle[channel], tf04::kInterfaceSize, bytes)) {
    context->ShowError(code);
    return;
  }
  // Set only after the controller took the bytes. Until then a repeated dialog still offers the
  // identifier size; afterwards the size is locked.
  configured = true;
}

void CProppageCan::OnChange() { RunInterfaceDialog(); }

// Kept without effect, as the module's controller has nothing a page would reset.
void CProppageCan::OnReset() {}
void CProppageCan::OnReceiveCommand() {}

// Rebuilds every row, which also drops the selection. The handle stored with each row is how
// Selected and OnDeleteAll find the object again, so this has to run after any change of handles.
void CProppageCan::RefreshObjects() {
  objectList.DeleteAllItems();
  int row = 0;
  for (const CanMessageObject& o : context->objects[channel]) {
    const int at = objectList.InsertItem(row++, o.name);
    CString id, length;
    id.Format("%lX", o.identifier);
    objectList.SetItemText(at, 1, id);
    objectList.SetItemText(at, 3, Properties(o));
    const bool known = o.kind == tf04::kTransmit || o.kind == tf04::kReceive;
    if (known) length.Format("%hu", o.length);
    objectList.SetItemText(at, 4, length);
    // The length is a full word, so it is limited to the eight bytes that data holds.
    objectList.SetItemText(at, 5, Hex(o.data, std::min<size_t>(o.length, 8)));
    objectList.SetItemData(at, o.handle);
  }
}

// Looks the object up by the handle in the row, not by row number. The pointer leads into the
// vector and is good only until an object is added or erased. It is null when no row is selected
// or no object has that handle.
CanMessageObject* CProppageCan::Selected() {
  const int row = objectList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return nullptr;
  const DWORD handle = DWORD(objectList.GetItemData(row));
  for (CanMessageObject& o : context->objects[channel])
    if (o.handle == handle) return &o;
  return nullptr;
}

// The driver gets only the first 16 bytes of the object and puts the new handle into it. The page
// is the callback's user pointer and events are matched by handle value, so the object may be
// copied afterwards, as OnNew does.
WORD CProppageCan::OpenObject(CanMessageObject& o) {
  uint8_t record[16];
  tf04::ObjectRecord(o, record);
  return tarbus::OpenChannel(context->mddHandle, 16, record, &o.handle, CanChannelCallback, this);
}

void CProppageCan::OnNew() {
  CanMessageObject o;
  o.channel = channel;
  CDialogCanObject dialog(&o, this);
  if (dialog.DoModal() != IDOK) return;
  if (WORD code = OpenObject(o)) {
    context->ShowError(code);
    return;
  }
  // Joins the list only once its channel is open, so a refused object leaves no trace.
  context->objects[channel].push_back(o);
  RefreshObjects();
}

void CProppageCan::OnConfiguration() {
  CanMessageObject* o = Selected();
  if (!o) return;
  CDialogCanObject dialog(o, this);
  if (dialog.DoModal() != IDOK) return;
  // The driver sees an object's settings only when the channel is opened, so a change needs a
  // close and a new open.
  if (WORD code = tarbus::CloseChannel(&o->handle)) {
    context->ShowError(code);
    return;
  }
  if (WORD code = OpenObject(*o)) {
    context->ShowError(code);
    return;
  }
  // The reopened object has its handle from the new open, and the rows need it before Selected can
  // find the object.
  RefreshObjects();
}

void CProppageCan::OnSetData() {
  CanMessageObject* o = Selected();
  if (!o) return;
  CDialogCanData dialog(o, this);
  if (dialog.DoModal() != IDOK) return;
  // An object that answers remote frames must have its data with the driver before a request
  // comes, so it is written at once. Data of other objects stays here until OnSend writes it.
  if (o->flags & tf04::kAnswersRemote) {
    if (WORD code = WriteBlock(o->handle, std::min<WORD>(o->length, 8), o->data)) {
      context->ShowError(code);
      return;
    }
  }
  RefreshObjects();
}

void CProppageCan::OnSend() {
  CanMessageObject* o = Selected();
  if (!o) return;
  WORD code;
  // A plain transmit object sends by having its data written. The other cases pass no data: a
  // receive object sends a remote frame, and an object that answers requests has had its data
  // written by OnSetData.
  if (o->kind == tf04::kTransmit && !(o->flags & tf04::kAnswersRemote))
    code = WriteBlock(o->handle, std::min<WORD>(o->length, 8), o->data);
  else
    code = orb_channel_control_ ? WORD(orb_channel_control_(o->handle, 166, 0, nullptr)) : kLibraryMissing;
  if (code) context->ShowError(code);
}

void CProppageCan::OnDelete() {
  CanMessageObject* o = Selected();
  if (!o) return;
  std::vector<CanMessageObject>& objects = context->objects[channel];
  // Copied first, because erasing moves the later objects down and the pointer would then no
  // longer mean this one. The close below needs its handle.
  CanMessageObject removed = *o;
  // The distance from the start of the vector is the index, so the third object gives 2.
  objects.erase(objects.begin() + (o - objects.data()));
  if (WORD code = tarbus::CloseChannel(&removed.handle)) {
    context->ShowError(code);
    return;
  }
  RefreshObjects();
}

void CProppageCan::OnDeleteAll() {
  std::vector<CanMessageObject>& objects = context->objects[channel];
  // The rows stay in the list until RefreshObjects, so this count holds while the vector shrinks
  // with every pass.
  const int rows = objectList.GetItemCount();
  for (int row = 0; row < rows; ++row) {
    const DWORD handle = DWORD(objectList.GetItemData(row));
    auto it = std::find_if(objects.begin(), objects.end(), [&](const CanMessageObject& o) { return o.handle == handle; });
    if (it == objects.end()) return;
    CanMessageObject removed = *it;
    objects.erase(it);
    if (WORD code = tarbus::CloseChannel(&removed.handle)) {
      context->ShowError(code);
      return;
    }
  }
  RefreshObjects();
}

void CProppageCan::OnReceiveAll() {
  // The check box toggles itself before this runs, so its state is already the one the user wants.
  if (receiveAllBox.GetCheck() == BST_CHECKED) {
    // Opening again would overwrite the handle of the channel that is already open.
    if (context->receiveAllHandle[channel]) return;
    if (WORD code = tarbus::OpenChannel(context->mddHandle, 16, context->receiveAllRecord[channel].bytes,
                                        &context->receiveAllHandle[channel], CanChannelCallback, this)) {
      context->ShowError(code);
      return;
    }
    const WORD code = orb_write_channel_ulong_ ? WORD(orb_write_channel_ulong_(context->receiveAllHandle[channel], 0))
                                               : kLibraryMissing;
    if (code) context->ShowError(code);
  } else if (WORD code = tarbus::CloseChannel(&context->receiveAllHandle[channel])) {
    context->ShowError(code);
  }
}

void CProppageCan::OnDeleteMessages() { logList.DeleteAllItems(); }

void CProppageCan::OnSaveConfig() {
  CFileDialog dialog(FALSE, nullptr, "*.ccf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  if (dialog.DoModal() != IDOK) return;
  const CString path = tarbus::ConfigSaveName(dialog.GetPathName(), ".ccf");
  if (!tarbus::WriteConfigFile(path, tf04::FormatCcf(context->objects[channel])))
    AfxMessageBox("File error!", MB_ICONEXCLAMATION);
}

void CProppageCan::OnLoadConfig() {
  CFileDialog dialog(TRUE, nullptr, "*.ccf", OFN_HIDEREADONLY, kFilter, this);
  if (dialog.DoModal() != IDOK) return;
  std::vector<std::vector<uint8_t>> records;
  // The whole file is read and checked before any present object is touched, so a file that cannot
  // be opened or is refused leaves the page as it was.
  switch (tarbus::ReadConfigFile(dialog.GetPathName(), tf04::kObjectSize, tf04::RecordAcceptable, records)) {
    case tarbus::ConfigRead::kCannotOpen: AfxMessageBox("File error!", MB_ICONEXCLAMATION); return;
    case tarbus::ConfigRead::kRefused: AfxMessageBox("No correct configuration file!", MB_ICONSTOP); return;
    case tarbus::ConfigRead::kOk: break;
  }
  std::vector<CanMessageObject>& objects = context->objects[channel];
  for (CanMessageObject& o : objects)
    if (o.handle) {
      // The result is not used here: the objects are dropped whatever the driver says, and the
      // error state is cleared after each close.
      tarbus::CloseChannel(&o.handle);
      tarbus::ClearError();
    }
  objects.clear();
  for (const std::vector<uint8_t>& r : records) {
    CanMessageObject o = tf04::DecodeObject(r.data());
    // The stored channel is replaced by this page's, so a file saved on one channel can be loaded
    // on the other.
    o.channel = channel;
    o.handle = 0;  // a stored handle is never used
    objects.push_back(o);
  }
  // Opening stops at the first failure. The objects after it stay in the list with handle 0, and
  // the refresh below runs in either case.
  for (CanMessageObject& o : objects)
    if (WORD code = OpenObject(o)) {
      context->ShowError(code);
      break;
    }
  RefreshObjects();
}

void CProppageCan::OnObjectDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  OnSend();
}

void CProppageCan::OnObjectRightClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // Without a selected row only "New" makes sense; the other commands act on the selected object.
  const int row = objectList.GetNextItem(-1, LVNI_SELECTED);
  CMenu menu;
  menu.CreatePopupMenu();
  if (row < 0) {
    menu.AppendMenu(MF_STRING, ID_CAN_NEW, "New");
  } else {
    const CanMessageObject* o = Selected();
    if (!o || (o->kind != tf04::kTransmit && o->kind != tf04::kReceive)) return;
    if (o->kind == tf04::kTransmit) {
      menu.AppendMenu(MF_STRING, ID_CAN_SEND, "Send data");
      menu.AppendMenu(MF_STRING, ID_CAN_SET_DATA, "Set data");
    } else {
      // Uses the same command as "Send data", since OnSend decides by the object's kind what to
      // do.
      menu.AppendMenu(MF_STRING, ID_CAN_SEND, "Send remote frame");
    }
    menu.AppendMenu(MF_STRING, ID_CAN_DELETE, "Delete message object");
    menu.AppendMenu(MF_STRING, ID_CAN_CONFIGURATION, "Configuration");
  }
  CPoint at;
  ::GetCursorPos(&at);
  // Expects screen coordinates, which is what GetCursorPos gives. The choice comes back to this
  // window as a command and runs through the message map.
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}
