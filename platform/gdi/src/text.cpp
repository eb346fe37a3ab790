// Text: fonts mapped to DejaVu faces, measured and rendered with pango (antialiasing off, full
// hinting). Each character is rendered once per font into a 1-bit glyph mask; a text run is
// the glyph masks laid out by the measured advances, so measuring and drawing always agree.
// Rotated text (escapement) rotates the run's mask about the reference point.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

#include "gdi_impl.h"
#include "win32/codepage.h"

namespace gdi {

// Coverage of one character, one byte per pixel in row order. The offsets are negative when the
// mask starts left of and above the cell, which leaves space for ink that overhangs it.
struct GlyphMask {
  int ox = 0, oy = 0, w = 0, h = 0;  // offset from the cell's top-left
  std::vector<uint8_t> bits;
};

// Measurements in pixels plus the glyph cache of one realised font. widths and glyphs are indexed
// by the code page 1252 byte. The destructor frees desc, so share an instance by pointer; a copy
// would free it twice.
struct FontImpl {
  PangoFontDescription* desc = nullptr;
  std::string face;
  bool mono = false;
  int em = 0, ascent = 0, descent = 0, height = 0, aveWidth = 0, maxWidth = 0, weight = FW_NORMAL;
  int underlinePos = 1, underlineThick = 1, strikePos = 0, strikeThick = 1;
  bool italic = false, underline = false, strike = false;
  int escapement = 0;
  int widths[256] = {};
  std::optional<GlyphMask> glyphs[256];
  ~FontImpl() {
    if (desc) pango_font_description_free(desc);
  }
};

namespace {

// One context, created on first use, serves measuring and drawing for all fonts here. Turning
// antialiasing off suits the 1-bit masks, and hinted metrics round the advances to whole pixels,
// so widths can be summed as integers.
PangoContext* Context() {
  static PangoContext* ctx = [] {
    PangoFontMap* fm = pango_cairo_font_map_new();
    PangoContext* c = pango_font_map_create_context(fm);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(c, fo);
    cairo_font_options_destroy(fo);
    pango_cairo_context_set_resolution(c, kScreenDpi);
    return c;
  }();
  return ctx;
}

bool IsFixedFace(std::string_view face) {
  static const char* const fixed[] = {"Courier", "Courier New", "Fixedsys", "Terminal", "Lucida Console",
                                      "Consolas", "System Fixed", "OEM Fixed"};
  // The length is compared first because a string_view need not end in a null, and so that
  // "Courier" does not match a longer name by its prefix.
  for (const char* f : fixed)
    if (face.size() == std::strlen(f) && strncasecmp(face.data(), f, face.size()) == 0) return true;
  return false;
}

// The caller owns the layout and has to release it with g_object_unref.
PangoLayout* NewLayout(FontImpl& f, std::string_view utf8) {
  PangoLayout* l = pango_layout_new(Context());
  pango_layout_set_font_description(l, f.desc);
  pango_layout_set_text(l, utf8.data(), (int)utf8.size());
  return l;
}

std::string Utf8Of(unsigned char c) {
  char b = (char)c;
  return w32::Cp1252ToUtf8(std::string_view(&b, 1));
}

// Em size in pixels: negative heights are character heights, positive ones cell heights.
int EmPixels(LONG height) {
  constexpr double kCellPerEm = 2384.0 / 2048.0;  // DejaVu: (ascender + descender) / units per em
  // A height of -12 gives an em of 12. A height of 16 is divided by 1.1640625, which is 13.75 and
  // rounds to 14. The lower bound of 1 keeps tiny positive heights from giving an empty font.
  if (height < 0) return (int)-height;
  if (height == 0) return 13;
  return std::max(1, (int)std::lround(height / kCellPerEm));
}

// Renders a character on first use and returns the cached mask afterwards. It needs the font's
// widths, height and ascent, so those must be set first. The reference points into `f` and lives
// as long as it does.
const GlyphMask& Glyph(FontImpl& f, unsigned char c) {
  auto& g = f.glyphs[c];
  if (g) return *g;
  // The entry is created before the control character test, so those bytes cache an empty mask:
  // they advance the pen but leave no ink.
  g.emplace();
  if (c < 32 || c == 127) return *g;
  std::string u = Utf8Of(c);
  // The margin catches slanted or overhanging ink that a bitmap of the bare cell would cut off. An
  // em of 13 gives 8 pixels on each side.
  int pad = f.em / 2 + 2;
  int w = f.widths[c] + 2 * pad, h = f.height + 2 * pad;
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(cs);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  PangoLayout* l = NewLayout(f, u);
  // The layout's own baseline can differ from the font's, for example when pango substitutes
  // another face for a character. Shifting by the difference puts each glyph on the line at
  // f.ascent.
  int baseline = pango_layout_get_baseline(l) / PANGO_SCALE;
  cairo_move_to(cr, pad, pad + f.ascent - baseline);
  pango_cairo_show_layout(cr, l);
  g_object_unref(l);
  cairo_destroy(cr);
  cairo_surface_flush(cs);
  const unsigned char* d = cairo_image_surface_get_data(cs);
  int stride = cairo_image_surface_get_stride(cs);
  g->ox = -pad;
  g->oy = -pad;
  g->w = w;
  g->h = h;
  g->bits.resize((size_t)w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g->bits[(size_t)y * w + x] = d[(size_t)y * stride + x] >= 128;
  cairo_surface_destroy(cs);
  return *g;
}

}  // namespace

// Builds the pixel metrics for a LOGFONT once and keeps them in font.impl, so later changes to
// font.lf have no effect while impl is set. The returned reference is valid as long as something
// holds that impl.
FontImpl& RealiseFont(FontObj& font) {
  if (font.impl) return *font.impl;
  auto f = std::make_shared<FontImpl>();
  const LOGFONTA& lf = font.lf;
  // The face name is a fixed array that may fill up without a terminator, hence the bounded
  // length.
  std::string_view face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  // Three things select the monospaced face: a known fixed face name, a fixed pitch request, or
  // the modern family when no name is given.
  f->mono = IsFixedFace(face) || (lf.lfPitchAndFamily & 3) == FIXED_PITCH ||
            (face.empty() && (lf.lfPitchAndFamily & 0xF0) == FF_MODERN);
  f->face = face.empty() ? (f->mono ? "Courier New" : "MS Sans Serif") : std::string(face);
  f->em = EmPixels(lf.lfHeight);
  f->weight = lf.lfWeight == 0 ? FW_NORMAL : (int)lf.lfWeight;
  f->italic = lf.lfItalic;
  f->underline = lf.lfUnderline;
  f->strike = lf.lfStrikeOut;
  f->escapement = (int)lf.lfEscapement;
  f->desc = pango_font_description_new();
  pango_font_description_set_family(f->desc, f->mono ? "DejaVu Sans Mono" : "DejaVu Sans Condensed");
  // An absolute size is in device units, so the em stays f->em pixels and the context's resolution
  // does not scale it.
  pango_font_description_set_absolute_size(f->desc, f->em * PANGO_SCALE);
  // Pango receives a weight limited to 100..1000, while f->weight keeps the requested value for
  // FontMetrics to report.
  pango_font_description_set_weight(f->desc, (PangoWeight)std::clamp(f->weight, 100, 1000));
  pango_font_description_set_style(f->desc, f->italic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);

  PangoLayout* l = NewLayout(*f, "Xg");
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(l, &ink, &logical);
  f->ascent = pango_layout_get_baseline(l) / PANGO_SCALE;
  f->height = logical.height;
  // Taken as the remainder, so ascent and descent add up to exactly the height.
  f->descent = f->height - f->ascent;
  g_object_unref(l);
  PangoFontMetrics* m = pango_context_get_metrics(Context(), f->desc, nullptr);
  // Pango measures positions upwards from the baseline, so an underline is negative there; the
  // sign is flipped to count downwards. Rounding could give 0, and the minimum of 1 keeps the line
  // off the baseline and visible.
  f->underlinePos = std::max(1, (int)std::lround(-pango_font_metrics_get_underline_position(m) / (double)PANGO_SCALE));
  f->underlineThick = std::max(1, (int)std::lround(pango_font_metrics_get_underline_thickness(m) / (double)PANGO_SCALE));
  f->strikePos = std::max(1, (int)std::lround(pango_font_metrics_get_strikethrough_position(m) / (double)PANGO_SCALE));
  f->strikeThick = std::max(1, (int)std::lround(pango_font_metrics_get_strikethrough_thickness(m) / (double)PANGO_SCALE));
  pango_font_metrics_unref(m);

  // Each byte is measured alone, so a run's width is the plain sum of its characters, without
  // kerning. Control bytes are skipped here and take the width of the space below.
  for (int c = 0; c < 256; ++c) {
    if (c < 32 || c == 127) continue;
    std::string u = Utf8Of((unsigned char)c);
    PangoLayout* cl = NewLayout(*f, u);
    pango_layout_get_pixel_extents(cl, nullptr, &logical);
    f->widths[c] = logical.width;
    g_object_unref(cl);
  }
  for (int c = 0; c < 32; ++c) f->widths[c] = f->widths[(unsigned char)' '];
  f->widths[127] = f->widths[(unsigned char)' '];
  int sum = 0;
  for (char c = 'a'; c <= 'z'; ++c) sum += f->widths[(unsigned char)c];
  for (char c = 'A'; c <= 'Z'; ++c) sum += f->widths[(unsigned char)c];
  // Averages the 52 letters, rounding half up, by way of the sum over 26. A sum of 650 gives 25,
  // then (25 + 1) / 2 = 13 for a true mean of 12.5.
  f->aveWidth = f->mono ? f->widths[(unsigned char)'x'] : (sum / 26 + 1) / 2;
  f->maxWidth = *std::max_element(std::begin(f->widths), std::end(f->widths));
  // Stored last, once the metrics are complete; the early return at the top trusts whatever is set
  // here.
  font.impl = f;
  return *f;
}

std::shared_ptr<FontObj> CurrentFont(DcObj& dc) {
  return dc.st.fontObj ? dc.st.fontObj : Lookup<FontObj>(Stock(SYSTEM_FONT));
}

// charExtra is added after each character, the last one included: widths 7 and 8 with an extra of
// 1 give 17. PaintRun and TextOutCore add it the same way, and the measured size would drift from
// the drawn one if they differed.
int TextWidth(FontImpl& f, const char* text, int count, int charExtra) {
  int w = 0;
  for (int i = 0; i < count; ++i) w += f.widths[(unsigned char)text[i]] + charExtra;
  return w;
}

void FontMetrics(FontImpl& f, TEXTMETRICA& tm) {
  tm = TEXTMETRICA{};
  tm.tmHeight = f.height;
  tm.tmAscent = f.ascent;
  tm.tmDescent = f.descent;
  // The part of the cell height beyond the em, held at 0 for fonts whose cell is smaller than
  // their em.
  tm.tmInternalLeading = std::max(0, f.height - f.em);
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = f.aveWidth;
  tm.tmMaxCharWidth = f.maxWidth;
  tm.tmWeight = f.weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = kScreenDpi;
  tm.tmDigitizedAspectY = kScreenDpi;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = f.italic;
  tm.tmUnderlined = f.underline;
  tm.tmStruckOut = f.strike;
  // TMPF_FIXED_PITCH set means variable pitch, as Windows defines it.
  tm.tmPitchAndFamily = (BYTE)((f.mono ? FF_MODERN : FF_SWISS | TMPF_FIXED_PITCH) | TMPF_TRUETYPE | TMPF_VECTOR);
  tm.tmCharSet = ANSI_CHARSET;
}

namespace {

// The run in its own frame: 1 glyph pixel, 2 background box.
struct RunMask {
  int w = 0, h = 0, ox = 0, oy = 0;  // frame origin inside the mask (the cell's top-left)
  std::vector<uint8_t> bits;
  void Set(int x, int y, uint8_t v) {
    x += ox;
    y += oy;
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t& b = bits[(size_t)y * w + x];
    // Ink wins over the background box whatever the order: a 1 overwrites, while a 2 lands just on
    // empty pixels.
    if (v == 1 || b == 0) b = v;
  }
};

}  // namespace

struct TextLayoutResult {
  int width = 0;
};

// Paints a run whose cell top-left is (run.x, run.y) in the run's frame, rotated about
// (run.refX, run.refY) by the font's escapement. `opaque` fills the cell box with `bk`.
void PaintRun(DcObj& dc, Raster& r, FontImpl& f, const TextRun& run, uint32_t color, bool opaque, uint32_t bk,
              const RECT* extraClip) {
  const std::string& t = run.text;
  int n = (int)t.size();
  // An advance moves the pen and need not equal the glyph's width. Given run.dx, it replaces both
  // the font width and charExtra.
  std::vector<int> adv(n);
  int width = 0;
  for (int i = 0; i < n; ++i) {
    adv[i] = run.dx ? run.dx[i] : f.widths[(unsigned char)t[i]] + dc.st.charExtra;
    width += adv[i];
  }
  // Wider than the margin of em / 2 + 2 that Glyph uses, so overhanging ink at either end of the
  // run still falls inside the mask.
  int pad = f.em + 2;
  RunMask m;
  m.ox = pad;
  m.oy = pad;
  m.w = width + 2 * pad;
  m.h = f.height + 2 * pad;
  m.bits.assign((size_t)m.w * m.h, 0);
  if (opaque)
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < width; ++x) m.Set(x, y, 2);
  int x = 0;
  for (int i = 0; i < n; ++i) {
    const GlyphMask& g = Glyph(f, (unsigned char)t[i]);
    for (int gy = 0; gy < g.h; ++gy)
      for (int gx = 0; gx < g.w; ++gx)
        if (g.bits[(size_t)gy * g.w + gx]) m.Set(x + g.ox + gx, g.oy + gy, 1);
    // Underlines a single character, over its glyph width and not its advance. An underlineFrom of
    // -1 matches no index and draws nothing.
    if (run.underlineFrom == i) {
      for (int k = 0; k < f.underlineThick; ++k)
        for (int ux = 0; ux < f.widths[(unsigned char)t[i]]; ++ux) m.Set(x + ux, f.ascent + f.underlinePos + k - 1 + 1, 1);
    }
    x += adv[i];
  }
  // The font's own underline and strikeout span the summed advances, so they run unbroken across
  // gaps left by dx or charExtra.
  if (f.underline)
    for (int k = 0; k < f.underlineThick; ++k)
      for (int ux = 0; ux < width; ++ux) m.Set(ux, f.ascent + f.underlinePos + k, 1);
  if (f.strike)
    for (int k = 0; k < f.strikeThick; ++k)
      for (int ux = 0; ux < width; ++ux) m.Set(ux, f.ascent - f.strikePos + k, 1);

