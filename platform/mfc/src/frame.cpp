// Frame windows: creation from resources, command routing, the layout of bars and the
// pane, menu enabling and prompts, the MDI client.
#include "mfc/frame.h"
#include "mfc/menu.h"

#include <algorithm>

#include "mfc/app.h"
#include "mfc/bars.h"
#include "mfc/resource.h"
#include "mfc/wndmsg.h"
#include "user/dialog_menus.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMsg)
  ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMsg)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

// The window class of frames: double clicks, the arrow, the window colour and the icon.
LPCTSTR FrameClass(HICON icon) {
  // A class takes a system colour as its index plus one, so that index 0 is not mistaken for a
  // null brush.
  return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), icon);
}

// The string of nID up to its first '\n'.
CString Prompt(UINT nID) {
  CString full;
  if (!nID || !full.LoadString(nID)) return CString();
  // "Open a file\nOpen" gives "Open a file"; a missing string gives an empty prompt.
  int nl = full.Find('\n');
  return nl < 0 ? full : full.Left(nl);
}

}  // namespace

// ---------------------------------------------------------------- CFrameWnd

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() {
  // The table came from LoadAccelTable and belongs to the frame.
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

// One id names the title string, the icon, the menu and the accelerator table. The menu must exist
// or creation fails; a missing string only leaves the title as it was, and the result of loading
// the accelerators is ignored.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  LPCTSTR name = MAKEINTRESOURCE(nIDResource);
  CString full;
  if (full.LoadString(nIDResource)) AfxExtractSubString(m_strTitle, full, 0);
  HICON icon = ::LoadIconA(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
  LPCTSTR cls = FrameClass(icon);
  // Create assigns m_strTitle from the pointer it gets, so passing the member itself would make
  // one buffer both source and target.
  CString title = m_strTitle;  // Create takes the title from its argument
  // After a failure no member may be touched: when the menu is missing, Create has already run
  // PostNcDestroy, which deletes the frame.
  if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, name, 0, pContext)) return FALSE;
  LoadAccelTable(name);
  // A caller that passes a context gets no WM_INITIALUPDATE from here.
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU menu = nullptr;
  if (lpszMenuName) {
    menu = ::LoadMenuA(AfxFindResourceHandle(lpszMenuName, RT_MENU), lpszMenuName);
    if (!menu) {  // the frame names a menu that is not there: it ends as a frame does
      PostNcDestroy();
      return FALSE;
    }
  }
  // WM_CREATE is handled before CreateEx returns, so title, menu and context have to be in place
  // by now.
  m_strTitle = lpszWindowName ? lpszWindowName : "";
  m_hMenuDefault = menu;
  m_pCreateContext = pContext;
  // rectDefault leaves position and size to the window manager.
  bool byDefault = rect.left == CW_USEDEFAULT;
  // CreateEx wants a size, not corners: left 100 and right 500 give a width of 400. rectDefault
  // has 0 as its right and bottom, so no size can be worked out from it and CW_USEDEFAULT is
  // passed on.
  int cx = byDefault ? CW_USEDEFAULT : rect.right - rect.left;
  int cy = byDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
  BOOL ok = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy,
                     pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, menu, static_cast<LPVOID>(pContext));
  m_pCreateContext = nullptr;
  if (!ok) {
    // A window that never came (or refused WM_CREATE) leaves its menu behind.
    if (menu && ::IsMenu(menu)) ::DestroyMenu(menu);
    return FALSE;
  }
  RecalcLayout();  // the bars made in OnCreate after the base's layout
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCTSTR lpszResourceName) {
  // A table already loaded is kept and a second load refused, so the first handle is not lost.
  if (m_hAccelTable || !lpszResourceName) return FALSE;
  m_hAccelTable = ::LoadAcceleratorsA(AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR), lpszResourceName);
  return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A caller may leave the class out; it then gets the frame class without an icon.
  if (!cs.lpszClass) cs.lpszClass = FrameClass(nullptr);
  if (cs.style & FWS_ADDTOTITLE) cs.style |= FWS_PREFIXTITLE;
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

