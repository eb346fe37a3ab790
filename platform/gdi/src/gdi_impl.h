// Internals shared by the drawing sources: the object table, regions, device contexts and
// the pixel-level rasteriser.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "win32/error.h"
#include "wingdi.h"

namespace gdi {

// ---- regions: canonical y-x banded rectangle lists ----------------------------------------
class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rc);
  static Region FromRects(std::vector<RECT> rects);  // any overlapping rectangles

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Box() const;
  int Type() const;  // NULLREGION, SIMPLEREGION, COMPLEXREGION
  void Offset(int dx, int dy);
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& rc) const;
  bool operator==(const Region& o) const;
  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
  static Region Combine(const Region& a, const Region& b, int mode);
  Region Intersect(const RECT& rc) const { return Combine(*this, Region(rc), RGN_AND); }

 private:
  std::vector<RECT> rects_;  // bands top to bottom, within a band left to right, coalesced
};

// ---- objects ------------------------------------------------------------------------------
struct GdiObject {
  virtual ~GdiObject() = default;
  DWORD type = 0;
  bool stock = false;
  int selected = 0;            // DCs that have it selected
  bool deletePending = false;  // DeleteObject while selected: deleted when deselected
  HGDIOBJ handle = nullptr;
};

struct PenObj : GdiObject {
  int style = PS_SOLID;  // PS_STYLE_MASK part
  DWORD fullStyle = 0;   // as given (ExtCreatePen flags included)
  int width = 0;
  COLORREF color = 0;
  bool ext = false;
  bool dcPen = false;
  std::vector<DWORD> user;  // PS_USERSTYLE
};

struct BitmapObj;
struct BrushObj : GdiObject {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  bool dcBrush = false;
  std::shared_ptr<Surface> pattern;  // BS_PATTERN: a copy of the bitmap's pixels
  bool patternMono = false;
  HBITMAP patternBitmap = nullptr;
};

struct FontImpl;
struct FontObj : GdiObject {
  LOGFONTA lf{};
  std::shared_ptr<FontImpl> impl;  // realised on first use
};

struct BitmapObj : GdiObject {
  std::shared_ptr<Surface> surface;
  int bpp = 32;  // 1 (monochrome: pixels are 0 or 0xFFFFFF) or 32
  HDC selectedInto = nullptr;
  // DIB sections: bits in the caller's format; `direct` when they are the surface's memory.
  bool dib = false;
  bool direct = false;
  BITMAPINFOHEADER dibHeader{};
  std::vector<RGBQUAD> dibColors;
  std::vector<BYTE> dibBits;
  void PullDib();  // bits -> surface (before GDI reads/writes pixels)
  void PushDib();  // surface -> bits (after GDI changed pixels)
};

struct RegionObj : GdiObject {
  Region rgn;
};

struct IconObj : GdiObject {
  bool isIcon = true;
  DWORD hotX = 0, hotY = 0;
  int width = 0, height = 0;
  std::shared_ptr<Surface> color;  // may be null (monochrome icon: mask holds both halves)
  std::shared_ptr<Surface> mask;   // 0 or 0xFFFFFF pixels; height*2 when color is null
};
inline constexpr DWORD kObjIcon = 0x100;  // internal type, never returned by GetObjectType

struct DcState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;  // memory DCs
  std::shared_ptr<PenObj> penObj;
  std::shared_ptr<BrushObj> brushObj;
  std::shared_ptr<FontObj> fontObj;
  std::shared_ptr<BitmapObj> bitmapObj;
  COLORREF textColor = 0;
  COLORREF bkColor = 0x00FFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0;
  POINT viewportOrg{}, windowOrg{}, brushOrg{}, curPos{};
  std::optional<Region> clip;  // application clip, device coordinates
  COLORREF dcBrushColor = 0x00FFFFFF;
  COLORREF dcPenColor = 0;
};

struct DcObj : GdiObject {
  bool memory = false;
  bool windowDC = false;
  HWND hwnd = nullptr;
  std::shared_ptr<Surface> surface;  // display DCs
  POINT origin{};                    // surface pixel of device (0,0)
  std::optional<Region> sysClip;     // device coordinates
  DcState st;
  std::vector<DcState> saved;
  // cached effective clip in surface coordinates
  bool clipValid = false;
  int clipW = -1, clipH = -1;
  Region clipCache;

  Surface* Target() const;
  std::shared_ptr<Surface> TargetShared() const;
  int Bpp() const { return memory && st.bitmapObj ? st.bitmapObj->bpp : 32; }
  POINT Origin() const { return memory ? POINT{0, 0} : origin; }
  void InvalidateClip() { clipValid = false; }
  const Region& Clip();  // effective clip, surface coordinates
  // logical -> surface pixel
  int SX(int x) const { return x - st.windowOrg.x + st.viewportOrg.x + Origin().x; }
  int SY(int y) const { return y - st.windowOrg.y + st.viewportOrg.y + Origin().y; }
  // logical -> device
  int DX(int x) const { return x - st.windowOrg.x + st.viewportOrg.x; }
  int DY(int y) const { return y - st.windowOrg.y + st.viewportOrg.y; }
};

