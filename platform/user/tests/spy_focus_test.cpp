// Focus and activation order, non-client metrics, and the spy's dump and file.
#include <cstdlib>
#include <string>

#include "fixture.h"
#include "testing/wait.h"
#include "user/spy.h"
#include "win32/atomic_file.h"

namespace usertest {
namespace {

TEST_F(UserTest, ActivationAndFocusFollowWindowsOrder) {
  // Created without WS_VISIBLE, so that the ShowWindow below is what shows and activates it.
  HWND top = Make(WS_POPUP);
  HWND edit = Make(WS_CHILD | WS_VISIBLE, top, 5);
  Log().Clear();
  Log().Ignore(WM_NCPAINT);
  Log().Ignore(WM_ERASEBKGND);
  Log().Ignore(WM_GETTEXT);
  Log().SetParentWindow(top);
  ShowWindow(top, SW_SHOW);
  // Activation happens inside the position change, so its messages fall between
  // WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. WM_SETFOCUS is marked `defwinproc` because
  // DefWindowProc sets the focus when it handles WM_ACTIVATE.
  static const Msg kShow[] = {{WM_SHOWWINDOW, sent | parent | wparam, 1},
                              {WM_WINDOWPOSCHANGING, sent | parent},
                              {WM_ACTIVATEAPP, sent | parent | wparam | optional, 1},
                              {WM_NCACTIVATE, sent | parent | wparam, 1},
                              {WM_ACTIVATE, sent | parent | wparam, WA_ACTIVE},
                              {WM_SETFOCUS, sent | parent | defwinproc},
                              {WM_WINDOWPOSCHANGED, sent | parent},
                              {0, 0}};
  EXPECT_TRUE(Log().Matches(kShow, "show and activate"));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetForegroundWindow(), top);
  EXPECT_EQ(GetFocus(), top);

  // SetFocus returns the window that had the focus before. In the messages, each wParam names the
  // other window: the one gaining focus in WM_KILLFOCUS, the one losing it in WM_SETFOCUS.
  EXPECT_EQ(SetFocus(edit), top);
  static const Msg kFocus[] = {{WM_KILLFOCUS, sent | parent | wparam, reinterpret_cast<WPARAM>(edit)},
                               {WM_SETFOCUS, sent | wparam, reinterpret_cast<WPARAM>(top)},
                               {0, 0}};
  EXPECT_TRUE(Log().Matches(kFocus, "focus"));

  // Hiding the focused child gives the focus back to the parent.
  ShowWindow(edit, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  // Disabling a window takes focus away from it.
  EnableWindow(top, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(top));
  EXPECT_TRUE(EnableWindow(top, TRUE));  // was disabled
  Log().SetParentWindow(nullptr);
}

TEST_F(UserTest, NonClientAreaFollowsTheStyle) {
  // The insets add up by part: a dialog frame is 3 and a caption 19, so WS_CAPTION gives 3 + 19 =
  // 22 at the top. In the last case a border of 1 and a client edge of 2 give 3 on each side.
  struct Case {
    DWORD style, ex;
    RECT insets;  // left, top, right, bottom
  } cases[] = {
      {WS_POPUP, 0, {0, 0, 0, 0}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
      {WS_POPUP | WS_CAPTION, 0, {3, 3 + 19, 3, 3}},  // a caption brings a dialog frame
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, {4, 4 + 19, 4, 4}},
      {WS_POPUP | WS_DLGFRAME, 0, {3, 3, 3, 3}},
      {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, {3, 3 + 19, 3, 3}},
      {WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 3, 3}},
  };
  HWND parent = Make(WS_POPUP);
  for (const Case& c : cases) {
    HWND h = Make(c.style, (c.style & WS_CHILD) ? parent : nullptr, 0, "", c.ex);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    POINT o{0, 0};
    // Gives the client origin on the screen. Since a client rectangle starts at 0, 0, adding
    // cr.right or cr.bottom to that origin gives the far edges to compare with the window's.
    ClientToScreen(h, &o);
    EXPECT_EQ(o.x - wr.left, c.insets.left) << c.style;
    EXPECT_EQ(o.y - wr.top, c.insets.top) << c.style;
    EXPECT_EQ(wr.right - (o.x + cr.right), c.insets.right) << c.style;
    EXPECT_EQ(wr.bottom - (o.y + cr.bottom), c.insets.bottom) << c.style;
    RECT adj = cr;
    // The same sum the other way, from client size to window size. The extended style is read back
    // from the window, so bits added at creation count too.
    AdjustWindowRectEx(&adj, c.style, FALSE, GetWindowLongA(h, GWL_EXSTYLE));
    EXPECT_EQ(adj.right - adj.left, wr.right - wr.left) << c.style;
    EXPECT_EQ(adj.bottom - adj.top, wr.bottom - wr.top) << c.style;
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(o.x + 1, o.y + 1)), HTCLIENT);
  }
}

TEST_F(UserTest, SpyDumpShowsTheTreeAndTheFileFollowsChanges) {
  std::string file = HomeDir() + "/spy.txt";
  // Set before the windows are made and removed at the end, so the setting does not carry over to
  // later tests.
  setenv("KRT32_SPY", file.c_str(), 1);
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, "Spy \"Top\"");
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, top, 42, "kid");
  std::string dump = user::SpyDump();
  // Quotes inside a title are escaped in the dump, so the title's end can still be told.
  EXPECT_NE(dump.find("\"UserTestRecording\" id=0 \"Spy \\\"Top\\\"\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("  "), std::string::npos);
  EXPECT_NE(dump.find("id=42 \"kid\""), std::string::npos) << dump;
  // The rectangle is left, top, right, bottom: 200 x 150 at (10, 20) ends at 210, 170. This is the
  // top window, as the child is disabled and matches the next check.
  EXPECT_NE(dump.find("rect=10,20,210,170 visible=1 enabled=1 focused=1"), std::string::npos) << dump;
  EXPECT_NE(dump.find("enabled=0 focused=0"), std::string::npos) << dump;
  // A change, then the queue going idle, rewrites the file.
  SetWindowTextA(child, "renamed");
  // Each try lets the queue go idle and then reads the file. A file that is missing or still has
  // the old title just leads to another try.
  EXPECT_TRUE(krt::testing::WaitUntil([&] {
    Pump();  // the queue goes idle
    std::string text;
    return w32::ReadWholeFile(file, text) && text.find("\"renamed\"") != std::string::npos;
  }));
  unsetenv("KRT32_SPY");
}

}  // namespace
}  // namespace usertest
