// Bitmaps: device-dependent bitmaps (monochrome or 32-bit) and DIB sections.
#include <algorithm>
#include <cstring>

#include "gdi_impl.h"

using namespace gdi;

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
  ApiLock lock;
  auto dc = hdc ? LookupDC(hdc) : nullptr;
  // A null hdc is accepted and leads to 32 bits per pixel; a non-null handle must resolve to a DC.
  if (hdc && !dc) return nullptr;
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A memory DC still holding its initial bitmap is monochrome, so is what it makes.
  int bpp = dc ? dc->Bpp() : 32;
  return AddBitmap(NewBitmap(width, height, bpp));
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0 || planes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int bpp = bitsPerPixel <= 1 ? 1 : 32;
  auto bm = NewBitmap(width, height, bpp);
  HBITMAP h = AddBitmap(bm);
  // No buffer size is known here, so the count is a maximum that SetBitmapBits cuts down to the
  // bitmap's total; bits must hold that many bytes.
  if (bits) SetBitmapBits(h, 0x7FFFFFFF, bits);
  return h;
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// Device-dependent bits: monochrome rows of 1 bit per pixel padded to 16 bits, 32-bit rows
// of B, G, R, 0.
LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG count, LPVOID bits) {
  ApiLock lock;
  auto bm = Lookup<BitmapObj>(bitmap);
  if (!bm) return 0;
  // PullDib has to come before the surface is read, as in Snapshot and GetPixel.
  bm->PullDib();
  Surface& s = *bm->surface;
  // A monochrome row 17 pixels wide takes (17 + 15) / 16 * 2 = 4 bytes, one 16 wide takes 2.
  int stride = bm->bpp == 1 ? ((s.Width() + 15) / 16) * 2 : s.Width() * 4;
  LONG total = stride * s.Height();
  // A null buffer asks for the size needed.
  if (!bits) return total;
  LONG n = std::min(count, total);
  std::vector<BYTE> buf(total, 0);
  for (int y = 0; y < s.Height(); ++y) {
    BYTE* row = buf.data() + (size_t)y * stride;
    for (int x = 0; x < s.Width(); ++x) {
      uint32_t p = s.Pixel(x, y);
      if (bm->bpp == 1) {
        // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1.
        if (p) row[x / 8] |= (BYTE)(0x80 >> (x % 8));
      } else {
        std::memcpy(row + x * 4, &p, 4);
      }
    }
  }
  std::memcpy(bits, buf.data(), n);
  return n;
}

LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  ApiLock lock;
  auto bm = Lookup<BitmapObj>(bitmap);
  if (!bm || !bits) return 0;
  Surface& s = *bm->surface;
  int stride = bm->bpp == 1 ? ((s.Width() + 15) / 16) * 2 : s.Width() * 4;
  DWORD total = (DWORD)stride * s.Height();
  DWORD n = std::min(count, total);
  const BYTE* src = static_cast<const BYTE*>(bits);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      size_t off = (size_t)y * stride + (bm->bpp == 1 ? x / 8 : x * 4);
      // With a short count, pixels whose bytes are not wholly inside the first n keep their old
      // value.
      if (off + (bm->bpp == 1 ? 1 : 4) > n) continue;
      if (bm->bpp == 1) {
        s.SetPixel(x, y, (src[off] & (0x80 >> (x % 8))) ? 0x00FFFFFF : 0);
      } else {
        uint32_t p;
        std::memcpy(&p, src + off, 4);
        s.SetPixel(x, y, p);
      }
    }
  // The counterpart of PullDib, called once the surface has its new pixels.
  bm->PushDib();
  return (LONG)n;
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size) {
  // The size reported is 0 by 0, not the width and height in pixels.
  if (!Lookup<BitmapObj>(bitmap) || !size) return FALSE;
  *size = SIZE{0, 0};
  return TRUE;
}
