// The Module View: the configuration as a tree, edited through its context menus.
#include <algorithm>

#include "chm_app.h"
#include "chm_channel.h"
#include "chm_dialogs.h"
#include "chm_sheet.h"

namespace {

// The values are positions in the IDB_CHM_VIEW_IMAGES strip, whose position 0 is unused. The order
// of the pictures in the bitmap and these numbers must change together.
enum Image { kImageBoard = 1, kImageSlot = 2, kImageDevice = 3, kImageClosed = 4, kImageOpen = 5, kImageMdd = 6 };

// Only the configured status counts as closed here; a channel with another status gets the open
// image.
int ChannelImage(const CHM_CHANNEL_INFO& channel) {
  return channel.status == CHM_STATUS_CONFIGURED ? kImageClosed : kImageOpen;
}

// Gives a free slot its label, both when it is created and when DeleteModule turns a module's node
// back into a slot.
CString SlotText(DWORD slot) {
  CString text;
  text.Format("Slot %lu", slot);
  return text;
}

// Board nodes in the order of their card numbers.
int CALLBACK CompareBoards(LPARAM a, LPARAM b, LPARAM modelAddress) {
  // The tree control passes the two items' lParam values, which for boards are their ids, and
  // hands through the model's address that SortBoards put into the sort request.
  const CChmModel& model = *reinterpret_cast<const CChmModel*>(modelAddress);
  const int ia = model.FindBoard(static_cast<DWORD>(a));
  const int ib = model.FindBoard(static_cast<DWORD>(b));
  // An id the model does not hold counts as the highest number and sorts last: card 2, card 0 and
  // an unknown id come out as 0, 2, unknown.
  const DWORD na = ia < 0 ? 0xFFFFFFFF : model.m_boards.ElementAt(ia).number;
  const DWORD nb = ib < 0 ? 0xFFFFFFFF : model.m_boards.ElementAt(ib).number;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPageModview, CPropertyPage)
ON_NOTIFY(NM_RCLICK, IDC_MODVIEW_TREE, OnRightClick)
ON_NOTIFY(NM_DBLCLK, IDC_MODVIEW_TREE, OnDoubleClick)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPageModview::CPageModview(CChmModel& model) : CPropertyPage(IDD), m_model(model) { m_model.m_refreshTree = 1; }

// Only prepares the control and its images. The nodes come later, from OnSetActive, because the
// constructor has set the refresh flag.
BOOL CPageModview::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_tree.SubclassDlgItem(IDC_MODVIEW_TREE, this);
  m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 7, 0);
  CBitmap strip;
  // Magenta is the mask colour and becomes transparent. The image list copies the bitmap, so the
  // local strip may go at the end of the function.
  if (strip.LoadBitmap(IDB_CHM_VIEW_IMAGES)) m_images.Add(static_cast<HBITMAP>(strip.GetSafeHandle()), RGB(255, 0, 255));
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  return TRUE;
}

BOOL CPageModview::OnSetActive() {
  if (m_model.m_refreshTree) BuildTree();
  return CPropertyPage::OnSetActive();
}

void CPageModview::OnHelp() { ChmShowHelp("maindlg_moduleview.htm"); }

// Marks the model for the save question and the channel list for a refresh. The tree's own flag
// stays as it is, because the handlers here update the affected nodes themselves instead of
// rebuilding the tree.
void CPageModview::Changed() {
  m_model.m_modified = 1;
  m_model.m_refreshList = 1;
}

// ---------------------------------------------------------------- the tree and its entries

HTREEITEM CPageModview::Insert(HTREEITEM parent, LPCSTR text, int image, int kind, DWORD id, DWORD number) {
  // The same image serves for the normal and the selected state. The item's lParam holds just the
  // id; kind and number are kept in the entry beside it.
  HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, image, image, 0,
                                     0, static_cast<LPARAM>(id), parent, TVI_LAST);
  // Adding an entry may move the others in memory, so do not use an Entry pointer or reference
  // obtained earlier after a call of Insert.
  m_entries.push_back(Entry{item, kind, id, number});
  return item;
}

