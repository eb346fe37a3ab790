/*
 * Runs the shell's main window: a combo box lists the boards found, a tree shows the started one,
 * and commands reset or restart it. OnCreate prepares folders, settings, icons and the list in
 * that order, because the first start at its end relies on them all. Every start goes through
 * StartCurrentBoard, which reads currentBoard and currentBoardType, so a handler that changes the
 * board sets both beforehand. Settings are read in OnCreate and written back in PostNcDestroy,
 * while the window's placement travels separately, from OnClose to the next run's PreCreateWindow.
 */
#include "main_frame.h"

#include <algorithm>

#include "a_qvx.h"
#include "krt1.h"
#include "krt32_app.h"
#include "shell_resource.h"
#include "win32/registry.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_CLOSE()
  ON_CBN_SELCHANGE(IDC_BOARD_LIST, OnSelchangeBoardList)
  ON_COMMAND(IDC_RESET, OnReset)
  ON_COMMAND(IDC_START, OnStart)
  ON_COMMAND(IDC_HELP_BUTTON, OnHelpButton)
  ON_COMMAND(ID_HELP_KRT32, OnHelpButton)
  ON_COMMAND(ID_HELP, OnHelpButton)
  ON_COMMAND(ID_BOARD_LIST_KEY, OnBoardListKey)
  ON_COMMAND(ID_WINDOW_CLOSE_ALL, OnCloseAll)
  ON_COMMAND(ID_HELPDESK_FILE, OnHelpdeskFile)
  ON_NOTIFY(NM_DBLCLK, IDC_BOARD_TREE, OnTreeDblClk)
  ON_COMMAND(ID_SETTINGS, OnSettings)
  ON_UPDATE_COMMAND_UI(ID_SETTINGS, OnUpdateSettings)
  ON_COMMAND(ID_INS_EDITOR, OnInsEditor)
  ON_COMMAND(ID_INS_EXECUTE, OnInsExecute)
  ON_COMMAND(ID_CHANNEL_MANAGER, OnChannelManager)
  ON_COMMAND(ID_VERSIONS, OnShowVersions)
  ON_COMMAND(ID_ORB_SWITCH, OnOrbSwitch)
  ON_COMMAND(ID_UPDATE_WINCE, OnUpdateWinCE)
  ON_COMMAND(ID_CLEAN_BOOT, OnCleanBoot)
  ON_COMMAND(ID_TARBUS_ERROR_CODES, OnTarbusErrorCodes)
  ON_COMMAND(ID_HELP_CHANNEL_MANAGER, OnHelpChannelManager)
  ON_COMMAND(ID_USER_MODE, OnUserMode)
  ON_COMMAND(ID_SUPERVISOR_MODE, OnSupervisorMode)
  ON_COMMAND(ID_SUPER_SUPERVISOR_MODE, OnSuperSupervisorMode)
  ON_COMMAND(ID_CHANGE_BOARD_TYPE, OnChangeBoardType)
  ON_NOTIFY(NM_RCLICK, IDC_BOARD_TREE, OnTreeRightClick)
  ON_COMMAND(ID_MODULE_TEST, OnModuleTest)
  ON_COMMAND(ID_MDD_TEST, OnMddTest)
END_MESSAGE_MAP()

