// The Channel View: every channel of the configuration in a list, opened, closed,
// configured, deleted and read or written from its context menu.
#include <cstring>

#include "chm_app.h"
#include "chm_channel.h"
#include "chm_dialogs.h"
#include "chm_sheet.h"

namespace {

// Positions in the image strip that OnInitDialog loads, counted from 0; ShowRow picks one by the
// channel's status.
enum Image { kImageClosed = 4, kImageOpen = 5 };

LPCSTR StatusText(DWORD status) {
  if (status == CHM_STATUS_CONFIGURED) return "closed";
  if (status == CHM_STATUS_OPEN) return "opened";
  return "---";
}

// The text a column sorts by.
CString SortText(const CChmModel& model, DWORD id, int column) {
  // Rows carry only an id, so each comparison looks its channel up again; one that is gone sorts
  // as an empty text, ahead of all others.
  const int c = model.FindChannel(id);
  if (c < 0) return "";
  const CHM_CHANNEL_INFO& channel = model.m_channels.ElementAt(c);
  if (column == 0) return channel.name;
  if (column == 1) {
    const LPCSTR name = model.GetDeviceName(channel.type);
    return name ? name : "Unknown device";
  }
  // Compared as text, so "closed" comes before "opened".
  return channel.status == CHM_STATUS_CONFIGURED ? "closed" : "opened";
}

// The list's sort callback takes a single value from its caller, so the model and the column
// travel together behind one pointer.
struct SortRequest {
  const CChmModel* model;
  int column;
};

}  // namespace

BEGIN_MESSAGE_MAP(CPageChaview, CPropertyPage)
ON_NOTIFY(NM_RCLICK, IDC_CHAVIEW_LIST, OnRightClick)
ON_NOTIFY(NM_DBLCLK, IDC_CHAVIEW_LIST, OnDoubleClick)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_CHAVIEW_LIST, OnColumnClick)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPageChaview::CPageChaview(CChmModel& model) : CPropertyPage(IDD), m_model(model) { m_model.m_refreshList = 1; }

// Sets up the columns and images but no rows: the constructor has set m_refreshList, and
// OnSetActive, which the sheet calls afterwards, fills the list.
BOOL CPageChaview::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_list.SubclassDlgItem(IDC_CHAVIEW_LIST, this);
  m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 7, 0);
  CBitmap strip;
  // Magenta is the transparent colour. The image list copies the pixels, so the local bitmap may
  // go at the end of this method.
  if (strip.LoadBitmap(IDB_CHM_VIEW_IMAGES)) m_images.Add(static_cast<HBITMAP>(strip.GetSafeHandle()), RGB(255, 0, 255));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
  m_list.InsertColumn(1, "Type", LVCFMT_LEFT, 150);
  m_list.InsertColumn(2, "Status", LVCFMT_LEFT, 150);
  return TRUE;
}

BOOL CPageChaview::OnSetActive() {
  // Without a pending refresh the rows stay as they are, which also keeps their selection and sort
  // order.
  if (m_model.m_refreshList) BuildList();
  return CPropertyPage::OnSetActive();
}

void CPageChaview::OnHelp() { ChmShowHelp("maindlg_channelview.htm"); }

// Refreshes a row that already exists. The mask leaves out the item data, so the row keeps the
// channel id BuildList gave it.
void CPageChaview::ShowRow(int row, const CHM_CHANNEL_INFO& channel) {
  char device[kChmTextSize] = {};
  const LPCSTR name = m_model.GetDeviceName(channel.type);
  std::strcpy(device, name ? name : "Unknown device");
  m_list.SetItem(row, 0, LVIF_TEXT | LVIF_IMAGE, channel.name,
                 channel.status == CHM_STATUS_CONFIGURED ? kImageClosed : kImageOpen, 0, 0, 0);
  m_list.SetItemText(row, 1, device);
  m_list.SetItemText(row, 2, StatusText(channel.status));
}

void CPageChaview::BuildList() {
  m_list.DeleteAllItems();
  for (INT_PTR c = 0; c < m_model.m_channels.GetSize(); ++c) {
    const CHM_CHANNEL_INFO& channel = m_model.m_channels.ElementAt(c);
    // The item data is the channel's id rather than its index, because sorting moves rows and
    // deleting shifts indexes. The row returned by the insert is used from here on, not c.
    const int row = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, static_cast<int>(c), channel.name, 0, 0, 0,
                                      static_cast<LPARAM>(channel.id));
    ShowRow(row, channel);
  }
  m_model.m_refreshList = 0;
}

// Returns a copy of the ids, so the command loops can delete or redraw rows without disturbing the
// walk over the selection.
std::vector<DWORD> CPageChaview::SelectedIds() const {
  std::vector<DWORD> ids;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    ids.push_back(static_cast<DWORD>(m_list.GetItemData(row)));
  return ids;
}

// Searches by id because a row's position says nothing about the channel's index once the list is
// sorted; -1 when no row has the id.
int CPageChaview::RowOf(DWORD id) const {
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if (static_cast<DWORD>(m_list.GetItemData(row)) == id) return row;
  return -1;
}

// a and b are the rows' item data, that is channel ids, not row numbers.
int CALLBACK CPageChaview::CompareRows(LPARAM a, LPARAM b, LPARAM sort) {
  const SortRequest& r = *reinterpret_cast<const SortRequest*>(sort);
  const CString ta = SortText(*r.model, static_cast<DWORD>(a), r.column);
  const CString tb = SortText(*r.model, static_cast<DWORD>(b), r.column);
  // Compares bytes, so case matters: "Zeta" sorts before "alpha".
  return std::strcmp(ta, tb);
}