// Linear search by tree handle. The result is null for a handle without an entry, which callers
// check before using it.
CPageModview::Entry* CPageModview::EntryOf(HTREEITEM item) {
  for (Entry& e : m_entries)
    if (e.item == item) return &e;
  return nullptr;
}

// What id and number mean depends on the kind. A board, module or channel has its own id and
// number 0; a slot has its board's id and the slot number; an MDD node has the id of its board or
// module and 0; a device has that same owner's id and the device code. A search must use the same
// combination as the Insert call that made the node.
CPageModview::Entry* CPageModview::FindEntry(int kind, DWORD id, DWORD number) {
  for (Entry& e : m_entries)
    if (e.kind == kind && e.id == id && e.number == number) return &e;
  return nullptr;
}

// Removes the nodes below the item together with their entries, children before parents, so that
// no entry keeps the handle of a deleted node. With self FALSE the item and its entry stay, which
// DeleteModule uses to reuse the node as a slot.
void CPageModview::RemoveItems(HTREEITEM item, BOOL self) {
  for (HTREEITEM child = m_tree.GetChildItem(item); child;) {
    // The next sibling has to be fetched first, since the child's handle is no longer valid once
    // the recursion has deleted it.
    HTREEITEM next = m_tree.GetNextSiblingItem(child);
    RemoveItems(child, TRUE);
    child = next;
  }
  if (!self) return;
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [item](const Entry& e) { return e.item == item; }),
                  m_entries.end());
  m_tree.DeleteItem(item);
}

// Adds the driver node and below it one node per device type that the driver accepts. The id is
// the owning board's or module's; the device nodes carry it too, and AddChannel stores it as the
// new channel's parent.
void CPageModview::AddMddNode(HTREEITEM parent, CHM_MDD_CONFIG config, DWORD id, BOOL fillDefaults) {
  HTREEITEM mdd = Insert(parent, "MDD", kImageMdd, kMdd, id, 0);
  // The defaults have to be filled in before the loop, because the device checks are asked with
  // this same config.
  if (fillDefaults) m_model.CallConfigMDD(0, &config);
  for (INT_PTR i = 0; i < m_model.m_deviceTypes.GetSize(); ++i) {
    const CHM_DEVICE_TYPE& device = m_model.m_deviceTypes.ElementAt(i);
    // Starts at 0 for each device, so a check that leaves it untouched adds no node.
    int served = 0;
    m_model.CallMDDCheckDevice(static_cast<int>(device.code), &config, &served);
    if (served) Insert(mdd, device.name, kImageDevice, kDevice, id, device.code);
  }
}

// Both ends are included: 5 and 10 make the six nodes "Slot 5" to "Slot 10". The id is the board's
// even when the parent node is a module.
void CPageModview::AddSlots(HTREEITEM parent, DWORD boardId, DWORD first, DWORD last) {
  for (DWORD slot = first; slot <= last; ++slot) Insert(parent, SlotText(slot), kImageSlot, kSlot, boardId, slot);
}

void CPageModview::AddBoardNodes(INT_PTR b) {
  CHM_BOARD_INFO& board = m_model.m_boards.ElementAt(b);
  HTREEITEM item = Insert(TVI_ROOT, board.name, kImageBoard, kBoard, board.id, 0);
  AddMddNode(item, CChmModel::MddConfigOf(board, 0), board.id, board.status == CHM_STATUS_NEW);
  // Type 7 gets two slots and type 8 four; a board of another type has only its MDD node.
  if (board.type == kChmBoardType7) AddSlots(item, board.id, 1, 2);
  if (board.type == kChmBoardType8) AddSlots(item, board.id, 1, 4);
}