CMainFrame* MainFrame() {
  // Null until the application has a main window, and also when that window is of another class,
  // so callers must test the result.
  CWinApp* app = AfxGetApp();
  return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// The index follows the order of kQvxKeys: type 7 gives 2, the place of "QV7". Any other type
// gives -1, which must be tested before it is used as an index.
int CMainFrame::QvxTypeIndex(int boardType) {
  switch (boardType) {
    case 2: return 0;
    case 6: return 1;
    case 7: return 2;
    case 8: return 3;
    default: return -1;
  }
}

// ---------------------------------------------------------------- tree

void CMainFrame::ClearTree() {
  // The items and treeNodes go together, because the entries hold item handles that mean nothing
  // once the control has deleted the items.
  if (m_wndTree.m_hWnd) m_wndTree.DeleteAllItems();
  treeNodes.RemoveAll();
}

// A linear search by handle. Null is refused first, so that it cannot match an entry whose
// insertion returned no item. The index holds only until ClearTree empties the array.
int CMainFrame::FindNodeIndex(HTREEITEM item) const {
  if (!item) return -1;
  for (INT_PTR i = 0; i < treeNodes.GetSize(); ++i)
    if (treeNodes[i].item == item) return int(i);
  return -1;
}

// Adds the item as its parent's last child and records it in treeNodes, which is how FindNodeIndex
// later gets from the handle to its code and slots. An lParam of -1 means that the node code
// itself is stored as the item's data.
HTREEITEM CMainFrame::AddTreeItem(HTREEITEM parent, const CString& text, int image, NodeCode code, int32_t slot,
                                  int32_t subSlot, LPARAM lParam) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // The structure's text field is not const because it also serves for reading; on insertion the
  // control only copies the text.
  insert.item.pszText = const_cast<char*>(text.GetString());
  insert.item.iImage = image;
  // Without a selected image of its own, the item would change to image 0 whenever it is selected.
  insert.item.iSelectedImage = image;
  insert.item.lParam = lParam == -1 ? LPARAM(code) : lParam;
  HTREEITEM item = m_wndTree.InsertItem(&insert);
  TreeNodeEntry entry;
  entry.item = item;
  entry.code = code;
  entry.slot = slot;
  entry.subSlot = subSlot;
  treeNodes.Add(entry);
  return item;
}

// Entries stand in insertion order, so a parent is expanded before its children. The expanded mark
// is set on leaves too, where the call itself changes nothing.
void CMainFrame::ExpandAllItems() {
  for (INT_PTR i = 0; i < treeNodes.GetSize(); ++i) {
    m_wndTree.Expand(treeNodes[i].item, TVE_EXPAND);
    treeNodes[i].expanded = 1;
  }
}

void CMainFrame::SetPaneText(int pane, const CString& text) {
  if (m_wndStatusBar.m_hWnd) m_wndStatusBar.SetPaneText(pane, text);
}

// ---------------------------------------------------------------- creation

namespace {

constexpr char kFrameSection[] = "Frame";
constexpr char kKrt32Key[] = "SOFTWARE\\Quorva\\KRT32";
constexpr int kImageCount = 45;

// The per-type registry keys of the older family, in the order of the settings' arrays.
const char* const kQvxKeys[4] = {"QV2", "QV6", "QV7", "QV8"};

HWND BoardList(CDialogBar& bar) { return bar.m_hWnd ? ::GetDlgItem(bar.m_hWnd, IDC_BOARD_LIST) : nullptr; }

// Of the 45 image places, 24 to 27 and 42 to 44 have no icon of their own and keep the default
// one.
bool IsItemIcon(int index) { return (index >= 0 && index <= 23) || (index >= 28 && index <= 41); }

// Opens (creating) a key of the suite under HKEY_CURRENT_USER through KRT1.
HKEY OpenKey(const CString& path) {
  // The caller closes the returned key; null means that it could be neither opened nor created.
  HKEY key = nullptr;
  return CreateReg(path, &key) == 1 ? key : nullptr;
}

// Opens an existing key for reading only; null when it is not there.
HKEY OpenKeyForReading(const CString& path) {
  HKEY key = nullptr;
  return RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
}

// A missing value leaves the member as it was, which is how defaults survive loading. Only the low
// 16 bits are kept, so a stored 65537 reads as 1.
void ReadWord(HKEY key, const char* name, WORD& member) {
  DWORD value = 0;
  if (ReadRegDword(key, name, &value) == 1) member = WORD(value);
}

void ReadString(HKEY key, const char* name, CString& member) {
  char text[MAX_PATH + 1] = {};
  if (ReadRegString(key, name, text) == 1) member = text;
}

}  // namespace

// Drops the file name and the folder that holds it: C:\KRT\bin\krt32.exe gives C:\KRT, and
// C:\krt32.exe gives C:. A path without a backslash gives an empty string, on which OnCreate falls
// back to GetKrt32Path.
CString BaseFolderFromProgramPath(const CString& programPath) {
  int last = programPath.ReverseFind('\\');
  if (last < 0) return "";
  CString folder = programPath.Left(last);
  int previous = folder.ReverseFind('\\');
  if (previous >= 0) folder = folder.Left(previous);
  return folder;
}