  Ink fg;
  fg.color = color;
  Ink bg;
  bg.color = bk;
  // Mask value 0 leaves the surface as it was. extraClip is in surface pixels, with its right and
  // bottom edges excluded.
  auto paint = [&](int sx, int sy, uint8_t v) {
    if (!v) return;
    if (extraClip && (sx < extraClip->left || sx >= extraClip->right || sy < extraClip->top || sy >= extraClip->bottom))
      return;
    r.Plot(sx, sy, v == 1 ? fg : bg);
  };
  // Brings the angle, in tenths of a degree, into 0..3599, negative ones included: -900 becomes
  // 2700. Zero takes the direct copy below, with no resampling.
  int esc = ((f.escapement % 3600) + 3600) % 3600;
  if (esc == 0) {
    for (int my = 0; my < m.h; ++my)
      for (int mx = 0; mx < m.w; ++mx) paint(run.x + mx - m.ox, run.y + my - m.oy, m.bits[(size_t)my * m.w + mx]);
    return;
  }
  // Frame coordinates (u, v) relative to the reference point map to the surface by a
  // counter-clockwise rotation; each surface pixel samples the frame at its centre.
  double th = esc * M_PI / 1800.0, c = std::cos(th), s = std::sin(th);
  // cos and sin leave tiny residues at quarter turns, which could tip floor() into the
  // neighbouring pixel; exact values keep these rotations lossless.
  if (esc == 900) c = 0, s = 1;
  if (esc == 1800) c = -1, s = 0;
  if (esc == 2700) c = 0, s = -1;
  int fu0 = run.x - run.refX - m.ox, fv0 = run.y - run.refY - m.oy;  // frame position of mask (0,0)
  double corners[4][2] = {{(double)fu0, (double)fv0}, {(double)fu0 + m.w, (double)fv0}, {(double)fu0, (double)fv0 + m.h},
                          {(double)fu0 + m.w, (double)fv0 + m.h}};
  // Rotates the mask's corners to find the surface area to scan. y grows downwards, hence the
  // minus on the sine term: at 90 degrees, u = 10 maps to Y = -10, so text runs up.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (auto& p : corners) {
    double X = p[0] * c + p[1] * s, Y = -p[0] * s + p[1] * c;
    minX = std::min(minX, X), maxX = std::max(maxX, X), minY = std::min(minY, Y), maxY = std::max(maxY, Y);
  }
  for (int sy = (int)std::floor(minY) - 1; sy <= (int)std::ceil(maxY); ++sy)
    for (int sx = (int)std::floor(minX) - 1; sx <= (int)std::ceil(maxX); ++sx) {
      double X = sx + 0.5, Y = sy + 0.5;
      // The inverse rotation. Going from surface pixel to mask leaves no holes, which plotting
      // each mask pixel forwards would. At 90 degrees the pixel (0, -10) has its centre at (0.5,
      // -9.5) and samples u = 9.5, v = 0.5, which is frame pixel (9, 0).
      double u = X * c - Y * s, v = X * s + Y * c;
      int mx = (int)std::floor(u) - fu0, my = (int)std::floor(v) - fv0;
      if (mx < 0 || my < 0 || mx >= m.w || my >= m.h) continue;
      paint(run.refX + sx, run.refY + sy, m.bits[(size_t)my * m.w + mx]);
    }
}

