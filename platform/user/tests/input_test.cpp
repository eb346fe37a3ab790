// Mouse input and the cursor: WM_SETCURSOR as input is retrieved (parent first, the hit
// code and the mouse message in lParam), DefWindowProc's choice of cursor, capture, and
// disabled windows; the cursor as the display shows it.
#include <vector>

#include "fixture.h"
#include "testing/ui_driver.h"
#include "user/window.h"

namespace usertest {
namespace {

// Moves and clicks an injected mouse over a frame and its child, then checks the recorded
// messages, the current cursor and the cursor on the test display. The child's class carries the
// I-beam while the frame's class has no cursor, so the result tells which window decided. Injected
// input sits in the queue until Pump runs, so the log and the cursor are read after pumping. Tests
// change capture, enabled state and the default procedure, and put them back for the next one.
constexpr const char* kBeamClass = "InputTestBeam";  // records, shows the I-beam over its client area
HWND g_claimingParent = nullptr;                      // answers WM_SETCURSOR itself

// The child's default handling asks its parent first, so TRUE from the frame stops the child from
// setting its own I-beam.
LRESULT CALLBACK ClaimingDefProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETCURSOR && h == g_claimingParent) return TRUE;
  return DefWindowProcA(h, m, w, l);
}

class InputTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = kBeamClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
    frame_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
    // Created directly because Make uses another class. It is not in created_, and is destroyed
    // along with frame_, its parent.
    child_ = CreateWindowExA(0, kBeamClass, "", WS_CHILD | WS_VISIBLE, 20, 20, 80, 40, frame_, nullptr, nullptr, nullptr);
    UiDriver::Foreground(frame_);
    Pump();
    Log().Ignore(WM_NCHITTEST);
    Log().Ignore(WM_MOUSEACTIVATE);
    Log().Ignore(WM_PAINT);
    Log().Ignore(WM_NCPAINT);
    Log().Ignore(WM_ERASEBKGND);
    Log().SetParentWindow(frame_);
  }
  void TearDown() override {
    // The default procedure and the claimed handle outlive the fixture object, so they are reset
    // here, which also covers a test that stopped early.
    SetRecordingDefProc(nullptr);
    g_claimingParent = nullptr;
    UserTest::TearDown();
  }

  // The child is 80 by 40 without a border, so its centre is (40, 20) in client coordinates, the
  // same pair the move test expects in lParam.
  POINT ChildCentre() const {
    POINT p{40, 20};
    ClientToScreen(child_, &p);
    return p;
  }
  void MoveTo(POINT screen) {
    user::InjectMouse(WM_MOUSEMOVE, screen);
    Pump();
  }
  static HCURSOR System(LPCSTR id) { return LoadCursorA(nullptr, id); }

  UiDriver ui_;
  HWND frame_ = nullptr;
  HWND child_ = nullptr;
};

TEST_F(InputTest, SetCursorGoesToTheWindowAndItsParentBeforeTheMouseMessage) {
  SetCursor(System(IDC_ARROW));
  Log().Clear();
  MoveTo(ChildCentre());
  const LPARAM over = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  static const Msg kMove[] = {{WM_SETCURSOR, sent | wparam | lparam, 0, 0},
                              {WM_SETCURSOR, sent | parent | defwinproc | wparam | lparam, 0, 0},
                              {WM_MOUSEMOVE, posted | wparam | lparam, 0, MAKELPARAM(40, 20)},
                              {0}};
  // The child's handle is known only at run time, so the constant table, three messages and the
  // terminator, is copied and then filled in. Both WM_SETCURSOR entries carry the child in wParam,
  // even the one that the parent receives.
  Msg expected[4];
  std::copy(std::begin(kMove), std::end(kMove), expected);
  expected[0].wParam = expected[1].wParam = reinterpret_cast<WPARAM>(child_);
  expected[0].lParam = expected[1].lParam = over;
  EXPECT_TRUE(Log().Matches(expected, "move over a child"));
  EXPECT_EQ(GetCursor(), System(IDC_IBEAM));
  EXPECT_EQ(ui_.Display().Cursor(), System(IDC_IBEAM));

  // A parent that answers TRUE keeps the cursor its own way.
  SetCursor(System(IDC_ARROW));
  g_claimingParent = frame_;
  SetRecordingDefProc(ClaimingDefProc);
  MoveTo(ChildCentre());
  EXPECT_EQ(GetCursor(), System(IDC_ARROW));
  SetRecordingDefProc(nullptr);

  // Captured, the mouse sets no cursor.
  SetCapture(child_);
  Log().Clear();
  MoveTo(ChildCentre());
  static const Msg kCaptured[] = {{WM_MOUSEMOVE, posted}, {0}};
  EXPECT_TRUE(Log().Matches(kCaptured, "captured move"));
  ReleaseCapture();
}

