// Message maps: window messages, commands, notifications, registered and reflected
// messages; command-UI updates at idle; handle maps and subclassing.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The number is assigned at run time, so it cannot be a constant. The message map refers to this
// variable and not to a copied value.
const UINT kRegistered = RegisterWindowMessageA("KRT32 test registered message");

// The control IDs are fixed because some of them appear as plain numbers in the expected log
// lines, such as 101 and 102.
enum : UINT { ID_BUTTON = 100, ID_STATIC = 101, ID_REFLECTING = 102, ID_LIST = 103, ID_AUTO = 104, ID_PLAIN = 105 };
// Both ends of the range belong to it: 32810 and 32819 are handled, 32820 is not.
enum : UINT { ID_CMD_FIRST = 32800, ID_CMD_SECOND = 32801, ID_CMD_RANGE_LO = 32810, ID_CMD_RANGE_HI = 32819 };
constexpr UINT kUserMessage = WM_USER + 5;
constexpr UINT kNotifyCode = 2007;  // a custom control's notification code

// Shared by all handlers, which append in the order they run. SetUp empties it, and tests empty it
// again before a step whose log they compare as a whole.
std::vector<std::string> g_log;

// A button that takes its own click and colours itself.
class CReflectingButton : public CButton {
 public:
  // A stock brush needs no deleting, and its handle is easy to recognise when it comes back as the
  // message result.
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  afx_msg void OnClicked() { g_log.push_back("button reflected BN_CLICKED"); }
  // Returning a brush settles the colour in the control itself; a null return would leave the
  // message to the parent. The log also notes whether a usable DC came along.
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
    g_log.push_back("button CtlColor " + std::to_string(nCtlColor) + (pDC && pDC->m_hDC ? " dc" : " no dc"));
    return brush;
  }
  // What is stored in the result becomes the return value of the parent's WM_NOTIFY. 42 here and 7
  // in CTestWnd tell the two handlers apart.
  afx_msg void OnNotifyReflect(NMHDR* pNMHDR, LRESULT* pResult) {
    g_log.push_back("button reflected notify " + std::to_string(pNMHDR->code));
    *pResult = 42;
  }
  // A virtual function and not a map entry: the parent's WM_DRAWITEM finds the control's object
  // and calls this override.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    g_log.push_back("button DrawItem " + std::to_string(lpDrawItemStruct->CtlID));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_WM_CTLCOLOR_REFLECT()
  ON_NOTIFY_REFLECT(kNotifyCode, OnNotifyReflect)
END_MESSAGE_MAP()

// A list box that answers the keys its parent gets for it.
class CKeyList : public CListBox {
 public:
  // -2 tells a list box that the key has been dealt with and that it should do nothing more.
  afx_msg int VKeyToItem(UINT nKey, UINT nIndex) {
    g_log.push_back("list VKeyToItem " + std::to_string(nKey) + " " + std::to_string(nIndex));
    return -2;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyList, CListBox)
  ON_WM_VKEYTOITEM_REFLECT()
END_MESSAGE_MAP()

class CTestWnd : public CWnd {
 public:
  bool secondEnabled = false;
  bool destroyed = false;

