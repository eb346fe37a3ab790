// Tooltips: a tool window subclassed by its tooltip shows the tip after the initial delay
// on the virtual clock (not before), hides it after the pop-up delay or a click, asks its
// owner for a callback text, and stays quiet while deactivated.
#include "cc_misc_fixture.h"
#include "testing/clock.h"

namespace usertest {
namespace {

class ToolTipTest : public MiscCcTest {
 protected:
  void SetUp() override {
    MiscCcTest::SetUp();
    SetForegroundWindow(parent_);
    reset_ = Control("Button", BS_PUSHBUTTON, {10, 10, 90, 34}, 1002, "Reset");
    start_ = Control("Button", BS_PUSHBUTTON, {100, 10, 180, 34}, 1020, "Start");
    tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_,
                           nullptr, nullptr, nullptr);
    created_.push_back(tip_);
    Add(reset_, const_cast<char*>("Reset the board"));
    Add(start_, LPSTR_TEXTCALLBACKA);
  }
  void Add(HWND tool, LPSTR text) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = text;
    EXPECT_TRUE(SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  // The mouse comes to rest on a window's middle.
  void Hover(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    user::InjectMouse(WM_MOUSEMOVE, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Pump();
  }
  void Wait(int64_t ms) {
    clock_.Advance(ms);
    Pump();
  }
  bool Shown(const char* text) {
    return IsWindowVisible(tip_) && SpyLine(tip_).find(std::string("shown=\"") + text + "\"") != std::string::npos;
  }
  krt::testing::VirtualClock clock_;
  HWND reset_ = nullptr, start_ = nullptr, tip_ = nullptr;
};

TEST_F(ToolTipTest, ShowsAfterTheInitialDelayAndPops) {
  EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  Quiet();
  Hover(reset_);
  Wait(499);
  EXPECT_FALSE(IsWindowVisible(tip_));
  Wait(2);
  EXPECT_TRUE(Shown("Reset the board")) << SpyLine(tip_);
  static const Msg kShow[] = {
      {WM_NOTIFY, sent | parent | wparam, TTN_SHOW}, {0}};
  EXPECT_TRUE(Log().Matches(kShow, "shown"));
  // Not in the tool's way: below the pointer, never activated.
  RECT tip, tool;
  GetWindowRect(tip_, &tip);
  GetWindowRect(reset_, &tool);
  EXPECT_GT(tip.top, (tool.top + tool.bottom) / 2);
  EXPECT_EQ(GetActiveWindow(), parent_);
  Wait(5000);
  EXPECT_FALSE(IsWindowVisible(tip_));
  static const Msg kPop[] = {{WM_NOTIFY, sent | parent | wparam, TTN_POP}, {0}};
  EXPECT_TRUE(Log().Matches(kPop, "popped"));

  // Another tool asks its owner for the text; a click hides the tip at once.
  Hover(start_);
  Wait(600);
  EXPECT_TRUE(Shown("Asked")) << SpyLine(tip_);
  bool asked = false;
  for (const Recorded& r : Log().Entries())
    if (r.message == WM_NOTIFY && r.wParam == static_cast<WPARAM>(TTN_GETDISPINFOA) &&
        r.lParam == reinterpret_cast<LPARAM>(start_))
      asked = true;
  EXPECT_TRUE(asked);
  SendMessageA(start_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(start_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(ToolTipTest, DeactivatedItShowsNothing) {
  SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
  Hover(reset_);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_NE(SpyLine(tip_).find("tools=2 active=0"), std::string::npos) << SpyLine(tip_);
  SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
  Hover(start_);
  Hover(reset_);
  Wait(600);
  EXPECT_TRUE(Shown("Reset the board")) << SpyLine(tip_);
  // A removed tool's window is let go of: its own procedure is back.
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = parent_;
  ti.uId = reinterpret_cast<UINT_PTR>(reset_);
  SendMessageA(tip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(IsWindowVisible(tip_));
  WNDCLASSA wc{};
  GetClassInfoA(nullptr, "Button", &wc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(reset_, GWLP_WNDPROC)), wc.lpfnWndProc);
}

}  // namespace
}  // namespace usertest