// Turns a free slot's node into the module's node in place, so the tree handle and the position
// among the slots stay the same.
void CPageModview::AddModuleNodes(Entry& slot, INT_PTR m) {
  CHM_MODULE_INFO& module = m_model.m_modules.ElementAt(m);
  // Taken from the entry before anything is inserted, as the AddMddNode call below adds entries
  // and may leave the slot reference stale.
  const HTREEITEM item = slot.item;
  // From here on FindEntry no longer finds this slot, so in BuildTree a second module with the
  // same board and number gets no node.
  slot.kind = kModule;
  slot.id = module.id;
  slot.number = 0;
  // The mask names only text and parameter, so the image zeros are ignored and the node keeps its
  // slot image.
  m_tree.SetItem(item, TVIF_TEXT | TVIF_PARAM, module.name, 0, 0, 0, 0, static_cast<LPARAM>(module.id));
  const DWORD boardId = module.boardId;
  const BOOL extender = module.type == kChmExtenderType;
  AddMddNode(item, CChmModel::MddConfigOf(module), module.id, module.status == CHM_STATUS_NEW);
  // The extender's slots are entered under the board's id, because modules 5 to 10 are looked up
  // by board and number, not by the extender's id.
  if (extender) AddSlots(item, boardId, 5, 10);
}

// Sorts the top level only; the nodes below each board keep the order in which they were inserted.
void CPageModview::SortBoards() {
  TVSORTCB sort{};
  sort.hParent = TVI_ROOT;
  sort.lpfnCompare = CompareBoards;
  sort.lParam = reinterpret_cast<LPARAM>(&m_model);
  m_tree.SortChildrenCB(&sort);
}

// Works in stages that each need the nodes of the one before: boards bring slots, modules take
// over slots and bring devices, and channels hang below devices. A module without a free slot, or
// a channel without a matching device node, stays in the model but gets no node.
void CPageModview::BuildTree() {
  m_tree.DeleteAllItems();
  m_entries.clear();
  for (INT_PTR b = 0; b < m_model.m_boards.GetSize(); ++b) AddBoardNodes(b);
  // The slots below an extender exist once it is placed, wherever it stands in the table.
  for (int pass = 0; pass < 2; ++pass)
    for (INT_PTR m = 0; m < m_model.m_modules.GetSize(); ++m) {
      const CHM_MODULE_INFO& module = m_model.m_modules.ElementAt(m);
      // Pass 0 takes the numbers below 5 and pass 1 the rest. Module 7 is skipped in pass 0 (true
      // != false) and placed in pass 1 (true != true is false).
      if ((module.number >= 5) != (pass == 1)) continue;
      if (Entry* slot = FindEntry(kSlot, module.boardId, module.number)) AddModuleNodes(*slot, m);
    }
  for (INT_PTR c = 0; c < m_model.m_channels.GetSize(); ++c) {
    const CHM_CHANNEL_INFO& channel = m_model.m_channels.ElementAt(c);
    // A channel's type is the code of its device type, so parent and type together identify the
    // device node.
    if (Entry* device = FindEntry(kDevice, channel.parentId, channel.type))
      Insert(device->item, channel.name, ChannelImage(channel), kChannel, channel.id, 0);
  }
  SortBoards();
  // Opens the boards only; modules and MDD nodes start collapsed.
  for (HTREEITEM board = m_tree.GetRootItem(); board; board = m_tree.GetNextSiblingItem(board))
    m_tree.Expand(board, TVE_EXPAND);
  m_model.m_refreshTree = 0;
}

// ---------------------------------------------------------------- menus

