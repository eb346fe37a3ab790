// Text: metrics and extents that agree with what is drawn, alignment, rotation, DrawText
// layout (alignment, word break, ellipsis, prefixes, calc rect) and the display list.
#include "gdi_test_util.h"

namespace {

using gditest::Canvas;
const COLORREF W = RGB(255, 255, 255), K = RGB(0, 0, 0);

// The bounding box of non-background pixels.
RECT Ink(const Canvas& c, COLORREF bg = W) {
  RECT r{c.w, c.h, -1, -1};
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (c.At(x, y) != bg) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

struct Font {
  HFONT f;
  Font(int height, const char* face, int escapement = 0, int weight = FW_NORMAL) {
    f = CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
  }
  ~Font() { DeleteObject(f); }
};

TEST(Text, MetricsExtentsAndFaces) {
  Canvas c(10, 10);
  Font sans(-11, "MS Sans Serif"), mono(-12, "Courier New"), cell(16, "Arial");
  SelectObject(c.dc, sans.f);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 15);
  SIZE a, b, ab;
  GetTextExtentPoint32(c.dc, "Wi", 2, &a);
  GetTextExtentPoint32(c.dc, "ll", 2, &b);
  GetTextExtentPoint32(c.dc, "Will", 4, &ab);
  EXPECT_EQ(ab.cx, a.cx + b.cx);  // extents add up: no kerning between calls
  EXPECT_EQ(ab.cy, tm.tmHeight);
  INT widths[4];
  GetCharWidth32(c.dc, 'W', 'W', widths);
  GetCharWidth32(c.dc, 'i', 'i', widths + 1);
  EXPECT_EQ(widths[0] + widths[1], a.cx);
  char face[LF_FACESIZE];
  GetTextFace(c.dc, sizeof face, face);
  EXPECT_STREQ(face, "MS Sans Serif");

  SelectObject(c.dc, mono.f);
  GetCharWidth32(c.dc, 'i', 'i', widths);
  GetCharWidth32(c.dc, 'W', 'W', widths + 1);
  EXPECT_EQ(widths[0], widths[1]);  // fixed pitch
  GetTextMetrics(c.dc, &tm);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  // A positive height asks for the cell height.
  SelectObject(c.dc, cell.f);
  GetTextMetrics(c.dc, &tm);
  EXPECT_NEAR(tm.tmHeight, 16, 1);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
}

TEST(Text, AlignmentPlacesTheCellAroundTheReferencePoint) {
  Font f(-11, "Arial");
  const char* s = "Hxg";
  struct Case {
    UINT align;
    int dx, dy;  // expected cell corner relative to the reference point, in cell units
  } cases[] = {
      {TA_LEFT | TA_TOP, 0, 0},   {TA_RIGHT | TA_TOP, -2, 0},  {TA_CENTER | TA_TOP, -1, 0},
      {TA_LEFT | TA_BOTTOM, 0, -2}, {TA_LEFT | TA_BASELINE, 0, -1},
  };
  for (const Case& k : cases) {
    Canvas c(80, 50);
    SelectObject(c.dc, f.f);
    SIZE ext;
    GetTextExtentPoint32(c.dc, s, 3, &ext);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    SetBkColor(c.dc, K);  // opaque background shows the whole cell
    SetTextAlign(c.dc, k.align);
    TextOut(c.dc, 40, 25, s, 3);
    RECT r = Ink(c);
    int left = 40 + (k.dx == -2 ? -ext.cx : k.dx == -1 ? -ext.cx / 2 : 0);
    int top = 25 + (k.dy == -2 ? -tm.tmHeight : k.dy == -1 ? -tm.tmAscent : 0);
    EXPECT_EQ(r.left, left) << k.align;
    EXPECT_EQ(r.top, top) << k.align;
    EXPECT_EQ(r.right - r.left, ext.cx) << k.align;
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight) << k.align;
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  }
  // TA_UPDATECP draws at the current position and advances it.
  Canvas c(80, 20);
  SelectObject(c.dc, f.f);
  SetTextAlign(c.dc, TA_UPDATECP);
  MoveToEx(c.dc, 5, 2, nullptr);
  TextOut(c.dc, 0, 0, s, 3);
  SIZE ext;
  GetTextExtentPoint32(c.dc, s, 3, &ext);
  POINT cp;
  GetCurrentPositionEx(c.dc, &cp);
  EXPECT_EQ(cp.x, 5 + ext.cx);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
}

TEST(Text, RotatedNinetyDegreesRunsUpwards) {
  Font flat(-11, "Arial"), up(-11, "Arial", 900);
  Canvas a(60, 20), b(20, 60);
  SelectObject(a.dc, flat.f);
  SetBkMode(a.dc, TRANSPARENT);
  TextOut(a.dc, 2, 2, "Test", 4);
  SelectObject(b.dc, up.f);
  SetBkMode(b.dc, TRANSPARENT);
  TextOut(b.dc, 2, 57, "Test", 4);
  // Upright pixel (x, y) relative to (2,2) appears at (2 + y, 57 - 1 - x) when rotated.
  int same = 0, total = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 56; ++x) {
      bool p = a.At(2 + x, 2 + y) == K;
      int rx = 2 + y, ry = 56 - x;
      if (rx >= 20 || ry < 0) continue;
      bool q = b.At(rx, ry) == K;
      total += p;
      same += p && q;
      EXPECT_EQ(p, q) << x << "," << y;
    }
  EXPECT_GT(total, 20);
  EXPECT_EQ(same, total);
  SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
}

