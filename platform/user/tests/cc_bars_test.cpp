// Progress bar, trackbar and status bar: their values and ranges, the notifications a
// trackbar sends for keys and the mouse (and that programmatic changes send none), a
// status bar's parts and placement, and the pixels the bars draw.
#include "cc_misc_fixture.h"
#include "testing/clock.h"

namespace usertest {
namespace {

using BarsTest = MiscCcTest;

// Runs one progress bar through its messages in sequence, so each step starts from the position
// the last one left. Reordering or inserting a row in the table means recomputing the rows after
// it.
TEST_F(BarsTest, ProgressRangeStepsAndWraps) {
  HWND p = Control(PROGRESS_CLASSA, 0, {10, 10, 210, 30});
  Quiet();
  // Setters answer with the value they replace: this range call returns the starting range 0 to
  // 100, and the step call below returns the starting step of 10.
  EXPECT_EQ(SendMessageA(p, PBM_SETRANGE, 0, MAKELPARAM(0, 99)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageA(p, PBM_SETSTEP, 5, 0), 10);
  struct Case {
    UINT msg;
    WPARAM wParam;
    LRESULT ret;
    int pos;
  } cases[] = {
      {PBM_SETPOS, 90, 0, 90},      {PBM_STEPIT, 0, 90, 95},      {PBM_STEPIT, 0, 95, 1},  // past 99: over again
      {PBM_DELTAPOS, 500, 1, 99},   {PBM_SETPOS, static_cast<WPARAM>(-5), 99, 0},  // clamped both ways
  };
  // Here `ret` is the position before the message and `pos` the one after it. The third row shows
  // how a step wraps: 95 + 5 = 100 is past 99, and the excess is taken modulo the span 99 - 0,
  // which gives 1 and not 0. PBM_DELTAPOS and PBM_SETPOS stop at the ends instead: 1 + 500 becomes
  // 99 and -5 becomes 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    EXPECT_EQ(SendMessageA(p, c.msg, c.wParam, 0), c.ret);
    EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), c.pos);
  }
  // A 32-bit range, read back both ways.
  SendMessageA(p, PBM_SETRANGE32, static_cast<WPARAM>(-100000), 100000);
  PBRANGE r{};
  // With TRUE the return value is the low limit, while the structure receives the limits too, so
  // one call checks the low end through the result and the high end through `r`.
  EXPECT_EQ(SendMessageA(p, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), -100000);
  EXPECT_EQ(r.iHigh, 100000);
  // An empty range has nowhere to step to (and no division by its size).
  SendMessageA(p, PBM_SETRANGE32, 7, 7);
  // The range 7 to 7 has already pulled the position to 7. The step of 5 has to leave it there,
  // where a modulo by the span would divide by zero.
  SendMessageA(p, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 7);
  // A list that holds only the terminator matches only when nothing was recorded since Quiet().
  static const Msg kNothing[] = {{0}};
  EXPECT_TRUE(Log().Matches(kNothing, "a progress bar tells its parent nothing"));
  EXPECT_NE(SpyLine(p).find("range=7,7 pos=7"), std::string::npos) << SpyLine(p);
}

