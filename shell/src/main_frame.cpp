#include "main_frame.h"

#include "krt32_app.h"
#include "shell_resource.h"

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
  ON_NOTIFY(NM_DBLCLK, IDC_BOARD_TREE, OnTreeDblClk)
END_MESSAGE_MAP()

CMainFrame* MainFrame() {
  CWinApp* app = AfxGetApp();
  return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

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
  if (m_wndTree.m_hWnd) m_wndTree.DeleteAllItems();
  treeNodes.RemoveAll();
}

int CMainFrame::FindNodeIndex(HTREEITEM item) const {
  if (!item) return -1;
  for (INT_PTR i = 0; i < treeNodes.GetSize(); ++i)
    if (treeNodes[i].item == item) return int(i);
  return -1;
}

HTREEITEM CMainFrame::AddTreeItem(HTREEITEM parent, const CString& text, int image, NodeCode code, int32_t slot,
                                  int32_t subSlot, LPARAM lParam) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(text.GetString());
  insert.item.iImage = image;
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

void CMainFrame::ExpandAllItems() {
  for (INT_PTR i = 0; i < treeNodes.GetSize(); ++i) {
    m_wndTree.Expand(treeNodes[i].item, TVE_EXPAND);
    treeNodes[i].expanded = 1;
  }
}

void CMainFrame::SetPaneText(int pane, const CString& text) {
  if (m_wndStatusBar.m_hWnd) m_wndStatusBar.SetPaneText(pane, text);
}

// ---------------------------------------------------------------- creation, settings, board list

CMainFrame::CMainFrame() = default;

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_wndTree.m_hWnd && m_wndTree.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CMDIFrameWnd::PreCreateWindow(cs); }

void CMainFrame::PostNcDestroy() { CMDIFrameWnd::PostNcDestroy(); }

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CMDIFrameWnd::OnCreate(lpCreateStruct); }

void CMainFrame::OnPaint() { CPaintDC dc(this); }

void CMainFrame::OnClose() { CMDIFrameWnd::OnClose(); }

void CMainFrame::StartCurrentBoard(int mode) {}
int CMainFrame::LoadSettings() { return 0; }
int CMainFrame::SaveSettings() { return 0; }
void CMainFrame::FillBoardList() {}
void CMainFrame::OnSelchangeBoardList() {}
void CMainFrame::OnReset() {}
void CMainFrame::OnStart() {}
void CMainFrame::OnHelpButton() {}
void CMainFrame::OnBoardListKey() {}

CString BaseFolderFromProgramPath(const CString& programPath) { return programPath; }
