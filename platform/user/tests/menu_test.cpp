// A window's menu and accelerators: keys typed through the queue become commands.
#include <vector>

#include "fixture.h"
#include "testing/ui_driver.h"

namespace usertest {
namespace {

// Feeds keys and clicks to a window with a menu, an accelerator table and popup menus, and checks
// the commands and menu notifications that result. For accelerators, the fixture's loop offers
// each message to the table before translating and dispatching it. The popup tests call
// TrackPopupMenu, which runs its own loop and returns when the menu closes. Their input is
// therefore registered with the driver beforehand, to be played once the popup window exists.
constexpr WORD kBoards = 32776, kReset = 32783, kExport = 32789, kUpload = 32798, kGrayed = 32799, kChar = 32800;

class MenuTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Painting, activation, sizing and raw key messages are dropped, so the expected sequences can
    // list the menu traffic alone.
    for (UINT m : {WM_GETDLGCODE, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_KEYUP, WM_SYSKEYUP, WM_KEYDOWN,
                   WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR, WM_NCCALCSIZE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                   WM_MOVE, WM_SIZE, WM_GETMINMAXINFO, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS,
                   WM_KILLFOCUS, WM_GETTEXT, WM_SHOWWINDOW, WM_GETICON})
      Log().Ignore(m);
    menu_ = CreateMenu();
    HMENU tools = CreatePopupMenu();
    AppendMenuA(tools, MF_STRING, kBoards, "&Boards\tAlt+B");
    AppendMenuA(tools, MF_STRING | MF_GRAYED, kGrayed, "&Grayed");
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "&Tools");
    // Of these ids, kBoards and kGrayed also have items in menu_, so the grayed state of kGrayed
    // applies to its accelerator; the others have no item and still give commands. The last entry
    // lacks FVIRTKEY, so it matches the character '#' and not a key.
    ACCEL table[] = {{FVIRTKEY | FALT, 'B', kBoards},
                     {FVIRTKEY | FCONTROL, 'E', kExport},
                     {FVIRTKEY | FCONTROL | FSHIFT | FALT, 'U', kUpload},
                     {FVIRTKEY, VK_F5, kReset},
                     {FVIRTKEY | FCONTROL, 'G', kGrayed},
                     {FVIRTKEY | FCONTROL, VK_F4, SC_CONTEXTHELP},
                     {0, '#', kChar}};
    accel_ = CreateAcceleratorTableA(table, sizeof table / sizeof table[0]);
  }
  void TearDown() override {
    DestroyAcceleratorTable(accel_);
    UserTest::TearDown();
  }

  // The application's loop: accelerators first, then translation and dispatch.
  void Pump(HWND frame) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAcceleratorA(frame, accel_, &m)) continue;
      TranslateMessage(&m);
      DispatchRecorded(&m);
    }
  }

  HMENU menu_ = nullptr;
  HACCEL accel_ = nullptr;
  UiDriver ui_;
};

TEST_F(MenuTest, SetMenuGivesTheBarRoomAndGetMenuReturnsIt) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW);
  RECT before, after;
  GetClientRect(frame, &before);
  ASSERT_TRUE(SetMenu(frame, menu_));
  EXPECT_EQ(GetMenu(frame), menu_);
  GetClientRect(frame, &after);
  // The bar's one row comes out of the client height, since the window's outer size does not
  // change.
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  EXPECT_TRUE(DrawMenuBar(frame));
  // Make passes the id 5 through the parameter that holds the menu for other windows; a child must
  // not report it as a menu.
  HWND child = Make(WS_CHILD, frame, 5);
  EXPECT_FALSE(SetMenu(child, menu_));
  EXPECT_EQ(GetMenu(child), nullptr);
  ASSERT_TRUE(SetMenu(frame, nullptr));
  GetClientRect(frame, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  // SetMenu with null only detached the menu, so it still has to be destroyed here.
  DestroyMenu(menu_);
}