TEST_F(BarsTest, ProgressDrawsBlocksUpToItsPosition) {
  UseTestDisplay();
  HWND p = Control(PROGRESS_CLASSA, 0, {10, 10, 212, 32});  // client 202 x 22: inside 200 x 20
  SendMessageA(p, PBM_SETPOS, 50, 0);
  UpdateWindow(parent_);
  auto surface = user::WindowSurface(parent_);
  ASSERT_TRUE(surface);
  // Blocks of 13 (two thirds of 20) every 15 pixels, over the first 100 pixels.
  std::vector<RECT> blocks;
  // Bounds are in the parent's coordinates: the bar starts at 10 and its one-pixel edge puts the
  // first block at 11. Filtering by the highlight colour leaves out background fills.
  for (const gdi::DrawRecord& r : Drawn(parent_, "FillRect"))
    if (r.color == GetSysColor(COLOR_HIGHLIGHT)) blocks.push_back(r.bounds);
  // Position 50 of 100 fills 100 of the 200 pixels, from 11 to 111. Blocks start at 11, 26, 41,
  // 56, 71, 86 and 101, which makes seven; the last would end at 114 and is cut to 111.
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_EQ(blocks[0].left, 11);
  EXPECT_EQ(blocks[0].right, 24);
  EXPECT_EQ(blocks[1].left, 26);
  EXPECT_EQ(blocks.back().right, 111);
  // RECT's right and bottom are exclusive, so the last painted pixel of a block is at right - 1,
  // bottom - 1. By the same rule pixel 24 below is already in the gap between 24 and 26.
  for (const RECT& b : blocks) {
    EXPECT_EQ(surface->PixelColor(b.left, b.top), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(surface->PixelColor(b.right - 1, b.bottom - 1), GetSysColor(COLOR_HIGHLIGHT));
  }
  EXPECT_EQ(surface->PixelColor(24, 20), GetSysColor(COLOR_3DFACE));   // a gap
  EXPECT_EQ(surface->PixelColor(150, 20), GetSysColor(COLOR_3DFACE));  // not yet filled
}

class TrackbarTest : public MiscCcTest {
 protected:
  HWND Trackbar(DWORD style = 0) { return Control(TRACKBAR_CLASSA, style, {10, 10, 230, 40}); }
};

TEST_F(TrackbarTest, NegativeRangeMovedByKeys) {
  HWND t = Trackbar(TBS_NOTICKS);
  // TBM_SETRANGE packs both limits into 16-bit halves, so the control has to sign-extend them;
  // otherwise -2048 would read back as 63488.
  SendMessageA(t, TBM_SETRANGE, TRUE, MAKELONG(-2048, 2047));
  EXPECT_EQ(SendMessageA(t, TBM_GETRANGEMIN, 0, 0), -2048);
  EXPECT_EQ(SendMessageA(t, TBM_GETRANGEMAX, 0, 0), 2047);
  SendMessageA(t, TBM_SETPOS, TRUE, 0);
  Quiet();
  const LPARAM self = reinterpret_cast<LPARAM>(t);
  struct Case {
    UINT key;
    int pos;
    WPARAM code;
  } cases[] = {
      {VK_RIGHT, 1, TB_LINEDOWN},   {VK_LEFT, 0, TB_LINEUP},     {VK_PRIOR, -20, TB_PAGEUP},
      {VK_NEXT, 0, TB_PAGEDOWN},    {VK_HOME, -2048, TB_TOP},    {VK_UP, -2048, TB_LINEUP},  // stays at the end
      {VK_END, 2047, TB_BOTTOM},    {VK_DOWN, 2047, TB_LINEDOWN},
  };
  // The rows form one walk that starts at 0: right to 1, left to 0, a page of 20 back to -20, a
  // page forward to 0, then the two ends. VK_UP at -2048 and VK_DOWN at 2047 move nothing but
  // still send their scroll code. The log is not cleared between rows, so each expected list
  // relies on Matches having used up the previous key's messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SendMessageA(t, WM_KEYDOWN, c.key, 0);
    // TB_ENDTRACK comes from the key's release. The vertical case further down sends no WM_KEYUP
    // and therefore expects a single message.
    SendMessageA(t, WM_KEYUP, c.key, 0xC0000001);
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), c.pos);
    const Msg expected[] = {{WM_HSCROLL, sent | parent | wparam | lparam, c.code, self},
                            {WM_HSCROLL, sent | parent | wparam | lparam, TB_ENDTRACK, self},
                            {0}};
    EXPECT_TRUE(Log().Matches(expected, "key"));
  }
  // Programmatic moves notify nobody; a vertical trackbar reports WM_VSCROLL.
  SendMessageA(t, TBM_SETPOS, TRUE, 5);
  // The single-limit setters take the whole LPARAM rather than a packed half. Position 5 lies
  // inside the widened range, so it survives, as the spy line at the end confirms.
  SendMessageA(t, TBM_SETRANGEMIN, TRUE, -32768);
  static const Msg kNothing[] = {{0}};
  EXPECT_TRUE(Log().Matches(kNothing, "TBM_SETPOS"));
  HWND v = Control(TRACKBAR_CLASSA, TBS_VERT, {250, 10, 280, 200}, 101);
  Quiet();
  SendMessageA(v, WM_KEYDOWN, VK_DOWN, 0);
  static const Msg kVertical[] = {{WM_VSCROLL, sent | parent | wparam, TB_LINEDOWN}, {0}};
  EXPECT_TRUE(Log().Matches(kVertical, "vertical"));
  EXPECT_NE(SpyLine(t).find("range=-32768,2047 pos=5"), std::string::npos) << SpyLine(t);
}

