// The menu bar: painted in the non-client area and hit-tested as HTMENU, tracked by the
// mouse and by keys (Alt, F10, mnemonics) with the notifications of the menu loop,
// cascading submenus, WM_COMMAND on a choice.
#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "gdi/surface.h"
#include "testing/ui_driver.h"
#include "user/window.h"

namespace usertest {
namespace {

// Drives a frame's menu bar with the mouse and the keyboard and compares the log with the
// notifications of the menu loop. The fixture attaches a bar with a nested popup, a plain popup
// and a command item, then clears the log so that a test starts from quiet. A queued click or key
// reaches the frame through Pump, and the default procedure enters the menu loop, which consumes
// the input that follows. Steps that need an open popup are registered with the driver first. The
// chosen command is posted, so it is logged once the loop has ended and Pump goes on.
constexpr WORD kOpen = 100, kFirst = 101, kSecond = 102, kBoards = 200, kAbout = 57664;

class MenuBarTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Input, painting and activation messages are left out, so that the expected lists show just
    // WM_SYSCOMMAND, the menu notifications and WM_COMMAND.
    for (UINT m : {WM_GETDLGCODE, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_KEYUP, WM_SYSKEYUP, WM_KEYDOWN,
                   WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR, WM_NCCALCSIZE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                   WM_MOVE, WM_SIZE, WM_GETMINMAXINFO, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS,
                   WM_KILLFOCUS, WM_GETTEXT, WM_SHOWWINDOW, WM_GETICON, WM_SETCURSOR, WM_NCHITTEST, WM_MOUSEMOVE,
                   WM_NCMOUSEMOVE, WM_CAPTURECHANGED, WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP,
                   WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_ENTERIDLE, WM_TIMER, WM_NULL})
      Log().Ignore(m);
    menu_ = CreateMenu();
    file_ = CreatePopupMenu();
    recent_ = CreatePopupMenu();
    tools_ = CreatePopupMenu();
    AppendMenuA(recent_, MF_STRING, kFirst, "&First");
    AppendMenuA(recent_, MF_STRING, kSecond, "&Second");
    AppendMenuA(file_, MF_STRING, kOpen, "&Open\tCtrl+O");
    AppendMenuA(file_, MF_POPUP, reinterpret_cast<UINT_PTR>(recent_), "&Recent");
    AppendMenuA(tools_, MF_STRING, kBoards, "&Boards");
    // The order fixes the positions that BarItem takes: File is 0, Tools 1 and About 2. The help
    // flag on About sends it to the right end, and having no popup it acts as a command.
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), "&File");
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(tools_), "&Tools");
    AppendMenuA(menu_, MF_STRING | MF_HELP, kAbout, "&About");
    frame_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetMenu(frame_, menu_);
    UiDriver::Foreground(frame_);
    SetFocus(frame_);
    Pump();
    Log().Watch(frame_);
    Log().Clear();
  }
  void TearDown() override {
    // Detached first, because destroying the frame would otherwise destroy the menu too.
    // DestroyMenu on the bar also frees the popups nested in it.
    SetMenu(frame_, nullptr);
    DestroyMenu(menu_);
    UserTest::TearDown();
  }

  // The application's loop: keys become characters.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchRecorded(&m);
    }
  }

  // Gives screen coordinates. A failed lookup is reported and yields an empty rectangle, since a
  // function that returns a value cannot use ASSERT.
  RECT BarItem(UINT index) const {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(frame_, menu_, index, &r));
    return r;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // A click at a screen point, as client coordinates of the frame.
  void ClickAt(POINT screen) const {
    ScreenToClient(frame_, &screen);
    ui_.Click(frame_, screen);
  }
  void PopupItemClick(UINT index, HMENU menu) const {
    RECT r{};
    ASSERT_TRUE(GetMenuItemRect(nullptr, menu, index, &r));
    ClickAt(Centre(r));
  }
  // Queues the move without pumping, because the menu loop is already running and reads it itself.
  void HoverPopupItem(UINT index, HMENU menu) const {
    RECT r{};
    ASSERT_TRUE(GetMenuItemRect(nullptr, menu, index, &r));
    user::InjectMouse(WM_MOUSEMOVE, Centre(r));
  }

  // Reads what is already logged, so Pump has to run before it for a posted command to show.
  std::vector<Recorded> Commands() const {
    std::vector<Recorded> out;
    for (const Recorded& r : Log().Entries())
      if (r.message == WM_COMMAND) out.push_back(r);
    return out;
  }

  UiDriver ui_;
  HWND frame_ = nullptr;
  HMENU menu_ = nullptr, file_ = nullptr, recent_ = nullptr, tools_ = nullptr;
};