TEST_F(MenuTest, AcceleratorsReachWmCommand) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetMenu(frame, menu_);
  UiDriver::Foreground(frame);
  SetFocus(frame);
  Pump(frame);
  // The 1 in the high word of wParam marks a command from an accelerator; a menu choice has 0
  // there.
  struct Case {
    UINT vk;
    unsigned mods;
    UINT message;  // expected, 0: none
    WPARAM wParam;
  } cases[] = {
      {'B', UiDriver::kAlt, WM_COMMAND, MAKEWPARAM(kBoards, 1)},
      {'E', UiDriver::kControl, WM_COMMAND, MAKEWPARAM(kExport, 1)},
      {'E', UiDriver::kControl | UiDriver::kShift, 0, 0},  // modifiers must match exactly
      {'U', UiDriver::kControl | UiDriver::kShift | UiDriver::kAlt, WM_COMMAND, MAKEWPARAM(kUpload, 1)},
      {VK_F5, UiDriver::kNone, WM_COMMAND, MAKEWPARAM(kReset, 1)},
      {'G', UiDriver::kControl, 0, 0},  // its menu item is grayed
      {VK_F4, UiDriver::kControl, WM_SYSCOMMAND, SC_CONTEXTHELP},
      {'3', UiDriver::kShift, WM_COMMAND, MAKEWPARAM(kChar, 1)},  // '#' as a character
  };
  for (const Case& c : cases) {
    Log().Clear();
    ui_.Press(c.vk, c.mods);
    Pump(frame);
    std::vector<Recorded> got;
    // Other notifications, such as WM_INITMENU, are logged around a command, so the two command
    // messages are picked out before counting.
    for (const Recorded& r : Log().Entries())
      if (r.message == WM_COMMAND || r.message == WM_SYSCOMMAND) got.push_back(r);
    if (!c.message) {
      EXPECT_TRUE(got.empty()) << c.vk;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << c.vk;
    EXPECT_EQ(got[0].message, c.message) << c.vk;
    EXPECT_EQ(got[0].wParam, c.wParam) << c.vk;
    EXPECT_TRUE(got[0].flags & sent);
  }
  // The window prepares its menu before a command comes.
  Log().Clear();
  ui_.Press('E', UiDriver::kControl);
  Pump(frame);
  static const Msg kSeq[] = {{WM_INITMENU, sent | wparam, reinterpret_cast<WPARAM>(menu_)},
                             {WM_COMMAND, sent | wparam | lparam, MAKEWPARAM(kExport, 1), 0},
                             {0}};
  EXPECT_TRUE(Log().Matches(kSeq, "accelerator"));
  // Destroying a window destroys the menu attached to it. Detaching first leaves the DestroyMenu
  // below as the single owner.
  SetMenu(frame, nullptr);
  DestroyMenu(menu_);
}