CMainFrame::CMainFrame() {
  // These texts last only until OnCreate puts the file patterns in their place.
  zoxImage[0] = " ";
  zoxImage[1] = zoxImage[2] = zoxImage[3] = "ROM";
}

// The tree is offered each command before the frame's usual routing, so a command it handles never
// reaches the handlers below.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_wndTree.m_hWnd && m_wndTree.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  CWinApp* app = AfxGetApp();
  if (app) {
    const int status = int(app->GetProfileInt(kFrameSection, "Status", -1));
    const int top = int(app->GetProfileInt(kFrameSection, "Top", -1));
    const int left = int(app->GetProfileInt(kFrameSection, "Left", -1));
    const int bottom = int(app->GetProfileInt(kFrameSection, "Bottom", -1));
    const int right = int(app->GetProfileInt(kFrameSection, "Right", -1));
    // The placement is used only as a whole: -1 stands for a missing value, and a single one
    // leaves size and position to the defaults.
    if (status != -1 && top != -1 && left != -1 && bottom != -1 && right != -1) {
      RECT work{};
      ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      app->m_nCmdShow = status;
      cs.cx = right - left;
      cs.cy = bottom - top;
      // The saved rectangle is relative to the work area, so its origin is added back: with a 60
      // pixel taskbar on the left, a saved 100 becomes 160. The upper bound keeps the corner at
      // least one icon's width inside the primary screen, at most 1888 for a width of 1920 and an
      // icon of 32.
      cs.x = std::min(left + int(work.left), ::GetSystemMetrics(SM_CXSCREEN) - ::GetSystemMetrics(SM_CXICON));
      cs.y = std::min(top + int(work.top), ::GetSystemMetrics(SM_CYSCREEN) - ::GetSystemMetrics(SM_CYICON));
    }
  }
  return CMDIFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // 1-2: the frame and its status bar.
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) {
    AfxMessageBox("Error 'CMDIFrameWnd::OnCreate'", MB_ICONSTOP);
    return -1;
  }
  static const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 3)) {
    AfxMessageBox("Error 'm_wndStatusBar.Create'", MB_OK);
    return -1;
  }

  // 3: the title.
  CString title;
  title.LoadString(IDR_MAINFRAME);
  title += " (" KRT32_VERSION_TEXT ")";
  // MFC rebuilds the caption from m_strTitle when the active child changes, so setting the window
  // text alone would lose the version.
  m_strTitle = title;
  SetWindowText(title);

  // 4-5: the board bar and the tree.
  EnableDocking(CBRS_ALIGN_ANY);
  if (!m_wndDlgBar2.Create(this, IDD_BOARD_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, AFX_IDW_DIALOGBAR) ||
      !m_wndTree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP,
                        CRect(0, 0, 0, 0), this, IDC_BOARD_TREE)) {
    AfxMessageBox("Error 'm_wndDlgBar2.Create'", MB_OK);
    return -1;
  }
  // The tree lies over the MDI client, which was made first, so that it gets the mouse.
  ::SetWindowPos(m_wndTree.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UINT id = 0, style = 0;
  int width = 0;
  m_wndStatusBar.GetPaneInfo(2, id, style, width);
  // SetPaneInfo replaces identifier, style and width together, hence the values read just before;
  // only the stretch style is new.
  m_wndStatusBar.SetPaneInfo(2, id, style | SBPS_STRETCH, width);

  // 6-7: the folders and tables.
  char program[4096] = {};
  ::GetModuleFileNameA(nullptr, program, sizeof program);
  baseFolder = BaseFolderFromProgramPath(program);
  if (baseFolder.IsEmpty()) {
    char kept[MAX_PATH + 1] = {};
    GetKrt32Path(kept);
    baseFolder = kept;
  } else {
    SetKrt32Path(baseFolder);
  }
  driverFolder = baseFolder + "\\driver";
  SetMddPath(driverFolder);
  // Defaults in the order of kQvxKeys. They must be set before LoadSettings, which replaces only
  // those that the registry holds.
  zoxImage[0] = baseFolder + "\\zox\\qv2-*.*";
  zoxImage[1] = baseFolder + "\\zox\\qv6-*.*";
  zoxImage[2] = baseFolder + "\\zox\\qv7-*.*";
  zoxImage[3] = baseFolder + "\\zox\\qv8-*.*";
  jportTablePath = baseFolder + "\\bin\\" + "jport.txt";
  moduleTablePath7 = baseFolder + "\\bin\\" + "module.txt";
  moduleTablePath8 = baseFolder + "\\bin\\" + "module.txt";
  tarbusModuleTablePath = baseFolder + "\\bin\\" + "tarbusmod.txt";

  // 8: the settings; /b: names the board instead of the saved one.
  LoadSettings();
  // Tells PostNcDestroy that saving is allowed. If creation fails earlier, the flag stays unset
  // and the stored settings are not overwritten with defaults.
  settingsRead = true;
  // Has to follow LoadSettings, which would otherwise put the saved board back.
  if (g_startBoard != -1) selectedBoard = WORD(g_startBoard);

  // 9: the tree's icons.
  imageList.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 50);
  CWinApp* app = AfxGetApp();
  HICON defaultIcon = app ? app->LoadIcon(IDI_TREE_DEFAULT) : nullptr;
  // Every place is filled first because Replace needs an existing image; an icon that fails to
  // load then leaves the default, and the indexes do not shift.
  for (int i = 0; i < kImageCount; ++i) imageList.Add(defaultIcon);
  for (int i = 0; i < kImageCount; ++i)
    if (IsItemIcon(i) && app)
      if (HICON icon = app->LoadIcon(IDI_TREE_BASE + i)) imageList.Replace(i, icon);
  m_wndTree.SetImageList(&imageList, TVSIL_NORMAL);

  // 10-11: the board list and the first start.
  FillBoardList();
  currentBoard = selectedBoard;
  currentBoardType = currentBoard < kBoardCount ? Krt32App()->boards[currentBoard].boardType : 0;
  HWND list = BoardList(m_wndDlgBar2);
  const int count = list ? int(::SendMessageA(list, CB_GETCOUNT, 0, 0)) : 0;
  if (count > 0) {
    ::SendMessageA(list, CB_SETCURSEL, 0, 0);
    // The first entry is the fallback when the wanted board is not listed: with boards 0 and 3 in
    // the list, a selected 3 starts board 3, but a selected 5 starts board 0.
    currentBoard = WORD(::SendMessageA(list, CB_GETITEMDATA, 0, 0));
    for (int i = 0; i < count; ++i) {
      if (WORD(::SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0)) == selectedBoard) {
        ::SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
        currentBoard = selectedBoard;
        break;
      }
    }
    currentBoardType = Krt32App()->boards[currentBoard].boardType;
    // The same modes as the commands: 2 as in OnReset, 3 as in OnStart.
    StartCurrentBoard(g_resetAtStart ? 2 : 3);
  } else {
    AfxMessageBox(IDS_NO_BOARD_INSTALLED, MB_ICONEXCLAMATION | MB_TASKMODAL);
  }

  // 12: the splash has served.
  DestroySplash();

  // 13: A_QVX's filter heads the chain.
  filterChain.RemoveAll();
  filterChain.Add(&a_qvx_filter_msg);
  return 0;
}

