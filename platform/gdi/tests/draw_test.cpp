// Lines, shapes, raster operations, clipping, coordinates and object bookkeeping, checked
// pixel by pixel against small expected grids and against the display list.
#include <vector>

#include "gdi_test_util.h"

namespace {

using gditest::Canvas;
using gditest::Rows;
// Draws with the GDI calls onto tiny canvases or surfaces, then reads the outcome back as ASCII
// art, as single pixels or as display-list entries; the region tests need no canvas and query the
// handles directly. Each test builds its own canvas and objects, so no drawing state passes from
// one test to the next. Pens and brushes are swapped for a stock object, or dropped by RestoreDC,
// before DeleteObject, because deleting a selected object is deferred; the object test checks that
// deferral on purpose.
const COLORREF W = RGB(255, 255, 255), K = RGB(0, 0, 0), R = RGB(255, 0, 0), B = RGB(0, 0, 255);

TEST(Lines, LastPixelLeftOutAndDisplayList) {
  Canvas c(8, 5);
  MoveToEx(c.dc, 1, 1, nullptr);
  LineTo(c.dc, 6, 1);   // horizontal: x 1..5
  LineTo(c.dc, 6, 4);   // vertical: y 1..3 at x 6
  MoveToEx(c.dc, 0, 4, nullptr);
  LineTo(c.dc, 3, 1);   // diagonal: (0,4) (1,3) (2,2)
  // The corner at (6,1) is left out by the horizontal line and drawn as the first pixel of the
  // vertical one, so row 1 is filled from x 1 to 6 without a gap.
  EXPECT_EQ(c.Art(W, {{'#', K}}), Rows({"........",
                                         ".######.",
                                         "..#...#.",
                                         ".#....#.",
                                         "#.......",}));
  POINT cp;
  // The current position becomes the end point given to LineTo, (3,1), although that pixel itself
  // is not drawn.
  GetCurrentPositionEx(c.dc, &cp);
  EXPECT_EQ(cp.x, 3);
  EXPECT_EQ(cp.y, 1);
  auto list = c.Surface()->DisplayList();
  // MoveToEx leaves no entry, so five calls give three records. A record's bounds exclude the
  // right edge: x 1..5 is reported as left 1, right 6. The args hold the start point followed by
  // the end point.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].op, "LineTo");
  EXPECT_EQ(list[0].bounds.left, 1);
  EXPECT_EQ(list[0].bounds.right, 6);
  EXPECT_EQ(list[2].args, (std::vector<LONG>{0, 4, 3, 1}));
}

TEST(Lines, CosmeticStylesUseWindowsDashPatterns) {
  struct Case {
    int style;
    const char* row;  // 40 pixels of a horizontal line from x=0
  } cases[] = {
      {PS_SOLID, "########################################"},
      {PS_DASH, "##################......##################"},
      {PS_DOT, "###...###...###...###...###...###...###..."},
      {PS_DASHDOT, "#########......###......#########......###"},
      {PS_DASHDOTDOT, "#########...###...###...#########...###..."},
      {PS_NULL, "........................................"},
  };
  for (const Case& k : cases) {
    Canvas c(40, 1);
    // With a transparent background the gaps keep the white canvas and show as '.' in the art.
    SetBkMode(c.dc, TRANSPARENT);
    HPEN pen = CreatePen(k.style, 1, K);
    HGDIOBJ old = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 0, 0, nullptr);
    // Ending at 41 makes the line cover x 0..40, one pixel more than the canvas is wide, so the
    // left-out last pixel cannot be mistaken for a gap.
    LineTo(c.dc, 41, 0);
    // The dashed rows are written to the end of a dash or gap and run to 42 characters, so they
    // are cut to the 40 pixels of the canvas.
    EXPECT_EQ(c.Art(W, {{'#', K}}), std::string(k.row).substr(0, 40) + "\n") << "style " << k.style;
    SelectObject(c.dc, old);
    DeleteObject(pen);
  }
  // In opaque mode the gaps take the background colour.
  Canvas c(8, 1);
  SetBkColor(c.dc, R);
  HPEN pen = CreatePen(PS_DOT, 1, K);
  SelectObject(c.dc, pen);
  MoveToEx(c.dc, 0, 0, nullptr);
  // Dots are three pixels on and three off: x 0..2 black, 3..5 red, and 6..7 the start of the next
  // dot, which the end at 8 cuts short.
  LineTo(c.dc, 8, 0);
  EXPECT_EQ(c.Art(W, {{'#', K}, {'r', R}}), "###rrr##\n");
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Lines, WidePenAndPolyline) {
  Canvas c(12, 7);
  HPEN pen = CreatePen(PS_SOLID, 3, B);
  SelectObject(c.dc, pen);
  MoveToEx(c.dc, 2, 3, nullptr);
  // Width 3 centred on y 3 covers rows 2 to 4, which leaves rows 1 and 5 white. Unlike the
  // one-pixel lines above, the end point x 9 is painted too.
  LineTo(c.dc, 9, 3);
  // A wide pen covers its full width across the line, including both ends (round caps).
  for (int y = 2; y <= 4; ++y)
    for (int x = 2; x <= 9; ++x) EXPECT_EQ(c.At(x, y), B) << x << "," << y;
  EXPECT_EQ(c.At(5, 1), W);
  EXPECT_EQ(c.At(5, 5), W);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);

  Canvas p(6, 4);
  POINT pts[] = {{0, 0}, {5, 0}, {5, 3}, {0, 3}};
  // Polyline does not close the figure, and only the very last point is left out: (0,3) stays
  // white while the inner corners (5,0) and (5,3) are drawn.
  Polyline(p.dc, pts, 4);
  EXPECT_EQ(p.Art(W, {{'#', K}}), Rows({"######", ".....#", ".....#", ".#####"}));
}

