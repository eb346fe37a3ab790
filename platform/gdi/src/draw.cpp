// Lines and shapes. One-pixel pens are rasterised here (Bresenham, Windows' rule that a line
// leaves out its last pixel, Windows' dash patterns); wide pens and curves go through cairo
// masks with antialiasing off.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "gdi_impl.h"

namespace gdi {
namespace {

// Dash patterns of cosmetic pens, in pixels: on, off, on, off...
const std::vector<DWORD>& StylePattern(const PenObj& pen) {
  // The solid pattern is empty, which Dasher takes as always on. The vectors are static because
  // callers keep a pointer to them; for PS_USERSTYLE that pointer goes into the pen, which must
  // outlive the Dasher.
  static const std::vector<DWORD> solid, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3},
      alternate{1, 1};
  switch (pen.style) {
    case PS_DASH:
      return dash;
    case PS_DOT:
      return dot;
    case PS_DASHDOT:
      return dashdot;
    case PS_DASHDOTDOT:
      return dashdotdot;
    case PS_USERSTYLE:
      return pen.user;
    default:
      return (pen.fullStyle & PS_STYLE_MASK) == PS_ALTERNATE ? alternate : solid;
  }
}

// A pixel of an outline: 1 = pen colour, 2 = gap drawn in the background colour.
using PixelSink = std::function<void(int x, int y, int kind)>;

// Walks a dash pattern one pixel at a time. Its position carries over between calls, so one Dasher
// passed to several Line1 calls runs the dashes on around the corners. With {3, 3} and opaque gaps
// it returns 1, 1, 1, 2, 2, 2 and repeats.
struct Dasher {
  const std::vector<DWORD>* pattern;
  size_t index = 0;
  DWORD left = 0;
  bool opaqueGaps;
  explicit Dasher(const std::vector<DWORD>& p, bool opaque) : pattern(&p), opaqueGaps(opaque) {
    if (!p.empty()) left = p[0];
  }
  // Kind of the next pixel: 1 on, 2 opaque gap, 0 transparent gap.
  int Next() {
    if (pattern->empty()) return 1;
    // Entries of length 0 are skipped, so a pattern that is not empty needs at least one positive
    // entry.
    while (left == 0) {
      index = (index + 1) % pattern->size();
      left = (*pattern)[index];
    }
    --left;
    // Even entries are dashes and odd ones gaps.
    bool on = index % 2 == 0;
    return on ? 1 : opaqueGaps ? 2 : 0;
  }
};

// Bresenham from a to b, leaving out b.
void Line1(int x0, int y0, int x1, int y1, Dasher& dash, const PixelSink& sink) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int n = std::max(dx, dy);
  if (dx >= dy) {
    // Steps along the longer axis and moves sideways when err drops below zero. From (0, 0) to (4,
    // 2), err starts at 2 and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1). A line of zero
    // length draws nothing.
    int err = dx / 2;
    for (int i = 0; i < n; ++i) {
      // Called for gap pixels too, since the pattern has to advance whether or not a pixel is
      // emitted.
      int k = dash.Next();
      if (k) sink(x0, y0, k);
      x0 += sx;
      err -= dy;
      if (err < 0) {
        y0 += sy;
        err += dx;
      }
    }
  } else {
    int err = dy / 2;
    for (int i = 0; i < n; ++i) {
      int k = dash.Next();
      if (k) sink(x0, y0, k);
      y0 += sy;
      err -= dx;
      if (err < 0) {
        x0 += sx;
        err += dy;
      }
    }
  }
}

cairo_surface_t* NewA8(int w, int h) {
  // At least 1 by 1, so that an empty box still has an image to draw on; PathMask sets the mask
  // size back to 0 afterwards.
  return cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(w, 1), std::max(h, 1));
}