TEST_F(TrackbarTest, RangesTicksAndSelectionAreKeptInBounds) {
  HWND t = Trackbar(TBS_AUTOTICKS | TBS_ENABLESELRANGE);
  // The position follows a range that moves past it; a reversed range ends at its minimum.
  struct Range {
    int min, max, pos, expected;
  } ranges[] = {{20, 50, 30, 30}, {20, 25, 30, 25}, {20, 10, 30, 20}, {70, 50, 30, 70}};
  // Each round first restores 20 to 50, because the previous row may have left a reversed range.
  // The minimum is then set before the maximum: for {70, 50} the minimum lifts the position from
  // 30 to 70, and the maximum of 50, being below the minimum, cannot pull it back. For {20, 10}
  // the position ends at 20.
  for (const Range& r : ranges) {
    SendMessageA(t, TBM_SETRANGEMIN, FALSE, 20);
    SendMessageA(t, TBM_SETRANGEMAX, FALSE, 50);
    SendMessageA(t, TBM_SETPOS, FALSE, r.pos);
    SendMessageA(t, TBM_SETRANGEMIN, FALSE, r.min);
    SendMessageA(t, TBM_SETRANGEMAX, FALSE, r.max);
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), r.expected) << r.min << ".." << r.max;
  }
  // Automatic ticks every `frequency`, plus the two ends.
  SendMessageA(t, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
  // Over 0 to 10, a frequency of 2 gives ticks at 2, 4, 6 and 8 plus both ends, so 6; a frequency
  // of 5 gives one inner tick, so 3; 15 finds no inner tick and leaves the 2 ends.
  const std::pair<WPARAM, LRESULT> freqs[] = {{2, 6}, {5, 3}, {15, 2}};
  for (auto [freq, count] : freqs) {
    SendMessageA(t, TBM_SETTICFREQ, freq, 0);
    EXPECT_EQ(SendMessageA(t, TBM_GETNUMTICS, 0, 0), count) << freq;
  }
  SendMessageA(t, TBM_SETRANGE, TRUE, MAKELONG(-2048, 2047));
  // Clearing comes after the new range because this trackbar has TBS_AUTOTICKS; the indexes read
  // below must count only ticks set by hand.
  SendMessageA(t, TBM_CLEARTICS, TRUE, 0);
  EXPECT_FALSE(SendMessageA(t, TBM_SETTIC, 0, 3000));
  EXPECT_TRUE(SendMessageA(t, TBM_SETTIC, 0, 0));
  EXPECT_TRUE(SendMessageA(t, TBM_SETTIC, 0, -2048));
  // Ticks are indexed by position, not by the order they were added: 0 was set first, yet -2048 is
  // at index 0. The -1 for index 2 means there is no such tick, although -1 is also a position
  // inside this range.
  EXPECT_EQ(SendMessageA(t, TBM_GETTIC, 0, 0), -2048);
  EXPECT_EQ(SendMessageA(t, TBM_GETTIC, 1, 0), 0);
  EXPECT_EQ(SendMessageA(t, TBM_GETTIC, 2, 0), -1);
  // The selection: SETSEL keeps both ends in the range, the single setters one end each.
  SendMessageA(t, TBM_SETRANGE, FALSE, MAKELONG(5, 10));
  SendMessageA(t, TBM_SETSEL, FALSE, MAKELONG(0, 20));
  EXPECT_EQ(SendMessageA(t, TBM_GETSELSTART, 0, 0), 5);
  EXPECT_EQ(SendMessageA(t, TBM_GETSELEND, 0, 0), 10);
  // The end setter limits only against the maximum, so 2 is kept although the range starts at 5.
  // The start setter limits only against the minimum and raises 0 to 5, which leaves the start
  // above the end.
  SendMessageA(t, TBM_SETSELEND, FALSE, 2);
  EXPECT_EQ(SendMessageA(t, TBM_GETSELEND, 0, 0), 2);
  SendMessageA(t, TBM_SETSELSTART, FALSE, 0);
  EXPECT_EQ(SendMessageA(t, TBM_GETSELSTART, 0, 0), 5);
  // Both size setters return the previous value, which shows the starting page of 20 and line of 1
  // that the other trackbar tests count on.
  EXPECT_EQ(SendMessageA(t, TBM_SETPAGESIZE, 0, 7), 20);
  EXPECT_EQ(SendMessageA(t, TBM_SETLINESIZE, 0, 3), 1);
}

