// Block transfers with exact ternary raster operations and the monochrome/colour conversion
// rules of Windows (colour -> mono: the source background colour becomes white, everything
// else black; mono -> colour: black becomes the destination's text colour, white its
// background colour).
#include <algorithm>

#include "gdi_impl.h"

namespace gdi {
namespace {

// The ROP code in bits 16 to 23 is a truth table indexed by pattern, source and destination bits.
// Entries two apart differ just in the source bit, so the source matters if any such pair differs.
// For SRCCOPY, 0xCC ^ 0x33 = 0xFF, which hits the mask 0x33; for PATCOPY, 0xF0 ^ 0x3C = 0xCC,
// which misses it.
bool UsesSource(DWORD rop) {
  return (((rop >> 2) ^ rop) & 0x00330000) != 0;
}
// The same test for entries four apart, which differ in the pattern bit: 0xF0 ^ 0x0F = 0xFF needs
// a brush, 0xCC ^ 0x0C = 0xC0 does not.
bool UsesPattern(DWORD rop) {
  return (((rop >> 4) ^ rop) & 0x000F0000) != 0;
}

// Pixels are copied out so that a transfer within one surface never reads what it has just
// written. Coordinates passed to Get are those of the source surface, and a position outside the
// copied rectangle returns false.
struct Source {
  int x0 = 0, y0 = 0, w = 0, h = 0;  // snapshot of source surface rectangle
  std::vector<uint32_t> px;
  bool mono = false;
  uint32_t bk = 0;  // source background colour as a pixel
  bool Get(int x, int y, uint32_t& out) const {
    if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return false;
    out = px[(size_t)(y - y0) * w + (x - x0)] & 0x00FFFFFF;
    return true;
  }
};

// Copies the wanted rectangle cut to the surface. With no surface or no overlap, w and h stay 0,
// so Get fails for each pixel and the destination is left alone.
Source Snapshot(DcObj& src, RECT want) {
  Source s;
  if (src.memory && src.st.bitmapObj) src.st.bitmapObj->PullDib();
  Surface* surf = src.Target();
  s.mono = src.Bpp() == 1;
  s.bk = ToPixel(src.st.bkColor & 0x00FFFFFF);
  if (!surf) return s;
  RECT r{std::max<LONG>(want.left, 0), std::max<LONG>(want.top, 0), std::min<LONG>(want.right, surf->Width()),
         std::min<LONG>(want.bottom, surf->Height())};
  if (r.left >= r.right || r.top >= r.bottom) return s;
  s.x0 = r.left;
  s.y0 = r.top;
  s.w = r.right - r.left;
  s.h = r.bottom - r.top;
  s.px.resize((size_t)s.w * s.h);
  std::lock_guard<std::mutex> lock(surf->Mutex());
  for (int y = 0; y < s.h; ++y)
    std::copy_n(surf->Pixels() + (size_t)(s.y0 + y) * surf->Width() + s.x0, s.w, s.px.begin() + (size_t)y * s.w);
  return s;
}

// dest rectangle in logical units of `dst` (w, h may be negative for StretchBlt mirroring).
BOOL Blt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop, const char* op,
         bool stretch, const COLORREF* transparent = nullptr) {
  ApiLock lock;
  auto dst = LookupDC(hdst);
  if (!dst) return FALSE;
  // A transparent copy needs the source whatever the ROP says, and it bypasses Rop3 below.
  bool useSrc = transparent || UsesSource(rop);
  std::shared_ptr<DcObj> src;
  if (useSrc) {
    src = LookupDC(hsrc);
    if (!src) return FALSE;
  }
  BYTE code = (BYTE)(rop >> 16);
  // Destination in surface pixels, normalised; mirroring folded into the source mapping.
  int dx0 = dst->SX(x), dy0 = dst->SY(y);
  bool mirrorX = false, mirrorY = false;
  // A negative width means the rectangle extends to the left: x = 10, w = -4 becomes columns 6 to
  // 9, mirrored. A negative source width flips mirrorX again, so two negatives cancel out.
  if (w < 0) {
    dx0 += w;
    w = -w;
    mirrorX = !mirrorX;
  }
  if (h < 0) {
    dy0 += h;
    h = -h;
    mirrorY = !mirrorY;
  }
  if (!stretch) {
    ws = w;
    hs = h;
  }
  int sx0 = 0, sy0 = 0;
  Source source;
  if (useSrc) {
    sx0 = src->SX(xs);
    sy0 = src->SY(ys);
    if (ws < 0) {
      sx0 += ws;
      ws = -ws;
      mirrorX = !mirrorX;
    }
    if (hs < 0) {
      sy0 += hs;
      hs = -hs;
      mirrorY = !mirrorY;
    }
    // An empty source rectangle counts as success and draws nothing; it also keeps an empty
    // snapshot out of the scaling below.
    if (ws == 0 || hs == 0) return TRUE;
    source = Snapshot(*src, RECT{sx0, sy0, sx0 + ws, sy0 + hs});
  }
  Raster r(*dst);
  Surface* ds = dst->Target();
  bool dstMono = dst->Bpp() == 1;
  uint32_t dText = DcPixel(*dst, dst->st.textColor), dBk = DcPixel(*dst, dst->st.bkColor);
  Ink pat;
  bool usePat = !transparent && UsesPattern(rop);
  if (usePat) {
    if (dst->st.brushObj && !BrushIsNull(dst->st.brushObj.get())) pat = BrushInk(*dst, *dst->st.brushObj);
    else pat.color = 0;  // a null brush acts as black... and its pattern bits as 0
    pat.transparentBg = false;
  }
  uint32_t transPix = transparent ? ToPixel(*transparent & 0x00FFFFFF) : 0;
  // Span copying holds only where source and destination pixels map one to one without scaling,
  // mirroring, colour conversion or a transparent colour. Other cases take the pixel loop.
  if (useSrc && !stretch && !transparent && (code == 0xCC || code == 0xEE) && !mirrorX && !mirrorY &&
      source.mono == dstMono) {
    // Plain copies and ORs (SRCPAINT, which composes layers): whole spans per clip rectangle.
    RECT want{dx0, dy0, dx0 + w, dy0 + h};
    // Destination pixels whose source lies outside the source surface stay as they are.
    RECT have{source.x0 - sx0 + dx0, source.y0 - sy0 + dy0, source.x0 - sx0 + dx0 + source.w, source.y0 - sy0 + dy0 + source.h};
    // If the source starts at -5 and the destination at 100, the snapshot begins at 0 and
    // have.left is 0 + 5 + 100 = 105, so columns 100 to 104 are not touched.
    for (const RECT& c : r.Clip().Rects()) {
      RECT a{std::max({want.left, c.left, have.left}), std::max({want.top, c.top, have.top}),
             std::min({want.right, c.right, have.right}), std::min({want.bottom, c.bottom, have.bottom})};
      if (a.left >= a.right || a.top >= a.bottom) continue;
      for (int py = a.top; py < a.bottom; ++py) {
        // Maps the first destination pixel of the span back into the snapshot, whose rows are
        // source.w pixels apart and start at (source.x0, source.y0).
        const uint32_t* from = source.px.data() + (size_t)(py - dy0 + sy0 - source.y0) * source.w + (a.left - dx0 + sx0 - source.x0);
        uint32_t* to = ds->Pixels() + (size_t)py * ds->Width() + a.left;
        if (code == 0xCC) {
          std::copy_n(from, a.right - a.left, to);
        } else {
          for (int i = 0; i < a.right - a.left; ++i) to[i] = (to[i] | from[i]) & 0x00FFFFFF;  // as Rop3 gives it
        }
      }
      r.Touch(a);
    }
    std::vector<LONG> args{x, y, w, h, xs, ys, (LONG)rop};
    Finish(*dst, r, op, std::move(args), 0);
    return TRUE;
  }
  RECT clipBox = r.Clip().Box();
  int yStart = std::max<int>(dy0, clipBox.top), yEnd = std::min<int>(dy0 + h, clipBox.bottom);
  int xStart = std::max<int>(dx0, clipBox.left), xEnd = std::min<int>(dx0 + w, clipBox.right);
  for (int py = yStart; py < yEnd; ++py) {
    int ry = py - dy0;
    int srcY = 0;
    if (useSrc) {
      int oy = mirrorY ? h - 1 - ry : ry;
      // Scaling picks the nearest lower source row: 2 rows stretched to 4 are read as 0, 0, 1, 1.
      // The product is 64-bit because two large sizes can exceed an int. A zero h never gets here,
      // since the loop then has no rows.
      srcY = sy0 + (stretch ? (int)(((int64_t)oy * hs) / h) : oy);
    }
    uint32_t* row = ds->Pixels() + (size_t)py * ds->Width();
    // Starts out inverted, so a row in which no pixel was written reports nothing to Touch.
    int touchedFrom = INT32_MAX, touchedTo = INT32_MIN;
    for (int px = xStart; px < xEnd; ++px) {
      if (!r.Visible(px, py)) continue;
      uint32_t S = 0, P = 0;
      if (useSrc) {
        int rx = px - dx0;
        int ox = mirrorX ? w - 1 - rx : rx;
        int srcX = sx0 + (stretch ? (int)(((int64_t)ox * ws) / w) : ox);
        if (!source.Get(srcX, srcY, S)) continue;
        if (transparent) {
          if (S == transPix) continue;
        }
        // Conversion comes before the raster operation, so Rop3 works on values of the
        // destination's own depth.
        if (source.mono && !dstMono) S = S ? dBk : dText;
        else if (!source.mono && dstMono) S = S == source.bk ? 0x00FFFFFF : 0;
      }
      // P is set to 0 where the brush gives no pixel, so the raster operation still runs there.
      if (usePat && !pat.At(px, py, P)) P = 0;
      uint32_t D = row[px] & 0x00FFFFFF;
      row[px] = transparent ? S : Rop3(code, P, S, D);
      touchedFrom = std::min(touchedFrom, px);
      touchedTo = px + 1;
    }
    if (touchedFrom < touchedTo) r.Touch(RECT{touchedFrom, py, touchedTo, py + 1});
  }
  std::vector<LONG> args{x, y, w, h, xs, ys};
  if (stretch) args.insert(args.end(), {ws, hs});
  args.push_back((LONG)rop);
  Finish(*dst, r, op, std::move(args), 0);
  return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop) {
  return Blt(dest, x, y, w, h, src, xSrc, ySrc, w, h, rop, "BitBlt", false);
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                       DWORD rop) {
  return Blt(dest, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, rop, "StretchBlt", true);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // PatBlt has no source DC to offer, so a raster operation that reads one is refused before any
  // drawing.
  if (UsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Made positive here so that Blt sees no mirroring.
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  return Blt(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop, "PatBlt", false);
}

BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                           UINT transparent) {
  // Blt takes the colour by pointer, and a non-null pointer is what selects the transparent copy;
  // SRCCOPY is only passed on with the arguments to Finish.
  COLORREF t = transparent;
  return Blt(dest, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, SRCCOPY, "TransparentBlt", true, &t);
}