  // The window name goes straight into a std::string, so windows of this class must be created
  // with a non-null title. The base result is passed on because -1 would cancel the creation.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    g_log.push_back(std::string("OnCreate ") + cs->lpszName);
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    g_log.push_back("OnSize " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
    g_log.push_back("OnLButtonDown " + std::to_string(nFlags) + " " + std::to_string(point.x) + "," +
                    std::to_string(point.y));
  }
  afx_msg void OnFirst() { g_log.push_back("OnFirst"); }
  afx_msg void OnSecond() { g_log.push_back("OnSecond"); }
  afx_msg void OnRange(UINT nID) { g_log.push_back("OnRange " + std::to_string(nID)); }
  // Decides more than the look of a menu item: the command is checked against this handler before
  // it is dispatched, so while secondEnabled is false OnSecond does not run.
  afx_msg void OnUpdateSecond(CCmdUI* pCmdUI) { pCmdUI->Enable(secondEnabled); }
  afx_msg void OnButton() { g_log.push_back("OnButton"); }
  afx_msg void OnStaticClicked() { g_log.push_back("OnStaticClicked"); }
  afx_msg void OnUpdateButton(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FALSE);
    pCmdUI->SetText("Updated");
  }
  afx_msg void OnUpdateStatic(CCmdUI* pCmdUI) { pCmdUI->SetText("Static updated"); }
  afx_msg void OnNotifyCode(NMHDR* pNMHDR, LRESULT* pResult) {
    g_log.push_back("OnNotify " + std::to_string(pNMHDR->idFrom));
    *pResult = 7;
  }
  afx_msg LRESULT OnUser(WPARAM wParam, LPARAM lParam) {
    g_log.push_back("OnUser " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 55;
  }
  afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) {
    g_log.push_back("OnRegistered " + std::to_string(wParam));
    return 66;
  }
  // The thread's idle step sends this message to its main window. TRUE also disables push buttons
  // that have no command handler, which the idle test relies on.
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    UpdateDialogControls(this, TRUE);
    return 0;
  }
  afx_msg void OnDestroy() {
    destroyed = true;
    CWnd::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

// ID_PLAIN and ID_AUTO are left out on purpose: the idle test needs one push button and one check
// box without handlers.
BEGIN_MESSAGE_MAP(CTestWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_DESTROY()
  ON_COMMAND(ID_CMD_FIRST, OnFirst)
  ON_COMMAND(ID_CMD_SECOND, OnSecond)
  ON_UPDATE_COMMAND_UI(ID_CMD_SECOND, OnUpdateSecond)
  ON_COMMAND_RANGE(ID_CMD_RANGE_LO, ID_CMD_RANGE_HI, OnRange)
  ON_BN_CLICKED(ID_BUTTON, OnButton)
  ON_BN_CLICKED(ID_REFLECTING, OnButton)  // never reached: the button takes its click
  ON_STN_CLICKED(ID_STATIC, OnStaticClicked)
  ON_UPDATE_COMMAND_UI(ID_BUTTON, OnUpdateButton)
  ON_UPDATE_COMMAND_UI(ID_STATIC, OnUpdateStatic)
  ON_NOTIFY(kNotifyCode, ID_STATIC, OnNotifyCode)
  ON_MESSAGE(kUserMessage, OnUser)
  ON_REGISTERED_MESSAGE(kRegistered, OnRegistered)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

class MessageMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the window exists, so that the messages of its creation are the first
    // entries.
    g_log.clear();
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS);
    ASSERT_NE(cls, nullptr);
    // CRect takes corners and not a size, so this window is 300 by 200 at (10,10).
    ASSERT_TRUE(wnd_.CreateEx(0, cls, "Test window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 310, 210),
                              nullptr, 0));
    // All controls share one rectangle. They overlap, but the tests address them by handle or ID
    // and not by position.
    RECT r{5, 5, 80, 25};
    ASSERT_TRUE(button_.Create("Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, &wnd_, ID_BUTTON));
    ASSERT_TRUE(label_.Create("Label", WS_CHILD | WS_VISIBLE | SS_NOTIFY, r, &wnd_, ID_STATIC));
    ASSERT_TRUE(reflecting_.Create("Own", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, &wnd_, ID_REFLECTING));
    // A window of the test's class stands in for a list box; the object only sends messages.
    list_.m_hWnd = nullptr;
    // The qualified call bypasses CListBox::Create, which takes no class name, and so lets the
    // test choose the window class.
    ASSERT_TRUE(list_.CWnd::Create(AfxRegisterWndClass(0), "", WS_CHILD, r, &wnd_, ID_LIST));
    ASSERT_TRUE(autoCheck_.Create("Auto", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, r, &wnd_, ID_AUTO));
    ASSERT_TRUE(plain_.Create("Plain", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, &wnd_, ID_PLAIN));
  }
  void TearDown() override {
    // Destroying the parent takes its child windows with it while the control objects are still
    // alive, so each object is detached before its destructor runs.
    if (wnd_.m_hWnd) wnd_.DestroyWindow();
  }
  CTestWnd wnd_;
  CButton button_, autoCheck_, plain_;
  CStatic label_;
  CReflectingButton reflecting_;
  CKeyList list_;
};

TEST_F(MessageMaps, WindowMessagesReachTheirHandlers) {
  // Creation went through the object's map from the first message on.
  ASSERT_GE(g_log.size(), 2u);
  // The window's handle must be tied to wnd_ before CreateEx returns; otherwise these first
  // messages would miss the object.
  EXPECT_EQ(g_log[0], "OnCreate Test window");
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd_.m_hWnd), &wnd_);
  g_log.clear();
  wnd_.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80));
  // -3 travels as 0xFFFD in the low word and has to be sign-extended on the way out; read as
  // unsigned it would be 65533. MK_LBUTTON is the 1 in the log line.
  wnd_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 9));
  EXPECT_EQ(wnd_.SendMessage(kUserMessage, 3, 4), 55);
  EXPECT_EQ(wnd_.SendMessage(kRegistered, 8, 0), 66);
  std::vector<std::string> expected = {"OnSize 0 120x80", "OnLButtonDown 1 -3,9", "OnUser 3 4", "OnRegistered 8"};
  EXPECT_EQ(g_log, expected);
  // A message without an entry goes to the window's own procedure.
  wnd_.SetWindowText("Renamed");
  CString text;
  wnd_.GetWindowText(text);
  EXPECT_STREQ(text, "Renamed");
}

