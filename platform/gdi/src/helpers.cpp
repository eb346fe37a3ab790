// The drawing helpers that Windows keeps in user32: rectangle fills and frames, focus
// rectangles, 3-D edges, frame controls, system colours, and the rectangle arithmetic.
#include <algorithm>

#include "gdi_impl.h"

namespace gdi {
namespace {

// Paints fills, frames, edges and frame controls on device contexts, and does plain rectangle
// arithmetic. A drawing call resolves its handles to shared objects, shifts logical coordinates to
// surface pixels, paints through a Raster and hands that to Finish, which records the call and
// queues the touched area. Edges and controls are built in layers: rings and fills first, then
// glyphs on top. Their colours come from one shared table, which SetSysColors changes under the
// API lock together with the cached brushes. The rectangle functions at the end work only on the
// caller's RECTs and take no lock.
constexpr int kSysColors = 31;
// The classic "Windows Standard" scheme.
const COLORREF kDefaultColors[kSysColors] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(180, 180, 180),  // 25
    RGB(0, 0, 255),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 0, 128),      // COLOR_MENUHILIGHT
    RGB(192, 192, 192),  // COLOR_MENUBAR
};

struct SysColors {
  COLORREF colors[kSysColors];
  // Handles stay null until GetSysColorBrush first needs them, so an unused index costs no object.
  HBRUSH brushes[kSysColors] = {};
  SysColors() { std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), colors); }
};
// The table is created on the first call and is not destroyed at exit, so code running in late
// static destructors still finds it.
SysColors& Sys() {
  static SysColors* s = new SysColors;
  return *s;
}

// A brush argument that may be a system colour index plus one.
std::shared_ptr<BrushObj> BrushArg(HBRUSH brush) {
  auto v = reinterpret_cast<uintptr_t>(brush);
  // Adding one to the index keeps colour 0 apart from a null handle: 1 means index 0 and 31 means
  // index 30, while 0 and 32 are looked up as ordinary handles. The result is null when the handle
  // is not a brush.
  if (v >= 1 && v <= (uintptr_t)kSysColors) return Lookup<BrushObj>(GetSysColorBrush((int)v - 1));
  return Lookup<BrushObj>(brush);
}

// The mapping is a pure shift, so sizes are kept and a reversed rectangle stays reversed. With a
// window origin of 10, a viewport origin of 0 and a surface origin of 100, x = 15 becomes 105.
RECT ToSurface(DcObj& dc, const RECT& rc) {
  return RECT{dc.SX(rc.left), dc.SY(rc.top), dc.SX(rc.right), dc.SY(rc.bottom)};
}

// Expects surface coordinates. The raster operation is forced to a plain copy, so the fill
// replaces the pixels whatever operation the ink came with; a null brush paints nothing.
void FillBrush(DcObj& dc, Raster& r, const RECT& s, const BrushObj& b) {
  if (BrushIsNull(&b)) return;
  Ink ink = BrushInk(dc, b);
  ink.rop2 = R2_COPYPEN;
  r.FillRect(s, ink);
}

// A default Ink is already solid with R2_COPYPEN, so only the colour has to be set; DcPixel adapts
// it to monochrome targets.
void FillColor(DcObj& dc, Raster& r, const RECT& s, COLORREF c) {
  Ink ink;
  ink.color = DcPixel(dc, c);
  r.FillRect(s, ink);
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// An index out of range yields 0, which a caller cannot tell from black.
DWORD WINAPI GetSysColor(int index) {
  ApiLock lock;
  if (index < 0 || index >= kSysColors) return 0;
  return Sys().colors[index];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  ApiLock lock;
  if (index < 0 || index >= kSysColors) return nullptr;
  // Held by reference, so the brush created below lands in the cache and later calls for this
  // index return the same handle.
  HBRUSH& b = Sys().brushes[index];
  if (!b) {
    b = CreateSolidBrush(Sys().colors[index]);
    Lookup<BrushObj>(b)->stock = true;
  }
  return b;
}

BOOL WINAPI SetSysColors(int count, const INT* elements, const COLORREF* colors) {
  ApiLock lock;
  // A count of zero succeeds even with null arrays; a non-zero count needs both.
  if (count < 0 || (count && (!elements || !colors))) return FALSE;
  for (int i = 0; i < count; ++i) {
    int e = elements[i];
    // An unknown index is skipped and the remaining elements still apply, so the call returns TRUE
    // either way.
    if (e < 0 || e >= kSysColors) continue;
    // The mask drops the top byte of the COLORREF and keeps the three colour bytes. A brush not
    // created yet needs no update, because it takes the table's colour when it is made.
    Sys().colors[e] = colors[i] & 0x00FFFFFF;
    // System colour brushes follow their colour, as on Windows.
    if (auto b = Lookup<BrushObj>(Sys().brushes[e])) b->color = Sys().colors[e];
  }
  return TRUE;
}

int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  auto b = BrushArg(brush);
  if (!dc || !rc || !b) return FALSE;
  // The Raster holds the surface's lock until Finish releases it, so the arguments are checked
  // before it is built.
  Raster r(*dc);
  FillBrush(*dc, r, ToSurface(*dc, *rc), *b);
  Finish(*dc, r, "FillRect", {rc->left, rc->top, rc->right, rc->bottom}, b->color);
  return TRUE;
}