void CPageModview::OnRightClick(NMHDR*, LRESULT* result) {
  *result = 1;
  POINT cursor;
  ::GetCursorPos(&cursor);
  // The hit test needs client coordinates, while the menu below is placed with the screen
  // coordinates kept in cursor.
  POINT client = cursor;
  m_tree.ScreenToClient(&client);
  UINT flags = 0;
  HTREEITEM item = m_tree.HitTest(client, &flags);
  // A click beside an item's icon and label counts as a click on the empty area and leads to the
  // root menu.
  if (!(flags & TVHT_ONITEM)) item = nullptr;
  const Entry* found = item ? EntryOf(item) : nullptr;
  if (item && !found) return;
  // A copy, because the commands below add, change and erase entries. Kind 0 stands for the empty
  // area.
  const Entry entry = found ? *found : Entry{nullptr, 0, 0, 0};

  // Both menus are declared out here because popup refers to one of them until TrackPopupMenu
  // returns; a submenu is destroyed with the menu that owns it.
  CMenu menu;
  CMenu* popup = nullptr;
  CMenu built;
  if (entry.kind == kChannel) {
    const int c = m_model.FindChannel(entry.id);
    if (c < 0) return;
    built.CreatePopupMenu();
    built.AppendMenu(MF_STRING, ID_CHM_DELETE, "Delete");
    built.AppendMenu(MF_STRING, ID_CHM_CONFIGURATION, "Configuration");
    // This choice by status is why the channel menu is put together in code while the other kinds
    // load theirs from a resource.
    if (m_model.m_channels.ElementAt(c).status == CHM_STATUS_CONFIGURED)
      built.AppendMenu(MF_STRING, ID_CHM_OPEN, "Open");
    else
      built.AppendMenu(MF_STRING, ID_CHM_CLOSE, "Close");
    popup = &built;
  } else {
    LPCSTR name = nullptr;
    switch (entry.kind) {
      case 0: name = "MODULE_VIEW_ROOT"; break;
      case kBoard: name = "MODULE_VIEW_BOARD"; break;
      case kSlot: name = "MODULE_VIEW_SLOT"; break;
      case kModule: name = "MODULE_VIEW_MODULE"; break;
      case kMdd: name = "MODULE_VIEW_MDD"; break;
      case kDevice: name = "MODULE_VIEW_DEVICE"; break;
      default: return;
    }
    if (!menu.LoadMenu(name)) return;
    popup = menu.GetSubMenu(0);
    if (!popup) return;
  }
  // With TPM_RETURNCMD the chosen id is returned instead of being sent as a command message; a
  // menu closed without a choice returns 0 and ends in the default case.
  const UINT command = popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, this);
  switch (command) {
    case ID_CHM_ADD_BOARD: AddBoard(); break;
    case ID_CHM_ADD_MODULE: AddModule(entry); break;
    case ID_CHM_ADD_CHANNEL: AddChannel(entry); break;
    // Several menus share the Delete and Configuration ids, so the kind of the clicked node
    // selects the handler.
    case ID_CHM_DELETE:
      if (entry.kind == kBoard) DeleteBoard(entry);
      if (entry.kind == kModule) DeleteModule(entry);
      if (entry.kind == kChannel) DeleteChannel(entry);
      break;
    case ID_CHM_CONFIGURATION:
      if (entry.kind == kBoard) ConfigureBoard(entry);
      if (entry.kind == kModule) ConfigureModule(entry);
      if (entry.kind == kMdd) ConfigureMdd(entry);
      if (entry.kind == kChannel) ConfigureChannel(entry);
      break;
    case ID_CHM_OPEN: OpenChannel(entry); break;
    case ID_CHM_CLOSE: CloseChannel(entry); break;
    default: break;
  }
}

void CPageModview::OnDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  const Entry* entry = EntryOf(m_tree.GetSelectedItem());
  if (entry && entry->kind == kChannel) {
    ConfigureChannel(*entry);
    *result = 1;  // the item is not expanded as well
  }
}

// ---------------------------------------------------------------- boards

void CPageModview::AddBoard() {
  CHM_BOARD_INFO record;
  CChmModel::InitBoardRecord(&record);
  record.id = m_model.NewBoardId();
  // A placeholder card number until the dialog sets one. As an int it is -1, the number handed to
  // ChmConfigBoard below.
  record.number = 0xFFFFFFFF;
  record.status = CHM_STATUS_NEW;
  // The record goes into the model before the dialog runs, so every way out on failure has to
  // delete it again.
  m_model.m_boards.Add(record);
  const DWORD id = record.id;
  if (ChmConfigBoard(m_model, -1) != 0) {
    m_model.DeleteBoard(id);
    return;
  }
  // Looked up again by id, as the index is not kept across the dialog.
  const int b = m_model.FindBoard(id);
  if (b < 0) return;
  m_model.m_boards.ElementAt(b).status = CHM_STATUS_NEW;  // the nodes fill the driver's defaults
  AddBoardNodes(b);
  // Set once the nodes exist, so that a later BuildTree does not fill the driver's defaults over
  // the board's settings again.
  m_model.m_boards.ElementAt(b).status = CHM_STATUS_CONFIGURED;
  HTREEITEM item = FindEntry(kBoard, id, 0)->item;
  m_tree.Expand(item, TVE_EXPAND);
  SortBoards();
  m_tree.SelectItem(item);
  Changed();
}

