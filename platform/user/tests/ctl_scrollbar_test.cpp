// Scroll bars: the scroll-bar API's ranges and clamping, the codes a scroll-bar control
// sends for keys and for the mouse (arrows with auto-repeat on the virtual clock, page
// areas, thumb drags), and window scroll bars that appear and take client space.
#include <atomic>
#include <thread>

#include "fixture.h"
#include "testing/clock.h"
#include "user/controls.h"

namespace usertest {
namespace {

// Parent of the bars under test: collects WM_HSCROLL/WM_VSCROLL codes (and positions) and,
// like a real owner, moves the bar's position for line and page codes.
std::vector<std::pair<int, int>>* g_codes = nullptr;
std::atomic<int> g_lineDowns{0};

LRESULT CALLBACK ScrollParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
    int code = LOWORD(wParam);
    if (g_codes) g_codes->emplace_back(code, static_cast<short>(HIWORD(wParam)));
    HWND bar = reinterpret_cast<HWND>(lParam);
    int which = bar ? SB_CTL : (msg == WM_VSCROLL ? SB_VERT : SB_HORZ);
    HWND target = bar ? bar : hwnd;
    int pos = GetScrollPos(target, which);
    if (code == SB_LINEDOWN) {
      ++g_lineDowns;
      SetScrollPos(target, which, pos + 1, TRUE);
    }
    if (code == SB_PAGEDOWN) SetScrollPos(target, which, pos + 10, TRUE);
    if (code == SB_THUMBPOSITION) SetScrollPos(target, which, static_cast<short>(HIWORD(wParam)), TRUE);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ScrollBarTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ScrollParent;
    wc.lpszClassName = "ScrollTestParent";
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "ScrollTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                              nullptr, nullptr);
    created_.push_back(parent_);
    // A vertical bar 16 wide and 116 high: arrows of 16, a shaft of 84.
    bar_ = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 116, parent_,
                           reinterpret_cast<HMENU>(7), nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 0, 0};
    SetScrollInfo(bar_, SB_CTL, &si, TRUE);
    g_codes = &codes_;
    g_lineDowns = 0;
  }
  void TearDown() override {
    g_codes = nullptr;
    UserTest::TearDown();
  }
  // A press at (x, y) released at (ux, uy): the release is queued first, so the control's
  // mouse loop finds it.
  void Press(int x, int y, int ux, int uy, bool move = false) {
    if (move) PostMessageA(bar_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ux, uy));
    PostMessageA(bar_, WM_LBUTTONUP, 0, MAKELPARAM(ux, uy));
    SendMessageA(bar_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  }
  HWND parent_ = nullptr;
  HWND bar_ = nullptr;
  std::vector<std::pair<int, int>> codes_;
};

using Codes = std::vector<std::pair<int, int>>;

TEST_F(ScrollBarTest, InfoIsClamped) {
  struct Case {
    SCROLLINFO set;
    int min, max, page, pos;
  } cases[] = {
      {{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 500, 0}, 0, 100, 20, 81},  // pos at most max - page + 1
      {{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, -5, 0}, 0, 100, 20, 0},
      {{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 500, 0, 0}, 0, 100, 101, 0},  // page at most the range
      {{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 10, 50, 0, 45, 0}, 10, 50, 20, 31},
  };
  for (const Case& c : cases) {
    SCROLLINFO reset{sizeof reset, SIF_ALL, 0, 100, 20, 0, 0};
    SetScrollInfo(bar_, SB_CTL, &reset, FALSE);
    SetScrollInfo(bar_, SB_CTL, &c.set, FALSE);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar_, SB_CTL, &got));
    EXPECT_EQ(got.nMin, c.min);
    EXPECT_EQ(got.nMax, c.max);
    EXPECT_EQ(static_cast<int>(got.nPage), c.page);
    EXPECT_EQ(got.nPos, c.pos);
  }
  EXPECT_EQ(SetScrollPos(bar_, SB_CTL, 7, FALSE), 31);  // returns the previous position
  int lo = -1, hi = -1;
  GetScrollRange(bar_, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 50);
  // A fresh control's range is empty.
  HWND fresh = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_HORZ, 0, 0, 100, 16, parent_, nullptr, nullptr,
                               nullptr);
  GetScrollRange(fresh, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST_F(ScrollBarTest, KeysSendTheirCodes) {
  EXPECT_EQ(SendMessageA(bar_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  for (UINT vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END})
    SendMessageA(bar_, WM_KEYDOWN, vk, 0);
  SendMessageA(bar_, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(codes_, (Codes{{SB_LINEUP, 0}, {SB_LINEDOWN, 0}, {SB_LINEUP, 0}, {SB_LINEDOWN, 0}, {SB_PAGEUP, 0},
                           {SB_PAGEDOWN, 0}, {SB_TOP, 0}, {SB_BOTTOM, 0}}));
}

TEST_F(ScrollBarTest, MouseOnArrowsPagesAndThumb) {
  // Thumb: 84 * 20 / 101 = 17 pixels at the top of the shaft (16..33) at position 0.
  Press(8, 5, 8, 5);  // top arrow
  Press(8, 110, 8, 110);  // bottom arrow
  EXPECT_EQ(codes_, (Codes{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  codes_.clear();
  Press(8, 90, 8, 90);  // the page area below the thumb
  EXPECT_EQ(codes_, (Codes{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 11);
  codes_.clear();
  // Back at 0, drag the thumb (16..33) down by 33 pixels: 81 * 33 / 67 = 40.
  SetScrollPos(bar_, SB_CTL, 0, TRUE);
  Press(8, 20, 8, 20 + 33, true);
  EXPECT_EQ(codes_, (Codes{{SB_THUMBTRACK, 40}, {SB_THUMBPOSITION, 40}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 40);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsOnTheClock) {
  krt::testing::VirtualClock clock;
  // The mouse loop runs on this thread; a helper moves time and then lets go.
  std::thread helper([&] {
    clock.AdvanceUntil([] { return g_lineDowns.load() >= 4; }, 5000);
    PostMessageA(bar_, WM_LBUTTONUP, 0, MAKELPARAM(8, 110));
  });
  SendMessageA(bar_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 110));
  helper.join();
  ASSERT_GE(codes_.size(), 5u);
  for (size_t i = 0; i + 1 < codes_.size(); ++i) EXPECT_EQ(codes_[i].first, SB_LINEDOWN);
  EXPECT_EQ(codes_.back().first, SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, WindowBarsAppearWhenNeededAndTakeClientSpace) {
  HWND w = CreateWindowExA(0, "ScrollTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  created_.push_back(w);
  RECT rc;
  GetClientRect(w, &rc);
  EXPECT_EQ(rc.right, 200);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &rc);
  EXPECT_EQ(rc.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  // A press on the bar's lower arrow (non-client) scrolls the window itself.
  POINT arrow{200 - 4, 100 - 4};
  PostMessageA(w, WM_LBUTTONUP, 0, 0);
  SendMessageA(w, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(arrow.x, arrow.y));
  EXPECT_EQ(codes_, (Codes{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 1);
  // A page as large as the range hides the bar, unless told to disable it instead.
  si.nPage = 100;
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  ShowScrollBar(w, SB_VERT, FALSE);
  GetClientRect(w, &rc);
  EXPECT_EQ(rc.right, 200);
}

}  // namespace
}  // namespace usertest