TEST_F(MenuBarTest, TheBarIsPaintedBelowTheCaptionAndHitTestsAsHtMenu) {
  RECT wr, cr;
  GetWindowRect(frame_, &wr);
  GetClientRect(frame_, &cr);
  POINT client{0, 0};
  ClientToScreen(frame_, &client);
  const RECT file = BarItem(0), tools = BarItem(1), about = BarItem(2);
  // Left to right on one line just above the client area; the help item at the right end.
  EXPECT_EQ(file.bottom, client.y);
  EXPECT_EQ(file.bottom - file.top, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(tools.left, file.right);
  EXPECT_EQ(about.top, file.top);
  EXPECT_GT(about.left, tools.right);
  EXPECT_EQ(about.right, client.x + cr.right);
  for (const RECT& r : {file, tools, about}) {
    POINT c = Centre(r);
    EXPECT_EQ(SendMessageA(frame_, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), HTMENU);
  }

  // Painted with the frame; DrawMenuBar paints it again.
  auto surface = user::WindowSurface(frame_);
  ASSERT_TRUE(surface);
  // Drops the drawing done so far, so the labels found below were painted after this point.
  surface->ClearDisplayList();
  UpdateWindow(frame_);
  ASSERT_TRUE(DrawMenuBar(frame_));
  RECT update;
  EXPECT_FALSE(GetUpdateRect(frame_, &update, FALSE));  // the client area stays valid
  UpdateWindow(frame_);
  std::vector<std::string> texts;
  // The recorded strings keep the ampersand of the mnemonic, so the labels are compared with it.
  for (const gdi::DrawRecord& r : surface->DisplayList())
    if (!r.text.empty()) texts.push_back(r.text);
  for (const char* label : {"&File", "&Tools", "&About"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  const COLORREF menuColour = GetSysColor(COLOR_MENU);  // surface pixels are 0x00RRGGBB
  // Subtracting the window's corner turns screen into surface coordinates, and one pixel in from
  // the item's corner is plain background. COLORREF keeps red in the low byte, so the channels are
  // swapped: red 0x10, green 0x20, blue 0x30 is 0x00302010 there and 0x00102030 on the surface.
  EXPECT_EQ(surface->Pixel(file.left - wr.left + 1, file.top - wr.top + 1),
            static_cast<uint32_t>(GetRValue(menuColour)) << 16 | static_cast<uint32_t>(GetGValue(menuColour)) << 8 |
                GetBValue(menuColour));
  SetLastError(0);
  EXPECT_FALSE(DrawMenuBar(Make(WS_OVERLAPPEDWINDOW)));  // a window without a menu
}

TEST_F(MenuBarTest, TheMouseDropsItemsCascadesAndChooses) {
  // Press on "File", hover "Recent" (its submenu cascades), click "Second".
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] {
    HoverPopupItem(1, file_);
    // Waits until the cascade is on screen; its items have no rectangle to click before that.
    ui_.When([this] { RECT r; return GetMenuItemRect(nullptr, recent_, 1, &r) != FALSE; },
             [&] { PopupItemClick(1, recent_); });
  });
  ClickAt(Centre(BarItem(0)));
  Pump();
  const WPARAM popup = MF_POPUP | MF_HILITE | MF_MOUSESELECT;
  // For an item that opens a popup, WM_MENUSELECT carries the position, so Recent is 1; for a
  // plain item it carries the id, so Second is 102. Popups close from the innermost outwards, and
  // the 0xFFFF entry with a null menu tells the window that the menu is closed. The loop runs
  // inside the default procedure, hence the defwinproc flag on its messages.
  const Msg kLoop[] = {
      {WM_SYSCOMMAND, sent | defwinproc | wparam, SC_MOUSEMENU + HTMENU},
      {WM_ENTERMENULOOP, sent | defwinproc | wparam, FALSE},
      {WM_INITMENU, sent | defwinproc | wparam, reinterpret_cast<WPARAM>(menu_)},
      {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(0, popup), reinterpret_cast<LPARAM>(menu_)},
      {WM_INITMENUPOPUP, sent | defwinproc | wparam | lparam, reinterpret_cast<WPARAM>(file_), MAKELPARAM(0, FALSE)},
      {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(1, popup), reinterpret_cast<LPARAM>(file_)},
      {WM_INITMENUPOPUP, sent | defwinproc | wparam | lparam, reinterpret_cast<WPARAM>(recent_), MAKELPARAM(1, FALSE)},
      {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(kSecond, MF_HILITE | MF_MOUSESELECT),
       reinterpret_cast<LPARAM>(recent_)},
      {WM_UNINITMENUPOPUP, sent | defwinproc | wparam, reinterpret_cast<WPARAM>(recent_)},
      {WM_UNINITMENUPOPUP, sent | defwinproc | wparam, reinterpret_cast<WPARAM>(file_)},
      {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(0, 0xFFFF), 0},
      {WM_EXITMENULOOP, sent | defwinproc | wparam, FALSE},
      {WM_COMMAND, posted | wparam | lparam, MAKEWPARAM(kSecond, 0), 0},
      {0}};
  EXPECT_TRUE(Log().Matches(kLoop, "mouse on the menu bar"));
  EXPECT_EQ(user::ActivePopupMenuWindow(), nullptr);

  // A press outside ends the menu without a command; so does a second press on the item.
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] {
    // Tools has a single row, so this point in the client area is outside its popup.
    POINT c{20, 100};
    ui_.Click(frame_, c);
  });
  ClickAt(Centre(BarItem(1)));
  Pump();
  // The first press opens Tools, and the driver repeats it once the popup is up.
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] { ClickAt(Centre(BarItem(1))); });
  ClickAt(Centre(BarItem(1)));
  Pump();
  EXPECT_TRUE(Commands().empty());
  // An item without a popup is a command of its own.
  ClickAt(Centre(BarItem(2)));
  Pump();
  std::vector<Recorded> commands = Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kAbout, 0));
}