int WINAPI FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  auto b = BrushArg(brush);
  if (!dc || !rc || !b) return FALSE;
  RECT s = ToSurface(*dc, *rc);
  if (s.right <= s.left || s.bottom <= s.top) return FALSE;
  Raster r(*dc);
  // Subtracting the rectangle inset by one leaves a one-pixel border: 10x5 minus 8x3 is 50 - 24 =
  // 26 pixels. At a width or height of 2 the inset has no area, and the whole rectangle is
  // painted.
  Region frame = Region::Combine(Region(s), Region(RECT{s.left + 1, s.top + 1, s.right - 1, s.bottom - 1}), RGN_DIFF);
  for (const RECT& f : frame.Rects()) FillBrush(*dc, r, f, *b);
  Finish(*dc, r, "FrameRect", {rc->left, rc->top, rc->right, rc->bottom}, b->color);
  return TRUE;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rc) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !rc) return FALSE;
  Raster r(*dc);
  Ink ink;
  // R2_NOT depends on the destination alone, so the ink needs no colour, and a second call
  // restores the pixels.
  ink.rop2 = R2_NOT;
  r.FillRect(ToSurface(*dc, *rc), ink);
  Finish(*dc, r, "InvertRect", {rc->left, rc->top, rc->right, rc->bottom}, 0);
  return TRUE;
}

// A one-pixel frame of every other pixel, inverted; drawing it twice restores the pixels.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rc) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !rc) return FALSE;
  RECT s = ToSurface(*dc, *rc);
  Raster r(*dc);
  Ink ink;
  ink.rop2 = R2_NOT;
  POINT o = dc->Origin();
  auto dot = [&](int x, int y) {
    // Parity is counted from the DC's origin and not from the rectangle's corner, so the dot
    // pattern stays fixed to the device grid. Device pixel (4, 2) is inverted and (3, 2) is
    // skipped; odd negative sums give -1 and are skipped as well.
    if (((x - o.x) + (y - o.y)) % 2 == 0) r.Plot(x, y, ink);
  };
  if (s.right > s.left && s.bottom > s.top) {
    for (int x = s.left; x < s.right; ++x) {
      dot(x, s.top);
      // In a rectangle one pixel high the bottom row is the top row, and inverting it twice would
      // erase the dots.
      if (s.bottom - 1 > s.top) dot(x, s.bottom - 1);
    }
    // The corner rows are left out because the horizontal loop has already inverted them. The
    // width test below guards a one-pixel-wide rectangle in the same way.
    for (int y = s.top + 1; y < s.bottom - 1; ++y) {
      dot(s.left, y);
      if (s.right - 1 > s.left) dot(s.right - 1, y);
    }
  }
  Finish(*dc, r, "DrawFocusRect", {rc->left, rc->top, rc->right, rc->bottom}, 0);
  return TRUE;
}

