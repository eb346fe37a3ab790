// The Static control: notifications with and without SS_NOTIFY, hit testing, images, and
// its classic look.
#include <memory>

#include "fixture.h"
#include "gdi/surface.h"
#include "user/controls.h"
#include "user/spy.h"
#include "user/test_driver.h"
#include "user/window.h"

namespace usertest {
namespace {

// Creates Static controls through the window API and checks what they answer, what they tell their
// parent and what they paint. The fixture makes one parent window whose messages land in a shared
// log; Static() puts a child with the id below on it, and Notes() picks that child's WM_COMMAND
// codes out of the log and empties it. A test that counts notifications therefore has to clear the
// log after creation and before the actions it judges. The drawing test uses its own top-level
// window and a test display driver, and reads the painted surface instead of the log.
constexpr int kId = 200;

class StaticTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    parent_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // A static asks its parent for colours when it paints, so leaving this out keeps the log
    // independent of how often painting happens.
    Log().Ignore(WM_CTLCOLORSTATIC);
  }
  // The rectangle holds edges in the parent's client area, not a size: the default gives a control
  // of 100 by 20 pixels. A null parent stands for parent_.
  HWND Static(DWORD style, const char* text = "Text", HWND parent = nullptr, RECT r = {10, 10, 110, 30}) {
    HWND h = CreateWindowExA(0, "Static", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent ? parent : parent_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_NE(h, nullptr);
    return h;
  }
  // The WM_COMMAND notifications the parent got since the last call.
  std::vector<WORD> Notes() {
    std::vector<WORD> codes;
    for (const Recorded& r : Log().Entries())
      if (r.hwnd == parent_ && r.message == WM_COMMAND && LOWORD(r.wParam) == kId) codes.push_back(HIWORD(r.wParam));
    Log().Clear();
    return codes;
  }
  HWND parent_ = nullptr;
};

TEST_F(StaticTest, NotifiesOnlyWithSsNotify) {
  // The notes are compared as a whole, so their order counts as well as their presence.
  struct Case {
    DWORD style;
    LRESULT hit;
    std::vector<WORD> notes;
  } cases[] = {
      {SS_LEFT, HTTRANSPARENT, {}},
      {SS_LEFT | SS_NOTIFY, HTCLIENT, {STN_CLICKED, STN_DBLCLK, STN_DISABLE, STN_ENABLE}},
      {SS_BLACKFRAME | SS_NOTIFY, HTCLIENT, {STN_CLICKED, STN_DBLCLK, STN_DISABLE, STN_ENABLE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND s = Static(c.style);
    EXPECT_EQ(SendMessageA(s, WM_NCHITTEST, 0, MAKELPARAM(15, 15)), c.hit);
    EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // Whatever creation left in the queue is handled first and then dropped, so that Notes() sees
    // just the actions below.
    Pump();
    Log().Clear();
    // Sent straight to the control, these bypass hit testing. The plain static gets them too,
    // although it answers HTTRANSPARENT, so its empty list is due to the missing SS_NOTIFY and not
    // to mouse routing.
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    SendMessageA(s, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    EnableWindow(s, FALSE);
    EnableWindow(s, TRUE);
    // Programmatic text and image changes notify nobody.
    SetWindowTextA(s, "Other");
    EXPECT_EQ(Notes(), c.notes);
    DestroyWindow(s);
  }
}

TEST_F(StaticTest, ImagesOfTheRightKindOnly) {
  HWND pic = Static(SS_BITMAP, "");
  HWND text = Static(SS_LEFT, "x");
  HBITMAP bmp = CreateBitmap(20, 12, 1, 32, nullptr);
  EXPECT_EQ(SendMessageA(text, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(SendMessageA(text, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  // This 0 means the wrong kind was refused. The 0 on the next call means there was no earlier
  // image, and STM_GETIMAGE then shows that the bitmap was taken.
  EXPECT_EQ(SendMessageA(pic, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(SendMessageA(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(SendMessageA(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  // A bitmap static takes the bitmap's size; a centred one keeps its own.
  RECT rc;
  GetClientRect(pic, &rc);
  EXPECT_EQ(rc.right, 20);
  EXPECT_EQ(rc.bottom, 12);
  HWND centred = Static(SS_BITMAP | SS_CENTERIMAGE, "");
  SendMessageA(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
  GetClientRect(centred, &rc);
  // The default rectangle runs from 10 to 110, so the width is still 100 and not the bitmap's 20.
  EXPECT_EQ(rc.right, 100);
  std::string dump = user::SpyDump();
  EXPECT_NE(dump.find("image=bitmap:"), std::string::npos) << dump;
  // Setting a null image hands back the old handle. The test still owns the bitmap and deletes it
  // after one control has released it and the other is destroyed.
  EXPECT_EQ(SendMessageA(pic, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  DestroyWindow(centred);
  DeleteObject(bmp);
}

// The classic look: parent-chosen colours for text, system colours for rectangles and
// frames, the text through DrawText with the alignment and ellipsis the style asks for.
TEST_F(StaticTest, ClassicLook) {
  auto driver = std::make_shared<user::TestDriver>();
  auto previous = user::SetDisplayDriver(driver);
  HWND top = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 240, 120, nullptr, nullptr, nullptr,
                             nullptr);
  created_.push_back(top);
  Static(SS_BLACKRECT, "", top, {10, 10, 30, 30});
  Static(SS_GRAYFRAME, "", top, {40, 10, 60, 30});
  Static(SS_ETCHEDHORZ, "", top, {70, 10, 130, 12});
  Static(SS_CENTER | SS_ENDELLIPSIS, "Centred", top, {10, 50, 230, 70});
  UpdateWindow(top);
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->PixelColor(20, 20), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(surface->PixelColor(40, 10), GetSysColor(COLOR_3DSHADOW));
  // Right and bottom edges are exclusive, so a frame from (40, 10) to (60, 30) has its last pixel
  // at (59, 29).
  EXPECT_EQ(surface->PixelColor(59, 29), GetSysColor(COLOR_3DSHADOW));
  EXPECT_NE(surface->PixelColor(50, 20), GetSysColor(COLOR_3DSHADOW));  // a frame is hollow
  // The etched line is two pixels high, rows 10 and 11: shadow above, highlight below.
  EXPECT_EQ(surface->PixelColor(80, 10), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(surface->PixelColor(80, 11), GetSysColor(COLOR_3DHIGHLIGHT));
  bool text = false;
  // The size check guards args[4], where the format flags are. The three wanted flags must all be
  // set, while further flags are allowed.
  for (const gdi::DrawRecord& r : surface->DisplayList())
    if (r.op == "DrawText" && r.text == "Centred" && r.args.size() >= 5 &&
        (r.args[4] & (DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS)) == (DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS))
      text = true;
  EXPECT_TRUE(text);
  user::SetDisplayDriver(previous);
}

}  // namespace
}  // namespace usertest