TEST_F(MenuBarTest, KeysWalkTheBarAndItsPopups) {
  struct Case {
    std::vector<std::pair<UINT, unsigned>> keys;  // pressed in order, before the loop runs
    WORD command;                                 // 0: none
    const char* what;
  };
  // Opening a popup by key selects its first item. In the fourth row, Alt+F selects Open, Down
  // moves to Recent, Right opens it on First, Down moves to Second and Enter gives 102. In the
  // fifth, Right goes from File to Tools, Left returns to File, and the next Left wraps to About.
  // In the sixth, the three Escapes close Recent, close File and leave the bar.
  const Case cases[] = {
      {{{VK_MENU, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, kOpen, "Alt, Down opens File, Enter on Open"},
      {{{VK_F10, 0}, {VK_RIGHT, 0}, {VK_RETURN, 0}, {VK_RETURN, 0}}, kBoards, "F10, Right to Tools, Enter, Enter"},
      {{{'T', UiDriver::kAlt}, {'B', 0}}, kBoards, "Alt+T, then the mnemonic B"},
      {{{'F', UiDriver::kAlt}, {VK_DOWN, 0}, {VK_RIGHT, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, kSecond,
       "into the cascade by Right"},
      {{{'F', UiDriver::kAlt}, {VK_RIGHT, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}, {VK_RETURN, 0}}, kAbout,
       "Right and Left move along the bar, wrapping"},
      {{{'F', UiDriver::kAlt}, {'R', 0}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}}, 0,
       "Escape closes one level at a time"},
      {{{VK_MENU, 0}, {VK_MENU, 0}}, 0, "Alt again leaves the bar"},
      {{{'A', UiDriver::kAlt}}, kAbout, "a mnemonic of a command item chooses it"},
  };
  for (const Case& c : cases) {
    Log().Clear();
    // The keys are all queued before Pump, so the menu loop that the first ones start finds the
    // rest waiting.
    for (auto [key, mods] : c.keys) ui_.Press(key, mods);
    Pump();
    std::vector<Recorded> commands = Commands();
    if (!c.command) {
      EXPECT_TRUE(commands.empty()) << c.what;
    } else {
      ASSERT_EQ(commands.size(), 1u) << c.what;
      EXPECT_EQ(commands[0].wParam, MAKEWPARAM(c.command, 0)) << c.what;
    }
    // A popup left open would also take the keys of the next row.
    EXPECT_EQ(user::ActivePopupMenuWindow(), nullptr) << c.what;
  }
  // A key that no item answers beeps and the loop ends as it starts, with nothing open (the
  // Alt released after it is no menu key of its own).
  Log().Clear();
  ui_.Press('Z', UiDriver::kAlt);
  Pump();
  EXPECT_EQ(ui_.Display().Beeps(), std::vector<UINT>{0});
  // The lParam of SC_KEYMENU is the typed character, lower case because Shift is not held.
  const Msg kNoLoop[] = {{WM_SYSCOMMAND, sent | defwinproc | wparam | lparam, SC_KEYMENU, 'z'},
                         {WM_ENTERMENULOOP, sent | defwinproc | wparam, FALSE},
                         {WM_INITMENU, sent | defwinproc | wparam, reinterpret_cast<WPARAM>(menu_)},
                         {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(0, 0xFFFF), 0},
                         {WM_EXITMENULOOP, sent | defwinproc | wparam, FALSE},
                         {0}};
  EXPECT_TRUE(Log().Matches(kNoLoop, "Alt+Z"));
}

TEST_F(MenuBarTest, KeyLoopNotifiesAsItWalks) {
  ui_.Press(VK_MENU);
  ui_.Press(VK_DOWN);
  ui_.Press(VK_ESCAPE);
  ui_.Press(VK_ESCAPE);
  Pump();
  // Alt alone brings no character, so lParam is 0. Down opens File with Open highlighted, which
  // reports id 100, and the selections lack MF_MOUSESELECT because keys made them. The first
  // Escape closes the popup and the second leaves the bar. WM_ENTERMENULOOP carries FALSE for a
  // bar, where TrackPopupMenu gives TRUE.
  const Msg kLoop[] = {
      {WM_SYSCOMMAND, sent | defwinproc | wparam | lparam, SC_KEYMENU, 0},
      {WM_ENTERMENULOOP, sent | defwinproc | wparam, FALSE},
      {WM_INITMENU, sent | defwinproc | wparam, reinterpret_cast<WPARAM>(menu_)},
      {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(0, MF_POPUP | MF_HILITE),
       reinterpret_cast<LPARAM>(menu_)},
      {WM_INITMENUPOPUP, sent | defwinproc | wparam | lparam, reinterpret_cast<WPARAM>(file_), MAKELPARAM(0, FALSE)},
      {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(kOpen, MF_HILITE),
       reinterpret_cast<LPARAM>(file_)},
      {WM_UNINITMENUPOPUP, sent | defwinproc | wparam, reinterpret_cast<WPARAM>(file_)},
      {WM_MENUSELECT, sent | defwinproc | wparam | lparam, MAKEWPARAM(0, 0xFFFF), 0},
      {WM_EXITMENULOOP, sent | defwinproc | wparam, FALSE},
      {0}};
  EXPECT_TRUE(Log().Matches(kLoop, "Alt, Down, Escape, Escape"));
}

}  // namespace
}  // namespace usertest