void DrawTextRun(DcObj& dc, Raster& r, FontImpl& f, const TextRun& run, uint32_t color) {
  // Glyphs alone: no background box and no extra clip, whatever the DC's background mode is.
  PaintRun(dc, r, f, run, color, false, 0, nullptr);
}

// Shared by TextOut, ExtTextOut and DrawText: draws at logical (x, y) with the DC's
// alignment; returns the advance in logical units.
int TextOutCore(DcObj& dc, Raster& r, int x, int y, UINT options, const RECT* rc, std::string_view text,
                const INT* dx, int underlineAt, bool forceTopLeft) {
  FontImpl& f = RealiseFont(*CurrentFont(dc));
  // A forced alignment of 0 clears TA_UPDATECP as well, so DrawText neither reads nor moves the
  // current position.
  UINT align = forceTopLeft ? 0 : dc.st.textAlign;
  if (align & TA_UPDATECP) {
    x = dc.st.curPos.x;
    y = dc.st.curPos.y;
  }
  int n = (int)text.size();
  int width = 0;
  for (int i = 0; i < n; ++i) width += dx ? dx[i] : f.widths[(unsigned char)text[i]] + dc.st.charExtra;
  int rx = dc.SX(x), ry = dc.SY(y);
  int u0 = 0, v0 = 0;  // cell top-left relative to the reference point, in the text frame
  // TA_CENTER contains the TA_RIGHT bit, so it doubles as the mask for the horizontal field, and
  // TA_BASELINE does the same for the vertical one. Testing single bits would confuse centre with
  // right.
  switch (align & TA_CENTER) {
    case TA_RIGHT:
      u0 = -width;
      break;
    case TA_CENTER:
      u0 = -width / 2;
      break;
    default:
      break;
  }
  switch (align & TA_BASELINE) {
    case TA_BOTTOM:
      v0 = -f.height;
      break;
    case TA_BASELINE:
      v0 = -f.ascent;
      break;
    default:
      break;
  }
  RECT clipRect{};
  const RECT* extra = nullptr;
  if (rc) {
    // The corners are put in order before mapping, so a reversed rectangle still fills and clips.
    clipRect = RECT{dc.SX(std::min(rc->left, rc->right)), dc.SY(std::min(rc->top, rc->bottom)),
                    dc.SX(std::max(rc->left, rc->right)), dc.SY(std::max(rc->top, rc->bottom))};
    // Fills the rectangle whatever bkMode says, and before the text is painted, which would
    // otherwise be covered.
    if (options & ETO_OPAQUE) {
      Ink bk;
      bk.color = DcPixel(dc, dc.st.bkColor);
      r.FillRect(clipRect, bk);
    }
    if (options & ETO_CLIPPED) extra = &clipRect;
  }
  TextRun run;
  run.text = std::string(text);
  run.refX = rx;
  run.refY = ry;
  // The offsets are applied unrotated, in the text frame. PaintRun turns the whole frame about
  // (refX, refY), so alignment also holds for slanted text.
  run.x = rx + u0;
  run.y = ry + v0;
  run.dx = dx;
  run.underlineFrom = underlineAt;
  PaintRun(dc, r, f, run, DcPixel(dc, dc.st.textColor), dc.st.bkMode == OPAQUE, DcPixel(dc, dc.st.bkColor), extra);
  if (align & TA_UPDATECP) {
    int esc = f.escapement;
    double th = esc * M_PI / 1800.0;
    // Left-aligned text moves the position forward, right-aligned text moves it back, and centred
    // text leaves it in place. The move follows the escapement: a width of 40 at 900 takes 40 off
    // y and leaves x alone.
    int adv = (align & TA_CENTER) == TA_RIGHT ? -width : (align & TA_CENTER) == TA_CENTER ? 0 : width;
    dc.st.curPos.x += (int)std::lround(adv * std::cos(th));
    dc.st.curPos.y -= (int)std::lround(adv * std::sin(th));
  }
  return width;
}

}  // namespace gdi