TEST_F(MessageMaps, CommandsNotificationsAndRanges) {
  // A null control means a menu or accelerator command. With a control, the high word of wParam
  // carries the notification code and the handle makes reflection possible.
  struct Case {
    WPARAM wParam;
    HWND control;
    const char* logged;  // nullptr: nothing
  } cases[] = {
      {ID_CMD_FIRST, nullptr, "OnFirst"},
      {ID_CMD_SECOND, nullptr, nullptr},  // its update handler disables it
      {ID_CMD_RANGE_LO + 4, nullptr, "OnRange 32814"},
      {ID_CMD_RANGE_HI + 1, nullptr, nullptr},
      {MAKEWPARAM(ID_BUTTON, BN_CLICKED), button_.m_hWnd, "OnButton"},
      {MAKEWPARAM(ID_STATIC, STN_CLICKED), label_.m_hWnd, "OnStaticClicked"},
      {MAKEWPARAM(ID_REFLECTING, BN_CLICKED), reflecting_.m_hWnd, "button reflected BN_CLICKED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    // Emptied for each case, so that silence is a result too and does not inherit an earlier line.
    g_log.clear();
    wnd_.SendMessage(WM_COMMAND, c.wParam, reinterpret_cast<LPARAM>(c.control));
    if (c.logged) EXPECT_EQ(g_log, std::vector<std::string>{c.logged});
    else EXPECT_TRUE(g_log.empty());
  }
  // The same command that was dropped in the table now gets through, with nothing changed but the
  // update handler's answer.
  wnd_.secondEnabled = true;
  g_log.clear();
  wnd_.SendMessage(WM_COMMAND, ID_CMD_SECOND, 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"OnSecond"});

  // A real click reaches the parent's map through the button's own notification.
  g_log.clear();
  // SendMessage returns after the click and the notification it causes have been handled, so the
  // log can be read at once.
  button_.SendMessage(BM_CLICK);
  EXPECT_EQ(g_log, std::vector<std::string>{"OnButton"});

  // WM_NOTIFY to the parent's entry, and reflected to a control that takes it.
  NMHDR fromLabel{label_.m_hWnd, ID_STATIC, kNotifyCode};
  NMHDR fromButton{reflecting_.m_hWnd, ID_REFLECTING, kNotifyCode};
  g_log.clear();
  EXPECT_EQ(wnd_.SendMessage(WM_NOTIFY, ID_STATIC, reinterpret_cast<LPARAM>(&fromLabel)), 7);
  EXPECT_EQ(wnd_.SendMessage(WM_NOTIFY, ID_REFLECTING, reinterpret_cast<LPARAM>(&fromButton)), 42);
  std::vector<std::string> expected = {"OnNotify 101", "button reflected notify 2007"};
  EXPECT_EQ(g_log, expected);
}