// Copies the image into a mask of 0 and 1, so the cairo surface can be destroyed afterwards. x0
// and y0 record where the mask lies on the target.
Mask MaskFrom(cairo_surface_t* cs, int x0, int y0) {
  // Cairo requires a flush before the image data is read directly.
  cairo_surface_flush(cs);
  Mask m;
  m.x0 = x0;
  m.y0 = y0;
  m.w = cairo_image_surface_get_width(cs);
  m.h = cairo_image_surface_get_height(cs);
  int stride = cairo_image_surface_get_stride(cs);
  const unsigned char* d = cairo_image_surface_get_data(cs);
  m.bits.resize((size_t)m.w * m.h);
  // Image rows are stride bytes apart, which can be more than the width, while mask rows are
  // packed.
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) m.bits[(size_t)y * m.w + x] = d[(size_t)y * stride + x] >= 128;
  return m;
}

// Renders a path (surface coordinates, pixel edges on integers) into a mask over `box`.
Mask PathMask(const RECT& box, const std::function<void(cairo_t*)>& path, bool fill, double width,
              cairo_fill_rule_t rule = CAIRO_FILL_RULE_EVEN_ODD, cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND,
              cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND) {
  int w = box.right - box.left, h = box.bottom - box.top;
  cairo_surface_t* cs = NewA8(w, h);
  cairo_t* cr = cairo_create(cs);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Lets the path be given in surface coordinates: the box's top left corner lands on mask pixel
  // (0, 0).
  cairo_translate(cr, -box.left, -box.top);
  // The builder only adds the path. Filling or stroking follows here, so a scale the builder has
  // restored by then does not distort the pen width.
  path(cr);
  if (fill) {
    cairo_set_fill_rule(cr, rule);
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  Mask m = MaskFrom(cs, box.left, box.top);
  cairo_surface_destroy(cs);
  if (w <= 0 || h <= 0) m.w = m.h = 0;
  return m;
}

// The right and bottom edges are exclusive, hence the + 1. Points (2, 3) and (5, 3) with pad 1
// give {1, 2, 7, 5}.
RECT BoxOf(const std::vector<POINT>& pts, int pad) {
  RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (auto& p : pts) {
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x + 1);
    b.bottom = std::max(b.bottom, p.y + 1);
  }
  return RECT{b.left - pad, b.top - pad, b.right + pad, b.bottom + pad};
}

// Keeps masks no larger than the visible area. Without overlap the result is empty or inverted, so
// callers compare its edges before using it.
RECT ClipBox(const RECT& a, const Raster& r) {
  RECT c = r.Clip().Box();
  return RECT{std::max(a.left, c.left), std::max(a.top, c.top), std::min(a.right, c.right),
              std::min(a.bottom, c.bottom)};
}

bool PenIsNull(const DcObj& dc) {
  return !dc.st.penObj || dc.st.penObj->style == PS_NULL;
}
int PenWidth(const DcObj& dc) {
  // A width of 0 counts as one pixel.
  return dc.st.penObj ? std::max(dc.st.penObj->width, 1) : 1;
}

// Strokes an open or closed polyline (surface coordinates) with the DC's pen into a sink.
void StrokePath(DcObj& dc, Raster& r, const std::vector<POINT>& pts, bool closed, const PixelSink& sink) {
  // Also guards the pen pointer that is dereferenced below.
  if (PenIsNull(dc) || pts.empty()) return;
  int w = PenWidth(dc);
  if (w <= 1) {
    Dasher dash(StylePattern(*dc.st.penObj), dc.st.bkMode == OPAQUE);
    // Each segment leaves out its end, which the next one draws as its start, so joints are
    // emitted once. An open line therefore lacks its last point, and the closing segment of a
    // closed one supplies it.
    for (size_t i = 0; i + 1 < pts.size(); ++i) Line1(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, dash, sink);
    if (closed && pts.size() > 1) Line1(pts.back().x, pts.back().y, pts[0].x, pts[0].y, dash, sink);
    return;
  }
  // Padding by the full pen width leaves more than enough room for the half that lies outside the
  // points.
  RECT box = ClipBox(BoxOf(pts, w), r);
  if (box.left >= box.right || box.top >= box.bottom) return;
  Mask m = PathMask(
      box,
      [&](cairo_t* cr) {
        // The path runs through pixel centres, hence the 0.5.
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        if (closed) cairo_close_path(cr);
        // A single point gets a segment of zero length, from which the round cap makes a dot.
        if (pts.size() == 1) cairo_line_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
      },
      false, w);
  // Wide pens emit kind 1 only: the dash pattern plays no part on this path.
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.bits[(size_t)y * m.w + x]) sink(m.x0 + x, m.y0 + y, 1);
}