using namespace gdi;

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const INT* dx) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || (count && !text)) return FALSE;
  Raster r(*dc);
  // A null text passes the check above when count is 0, which lets a call fill just the rectangle;
  // the view is then empty.
  std::string_view t(text ? text : "", text ? count : 0);
  TextOutCore(*dc, r, x, y, options, rc, t, dx, -1, false);
  std::vector<LONG> args{x, y, (LONG)options};
  if (rc) args.insert(args.end(), {rc->left, rc->top, rc->right, rc->bottom});
  Finish(*dc, r, "ExtTextOut", std::move(args), dc->st.textColor, std::string(t));
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || count < 0 || (count && !text)) return FALSE;
  Raster r(*dc);
  std::string_view t(text ? text : "", count);
  TextOutCore(*dc, r, x, y, 0, nullptr, t, nullptr, -1, false);
  Finish(*dc, r, "TextOut", {x, y}, dc->st.textColor, std::string(t));
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  // With a count of 0 the width is 0, but the height is still that of the font.
  FontImpl& f = RealiseFont(*CurrentFont(*dc));
  size->cx = TextWidth(f, text, count, dc->st.charExtra);
  size->cy = f.height;
  return TRUE;
}

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(hdc, text, count, size);
}

BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  FontImpl& f = RealiseFont(*CurrentFont(*dc));
  int w = 0, nfit = 0;
  for (int i = 0; i < count; ++i) {
    w += f.widths[(unsigned char)text[i]] + dc->st.charExtra;
    // These are running totals, unlike the per-character advances that ExtTextOutA takes. With
    // widths of 7 and maxExtent 15 they are 7, 14, 21, fit is 2, and size->cx is still the full
    // 21.
    if (dx) dx[i] = w;
    if (w <= maxExtent) nfit = i + 1;
  }
  if (fit) *fit = nfit;
  size->cx = w;
  size->cy = f.height;
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !tm) return FALSE;
  FontMetrics(RealiseFont(*CurrentFont(*dc)), *tm);
  return TRUE;
}

BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  FontImpl& f = RealiseFont(*CurrentFont(*dc));
  // The caller's array needs last - first + 1 entries. charExtra is left out, unlike in the extent
  // functions.
  for (UINT c = first; c <= last; ++c) widths[c - first] = f.widths[c];
  return TRUE;
}

BOOL WINAPI GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths) {
  return GetCharWidth32A(hdc, first, last, widths);
}

int WINAPI GetTextFaceA(HDC hdc, int count, LPSTR face) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return 0;
  FontImpl& f = RealiseFont(*CurrentFont(*dc));
  // A null buffer returns the length with the terminator. A copy returns the length without it:
  // "Courier New" into 5 bytes stores "Cour" and returns 4. The name is the requested face, not
  // the DejaVu one used to draw.
  if (!face) return (int)f.face.size() + 1;
  if (count <= 0) return 0;
  int n = std::min<int>(count - 1, (int)f.face.size());
  std::memcpy(face, f.face.data(), n);
  face[n] = 0;
  return n;
}

namespace {
// Walks the text and returns the final pen position. Tabs move the pen but go into neither list,
// so out and xs stay parallel, with xs[i] the start of (*out)[i].
int TabbedWidth(FontImpl& f, std::string_view t, int tabs, const INT* stops, int origin, int extra, std::string* out,
                std::vector<int>* xs) {
  int defaultTab = 8 * f.aveWidth;
  int x = 0;
  for (char ch : t) {
    if (ch == '\t') {
      int next = 0;
      bool found = false;
      for (int i = 0; stops && i < tabs; ++i)
        if (stops[i] > x) {
          next = stops[i];
          found = true;
          break;
        }
      if (!found) {
        // Past the given stops, a single stop repeats as an interval and otherwise the default of
        // 8 average widths applies. One stop of 50 at x = 120 gives (120 / 50 + 1) * 50 = 150. A
        // step of 0 leaves x in place and avoids dividing by it.
        int step = (tabs == 1 && stops && stops[0] > 0) ? stops[0] : defaultTab;
        next = step > 0 ? (x / step + 1) * step : x;
      }
      x = next;
      continue;
    }
    if (xs) xs->push_back(x);
    if (out) out->push_back(ch);
    x += f.widths[(unsigned char)ch] + extra;
  }
  (void)origin;
  return x;
}
}  // namespace

