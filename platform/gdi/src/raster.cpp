// The pixel-level rasteriser: raster operations, inks (colours and brush patterns),
// clipped spans, and recording what was drawn.
#include <algorithm>

#include "gdi_impl.h"

namespace gdi {

// Pixels are 24-bit values with a clear top byte. Operations that invert are masked to keep it so,
// but R2_COPYPEN and R2_XORPEN pass their inputs through, so p and d must arrive clean.
uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
  switch (rop2) {
    case R2_COPYPEN:
      return p;
    case R2_XORPEN:
      return p ^ d;
    case R2_NOP:
      return d;
    case R2_NOT:
      return ~d & 0x00FFFFFF;
    case R2_BLACK:
      return 0;
    case R2_WHITE:
      return 0x00FFFFFF;
    default: {
      // The code minus one is the truth table over (pen, destination).
      unsigned t = (unsigned)(rop2 - 1) & 15;
      // R2_MASKPEN is 9, so t is 8 and the result is p & d. R2_MERGEPEN is 15, so t is 14 and
      // three terms combine to p | d.
      uint32_t r = 0;
      if (t & 8) r |= p & d;
      if (t & 4) r |= p & ~d;
      if (t & 2) r |= ~p & d;
      if (t & 1) r |= ~p & ~d;
      return r & 0x00FFFFFF;
    }
  }
}

uint32_t Rop3(BYTE rop, uint32_t p, uint32_t s, uint32_t d) {
  switch (rop) {
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0xEE:
      return s | d;
    case 0x88:
      return s & d;
    case 0x66:
      return s ^ d;
    case 0x5A:
      return p ^ d;
    case 0x00:
      return 0;
    case 0xFF:
      return 0x00FFFFFF;
    default: {
      // Bit i of rop is the result for pattern = bit 2 of i, source = bit 1 and destination = bit
      // 0. For 0xB8, bits 3 and 7 give s & d while 4 and 5 give p & ~s: the destination stays
      // where the source is set and the pattern shows elsewhere.
      uint32_t r = 0;
      for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
      }
      return r & 0x00FFFFFF;
    }
  }
}

namespace {
// Rows of the 8x8 hatch patterns, most significant bit leftmost.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // HS_HORIZONTAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};
// C++ % keeps the sign of the dividend, so -3 % 8 is -3; this returns 5, and patterns tile evenly
// left of and above their origin. m must be positive.
int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}
}  // namespace

// False means the pixel must be left alone, and out is then not set.
bool Ink::At(int x, int y, uint32_t& out) const {
  switch (kind) {
    case Solid:
      out = color;
      return true;
    case Hatch: {
      // Tiles are anchored at the brush origin, not at the shape, so neighbouring fills line up.
      int px = Mod(x - orgX, 8), py = Mod(y - orgY, 8);
      bool on = (kHatch[hatch][py] >> (7 - px)) & 1;
      if (!on && transparentBg) return false;
      out = on ? color : bg;
      return true;
    }
    case Pattern: {
      int w = pattern->Width(), h = pattern->Height();
      if (w == 0 || h == 0) return false;
      uint32_t v = pattern->Pixels()[(size_t)Mod(y - orgY, h) * w + Mod(x - orgX, w)] & 0x00FFFFFF;
      // In a monochrome pattern, nonzero pixels take the background colour and zero pixels the
      // text colour.
      out = patternMono ? (v ? bg : fg) : v;
      return true;
    }
  }
  return false;
}

// Takes the surface's mutex, if there is a surface, after PullDib has run. The clip is held by
// pointer, so the DC must outlive the Raster and its clip must not be rebuilt meanwhile.
Raster::Raster(DcObj& dc) : s_(dc.Target()), clip_(&dc.Clip()) {
  if (dc.memory && dc.st.bitmapObj) dc.st.bitmapObj->PullDib();
  if (s_) lock_ = std::unique_lock<std::mutex>(s_->Mutex());
  // A single clip rectangle is cached to spare Span and Visible the list. An empty clip leaves
  // single_ false, and the loop in Span then draws nothing.
  single_ = clip_->Rects().size() == 1;
  if (single_) one_ = clip_->Rects()[0];
}

bool Raster::Visible(int x, int y) const {
  if (single_) return x >= one_.left && x < one_.right && y >= one_.top && y < one_.bottom;
  return clip_->Contains(x, y);
}

void Raster::Touch(const RECT& rc) {
  if (rc.left >= rc.right || rc.top >= rc.bottom) return;
  // Empty bounds are replaced, not merged, or the result would stretch to their old corner.
  if (bounds_.left >= bounds_.right) {
    bounds_ = rc;
    return;
  }
  bounds_.left = std::min(bounds_.left, rc.left);
  bounds_.top = std::min(bounds_.top, rc.top);
  bounds_.right = std::max(bounds_.right, rc.right);
  bounds_.bottom = std::max(bounds_.bottom, rc.bottom);
}

namespace {
// Does no bounds checks: y, x0 and x1 must already be clipped to the surface.
void SpanRaw(Surface& s, int y, int x0, int x1, const Ink& ink) {
  uint32_t* row = s.Pixels() + (size_t)y * s.Width();
  if (ink.kind == Ink::Solid && ink.rop2 == R2_COPYPEN) {
    std::fill(row + x0, row + x1, ink.color);
    return;
  }
  for (int x = x0; x < x1; ++x) {
    uint32_t p;
    if (!ink.At(x, y, p)) continue;
    row[x] = Rop2(ink.rop2, p, row[x] & 0x00FFFFFF);
  }
}
}  // namespace

