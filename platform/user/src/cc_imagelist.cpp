// Image lists: each image kept as 32-bit pixels with a transparency mask, read from
// bitmaps and icons with GetDIBits and drawn with the classic mask-and-invert transfer
// (SRCAND of the mask, then SRCINVERT of an image that is black where it is transparent).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "commctrl.h"
#include "win32/error.h"

// Stores lists of equally sized images and draws them through GDI. Bitmaps enter through
// ReadBitmap and are cut up by CutImage, icons enter through IconImage, and DrawImage builds
// temporary GDI bitmaps from the stored pixels for each draw. The pixels and masks vectors run in
// parallel, so they must grow, shrink and be reordered together. A handle is the object's own
// address, valid only while it is in the set returned by Lists. The exported functions that take a
// handle look it up and use it under g_mutex, directly or through ImageList_DrawEx.
struct _IMAGELIST {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  // Per image: cx * cy pixels (0x00RRGGBB, black where masked) and mask bytes (1: transparent).
  std::vector<std::vector<uint32_t>> pixels;
  std::vector<std::vector<uint8_t>> masks;
};

namespace {

// Guards the set of live lists and also the contents of each list. It is not recursive, so an
// exported function must not call another locking one while holding it.
std::mutex g_mutex;
std::unordered_set<_IMAGELIST*>& Lists() {
  // Allocated on first use and not destroyed at exit, so the set outlives static destructors that
  // may still release image lists.
  static auto* lists = new std::unordered_set<_IMAGELIST*>;
  return *lists;
}

// The list behind a handle, or null (g_mutex held).
_IMAGELIST* Find(HIMAGELIST himl) {
  // The pointer is looked up by value before anyone dereferences it, so a null or already
  // destroyed handle gives null instead of touching freed memory.
  if (!himl || !Lists().count(himl)) return nullptr;
  return himl;
}

// Swaps red and blue, because a COLORREF is 0x00BBGGRR while a DIB pixel is 0x00RRGGBB. RGB(255,
// 128, 0), stored as 0x000080FF, becomes 0x00FF8000. The top byte is dropped.
uint32_t RgbOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The header of a 32-bit top-down DIB of cx by cy pixels.
BITMAPINFO TopDown32(int cx, int cy) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = cx;
  // A negative height makes row 0 the top row, so pixel (x, y) is at y * cx + x throughout. 32-bit
  // rows need no padding.
  bmi.bmiHeader.biHeight = -cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

// A bitmap's pixels, top row first, as 0x00RRGGBB (monochrome bitmaps as black and white).
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& out) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  width = bm.bmWidth;
  height = bm.bmHeight;
  // The output is resized before the read, so on failure it may hold zeros or partial data;
  // callers must go by the return value.
  out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  BITMAPINFO bmi = TopDown32(width, height);
  HDC mem = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(mem, bitmap, 0, static_cast<UINT>(height), out.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(mem);
  // The fourth byte may hold alpha or leftovers. Clearing it lets colours be compared directly, as
  // ImageList_AddMasked does with its key.
  for (uint32_t& p : out) p &= 0x00FFFFFF;
  // A partial read counts as failure.
  return lines == height;
}

// Cuts image `index` (cx wide) out of a strip; mask pixels that are white are transparent.
void CutImage(const _IMAGELIST& il, const std::vector<uint32_t>& strip, int stripWidth, int stripHeight,
              const std::vector<uint32_t>* maskStrip, int index, std::vector<uint32_t>& px,
              std::vector<uint8_t>& mask) {
  // Starts black and opaque, so any part of the image the strip does not cover stays that way.
  px.assign(static_cast<size_t>(il.cx) * static_cast<size_t>(il.cy), 0);
  mask.assign(px.size(), 0);
  for (int y = 0; y < il.cy && y < stripHeight; ++y)
    for (int x = 0; x < il.cx; ++x) {
      int sx = index * il.cx + x;
      // Reached when the strip is narrower than the requested image, as ImageList_Replace allows;
      // AddStrip asks only for images that fit whole.
      if (sx >= stripWidth) continue;
      // This one offset serves both the strip and the mask strip, so the mask must have exactly
      // the strip's width and at least its height. Callers repack larger masks first.
      size_t s = static_cast<size_t>(y) * static_cast<size_t>(stripWidth) + static_cast<size_t>(sx);
      size_t d = static_cast<size_t>(y) * static_cast<size_t>(il.cx) + static_cast<size_t>(x);
      px[d] = strip[s];
      // Without ILC_MASK the mask is ignored and the image stays opaque.
      if (maskStrip && (il.flags & ILC_MASK) && ((*maskStrip)[s] & 0x00FFFFFF) == 0x00FFFFFF) {
        mask[d] = 1;
        // Transparent pixels must be black: DrawImage XORs the image over the target, and any
        // other value would tint the background.
        px[d] = 0;
      }
    }
}