void CPageChaview::OnColumnClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  m_sortColumn = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
  // May live on the stack, since SortItems returns only after the last comparison. A second click
  // on the same column gives the same order again, not the reverse.
  SortRequest request{&m_model, m_sortColumn};
  m_list.SortItems(CompareRows, reinterpret_cast<DWORD_PTR>(&request));
}

// ---------------------------------------------------------------- menu

void CPageChaview::OnRightClick(NMHDR*, LRESULT* result) {
  *result = 1;
  // The menu needs screen coordinates and the hit test needs the list's own, so both are kept.
  POINT cursor;
  ::GetCursorPos(&cursor);
  POINT client = cursor;
  m_list.ScreenToClient(&client);
  const int row = m_list.HitTest(client);
  if (row < 0) return;
  const DWORD id = static_cast<DWORD>(m_list.GetItemData(row));
  const int c = m_model.FindChannel(id);
  if (c < 0) return;
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_CHM_DELETE, "Delete");
  menu.AppendMenu(MF_STRING, ID_CHM_CONFIGURATION, "Configuration");
  // The clicked row alone decides which commands are offered, yet Delete, Open and Close work on
  // the whole selection. The selection can mix open and closed channels, which is why OpenChannels
  // and CloseChannels check each status again.
  if (m_model.m_channels.ElementAt(c).status == CHM_STATUS_CONFIGURED) {
    menu.AppendMenu(MF_STRING, ID_CHM_OPEN, "Open");
  } else {
    menu.AppendMenu(MF_STRING, ID_CHM_CLOSE, "Close");
    menu.AppendMenu(MF_STRING, ID_CHM_READ_WRITE, "Read/Write");
  }
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message; a
  // dismissed menu returns 0 and ends in the default case.
  switch (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, this)) {
    case ID_CHM_DELETE: DeleteChannels(); break;
    case ID_CHM_CONFIGURATION: ConfigureChannel(id); break;
    case ID_CHM_OPEN: OpenChannels(); break;
    case ID_CHM_CLOSE: CloseChannels(); break;
    case ID_CHM_READ_WRITE: ReadWrite(id); break;
    default: break;
  }
}

void CPageChaview::OnDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // Asks for the row that has both focus and selection; a double click that leaves no such row
  // does nothing.
  const int row = m_list.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED);
  if (row < 0) return;
  const DWORD id = static_cast<DWORD>(m_list.GetItemData(row));
  const int c = m_model.FindChannel(id);
  if (c < 0) return;
  if (m_model.m_channels.ElementAt(c).status == CHM_STATUS_OPEN)
    ReadWrite(id);
  else
    ConfigureChannel(id);
}

// ---------------------------------------------------------------- commands

void CPageChaview::DeleteChannels() {
  for (DWORD id : SelectedIds()) {
    m_model.DeleteChannel(id);  // an open channel is closed first
    m_list.DeleteItem(RowOf(id));
  }
  // The rows were removed one by one above, so only the tree needs a rebuild.
  m_model.m_refreshTree = 1;
  m_model.m_modified = 1;
}

void CPageChaview::ConfigureChannel(DWORD id) {
  const int c = m_model.FindChannel(id);
  if (c < 0) return;
  m_model.ConfigureChannelAt(FALSE, c);
  // Row and index are both looked up after the configuration has run, and the row is redrawn only
  // if both still exist.
  const int row = RowOf(id), after = m_model.FindChannel(id);
  if (row >= 0 && after >= 0) ShowRow(row, m_model.m_channels.ElementAt(after));
  m_model.m_refreshTree = 1;
  m_model.m_modified = 1;
}

void CPageChaview::OpenChannels() {
  CWaitCursor wait;
  for (DWORD id : SelectedIds()) {
    const int c = m_model.FindChannel(id);
    if (c < 0 || m_model.m_channels.ElementAt(c).status != CHM_STATUS_CONFIGURED) continue;
    int handle = 0;
    // The null args choose the driver's plain open instead of the one with a callback.
    const int result = ChmOpenChannel(m_model, c, &handle, nullptr, &ChmErrorCallback);
    // Redrawn before any error box, so the list already shows the state the attempt left. A
    // failure does not stop the loop: each failed channel gets its own box.
    ShowRow(RowOf(id), m_model.m_channels.ElementAt(m_model.FindChannel(id)));
    if (result != 0) {
      char text[kChmTextSize] = {};
      // For result 9 this also clears the kept board error, so the next channel starts without it.
      ChmErrorString(m_model, result, text);
      AfxMessageBox(text, MB_ICONSTOP);
    }
  }
  m_model.m_refreshTree = 1;
}

void CPageChaview::CloseChannels() {
  for (DWORD id : SelectedIds()) {
    const int c = m_model.FindChannel(id);
    if (c < 0 || m_model.m_channels.ElementAt(c).status != CHM_STATUS_OPEN) continue;
    ChmCloseChannel(m_model, m_model.m_channels.ElementAt(c));
    // A board error during closing makes no difference here, because the channel counts as closed
    // even then.
    ShowRow(RowOf(id), m_model.m_channels.ElementAt(c));
  }
  m_model.m_refreshTree = 1;
}

// The dialog gets the id, not the record, and looks the channel up before each access, so it
// notices when the channel has been closed or deleted meanwhile.
void CPageChaview::ReadWrite(DWORD id) {
  // Modeless and without a parent: it outlives the sheet and deletes itself.
  new CReadWriteDialog(m_model, id);
}