// Returning -1 from WM_CREATE makes the window's creation fail. The client is made before the
// layout runs, so that RecalcLayout finds a pane to size. The creation parameter is the context
// that Create passed as the last argument of CreateEx.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!OnCreateClient(lpCreateStruct, static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams))) return -1;
  // Posted rather than sent: a status bar that a derived OnCreate makes after calling this one
  // exists by the time the message loop delivers it.
  PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) { return TRUE; }

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // Only keyboard messages can match an accelerator. TRUE tells the caller that the key was used
  // up and must not be dispatched as well.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    HACCEL accel = GetDefaultAccelerator();
    if (accel && ::TranslateAcceleratorA(m_hWnd, accel, pMsg)) return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// The frame's own handlers come first and the application is the last stop, so a handler in the
// frame hides one for the same command in the application.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWinApp* app = AfxGetApp()) return app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  return FALSE;
}

// The object ends with its window. A frame must therefore be made with new, and pointers to it are
// dead once its window has been destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::ActivateFrame(int nCmdShow) {
  // -1 leaves the choice to the frame: a minimised window is restored, others are shown at the
  // size they have.
  if (nCmdShow == -1) nCmdShow = ::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW;
  ShowWindow(nCmdShow);
  if (::IsWindowVisible(m_hWnd)) BringWindowToTop();
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

void CFrameWnd::OnClose() {
  // The program's main frame going away ends its loop (CWnd::OnNcDestroy).
  DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A minimised frame has no client area to share out, so bars and pane keep their last places.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  // The pane takes the focus the frame gets.
  if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
    ::SetFocus(pane);
    return;
  }
  CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnAppExit() {
  // Leaving goes through WM_CLOSE of the main window, so that window's close handling still runs.
  CWnd* main = AfxGetMainWnd();
  (main ? main : this)->SendMessage(WM_CLOSE);
}

// ---- Layout ----

void CFrameWnd::RecalcLayout(BOOL) {
  // DockControlBar can call this before the window exists.
  if (!m_hWnd) return;
  // The id range takes in all children; the pane is set apart by its own id.
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra);
}