TEST_F(TrackbarTest, MouseDragsTheThumbAndPagesTowardsThePointer) {
  HWND t = Trackbar(TBS_NOTICKS);
  Quiet();
  const LPARAM self = reinterpret_cast<LPARAM>(t);
  RECT thumb{};
  SendMessageA(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  RECT channel{};
  SendMessageA(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  int y = (thumb.top + thumb.bottom) / 2;
  int grab = (thumb.left + thumb.right) / 2;
  // Drag the thumb to the channel's middle: position 50.
  int middle = (channel.left + channel.right - 1) / 2;
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab, y));
  // Adds the distance of the grabbed point from the channel's left edge, so the same offset
  // applies to the press and to the move.
  SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(middle + (grab - channel.left), y));
  SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(middle, y));
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 50);
  // The move yields TB_THUMBTRACK and the release yields TB_THUMBPOSITION followed by TB_ENDTRACK.
  // The two thumb codes carry the position in the high word of wParam; the page and line codes
  // leave it zero.
  static const Msg kDrag[] = {{WM_HSCROLL, sent | parent | wparam, MAKEWPARAM(TB_THUMBTRACK, 50)},
                              {WM_HSCROLL, sent | parent | wparam, MAKEWPARAM(TB_THUMBPOSITION, 50)},
                              {WM_HSCROLL, sent | parent | wparam, TB_ENDTRACK},
                              {0}};
  EXPECT_TRUE(Log().Matches(kDrag, "thumb drag"));
  // A press beside the thumb pages once towards it (then repeats while held).
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(channel.right - 2, y));
  // Releasing at once, before a repeat is due, limits the press to one page: 50 + 20 = 70.
  SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(channel.right - 2, y));
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 70);
  const Msg kPage[] = {{WM_HSCROLL, sent | parent | wparam | lparam, TB_PAGEDOWN, self},
                       {WM_HSCROLL, sent | parent | wparam | lparam, TB_ENDTRACK, self},
                       {0}};
  EXPECT_TRUE(Log().Matches(kPage, "page click"));
  // The press takes the mouse capture; it has to be given back on release, or later mouse input
  // would keep going to the trackbar.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackbarTest, HeldPressPagesOnTheClockUntilTheThumbArrives) {
  // Time passes only through Advance(), and Pump() then lets the due timer message run, so the
  // delays are checked exactly without waiting.
  krt::testing::VirtualClock clock;
  HWND t = Trackbar(TBS_NOTICKS);
  RECT channel{}, thumb{};
  SendMessageA(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessageA(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  int y = (thumb.top + thumb.bottom) / 2;
  int x = channel.left + (channel.right - channel.left) * 3 / 4;  // about position 75
  Quiet();
  // The press itself pages at once from 0 to 20; the repeats start 400 ms later.
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 20);
  clock.Advance(399);
  Pump();
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 20);  // not before the first delay
  clock.Advance(1);
  Pump();
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 40);
  // One second is far more than the remaining pages need. The thumb goes from 40 to 60 to 80,
  // where it has passed the pointer at about 75, and further ticks must not move it.
  for (int i = 0; i < 10; ++i) {
    clock.Advance(100);
    Pump();
  }
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 80);  // the page that reached the pointer, no more
  SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  int pages = 0;
  auto entries = Log().Entries();
  for (const Recorded& r : entries)
    if (r.message == WM_HSCROLL && r.wParam == TB_PAGEDOWN) ++pages;
  // The four pages are the ones that reached 20, 40, 60 and 80; a tick after arrival must not send
  // a notification either.
  EXPECT_EQ(pages, 4);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().wParam, static_cast<WPARAM>(TB_ENDTRACK));
}

