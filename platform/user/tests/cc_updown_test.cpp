// The up-down control: its range and position (32-bit, reversed by default), a buddy
// that shows the position and is read back, the notification sequence of a click and of
// a refused step, arrow keys through the buddy, and the auto-repeat of a held button on
// the virtual clock.
#include <atomic>
#include <thread>

#include "cc_misc_fixture.h"
#include "testing/clock.h"

namespace usertest {
namespace {

class UpDownTest : public MiscCcTest {
 protected:
  // A buddy (any window with a text) and an up-down that takes it as its buddy.
  void MakePair(DWORD style) {
    buddy_ = Control("Static", 0, {20, 20, 120, 42}, 200, "");
    updown_ = Control(UPDOWN_CLASSA, UDS_AUTOBUDDY | style, {0, 0, 16, 22}, 201);
  }
  HWND buddy_ = nullptr;
  HWND updown_ = nullptr;
};

TEST_F(UpDownTest, RangePositionAndBuddyText) {
  HWND plain = Control(UPDOWN_CLASSA, 0, {0, 0, 16, 22}, 300);
  EXPECT_EQ(SendMessageA(plain, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // 100 down to 0
  EXPECT_EQ(SendMessageA(plain, UDM_GETBUDDY, 0, 0), 0);

  MakePair(UDS_SETBUDDYINT | UDS_ALIGNRIGHT);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(updown_, UDM_GETBUDDY, 0, 0)), buddy_);
  // Placed at the buddy's right edge, the buddy narrowed to make room.
  RECT b, u;
  GetWindowRect(buddy_, &b);
  GetWindowRect(updown_, &u);
  EXPECT_EQ(b.right - b.left, 100 - 14);
  EXPECT_EQ(u.left, b.right - 2);
  EXPECT_EQ(u.top, b.top);
  EXPECT_EQ(u.bottom, b.bottom);

  SendMessageA(updown_, UDM_SETRANGE32, 1900, 2411);
  struct Case {
    DWORD style;  // added to the pair's style
    int base;
    int pos;
    const char* text;
  } cases[] = {
      {0, 10, 2000, "2,000"},
      {UDS_NOTHOUSANDS, 10, 2000, "2000"},
      {0, 16, 2048, "0x0800"},
      {0, 10, 5000, "2,411"},  // clamped to the range
  };
  for (const Case& c : cases) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(updown_, GWL_STYLE)) & ~UDS_NOTHOUSANDS;
    SetWindowLongA(updown_, GWL_STYLE, static_cast<LONG>(style | c.style));
    SendMessageA(updown_, UDM_SETBASE, static_cast<WPARAM>(c.base), 0);
    SendMessageA(updown_, UDM_SETPOS32, 0, c.pos);
    EXPECT_EQ(WindowText(buddy_), c.text);
  }
  SendMessageA(updown_, UDM_SETBASE, 10, 0);
  // The buddy's own text is read back; what is not a number in range is an error.
  SetWindowTextA(buddy_, "2,010");
  EXPECT_EQ(SendMessageA(updown_, UDM_GETPOS, 0, 0), MAKELONG(2010, 0));
  SetWindowTextA(buddy_, "twenty");
  BOOL error = FALSE;
  EXPECT_EQ(SendMessageA(updown_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 2010);
  EXPECT_TRUE(error);
  EXPECT_NE(SpyLine(updown_).find("pos=2010 range=1900,2411"), std::string::npos) << SpyLine(updown_);
}

TEST_F(UpDownTest, ClickAsksThenReports) {
  MakePair(UDS_SETBUDDYINT);
  SendMessageA(updown_, UDM_SETRANGE, 0, MAKELONG(23, 0));
  SendMessageA(updown_, UDM_SETPOS, 0, MAKELONG(22, 0));
  Quiet();
  const LPARAM self = reinterpret_cast<LPARAM>(updown_);
  // The upper half steps up: asked, done, reported; the release ends the scroll.
  SendMessageA(updown_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
  SendMessageA(updown_, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
  const Msg kClick[] = {{WM_NOTIFY, sent | parent | wparam | lparam, UDN_DELTAPOS, 201},
                        {WM_VSCROLL, sent | parent | wparam | lparam, MAKEWPARAM(SB_THUMBPOSITION, 23), self},
                        {WM_VSCROLL, sent | parent | wparam | lparam, MAKEWPARAM(SB_ENDSCROLL, 23), self},
                        {0}};
  EXPECT_TRUE(Log().Matches(kClick, "click on the up arrow"));
  EXPECT_EQ(WindowText(buddy_), "23");
  // At the top it stays (no UDS_WRAP); a refused step changes nothing but is reported.
  SendMessageA(updown_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
  SendMessageA(updown_, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
  EXPECT_EQ(SendMessageA(updown_, UDM_GETPOS, 0, 0), 23);
  Log().Clear();
  g_miscVeto = 1;
  SendMessageA(updown_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 18));
  SendMessageA(updown_, WM_LBUTTONUP, 0, MAKELPARAM(8, 18));
  const Msg kRefused[] = {{WM_NOTIFY, sent | parent | wparam, UDN_DELTAPOS},
                          {WM_VSCROLL, sent | parent | wparam, MAKEWPARAM(SB_THUMBPOSITION, 23)},
                          {WM_VSCROLL, sent | parent | wparam, MAKEWPARAM(SB_ENDSCROLL, 23)},
                          {0}};
  EXPECT_TRUE(Log().Matches(kRefused, "refused step"));
  // With UDS_WRAP the top steps round to the bottom.
  g_miscVeto = 0;
  SetWindowLongA(updown_, GWL_STYLE, GetWindowLongA(updown_, GWL_STYLE) | UDS_WRAP);
  SendMessageA(updown_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
  SendMessageA(updown_, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
  EXPECT_EQ(SendMessageA(updown_, UDM_GETPOS, 0, 0), 0);
}

TEST_F(UpDownTest, ArrowKeysOfTheBuddyStepIt) {
  MakePair(UDS_SETBUDDYINT | UDS_ARROWKEYS);
  SendMessageA(updown_, UDM_SETRANGE32, 1, 0x3FF);
  SendMessageA(updown_, UDM_SETBASE, 16, 0);
  SendMessageA(updown_, UDM_SETPOS32, 0, 0x0FF);
  SendMessageA(buddy_, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(WindowText(buddy_), "0x0100");
  SendMessageA(buddy_, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(buddy_, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageA(updown_, UDM_GETPOS32, 0, 0), 0x0FE);
  // Other keys reach the buddy itself; a destroyed up-down lets the buddy go.
  DestroyWindow(updown_);
  SendMessageA(buddy_, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(WindowText(buddy_), "0x00FE");
}

TEST_F(UpDownTest, HeldButtonRepeatsOnTheClock) {
  krt::testing::VirtualClock clock;
  MakePair(UDS_SETBUDDYINT | UDS_NOTHOUSANDS);
  SendMessageA(updown_, UDM_SETRANGE32, 0, 1000);
  Quiet();
  auto steps = [] {
    int n = 0;
    for (const Recorded& r : Log().Entries())
      if (r.message == WM_NOTIFY) ++n;
    return n;
  };
  std::atomic<bool> enough{false};
  std::thread helper([&] {
    clock.AdvanceUntil([&] { return enough.load(); }, 5000);
    PostMessageA(updown_, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
  });
  POINT at{8, 3};
  ClientToScreen(updown_, &at);
  SetCursorPos(at.x, at.y);
  SendMessageA(updown_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    DispatchMessageA(&m);
    if (steps() >= 5) enough = true;
    if (m.message == WM_LBUTTONUP) break;
  }
  helper.join();
  int n = steps();
  EXPECT_GE(n, 5);
  EXPECT_EQ(SendMessageA(updown_, UDM_GETPOS32, 0, 0), n);
  auto entries = Log().Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(LOWORD(entries.back().wParam), SB_ENDSCROLL);
}

}  // namespace
}  // namespace usertest