TEST(Shapes, RectangleEdgesPenAndBrush) {
  Canvas c(7, 6);
  HBRUSH red = CreateSolidBrush(R);
  SelectObject(c.dc, red);
  // Right and bottom edges are exclusive, so the outline runs over x 1..5 and y 1..4 and the brush
  // fills x 2..4, y 2..3.
  Rectangle(c.dc, 1, 1, 6, 5);
  EXPECT_EQ(c.Art(W, {{'#', K}, {'r', R}}), Rows({".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}));
  // Without a pen the filled area is one pixel smaller in each direction.
  Canvas n(7, 6);
  SelectObject(n.dc, red);
  SelectObject(n.dc, GetStockObject(NULL_PEN));
  // The same call now fills x 1..4 and y 1..3, because the column and row the pen would have taken
  // on the right and bottom stay empty.
  Rectangle(n.dc, 1, 1, 6, 5);
  EXPECT_EQ(n.Art(W, {{'r', R}}), Rows({".......", ".rrrr..", ".rrrr..", ".rrrr..", ".......", "......."}));
  // Inside-frame wide pens stay within the rectangle.
  Canvas f(8, 8);
  HPEN frame = CreatePen(PS_INSIDEFRAME, 2, B);
  SelectObject(f.dc, frame);
  SelectObject(f.dc, GetStockObject(NULL_BRUSH));
  // The rectangle covers pixels 1..6 both ways. Two pixels of frame on each side leave a 2 by 2
  // hole at 3..4, which the null brush does not paint.
  Rectangle(f.dc, 1, 1, 7, 7);
  EXPECT_EQ(f.Art(W, {{'b', B}}), Rows({"........", ".bbbbbb.", ".bbbbbb.", ".bb..bb.", ".bb..bb.", ".bbbbbb.", ".bbbbbb.",
                                        "........"}));
  // The red brush is selected into two canvases, so both have to let go of it before the
  // DeleteObject below can take effect at once.
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(n.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(f.dc, GetStockObject(BLACK_PEN));
  DeleteObject(frame);
  EXPECT_TRUE(DeleteObject(red));
}

TEST(Shapes, EllipseStaysInsideItsRectangleAndIsSymmetric) {
  Canvas c(20, 14);
  HBRUSH red = CreateSolidBrush(R);
  SelectObject(c.dc, red);
  // The exclusive edges give pixels x 2..17 and y 2..11. Mirroring therefore maps x to 19 - x (2
  // to 17) and y to 13 - y (2 to 11), which also happens to be the mirror of the whole canvas.
  Ellipse(c.dc, 2, 2, 18, 12);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 2 && x < 18 && y >= 2 && y < 12;
      if (!inside) {
        EXPECT_EQ(c.At(x, y), W) << x << "," << y;
      }
      EXPECT_EQ(c.At(x, y), c.At(19 - x, y)) << x << "," << y;
      EXPECT_EQ(c.At(x, y), c.At(x, 13 - y)) << x << "," << y;
    }
  EXPECT_EQ(c.At(10, 7), R);   // centre filled
  EXPECT_EQ(c.At(2, 7), K);    // left extreme on the outline
  EXPECT_EQ(c.At(17, 7), K);   // right extreme (exclusive right edge)
  EXPECT_EQ(c.At(10, 2), K);
  EXPECT_EQ(c.At(2, 2), W);    // corners outside
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(Shapes, PolygonFillModes) {
  // A five-pointed star: the centre is outside under ALTERNATE, inside under WINDING.
  POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(21, 21);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // Without a pen no outline is drawn, so the pixels checked below show the fill rule alone.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(c.dc, mode);
    Polygon(c.dc, star, 5);
    // A ray going right from (10,11) crosses two edges, at about x 13.5 and 14.7, both running
    // downwards. Two crossings are even, hence outside for ALTERNATE, but they add up to a winding
    // number of 2, hence inside for WINDING. The spike at (10,3) has one crossing and is filled in
    // both modes.
    EXPECT_EQ(c.At(10, 11), mode == WINDING ? K : W) << mode;
    EXPECT_EQ(c.At(10, 3), K);
  }
}

TEST(RasterOps, Rop2Table) {
  // Destination pixel 0x0000FF00-ish (green), pen red: expected result per mode.
  const COLORREF dst = RGB(0, 255, 0), pen = RGB(255, 0, 0);
  // The results follow bit by bit from the two colours. For example R2_NOTXORPEN: red XOR green is
  // (255,255,0), and its inverse is (0,0,255). R2_NOT ignores the pen and inverts green to
  // (255,0,255).
  struct Case {
    int rop2;
    COLORREF expect;
  } cases[] = {
      {R2_COPYPEN, pen},
      {R2_XORPEN, RGB(255, 255, 0)},
      {R2_NOT, RGB(255, 0, 255)},
      {R2_NOTXORPEN, RGB(0, 0, 255)},
      {R2_WHITE, RGB(255, 255, 255)},
      {R2_BLACK, RGB(0, 0, 0)},
      {R2_NOP, dst},
      {R2_MERGEPEN, RGB(255, 255, 0)},
      {R2_MASKPEN, RGB(0, 0, 0)},
      {R2_NOTCOPYPEN, RGB(0, 255, 255)},
  };
  for (const Case& k : cases) {
    Canvas c(3, 1, dst);
    HPEN p = CreatePen(PS_SOLID, 1, pen);
    SelectObject(c.dc, p);
    // SetROP2 returns the previous mode, so this also checks that a new DC starts in R2_COPYPEN.
    EXPECT_EQ(SetROP2(c.dc, k.rop2), R2_COPYPEN);
    MoveToEx(c.dc, 0, 0, nullptr);
    // The line covers x 0 and 1 only; x 2 is its end point and must keep the destination colour in
    // every mode.
    LineTo(c.dc, 2, 0);
    EXPECT_EQ(c.At(0, 0), k.expect) << "rop2 " << k.rop2;
    EXPECT_EQ(c.At(2, 0), dst);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(p);
  }
  // XOR drawn twice restores the pixels, also across polyline vertices.
  Canvas c(10, 10);
  SetROP2(c.dc, R2_XORPEN);
  SelectObject(c.dc, GetStockObject(WHITE_PEN));
  // The path ends where it starts. Every vertex must be drawn exactly once per pass, since a
  // corner drawn twice would cancel itself and stay white. The first pass turns white to black
  // (white XOR white), and the second turns it back.
  POINT pts[] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}, {1, 1}};
  Polyline(c.dc, pts, 5);
  EXPECT_EQ(c.At(8, 1), K);
  Polyline(c.dc, pts, 5);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(c.At(x, y), W);
}

TEST(Brushes, HatchPatternAndBackgroundMode) {
  Canvas c(8, 8);
  HBRUSH h = CreateHatchBrush(HS_CROSS, R);
  RECT rc{0, 0, 8, 8};
  SetBkColor(c.dc, B);
  FillRect(c.dc, &rc, h);
  // The cross hatch puts its lines on the last column and last row of the 8 by 8 cell. The other
  // pixels are gaps, filled with the background colour because a new DC is in opaque mode.
  EXPECT_EQ(c.Art(W, {{'r', R}, {'b', B}}), Rows({"bbbbbbbr", "bbbbbbbr", "bbbbbbbr", "bbbbbbbr", "bbbbbbbr",
                                                  "bbbbbbbr", "bbbbbbbr", "rrrrrrrr"}));
  Canvas t(8, 8);
  SetBkMode(t.dc, TRANSPARENT);
  FillRect(t.dc, &rc, h);
  EXPECT_EQ(t.At(0, 0), W);
  EXPECT_EQ(t.At(7, 0), R);
  LOGBRUSH lb;
  // GetObject returns the number of bytes written, which is why the result is compared with the
  // structure size.
  ASSERT_EQ(GetObject(h, sizeof lb, &lb), (int)sizeof lb);
  EXPECT_EQ(lb.lbStyle, (UINT)BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, (ULONG_PTR)HS_CROSS);
  DeleteObject(h);
  // FillRect accepts a system colour index plus one.
  Canvas s(2, 2);
  // The rectangle is still 8 by 8 and is simply cut off at the 2 by 2 bitmap.
  FillRect(s.dc, &rc, (HBRUSH)(COLOR_BTNFACE + 1));
  EXPECT_EQ(s.At(1, 1), RGB(192, 192, 192));
}

TEST(Clipping, RectanglesRegionsAndOrigins) {
  Canvas c(10, 4);
  EXPECT_EQ(IntersectClipRect(c.dc, 2, 0, 8, 4), SIMPLEREGION);
  // Removing x 4..5 from 2..7 leaves two separate pieces, 2..3 and 6..7, so the region turns
  // complex. The clip box below still spans 2 to 8 and takes no notice of the hole.
  EXPECT_EQ(ExcludeClipRect(c.dc, 4, 0, 6, 4), COMPLEXREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 8);
  RECT all{0, 0, 10, 4};
  FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(c.Art(W, {{'#', K}}, RECT{0, 0, 10, 1}), "..##..##..\n");
  EXPECT_FALSE(PtVisible(c.dc, 5, 1));
  // The viewport origin moves logical coordinates; clip regions stay in device units.
  SelectClipRgn(c.dc, nullptr);
  SetViewportOrgEx(c.dc, 3, 1, nullptr);
  HRGN rgn = CreateRectRgn(0, 0, 5, 2);
  EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
  DeleteObject(rgn);  // the DC keeps its own copy
  // With the viewport origin at (3,1), logical (-3,-1) is device (0,0). The fill reaches well past
  // the clip, so only the device area of 5 by 2 pixels turns grey.
  RECT small{-3, -1, 10, 10};
  FillRect(c.dc, &small, (HBRUSH)GetStockObject(GRAY_BRUSH));
  EXPECT_EQ(c.At(0, 0) , RGB(128, 128, 128));
  EXPECT_EQ(c.At(4, 1), RGB(128, 128, 128));
  // This pixel is black from the first fill, not white, because x 6 lay in the right-hand piece of
  // the earlier clip.
  EXPECT_EQ(c.At(6, 1), K);  // outside the clip: left alone
  POINT org;
  GetViewportOrgEx(c.dc, &org);
  EXPECT_EQ(org.x, 3);
  // Device is logical minus window origin plus viewport origin, so logical (3,1) is now device
  // (3,1), inside the grey area.
  SetWindowOrgEx(c.dc, 3, 1, nullptr);  // cancels the viewport offset
  EXPECT_EQ(GetPixel(c.dc, 3, 1), RGB(128, 128, 128));
  // A refused mapping mode returns 0 and leaves the current one in force.
  EXPECT_EQ(SetMapMode(c.dc, MM_LOMETRIC), 0);
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
}

TEST(Clipping, SurfaceDcSystemClipAndSaveRestore) {
  auto s = std::make_shared<gdi::Surface>(10, 3);
  HRGN update = CreateRectRgn(0, 0, 2, 3);
  HRGN more = CreateRectRgn(6, 0, 8, 3);
  CombineRgn(update, update, more, RGN_OR);
  // The update region is taken relative to the DC origin. With the origin at x 1, its pieces 0..1
  // and 6..7 land on surface columns 1..2 and 7..8.
  HDC dc = gdi::CreateSurfaceDC(s, POINT{1, 0}, update, false);
  int saved = SaveDC(dc);
  HBRUSH red = CreateSolidBrush(R);
  SelectObject(dc, red);
  SetBkColor(dc, B);
  IntersectClipRect(dc, 0, 0, 7, 3);
  RECT all{-5, 0, 20, 3};
  FillRect(dc, &all, red);
  std::string row;
  // The clip rectangle ends at logical 7, surface column 8, and so cuts column 8 from the second
  // piece; 1, 2 and 7 remain. Surface pixels are 0xRRGGBB, so red is 0xFF0000 here, unlike a
  // COLORREF.
  for (int x = 0; x < 10; ++x) row += s->Pixel(x, 1) == 0xFF0000 ? 'r' : '.';
  EXPECT_EQ(row, ".rr....r..");
  EXPECT_TRUE(RestoreDC(dc, saved));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  RECT box;
  GetClipBox(dc, &box);
  // Restoring drops the clip rectangle but keeps the update region given at creation, whose right
  // edge is 8 in DC coordinates.
  EXPECT_EQ(box.right, 8);
  // The first restore used up the saved level, so the same number is no longer valid.
  EXPECT_FALSE(RestoreDC(dc, saved));
  gdi::DestroySurfaceDC(dc);
  DeleteObject(update);
  DeleteObject(more);
  DeleteObject(red);
}

TEST(Regions, CombineCompareAndQuery) {
  // CombineRgn writes into an existing region, so d has to be created first, even if empty. Its
  // old content is replaced by each call.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
  RECT box;
  GetRgnBox(d, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(d, 12, 12));
  // The point lies within the bounding box of the union but in neither square, so the test has to
  // look at the actual rectangles.
  EXPECT_FALSE(PtInRegion(d, 12, 2));
  EXPECT_EQ(CombineRgn(d, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(d, 7, 7));
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  // Two halves that make a rectangle are that rectangle.
  HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
  EXPECT_EQ(CombineRgn(d, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, a));
  RECT probe{9, 9, 20, 20};
  EXPECT_TRUE(RectInRegion(a, &probe));
  // Moving a changes the region in place. Keep this after the EqualRgn check, which relies on a
  // still being at (0,0)-(10,10).
  EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
  EXPECT_FALSE(RectInRegion(a, &probe));
  for (HRGN r : {a, b, d, left, right}) EXPECT_TRUE(DeleteObject(r));
}

TEST(Regions, GetRegionDataHandsOutTheBandedRectangles) {
  // An L: two bands, the upper one wide.
  HRGN top = CreateRectRgn(0, 0, 30, 10), foot = CreateRectRgn(0, 10, 10, 30), l = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(l, top, foot, RGN_OR);
  // A null buffer asks for the size needed: the header plus one RECT for each band rectangle.
  const DWORD needed = GetRegionData(l, 0, nullptr);
  ASSERT_EQ(needed, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
  std::vector<char> bytes(needed + 8);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  EXPECT_EQ(GetRegionData(l, needed - 1, data), 0u);  // too small
  // With a larger buffer the call returns the size passed in, not the smaller size used, while
  // nRgnSize below counts the rectangles alone.
  EXPECT_EQ(GetRegionData(l, needed + 8, data), needed + 8);
  EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
  EXPECT_EQ(data->rdh.iType, static_cast<DWORD>(RDH_RECTANGLES));
  ASSERT_EQ(data->rdh.nCount, 2u);
  EXPECT_EQ(data->rdh.nRgnSize, 2 * sizeof(RECT));
  EXPECT_EQ(data->rdh.rcBound.right, 30);
  EXPECT_EQ(data->rdh.rcBound.bottom, 30);
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  // Rectangles come from top to bottom: the wide band 0..10 first, then the foot, which starts at
  // y 10 and is 10 wide.
  EXPECT_EQ(rects[0].right, 30);
  EXPECT_EQ(rects[0].bottom, 10);
  EXPECT_EQ(rects[1].top, 10);
  EXPECT_EQ(rects[1].right, 10);
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  // An empty region is valid and still needs a header, whereas a null handle gives 0.
  EXPECT_EQ(GetRegionData(empty, 0, nullptr), sizeof(RGNDATAHEADER));
  EXPECT_EQ(GetRegionData(nullptr, 0, nullptr), 0u);
  for (HRGN r : {top, foot, l, empty}) DeleteObject(r);
}

TEST(Objects, StockSelectionDeletionAndDescriptions) {
  Canvas c(2, 2);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // a no-op
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), (DWORD)OBJ_PEN);
  HPEN pen = CreatePen(PS_DASH, 1, R);
  HGDIOBJ old = SelectObject(c.dc, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  // Deleting a selected object is deferred until it is deselected.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), (DWORD)OBJ_PEN);
  SelectObject(c.dc, old);
  EXPECT_EQ(GetObjectType(pen), 0u);
  LOGPEN lp;
  ASSERT_EQ(GetObject(GetStockObject(WHITE_PEN), sizeof lp, &lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnColor, W);
  LOGFONT lf;
  ASSERT_EQ(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), (int)sizeof lf);
  // A negative height asks for a character height of 11 pixels rather than a cell height.
  EXPECT_EQ(lf.lfHeight, -11);
  BITMAP bm;
  ASSERT_EQ(GetObject(c.bitmap, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // A bitmap can be selected into one DC at a time; a memory DC starts monochrome.
  HDC other = CreateCompatibleDC(nullptr);
  // The bitmap is still selected into the canvas DC, so the second DC refuses it and returns null.
  EXPECT_EQ(SelectObject(other, c.bitmap), nullptr);
  HBITMAP mono = CreateCompatibleBitmap(other, 4, 4);
  ASSERT_EQ(GetObject(mono, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(other, BITSPIXEL), 1);
  EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc, HORZRES), gdi::kScreenWidth);
  DeleteObject(mono);
  DeleteDC(other);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(0, 0, 0));
}

TEST(UserHelpers, EdgesFocusRectAndFrameControls) {
  Canvas c(6, 6);
  RECT rc{0, 0, 6, 6};
  const COLORREF L = RGB(223, 223, 223), S = RGB(128, 128, 128), F = RGB(192, 192, 192);
  DrawEdge(c.dc, &rc, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  // The background is a colour that should not occur, so white can appear as 'w' and any unpainted
  // pixel would show as '.'.
  EXPECT_EQ(c.Art(RGB(1, 2, 3), {{'l', L}, {'k', K}, {'s', S}, {'f', F}, {'w', W}}),
            Rows({"lllllk", "lwwwsk", "lwffsk", "lwffsk", "lssssk", "kkkkkk"}));
  // BF_ADJUST shrinks the rectangle by the two-pixel edge on each side, from 0..6 to 2..4.
  EXPECT_EQ(rc.left, 2);
  EXPECT_EQ(rc.right, 4);

  Canvas f(5, 4);
  RECT fr{0, 0, 5, 4};
  DrawFocusRect(f.dc, &fr);
  // Border pixels are set where x + y is even: (0,0), (2,0) and (4,0) on top, (1,3) and (3,3) at
  // the bottom. The drawing is an XOR, so the identical second call wipes it out.
  EXPECT_EQ(f.Art(W, {{'#', K}}), Rows({"#.#.#", ".....", "#...#", ".#.#."}));
  DrawFocusRect(f.dc, &fr);
  EXPECT_EQ(f.Art(W, {{'#', K}}), Rows({".....", ".....", ".....", "....."}));

  Canvas b(13, 13);
  RECT br{0, 0, 13, 13};
  DrawFrameControl(b.dc, &br, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_EQ(b.At(0, 0), S);
  EXPECT_EQ(b.At(1, 1), K);
  EXPECT_EQ(b.At(12, 12), W);
  EXPECT_EQ(b.At(3, 6), K);  // the check mark
  EXPECT_EQ(b.At(3, 3), W);
  EXPECT_EQ(b.At(9, 3), K);
}

}  // namespace
