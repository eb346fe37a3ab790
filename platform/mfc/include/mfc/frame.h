// Frame windows: CFrameWnd and CMDIFrameWnd.
//
// LoadFrame(nIDResource) makes a top-level frame from the resources under nIDResource
// along the current resource chain: its title (the string's text up to the first '\n'),
// its icon, its menu and its accelerator table. A frame lives on the heap: PostNcDestroy
// deletes it.
//
// Commands reach the frame's message map and then the application's (OnCmdMsg); an MDI
// frame gives them to the active MDI child first. Control bars (mfc/bars.h) are the
// frame's children with ids from AFX_IDW_CONTROLBAR_FIRST on; RecalcLayout asks each, in
// z-order, for its part of the client area (WM_SIZEPARENT) and gives what is left to the
// pane child (AFX_IDW_PANE_FIRST: the MDI client of an MDI frame). The message bar is
// the child AFX_IDW_STATUS_BAR: its first pane shows the prompt (the string of the menu
// item's id up to the first '\n') while a menu is open, and "Ready" or the string
// AFX_IDS_IDLEMESSAGE otherwise. Menus take their enabling at WM_INITMENUPOPUP from
// the commands' update handlers, and lose it for commands without a handler.
#pragma once

#include <windows.h>

#include <vector>

#include "mfc/string.h"
#include "mfc/types.h"
#include "mfc/wnd.h"

// Frame styles (with the window styles of the frame).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

// Ids of the frame's children.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_PREVIEW_BAR 0xE802
#define AFX_IDW_RESIZE_BAR 0xE803
#define AFX_IDW_REBAR 0xE804
#define AFX_IDW_DIALOGBAR 0xE805
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF
#define AFX_IDM_FIRST_MDICHILD 0xFF00

#define AFX_IDS_IDLEMESSAGE 0xE001

// Standard commands.
#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#endif
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_ARRANGE 0xE131
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134
#define ID_SEPARATOR 0
#define ID_INDICATOR_EXT 0xE700
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#define ID_INDICATOR_OVR 0xE704
#define ID_INDICATOR_REC 0xE705

// What the MDI client is created with.
typedef struct tagCLIENTCREATESTRUCT {
  HMENU hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

KRT_BEGIN_EXPORTS

class CControlBar;

// What WM_SIZEPARENT carries to each bar: the rectangle still free (the bar takes its
// part from it) and the size the bars take in all. hDWP is non-null when the bars are to
// be moved (NULL: a query).
struct AFX_SIZEPARENTPARAMS {
  HANDLE hDWP;
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  CFrameWnd();
  ~CFrameWnd() override;

  static const CRect rectDefault;  // CW_USEDEFAULT for position and size

  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  // lpszMenuName: a menu along the resource chain, or NULL for none.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                      DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  BOOL LoadAccelTable(LPCTSTR lpszResourceName);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void PostNcDestroy() override;  // deletes the frame
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  virtual HACCEL GetDefaultAccelerator();
  virtual void ActivateFrame(int nCmdShow = -1);
  virtual CFrameWnd* GetActiveFrame();

  // ---- Layout ----
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  // Asks the children with ids nIDFirst..nIDLast for their parts of lpRectClient (the
  // client area when NULL) and gives the rest to child nIDLeftOver. reposQuery only
  // computes: lpRectParam receives what is left.
  enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2, reposNoPosLeftOver = 0x8000 };
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                      LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);
  // Sides on which bars may dock: CBRS_ALIGN_TOP, _BOTTOM, _LEFT, _RIGHT, _ANY.
  void EnableDocking(DWORD dwDockStyle);
  // Docks pBar at the first side (top, bottom, left, right) that both allow, or at the
  // side of nDockBarID (AFX_IDW_DOCKBAR_TOP ...).
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  CControlBar* GetControlBar(UINT nID);

  // ---- Message bar ----
  virtual CWnd* GetMessageBar();
  void SetMessageText(LPCTSTR lpszText);
  void SetMessageText(UINT nID);
  // The prompt of command nID: its string's text after the first '\n' is the tool tip.
  virtual void GetMessageString(UINT nID, CString& rMessage) const;

  CString m_strTitle;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  UINT m_nIDHelp = 0;
  BOOL m_bAutoMenuEnable = TRUE;
  DWORD m_dwDockStyle = 0;        // sides EnableDocking allowed
  UINT m_nIDTracking = 0;         // the menu item whose prompt shows
  UINT m_nIDLastMessage = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnInitMenuPopupMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMenuSelectMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
  afx_msg void OnAppExit();
  CCreateContext* m_pCreateContext = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)

 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;

  HWND m_hWndMDIClient = nullptr;

  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  // The MDI client (child AFX_IDW_PANE_FIRST) with pWindowMenu as its window menu.
  virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, HMENU hWindowMenu);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  CFrameWnd* GetActiveFrame() override;

  // The active MDI child (a window with an object), or NULL.
  CWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  void MDICascade();
  void MDITile();
  void MDINext();
};

KRT_END_EXPORTS
