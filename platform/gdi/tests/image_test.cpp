// BMP and ICO decoding of small embedded fixtures, DIB sections and DIB transfers, icons.
#include <cstring>

#include "gdi/image.h"
#include "gdi_fixture.h"
#include "gdi_test_util.h"

namespace {

using gditest::Canvas;
// Decodes small BMP and ICO byte arrays, builds icons and DIBs by hand, and compares the resulting
// pixels with colours worked out in advance. Decoded bitmaps are read directly through their
// surface, while icons, DIB transfers and brushes are painted onto a canvas first. Bitmaps are
// taken out of their DC before they go into an icon or a DIB transfer, and put back afterwards so
// that the canvas can clean up.
const COLORREF W = RGB(255, 255, 255), K = RGB(0, 0, 0);

// Takes ownership of a bitmap handle and deletes it at the end of the scope, so the handle must
// not be deleted elsewhere. It also holds the surface, which lets pixels be read without selecting
// the bitmap into a DC.
struct Pixels {
  HBITMAP h;
  std::shared_ptr<gdi::Surface> s;
  explicit Pixels(HBITMAP b) : h(b), s(gdi::SurfaceOfBitmap(b)) {}
  ~Pixels() { DeleteObject(h); }
  COLORREF operator()(int x, int y) const { return s->PixelColor(x, y); }
  int Bpp() const {
    BITMAP bm{};
    GetObject(h, sizeof bm, &bm);
    return bm.bmBitsPixel;
  }
};

TEST(Bmp, DecodesEachDepthAndOrientation) {
  Pixels rgb(gdi::LoadBmpFromMemory(gdi_fixture_rgb24_bmp, gdi_fixture_rgb24_bmp_size));
  ASSERT_NE(rgb.h, nullptr);
  // A 24-bit file is held as a 32-bit bitmap, while the 1-bit file further down stays at 1 bit.
  EXPECT_EQ(rgb.Bpp(), 32);
  const COLORREF rgbTop[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  const COLORREF rgbBottom[] = {W, K, RGB(128, 128, 128)};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(rgb(x, 0), rgbTop[x]) << x;
    EXPECT_EQ(rgb(x, 1), rgbBottom[x]) << x;
  }

  Pixels pal8(gdi::LoadBmpFromMemory(gdi_fixture_pal8_topdown_bmp, gdi_fixture_pal8_topdown_bmp_size));
  const COLORREF c[] = {RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 0, 255)};
  // These are palette indices into c, with row 0 at the top: pixel (2,0) has index 2 and must be
  // (0,0,255).
  const int rows[2][4] = {{0, 1, 2, 1}, {2, 2, 0, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pal8(x, y), c[rows[y][x]]) << x << "," << y;

  Pixels mono(gdi::LoadBmpFromMemory(gdi_fixture_mono1_bmp, gdi_fixture_mono1_bmp_size));
  EXPECT_EQ(mono.Bpp(), 1);
  std::string top, bottom;
  // Ten pixels need more than one byte per row at 1 bit each, so x 8 and 9 check the step into the
  // second byte.
  for (int x = 0; x < 10; ++x) {
    top += mono(x, 0) == W ? '1' : '0';
    bottom += mono(x, 1) == W ? '1' : '0';
  }
  EXPECT_EQ(top, "1010101010");
  EXPECT_EQ(bottom, "1100000011");

  Pixels pal4(gdi::LoadBmpFromMemory(gdi_fixture_pal4_bmp, gdi_fixture_pal4_bmp_size));
  const COLORREF p4[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), K, RGB(255, 0, 0)};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(pal4(x, 0), p4[x]) << x;

  Pixels rle(gdi::LoadBmpFromMemory(gdi_fixture_rle8_bmp, gdi_fixture_rle8_bmp_size));
  const COLORREF Y = RGB(255, 255, 0);
  const COLORREF rleTop[] = {K, Y, K, Y};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(rle(x, 0), rleTop[x]) << x;
    EXPECT_EQ(rle(x, 1), Y) << x;
  }
}

