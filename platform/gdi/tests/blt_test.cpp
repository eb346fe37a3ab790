// Block transfers: every ternary raster operation named by the API as a table, monochrome and
// colour conversions, stretching and mirroring, and a double-buffered paint.
#include "gdi_test_util.h"

namespace {

using gditest::Canvas;
const COLORREF W = RGB(255, 255, 255), K = RGB(0, 0, 0);

TEST(BitBlt, RasterOperationTable) {
  // Per channel: source 0xF0, destination 0xCC, pattern (brush) 0xAA.
  const uint32_t S = 0xF0, D = 0xCC, P = 0xAA;
  struct Case {
    DWORD rop;
    uint32_t expect;
  } cases[] = {
      {SRCCOPY, S},
      {SRCPAINT, S | D},
      {SRCAND, S & D},
      {SRCINVERT, S ^ D},
      {SRCERASE, S & (~D & 0xFF)},
      {NOTSRCCOPY, ~S & 0xFF},
      {NOTSRCERASE, ~(S | D) & 0xFF},
      {MERGEPAINT, (~S & 0xFF) | D},
      {MERGECOPY, P & S},
      {PATCOPY, P},
      {PATINVERT, P ^ D},
      {PATPAINT, P | (~S & 0xFF) | D},
      {DSTINVERT, ~D & 0xFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFF},
  };
  auto grey = [](uint32_t v) { return RGB(v, v, v); };
  Canvas src(2, 2, grey(S));
  for (const Case& k : cases) {
    Canvas dst(3, 2, grey(D));
    HBRUSH pat = CreateSolidBrush(grey(P));
    SelectObject(dst.dc, pat);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, k.rop)) << std::hex << k.rop;
    EXPECT_EQ(dst.At(1, 1), grey(k.expect)) << std::hex << k.rop;
    EXPECT_EQ(dst.At(2, 1), grey(D)) << std::hex << k.rop;
    SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pat);
    auto list = dst.Surface()->DisplayList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].op, "BitBlt");
    EXPECT_EQ((DWORD)list[0].args.back(), k.rop);
  }
  Canvas dst(2, 2, grey(D));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 1, 1, BLACKNESS));
  EXPECT_EQ(dst.At(0, 0), K);
}

TEST(BitBlt, MonochromeConversions) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  // Colour -> mono: pixels of the source's background colour become white.
  Canvas colour(2, 1, red);
  SetPixel(colour.dc, 1, 0, blue);
  SetBkColor(colour.dc, blue);
  HDC mdc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  BitBlt(mdc, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mdc, 0, 0), K);
  EXPECT_EQ(GetPixel(mdc, 1, 0), W);
  // Mono -> colour: black takes the destination's text colour, white its background colour.
  Canvas out(2, 1);
  SetTextColor(out.dc, RGB(0, 128, 0));
  SetBkColor(out.dc, RGB(128, 0, 128));
  BitBlt(out.dc, 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(0, 0), RGB(0, 128, 0));
  EXPECT_EQ(out.At(1, 0), RGB(128, 0, 128));
  // Drawing on a monochrome bitmap maps colours to black or white.
  SetPixel(mdc, 0, 0, RGB(200, 200, 200));
  EXPECT_EQ(GetPixel(mdc, 0, 0), W);
  BYTE bits[2] = {};
  EXPECT_EQ(GetBitmapBits(mono, 2, bits), 2);
  EXPECT_EQ(bits[0], 0xC0);
  SelectObject(mdc, old);
  DeleteObject(mono);
  DeleteDC(mdc);
}

TEST(StretchBlt, ScalesAndMirrors) {
  Canvas src(2, 1);
  SetPixel(src.dc, 0, 0, K);
  Canvas dst(4, 2);
  StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.Art(W, {{'#', K}}), "##..\n##..\n");
  Canvas mir(4, 1);
  StretchBlt(mir.dc, 4, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);  // covers [0, 4)
  EXPECT_EQ(mir.Art(W, {{'#', K}}), "..##\n");
}

// The classic flicker-free paint: an off-screen mask and image combined on the window.
TEST(BitBlt, DoubleBufferedPaintWithSrcPaint) {
  auto window = std::make_shared<gdi::Surface>(8, 4, 0x00C0C0C0);
  HDC wdc = gdi::CreateSurfaceDC(window, POINT{0, 0}, nullptr, false);
  HDC mem = CreateCompatibleDC(wdc);
  HBITMAP back = CreateCompatibleBitmap(wdc, 8, 4);
  HGDIOBJ old = SelectObject(mem, back);
  RECT all{0, 0, 8, 4};
  FillRect(mem, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT part{2, 1, 6, 3};
  FillRect(mem, &part, red);
  // Punch a black hole where the image goes, then OR the image in.
  PatBlt(wdc, 2, 1, 4, 2, BLACKNESS);
  BitBlt(wdc, 0, 0, 8, 4, mem, 0, 0, SRCPAINT);
  EXPECT_EQ(window->PixelColor(0, 0), RGB(192, 192, 192));
  EXPECT_EQ(window->PixelColor(3, 2), RGB(255, 0, 0));
  EXPECT_EQ(window->PixelColor(6, 2), RGB(192, 192, 192));
  auto list = window->DisplayList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].op, "PatBlt");
  EXPECT_EQ(list[1].op, "BitBlt");
  EXPECT_EQ(list[1].bounds.right, 8);
  SelectObject(mem, old);
  DeleteObject(back);
  DeleteObject(red);
  DeleteDC(mem);
  gdi::DestroySurfaceDC(wdc);
}

}  // namespace