// ---------------------------------------------------------------- layout, close, end

void CMainFrame::OnPaint() {
  // Needed although nothing is drawn: it validates the update region, without which WM_PAINT would
  // keep coming.
  CPaintDC dc(this);
  if (!m_wndTree.m_hWnd) return;
  CRect client, bar, status;
  GetClientRect(&client);
  if (m_wndDlgBar2.m_hWnd) m_wndDlgBar2.GetWindowRect(&bar);
  if (m_wndStatusBar.m_hWnd) m_wndStatusBar.GetWindowRect(&status);
  // Fits the tree between bar and status bar with a margin of 2. For a client area of 800 by 600,
  // a bar of 40 and a status bar of 20, y is 42, the width 796 and the height 536.
  const int x = client.left + 2;
  const int y = client.top + bar.Height() + 2;
  const int width = client.Width() - x - 2;
  const int height = client.bottom - status.Height() - y - 2;
  m_wndTree.MoveWindow(x, y, width, height);
}

void CMainFrame::OnClose() {
  // Read before the base class's handler, which may destroy the window. The normal position is the
  // restored rectangle even while the window is maximized; that state is kept apart in "Status".
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (GetWindowPlacement(&placement)) {
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(kFrameSection, "Status", int(placement.showCmd));
    app->WriteProfileInt(kFrameSection, "Top", int(placement.rcNormalPosition.top));
    app->WriteProfileInt(kFrameSection, "Left", int(placement.rcNormalPosition.left));
    app->WriteProfileInt(kFrameSection, "Bottom", int(placement.rcNormalPosition.bottom));
    app->WriteProfileInt(kFrameSection, "Right", int(placement.rcNormalPosition.right));
  }
  CMDIFrameWnd::OnClose();
}