DWORD WINAPI GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int tabs, const INT* tabStops) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || count < 0) return 0;
  FontImpl& f = RealiseFont(*CurrentFont(*dc));
  int w = TabbedWidth(f, std::string_view(text ? text : "", count), tabs, tabStops, 0, dc->st.charExtra, nullptr, nullptr);
  // Width goes in the low 16 bits and height in the high 16.
  return MAKELONG(w, f.height);
}

LONG WINAPI TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int tabs, const INT* tabStops, int tabOrigin) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || count < 0) return 0;
  FontImpl& f = RealiseFont(*CurrentFont(*dc));
  std::string_view t(text ? text : "", count);
  std::string chars;
  std::vector<int> xs;
  int w = TabbedWidth(f, t, tabs, tabStops, tabOrigin, dc->st.charExtra, &chars, &xs);
  std::vector<INT> dx(chars.size());
  // Each advance reaches to the start of the next character, so it absorbs the tabs between them.
  // "A", tab, "B" with widths of 7 and a stop at 48 has xs 0 and 48 and w = 55, which gives
  // advances 48 and 7.
  for (size_t i = 0; i < chars.size(); ++i) dx[i] = (i + 1 < chars.size() ? xs[i + 1] : w) - xs[i];
  // Tabs before the first character belong to no advance, so they shift the starting point
  // instead.
  int lead = xs.empty() ? 0 : xs[0];
  Raster r(*dc);
  TextOutCore(*dc, r, x + lead, y, 0, nullptr, chars, dx.data(), -1, false);
  Finish(*dc, r, "TabbedTextOut", {x, y}, dc->st.textColor, std::string(t));
  return MAKELONG(w, f.height);
}