// The bars share out the client area in turn. Each child in range gets WM_SIZEPARENT with the same
// layout structure and cuts its strip from layout.rect, so the Z order decides who takes an edge
// first. The pane gets the rest: in a client of 800 by 600, a bar of 28 at the top and one of 20
// at the bottom leave it 800 by 552.
void CFrameWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                               LPCRECT lpRectClient, BOOL bStretch) {
  AFX_SIZEPARENTPARAMS layout{};
  HWND leftOver = nullptr;
  layout.bStretch = bStretch;
  if (lpRectClient) {
    layout.rect = *lpRectClient;
  } else {
    ::GetClientRect(m_hWnd, &layout.rect);
  }
  // reposNoPosLeftOver may be combined with the query flag, so it is masked out before the test.
  bool query = (nFlag & ~reposNoPosLeftOver) == reposQuery;
  // The field holds no DeferWindowPos handle, just a non-null mark. A bar may test it but must not
  // pass it to DeferWindowPos.
  if (!query) layout.hDWP = HANDLE(this);  // move, not only measure
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    UINT id = UINT(::GetDlgCtrlID(child));
    // Children without a lasting CWnd object are not asked and take no space.
    CWnd* wnd = CWnd::FromHandlePermanent(child);
    // The pane's id can lie within the range too; testing it first keeps the pane from being asked
    // as a bar.
    if (id == nIDLeftOver) leftOver = child;
    else if (wnd && id >= nIDFirst && id <= nIDLast) ::SendMessageA(child, WM_SIZEPARENT, 0, LPARAM(&layout));
  }
  if (query) {
    // With bStretch the caller learns what the bars leave over, without it the total size they
    // need. No window is moved in either case.
    if (lpRectParam) {
      if (bStretch) *lpRectParam = layout.rect;
      else *lpRectParam = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
    }
    return;
  }
  if (nFlag == reposExtra && lpRectParam) {
    // lpRectParam holds borders to keep around the pane.
    layout.rect.left += lpRectParam->left;
    layout.rect.top += lpRectParam->top;
    layout.rect.right -= lpRectParam->right;
    layout.rect.bottom -= lpRectParam->bottom;
  }
  if (leftOver && !(nFlag & reposNoPosLeftOver) && layout.hDWP) {
    CRect r(layout.rect);
    // Bars can need more room than there is. If they take 60 of a height of 50, top is 60 and
    // bottom 50; raising bottom to 60 gives the pane a height of 0 instead of -10.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    ::SetWindowPos(leftOver, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Bits other than the four sides are dropped, as DockControlBar compares this value with the bar's
// own sides.
void CFrameWnd::EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY; }

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT) {
  if (!pBar) return;
  DWORD side = 0;
  switch (nDockBarID) {
    case AFX_IDW_DOCKBAR_TOP: side = CBRS_ALIGN_TOP; break;
    case AFX_IDW_DOCKBAR_BOTTOM: side = CBRS_ALIGN_BOTTOM; break;
    case AFX_IDW_DOCKBAR_LEFT: side = CBRS_ALIGN_LEFT; break;
    case AFX_IDW_DOCKBAR_RIGHT: side = CBRS_ALIGN_RIGHT; break;
    // Without a known dock bar id, the first side that both frame and bar allow wins, in the order
    // top, bottom, left, right. If the frame allows all four and the bar left and right, it goes
    // left. A side named by id is taken without this check.
    default: {
      DWORD allowed = m_dwDockStyle & pBar->m_dwDockStyle;
      for (DWORD s : {DWORD(CBRS_ALIGN_TOP), DWORD(CBRS_ALIGN_BOTTOM), DWORD(CBRS_ALIGN_LEFT), DWORD(CBRS_ALIGN_RIGHT)})
        if (allowed & s) {
          side = s;
          break;
        }
    }
  }
  if (!side) return;  // nowhere both allow: the bar stays where it is
  pBar->m_pDockSite = this;
  // The old side has to go first, or the bar would carry two; its border bits go with it.
  pBar->m_dwStyle = (pBar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY)) | side;
  RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
  if (!pBar || !pBar->m_hWnd) return;
  pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  // With bDelay the caller runs RecalcLayout itself, for instance once after switching several
  // bars.
  if (!bDelay) RecalcLayout();
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
  // Null if no child has the id, or if the child is not a CControlBar.
  return DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, int(nID))));
}

// ---- Message bar ----

CWnd* CFrameWnd::GetMessageBar() {
  return CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR));
}

// Text travels in lParam and a string id in wParam. The message is sent, not posted, so the
// pointer need only hold for the length of this call.
void CFrameWnd::SetMessageText(LPCTSTR lpszText) { SendMessage(WM_SETMESSAGESTRING, 0, LPARAM(lpszText)); }
void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, WPARAM(nID)); }

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  rMessage = Prompt(nID);
  // The idle prompt has a built-in text, so the bar is not blank when the resources lack the
  // string.
  if (rMessage.IsEmpty() && nID == AFX_IDS_IDLEMESSAGE) rMessage = "Ready";
}

// Text in lParam wins over the id in wParam, and with neither the bar is cleared. The id is
// remembered even when there is no bar, and the previous one is returned.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  UINT last = m_nIDLastMessage;
  CWnd* bar = GetMessageBar();
  if (bar) {
    CString text;
    if (lParam) text = reinterpret_cast<LPCSTR>(lParam);
    else if (wParam) GetMessageString(UINT(wParam), text);
    bar->SetWindowText(text);
  }
  m_nIDLastMessage = UINT(wParam);
  return LRESULT(last);
}

LRESULT CFrameWnd::OnMenuSelectMsg(WPARAM wParam, LPARAM lParam) {
  // The low word is a command id for plain items but a position for popups, which is why popups
  // must not reach the prompt lookup.
  UINT item = LOWORD(wParam), flags = HIWORD(wParam);
  if (flags == 0xFFFF && lParam == 0) {
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;  // the menu closed
  } else if (flags & (MF_SEPARATOR | MF_POPUP)) {
    // Id 0 clears the bar, since separators and popups have no prompt.
    m_nIDTracking = 0;
  } else {
    m_nIDTracking = item;
  }
  SendMessage(WM_SETMESSAGESTRING, WPARAM(m_nIDTracking));
  return Default();
}