namespace {

// One ring of a 3-D edge: top and left in `tl`, bottom and right in `br`; the top-right and
// bottom-left corner pixels belong to the bottom-right colour.
void Ring(DcObj& dc, Raster& r, const RECT& s, UINT flags, COLORREF tl, COLORREF br) {
  // For a 5x4 rectangle at 0,0 the top line covers x 0 to 3 and the left line y 0 to 2, while the
  // bottom line runs x 0 to 4 and the right line y 0 to 3. The sides overlap only where both use
  // the same colour.
  if (flags & BF_TOP) FillColor(dc, r, RECT{s.left, s.top, s.right - 1, s.top + 1}, tl);
  if (flags & BF_LEFT) FillColor(dc, r, RECT{s.left, s.top, s.left + 1, s.bottom - 1}, tl);
  if (flags & BF_BOTTOM) FillColor(dc, r, RECT{s.left, s.bottom - 1, s.right, s.bottom}, br);
  if (flags & BF_RIGHT) FillColor(dc, r, RECT{s.right - 1, s.top, s.right, s.bottom}, br);
}

// Only the sides that were drawn move inwards, so on an open side the next ring or the middle fill
// still reaches the rectangle's edge.
void Shrink(RECT& s, UINT flags) {
  if (flags & BF_LEFT) ++s.left;
  if (flags & BF_TOP) ++s.top;
  if (flags & BF_RIGHT) --s.right;
  if (flags & BF_BOTTOM) --s.bottom;
}

// Draws up to two rings and an optional middle, and leaves in `s` the area inside the rings, which
// callers use for content. A 10x10 box with EDGE_RAISED and BF_RECT comes back as the inner 6x6.
void Edge(DcObj& dc, Raster& r, RECT& s, UINT edge, UINT flags) {
  auto C = [](int i) { return Sys().colors[i]; };
  COLORREF otl = 0, obr = 0, itl = 0, ibr = 0;
  bool outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  // BF_MONO takes precedence over BF_FLAT, and either one replaces the raised or sunken colours;
  // `edge` then only decides which rings exist.
  if (flags & BF_MONO) {
    otl = obr = C(COLOR_WINDOWFRAME);
    itl = ibr = C(COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    otl = obr = C(COLOR_BTNSHADOW);
    itl = ibr = C(COLOR_BTNFACE);
  } else {
    if (edge & BDR_RAISEDOUTER) otl = C(COLOR_3DLIGHT), obr = C(COLOR_3DDKSHADOW);
    // Tested after the raised bit, so sunken wins when both outer bits are set; the inner pair
    // below behaves alike.
    if (edge & BDR_SUNKENOUTER) otl = C(COLOR_BTNSHADOW), obr = C(COLOR_BTNHIGHLIGHT);
    if (edge & BDR_RAISEDINNER) itl = C(COLOR_BTNHIGHLIGHT), ibr = C(COLOR_BTNSHADOW);
    if (edge & BDR_SUNKENINNER) itl = C(COLOR_3DDKSHADOW), ibr = C(COLOR_3DLIGHT);
  }
  if (outer) {
    Ring(dc, r, s, flags, otl, obr);
    Shrink(s, flags);
  }
  if (inner) {
    Ring(dc, r, s, flags, itl, ibr);
    Shrink(s, flags);
  }
  if ((flags & BF_MIDDLE) && s.left < s.right && s.top < s.bottom)
    FillColor(dc, r, s, (flags & BF_MONO) ? C(COLOR_WINDOW) : C(COLOR_BTNFACE));
}

// Undoes ToSurface. The mapping has no scaling, so the surface position of logical 0 is the whole
// offset to subtract.
RECT ToLogical(DcObj& dc, const RECT& s) {
  int ox = dc.SX(0), oy = dc.SY(0);
  return RECT{s.left - ox, s.top - oy, s.right - ox, s.bottom - oy};
}

// Small glyphs of the frame controls, one character per pixel: '#' the glyph colour.
void Glyph(DcObj& dc, Raster& r, int x, int y, const char* const* rows, int n, COLORREF c) {
  Ink ink;
  ink.color = DcPixel(dc, c);
  // Each row ends at its terminator, but nothing marks the end of the array, so `n` must not
  // exceed its number of rows. Characters other than '#' leave the pixel as it was.
  for (int j = 0; j < n; ++j)
    for (int i = 0; rows[j][i]; ++i)
      if (rows[j][i] == '#') r.Plot(x + i, y + j, ink);
}

// Callers pass the row count as a literal, and the check box centres this mark with a fixed 7 for
// both directions, so a change of size has to be carried there too.
const char* const kCheck[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
const char* const kClose[] = {"##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##"};
const char* const kArrowUp[] = {"...#...", "..###..", ".#####.", "#######"};
const char* const kArrowDown[] = {"#######", ".#####.", "..###..", "...#..."};
const char* const kArrowLeft[] = {"...#", "..##", ".###", "####", ".###", "..##", "...#"};
const char* const kArrowRight[] = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};
// Radio button, 12x12: s shadow, k dark shadow, h highlight, l light, w interior.
const char* const kRadio[] = {"....ssss....", "..sskkkkss..", ".skkwwwwkkh.", ".skwwwwwwlh.", "skwwwwwwwwlh",
                              "skwwwwwwwwlh", "skwwwwwwwwlh", "skwwwwwwwwlh", ".skwwwwwwlh.", ".sllwwwwllh.",
                              "..hhllllhh..", "....hhhh...."};
const char* const kRadioDot[] = {".##.", "####", "####", ".##."};

}  // namespace

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !rc) return FALSE;
  RECT s = ToSurface(*dc, *rc);
  Raster r(*dc);
  // BF_ADJUST overwrites the caller's rectangle below, so the original is kept for the record.
  RECT before = *rc;
  if (!(flags & BF_DIAGONAL)) Edge(*dc, r, s, edge, flags);
  // Edge has already shrunk `s` past the rings: {0,0,20,20} with EDGE_RAISED and BF_RECT is
  // returned as {2,2,18,18}.
  if (flags & BF_ADJUST) *rc = ToLogical(*dc, s);
  Finish(*dc, r, "DrawEdge", {before.left, before.top, before.right, before.bottom, (LONG)edge, (LONG)flags}, 0);
  return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !rc) return FALSE;
  RECT s = ToSurface(*dc, *rc);
  Raster r(*dc);
  auto C = [](int i) { return Sys().colors[i]; };
  bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED, checked = state & DFCS_CHECKED;
  // The low byte selects the control within its type; the inactive, pushed and checked flags lie
  // above it.
  UINT kind = state & 0xFF;
  // Shrinks its argument to the button's interior, so a caller that still needs the full rectangle
  // passes a copy. DFCS_FLAT overrides the pushed and checked looks.
  auto button = [&](RECT& b) {
    if (state & DFCS_FLAT) Edge(*dc, r, b, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE);
    else if (pushed || checked) Edge(*dc, r, b, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    else Edge(*dc, r, b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  };
  auto centred = [&](const RECT& b, const char* const* rows, int n, int shift) {
    int gw = (int)std::char_traits<char>::length(rows[0]);
    // The first row gives the glyph's width. In a 16x16 box the 7x4 up arrow starts at (4, 6), or
    // at (5, 7) with the shift of a pressed button.
    int x = (b.left + b.right - gw) / 2 + shift, y = (b.top + b.bottom - n) / 2 + shift;
    // The highlight copy goes down first, one pixel to the lower right, so that the
    // shadow-coloured glyph covers it and only an embossed rim remains.
    if (inactive) Glyph(*dc, r, x + 1, y + 1, rows, n, C(COLOR_BTNHIGHLIGHT));
    Glyph(*dc, r, x, y, rows, n, inactive ? C(COLOR_BTNSHADOW) : C(COLOR_BTNTEXT));
  };
  BOOL ok = TRUE;
  switch (type) {
    case DFC_BUTTON:
      // The kind is tested bit by bit, push before radio. DFCS_BUTTONCHECK is zero and matches
      // neither test, so it falls through to the check box.
      if (kind & DFCS_BUTTONPUSH) {
        button(s);
      } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        // The radio image keeps its 12x12 size whatever the rectangle, so in a smaller one it
        // extends past the edges, subject to clipping.
        int x = (s.left + s.right - 12) / 2, y = (s.top + s.bottom - 12) / 2;
        COLORREF interior = (inactive || pushed) ? C(COLOR_BTNFACE) : C(COLOR_WINDOW);
        for (int j = 0; j < 12; ++j)
          for (int i = 0; i < 12; ++i) {
            char ch = kRadio[j][i];
            // Letters other than s, k, h and l take the interior colour. Dots get it here too but
            // are not painted, so the background shows around the circle.
            COLORREF c = ch == 's' ? C(COLOR_BTNSHADOW) : ch == 'k' ? C(COLOR_3DDKSHADOW)
                       : ch == 'h' ? C(COLOR_BTNHIGHLIGHT) : ch == 'l' ? C(COLOR_3DLIGHT) : interior;
            if (ch != '.') FillColor(*dc, r, RECT{x + i, y + j, x + i + 1, y + j + 1}, c);
          }
        if (checked) Glyph(*dc, r, x + 4, y + 4, kRadioDot, 4, inactive ? C(COLOR_BTNSHADOW) : C(COLOR_WINDOWTEXT));
      } else {
        // Check box: a 13x13 sunken square.
        int size = std::min<int>({13, s.right - s.left, s.bottom - s.top});
        // The square shrinks to fit: a 20x10 rectangle gives size 10 with its left edge at 5.
        // Right and bottom are derived from left and top, so rounding in the halving cannot make
        // it oblong.
        RECT b{(s.left + s.right - size) / 2, (s.top + s.bottom - size) / 2, 0, 0};
        b.right = b.left + size;
        b.bottom = b.top + size;
        RECT in = b;
        Edge(*dc, r, in, EDGE_SUNKEN, BF_RECT | ((state & DFCS_MONO) ? BF_MONO : 0));
        FillColor(*dc, r, in, (inactive || pushed) ? C(COLOR_BTNFACE) : C(COLOR_WINDOW));
        if (checked) {
          COLORREF c = inactive ? C(COLOR_BTNSHADOW) : C(COLOR_WINDOWTEXT);
          // A full-size box leaves a 9x9 interior after the two rings, so the 7x7 mark has one
          // free pixel on each side.
          Glyph(*dc, r, (in.left + in.right - 7) / 2, (in.top + in.bottom - 7) / 2, kCheck, 7, c);
        }
      }
      break;
    case DFC_SCROLL: {
      RECT b = s;
      if (kind != DFCS_SCROLLSIZEGRIP) button(b);
      int shift = pushed ? 1 : 0;
      switch (kind) {
        case DFCS_SCROLLUP:
          centred(s, kArrowUp, 4, shift);
          break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX:
          centred(s, kArrowDown, 4, shift);
          break;
        case DFCS_SCROLLLEFT:
          centred(s, kArrowLeft, 7, shift);
          break;
        case DFCS_SCROLLRIGHT:
          centred(s, kArrowRight, 7, shift);
          break;
        default:
          break;
      }
      break;
    }
    case DFC_CAPTION: {
      RECT b = s;
      button(b);
      if (kind == DFCS_CAPTIONCLOSE) centred(s, kClose, 7, pushed ? 1 : 0);
      break;
    }
    case DFC_MENU:
      if (kind == 1 /* DFCS_MENUCHECK */) centred(s, kCheck, 7, 0);
      break;
    default:
      ok = FALSE;
  }
  // Done only after painting, and not for an unknown type. The two logical units equal two pixels
  // because the mapping does not scale.
  if (ok && (state & DFCS_ADJUSTRECT)) InflateRect(rc, -2, -2);
  Finish(*dc, r, "DrawFrameControl", {rc->left, rc->top, rc->right, rc->bottom, (LONG)type, (LONG)state}, 0);
  return ok;
}