// ---- DrawText ----------------------------------------------------------------------------

namespace {

struct Line {
  std::string text;
  int underline = -1;  // index of the mnemonic character
};

int Width(FontImpl& f, const std::string& s, int extra) {
  return TextWidth(f, s.data(), (int)s.size(), extra);
}

std::string ExpandTabs(FontImpl& f, const std::string& s, int extra, int tabWidth) {
  std::string out;
  int x = 0;
  for (char ch : s) {
    if (ch == '\t') {
      int next = tabWidth > 0 ? (x / tabWidth + 1) * tabWidth : x;
      int sp = f.widths[(unsigned char)' '] + extra;
      // Fills up with spaces until the stop is reached, possibly passing it: from 7 to a stop at
      // 32 with spaces of 4 takes 7 of them and ends at 35. The sp > 0 test prevents an endless
      // loop when a negative extra cancels the space.
      while (x < next && sp > 0) {
        out.push_back(' ');
        x += sp;
      }
      continue;
    }
    out.push_back(ch);
    x += f.widths[(unsigned char)ch] + extra;
  }
  return out;
}

// Removes the prefix characters: "&x" underlines x, "&&" is a literal '&'.
Line StripPrefix(const std::string& s, bool prefix) {
  Line l;
  if (!prefix) {
    l.text = s;
    return l;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      // The index refers to the text without prefixes: "Save &As" becomes "Save As" with underline
      // 5. With several mnemonics the last one wins, and a lone '&' at the end is dropped.
      if (s[i] != '&') l.underline = (int)l.text.size();
    } else if (s[i] == '&') {
      continue;
    }
    l.text.push_back(s[i]);
  }
  return l;
}