void CMainFrame::PostNcDestroy() {
  if (CKrt32App* app = Krt32App()) {
    if (app->qvxw32 && app->qvx.qv8_exit) app->qvx.qv8_exit();
    if (app->orbw32 && app->orb.orb_exit_lib) app->orb.orb_exit_lib();
  }
  if (settingsRead) SaveSettings();
  // Stays last, because the base class deletes the frame object here.
  CMDIFrameWnd::PostNcDestroy();
}

// ---------------------------------------------------------------- settings

int CMainFrame::LoadSettings() {
  const CString root = kKrt32Key;
  HKEY key = OpenKeyForReading(root + "\\SETTINGS");
  // Returning 0 is no failure to the caller, which ignores the result: members not yet read simply
  // keep their defaults.
  if (!key) return 0;
  ReadWord(key, "board", selectedBoard);
  RegCloseKey(key);

  for (int i = 0; i < 4; ++i) {
    key = OpenKeyForReading(root + "\\" + kQvxKeys[i]);
    if (!key) {
      if (i < 2) return 0;  // without QV2 or QV6 reading stops; QV7 and QV8 may be missing alone
      continue;
    }
    ReadWord(key, "mdd_task", mddTask[i]);
    ReadString(key, "zox", zoxImage[i]);
    ReadWord(key, "timeout", timeout[i]);
    DWORD install = 0;
    if (ReadRegDword(key, "install_mdd", &install) == 1) installMdd[i] = install != 0;
    RegCloseKey(key);
  }

  key = OpenKeyForReading(root + "\\TARBUS");
  if (!key) return 1;
  ReadString(key, "orbp11 zox", zoxOrbP11);
  ReadString(key, "orbp12 zox", zoxOrbP12);
  // Place 4 of the timeouts belongs to the Tarbus boards; 0 to 3 follow kQvxKeys.
  ReadWord(key, "timeout", timeout[4]);
  RegCloseKey(key);
  return 1;
}

// Writes under the names that LoadSettings reads, creating missing keys. It stops with 0 at the
// first key that cannot be opened, and what was written before stays.
int CMainFrame::SaveSettings() {
  const CString root = kKrt32Key;
  HKEY key = OpenKey(root);
  if (!key) return 0;
  WriteRegString(key, "path", baseFolder);
  RegCloseKey(key);

  key = OpenKey(root + "\\SETTINGS");
  if (!key) return 0;
  // The board in use is saved, not selectedBoard, so the next run begins with the one last
  // started, including one chosen with /b:.
  WriteRegDword(key, "board", currentBoard);
  WriteRegString(key, "mdd_path", driverFolder);
  RegCloseKey(key);

  for (int i = 0; i < 4; ++i) {
    key = OpenKey(root + "\\" + kQvxKeys[i]);
    if (!key) return 0;
    WriteRegDword(key, "mdd_task", mddTask[i]);
    WriteRegString(key, "zox", zoxImage[i]);
    WriteRegDword(key, "timeout", timeout[i]);
    WriteRegDword(key, "install_mdd", installMdd[i] ? 1 : 0);
    RegCloseKey(key);
  }

  key = OpenKey(root + "\\TARBUS");
  if (!key) return 0;
  WriteRegString(key, "orbp11 zox", zoxOrbP11);
  WriteRegString(key, "orbp12 zox", zoxOrbP12);
  WriteRegDword(key, "timeout", timeout[4]);
  RegCloseKey(key);
  return 1;
}

// ---------------------------------------------------------------- board list and start