// ---- regions painted with brushes --------------------------------------------------------

namespace {
BOOL PaintRegion(HDC hdc, HRGN rgn, const std::shared_ptr<BrushObj>& brush, bool invert, const char* op) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  auto rg = Lookup<RegionObj>(rgn);
  // A missing brush is an error only when filling, since inversion uses none.
  if (!dc || !rg || (!invert && !brush)) return FALSE;
  Raster r(*dc);
  // Region rectangles do not overlap, which inversion relies on: a pixel visited twice would
  // return to its old value.
  for (const RECT& rc : rg->rgn.Rects()) {
    RECT s = ToSurface(*dc, rc);
    if (invert) {
      Ink ink;
      ink.rop2 = R2_NOT;
      r.FillRect(s, ink);
    } else if (!BrushIsNull(brush.get())) {
      Ink ink = BrushInk(*dc, *brush);
      // The operation's name also selects behaviour: only "PaintRgn" keeps the raster operation
      // supplied by BrushInk, so renaming that string changes the drawing.
      if (std::string(op) != "PaintRgn") ink.rop2 = R2_COPYPEN;
      r.FillRect(s, ink);
    }
  }
  RECT b = rg->rgn.Box();
  Finish(*dc, r, op, {b.left, b.top, b.right, b.bottom}, brush ? brush->color : 0);
  return TRUE;
}
}  // namespace