// x1 is exclusive. Bounds grow by the clipped part only, so Finish reports no area outside the
// clip.
void Raster::Span(int y, int x0, int x1, const Ink& ink) {
  if (!s_ || x0 >= x1) return;
  if (single_) {
    if (y < one_.top || y >= one_.bottom) return;
    x0 = std::max<int>(x0, one_.left);
    x1 = std::min<int>(x1, one_.right);
    if (x0 >= x1) return;
    SpanRaw(*s_, y, x0, x1, ink);
    Touch(RECT{x0, y, x1, y + 1});
    return;
  }
  for (const RECT& r : clip_->Rects()) {
    // Stopping early relies on the clip rectangles being sorted by top.
    if (r.top > y) break;
    if (y >= r.bottom) continue;
    int a = std::max<int>(x0, r.left), b = std::min<int>(x1, r.right);
    if (a >= b) continue;
    SpanRaw(*s_, y, a, b, ink);
    Touch(RECT{a, y, b, y + 1});
  }
}

void Raster::FillRect(const RECT& rc, const Ink& ink) {
  for (int y = rc.top; y < rc.bottom; ++y) Span(y, rc.left, rc.right, ink);
}

void Raster::Plot(int x, int y, const Ink& ink) {
  if (!s_ || !Visible(x, y)) return;
  uint32_t p;
  // Pixels the ink leaves transparent return here and do not widen the bounds.
  if (!ink.At(x, y, p)) return;
  uint32_t& d = s_->Pixels()[(size_t)y * s_->Width() + x];
  d = Rop2(ink.rop2, p, d & 0x00FFFFFF);
  if (bounds_.left >= bounds_.right) {
    bounds_ = RECT{x, y, x + 1, y + 1};
  } else {
    if (x < bounds_.left) bounds_.left = x;
    if (x >= bounds_.right) bounds_.right = x + 1;
    if (y < bounds_.top) bounds_.top = y;
    if (y >= bounds_.bottom) bounds_.bottom = y + 1;
  }
}

COLORREF PenColor(const DcObj& dc) {
  const PenObj* p = dc.st.penObj.get();
  if (!p) return 0;
  return p->dcPen ? dc.st.dcPenColor : p->color;
}

Ink PenInk(DcObj& dc, COLORREF color) {
  Ink ink;
  ink.kind = Ink::Solid;
  ink.color = DcPixel(dc, color);
  ink.rop2 = dc.st.rop2;
  return ink;
}

bool BrushIsNull(const BrushObj* brush) {
  return !brush || brush->style == BS_NULL;
}

// The ink borrows the pattern surface through a raw pointer, so the brush must outlive it. The DC
// origin is added to the brush origin because Ink::At gets surface coordinates.
Ink BrushInk(DcObj& dc, const BrushObj& b) {
  Ink ink;
  ink.rop2 = dc.st.rop2;
  POINT o = dc.Origin();
  ink.orgX = o.x + dc.st.brushOrg.x;
  ink.orgY = o.y + dc.st.brushOrg.y;
  COLORREF c = b.dcBrush ? dc.st.dcBrushColor : b.color;
  switch (b.style) {
    case BS_HATCHED:
      ink.kind = Ink::Hatch;
      // Keeps the row index inside kHatch.
      ink.hatch = std::clamp(b.hatch, 0, 5);
      ink.color = DcPixel(dc, c);
      ink.bg = DcPixel(dc, dc.st.bkColor);
      ink.transparentBg = dc.st.bkMode == TRANSPARENT;
      break;
    case BS_PATTERN:
      ink.kind = Ink::Pattern;
      ink.pattern = b.pattern.get();
      ink.patternMono = b.patternMono;
      ink.fg = DcPixel(dc, dc.st.textColor);
      ink.bg = DcPixel(dc, dc.st.bkColor);
      break;
    default:
      ink.kind = Ink::Solid;
      ink.color = DcPixel(dc, c);
      break;
  }
  return ink;
}

// Turns each run of nonzero mask bytes into one Span. With x0 at 10, the row 0 1 1 0 1 gives 11 to
// 13 and 14 to 15, right ends exclusive.
void PaintMask(Raster& r, const Mask& m, const Ink& ink) {
  for (int y = 0; y < m.h; ++y) {
    const uint8_t* row = m.bits.data() + (size_t)y * m.w;
    int x = 0;
    while (x < m.w) {
      while (x < m.w && !row[x]) ++x;
      int start = x;
      while (x < m.w && row[x]) ++x;
      if (x > start) r.Span(m.y0 + y, m.x0 + start, m.x0 + x, ink);
    }
  }
}

// Call once after drawing. PushDib comes before r.Release(), and recording and queuing come after
// it. A draw that was fully clipped away is still recorded, with empty bounds, but QueueDirty
// ignores it.
void Finish(DcObj& dc, Raster& r, const char* op, std::vector<LONG> args, COLORREF color, std::string text) {
  auto surface = dc.TargetShared();
  if (!surface) return;
  if (dc.memory && dc.st.bitmapObj) dc.st.bitmapObj->PushDib();
  r.Release();
  RECT b = r.Bounds();
  if (surface->DisplayListLimit() > 0) {
    DrawRecord rec;
    rec.op = op;
    rec.args = std::move(args);
    rec.text = std::move(text);
    rec.color = color;
    rec.bounds = b;
    rec.dc = (HDC)dc.handle;
    surface->Record(std::move(rec));
  }
  QueueDirty(surface, b);
}

}  // namespace gdi