TEST(Text, ExtTextOutOpaqueAndClipped) {
  Canvas c(40, 20);
  Font f(-11, "Arial");
  SelectObject(c.dc, f.f);
  SetBkColor(c.dc, RGB(0, 0, 255));
  RECT rc{5, 5, 15, 12};
  ExtTextOut(c.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &rc, "WWWWWW", 6, nullptr);
  RECT r = Ink(c);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(r.bottom, 12);
  auto list = c.Surface()->DisplayList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].op, "ExtTextOut");
  EXPECT_EQ(list[0].text, "WWWWWW");
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
}

TEST(DrawText, AlignmentCalcRectWordBreakEllipsisAndPrefix) {
  Canvas c(100, 60);
  Font f(-11, "MS Sans Serif");
  SelectObject(c.dc, f.f);
  SetBkMode(c.dc, TRANSPARENT);
  SIZE ext;
  GetTextExtentPoint32(c.dc, "OK", 2, &ext);
  TEXTMETRIC tm;
  GetTextMetrics(c.dc, &tm);

  RECT calc{0, 0, 0, 0};
  EXPECT_EQ(DrawText(c.dc, "OK", -1, &calc, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(calc.right, ext.cx);
  EXPECT_EQ(calc.bottom, tm.tmHeight);
  EXPECT_TRUE(c.Surface()->DisplayList().empty());  // nothing drawn

  RECT rc{0, 0, 100, 40};
  EXPECT_EQ(DrawText(c.dc, "OK", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE), (40 - tm.tmHeight) / 2 + tm.tmHeight);
  RECT r = Ink(c);
  int mid = (r.left + r.right) / 2;
  EXPECT_NEAR(mid, 50, 2);
  EXPECT_NEAR((r.top + r.bottom) / 2, 20, 3);

  // Line breaks: CR LF and LF CR are one break each, a doubled CR or LF two.
  for (const auto& [text, lines] : {std::pair<const char*, int>{"OK\r\nOK", 2}, {"OK\n\rOK", 2},
                                    {"OK\n\nOK", 3}, {"OK\r\rOK", 3}, {"OK\n\r\n\rOK", 3}}) {
    RECT lr{0, 0, 100, 0};
    EXPECT_EQ(DrawText(c.dc, text, -1, &lr, DT_CALCRECT), lines * tm.tmHeight) << text;
  }

  // Word break: two words that do not fit side by side take two lines.
  RECT wb{0, 0, ext.cx + 4, 0};
  int h = DrawText(c.dc, "OK OK", -1, &wb, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 2 * tm.tmHeight);

  // End ellipsis keeps the text within the rectangle.
  Canvas e(200, 20);
  SelectObject(e.dc, f.f);
  RECT er{0, 0, 40, 20};
  DrawText(e.dc, "A rather long caption", -1, &er, DT_END_ELLIPSIS | DT_SINGLELINE);
  EXPECT_LE(Ink(e).right, 40);
  EXPECT_GT(Ink(e).right, 25);

  // "&&" is a literal ampersand; "&F" underlines F; DT_NOPREFIX shows the text as it is.
  Canvas p(100, 20), q(100, 20), n(100, 20);
  for (Canvas* k : {&p, &q, &n}) SelectObject(k->dc, f.f);
  RECT pr{0, 0, 100, 20};
  RECT calcP = pr, calcN = pr;
  DrawText(p.dc, "&File", -1, &calcP, DT_CALCRECT | DT_SINGLELINE);
  DrawText(n.dc, "&File", -1, &calcN, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  GetTextExtentPoint32(p.dc, "File", 4, &ext);
  EXPECT_EQ(calcP.right, ext.cx);
  EXPECT_GT(calcN.right, ext.cx);
  DrawText(p.dc, "&File", -1, &pr, DT_SINGLELINE);
  DrawText(q.dc, "File", -1, &pr, DT_SINGLELINE);
  EXPECT_GT(Ink(p).bottom, Ink(q).bottom);  // the underline below the F
  RECT amp = pr;
  DrawText(q.dc, "a&&b", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
  GetTextExtentPoint32(q.dc, "a&b", 3, &ext);
  EXPECT_EQ(amp.right, ext.cx);
  for (Canvas* k : {&c, &e, &p, &q, &n}) SelectObject(k->dc, GetStockObject(SYSTEM_FONT));
}

TEST(DrawText, ClipsToItsRectangleUnlessNoClip) {
  Font f(-11, "Arial");
  for (bool noclip : {false, true}) {
    Canvas c(100, 20);
    SelectObject(c.dc, f.f);
    RECT rc{0, 0, 10, 20};
    DrawText(c.dc, "WWWWWWWW", -1, &rc, DT_SINGLELINE | (noclip ? DT_NOCLIP : 0));
    EXPECT_EQ(Ink(c).right > 10, noclip);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  }
}

}  // namespace