class StatusTest : public MiscCcTest {};

// A tree view, a list view (and its header) and a status bar that got no WM_SETFONT draw
// with the fonts Windows' common controls start with: the icon-title font, the status font
// of the non-client metrics; both the normal-weight 8-point face.
TEST_F(StatusTest, CommonControlsStartWithTheSystemsFonts) {
  LOGFONTA iconTitle{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof iconTitle, &iconTitle, 0));
  NONCLIENTMETRICSA metrics{};
  // cbSize has to be filled in before the call, since the system uses it to tell which layout of
  // the structure the caller has.
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  // Pins down the two system fonts first, so the comparisons below rest on known values. A
  // negative height is a character height in pixels: 8 points at 96 dpi is 8 * 96 / 72, rounded to
  // 11.
  for (const LOGFONTA* lf : {&iconTitle, &metrics.lfStatusFont}) {
    EXPECT_EQ(lf->lfHeight, -11);
    EXPECT_EQ(lf->lfWeight, FW_NORMAL);
    EXPECT_STREQ(lf->lfFaceName, "MS Sans Serif");
  }
  // Created ahead of the table because its header, a child window the list view makes itself, is
  // fetched from it there.
  HWND list = Control(WC_LISTVIEWA, LVS_REPORT, {0, 0, 200, 100}, 101);
  struct Case {
    HWND control;
    const LOGFONTA& expected;
  } cases[] = {
      {Control(WC_TREEVIEWA, 0, {0, 0, 200, 100}, 100), iconTitle},
      {list, iconTitle},
      {reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0)), iconTitle},
      {Control(STATUSCLASSNAMEA, 0, {0, 0, 10, 10}, 102, "Ready"), metrics.lfStatusFont},
  };
  for (const Case& c : cases) {
    char cls[32] = "";
    GetClassNameA(c.control, cls, sizeof cls);
    SCOPED_TRACE(cls);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(c.control, WM_GETFONT, 0, 0));
    // WM_GETFONT may answer NULL for a control that uses the system font, so a real handle is
    // required before its description can be read.
    ASSERT_NE(font, nullptr);
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, c.expected.lfHeight);
    EXPECT_EQ(lf.lfWeight, c.expected.lfWeight);
    EXPECT_STREQ(lf.lfFaceName, c.expected.lfFaceName);
  }
}