void CPageModview::ConfigureBoard(Entry entry) {
  const int b = m_model.FindBoard(entry.id);
  if (b < 0 || ChmConfigBoard(m_model, static_cast<int>(m_model.m_boards.ElementAt(b).number)) != 0) return;
  m_tree.SetItemText(entry.item, m_model.m_boards.ElementAt(m_model.FindBoard(entry.id)).name);
  SortBoards();  // the card number may have changed
  Changed();
}

void CPageModview::DeleteBoard(Entry entry) {
  m_model.DeleteBoard(entry.id);
  // Takes the whole subtree with it, including the nodes of the board's modules and channels.
  RemoveItems(entry.item, TRUE);
  Changed();
}

// ---------------------------------------------------------------- modules

void CPageModview::AddModule(Entry entry) {
  const int b = m_model.FindBoard(entry.id);
  if (b < 0) return;
  // Card number and slot number together name the module to ChmConfigModule; entry is the clicked
  // slot, whose id is the board's.
  const DWORD card = m_model.m_boards.ElementAt(b).number;
  CHM_MODULE_INFO record;
  CChmModel::InitModuleRecord(&record);
  record.id = m_model.NewModuleId();
  record.boardId = entry.id;
  record.number = entry.number;
  record.status = CHM_STATUS_NEW;
  m_model.m_modules.Add(record);
  const DWORD id = record.id;
  if (ChmConfigModule(m_model, static_cast<int>(card), static_cast<int>(entry.number)) != 0) {
    m_model.DeleteModule(id);
    return;
  }
  const int m = m_model.FindModule(id);
  // AddModuleNodes has to change the stored entry, whereas the parameter is only a copy of it.
  Entry* slot = EntryOf(entry.item);
  if (m < 0 || !slot) return;
  // A module added in this run keeps status 256: its type and driver defaults stay open.
  m_model.m_modules.ElementAt(m).status = CHM_STATUS_NEW;
  AddModuleNodes(*slot, m);
  m_tree.Expand(entry.item, TVE_EXPAND);
  m_tree.SelectItem(entry.item);
  Changed();
}

void CPageModview::ConfigureModule(Entry entry) {
  const int m = m_model.FindModule(entry.id);
  if (m < 0) return;
  const CHM_MODULE_INFO& module = m_model.m_modules.ElementAt(m);
  const int b = m_model.FindBoard(module.boardId);
  if (b < 0) return;
  if (ChmConfigModule(m_model, static_cast<int>(m_model.m_boards.ElementAt(b).number), static_cast<int>(module.number)) != 0)
    return;
  // The name is read through a new lookup by id, since the dialog may have changed the record.
  m_tree.SetItemText(entry.item, m_model.m_modules.ElementAt(m_model.FindModule(entry.id)).name);
  Changed();
}

void CPageModview::DeleteModule(Entry entry) {
  const int m = m_model.FindModule(entry.id);
  if (m < 0) return;
  const CHM_MODULE_INFO& module = m_model.m_modules.ElementAt(m);
  // Copied before the deletion, because module refers to a record inside the array that
  // DeleteModule removes.
  const DWORD boardId = module.boardId, slot = module.number;
  // The modules in an extender's own slots go first, while the extender's record still exists.
  if (module.type == kChmExtenderType) m_model.DeleteExtensionSlots(entry.id);
  m_model.DeleteModule(entry.id);
  RemoveItems(entry.item, FALSE);
  // The node becomes a free slot again: after deleting the module in slot 3 it reads "Slot 3",
  // carries the board's id and can take a new module.
  if (Entry* e = EntryOf(entry.item)) *e = Entry{entry.item, kSlot, boardId, slot};
  m_tree.SetItem(entry.item, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, SlotText(slot), kImageSlot,
                 kImageSlot, 0, 0, static_cast<LPARAM>(boardId));
  Changed();
}