BOOL WINAPI FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  return PaintRegion(hdc, rgn, BrushArg(brush), false, "FillRgn");
}
BOOL WINAPI PaintRgn(HDC hdc, HRGN rgn) {
  auto dc = LookupDC(hdc);
  return dc && PaintRegion(hdc, rgn, dc->st.brushObj, false, "PaintRgn");
}
BOOL WINAPI InvertRgn(HDC hdc, HRGN rgn) {
  return PaintRegion(hdc, rgn, nullptr, true, "InvertRgn");
}
BOOL WINAPI FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
  ApiLock lock;
  auto rg = Lookup<RegionObj>(rgn);
  if (!rg) return FALSE;
  // The frame is the region minus the region shrunk by w and h on each side.
  Region inner = rg->rgn;
  // The offsets are -w, 0 and w across and -h, 0 and h down, and a pixel stays inside only if
  // every shifted copy covers it. A 10x10 region with w = 2 and h = 1 keeps x 2 to 7 and y 1 to 8.
  // The step of at least 1 ends the loop when w or h is 0; a negative value skips the shifts and
  // leaves an empty frame.
  for (int dx = -w; dx <= w; dx += std::max(w, 1)) {
    for (int dy = -h; dy <= h; dy += std::max(h, 1)) {
      Region moved = rg->rgn;
      moved.Offset(dx, dy);
      inner = Region::Combine(inner, moved, RGN_AND);
    }
  }
  auto tmp = std::make_shared<RegionObj>();
  tmp->rgn = Region::Combine(rg->rgn, inner, RGN_DIFF);
  // PaintRegion takes a handle, so the frame enters the object table for the call. The result is
  // stored first so that the temporary is deleted on failure as well.
  HRGN t = (HRGN)AddObject(tmp, OBJ_REGION);
  BOOL ok = PaintRegion(hdc, t, BrushArg(brush), false, "FrameRgn");
  DeleteObject(t);
  return ok;
}

