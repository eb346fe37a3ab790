// Message sequences of the window core: painting (update regions from real regions, the
// order of WM_PAINT, WM_NCPAINT and WM_ERASEBKGND between a parent and its child),
// position changes (SetWindowPos, ShowWindow's states), and TranslateMessage's characters
// on a US keyboard.
#include <string>
#include <vector>

#include "fixture.h"
#include "gdi/surface.h"
#include "testing/ui_driver.h"
#include "user/window.h"

namespace usertest {
namespace {

// The L is checked at each stage: as the update region, as the clip of the paint DC, and as the
// part ValidateRgn removes. A version that kept only bounding rectangles would pass the
// GetUpdateRect checks but fail at (30, 30).
TEST_F(UserTest, InvalidateRgnKeepsTheRegionsShape) {
  HWND w = Make(WS_POPUP | WS_VISIBLE);
  // A new visible window starts out wholly invalid. Unless that is painted first, (30, 30) would
  // already be in the update region.
  Pump();
  // Regions leave out their right and bottom edges, so `top` covers y 0 to 9 and `foot` starts at
  // y 10: they touch without overlapping. `l` starts empty because CombineRgn needs an existing
  // region to write into.
  HRGN top = CreateRectRgn(0, 0, 60, 10), foot = CreateRectRgn(0, 10, 10, 60), l = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(l, top, foot, RGN_OR);
  ASSERT_TRUE(InvalidateRgn(w, l, FALSE));
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  // A plain rectangle would be reported as SIMPLEREGION, so COMPLEXREGION already shows that the
  // shape was kept.
  EXPECT_EQ(GetUpdateRgn(w, update, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(update, 55, 5));
  EXPECT_TRUE(PtInRegion(update, 5, 55));
  EXPECT_FALSE(PtInRegion(update, 30, 30));  // the corner the L leaves out
  RECT box;
  // The bounding box takes its right edge from `top` and its bottom edge from `foot`, so it is 60
  // x 60 although the region is not.
  ASSERT_TRUE(GetUpdateRect(w, &box, FALSE));
  EXPECT_EQ(box.right, 60);
  EXPECT_EQ(box.bottom, 60);
  // Painting is clipped to the L itself.
  PAINTSTRUCT ps;
  // BeginPaint turns the update region into the DC's clip and validates the window, which is why
  // the region reads NULLREGION after EndPaint.
  HDC dc = BeginPaint(w, &ps);
  ASSERT_TRUE(dc);
  EXPECT_TRUE(PtVisible(dc, 5, 55));
  EXPECT_FALSE(PtVisible(dc, 30, 30));
  EndPaint(w, &ps);
  EXPECT_EQ(GetUpdateRgn(w, update, FALSE), NULLREGION);
  // ValidateRgn takes a part away, leaving the rest.
  InvalidateRect(w, nullptr, FALSE);
  // With the whole client area invalid, taking the L away reverses the earlier answers: (30, 30)
  // is now in the region and (5, 55) is out.
  ValidateRgn(w, l);
  EXPECT_EQ(GetUpdateRgn(w, update, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(update, 30, 30));
  EXPECT_FALSE(PtInRegion(update, 5, 55));
  ValidateRect(w, nullptr);
  // InvalidateRgn and ValidateRgn do not take ownership of the region they are given, so the test
  // still has to delete all four.
  for (HRGN r : {top, foot, l, update}) DeleteObject(r);
}

TEST_F(UserTest, PaintComesToTheParentBeforeItsChildWithFrameAndBackgroundInside) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, top, 7);
  // The first paint must be over before the log starts watching, or its messages would stand in
  // front of the expected ones.
  Pump();
  Log().Watch(top);
  Log().Watch(child);
  Log().SetParentWindow(top);
  Log().Clear();
  // Through the queue: the parent's WM_PAINT first; BeginPaint sends the frame and the
  // background before the procedure paints.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  Pump();
  // Entries marked `parent` belong to `top`, the rest to `child`, and {0} ends the list. Only
  // WM_PAINT comes from the queue; the frame and background messages are sent while that paint is
  // being handled.
  static const Msg kQueued[] = {{WM_PAINT, posted | parent},
                                {WM_NCPAINT, sent | parent | defwinproc},
                                {WM_ERASEBKGND, sent | parent | defwinproc},
                                {WM_PAINT, posted},
                                {WM_NCPAINT, sent | defwinproc},
                                {WM_ERASEBKGND, sent | defwinproc},
                                {0}};
  EXPECT_TRUE(Log().Matches(kQueued, "painting through the queue"));
  // RDW_UPDATENOW paints at once, the parent and then its child. Without RDW_FRAME the
  // parent keeps its frame; the child's border lies in the parent's invalid client area,
  // so the child's frame is painted again.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // The call before this one only marks the areas. This one sends WM_PAINT directly, so the list
  // has `sent` where the queued one has `posted`, and no Pump is needed.
  RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  static const Msg kNow[] = {{WM_PAINT, sent | parent},
                             {WM_ERASEBKGND, sent | parent | defwinproc},
                             {WM_PAINT, sent},
                             {WM_NCPAINT, sent | defwinproc},
                             {WM_ERASEBKGND, sent | defwinproc},
                             {0}};
  // The log is not cleared between the three lists, so the test relies on Matches leaving it empty
  // for the next one.
  EXPECT_TRUE(Log().Matches(kNow, "painting now"));
  // Without RDW_ERASE there is no background to erase.
  InvalidateRect(child, nullptr, FALSE);
  // UpdateWindow sends WM_PAINT past the queue. Only the child's client area was invalidated, so
  // its frame is not repainted either.
  UpdateWindow(child);
  static const Msg kNoErase[] = {{WM_PAINT, sent}, {0}};
  EXPECT_TRUE(Log().Matches(kNoErase, "no erase"));
}

TEST_F(UserTest, WhatAWindowUncoversIsRepaintedOnTheWindowsBeneath) {
  // Siblings: `upper` lies over part of `lower` (both 200 x 150, 50 apart); moving `upper`
  // away or hiding it leaves exactly that part invalid on `lower`, though their parent
  // clips its children.
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  SetWindowPos(top, nullptr, 0, 0, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND lower = Make(WS_CHILD | WS_VISIBLE, top, 1), upper = Make(WS_CHILD | WS_VISIBLE, top, 2);
  SetWindowPos(lower, HWND_BOTTOM, 10, 20, 200, 150, SWP_NOACTIVATE);
  struct Case {
    const char* what;
    UINT flags;
    // In lower's client coordinates: `upper` at (60, 70) over `lower` at (10, 20) starts at 60 -
    // 10 = 50 and 70 - 20 = 50. It reaches past lower's right and bottom edges, so the overlap
    // ends at lower's own size, 200 x 150.
    RECT expected;  // lower's update rectangle
  } cases[] = {{"moved away", SWP_NOSIZE | SWP_NOZORDER, {50, 50, 200, 150}},
               {"hidden", SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {50, 50, 200, 150}}};
  for (const Case& c : cases) {
    // Puts `upper` back over `lower` and shows it, since the previous case left it elsewhere. Pump
    // then paints everything, so whatever is invalid later comes from the step under test.
    SetWindowPos(upper, HWND_TOP, 60, 70, 200, 150, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Pump();
    RECT none;
    ASSERT_FALSE(GetUpdateRect(lower, &none, FALSE)) << c.what;
    // One call serves both cases because the flags choose which arguments count. When moving, x =
    // 400 is beyond lower's right edge at 210, so the whole overlap is uncovered, and SWP_NOSIZE
    // discards the zero size. When hiding, SWP_NOMOVE discards the position too.
    SetWindowPos(upper, nullptr, 400, 70, 0, 0, c.flags | SWP_NOACTIVATE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(lower, &update, FALSE)) << c.what;
    EXPECT_EQ(update.left, c.expected.left) << c.what;
    EXPECT_EQ(update.top, c.expected.top) << c.what;
    EXPECT_EQ(update.right, c.expected.right) << c.what;
    EXPECT_EQ(update.bottom, c.expected.bottom) << c.what;
  }
  // Top-level windows: a popup over another uncovers its part of it when it hides.
  HWND back = Make(WS_POPUP | WS_VISIBLE), front = Make(WS_POPUP | WS_VISIBLE);
  SetWindowPos(back, nullptr, 100, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(front, HWND_TOP, 150, 120, 100, 50, SWP_NOACTIVATE);
  Pump();
  RECT none;
  ASSERT_FALSE(GetUpdateRect(back, &none, FALSE));
  SetWindowPos(front, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(back, &update, FALSE));
  // `front` lies wholly inside `back`, so the update is front's full rectangle in back's
  // coordinates: 150 - 100 = 50 and 120 - 100 = 20, then 50 + 100 = 150 and 20 + 50 = 70.
  EXPECT_EQ(update.left, 50);
  EXPECT_EQ(update.top, 20);
  EXPECT_EQ(update.right, 150);
  EXPECT_EQ(update.bottom, 70);
}

TEST_F(UserTest, TheFrameShowsItsCaptionActiveOrInactive) {
  UiDriver ui;
  HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, "First");
  HWND b = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, "Second");
  // Surface pixels are 0x00RRGGBB.
  auto sys = [](int index) {
    // A COLORREF keeps red in the low byte, so red and blue change places: RGB(0, 0, 128) is
    // 0x00800000 as a COLORREF and 0x00000080 as a pixel.
    const COLORREF c = GetSysColor(index);
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
  };
  auto captionPixel = [](HWND w) {
    // Activation may leave the caption waiting to be painted, so any pending paint is carried out
    // before the pixel is read.
    UpdateWindow(w);
    const int inset = GetSystemMetrics(SM_CXFRAME);
    return user::WindowSurface(w)->Pixel(inset + 40, inset + 3);
  };
  SetActiveWindow(a);
  EXPECT_EQ(captionPixel(a), sys(COLOR_ACTIVECAPTION));
  EXPECT_EQ(captionPixel(b), sys(COLOR_INACTIVECAPTION));
  auto surface = user::WindowSurface(b);
  // Drops what was drawn so far, so that finding "Second" below proves the title was drawn again
  // on activation.
  surface->ClearDisplayList();
  SetActiveWindow(b);
  EXPECT_EQ(captionPixel(a), sys(COLOR_INACTIVECAPTION));
  EXPECT_EQ(captionPixel(b), sys(COLOR_ACTIVECAPTION));
  bool title = false;
  for (const gdi::DrawRecord& r : surface->DisplayList()) title = title || r.text == "Second";
  EXPECT_TRUE(title);
  // The raised outer edge: light at the top-left corner, dark at the bottom-right.
  RECT wr;
  GetWindowRect(b, &wr);
  EXPECT_EQ(surface->Pixel(1, 1), sys(COLOR_3DHILIGHT));
  // The surface is indexed from the window's corner while GetWindowRect gives screen coordinates,
  // hence the differences. The right and bottom edges are exclusive, so the last pixel is at width
  // - 1 and height - 1.
  EXPECT_EQ(surface->Pixel(wr.right - wr.left - 1, wr.bottom - wr.top - 1), sys(COLOR_3DDKSHADOW));
}

TEST_F(UserTest, SetWindowPosSendsWhatChanged) {
  HWND parent = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, parent, 3);
  Pump();
  Log().Watch(child);
  struct Case {
    int x, y, cx, cy;
    UINT flags;
    std::vector<Msg> expected;
    const char* what;
  };
  const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
  // The cases run in order on the same child, each starting from the rectangle the last one left,
  // so every move or size has to differ from the one before. WM_MOVE and WM_SIZE carry
  // `defwinproc` because DefWindowProc sends them while handling WM_WINDOWPOSCHANGED. The last
  // case changes no geometry, yet SWP_FRAMECHANGED still forces WM_NCCALCSIZE.
  const Case cases[] = {
      {30, 40, 0, 0, keep | SWP_NOSIZE,
       {{WM_WINDOWPOSCHANGING, sent}, {WM_WINDOWPOSCHANGED, sent}, {WM_MOVE, sent | defwinproc | lparam, 0,
        MAKELPARAM(30, 40)}},
       "move"},
      {0, 0, 120, 70, keep | SWP_NOMOVE,
       {{WM_WINDOWPOSCHANGING, sent},
        {WM_NCCALCSIZE, sent | wparam, TRUE},
        {WM_WINDOWPOSCHANGED, sent},
        {WM_SIZE, sent | defwinproc | wparam | lparam, SIZE_RESTORED, MAKELPARAM(120, 70)}},
       "size"},
      {5, 6, 50, 60, keep,
       {{WM_WINDOWPOSCHANGING, sent},
        {WM_NCCALCSIZE, sent | wparam, TRUE},
        {WM_WINDOWPOSCHANGED, sent},
        {WM_MOVE, sent | defwinproc | lparam, 0, MAKELPARAM(5, 6)},
        {WM_SIZE, sent | defwinproc | wparam | lparam, SIZE_RESTORED, MAKELPARAM(50, 60)}},
       "move and size"},
      {0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED,
       {{WM_WINDOWPOSCHANGING, sent}, {WM_NCCALCSIZE, sent | wparam, TRUE}, {WM_WINDOWPOSCHANGED, sent}},
       "frame changed"},
  };
  for (const Case& c : cases) {
    Log().Clear();
    ASSERT_TRUE(SetWindowPos(child, nullptr, c.x, c.y, c.cx, c.cy, c.flags)) << c.what;
    // The table is const and its lists have no end mark, so a copy gets the {0} that Matches stops
    // at.
    std::vector<Msg> expected = c.expected;
    expected.push_back({0});
    EXPECT_TRUE(Log().Matches(expected.data(), c.what));
  }
  RECT r;
  GetWindowRect(child, &r);
  // Converts the rectangle as two points from screen to parent client coordinates, the ones
  // SetWindowPos takes for a child. The third case set the final 5, 6, 50 x 60.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.bottom - r.top, 60);
}

TEST_F(UserTest, MinimizeMaximizeAndRestoreReportTheirStates) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  Log().Watch(w);
  // Showing, activating and painting send many other messages. With these ignored, each state
  // change can be compared as a single WM_SIZE.
  for (UINT m : {WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_NCPAINT,
                 WM_ERASEBKGND, WM_PAINT, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS,
                 WM_SHOWWINDOW, WM_GETTEXT, WM_GETICON, WM_SYNCPAINT, WM_QUERYOPEN})
    Log().Ignore(m);
  struct Case {
    int show;
    WPARAM sizeKind;
    BOOL iconic, zoomed;
  };
  // Order matters: each SW_RESTORE undoes the row above it. The window is minimized from its
  // normal state, so the last restore gives SIZE_RESTORED and not SIZE_MAXIMIZED.
  const Case cases[] = {{SW_MAXIMIZE, SIZE_MAXIMIZED, FALSE, TRUE},
                        {SW_RESTORE, SIZE_RESTORED, FALSE, FALSE},
                        {SW_MINIMIZE, SIZE_MINIMIZED, TRUE, FALSE},
                        {SW_RESTORE, SIZE_RESTORED, FALSE, FALSE}};
  RECT normal;
  GetWindowRect(w, &normal);
  for (const Case& c : cases) {
    Log().Clear();
    ShowWindow(w, c.show);
    const Msg expected[] = {{WM_SIZE, sent | defwinproc | wparam, c.sizeKind}, {0}};
    EXPECT_TRUE(Log().Matches(expected, "show state")) << c.show;
    EXPECT_EQ(IsIconic(w), c.iconic) << c.show;
    EXPECT_EQ(IsZoomed(w), c.zoomed) << c.show;
  }
  // Restored, the window is back where it was, as the placement says.
  RECT now;
  GetWindowRect(w, &now);
  EXPECT_TRUE(EqualRect(&now, &normal));
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ASSERT_TRUE(GetWindowPlacement(w, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(wp.rcNormalPosition.left, normal.left);
}

TEST_F(UserTest, TranslateMessageMakesTheCharactersOfAUsKeyboard) {
  UiDriver ui;
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Keys go to the focus window of the foreground thread, so both are set before any key is
  // pressed.
  UiDriver::Foreground(w);
  SetFocus(w);
  Pump();
  struct Case {
    UINT vk;
    unsigned mods;
    bool caps;
    std::string chars;  // WM_CHAR, or WM_SYSCHAR with Alt
  };
  const unsigned S = UiDriver::kShift, C = UiDriver::kControl, A = UiDriver::kAlt;
  // Caps Lock reverses Shift for letters only: with both, 'A' gives "a" while '9' still gives "(".
  // Control keeps the low five bits of a letter or bracket, so 'C' (0x43) gives 0x03 and '['
  // (0x5B) gives 0x1B. An empty string means the key makes no character.
  const Case cases[] = {
      {'A', 0, false, "a"},          {'A', S, false, "A"},          {'A', 0, true, "A"},
      {'A', S, true, "a"},           {'1', 0, false, "1"},          {'1', S, false, "!"},
      {'2', S, false, "@"},          {'9', S, true, "("},           {VK_OEM_1, 0, false, ";"},
      {VK_OEM_1, S, false, ":"},     {VK_OEM_PLUS, 0, false, "="},  {VK_OEM_PLUS, S, false, "+"},
      {VK_OEM_COMMA, S, false, "<"}, {VK_OEM_MINUS, S, false, "_"}, {VK_OEM_PERIOD, 0, false, "."},
      {VK_OEM_2, S, false, "?"},     {VK_OEM_3, 0, false, "`"},     {VK_OEM_3, S, false, "~"},
      {VK_OEM_4, 0, false, "["},     {VK_OEM_5, S, false, "|"},     {VK_OEM_6, S, false, "}"},
      {VK_OEM_7, 0, false, "'"},     {VK_OEM_7, S, false, "\""},    {VK_SPACE, 0, false, " "},
      {VK_RETURN, 0, false, "\r"},   {VK_BACK, 0, false, "\b"},     {VK_TAB, 0, false, "\t"},
      {VK_ESCAPE, 0, false, "\x1b"}, {VK_NUMPAD7, 0, false, "7"},   {VK_MULTIPLY, 0, false, "*"},
      {VK_DECIMAL, 0, false, "."},   {VK_DIVIDE, 0, false, "/"},    {'C', C, false, "\x03"},
      {VK_OEM_4, C, false, "\x1b"},  {VK_RETURN, C, false, "\n"},   {VK_BACK, C, false, "\x7f"},
      {VK_F1, 0, false, ""},         {VK_LEFT, 0, false, ""},       {'1', C, false, ""},
      {'X', A, false, "x"},
  };
  for (const Case& c : cases) {
    // Caps Lock is a toggle, so it is pressed again afterwards to leave it off for the next case.
    // Both presses come before the loop below, so the expected characters depend on key state that
    // follows each message as it is retrieved.
    if (c.caps) ui.Press(VK_CAPITAL);
    ui.Press(c.vk, c.mods);
    if (c.caps) ui.Press(VK_CAPITAL);
    Log().Clear();
    MSG m;
    // TranslateMessage posts the character to the queue, so this same loop picks it up on a later
    // turn and ends once nothing is left.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      if (m.message != WM_SYSKEYUP && m.message != WM_SYSKEYDOWN && m.message != WM_SYSCHAR) DispatchMessageA(&m);
      else RecordMessage(m.hwnd, m.message, m.wParam, m.lParam);  // no menu loop for Alt+X
    }
    std::string chars;
    // The key messages are in the log as well; only the characters are gathered, in the order they
    // came.
    for (const Recorded& r : Log().Entries())
      if (r.message == WM_CHAR || r.message == WM_SYSCHAR) chars += static_cast<char>(r.wParam);
    EXPECT_EQ(chars, c.chars) << "vk " << c.vk << " mods " << c.mods << " caps " << c.caps;
  }
}

}  // namespace
}  // namespace usertest
