// Frames and bars: an MDI frame loaded from resources with its menu, accelerators,
// status bar and dialog bar; commands from the menu, the keys and the bar's buttons
// routed to the frame and to its tree; command UI at idle; the layout of bars and pane.
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/ui_driver.h"
#include "user/resource.h"

namespace {

enum : UINT {
  IDR_MAINFRAME = 128, IDD_BOARD_BAR = 162,
  IDC_RESET = 1002, IDC_BOARDS = 1008, IDC_START = 1020, IDC_HELP_BUTTON = 1027, IDC_TREE = 4101,
  ID_SETTINGS = 32776, ID_NO_HANDLER = 32777, ID_TREE_COMMAND = 32778,
};

const user::StringEntry kStrings[] = {
    {IDR_MAINFRAME, "KRT32\n\nKRT32"},
    {IDC_RESET, "Resets the board\nReset"},
    {IDC_BOARDS, "Installed boards"},
    {IDC_START, "Starts the board\nStart"},
    {ID_SETTINGS, "Changes the settings\nSettings"},
    {ID_INDICATOR_CAPS, "CAP"},
};
const user::MenuItem kFileItems[] = {
    {ID_SETTINGS, "&Settings...\tCtrl+E"}, {ID_NO_HANDLER, "&Nothing"}, {ID_TREE_COMMAND, "&Tree"},
    user::MenuSeparator(), {ID_APP_EXIT, "E&xit"}};
const user::MenuItem kWindowItems[] = {{ID_WINDOW_CASCADE, "&Cascade"}};
const user::MenuItem kHelpItems[] = {{ID_APP_ABOUT, "&About..."}};
const user::MenuItem kBarItems[] = {
    {0, "&File", 0, kFileItems}, {0, "&Window", 0, kWindowItems}, {0, "&Help", 0, kHelpItems}};
const user::MenuTemplate kMenu = {kBarItems};
const user::MenuEntry kMenus[] = {{IDR_MAINFRAME, &kMenu}};
const ACCEL kAccels[] = {{FCONTROL | FVIRTKEY, 'E', ID_SETTINGS}};
const user::AcceleratorEntry kAccelerators[] = {{IDR_MAINFRAME, kAccels}};

using namespace user::dlg;
const user::DialogItem kBarControls[] = {
    ComboBox(IDC_BOARDS, {4, 4, 120, 80}, 0x3u | 0x00200000u),  // CBS_DROPDOWNLIST | WS_VSCROLL
    PushButton("Reset", IDC_RESET, {130, 3, 40, 14}),
    PushButton("Start", IDC_START, {175, 3, 40, 14}),
    PushButton("?", IDC_HELP_BUTTON, {220, 3, 14, 14}),
};
const user::DialogTemplate kBoardBar = {
    .style = WS_CHILD,
    .rect = {0, 0, 240, 20},
    .items = kBarControls,
};
const user::DialogEntry kDialogs[] = {{IDD_BOARD_BAR, &kBoardBar}};
const user::ResourceTable kResources = {
    .dialogs = kDialogs, .strings = kStrings, .menus = kMenus, .accelerators = kAccelerators};
KRT_RESOURCES(kResources);

std::vector<std::string> g_log;

class CCommandTree : public CTreeCtrl {
 public:
  afx_msg void OnTreeCommand() { g_log.push_back("tree 32778"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCommandTree, CTreeCtrl)
  ON_COMMAND(ID_TREE_COMMAND, OnTreeCommand)
END_MESSAGE_MAP()

class CBoardBar : public CDialogBar {
 public:
  CToolTipCtrl& Tips() { return m_toolTip; }
};

class CTestFrame : public CMDIFrameWnd {
 public:
  CStatusBar statusBar;
  CBoardBar boardBar;
  CCommandTree tree;
  bool startEnabled = true;
  bool* deleted = nullptr;
  ~CTestFrame() override {
    if (deleted) *deleted = true;
  }

  // The tree sees each command first.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (tree.m_hWnd && tree.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    static const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 3)) return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!boardBar.Create(this, IDD_BOARD_BAR, WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, AFX_IDW_DIALOGBAR)) return -1;
    if (!tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 10, 10), this, IDC_TREE))
      return -1;
    UINT id, style;
    int width;
    statusBar.GetPaneInfo(2, id, style, width);
    statusBar.SetPaneInfo(2, id, style | SBPS_STRETCH, width);
    return 0;
  }
  afx_msg void OnReset() { g_log.push_back("frame reset"); }
  afx_msg void OnStart() { g_log.push_back("frame start"); }
  afx_msg void OnSettings() { g_log.push_back("frame settings"); }
  afx_msg void OnUpdateStart(CCmdUI* pCmdUI) { pCmdUI->Enable(startEnabled); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(IDC_RESET, OnReset)
  ON_COMMAND(IDC_START, OnStart)
  ON_COMMAND(ID_SETTINGS, OnSettings)
  ON_UPDATE_COMMAND_UI(IDC_START, OnUpdateStart)
END_MESSAGE_MAP()

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    previous_ = AfxSetModuleState(AfxGetStaticModuleState());  // the resources are the test program's
    frame_ = new CTestFrame;
    frame_->deleted = &deleted_;
    ASSERT_TRUE(frame_->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    frame_->MoveWindow(0, 0, 640, 480);
    frame_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (!deleted_) frame_->DestroyWindow();
    EXPECT_TRUE(deleted_);  // a frame deletes itself with its window
    AfxSetModuleState(previous_);
  }
  HWND Bar(int id) const { return ::GetDlgItem(frame_->boardBar.m_hWnd, id); }
  static CRect RectIn(HWND parent, HWND child) {
    CRect r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  CTestFrame* frame_ = nullptr;
  bool deleted_ = false;
  AFX_MODULE_STATE* previous_ = nullptr;
};

TEST_F(Frames, LoadedFromItsResources) {
  CString title;
  frame_->GetWindowText(title);
  EXPECT_STREQ(title, "KRT32");
  EXPECT_STREQ(frame_->m_strTitle, "KRT32");
  EXPECT_TRUE(frame_->GetStyle() & FWS_ADDTOTITLE);
  HMENU menu = ::GetMenu(frame_->m_hWnd);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(::GetMenuItemCount(menu), 3);
  EXPECT_NE(frame_->m_hAccelTable, nullptr);
  EXPECT_EQ(frame_->GetMessageBar(), &frame_->statusBar);
  EXPECT_EQ(frame_->GetControlBar(AFX_IDW_DIALOGBAR), &frame_->boardBar);
  ASSERT_NE(frame_->m_hWndMDIClient, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(frame_->m_hWndMDIClient), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(frame_->MDIGetActive(), nullptr);

  // A new frame has its bars laid out before any resizing.
  auto* fresh = new CTestFrame;
  ASSERT_TRUE(fresh->LoadFrame(IDR_MAINFRAME));
  EXPECT_EQ(RectIn(fresh->m_hWnd, fresh->m_hWndMDIClient).top, fresh->boardBar.m_sizeDefault.cy);
  fresh->DestroyWindow();

  // A frame whose menu is missing is not made, and its object is deleted as a frame's is.
  bool orphanDeleted = false;
  auto* orphan = new CTestFrame;
  orphan->deleted = &orphanDeleted;
  EXPECT_FALSE(orphan->LoadFrame(999));
  EXPECT_TRUE(orphanDeleted);
}

TEST_F(Frames, LayoutPlacesBarsAndPane) {
  for (CSize size : {CSize(640, 480), CSize(500, 300)}) {
    frame_->MoveWindow(0, 0, size.cx, size.cy);
    CRect client;
    frame_->GetClientRect(&client);
    CRect bar = RectIn(frame_->m_hWnd, frame_->boardBar.m_hWnd);
    CRect status = RectIn(frame_->m_hWnd, frame_->statusBar.m_hWnd);
    CRect pane = RectIn(frame_->m_hWnd, frame_->m_hWndMDIClient);
    EXPECT_EQ(bar, CRect(0, 0, client.right, frame_->boardBar.m_sizeDefault.cy));
    EXPECT_GT(bar.Height(), 20);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.Width(), client.Width());
    EXPECT_GT(status.Height(), 10);
    EXPECT_EQ(pane, CRect(0, bar.bottom, client.right, status.top));

    // Pane 1 keeps its quarter of the screen; panes 0 and 2 share the rest.
    int rights[3] = {};
    ASSERT_EQ(::SendMessageA(frame_->statusBar.m_hWnd, SB_GETPARTS, 3, LPARAM(rights)), 3);
    CRect p0, p1, p2;
    frame_->statusBar.GetItemRect(0, &p0);
    frame_->statusBar.GetItemRect(1, &p1);
    frame_->statusBar.GetItemRect(2, &p2);
    EXPECT_GT(p1.Width(), ::GetSystemMetrics(SM_CXSCREEN) / 4 - 2);
    EXPECT_LE(std::abs(p0.Width() - p2.Width()), 2);
    EXPECT_GE(rights[2], client.right - 2);
  }
  EXPECT_EQ(frame_->statusBar.GetPaneStyle(0), UINT(SBPS_STRETCH | SBPS_NOBORDERS));
  EXPECT_EQ(frame_->statusBar.GetPaneStyle(2), UINT(SBPS_STRETCH));

  // Panes keep their texts; the message pane is the bar's window text.
  frame_->statusBar.SetPaneText(1, "Start ...");
  frame_->statusBar.SetPaneText(2, "ROM-Zox 2.1");
  EXPECT_EQ(krt::testing::UiDriver::StatusText(frame_->statusBar.m_hWnd, 1), "Start ...");
  EXPECT_STREQ(frame_->statusBar.GetPaneText(2), "ROM-Zox 2.1");
  EXPECT_STREQ(frame_->statusBar.GetStatusBarCtrl().GetText(2), "ROM-Zox 2.1");
  frame_->SetMessageText(ID_SETTINGS);
  EXPECT_EQ(krt::testing::UiDriver::StatusText(frame_->statusBar.m_hWnd, 0), "Changes the settings");

  // Docked at the side both allow: the bottom, above the status bar.
  frame_->boardBar.EnableDocking(CBRS_ALIGN_BOTTOM);
  frame_->DockControlBar(&frame_->boardBar);
  CRect docked = RectIn(frame_->m_hWnd, frame_->boardBar.m_hWnd);
  EXPECT_EQ(docked.bottom, RectIn(frame_->m_hWnd, frame_->statusBar.m_hWnd).top);
  EXPECT_EQ(RectIn(frame_->m_hWnd, frame_->m_hWndMDIClient), CRect(0, 0, docked.right, docked.top));
  EXPECT_EQ(frame_->boardBar.GetBarStyle() & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_BOTTOM));

  // A hidden bar gives its room back.
  frame_->ShowControlBar(&frame_->boardBar, FALSE, FALSE);
  EXPECT_EQ(RectIn(frame_->m_hWnd, frame_->m_hWndMDIClient).bottom,
            RectIn(frame_->m_hWnd, frame_->statusBar.m_hWnd).top);
}

TEST_F(Frames, CommandsRoutedFromMenuKeysAndBar) {
  krt::testing::UiDriver driver;
  driver.Click(Bar(IDC_RESET));
  driver.Click(Bar(IDC_START));
  krt::testing::UiDriver::RunUntilIdle();
  frame_->SendMessage(WM_COMMAND, ID_SETTINGS);
  frame_->SendMessage(WM_COMMAND, ID_TREE_COMMAND);
  frame_->SendMessage(WM_COMMAND, ID_NO_HANDLER);  // nobody takes it
  // Ctrl+E through the frame's pre-translation, as the message loop does it.
  driver.Press('E', krt::testing::UiDriver::kControl);
  int translated = 0;
  for (MSG msg; ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);) {
    if (frame_->PreTranslateMessage(&msg)) {
      ++translated;
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  EXPECT_EQ(translated, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame reset", "frame start", "frame settings", "tree 32778",
                                             "frame settings"}));