// ---- rectangles ---------------------------------------------------------------------------

BOOL WINAPI SetRect(LPRECT rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  *rc = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT rc) {
  return SetRect(rc, 0, 0, 0, 0);
}
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// Negative amounts shrink without a limit: {0,0,4,4} by -3 becomes {3,3,1,1}, which IsRectEmpty
// reports as empty.
BOOL WINAPI InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
  return TRUE;
}
BOOL WINAPI IsRectEmpty(const RECT* rc) {
  return !rc || rc->left >= rc->right || rc->top >= rc->bottom;
}
// Compares coordinates only, so two empty rectangles at different places are unequal, and so are
// two null pointers.
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// Right and bottom are exclusive: {0,0,10,10} contains (9, 9) but not (10, 10).
BOOL WINAPI PtInRect(const RECT* rc, POINT pt) {
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Computed in a local, so `dst` may be the same rectangle as `a` or `b`. Rectangles that merely
  // touch, such as {0,0,5,5} and {5,0,9,5}, do not intersect.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty operand is ignored, otherwise its coordinates would stretch the bounding box.
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) {
      *dst = RECT{0, 0, 0, 0};
      return FALSE;
    }
    *dst = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *dst = *a;
    return TRUE;
  }
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL WINAPI SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // Trims only when the remainder is still one rectangle: the overlap must span the full height
    // or width and touch an edge. {0,0,10,10} minus {6,0,20,10} gives {0,0,6,10}, while a corner
    // or a middle strip leaves `a` whole. Full cover moves left onto right, so the result is empty
    // and the call returns FALSE.
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dst = r;
  return !IsRectEmpty(&r);
}