LRESULT CFrameWnd::OnInitMenuPopupMsg(WPARAM wParam, LPARAM lParam) {
  LRESULT result = Default();
  if (HIWORD(lParam)) return result;  // the window menu: the system's own
  // The items are brought up to date just before the popup shows. With m_bAutoMenuEnable set,
  // commands without a handler are greyed.
  AfxUpdateMenuCmdUI(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), this, m_bAutoMenuEnable);
  return result;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
  UINT key = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
  // The low bit is the toggle state, so the indicator shows whether the lock is on, not whether
  // the key is held down.
  pCmdUI->Enable(::GetKeyState(int(key)) & 1);
}

// ---------------------------------------------------------------- CMDIFrameWnd

namespace {

// The MDI client: the frame's pane, in the application-workspace colour.
LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Where this procedure serves the class, it reports no active child. MDIGetActive then returns
    // null, GetActiveFrame returns the frame itself and commands go straight to the frame.
    case WM_MDIGETACTIVE:
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      ::GetClientRect(hwnd, &r);
      ::FillRect(reinterpret_cast<HDC>(wParam), &r, ::GetSysColorBrush(COLOR_APPWORKSPACE));
      // Nonzero says the background is painted, so it is not erased again.
      return 1;
    }
  }
  return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

LPCTSTR MdiClientClass() {
  // The initializer runs once, on first use. A system that already has an MDICLIENT class keeps
  // its own.
  static const char* const name = [] {
    WNDCLASSA wc{};
    if (!::GetClassInfoA(nullptr, "MDICLIENT", &wc)) {
      wc.lpfnWndProc = &MdiClientProc;
      wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
      wc.lpszClassName = "MDICLIENT";
      ::RegisterClassA(&wc);
    }
    return "MDICLIENT";
  }();
  return name;
}

}  // namespace

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
  // The window menu is the menu bar's last popup but one, as frames lay their menus out.
  HMENU window = nullptr;
  if (HMENU bar = ::GetMenu(m_hWnd)) {
    int n = ::GetMenuItemCount(bar);
    // With File, Edit, Window and Help, n is 4 and position 2 is Window.
    if (n >= 2) window = ::GetSubMenu(bar, n - 2);
  }
  return CreateClient(lpcs, window);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, HMENU hWindowMenu) {
  // The second value is the id given to the first MDI child; later ones count up from it.
  CLIENTCREATESTRUCT ccs{hWindowMenu, AFX_IDM_FIRST_MDICHILD};
  // The client takes the pane's id, so the frame's layout and focus handling treat it as the pane.
  // Its size starts at zero because OnCreate runs RecalcLayout right after.
  m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, MdiClientClass(), nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hWnd,
                                      reinterpret_cast<HMENU>(UINT_PTR(AFX_IDW_PANE_FIRST)),
                                      AfxGetInstanceHandle(), &ccs);
  return m_hWndMDIClient != nullptr;
}

CWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  // Stays FALSE when there is no client to ask, so the caller's flag is set in either case.
  BOOL maximized = FALSE;
  HWND active = m_hWndMDIClient ? HWND(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, LPARAM(&maximized)))
                                : nullptr;
  if (pbMaximized) *pbMaximized = maximized;
  return active ? CWnd::FromHandlePermanent(active) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  if (m_hWndMDIClient && pWndActivate) ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, WPARAM(pWndActivate->m_hWnd), 0);
}
void CMDIFrameWnd::MDICascade() {
  if (m_hWndMDIClient) ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}
void CMDIFrameWnd::MDITile() {
  if (m_hWndMDIClient) ::SendMessageA(m_hWndMDIClient, WM_MDITILE, 0, 0);
}
void CMDIFrameWnd::MDINext() {
  if (m_hWndMDIClient) ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  // An active child that is not a CFrameWnd counts as none, and the result is not null.
  auto* child = DYNAMIC_DOWNCAST(CFrameWnd, MDIGetActive());
  return child ? child : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active child first, then the frame.
  if (CWnd* child = MDIGetActive())
    if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) { return CFrameWnd::PreTranslateMessage(pMsg); }