// Appends as many whole images as fit across the bitmap and returns the index of the first, or -1
// with the list unchanged.
int AddStrip(_IMAGELIST* il, HBITMAP image, const std::vector<uint32_t>* maskPixels, int maskW, int maskH) {
  int w = 0, h = 0;
  std::vector<uint32_t> strip;
  if (!ReadBitmap(image, w, h, strip)) return -1;
  // A mask that does not cover the whole bitmap is dropped, and the images are added opaque.
  if (maskPixels && (maskW < w || maskH < h)) maskPixels = nullptr;
  // Leftover columns are ignored: a 70 pixel strip in a list 16 wide gives 4 images and drops the
  // last 6 columns.
  int count = w / il->cx;
  if (count < 1) return -1;
  int first = static_cast<int>(il->pixels.size());
  for (int i = 0; i < count; ++i) {
    std::vector<uint32_t> px;
    std::vector<uint8_t> mask;
    CutImage(*il, strip, w, h, nullptr, i, px, mask);
    if (maskPixels) {
      // Repacks the mask row by row to the strip's width. With a mask 40 wide and a strip 32 wide,
      // row 1 moves from offset 40 to offset 32.
      std::vector<uint32_t> fitted(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int y = 0; y < h; ++y)
        std::memcpy(&fitted[static_cast<size_t>(y) * static_cast<size_t>(w)],
                    &(*maskPixels)[static_cast<size_t>(y) * static_cast<size_t>(maskW)],
                    sizeof(uint32_t) * static_cast<size_t>(w));
      CutImage(*il, strip, w, h, &fitted, i, px, mask);
    }
    il->pixels.push_back(std::move(px));
    il->masks.push_back(std::move(mask));
  }
  return first;
}

// An icon scaled (nearest pixel) to the list's size.
bool IconImage(const _IMAGELIST& il, HICON icon, std::vector<uint32_t>& px, std::vector<uint8_t>& mask) {
  ICONINFO ii{};
  if (!icon || !GetIconInfo(icon, &ii)) return false;
  int mw = 0, mh = 0, cw = 0, ch = 0;
  std::vector<uint32_t> maskPx, colorPx;
  bool ok = ReadBitmap(ii.hbmMask, mw, mh, maskPx);
  if (ok && ii.hbmColor) {
    ok = ReadBitmap(ii.hbmColor, cw, ch, colorPx);
  } else if (ok) {
    // A monochrome icon: the AND mask above the XOR image.
    mh /= 2;
    // The single bitmap is twice the icon's height, so a 32 by 64 mask describes a 32 by 32 icon.
    // The upper half stays in maskPx, and the lower half becomes the colour pixels.
    cw = mw;
    ch = mh;
    colorPx.assign(maskPx.begin() + static_cast<std::ptrdiff_t>(mw) * mh, maskPx.end());
  }
  // GetIconInfo creates these bitmaps for the caller, who must delete them. This comes before the
  // failure check so that a failed read does not leak them.
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (!ok || mw <= 0 || mh <= 0 || cw <= 0 || ch <= 0) return false;
  px.assign(static_cast<size_t>(il.cx) * static_cast<size_t>(il.cy), 0);
  mask.assign(px.size(), 0);
  for (int y = 0; y < il.cy; ++y)
    for (int x = 0; x < il.cx; ++x) {
      // Maps each target pixel to a source pixel by integer division: for a 32 pixel icon in a 16
      // pixel list, x = 5 reads column 10.
      int sx = x * cw / il.cx, sy = y * ch / il.cy;
      size_t d = static_cast<size_t>(y) * static_cast<size_t>(il.cx) + static_cast<size_t>(x);
      bool transparent = (maskPx[static_cast<size_t>(sy) * static_cast<size_t>(mw) + static_cast<size_t>(sx)] &
                          0x00FFFFFF) == 0x00FFFFFF;
      // Masked pixels keep the 0 assigned above, meeting the same black-where-transparent rule as
      // CutImage. In a list without ILC_MASK they take the icon's colour pixel instead.
      if (transparent && (il.flags & ILC_MASK)) {
        mask[d] = 1;
      } else {
        px[d] = colorPx[static_cast<size_t>(sy) * static_cast<size_t>(cw) + static_cast<size_t>(sx)];
      }
    }
  return true;
}