// Paints an outline collected as a mask: kind 1 pen colour, 2 background colour.
struct Outline {
  Mask m;
  explicit Outline(const RECT& box) {
    m.x0 = box.left;
    m.y0 = box.top;
    m.w = std::max<int>(0, box.right - box.left);
    m.h = std::max<int>(0, box.bottom - box.top);
    m.bits.assign((size_t)m.w * m.h, 0);
  }
  // The sink captures this, so the Outline must stay in place for as long as the sink is used.
  // Where a path crosses itself, the later kind replaces the earlier one.
  PixelSink Sink() {
    return [this](int x, int y, int k) {
      // Needed because Line1 emits pixels without regard to the box, which may be cut to the clip.
      if (x >= m.x0 && y >= m.y0 && x < m.x0 + m.w && y < m.y0 + m.h) m.bits[(size_t)(y - m.y0) * m.w + (x - m.x0)] = (uint8_t)k;
    };
  }
};

void PaintOutline(DcObj& dc, Raster& r, const Outline& o) {
  Ink pen = PenInk(dc, PenColor(dc));
  Ink bk = PenInk(dc, dc.st.bkColor);
  for (int y = 0; y < o.m.h; ++y)
    for (int x = 0; x < o.m.w; ++x) {
      uint8_t k = o.m.bits[(size_t)y * o.m.w + x];
      if (k) r.Plot(o.m.x0 + x, o.m.y0 + y, k == 1 ? pen : bk);
    }
}

// Fill minus outline, then outline: every pixel is written once (so XOR modes stay exact).
void PaintShape(DcObj& dc, Raster& r, const Mask* fill, const Outline* outline) {
  // The fill is skipped for a null brush, so the outline can still be painted alone.
  if (fill && !BrushIsNull(dc.st.brushObj.get())) {
    Ink ink = BrushInk(dc, *dc.st.brushObj);
    if (outline) {
      // Works on a copy because the caller's mask is const, and clears the pixels that the outline
      // will write.
      Mask f = *fill;
      for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
          if (f.bits[(size_t)y * f.w + x] && outline->m.At(f.x0 + x, f.y0 + y)) f.bits[(size_t)y * f.w + x] = 0;
      PaintMask(r, f, ink);
    } else {
      PaintMask(r, *fill, ink);
    }
  }
  if (outline) PaintOutline(dc, r, *outline);
}

// Converts logical points to surface coordinates. StrokePath and the path builders expect these,
// while the current position stays logical.
std::vector<POINT> ToSurface(DcObj& dc, const POINT* pts, size_t n) {
  std::vector<POINT> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = POINT{dc.SX(pts[i].x), dc.SY(pts[i].y)};
  return out;
}

void DrawPolyline(DcObj& dc, Raster& r, const std::vector<POINT>& pts) {
  if (PenIsNull(dc)) return;
  // Thin lines are plotted as they are traced. Wide ones are collected in a mask first and painted
  // in one pass, so overlapping segments write a pixel once.
  if (PenWidth(dc) <= 1) {
    Ink pen = PenInk(dc, PenColor(dc));
    Ink bk = PenInk(dc, dc.st.bkColor);
    StrokePath(dc, r, pts, false, [&](int x, int y, int k) { r.Plot(x, y, k == 1 ? pen : bk); });
    return;
  }
  Outline o(ClipBox(BoxOf(pts, PenWidth(dc)), r));
  StrokePath(dc, r, pts, false, o.Sink());
  PaintOutline(dc, r, o);
}

// Lays the points out as x, y pairs for Finish: (1, 2), (3, 4) becomes 1, 2, 3, 4.
std::vector<LONG> Flat(const std::vector<POINT>& logical) {
  std::vector<LONG> a;
  for (auto& p : logical) a.insert(a.end(), {p.x, p.y});
  return a;
}