TEST(Bmp, RejectsMalformedData) {
  // Twenty bytes hold the 14-byte file header and only the first 6 bytes of the info header.
  EXPECT_EQ(gdi::LoadBmpFromMemory(gdi_fixture_rgb24_bmp, 20), nullptr);
  std::vector<unsigned char> bad(gdi_fixture_rgb24_bmp, gdi_fixture_rgb24_bmp + gdi_fixture_rgb24_bmp_size);
  // The info header starts at byte 14 and its bit count is 14 bytes further on. 7 is not a valid
  // depth, so the otherwise intact file must be refused.
  bad[14 + 14] = 7;  // bits per pixel
  EXPECT_EQ(gdi::LoadBmpFromMemory(bad.data(), bad.size()), nullptr);
  EXPECT_EQ(gdi::LoadIconFromMemory(gdi_fixture_rgb24_bmp, gdi_fixture_rgb24_bmp_size), nullptr);
}

TEST(Ico, PicksTheClosestSizeAndAppliesTheMask) {
  HICON big = gdi::LoadIconFromMemory(gdi_fixture_two_ico, gdi_fixture_two_ico_size);
  HICON small = gdi::LoadIconFromMemory(gdi_fixture_two_ico, gdi_fixture_two_ico_size, 16, 16);
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  ICONINFO ii;
  ASSERT_TRUE(GetIconInfo(big, &ii));
  BITMAP bm;
  GetObject(ii.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_TRUE(ii.fIcon);
  // GetIconInfo hands out bitmaps that belong to the caller, so both are deleted here, apart from
  // the icon.
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);

  Canvas c(40, 40, RGB(0, 128, 0));
  DrawIcon(c.dc, 0, 0, big);
  EXPECT_EQ(c.At(5, 5), RGB(0, 128, 0));    // top half transparent
  EXPECT_EQ(c.At(5, 20), RGB(255, 0, 0));   // bottom half red
  EXPECT_EQ(c.At(33, 20), RGB(0, 128, 0));  // outside the icon
  Canvas s(20, 20, RGB(0, 128, 0));
  // Zero width and height draw the icon at its own size. It sits at (2,2), so canvas (14,4) is
  // icon pixel (12,2), in the right half.
  DrawIconEx(s.dc, 2, 2, small, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(s.At(4, 4), RGB(0, 128, 0));  // left half transparent
  EXPECT_EQ(s.At(14, 4), RGB(0, 0, 255));
  EXPECT_EQ(s.Surface()->DisplayList().back().op, "DrawIconEx");
  // Scaled to 32 by 32, and only the mask.
  Canvas m(40, 40);
  DrawIconEx(m.dc, 0, 0, small, 32, 32, 0, nullptr, DI_MASK);
  // A white mask pixel means transparent and a black one opaque. Doubled in size, (30,30) comes
  // from mask pixel (15,15) in the opaque right half.
  EXPECT_EQ(m.At(4, 4), W);
  EXPECT_EQ(m.At(30, 30), K);
  EXPECT_TRUE(DestroyIcon(big));
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_FALSE(DestroyIcon(small));
}

TEST(Icons, CreateIconIndirectFromMaskAndColour) {
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
  BYTE bits[2] = {0x80, 0};  // left pixel white: transparent
  SetBitmapBits(mask, 2, bits);
  Canvas colour(2, 1, RGB(255, 0, 0));
  SelectObject(colour.dc, colour.oldBitmap);  // free the bitmap for use in the icon
  ICONINFO ii{TRUE, 0, 0, mask, colour.bitmap};
  HICON icon = CreateIconIndirect(&ii);
  // Selected again before the assertion, so that the canvas destructor finds its bitmap in the DC
  // even if the test stops early.
  colour.oldBitmap = SelectObject(colour.dc, colour.bitmap);
  ASSERT_NE(icon, nullptr);
  Canvas c(2, 1, RGB(0, 0, 255));
  DrawIcon(c.dc, 0, 0, icon);
  // The screen keeps (destination AND mask) XOR colour: colour under a white mask bit inverts.
  EXPECT_EQ(c.At(0, 0), RGB(255, 0, 255));
  EXPECT_EQ(c.At(1, 0), RGB(255, 0, 0));
  DestroyIcon(icon);
  DeleteObject(mask);
}

TEST(Dib, SectionsAndTransfersRoundTrip) {
  // A 24-bit bottom-up DIB section: GDI drawing shows in the caller's bits.
  BITMAPINFO bmi{};
  // A positive height means bottom-up rows. Three 24-bit pixels take 9 bytes, padded to 12, so the
  // top row starts at byte 12.
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  SetPixel(mem, 0, 0, RGB(1, 2, 3));  // top-left = last row in a bottom-up DIB
  auto* b = static_cast<BYTE*>(bits);
  // Bytes are stored in the order blue, green, red, so RGB(1,2,3) reads 3, 2, 1.
  EXPECT_EQ(b[12], 3);
  EXPECT_EQ(b[13], 2);
  EXPECT_EQ(b[14], 1);
  b[0] = 0xFF;  // bottom-left, written directly: seen by GDI
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 0, 255));
  DIBSECTION ds;
  ASSERT_EQ(GetObject(dib, sizeof ds, &ds), (int)sizeof ds);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  // The bitmap must not be selected into a DC while GetDIBits reads it.
  SelectObject(mem, old);

  // GetDIBits in 32 bits, top-down.
  BITMAPINFO q{};
  q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a zero bit count the call only fills in the header, which is then changed
  // to ask for 32 bits and, by the negative height, top-down rows.
  ASSERT_NE(GetDIBits(mem, dib, 0, 2, nullptr, &q, DIB_RGB_COLORS), 0);
  EXPECT_EQ(q.bmiHeader.biWidth, 3);
  EXPECT_EQ(q.bmiHeader.biBitCount, 24);
  q.bmiHeader.biBitCount = 32;
  q.bmiHeader.biHeight = -2;
  uint32_t px[6] = {};
  EXPECT_EQ(GetDIBits(mem, dib, 0, 2, px, &q, DIB_RGB_COLORS), 2);
  EXPECT_EQ(px[0], 0x010203u);
  // Index 3 is the first pixel of the second row, the blue one written straight into the bits
  // above.
  EXPECT_EQ(px[3], 0x0000FFu);

  // SetDIBits into a plain bitmap and StretchDIBits onto a DC.
  Canvas c(3, 2);
  uint32_t in[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0};  // top-down
  BITMAPINFO t{};
  t.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // SetDIBits also needs the bitmap out of any DC; it is selected again before At reads through
  // the DC.
  SelectObject(c.dc, c.oldBitmap);
  EXPECT_EQ(SetDIBits(nullptr, c.bitmap, 0, 2, in, &t, DIB_RGB_COLORS), 2);
  c.oldBitmap = SelectObject(c.dc, c.bitmap);
  EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(c.At(2, 0), RGB(0, 0, 255));
  EXPECT_EQ(c.At(0, 1), K);
  Canvas d(6, 4);
  // The return value counts source rows, 2, not the 4 rows painted. Each source pixel becomes a 2
  // by 2 block, so (5,1) comes from (2,0) and (5,3) from (2,1).
  EXPECT_EQ(StretchDIBits(d.dc, 0, 0, 6, 4, 0, 0, 3, 2, in, &t, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(d.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(d.At(5, 1), RGB(0, 0, 255));
  EXPECT_EQ(d.At(5, 3), K);
  DeleteDC(mem);
  DeleteObject(dib);
}

TEST(Brushes, PatternBrushFromMonochromeBitmap) {
  HBITMAP bm = CreateBitmap(2, 2, 1, 1, nullptr);
  // Rows of a 1-bit bitmap are padded to two bytes, so the second row starts at bits[2].
  BYTE bits[4] = {0x80, 0, 0x40, 0};  // checker: white at (0,0) and (1,1)
  SetBitmapBits(bm, 4, bits);
  HBRUSH br = CreatePatternBrush(bm);
  Canvas c(4, 2);
  SetTextColor(c.dc, RGB(255, 0, 0));  // 0 bits
  SetBkColor(c.dc, RGB(0, 0, 255));    // 1 bits
  RECT rc{0, 0, 4, 2};
  FillRect(c.dc, &rc, br);
  // The 2 by 2 pattern repeats twice across the canvas. In row 0 the bits are 1, 0, which gives
  // blue, red, and row 1 is the reverse.
  EXPECT_EQ(c.Art(W, {{'r', RGB(255, 0, 0)}, {'b', RGB(0, 0, 255)}}), "brbr\nrbrb\n");
  DeleteObject(br);
  DeleteObject(bm);
}

}  // namespace