TEST_F(MessageMaps, ParentMessagesReflectedToControls) {
  HDC dc = GetDC(wnd_.m_hWnd);
  // The control's brush answers its parent's WM_CTLCOLORBTN; another control gets the default.
  LRESULT brush = wnd_.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(reflecting_.m_hWnd));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(reflecting_.brush));
  // The 3 is the distance of WM_CTLCOLORBTN (0x135) from WM_CTLCOLORMSGBOX (0x132), which is how
  // the handler's nCtlColor numbers the control kinds. The last entry is read because the log
  // still holds the creation messages.
  EXPECT_EQ(g_log.back(), "button CtlColor 3 dc");
  LRESULT other = wnd_.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button_.m_hWnd));
  EXPECT_EQ(other, DefWindowProcA(wnd_.m_hWnd, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(button_.m_hWnd)));
  ReleaseDC(wnd_.m_hWnd, dc);

  g_log.clear();
  // The key is in the low word, 40 for VK_DOWN, and the caret index 3 in the high word. The list's
  // own -2 must come back as the parent's result.
  EXPECT_EQ(wnd_.SendMessage(WM_VKEYTOITEM, MAKEWPARAM(VK_DOWN, 3), reinterpret_cast<LPARAM>(list_.m_hWnd)), -2);
  // The DC and the rectangle stay zero, which is enough here because the DrawItem override reads
  // nothing but the control ID.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = ID_REFLECTING;
  dis.hwndItem = reflecting_.m_hWnd;
  wnd_.SendMessage(WM_DRAWITEM, ID_REFLECTING, reinterpret_cast<LPARAM>(&dis));
  std::vector<std::string> expected = {"list VKeyToItem 40 3", "button DrawItem 102"};
  EXPECT_EQ(g_log, expected);
}

TEST_F(MessageMaps, CommandUiUpdatesAtIdle) {
  CWinThread thread;  // the test's UI thread object, not started
  thread.m_pMainWnd = &wnd_;
  // A count of 0 is the step that updates the command UI; the next test passes 1 for the step that
  // frees temporary objects.
  thread.OnIdle(0);
  // Handlers set the states; a push button without any handler is disabled, an automatic
  // check box is not.
  EXPECT_FALSE(button_.IsWindowEnabled());
  CString text;
  button_.GetWindowText(text);
  EXPECT_STREQ(text, "Updated");
  label_.GetWindowText(text);
  EXPECT_STREQ(text, "Static updated");
  EXPECT_FALSE(plain_.IsWindowEnabled());
  EXPECT_TRUE(autoCheck_.IsWindowEnabled());
  // The parent's map lists ID_REFLECTING even though the button takes the click itself; ID_PLAIN
  // is not listed.
  EXPECT_TRUE(reflecting_.IsWindowEnabled());  // it has a command handler
  // The window belongs to the fixture and outlives thread, so the link is dropped before thread
  // goes.
  thread.m_pMainWnd = nullptr;
}