TEST_F(MenuTest, PopupMenuByKeysMnemonicsAndMouse) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  UiDriver::Foreground(owner);
  SetFocus(owner);
  Pump(owner);
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 40001, "&Delete");
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup, MF_STRING | MF_GRAYED, 40002, "&Configuration");
  AppendMenuA(popup, MF_STRING | MF_CHECKED, 40003, "&Open\tCtrl+O");
  const UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;

  // Arrows skip the separator; Enter on a grayed item does nothing.
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] {
    EXPECT_TRUE(IsWindowVisible(user::ActivePopupMenuWindow()));
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}) ui_.Press(vk);
  });
  EXPECT_EQ(TrackPopupMenu(popup, flags, 100, 100, 0, owner, nullptr), 40003);
  EXPECT_EQ(user::ActivePopupMenuWindow(), nullptr);

  // Escape closes it; the owner hears of the menu loop around it.
  Log().Clear();
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] { ui_.Press(VK_ESCAPE); });
  // With TPM_RETURNCMD the result is the chosen id, so 0 means that nothing was chosen.
  EXPECT_EQ(TrackPopupMenu(popup, flags, 100, 100, 0, owner, nullptr), 0);
  static const Msg kLoop[] = {{WM_ENTERMENULOOP, sent | wparam, TRUE},
                              {WM_INITMENU, sent | wparam, reinterpret_cast<WPARAM>(popup)},
                              {WM_INITMENUPOPUP, sent | wparam | lparam, reinterpret_cast<WPARAM>(popup), 0},
                              {WM_MENUSELECT, sent | wparam | lparam, MAKEWPARAM(0, 0xFFFF), 0},
                              {WM_UNINITMENUPOPUP, sent | wparam, reinterpret_cast<WPARAM>(popup)},
                              {WM_EXITMENULOOP, sent | wparam, TRUE},
                              {0}};
  EXPECT_TRUE(Log().Matches(kLoop, "popup menu loop"));

  // A mnemonic chooses; without TPM_RETURNCMD the command is posted to the owner.
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] { ui_.Press('D'); });
  // Here the result is a success flag and not an id. The command is still in the queue when the
  // call returns, so clearing the log does not lose it; Pump then delivers 40001.
  EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_NONOTIFY, 100, 100, 0, owner, nullptr));
  Log().Clear();
  Pump(owner);
  static const Msg kCommand[] = {{WM_COMMAND, posted | wparam | lparam, MAKEWPARAM(40001, 0), 0}, {0}};
  EXPECT_TRUE(Log().Matches(kCommand, "posted command"));

  // The mouse: a right click on an item chooses it (TPM_RIGHTBUTTON), a click outside cancels.
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] {
    RECT r;
    // Items are counted by position with the separator included, so 3 is Open. The rectangle is in
    // screen coordinates, while the driver takes a point relative to the window it clicks.
    ASSERT_TRUE(GetMenuItemRect(nullptr, popup, 3, &r));
    HWND menuWindow = user::ActivePopupMenuWindow();
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(menuWindow, &centre);
    ui_.RightClick(menuWindow, centre);
  });
  EXPECT_EQ(TrackPopupMenu(popup, flags, 100, 100, 0, owner, nullptr), 40003);
  // The menu opens at (10, 10) this time, which leaves the owner's point (150, 120) outside it.
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] { ui_.Click(owner, POINT{150, 120}); });
  EXPECT_EQ(TrackPopupMenu(popup, flags, 10, 10, 0, owner, nullptr), 0);
  DestroyMenu(popup);
}

TEST_F(MenuTest, PopupSubmenusCascade) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  UiDriver::Foreground(owner);
  SetFocus(owner);
  Pump(owner);
  HMENU popup = CreatePopupMenu(), sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 41001, "&Inner");
  AppendMenuA(popup, MF_STRING, 40001, "&Delete");
  AppendMenuA(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
  // Right opens the submenu beside its item, Left closes it again, a mnemonic opens it.
  ui_.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] {
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_RIGHT}) ui_.Press(vk);
    // The item has no rectangle until its submenu is shown, so this waits for Right to take effect
    // before measuring.
    ui_.When([&] { RECT r; return GetMenuItemRect(nullptr, sub, 0, &r) != FALSE; }, [&] {
      RECT inner, outer;
      GetMenuItemRect(nullptr, sub, 0, &inner);
      GetMenuItemRect(nullptr, popup, 1, &outer);
      // The submenu may overlap its parent by up to 4 pixels, but its first item must be level
      // with the item that opened it.
      EXPECT_GE(inner.left, outer.right - 4);
      EXPECT_EQ(inner.top, outer.top);
      for (UINT vk : {UINT(VK_LEFT), UINT('M'), UINT('I')}) ui_.Press(vk);
    });
  });
  Log().Clear();
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 100, 100, 0, owner, nullptr), 41001);
  int inits = 0;
  for (const Recorded& r : Log().Entries())
    if (r.message == WM_INITMENUPOPUP && r.wParam == reinterpret_cast<WPARAM>(sub)) {
      EXPECT_EQ(r.lParam, MAKELPARAM(1, FALSE));
      ++inits;
    }
  // One opening by Right and one by M. Both report position 1, the place of More in the popup.
  EXPECT_EQ(inits, 2);
  // This destroys the attached submenu as well.
  DestroyMenu(popup);
}

}  // namespace
}  // namespace usertest