TEST_F(InputTest, DefWindowProcPicksTheCursorByHitCode) {
  RECT wr;
  GetWindowRect(frame_, &wr);
  RECT cr;
  GetClientRect(frame_, &cr);
  POINT clientOrigin{0, 0};
  ClientToScreen(frame_, &clientOrigin);
  // As Make places it, the frame spans (10, 20) to (210, 170), which gives midX 110 and midY 95.
  // The right and bottom edges are exclusive: right - 2 is 208, one pixel in from the last column
  // 209, just as left + 1 is one pixel in from the first.
  const int midY = (wr.top + wr.bottom) / 2, midX = (wr.left + wr.right) / 2;
  struct Case {
    POINT screen;
    LPCSTR cursor;
    const char* where;
  };
  const Case cases[] = {
      {{wr.left + 1, midY}, IDC_SIZEWE, "left border"},
      {{wr.right - 2, midY}, IDC_SIZEWE, "right border"},
      {{midX, wr.bottom - 2}, IDC_SIZENS, "bottom border"},
      {{wr.left + 1, wr.top + 1}, IDC_SIZENWSE, "top-left corner"},
      {{wr.right - 2, wr.bottom - 2}, IDC_SIZENWSE, "bottom-right corner"},
      {{wr.right - 2, wr.top + 1}, IDC_SIZENESW, "top-right corner"},
      {{midX, wr.top + GetSystemMetrics(SM_CYFRAME) + 5}, IDC_ARROW, "caption"},
      {ChildCentre(), IDC_IBEAM, "child's client area (class cursor)"},
  };
  for (const Case& c : cases) {
    // Neighbouring rows can expect the same cursor, so it is cleared first; otherwise a move that
    // set nothing would still pass.
    SetCursor(nullptr);
    MoveTo(c.screen);
    EXPECT_EQ(GetCursor(), System(c.cursor)) << c.where;
    EXPECT_EQ(ui_.Display().Cursor(), System(c.cursor)) << c.where;
  }
  // The frame's own client area: its class has no cursor, so none is set.
  SetCursor(System(IDC_WAIT));
  // Five pixels inside the corner opposite the child, so the point hits the frame itself.
  MoveTo(POINT{clientOrigin.x + cr.right - 5, clientOrigin.y + cr.bottom - 5});
  EXPECT_EQ(GetCursor(), System(IDC_WAIT));
}

TEST_F(InputTest, DisabledWindowsGetOnlySetCursorWithHtErrorAndAPressBeeps) {
  EnableWindow(frame_, FALSE);
  Log().Clear();
  ui_.Click(child_);
  Pump();
  // The click aims at the child, but the disabled frame is what the messages name. HTERROR is -2,
  // which becomes 0xFFFE in the low word of lParam.
  const WPARAM target = reinterpret_cast<WPARAM>(frame_);
  const Msg kRefused[] = {
      {WM_SETCURSOR, sent | parent | wparam | lparam, target, MAKELPARAM(static_cast<WORD>(HTERROR), WM_MOUSEMOVE)},
      {WM_SETCURSOR, sent | parent | wparam | lparam, target, MAKELPARAM(static_cast<WORD>(HTERROR), WM_LBUTTONDOWN)},
      {WM_SETCURSOR, sent | parent | wparam | lparam, target, MAKELPARAM(static_cast<WORD>(HTERROR), WM_LBUTTONUP)},
      {0}};
  EXPECT_TRUE(Log().Matches(kRefused, "click on a disabled window"));
  // The whole click gives one beep, although three WM_SETCURSOR messages are sent.
  EXPECT_EQ(ui_.Display().Beeps(), std::vector<UINT>{0});
  EnableWindow(frame_, TRUE);
}

TEST_F(InputTest, CaptureTakesTheMouseAndDisabledChildrenPassItOn) {
  HWND other = Make(WS_POPUP | WS_VISIBLE);
  // Make would put this popup on top of the frame. Moved, it spans (500, 400) to (600, 500), so
  // the presses at (550, 450) land in its middle.
  SetWindowPos(other, HWND_TOP, 500, 400, 100, 100, SWP_NOACTIVATE);
  UiDriver::Foreground(frame_);
  Pump();
  // Captured: a press over another window comes to the capture, in its client coordinates.
  SetCapture(child_);
  Log().Clear();
  user::InjectMouse(WM_LBUTTONDOWN, POINT{550, 450});
  user::InjectMouse(WM_LBUTTONUP, POINT{550, 450});
  Pump();
  POINT expected{550, 450};
  // The converted point lies far outside the child's 80 by 40 client area; capture delivers it
  // without clipping.
  ScreenToClient(child_, &expected);
  const Msg kCaptured[] = {{WM_LBUTTONDOWN, posted | lparam, 0, MAKELPARAM(expected.x, expected.y)},
                           {WM_LBUTTONUP, posted | lparam, 0, MAKELPARAM(expected.x, expected.y)},
                           {0}};
  EXPECT_TRUE(Log().Matches(kCaptured, "captured press"));
  ReleaseCapture();
  // A disabled child takes no mouse input: its parent gets it, in its own coordinates.
  EnableWindow(child_, FALSE);
  Log().Clear();
  user::InjectMouse(WM_LBUTTONDOWN, ChildCentre());
  Pump();
  POINT inFrame = ChildCentre();
  ScreenToClient(frame_, &inFrame);
  const Msg kToParent[] = {
      {WM_SETCURSOR, sent | parent | wparam | lparam, reinterpret_cast<WPARAM>(frame_),
       MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
      {WM_LBUTTONDOWN, posted | parent | lparam, 0, MAKELPARAM(inFrame.x, inFrame.y)},
      {0}};
  EXPECT_TRUE(Log().Matches(kToParent, "press on a disabled child"));
  // Releases the button so that the press does not stay down after the test.
  user::InjectMouse(WM_LBUTTONUP, ChildCentre());
  EnableWindow(child_, TRUE);
  Pump();
}

TEST_F(InputTest, TheWaitCursorIsWhatTheDisplayShows) {
  HCURSOR wait = System(IDC_WAIT), before = System(IDC_ARROW);
  SetCursor(before);
  // SetCursor returns the cursor it replaces. Nothing is pumped in this test, so the display and
  // the wait state must follow from the call itself.
  EXPECT_EQ(SetCursor(wait), before);
  EXPECT_TRUE(user::IsWaitCursorShown());
  EXPECT_EQ(ui_.Display().Cursor(), wait);
  EXPECT_EQ(SetCursor(before), wait);
  EXPECT_FALSE(user::IsWaitCursorShown());
  EXPECT_EQ(ui_.Display().Cursor(), before);
}

}  // namespace
}  // namespace usertest