// Leaves a line that fits alone. In path mode it shortens the part before the last backslash and
// keeps the file name; if even an empty head is too wide, it falls through to trimming the end.
void Ellipsize(FontImpl& f, Line& l, int maxWidth, int extra, bool path) {
  if (Width(f, l.text, extra) <= maxWidth) return;
  const std::string dots = "...";
  if (path) {
    size_t slash = l.text.find_last_of('\\');
    if (slash != std::string::npos && slash > 0) {
      std::string tail = l.text.substr(slash);
      std::string head = l.text.substr(0, slash);
      while (!head.empty() && Width(f, head + dots + tail, extra) > maxWidth) head.pop_back();
      if (Width(f, head + dots + tail, extra) <= maxWidth) {
        l.text = head + dots + tail;
        if (l.underline >= (int)head.size()) l.underline = -1;
        return;
      }
    }
  }
  std::string t = l.text;
  while (!t.empty() && Width(f, t + dots, extra) > maxWidth) t.pop_back();
  l.text = t + dots;
  // A mnemonic at or behind the cut would underline a dot or lie outside the text.
  if (l.underline >= (int)t.size()) l.underline = -1;
}

}  // namespace

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !rc || !text) return 0;
  std::string src = count < 0 ? std::string(text) : std::string(text, count);
  FontImpl& f = RealiseFont(*CurrentFont(*dc));
  int extra = dc->st.charExtra;
  int lineH = f.height + ((format & DT_EXTERNALLEADING) ? 0 : 0);
  int boxW = rc->right - rc->left;
  bool prefix = !(format & DT_NOPREFIX);
  int tabWidth = 8 * f.aveWidth;
  // With DT_TABSTOP, bits 8 to 15 of the format hold the tab width in characters: 4 with an
  // average width of 6 gives 24 pixels.
  if (format & DT_TABSTOP) tabWidth = ((format >> 8) & 0xFF) * f.aveWidth;

  // Split into paragraphs, then lines.
  std::vector<std::string> paras;
  if (format & DT_SINGLELINE) {
    // Line breaks stay in the text here; as control characters they draw nothing and take the
    // width of a space.
    paras.push_back(src);
  } else {
    std::string cur;
    for (size_t i = 0; i < src.size(); ++i) {
      char ch = src[i];
      if (ch == '\r' || ch == '\n') {
        paras.push_back(cur);
        cur.clear();
        // CR LF and LF CR are each one break; CR CR and LF LF two.
        if (i + 1 < src.size() && (src[i + 1] == '\r' || src[i + 1] == '\n') && src[i + 1] != ch) ++i;
      } else {
        cur.push_back(ch);
      }
    }
    // Pushed even when empty, so "a\n" makes two paragraphs and an empty string still makes one.
    paras.push_back(cur);
  }
  std::vector<Line> lines;
  for (auto& p : paras) {
    // Tabs become spaces before the lines are split, which makes them break points for the word
    // wrap.
    std::string expanded = (format & DT_EXPANDTABS) ? ExpandTabs(f, p, extra, tabWidth) : p;
    Line whole = StripPrefix(expanded, prefix);
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || Width(f, whole.text, extra) <= boxW) {
      lines.push_back(whole);
      continue;
    }
    // Word breaking: break after spaces; a word wider than the box stays whole on its line.
    const std::string& t = whole.text;
    size_t start = 0;
    while (start < t.size()) {
      // Takes characters while they fit and remembers the last space. With widths of 10 and a box
      // of 50, "ab cdef" stops at 'e' and goes back to index 2, giving "ab" and then "cdef".
      size_t end = start, lastBreak = std::string::npos;
      int w = 0;
      while (end < t.size()) {
        int cw = f.widths[(unsigned char)t[end]] + extra;
        // A space does not end the line even when it overruns the box, so trailing spaces hang
        // over the edge and are trimmed afterwards.
        if (w + cw > boxW && t[end] != ' ') break;
        if (t[end] == ' ') lastBreak = end;
        w += cw;
        ++end;
      }
      size_t lineEnd, next;
      if (end >= t.size()) {
        lineEnd = next = t.size();
      } else if (lastBreak != std::string::npos && lastBreak >= start) {
        lineEnd = lastBreak;
        next = lastBreak + 1;
      } else {
        // One long word: up to the next space.
        size_t sp = t.find(' ', end);
        lineEnd = sp == std::string::npos ? t.size() : sp;
        next = sp == std::string::npos ? t.size() : sp + 1;
      }
      Line l;
      l.text = t.substr(start, lineEnd - start);
      while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
      // The index is rebased to the line that holds the mnemonic: with "ab cdef" wrapped and
      // underline 4, the second line starts at 3 and gets 1.
      if (whole.underline >= (int)start && whole.underline < (int)lineEnd) l.underline = whole.underline - (int)start;
      lines.push_back(l);
      while (next < t.size() && t[next] == ' ') ++next;
      start = next;
    }
  }
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (auto& l : lines) Ellipsize(f, l, boxW, extra, (format & DT_PATH_ELLIPSIS) != 0);

  int total = lineH * (int)lines.size();
  int maxW = 0;
  for (auto& l : lines) maxW = std::max(maxW, Width(f, l.text, extra));
  // Measuring adjusts just the right and bottom edges and returns before a Raster exists, so
  // nothing is drawn or recorded.
  if (format & DT_CALCRECT) {
    rc->right = rc->left + maxW;
    rc->bottom = rc->top + total;
    return total;
  }
  int y = rc->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies to single lines alone. A line of 16 in a box of 40 starts 12
    // below the top; a line taller than the box starts above it.
    if (format & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - total) / 2;
    else if (format & DT_BOTTOM) y = rc->bottom - total;
  }
  Raster r(*dc);
  RECT clip = *rc;
  UINT eto = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  for (auto& l : lines) {
    // With clipping on, a line starting at or below the bottom edge cannot show, nor can those
    // after it. The height returned then counts just the lines reached.
    if (!(format & DT_CALCRECT) && !(format & DT_NOCLIP) && y >= rc->bottom) break;
    int w = Width(f, l.text, extra);
    int x = rc->left;
    if (format & DT_CENTER) x = rc->left + (boxW - w) / 2;
    else if (format & DT_RIGHT) x = rc->right - w;
    // DT_HIDEPREFIX drops the underline, while StripPrefix has already taken the '&' out of the
    // text.
    bool hide = format & DT_HIDEPREFIX;
    TextOutCore(*dc, r, x, y, eto, &clip, l.text, nullptr, hide ? -1 : l.underline, true);
    y += lineH;
  }
  Finish(*dc, r, "DrawText", {rc->left, rc->top, rc->right, rc->bottom, (LONG)format}, dc->st.textColor, src);
  return y - rc->top;
}