TEST_F(StatusTest, PartsTextsAndPlacement) {
  HWND s = Control(STATUSCLASSNAMEA, SBARS_SIZEGRIP, {0, 0, 10, 10}, 100, "Ready");
  RECT pc, sr;
  GetClientRect(parent_, &pc);
  GetWindowRect(s, &sr);
  // A null source window means screen coordinates, and the RECT is passed as two points. The 10 by
  // 10 size asked for at creation is ignored: the bar spans the parent's client width along its
  // bottom edge.
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&sr), 2);
  EXPECT_EQ(sr.left, 0);
  EXPECT_EQ(sr.right, pc.right);
  EXPECT_EQ(sr.bottom, pc.bottom);
  int height = sr.bottom - sr.top;
  EXPECT_GT(height, 14);
  // The window's text is the first part's.
  char buf[64] = {};
  // The result packs the text length in the low word and the part's drawing style in the high
  // word.
  EXPECT_EQ(SendMessageA(s, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(buf)), MAKELONG(5, 0));
  EXPECT_STREQ(buf, "Ready");

  // These are right edges measured from the bar's left side, not widths.
  const int rights[] = {100, 200, -1};
  Quiet();
  EXPECT_TRUE(SendMessageA(s, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
  int got[4] = {};
  // Offering room for four still returns 3, the number of parts that exist.
  EXPECT_EQ(SendMessageA(s, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(got)), 3);
  EXPECT_EQ(got[2], -1);
  // wParam combines the part's index with its drawing style, which SB_GETTEXTLENGTHA and
  // SB_GETTEXTA return below in the high word.
  EXPECT_TRUE(SendMessageA(s, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Board 3")));
  EXPECT_TRUE(SendMessageA(s, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("left\tmiddle\tright")));
  EXPECT_FALSE(SendMessageA(s, SB_SETTEXTA, 3, reinterpret_cast<LPARAM>("no such part")));
  static const Msg kNothing[] = {{0}};
  EXPECT_TRUE(Log().Matches(kNothing, "a status bar's parts and texts tell the parent nothing"));
  EXPECT_EQ(SendMessageA(s, SB_GETTEXTLENGTHA, 1, 0), MAKELONG(7, SBT_POPOUT));
  EXPECT_EQ(SendMessageA(s, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(buf)), MAKELONG(7, SBT_POPOUT));
  EXPECT_STREQ(buf, "Board 3");
  RECT r1{}, r2{};
  ASSERT_TRUE(SendMessageA(s, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r1)));
  ASSERT_TRUE(SendMessageA(s, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r2)));
  EXPECT_EQ(r1.left, 102);  // after part 0's edge and the gap
  EXPECT_EQ(r1.right, 200);
  EXPECT_EQ(r2.right, pc.right);  // -1: to the right edge
  EXPECT_NE(SpyLine(s).find("parts=3 texts=\"Ready\",\"Board 3\",\"left\\tmiddle\\tright\""), std::string::npos)
      << SpyLine(s);

  // The grip sizes the parent; the bar follows the parent's new size when told of it.
  POINT corner{pc.right - 2, pc.bottom - 2};
  // WM_NCHITTEST takes screen coordinates, so the client point has to be converted first.
  ClientToScreen(parent_, &corner);
  EXPECT_EQ(SendMessageA(s, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
  SetWindowPos(parent_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  // The zero arguments carry no size, so the bar must measure its parent itself. The expected 300
  // and 200 are client coordinates, which agree with the window size only while the parent has no
  // frame.
  SendMessageA(s, WM_SIZE, 0, 0);
  GetWindowRect(s, &sr);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&sr), 2);
  EXPECT_EQ(sr.right, 300);
  EXPECT_EQ(sr.bottom, 200);
  EXPECT_EQ(sr.bottom - sr.top, height);

  // Simple mode shows its own part and keeps the others.
  SendMessageA(s, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageA(s, SB_ISSIMPLE, 0, 0));
  SendMessageA(s, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Loading..."));
  EXPECT_NE(SpyLine(s).find("simple=\"Loading...\""), std::string::npos) << SpyLine(s);
  SendMessageA(s, SB_SIMPLE, FALSE, 0);
  // Part 1 still has its 7 characters and its style after simple mode is switched off.
  EXPECT_EQ(SendMessageA(s, SB_GETTEXTLENGTHA, 1, 0), MAKELONG(7, SBT_POPOUT));
}

TEST_F(StatusTest, DrawsPartsTextsAndGrip) {
  UseTestDisplay();
  HWND s = Control(STATUSCLASSNAMEA, SBARS_SIZEGRIP, {0, 0, 10, 10});
  const int rights[] = {120, -1};
  SendMessageA(s, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
  SendMessageA(s, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Parts"));
  SendMessageA(s, SB_SETTEXTA, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("Plain"));
  // Paints immediately, so the draw records exist when they are searched below.
  UpdateWindow(parent_);
  bool parts = false, plain = false, grip = false;
  for (const gdi::DrawRecord& r : Drawn(parent_, "DrawText")) {
    if (r.text == "Parts") parts = true;
    if (r.text == "Plain") plain = true;
  }
  int edges = 0;
  // The size test guards the index, since records may hold differing numbers of arguments. Only
  // part 0 should draw a sunken edge, because part 1 was given SBT_NOBORDERS.
  for (const gdi::DrawRecord& r : Drawn(parent_, "DrawEdge"))
    if (r.args.size() >= 5 && r.args[4] == BDR_SUNKENOUTER) ++edges;
  for (const gdi::DrawRecord& r : Drawn(parent_, "DrawFrameControl"))
    if (r.args.size() >= 6 && r.args[4] == DFC_SCROLL && r.args[5] == DFCS_SCROLLSIZEGRIP) grip = true;
  EXPECT_TRUE(parts);
  EXPECT_TRUE(plain);
  EXPECT_EQ(edges, 1);  // the second part has no border
  EXPECT_TRUE(grip);
}

}  // namespace
}  // namespace usertest