// Mixes each channel separately, with `percent` as the share of `with`. A channel of 200 blended
// 25 percent towards 100 gives (200 * 75 + 100 * 25) / 100 = 175.
uint32_t Blend(uint32_t p, uint32_t with, int percent) {
  auto mix = [&](int shift) {
    uint32_t a = (p >> shift) & 0xFF, b = (with >> shift) & 0xFF;
    return ((a * static_cast<uint32_t>(100 - percent) + b * static_cast<uint32_t>(percent)) / 100) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

// A 32-bit top-down DIB section holding `px`.
HBITMAP MakeColorBitmap(int cx, int cy, const std::vector<uint32_t>& px) {
  BITMAPINFO bmi = TopDown32(cx, cy);
  void* bits = nullptr;
  // The caller owns the returned bitmap and must delete it; it is null when creation fails.
  HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (b && bits) std::memcpy(bits, px.data(), px.size() * sizeof(uint32_t));
  return b;
}

// A monochrome bitmap: white where the mask is set.
HBITMAP MakeMaskBitmap(int cx, int cy, const std::vector<uint8_t>& mask) {
  // CreateBitmap expects rows padded to 16 bits: 16 pixels take 2 bytes and 17 take 4.
  size_t stride = static_cast<size_t>((cx + 15) / 16 * 2);
  std::vector<BYTE> bits(stride * static_cast<size_t>(cy), 0);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      if (mask[static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)])
        bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
  return CreateBitmap(cx, cy, 1, 1, bits.data());
}

// Draws one image with g_mutex already held by the caller. It settles the background and blend
// first, working on pixels in memory, and then transfers the result through a memory DC.
BOOL DrawImage(_IMAGELIST* il, int i, HDC hdc, int x, int y, COLORREF bk, COLORREF fg, UINT style) {
  if (i < 0 || i >= static_cast<int>(il->pixels.size()) || !hdc) return FALSE;
  // A copy, because blending and background filling change the pixels and must not alter the
  // stored image.
  std::vector<uint32_t> px = il->pixels[static_cast<size_t>(i)];
  const std::vector<uint8_t>& mask = il->masks[static_cast<size_t>(i)];
  bool masked = (il->flags & ILC_MASK) != 0;
  // The list's own background starts as CLR_NONE, so a masked list draws transparently by default
  // until ImageList_SetBkColor is called.
  if (bk == CLR_DEFAULT) bk = il->bk;
  // A list without ILC_MASK is drawn opaque whatever the style says.
  bool transparent = masked && ((style & ILD_TRANSPARENT) || bk == CLR_NONE);
  int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  if (percent) {
    // The default blend colour is the system highlight, which gives the usual selected look.
    // Masked pixels are left out of the blend so that they stay black for the XOR step.
    uint32_t with = RgbOf(fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg);
    for (size_t k = 0; k < px.size(); ++k)
      if (!mask[k]) px[k] = Blend(px[k], with, percent);
  }
  // For an opaque draw the transparent pixels take the background colour, and one plain copy is
  // then enough. CLR_NONE does not get this far, since it makes the draw transparent.
  if (masked && !transparent && !(style & ILD_MASK))
    for (size_t k = 0; k < px.size(); ++k)
      if (mask[k]) px[k] = RgbOf(bk);
  HDC mem = CreateCompatibleDC(hdc);
  // When GDI copies a monochrome bitmap to a colour DC, 0 bits take the text colour and 1 bits the
  // background colour. Black and white are needed for the mask to act as pure zeros and ones; the
  // caller's colours are restored at the end.
  COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  BOOL done = FALSE;
  if (style & ILD_MASK) {
    HBITMAP m = MakeMaskBitmap(il->cx, il->cy, mask);
    HGDIOBJ old = SelectObject(mem, m);
    done = BitBlt(hdc, x, y, il->cx, il->cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(m);
  } else {
    HBITMAP image = MakeColorBitmap(il->cx, il->cy, px);
    if (transparent) {
      HBITMAP m = MakeMaskBitmap(il->cx, il->cy, mask);
      HGDIOBJ old = SelectObject(mem, m);
      // The AND keeps the target where the mask is white and blackens it elsewhere. The XOR below
      // then puts the image into the black area and leaves the rest alone, since the image is
      // black there. The order cannot be swapped.
      BitBlt(hdc, x, y, il->cx, il->cy, mem, 0, 0, SRCAND);
      SelectObject(mem, image);
      done = BitBlt(hdc, x, y, il->cx, il->cy, mem, 0, 0, SRCINVERT);
      // Puts the DC's original bitmap back first, because a bitmap still selected into a DC cannot
      // be deleted.
      SelectObject(mem, old);
      DeleteObject(m);
    } else {
      HGDIOBJ old = SelectObject(mem, image);
      done = BitBlt(hdc, x, y, il->cx, il->cy, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
    }
    DeleteObject(image);
  }
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  DeleteDC(mem);
  return done;
}

}  // namespace

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  (void)cGrow;
  // A size of at least 1 by 1 is guaranteed from here on, and AddStrip relies on it when dividing
  // by cx.
  if (cx < 1 || cy < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* il = new _IMAGELIST;
  il->cx = cx;
  il->cy = cy;
  il->flags = flags;
  if (cInitial > 0) {
    // cInitial is just a hint for reserving space, capped at 1024 so that a huge value does not
    // allocate much. The list starts empty and can grow past it.
    il->pixels.reserve(static_cast<size_t>(std::min(cInitial, 1024)));
    il->masks.reserve(il->pixels.capacity());
  }
  // Locked only now, because no other thread can know the list until it is in the set.
  std::lock_guard<std::mutex> g(g_mutex);
  Lists().insert(il);
  return il;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  if (!il) return FALSE;
  // Removed from the set before deletion, so later calls with this handle fail in Find.
  Lists().erase(il);
  delete il;
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  return il ? static_cast<int>(il->pixels.size()) : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  // On failure the outputs are left untouched, so callers should set them beforehand, as the
  // header control's Paint does with zeros.
  if (!il || !cx || !cy) return FALSE;
  *cx = il->cx;
  *cy = il->cy;
  return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  if (!il) return -1;
  int mw = 0, mh = 0;
  std::vector<uint32_t> maskPx;
  // A mask that cannot be read is treated as no mask, and the images are still added.
  bool haveMask = mask && ReadBitmap(mask, mw, mh, maskPx);
  return AddStrip(il, image, haveMask ? &maskPx : nullptr, mw, mh);
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF crMask) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  if (!il) return -1;
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!ReadBitmap(image, w, h, px)) return -1;
  uint32_t key = RgbOf(crMask);
  std::vector<uint32_t> maskPx(px.size());
  // Builds a mask in the white-is-transparent form CutImage expects, from exact matches with the
  // key colour; near matches stay opaque. It takes effect only in a list with ILC_MASK.
  for (size_t k = 0; k < px.size(); ++k) maskPx[k] = px[k] == key ? 0x00FFFFFF : 0;
  return AddStrip(il, image, &maskPx, w, h);
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  if (!il || i < -1 || i >= static_cast<int>(il->pixels.size())) return -1;
  std::vector<uint32_t> px;
  std::vector<uint8_t> mask;
  // The icon is converted into local buffers first, so a failure leaves the list as it was.
  if (!IconImage(*il, icon, px, mask)) return -1;
  // An index of -1 appends; any other valid index overwrites that image in place.
  if (i == -1) {
    il->pixels.push_back(std::move(px));
    il->masks.push_back(std::move(mask));
    return static_cast<int>(il->pixels.size()) - 1;
  }
  il->pixels[static_cast<size_t>(i)] = std::move(px);
  il->masks[static_cast<size_t>(i)] = std::move(mask);
  return i;
}

BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  if (!il || i < 0 || i >= static_cast<int>(il->pixels.size())) return FALSE;
  int w = 0, h = 0, mw = 0, mh = 0;
  std::vector<uint32_t> strip, maskPx;
  if (!ReadBitmap(image, w, h, strip)) return FALSE;
  // A mask smaller than the image is ignored, as in AddStrip, and the replacement becomes opaque.
  bool haveMask = mask && ReadBitmap(mask, mw, mh, maskPx) && mw >= w && mh >= h;
  std::vector<uint32_t> fitted;
  if (haveMask) {
    fitted.resize(strip.size());
    for (int y = 0; y < h; ++y)
      std::memcpy(&fitted[static_cast<size_t>(y) * static_cast<size_t>(w)],
                  &maskPx[static_cast<size_t>(y) * static_cast<size_t>(mw)], sizeof(uint32_t) * static_cast<size_t>(w));
  }
  // Cuts straight into the stored slot, which is fine because the reads that can fail are already
  // done. Only the first image of a wider bitmap is used.
  CutImage(*il, strip, w, h, haveMask ? &fitted : nullptr, 0, il->pixels[static_cast<size_t>(i)],
           il->masks[static_cast<size_t>(i)]);
  return TRUE;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  if (!il) return FALSE;
  // An index of -1 empties the list but keeps the handle valid.
  if (i == -1) {
    il->pixels.clear();
    il->masks.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(il->pixels.size())) return FALSE;
  // Both vectors lose the same position. Later images move down by one, so indices callers hold
  // past this point change.
  il->pixels.erase(il->pixels.begin() + i);
  il->masks.erase(il->masks.begin() + i);
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF color) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  // CLR_NONE is returned both for an unknown handle and for a list with no background colour, so
  // it does not prove failure.
  if (!il) return CLR_NONE;
  COLORREF old = il->bk;
  il->bk = color;
  return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  return il ? il->bk : CLR_NONE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style) {
  // Takes no lock itself, because ImageList_DrawEx does and a second lock on the same thread would
  // deadlock. CLR_DEFAULT selects the list's background and the highlight blend colour.
  return ImageList_DrawEx(himl, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                             UINT style) {
  (void)dx;
  (void)dy;
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  return il ? DrawImage(il, i, hdc, x, y, bk, fg, style) : FALSE;
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
  (void)flags;
  std::lock_guard<std::mutex> g(g_mutex);
  _IMAGELIST* il = Find(himl);
  if (!il || i < 0 || i >= static_cast<int>(il->pixels.size())) return nullptr;
  ICONINFO ii{};
  ii.fIcon = TRUE;
  // A list without ILC_MASK has all-zero masks, so its icons come out fully opaque.
  ii.hbmMask = MakeMaskBitmap(il->cx, il->cy, il->masks[static_cast<size_t>(i)]);
  ii.hbmColor = MakeColorBitmap(il->cx, il->cy, il->pixels[static_cast<size_t>(i)]);
  HICON icon = CreateIconIndirect(&ii);
  // CreateIconIndirect copies both bitmaps, so the temporary ones are deleted here. The caller
  // owns the icon and must destroy it.
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  return icon;
}

// Nothing to do here: the header control, for one, registers its class from a static constructor.
void WINAPI InitCommonControls(void) {}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  // Checks the structure size but does not look at which classes are requested.
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