RECT Norm(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.curPos;
  dc->st.curPos = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  POINT from = dc->st.curPos;
  std::vector<POINT> logical{from, POINT{x, y}};
  Raster r(*dc);
  DrawPolyline(*dc, r, ToSurface(*dc, logical.data(), 2));
  // The position moves to the end point even with a null pen or when the line is clipped away. It
  // is kept in logical units, so a later change of origin shifts where the next line starts.
  dc->st.curPos = POINT{x, y};
  Finish(*dc, r, "LineTo", {from.x, from.y, x, y}, PenColor(*dc));
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  Raster r(*dc);
  DrawPolyline(*dc, r, ToSurface(*dc, pts, count));
  std::vector<LONG> args;
  // Up to 64 points are passed to Finish in full, longer lists only as their count.
  if (count <= 64) args = Flat(std::vector<POINT>(pts, pts + count));
  else args = {count};
  Finish(*dc, r, "Polyline", std::move(args), PenColor(*dc));
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !pts || count == 0) return FALSE;
  // The current position becomes the first point, so a single point is enough here, whereas
  // Polyline needs two. Afterwards the last point is the new position.
  std::vector<POINT> logical{dc->st.curPos};
  logical.insert(logical.end(), pts, pts + count);
  Raster r(*dc);
  DrawPolyline(*dc, r, ToSurface(*dc, logical.data(), logical.size()));
  dc->st.curPos = pts[count - 1];
  Finish(*dc, r, "PolylineTo", count <= 64 ? Flat(logical) : std::vector<LONG>{(LONG)count}, PenColor(*dc));
  return TRUE;
}

BOOL WINAPI PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !pts || !counts) return FALSE;
  Raster r(*dc);
  // Index into the shared point array: counts of 3 and 2 start their lines at 0 and 3.
  size_t at = 0;
  for (DWORD i = 0; i < polys; ++i) {
    if (counts[i] < 2) return FALSE;
    DrawPolyline(*dc, r, ToSurface(*dc, pts + at, counts[i]));
    at += counts[i];
  }
  Finish(*dc, r, "PolyPolyline", {(LONG)polys, (LONG)at}, PenColor(*dc));
  return TRUE;
}

namespace {
// Draws one or more closed rings as a single figure. They share one outline mask and one fill
// path, so the fill mode decides how overlapping rings combine: with ALTERNATE, a ring inside
// another becomes a hole.
BOOL PolygonImpl(HDC hdc, const POINT* pts, const INT* counts, int polys, const char* op) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !pts || !counts || polys <= 0) return FALSE;
  std::vector<std::vector<POINT>> rings;
  std::vector<POINT> all;
  size_t at = 0;
  for (int i = 0; i < polys; ++i) {
    // Checked while the rings are gathered, so a bad count fails before a pixel is drawn.
    if (counts[i] < 2) return FALSE;
    rings.push_back(ToSurface(*dc, pts + at, counts[i]));
    all.insert(all.end(), rings.back().begin(), rings.back().end());
    at += counts[i];
  }
  Raster r(*dc);
  RECT box = ClipBox(BoxOf(all, PenWidth(*dc) + 1), r);
  Outline o(box);
  bool pen = !PenIsNull(*dc);
  // With a null pen StrokePath returns at once and the mask stays empty.
  for (auto& ring : rings) StrokePath(*dc, r, ring, true, o.Sink());
  Mask fill;
  if (!BrushIsNull(dc->st.brushObj.get()) && box.left < box.right && box.top < box.bottom)
    fill = PathMask(
        box,
        [&](cairo_t* cr) {
          for (auto& ring : rings) {
            // Fill vertices lie on pixel corners, without the 0.5 that wide strokes add.
            cairo_move_to(cr, ring[0].x, ring[0].y);
            for (size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].x, ring[i].y);
            cairo_close_path(cr);
          }
        },
        true, 0, dc->st.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  // A mask with width 0 means that no fill was made, because of a null brush or an empty box.
  PaintShape(*dc, r, fill.w ? &fill : nullptr, pen ? &o : nullptr);
  std::vector<LONG> args;
  if (at <= 64) args = Flat(std::vector<POINT>(pts, pts + at));
  else args = {(LONG)at};
  Finish(*dc, r, op, std::move(args), dc->st.brushObj ? dc->st.brushObj->color : 0);
  return TRUE;
}
}  // namespace

BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int count) {
  // The address of count serves as an array with one entry.
  return PolygonImpl(hdc, pts, &count, 1, "Polygon");
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys) {
  return PolygonImpl(hdc, pts, counts, polys, "PolyPolygon");
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  // Reversed corners are accepted. The right and bottom edges are exclusive: the last pixel drawn
  // by a thin pen is at right - 1.
  RECT rc = Norm(dc->SX(left), dc->SY(top), dc->SX(right), dc->SY(bottom));
  Raster r(*dc);
  bool hasBrush = !BrushIsNull(dc->st.brushObj.get());
  if (PenIsNull(*dc)) {
    // Without a pen the figure is one pixel smaller in width and height.
    if (hasBrush) r.FillRect(RECT{rc.left, rc.top, rc.right - 1, rc.bottom - 1}, BrushInk(*dc, *dc->st.brushObj));
  } else if (rc.right - rc.left >= 1 && rc.bottom - rc.top >= 1) {
    int w = PenWidth(*dc);
    RECT outer, inner;
    if (w <= 1) {
      outer = rc;
    } else if (dc->st.penObj->style == PS_INSIDEFRAME) {
      outer = rc;
    } else {
      // Centres the pen on the border pixels. For {10, 10, 20, 20} and width 3, a is 1, outer is
      // {9, 9, 21, 21} and inner is {12, 12, 18, 18}, so the left side covers columns 9 to 11
      // around column 10.
      int a = (w - 1) / 2;
      outer = RECT{rc.left - a, rc.top - a, rc.right - a + w - 1, rc.bottom - a + w - 1};
    }
    // The brush fills only inside the frame, so no pixel gets both brush and pen.
    inner = RECT{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    if (hasBrush && inner.left < inner.right && inner.top < inner.bottom)
      r.FillRect(inner, BrushInk(*dc, *dc->st.brushObj));
    if (w <= 1) {
      // The corners are actual border pixels. As each side leaves out its end, the closed loop
      // writes each corner once.
      std::vector<POINT> loop{{rc.left, rc.top}, {rc.right - 1, rc.top}, {rc.right - 1, rc.bottom - 1}, {rc.left, rc.bottom - 1}};
      Ink pen = PenInk(*dc, PenColor(*dc)), bk = PenInk(*dc, dc->st.bkColor);
      // In a rectangle one pixel thick the loop would run over the same pixels there and back, so
      // they are filled once instead.
      if (rc.right - rc.left == 1 || rc.bottom - rc.top == 1) {
        r.FillRect(rc, pen);
      } else {
        StrokePath(*dc, r, loop, true, [&](int x, int y, int k) { r.Plot(x, y, k == 1 ? pen : bk); });
      }
    } else {
      Ink pen = PenInk(*dc, PenColor(*dc));
      // When the pen leaves no interior, an empty rectangle is subtracted and the frame is the
      // whole outer area.
      RECT in = inner.left < inner.right && inner.top < inner.bottom ? inner : RECT{0, 0, 0, 0};
      Region frame = Region::Combine(Region(outer), Region(in), RGN_DIFF);
      for (const RECT& f : frame.Rects()) r.FillRect(f, pen);
    }
  }
  Finish(*dc, r, "Rectangle", {left, top, right, bottom}, PenColor(*dc));
  return TRUE;
}

namespace {

// Curved figures: a path builder given the inset (0 = the bounding rectangle's edges).
using Shape = std::function<void(cairo_t*, double inset)>;

// Builds the outline and the fill as masks over one box and lets PaintShape combine them. The
// shape draws from the rectangle its caller captured; the change to rc here affects only the box
// and the emptiness test. That is why Ellipse and RoundRect shrink their own copy when there is no
// pen.
void DrawCurved(DcObj& dc, Raster& r, RECT rc, const Shape& shape, bool filled) {
  bool pen = !PenIsNull(dc);
  if (!pen) {
    rc.right -= 1;
    rc.bottom -= 1;
  }
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  int w = pen ? PenWidth(dc) : 0;
  RECT box = ClipBox(RECT{rc.left - w, rc.top - w, rc.right + w, rc.bottom + w}, r);
  if (box.left >= box.right || box.top >= box.bottom) return;
  Outline o(box);
  if (pen) {
    // An inset of 0.5 puts the path on the centres of the outermost pixels. PS_INSIDEFRAME moves a
    // wide pen in by half its width: with width 6 the inset is 3, so the stroke covers 0 to 6
    // pixels in from the edge.
    double inset, width = w;
    if (w <= 1) inset = 0.5;
    else if (dc.st.penObj->style == PS_INSIDEFRAME) inset = w / 2.0;
    else inset = 0.5;
    Mask m = PathMask(box, [&](cairo_t* cr) { shape(cr, inset); }, false, width);
    // Both masks were made from the same box, so their indexes match.
    for (size_t i = 0; i < m.bits.size(); ++i) o.m.bits[i] = m.bits[i];
  }
  Mask fill;
  if (filled && !BrushIsNull(dc.st.brushObj.get()))
    fill = PathMask(box, [&](cairo_t* cr) { shape(cr, pen ? 0.5 : 0.0); }, true, 0);
  PaintShape(dc, r, fill.w ? &fill : nullptr, pen ? &o : nullptr);
}

void EllipsePath(cairo_t* cr, const RECT& rc, double inset) {
  double cx = (rc.left + rc.right) / 2.0, cy = (rc.top + rc.bottom) / 2.0;
  // The lower limit keeps the radii positive when the inset uses up the figure: cairo cannot work
  // with a scale of 0.
  double rx = std::max((rc.right - rc.left) / 2.0 - inset, 0.01), ry = std::max((rc.bottom - rc.top) / 2.0 - inset, 0.01);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Restored before the path is stroked, so the pen keeps an even width although the circle was
  // scaled into an ellipse.
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, const RECT& rc, double ew, double eh, double inset) {
  double l = rc.left + inset, t = rc.top + inset, r = rc.right - inset, b = rc.bottom - inset;
  // ew and eh are full diameters, so the radii are half of them, limited to half of each side. On
  // a side of 10, a corner width of 30 gives a radius of 5.
  double rx = std::min(ew / 2.0, (r - l) / 2.0), ry = std::min(eh / 2.0, (b - t) / 2.0);
  // Without a radius in either direction the corners are square.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  // Starts without a current point, so no line leads into the first corner. Between corners
  // cairo_arc itself adds the straight sides.
  cairo_new_sub_path(cr);
  // Angles grow clockwise on screen because y points down: -M_PI / 2 is the top, and the corners
  // follow from top right round to top left.
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(cr);
}

enum class ArcKind { Arc, Pie, Chord };

// Arcs run counter-clockwise (on screen) from the radial through the start point to the
// radial through the end point.
void ArcPath(cairo_t* cr, const RECT& rc, POINT s, POINT e, ArcKind kind, double inset) {
  double cx = (rc.left + rc.right) / 2.0, cy = (rc.top + rc.bottom) / 2.0;
  double rx = std::max((rc.right - rc.left) / 2.0 - inset, 0.01), ry = std::max((rc.bottom - rc.top) / 2.0 - inset, 0.01);
  // Dividing by the radii turns the point into an angle on the unit circle, which is what the
  // scaled arc call expects. The points give only a direction and need not lie on the ellipse.
  double a0 = std::atan2((s.y + 0.5 - cy) / ry, (s.x + 0.5 - cx) / rx);
  double a1 = std::atan2((e.y + 0.5 - cy) / ry, (e.x + 0.5 - cx) / rx);
  // The arc runs towards smaller angles, so the end must lie below the start. From the right (0)
  // to the bottom (M_PI / 2), the end becomes -3 * M_PI / 2, three quarters of a turn. Equal
  // angles give the whole ellipse.
  if (a1 >= a0) a1 -= 2 * M_PI;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // Starting at the centre makes cairo join the arc to it by a radius, and closing the path adds
  // the other. A chord has no such point, so closing joins the two ends directly.
  if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
  cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  if (kind != ArcKind::Arc) cairo_close_path(cr);
  cairo_restore(cr);
}

BOOL ArcCall(HDC hdc, int l, int t, int rr, int b, int xs, int ys, int xe, int ye, ArcKind kind, const char* op) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  RECT rc = Norm(dc->SX(l), dc->SY(t), dc->SX(rr), dc->SY(b));
  POINT s{dc->SX(xs), dc->SY(ys)}, e{dc->SX(xe), dc->SY(ye)};
  Raster r(*dc);
  if (kind == ArcKind::Arc) {
    // An arc has no interior, and its outline keeps the full rectangle even without a pen.
    if (!PenIsNull(*dc)) {
      int w = PenWidth(*dc);
      RECT box = ClipBox(RECT{rc.left - w, rc.top - w, rc.right + w, rc.bottom + w}, r);
      if (box.left < box.right && box.top < box.bottom) {
        // One-pixel arcs use butt caps so that they do not extend past their end points; wide pens
        // get round ends.
        Mask m = PathMask(box, [&](cairo_t* cr) { ArcPath(cr, rc, s, e, kind, 0.5); }, false, w, CAIRO_FILL_RULE_EVEN_ODD,
                          w <= 1 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
        PaintMask(r, m, PenInk(*dc, PenColor(*dc)));
      }
    }
  } else {
    DrawCurved(*dc, r, rc, [&](cairo_t* cr, double inset) { ArcPath(cr, rc, s, e, kind, inset); }, true);
  }
  Finish(*dc, r, op, {l, t, rr, b, xs, ys, xe, ye}, PenColor(*dc));
  return TRUE;
}

}  // namespace

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  RECT rc = Norm(dc->SX(left), dc->SY(top), dc->SX(right), dc->SY(bottom));
  Raster r(*dc);
  RECT base = rc;
  // Matches the shrink in DrawCurved, which does not reach the path built here.
  if (PenIsNull(*dc)) base = RECT{rc.left, rc.top, rc.right - 1, rc.bottom - 1};
  DrawCurved(*dc, r, rc, [&](cairo_t* cr, double inset) { EllipsePath(cr, base, inset); }, true);
  Finish(*dc, r, "Ellipse", {left, top, right, bottom}, PenColor(*dc));
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  RECT rc = Norm(dc->SX(left), dc->SY(top), dc->SX(right), dc->SY(bottom));
  Raster r(*dc);
  RECT base = rc;
  if (PenIsNull(*dc)) base = RECT{rc.left, rc.top, rc.right - 1, rc.bottom - 1};
  // The signs of the corner sizes are ignored.
  DrawCurved(*dc, r, rc, [&](cairo_t* cr, double inset) { RoundRectPath(cr, base, std::abs(w), std::abs(h), inset); }, true);
  Finish(*dc, r, "RoundRect", {left, top, right, bottom, w, h}, PenColor(*dc));
  return TRUE;
}

BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcCall(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc, "Arc");
}
BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcCall(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie, "Pie");
}
BOOL WINAPI Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcCall(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord, "Chord");
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  Raster r(*dc);
  int sx = dc->SX(x), sy = dc->SY(y);
  // A clipped pixel is reported as CLR_INVALID, though Finish still runs for the call.
  if (!r.Visible(sx, sy)) {
    Finish(*dc, r, "SetPixel", {x, y, (LONG)color}, color);
    return CLR_INVALID;
  }
  Ink ink;
  ink.color = DcPixel(*dc, color);
  r.Plot(sx, sy, ink);
  Finish(*dc, r, "SetPixel", {x, y, (LONG)color}, color);
  // Returns the colour as converted for the target, which on a monochrome DC can differ from the
  // one requested.
  return ToColorRef(ink.color);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  // FALSE therefore covers both a bad handle and a clipped pixel.
  return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  if (dc->memory && dc->st.bitmapObj) dc->st.bitmapObj->PullDib();
  int sx = dc->SX(x), sy = dc->SY(y);
  // This test also covers a DC without a target: its clip is built from a 0 by 0 rectangle and
  // contains no point, so s is not null below.
  if (!dc->Clip().Contains(sx, sy)) return CLR_INVALID;
  Surface* s = dc->Target();
  // Held while the pixel is read, as Snapshot does for its copy.
  std::lock_guard<std::mutex> g(s->Mutex());
  return s->PixelColor(sx, sy);
}