// ---- the table ---------------------------------------------------------------------------
// All GDI calls run under one lock; dirty notifications are sent once the outermost call
// has released it.
class ApiLock {
 public:
  ApiLock();
  ~ApiLock();
  ApiLock(const ApiLock&) = delete;
  ApiLock& operator=(const ApiLock&) = delete;
};
void QueueDirty(const std::shared_ptr<Surface>& surface, const RECT& rc);  // under ApiLock

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj, DWORD type);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h);
template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ h) {
  return std::dynamic_pointer_cast<T>(LookupObject(h));
}
void RemoveObject(HGDIOBJ h);
std::shared_ptr<DcObj> LookupDC(HDC hdc);

// Stock objects (created on first use).
HGDIOBJ Stock(int i);
HBITMAP StockBitmap();  // the 1x1 monochrome bitmap of a new memory DC
void InitDcState(DcState& st);
void FreeDC(HDC hdc, DcObj& dc);
void SelectInto(DcObj& dc, const std::shared_ptr<GdiObject>& obj);  // bookkeeping of `selected`
void Deselect(const std::shared_ptr<GdiObject>& obj);

// ---- colours ------------------------------------------------------------------------------
inline uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColorRef(uint32_t p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}
inline uint32_t MonoOf(uint32_t pixel) {
  unsigned sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
  return sum > 382 ? 0x00FFFFFF : 0;
}
// A COLORREF as a pixel of the DC's target (palette flags stripped, monochrome mapped).
uint32_t DcPixel(const DcObj& dc, COLORREF c);

uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst);
uint32_t Rop3(BYTE rop, uint32_t pat, uint32_t src, uint32_t dst);

// ---- rasteriser ---------------------------------------------------------------------------
// What to put in a pixel: a colour or a brush pattern, combined with the destination by a
// binary raster operation.
struct Ink {
  enum Kind { Solid, Pattern, Hatch } kind = Solid;
  uint32_t color = 0;       // solid colour / hatch foreground
  uint32_t bg = 0;          // hatch background / mono pattern 1-bits
  uint32_t fg = 0;          // mono pattern 0-bits
  bool transparentBg = false;
  int hatch = 0;
  const Surface* pattern = nullptr;
  bool patternMono = false;
  int orgX = 0, orgY = 0;  // brush origin, surface coordinates
  int rop2 = R2_COPYPEN;
  // false: leave the pixel alone
  bool At(int x, int y, uint32_t& out) const;
};

class Raster {
 public:
  Raster(DcObj& dc);
  Surface& S() { return *s_; }
  const Region& Clip() const { return *clip_; }
  // Spans and points in surface coordinates; clipped; bounds accumulated.
  void Span(int y, int x0, int x1, const Ink& ink);  // [x0, x1)
  void FillRect(const RECT& rc, const Ink& ink);
  void Plot(int x, int y, const Ink& ink);
  void Touch(const RECT& rc);
  RECT Bounds() const { return bounds_; }
  bool Visible(int x, int y) const;
  // Lets go of the surface's lock (Finish does this before recording).
  void Release() {
    if (lock_.owns_lock()) lock_.unlock();
  }

 private:
  std::unique_lock<std::mutex> lock_;
  Surface* s_;
  const Region* clip_;
  bool single_;
  RECT one_{};
  RECT bounds_{0, 0, 0, 0};
};

Ink PenInk(DcObj& dc, COLORREF color);
Ink BrushInk(DcObj& dc, const BrushObj& brush);
bool BrushIsNull(const BrushObj* brush);
COLORREF PenColor(const DcObj& dc);

// A 1-pixel mask rendered by cairo (antialiasing off) for curves and wide strokes.
struct Mask {
  int x0 = 0, y0 = 0, w = 0, h = 0;  // surface coordinates
  std::vector<uint8_t> bits;         // w*h, 1 = covered
  bool At(int x, int y) const {
    return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h && bits[(size_t)(y - y0) * w + (x - x0)];
  }
};
void PaintMask(Raster& r, const Mask& m, const Ink& ink);

// Records a call on the DC's surface and queues its bounds as dirty.
void Finish(DcObj& dc, Raster& r, const char* op, std::vector<LONG> args, COLORREF color,
            std::string text = {});

// Text support (text.cpp).
struct TextExtent {
  int cx = 0, cy = 0;
};
FontImpl& RealiseFont(FontObj& font);
std::shared_ptr<FontObj> CurrentFont(DcObj& dc);
int TextWidth(FontImpl& f, const char* text, int count, int charExtra);
void FontMetrics(FontImpl& f, TEXTMETRICA& tm);
// Draws text with its top-left cell corner at surface (x, y) (unrotated), or rotated about
// the reference point; returns advance.
struct TextRun {
  std::string text;
  int x = 0, y = 0;          // surface coordinates of the cell's top-left (before rotation)
  int refX = 0, refY = 0;    // rotation centre
  int underlineFrom = -1;    // byte index of a single underlined character (mnemonic), or -1
  const INT* dx = nullptr;   // per-character advances (ExtTextOut)
};
void DrawTextRun(DcObj& dc, Raster& r, FontImpl& f, const TextRun& run, uint32_t color);

// Icons and bitmaps for the user-side helpers.
std::shared_ptr<BitmapObj> NewBitmap(int w, int h, int bpp);
HBITMAP AddBitmap(std::shared_ptr<BitmapObj> bm);

}  // namespace gdi