TEST_F(MessageMaps, HandleMapsAndSubclassing) {
  // A window without an object gets a temporary one, the same until idle time.
  HWND raw = CreateWindowExA(0, "Button", "raw", WS_CHILD, 0, 0, 10, 10, wnd_.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  CWnd* temp = CWnd::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(raw), temp);
  EXPECT_EQ(temp->m_hWnd, raw);
  CWinThread thread;
  // temp must not be used from here on; the window behind it lives on and is subclassed next.
  thread.OnIdle(1);  // frees the temporaries

  // Subclassing routes its messages through the object; unsubclassing gives them back.
  CReflectingButton sub;
  ASSERT_TRUE(sub.SubclassWindow(raw));
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), &sub);
  // The handle is already in the permanent map for sub, and a second object would make the lookup
  // ambiguous. The unnamed CWnd stays without a window.
  EXPECT_FALSE(CWnd().Attach(raw));  // one object per window
  g_log.clear();
  // Sent to the parent, not to raw: the parent finds sub through the handle in lParam and lets its
  // map answer.
  wnd_.SendMessage(WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(raw));
  EXPECT_EQ(g_log, std::vector<std::string>{"button reflected BN_CLICKED"});
  // Returns the handle and leaves the window alive, so the test itself has to destroy raw at the
  // end.
  EXPECT_EQ(sub.UnsubclassWindow(), raw);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_NE(GetWindowLongPtrA(raw, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));

  // SubclassDlgItem, then the window's end detaches the object.
  CButton byId;
  EXPECT_FALSE(byId.SubclassDlgItem(ID_PLAIN, &wnd_));  // plain_ has it already
  EXPECT_EQ(CWnd::FromHandlePermanent(plain_.m_hWnd), &plain_);
  // For a child window the menu argument carries the control ID, here 7, by which SubclassDlgItem
  // finds it.
  HWND bare = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 1, 1, wnd_.m_hWnd, reinterpret_cast<HMENU>(7),
                              nullptr, nullptr);
  CStatic second;
  ASSERT_TRUE(second.SubclassDlgItem(7, &wnd_));
  DestroyWindow(bare);
  // The object must drop the handle when the window dies, or it would go on pointing at a window
  // that no longer exists.
  EXPECT_EQ(second.m_hWnd, nullptr);
  DestroyWindow(raw);
}

TEST(Rectangles, OperatorsFollowTheRectangleFunctions) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  // Left and top edges belong to the rectangle, right and bottom edges do not.
  EXPECT_FALSE(r.PtInRect(CPoint(110, 70)));
  EXPECT_EQ(r + CPoint(1, 2), CRect(11, 22, 111, 72));
  EXPECT_EQ(r - CSize(10, 20), CRect(0, 0, 100, 50));
  // The larger of the lefts and tops and the smaller of the rights and bottoms: 100, 60, 110, 70.
  EXPECT_EQ(r & CRect(100, 60, 200, 200), CRect(100, 60, 110, 70));
  EXPECT_EQ(r & CRect(200, 200, 300, 300), CRect());  // no overlap: empty
  EXPECT_EQ(r | CRect(0, 0, 0, 0), r);                // an empty one does not count
  EXPECT_EQ(r | CRect(0, 0, 5, 5), CRect(0, 0, 110, 70));
  CRect inflated = r;
  inflated.InflateRect(2, 3);
  EXPECT_EQ(inflated, CRect(8, 17, 112, 73));
  // This form takes one amount per side, left 2, top 3, right 2, bottom 3, and so undoes the
  // inflation exactly.
  inflated.DeflateRect(CRect(2, 3, 2, 3));
  EXPECT_EQ(inflated, r);
  EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
  // The low word 0xFFFD is -3 as a signed 16-bit number, and the high word is 3.
  EXPECT_EQ(CPoint(0x0003FFFDu), CPoint(-3, 3));  // packed as messages carry it
  // No width is enough to be empty, whatever the height.
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
}

}  // namespace