void CPageModview::ConfigureMdd(Entry entry) {
  // Boards and modules share this node kind, so the id is tried as a board first and then as a
  // module.
  if (const int b = m_model.FindBoard(entry.id); b >= 0) {
    CHM_BOARD_INFO& board = m_model.m_boards.ElementAt(b);
    CHM_MDD_CONFIG config = CChmModel::MddConfigOf(board, static_cast<int>(board.number));
    m_model.CallConfigMDD(0, &config);
  } else if (const int m = m_model.FindModule(entry.id); m >= 0) {
    CHM_MDD_CONFIG config = CChmModel::MddConfigOf(m_model.m_modules.ElementAt(m));
    m_model.CallConfigMDD(0, &config);
  } else {
    return;
  }
  Changed();
}

// ---------------------------------------------------------------- channels

void CPageModview::AddChannel(Entry entry) {
  const int kind = CChmModel::GetIdKind(entry.id);
  // The id comes from a device node and must belong to a board or a module, since it becomes the
  // channel's parent.
  if (kind != CHM_ID_BOARD && kind != CHM_ID_MODULE) {
    AfxMessageBox("Selection Error!", MB_ICONSTOP);
    return;
  }
  CHM_CHANNEL_INFO record;
  CChmModel::InitChannelRecord(&record);
  record.id = m_model.NewChannelId();
  CString name;
  // The id is written in hexadecimal: id 26 gives "New channel 1a".
  name.Format("New channel %lx", record.id);
  ChmCopyText(record.name, name);
  record.parentId = entry.id;
  // The device node's number is the device code, by which BuildTree later finds the parent node
  // again.
  record.type = entry.number;
  record.status = CHM_STATUS_NEW;
  const DWORD id = record.id;
  const INT_PTR index = m_model.m_channels.Add(record);
  if (m_model.ConfigureChannelAt(FALSE, index) != 0) {
    m_model.DeleteChannel(id);
  } else {
    const CHM_CHANNEL_INFO& channel = m_model.m_channels.ElementAt(m_model.FindChannel(id));
    HTREEITEM item = Insert(entry.item, channel.name, ChannelImage(channel), kChannel, id, 0);
    m_tree.Expand(entry.item, TVE_EXPAND);
    m_tree.SelectItem(item);
  }
  Changed();
}

void CPageModview::ConfigureChannel(Entry entry) {
  const int c = m_model.FindChannel(entry.id);
  if (c < 0) return;
  m_model.ConfigureChannelAt(FALSE, c);
  // The label is updated only if the channel still exists after the dialog.
  const int after = m_model.FindChannel(entry.id);
  if (after >= 0) m_tree.SetItemText(entry.item, m_model.m_channels.ElementAt(after).name);
  Changed();
}

void CPageModview::DeleteChannel(Entry entry) {
  m_model.DeleteChannel(entry.id);
  RemoveItems(entry.item, TRUE);
  Changed();
}

void CPageModview::OpenChannel(Entry entry) {
  CWaitCursor wait;
  const int c = m_model.FindChannel(entry.id);
  if (c < 0) return;
  int handle = 0;
  const int result = ChmOpenChannel(m_model, c, &handle, nullptr, &ChmErrorCallback);
  // Set before the result is checked, so the channel list is refreshed after a failed attempt too.
  // The configuration is not marked as modified.
  m_model.m_refreshList = 1;
  if (result != 0) {
    char text[kChmTextSize] = {};
    ChmErrorString(m_model, result, text);
    AfxMessageBox(text, MB_ICONSTOP);
    return;
  }
  // Reached only on success, so a channel that did not open keeps its closed image.
  m_tree.SetItemImage(entry.item, kImageOpen, kImageOpen);
}

void CPageModview::CloseChannel(Entry entry) {
  const int c = m_model.FindChannel(entry.id);
  if (c < 0) return;
  ChmCloseChannel(m_model, m_model.m_channels.ElementAt(c));
  m_tree.SetItemImage(entry.item, kImageClosed, kImageClosed);
  m_model.m_refreshList = 1;
}