  // The menu: items without a handler are greyed when their popup opens; the selected
  // item's prompt shows in the message pane until the menu closes.
  HMENU file = ::GetSubMenu(::GetMenu(frame_->m_hWnd), 0);
  frame_->SendMessage(WM_INITMENUPOPUP, WPARAM(file), 0);
  EXPECT_FALSE(::GetMenuState(file, ID_SETTINGS, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(::GetMenuState(file, ID_TREE_COMMAND, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(::GetMenuState(file, ID_NO_HANDLER, MF_BYCOMMAND) & MF_GRAYED);
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_SETTINGS, MF_STRING), LPARAM(file));
  EXPECT_EQ(krt::testing::UiDriver::StatusText(frame_->statusBar.m_hWnd, 0), "Changes the settings");
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(krt::testing::UiDriver::StatusText(frame_->statusBar.m_hWnd, 0), "Ready");
}

TEST_F(Frames, BarButtonsUpdatedAtIdleAndTipped) {
  CWinThread thread;  // the test's UI thread object, not started
  thread.m_pMainWnd = frame_;
  frame_->startEnabled = false;
  thread.OnIdle(0);
  EXPECT_TRUE(::IsWindowEnabled(Bar(IDC_RESET)));
  EXPECT_FALSE(::IsWindowEnabled(Bar(IDC_START)));         // its update handler
  EXPECT_FALSE(::IsWindowEnabled(Bar(IDC_HELP_BUTTON)));   // no handler at all
  EXPECT_TRUE(::IsWindowEnabled(Bar(IDC_BOARDS)));         // not a button
  frame_->startEnabled = true;
  // An indicator pane shows its text only while its key is locked.
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
  ASSERT_TRUE(frame_->statusBar.SetIndicators(indicators, 2));
  EXPECT_EQ(krt::testing::UiDriver::StatusText(frame_->statusBar.m_hWnd, 1), "CAP");
  thread.OnIdle(0);
  EXPECT_TRUE(::IsWindowEnabled(Bar(IDC_START)));
  bool locked = ::GetKeyState(VK_CAPITAL) & 1;
  EXPECT_EQ(krt::testing::UiDriver::StatusText(frame_->statusBar.m_hWnd, 1), locked ? "CAP" : "");
  EXPECT_EQ((frame_->statusBar.GetPaneStyle(1) & SBPS_DISABLED) != 0, !locked);
  thread.m_pMainWnd = nullptr;

  // A tool per control; the text after the string's '\n', or the whole string.
  CToolTipCtrl& tips = frame_->boardBar.Tips();
  ASSERT_NE(tips.m_hWnd, nullptr);
  EXPECT_EQ(tips.GetToolCount(), 4);
  struct Tip {
    int id;
    const char* text;
  };
  for (const Tip& t : {Tip{IDC_RESET, "Reset"}, Tip{IDC_START, "Start"}, Tip{IDC_BOARDS, "Installed boards"},
                       Tip{IDC_HELP_BUTTON, ""}}) {
    // What the tooltip asks when it comes up over the control.
    NMTTDISPINFO info{};
    info.hdr = {tips.m_hWnd, UINT_PTR(Bar(t.id)), TTN_NEEDTEXT};
    info.uFlags = TTF_IDISHWND;
    frame_->boardBar.SendMessage(WM_NOTIFY, 0, LPARAM(&info));
    EXPECT_STREQ(info.lpszText, t.text) << t.id;
  }
}

TEST_F(Frames, ClosingDestroysAndDeletesTheFrame) {
  frame_->SendMessage(WM_CLOSE);
  EXPECT_TRUE(deleted_);
}

}  // namespace