void CMainFrame::FillBoardList() {
  HWND list = BoardList(m_wndDlgBar2);
  if (!list) return;
  ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
  const CKrt32App* app = Krt32App();
  for (int board = 0; board < kBoardCount; ++board) {
    if (!app->boards[board].present) continue;
    int index = int(::SendMessageA(list, CB_ADDSTRING, 0, LPARAM(app->boards[board].listText.GetString())));
    // The board number travels as item data because absent boards are skipped, so a position in
    // the list is not a board number. A negative index means that the entry was not added.
    if (index >= 0) ::SendMessageA(list, CB_SETITEMDATA, WPARAM(index), LPARAM(board));
  }
}

void CMainFrame::StartCurrentBoard(int mode) {
  // The board switch tool is offered at the supervisor levels only.
  if (CMenu* menu = GetMenu()) {
    // Looked up on each start, as the menu keeps its state between starts and the entry would
    // otherwise be inserted again.
    const bool present = menu->GetMenuState(ID_ORB_SWITCH, MF_BYCOMMAND) != UINT(-1);
    if (GetUserMode() == 0) {
      if (present) menu->DeleteMenu(ID_ORB_SWITCH, MF_BYCOMMAND);
    } else if (!present) {
      menu->InsertMenu(ID_TARBUS_ERROR_CODES, MF_BYCOMMAND | MF_STRING, ID_ORB_SWITCH, "Orb Switch");
    }
    DrawMenuBar();
  }

  CKrt32App* app = Krt32App();
  // Used after the tree is built, for types 2, 6, 7 and 8 only. The handler is set before requests
  // are allowed, so that none comes in without it.
  auto allowRequests = [app] {
    if (app->qvx.qv8_set_service) app->qvx.qv8_set_service(Krt32SrqHandler);
    if (app->qvx.qv8_allow_requests) app->qvx.qv8_allow_requests();
  };
  switch (currentBoardType) {
    case 2: BuildQvx2Tree(mode); allowRequests(); return;
    case 6: BuildQvx6Tree(mode); allowRequests(); return;
    case 7: BuildQvx7Tree(mode); allowRequests(); return;
    case 8: BuildQvx8Tree(mode); allowRequests(); return;
    case 16: case 238: case 240: case 241: case 242: case 243: case 244: case 768: case 1024: case 1536:
      BuildTarbusTree(mode, DWORD(currentBoardType));
      return;
    default: break;
  }
  const BoardEntry& entry = app->boards[currentBoard < kBoardCount ? currentBoard : 0];
  // Reached by types without a case above, such as 32: a board that reacts and has a non-zero type
  // gets the Tarbus tree as type 16.
  if (entry.reacting == 1 && entry.boardType != 0) BuildTarbusTree(mode, 16);
  else AfxMessageBox("Quorva Tarbus carrier board not reacting.", MB_ICONINFORMATION);
}

void CMainFrame::OnSelchangeBoardList() {
  HWND list = BoardList(m_wndDlgBar2);
  if (!list) return;
  const int selection = int(::SendMessageA(list, CB_GETCURSEL, 0, 0));
  if (selection < 0) return;
  // Done while currentBoard still names the old board.
  CloseAllPluginWindows();
  currentBoard = WORD(::SendMessageA(list, CB_GETITEMDATA, WPARAM(selection), 0));
  currentBoardType = currentBoard < kBoardCount ? Krt32App()->boards[currentBoard].boardType : 0;
  StartCurrentBoard(3);
}

void CMainFrame::OnReset() {
  CloseAllPluginWindows();
  StartCurrentBoard(2);
}

void CMainFrame::OnStart() {
  CloseAllPluginWindows();
  SetPaneText(1, "Start ...");
  // Paints the text at once; it would otherwise wait for the message loop while the start is
  // running.
  if (m_wndStatusBar.m_hWnd) m_wndStatusBar.UpdateWindow();
  StartCurrentBoard(3);
}

void CMainFrame::OnHelpButton() { ShowHelpFile("krt32.chm", "", 0); }

// The focus moves to the list before it drops down, so that the keyboard then works in it.
void CMainFrame::OnBoardListKey() {
  HWND list = BoardList(m_wndDlgBar2);
  if (!list) return;
  ::SetFocus(list);
  ::SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
}
