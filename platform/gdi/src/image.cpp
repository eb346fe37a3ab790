// DIB encoding and decoding, DIB sections, the DIB calls, BMP and ICO decoding, and icons.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gdi/image.h"
#include "gdi_impl.h"

namespace gdi {
namespace {

// Built byte by byte, so `p` needs no alignment and the value is little-endian on any host: bytes
// 34 12 give 0x1234. The caller must have checked that both bytes exist.
uint16_t Rd16(const BYTE* p) {
  return (uint16_t)(p[0] | (p[1] << 8));
}
uint32_t Rd32(const BYTE* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// One normalised description for every header variant. ParseHeader fills it from file or caller
// data, other code fills it by hand, and DecodePixels and EncodeRows work from it alone.
struct DibFormat {
  int width = 0, height = 0;  // height positive
  bool topDown = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  uint32_t masks[3] = {0, 0, 0};
  std::vector<uint32_t> palette;  // pixels 0x00RRGGBB
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bpp are 72 bits, (72 + 31) / 32 =
  // 3 words, so 12 bytes.
  int Stride() const { return ((width * bpp + 31) / 32) * 4; }
};

int MaskShift(uint32_t m) {
  int s = 0;
  // An empty mask has no set bit, so without this test the loop below would never end.
  if (!m) return 0;
  while (!(m & 1)) m >>= 1, ++s;
  return s;
}
int MaskBits(uint32_t m) {
  int n = 0;
  // `m & (m - 1)` clears the lowest set bit, so the loop runs once per set bit: 0x7C00 gives 5.
  for (; m; m &= m - 1) ++n;
  return n;
}
// Scales one masked channel to 0..255. With mask 0x7C00 the shift is 10 and the width 5 bits, so a
// stored 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255. Channels wider than 8 bits keep their
// top 8. The zero-mask test also prevents a division by zero in the last line.
uint32_t Channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  uint32_t x = (v & mask) >> MaskShift(mask);
  int bits = MaskBits(mask);
  if (bits >= 8) return x >> (bits - 8);
  return (x * 255) / ((1u << bits) - 1);
}

// Parses a BITMAPINFOHEADER/BITMAPCOREHEADER with its colour table. `hdrSize` receives the
// number of bytes of header plus colour table.
bool ParseHeader(const BYTE* p, size_t size, DibFormat& f, size_t& consumed, bool paletteIndices = false) {
  // 12 bytes is the whole core header, the shortest accepted, so the reads of that branch need no
  // further check.
  if (size < 12) return false;
  uint32_t hsize = Rd32(p);
  size_t palEntry = 4;
  int ncolors = 0;
  // The core header has 16-bit dimensions, three-byte colour entries and no compression field, so
  // `compression` keeps its BI_RGB default.
  if (hsize == 12) {
    f.width = Rd16(p + 4);
    int h = (int16_t)Rd16(p + 6);
    f.bpp = Rd16(p + 10);
    f.topDown = h < 0;
    f.height = std::abs(h);
    palEntry = 3;
    if (f.bpp <= 8) ncolors = 1 << f.bpp;
  } else {
    // 40 bytes cover every fixed field read below, and a header claiming to be longer than the
    // data is refused.
    if (hsize < 40 || size < hsize) return false;
    f.width = (int32_t)Rd32(p + 4);
    // Held in 64 bits because negating the smallest 32-bit height would overflow an int. The clamp
    // below then brings it back into range, and the dimension limit rejects it.
    int64_t h = (int32_t)Rd32(p + 8);
    f.bpp = Rd16(p + 14);
    f.compression = Rd32(p + 16);
    uint32_t used = Rd32(p + 32);
    f.topDown = h < 0;
    f.height = (int)std::min<int64_t>(h < 0 ? -h : h, INT32_MAX);
    // A zero count means a full table, 256 entries at 8 bpp. A larger count than the depth can
    // index is cut down. Above 8 bpp a table is optional, but its bytes still have to be stepped
    // over to reach the pixels.
    if (f.bpp <= 8) ncolors = used ? (int)std::min<uint32_t>(used, 1u << f.bpp) : 1 << f.bpp;
    else ncolors = (int)std::min<uint32_t>(used, 256);
    // Longer headers carry the channel masks inside, at offset 40. With a 40-byte header they
    // follow it, and `hsize` grows by 12 so that the colour table is looked for after them.
    if (f.compression == BI_BITFIELDS) {
      if (hsize >= 52) {
        for (int i = 0; i < 3; ++i) f.masks[i] = Rd32(p + 40 + 4 * i);
      } else {
        if (size < hsize + 12) return false;
        for (int i = 0; i < 3; ++i) f.masks[i] = Rd32(p + hsize + 4 * i);
        hsize += 12;
      }
    }
  }
  // With both sides at most 32768, width times bpp and width times height fit in an int.
  if (f.width <= 0 || f.width > 32768 || f.height <= 0 || f.height > 32768) return false;
  if (!(f.bpp == 1 || f.bpp == 4 || f.bpp == 8 || f.bpp == 16 || f.bpp == 24 || f.bpp == 32)) return false;
  if (f.compression == BI_RLE8 && f.bpp != 8) return false;
  if (f.compression == BI_RLE4 && f.bpp != 4) return false;
  if (f.compression > BI_BITFIELDS) return false;
  // Uncompressed 16-bit pixels have no masks in the header; the layout is fixed at five bits per
  // channel with the top bit unused. Filling the masks here lets DecodePixels treat both 16-bit
  // kinds alike.
  if (f.compression == BI_RGB && f.bpp == 16) f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
  if (f.compression == BI_RGB && f.bpp == 32) f.masks[0] = 0xFF0000, f.masks[1] = 0xFF00, f.masks[2] = 0xFF;
  if (f.compression == BI_BITFIELDS && f.bpp != 16 && f.bpp != 32) return false;
  // With palette indices each table entry is a 16-bit number instead of a colour, which changes
  // where the table ends.
  size_t palBytes = paletteIndices ? (size_t)ncolors * 2 : (size_t)ncolors * palEntry;
  if (hsize + palBytes > size) {
    // Some files omit unused palette entries; keep what is there.
    ncolors = (int)((size - hsize) / (paletteIndices ? 2 : palEntry));
    palBytes = (size_t)ncolors * (paletteIndices ? 2 : palEntry);
  }
  for (int i = 0; i < ncolors; ++i) {
    if (paletteIndices) {
      f.palette.push_back(0);
      continue;
    }
    // Table entries are stored blue, green, red, with a fourth unused byte in the long form.
    const BYTE* q = p + hsize + i * palEntry;
    f.palette.push_back(((uint32_t)q[2] << 16) | ((uint32_t)q[1] << 8) | q[0]);
  }
  // In a packed DIB the pixels start right here; DecodeIconImage and LoadBmpFromMemory use this as
  // their offset.
  consumed = hsize + palBytes;
  return true;
}

// Pixel data may hold an index past the end of a shortened table. Such pixels come out black
// instead of reading outside the vector.
uint32_t PaletteAt(const DibFormat& f, unsigned i) {
  return i < f.palette.size() ? f.palette[i] : 0;
}

// Decodes rows into a top-down pixel array (w*h). RLE-compressed data expands first.
bool DecodePixels(const DibFormat& f, const BYTE* bits, size_t size, std::vector<uint32_t>& out,
                  std::vector<uint8_t>* alpha = nullptr) {
  const bool rle = f.compression == BI_RLE8 || f.compression == BI_RLE4;
  // Uncompressed rows must all be there. A few bytes of runs can describe any size: past
  // 4096 by 4096 pixels such an image is taken for damaged rather than spending seconds and
  // hundreds of megabytes on it.
  if (rle ? (uint64_t)f.width * f.height > 4096u * 4096u : (size_t)f.Stride() * f.height > size) return false;
  out.assign((size_t)f.width * f.height, 0);
  // Stays all zero unless the image is 32 bpp, since only that case below writes to it.
  if (alpha) alpha->assign(out.size(), 0);
  if (rle) {
    // Runs may skip pixels or stop early. Whatever they never reach keeps index 0 and so takes the
    // first palette colour.
    std::vector<uint8_t> idx((size_t)f.width * f.height, 0);
    size_t i = 0;
    int x = 0, y = 0;  // y counts from the bottom
    while (i + 1 < size && y < f.height) {
      BYTE n = bits[i], v = bits[i + 1];
      i += 2;
      // An encoded run of `n` pixels. RLE4 alternates the two nibbles, high one first: n = 5, v =
      // 0x12 gives 1, 2, 1, 2, 1. A run that passes the right edge is cut there, not wrapped to
      // the next row.
      if (n) {
        for (int k = 0; k < n && x < f.width; ++k, ++x)
          idx[(size_t)y * f.width + x] = f.compression == BI_RLE8 ? v : (k % 2 ? v & 0x0F : v >> 4);
        continue;
      }
      // A zero count is an escape: 0 ends the row, 1 ends the image, 2 moves the position, and
      // larger values announce that many literal pixels.
      if (v == 0) {
        x = 0;
        ++y;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        if (i + 1 >= size) return false;
        // The move may leave the image. Past the right edge the `x < f.width` tests stop any
        // write, and past the last row the outer loop ends.
        x += bits[i];
        y += bits[i + 1];
        i += 2;
      } else {
        // RLE4 packs two literals per byte, so v = 5 occupies 3 bytes.
        size_t bytes = f.compression == BI_RLE8 ? v : (v + 1) / 2;
        if (i + bytes > size) return false;
        for (int k = 0; k < v && x < f.width; ++k, ++x)
          idx[(size_t)y * f.width + x] =
              f.compression == BI_RLE8 ? bits[i + k] : (k % 2 ? bits[i + k / 2] & 0x0F : bits[i + k / 2] >> 4);
        // Literal data is padded to an even length: the 3 bytes of the example advance `i` by 4.
        // Without this, the next pair would be read from the padding.
        i += (bytes + 1) & ~(size_t)1;
      }
    }
    for (int row = 0; row < f.height; ++row)
      for (int col = 0; col < f.width; ++col) {
        // Stored rows are bottom-up unless the height was negative. In a 4-row image stored row 0
        // lands in output row 3.
        int dy = f.topDown ? row : f.height - 1 - row;
        out[(size_t)dy * f.width + col] = PaletteAt(f, idx[(size_t)row * f.width + col]);
      }
    return true;
  }
  size_t stride = f.Stride();
  for (int row = 0; row < f.height; ++row) {
    const BYTE* r = bits + stride * row;
    int dy = f.topDown ? row : f.height - 1 - row;
    uint32_t* o = out.data() + (size_t)dy * f.width;
    for (int x = 0; x < f.width; ++x) {
      uint32_t px = 0;
      switch (f.bpp) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 =
          // 5.
          px = PaletteAt(f, (r[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          px = PaletteAt(f, (r[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
          break;
        case 8:
          px = PaletteAt(f, r[x]);
          break;
        case 16: {
          uint32_t v = Rd16(r + 2 * x);
          px = (Channel(v, f.masks[0]) << 16) | (Channel(v, f.masks[1]) << 8) | Channel(v, f.masks[2]);
          break;
        }
        case 24:
          px = ((uint32_t)r[3 * x + 2] << 16) | ((uint32_t)r[3 * x + 1] << 8) | r[3 * x];
          break;
        case 32: {
          uint32_t v = Rd32(r + 4 * x);
          px = (Channel(v, f.masks[0]) << 16) | (Channel(v, f.masks[1]) << 8) | Channel(v, f.masks[2]);
          // The top byte is handed over as it is; whether it really means alpha is for the caller
          // to decide, as DecodeIconImage does.
          if (alpha) (*alpha)[(size_t)dy * f.width + x] = (uint8_t)(v >> 24);
          break;
        }
      }
      o[x] = px;
    }
  }
  return true;
}

// Order matters: only black at index 0 and white at index 1 count. Callers use this to choose a
// 1-bit bitmap, so a two-colour image with any other table becomes a 32-bit one.
bool IsMonoPalette(const DibFormat& f) {
  return f.bpp == 1 && f.palette.size() == 2 && f.palette[0] == 0 && f.palette[1] == 0x00FFFFFF;
}

// Nearest palette index of a pixel.
unsigned Nearest(const std::vector<uint32_t>& pal, uint32_t px) {
  unsigned best = 0;
  int bestD = INT32_MAX;
  for (unsigned i = 0; i < pal.size(); ++i) {
    int dr = (int)((pal[i] >> 16) & 0xFF) - (int)((px >> 16) & 0xFF);
    int dg = (int)((pal[i] >> 8) & 0xFF) - (int)((px >> 8) & 0xFF);
    int db = (int)(pal[i] & 0xFF) - (int)(px & 0xFF);
    int d = dr * dr + dg * dg + db * db;
    // The strict comparison gives ties to the lowest index, and an empty palette yields 0. The
    // largest possible distance, 3 * 255 * 255, is far below the starting value.
    if (d < bestD) bestD = d, best = i;
  }
  return best;
}

// Encodes rows [start, start+lines) (counted in DIB order) of a surface.
void EncodeRows(const Surface& s, const DibFormat& f, UINT start, UINT lines, BYTE* out) {
  size_t stride = f.Stride();
  for (UINT k = 0; k < lines; ++k) {
    int row = (int)(start + k);
    // Rows past the image end are not written, so that part of the caller's buffer keeps its
    // contents.
    if (row >= f.height) break;
    int sy = f.topDown ? row : f.height - 1 - row;
    // `out` begins with row `start`, not row 0, so the offset uses `k`.
    BYTE* r = out + stride * k;
    // Needed because the 1 and 4 bpp cases only OR bits in. It also zeroes the padding, and the
    // columns beyond a surface narrower than the format.
    std::memset(r, 0, stride);
    for (int x = 0; x < f.width && x < s.Width(); ++x) {
      uint32_t px = s.Pixel(x, sy);
      switch (f.bpp) {
        case 1:
          if (Nearest(f.palette, px)) r[x / 8] |= (BYTE)(0x80 >> (x % 8));
          break;
        case 4:
          r[x / 2] |= (BYTE)(Nearest(f.palette, px) << (x % 2 ? 0 : 4));
          break;
        case 8:
          r[x] = (BYTE)Nearest(f.palette, px);
          break;
        case 16: {
          // Keeps the top five bits of each channel: 0xFF8000 gives 31, 16, 0, packed as 0x7E00.
          uint16_t v = (uint16_t)((((px >> 19) & 0x1F) << 10) | (((px >> 11) & 0x1F) << 5) | ((px >> 3) & 0x1F));
          r[2 * x] = (BYTE)v;
          r[2 * x + 1] = (BYTE)(v >> 8);
          break;
        }
        case 24:
          r[3 * x] = (BYTE)px;
          r[3 * x + 1] = (BYTE)(px >> 8);
          r[3 * x + 2] = (BYTE)(px >> 16);
          break;
        case 32:
          std::memcpy(r + 4 * x, &px, 4);
          break;
      }
    }
  }
}

// A palette for encoding at 1, 4 or 8 bits when the caller gives none.
std::vector<uint32_t> DefaultPalette(int bpp, bool mono) {
  std::vector<uint32_t> p;
  if (bpp == 1) return mono ? std::vector<uint32_t>{0, 0x00FFFFFF} : std::vector<uint32_t>{0, 0x00FFFFFF};
  static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                   0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  p.assign(vga, vga + 16);
  // The 16 fixed colours are followed by a 6 by 6 by 6 cube in steps of 51, where levels r, g, b
  // sit at index 16 + 36r + 6g + b. That makes 232 entries, and black fills the remaining 24.
  if (bpp == 8) {
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p.push_back((uint32_t)(r * 51) << 16 | (uint32_t)(g * 51) << 8 | (uint32_t)(b * 51));
    while (p.size() < 256) p.push_back(0);
  }
  return p;
}

DibFormat FormatOf(const BITMAPINFO* bmi, UINT usage, bool& ok) {
  DibFormat f;
  size_t used = 0;
  // The DIB calls receive no buffer length, so the bound is derived from the header's own size
  // plus room for 256 four-byte colours and three masks.
  ok = bmi && ParseHeader(reinterpret_cast<const BYTE*>(bmi), bmi->bmiHeader.biSize + 1024 + 12, f, used,
                          usage == DIB_PAL_COLORS);
  return f;
}

// `px` must hold w * h pixels in top-down order, as DecodePixels leaves them. With `mono` set they
// must already be pure black or white, because nothing is converted here.
std::shared_ptr<BitmapObj> BitmapFromPixels(int w, int h, const std::vector<uint32_t>& px, bool mono) {
  auto bm = NewBitmap(w, h, mono ? 1 : 32);
  std::copy(px.begin(), px.end(), bm->surface->Pixels());
  return bm;
}

}  // namespace

// Refreshes the surface from the section's own bit buffer, which the application can write through
// its pointer at any time. Call it before reading the surface. Direct sections expose the surface
// memory itself, so there is nothing to copy.
void BitmapObj::PullDib() {
  if (!dib || direct) return;
  DibFormat f;
  size_t used = 0;
  // Header and colours are laid out again as a packed DIB so that ParseHeader can do the work.
  std::vector<BYTE> hdr(sizeof(BITMAPINFOHEADER) + dibColors.size() * 4);
  std::memcpy(hdr.data(), &dibHeader, sizeof dibHeader);
  if (!dibColors.empty()) std::memcpy(hdr.data() + sizeof dibHeader, dibColors.data(), dibColors.size() * 4);
  if (!ParseHeader(hdr.data(), hdr.size(), f, used)) return;
  std::vector<uint32_t> px;
  if (!DecodePixels(f, dibBits.data(), dibBits.size(), px)) return;
  // Decoding went to a separate array first, so the mutex is held just for the copy and a failed
  // decode leaves the surface as it was.
  std::lock_guard<std::mutex> lock(surface->Mutex());
  std::copy(px.begin(), px.end(), surface->Pixels());
}

// The reverse of PullDib: re-encodes the whole surface into the bit buffer after the surface has
// changed. It overwrites everything there, so anything the application wrote must have been pulled
// first.
void BitmapObj::PushDib() {
  if (!dib || direct) return;
  DibFormat f;
  f.width = dibHeader.biWidth;
  f.height = std::abs(dibHeader.biHeight);
  f.topDown = dibHeader.biHeight < 0;
  f.bpp = dibHeader.biBitCount;
  for (auto& q : dibColors) f.palette.push_back(((uint32_t)q.rgbRed << 16) | ((uint32_t)q.rgbGreen << 8) | q.rgbBlue);
  EncodeRows(*surface, f, 0, (UINT)f.height, dibBits.data());
}

namespace {
HICON AddIcon(std::shared_ptr<IconObj> icon) {
  return (HICON)AddObject(std::move(icon), kObjIcon);
}

// An icon image: DIB with XOR and AND halves, or PNG.
std::shared_ptr<IconObj> DecodeIconImage(const BYTE* p, size_t size) {
  auto icon = std::make_shared<IconObj>();
  if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) {
    // The size the header claims, before the decoder allocates it: a few compressed bytes
    // can claim any size, and past 4096 by 4096 pixels the image is taken for damaged.
    auto be32 = [p](size_t at) {
      // PNG numbers are big-endian, so Rd32 would not do here.
      return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
    };
    // 24 bytes cover the signature, the first chunk's length and type, and the width and height at
    // offsets 16 and 20. The product is taken in 64 bits so that huge claims cannot wrap below the
    // limit.
    if (size < 24 || std::memcmp(p + 12, "IHDR", 4) != 0 || (uint64_t)be32(16) * be32(20) > 4096u * 4096u)
      return nullptr;
    // Cairo pulls the data in pieces through the callback; `at` remembers how far it has read. A
    // request past the end fails the whole decode instead of returning fewer bytes.
    struct Reader {
      const BYTE* p;
      size_t n, at;
    } rd{p, size, 0};
    cairo_surface_t* cs = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* r = static_cast<Reader*>(closure);
          if (r->at + length > r->n) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(data, r->p + r->at, length);
          r->at += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &rd);
    if (cairo_surface_status(cs) != CAIRO_STATUS_SUCCESS) {
      // Cairo reports failure through a surface in an error state, which still has to be released.
      cairo_surface_destroy(cs);
      return nullptr;
    }
    int w = cairo_image_surface_get_width(cs), h = cairo_image_surface_get_height(cs);
    int stride = cairo_image_surface_get_stride(cs);
    // Without an alpha channel the top byte of a cairo pixel is undefined, so those images are
    // treated as opaque.
    bool hasAlpha = cairo_image_surface_get_format(cs) == CAIRO_FORMAT_ARGB32;
    const BYTE* d = cairo_image_surface_get_data(cs);
    icon->width = w;
    icon->height = h;
    icon->color = std::make_shared<Surface>(w, h, 0);
    icon->mask = std::make_shared<Surface>(w, h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t v = Rd32(d + (size_t)y * stride + 4 * x);
        uint32_t a = hasAlpha ? v >> 24 : 255;
        // The icon keeps a mask, not graded alpha, so each pixel becomes either solid or clear at
        // the halfway point.
        bool opaque = a >= 128;
        uint32_t rgb = v & 0x00FFFFFF;
        // Cairo stores colours multiplied by alpha. A red of 64 at alpha 128 is restored to 64 *
        // 255 / 128 = 127; the cap at 255 catches inconsistent values.
        if (a && a < 255) {  // un-premultiply
          uint32_t r = ((rgb >> 16) & 0xFF) * 255 / a, g = ((rgb >> 8) & 0xFF) * 255 / a, b = (rgb & 0xFF) * 255 / a;
          rgb = (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
        }
        // Clear pixels get black colour with a white mask, the pair that leaves the target
        // unchanged in DrawIconEx.
        icon->color->SetPixel(x, y, opaque ? rgb : 0);
        icon->mask->SetPixel(x, y, opaque ? 0 : 0x00FFFFFF);
      }
    cairo_surface_destroy(cs);
    return icon;
  }
  DibFormat f;
  size_t used = 0;
  if (!ParseHeader(p, size, f, used)) return nullptr;
  // The header's height counts the colour half and the mask half together, so a 32-pixel icon says
  // 64.
  int h = f.height / 2;
  if (h <= 0 || f.compression != BI_RGB) return nullptr;
  DibFormat x = f;
  x.height = h;
  std::vector<uint32_t> colour;
  std::vector<uint8_t> alpha;
  if (!DecodePixels(x, p + used, size - used, colour, &alpha)) return nullptr;
  // The mask follows the colour rows directly. For 32 by 32 at 32 bpp after a plain 40-byte header
  // that is 40 + 128 * 32 = 4136.
  size_t maskOffset = used + (size_t)x.Stride() * h;
  DibFormat m;
  m.width = f.width;
  m.height = h;
  m.bpp = 1;
  m.palette = {0, 0x00FFFFFF};
  std::vector<uint32_t> mask;
  // The offset is tested first because `size - maskOffset` would otherwise wrap.
  if (maskOffset > size || !DecodePixels(m, p + maskOffset, size - maskOffset, mask)) {
    mask.assign(colour.size(), 0);  // a missing AND mask: fully opaque
  }
  // Some 32-bit icons leave the alpha byte zero everywhere. Taking that literally would make them
  // invisible, so the AND mask decides for them.
  bool useAlpha = f.bpp == 32 && std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 0; });
  icon->width = f.width;
  icon->height = h;
  icon->color = std::make_shared<Surface>(f.width, h, 0);
  icon->mask = std::make_shared<Surface>(f.width, h, 0);
  for (size_t i = 0; i < colour.size(); ++i) {
    bool transparent = useAlpha ? alpha[i] < 128 : mask[i] != 0;
    icon->mask->Pixels()[i] = transparent ? 0x00FFFFFF : 0;
    // Without alpha, a transparent pixel keeps its colour, because a non-black one inverts the
    // target when drawn.
    icon->color->Pixels()[i] = useAlpha && transparent ? 0 : colour[i];
  }
  return icon;
}

}  // namespace

HBITMAP LoadBmpFromMemory(const void* data, size_t size) {
  ApiLock lock;
  const BYTE* p = static_cast<const BYTE*>(data);
  if (!p || size < 14) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t bitsOffset = 0;
  if (p[0] == 'B' && p[1] == 'M') {
    // The file counts this offset from its own start. Once the 14-byte file header is skipped it
    // must shrink by 14 too: 54 becomes 40, just behind a plain header.
    bitsOffset = Rd32(p + 10);
    p += 14;
    size -= 14;
    if (bitsOffset < 14) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    bitsOffset -= 14;
  }
  DibFormat f;
  size_t used = 0;
  if (!ParseHeader(p, size, f, used)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Zero means data without a file header, or an offset of exactly 14; in both cases the pixels
  // are taken to follow the header and colour table.
  if (!bitsOffset) bitsOffset = used;
  std::vector<uint32_t> px;
  if (bitsOffset > size || !DecodePixels(f, p + bitsOffset, size - bitsOffset, px)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return AddBitmap(BitmapFromPixels(f.width, f.height, px, IsMonoPalette(f)));
}

HICON CreateIconFromImage(const void* data, size_t size, bool icon, POINT hotspot) {
  ApiLock lock;
  auto obj = DecodeIconImage(static_cast<const BYTE*>(data), size);
  if (!obj) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  obj->isIcon = icon;
  // Icons have their hot spot at the centre whatever the caller passed; only cursors use
  // `hotspot`.
  obj->hotX = icon ? obj->width / 2 : hotspot.x;
  obj->hotY = icon ? obj->height / 2 : hotspot.y;
  return AddIcon(obj);
}

HICON LoadIconFromMemory(const void* data, size_t size, int cx, int cy) {
  const BYTE* p = static_cast<const BYTE*>(data);
  // The directory starts with a zero word, then type 1 for icons or 2 for cursors, then the entry
  // count.
  if (!p || size < 6 || Rd16(p) != 0 || (Rd16(p + 2) != 1 && Rd16(p + 2) != 2)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  bool isIcon = Rd16(p + 2) == 1;
  int count = Rd16(p + 4);
  if (cx <= 0) cx = kIconSize;
  if (cy <= 0) cy = kIconSize;
  int best = -1, bestDist = INT32_MAX, bestBpp = -1;
  for (int i = 0; i < count; ++i) {
    size_t e = 6 + 16 * (size_t)i;
    // A directory cut short ends the search, and the best entry seen so far is still used.
    if (e + 16 > size) break;
    // A size byte cannot hold 256, so 0 stands for it.
    int w = p[e] ? p[e] : 256, h = p[e + 1] ? p[e + 1] : 256;
    // In a cursor entry this field is the vertical hot spot, not a depth. The depth is then
    // estimated from the colour count: 16 colours give 4 bpp, and a count of 0 leaves it unknown.
    int bpp = isIcon ? Rd16(p + e + 6) : 0;
    if (bpp == 0 && p[e + 2]) bpp = p[e + 2] <= 2 ? 1 : p[e + 2] <= 16 ? 4 : 8;
    int dist = std::abs(w - cx) + std::abs(h - cy);
    // Closest size wins, then greater depth, then the earlier entry. For a wanted 32 by 32, both
    // 16 by 16 and 48 by 48 are at distance 32, so depth decides between them.
    if (dist < bestDist || (dist == bestDist && bpp > bestBpp)) best = i, bestDist = dist, bestBpp = bpp;
  }
  if (best < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t e = 6 + 16 * (size_t)best;
  uint32_t bytes = Rd32(p + e + 8), offset = Rd32(p + e + 12);
  // Comparing with `size - offset` avoids adding two file values that could overflow.
  if (offset > size || bytes > size - offset) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // For icons these two fields are planes and depth, which does no harm as CreateIconFromImage
  // ignores the hot spot then.
  POINT hot{(LONG)Rd16(p + e + 4), (LONG)Rd16(p + e + 6)};
  return CreateIconFromImage(p + offset, bytes, isIcon, hot);
}

}  // namespace gdi

using namespace gdi;

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
  ApiLock lock;
  bool ok;
  DibFormat f = FormatOf(bmi, usage, ok);
  // Run-length data has no fixed place for a pixel, so it cannot back a section the application
  // writes into. Sections backed by a file mapping are refused as well.
  if (!ok || f.compression == BI_RLE8 || f.compression == BI_RLE4 || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = NewBitmap(f.width, f.height, IsMonoPalette(f) ? 1 : 32);
  bm->dib = true;
  bm->dibHeader = bmi->bmiHeader;
  bm->dibHeader.biHeight = f.topDown ? -f.height : f.height;
  bm->dibHeader.biSizeImage = (DWORD)(f.Stride() * f.height);
  for (uint32_t c : f.palette) bm->dibColors.push_back(RGBQUAD{(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0});
  // This one layout matches the surface exactly, so the application gets the surface memory itself
  // and PullDib and PushDib have nothing to do.
  if (f.bpp == 32 && f.topDown && f.compression == BI_RGB) {
    bm->direct = true;
    bm->surface->Fill(0);
    if (bits) *bits = bm->surface->Pixels();
  } else {
    bm->dibBits.assign((size_t)f.Stride() * f.height, 0);
    // Zeroed bits need not mean black: in a paletted section they select entry 0, so the surface
    // is refreshed from them.
    bm->PullDib();
    if (bits) *bits = bm->dibBits.data();
  }
  return AddBitmap(bm);
}

int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi,
                     UINT usage) {
  ApiLock lock;
  auto bm = Lookup<BitmapObj>(bitmap);
  bool ok;
  DibFormat f = FormatOf(bmi, usage, ok);
  if (!bm || !ok || !bits) return 0;
  // PushDib at the end rewrites the whole bit buffer, so earlier direct writes by the application
  // must reach the surface first or they would be lost.
  bm->PullDib();
  // Decode the given scan lines as a DIB of `lines` rows placed at `start` (DIB order).
  DibFormat part = f;
  part.height = (int)std::min<UINT>(lines, (UINT)f.height);
  std::vector<uint32_t> px;
  size_t avail = f.compression == BI_RGB || f.compression == BI_BITFIELDS ? (size_t)part.Stride() * part.height : 1u << 30;
  if (!DecodePixels(part, static_cast<const BYTE*>(bits), avail, px)) return 0;
  Surface& s = *bm->surface;
  for (int r = 0; r < part.height; ++r) {
    // Bottom-up example: image height 100, start 20, 10 lines. The first given row is DIB row 20,
    // which belongs at surface row 79, and DecodePixels has left it in row 9 of `px`.
    int dibRow = (int)start + r;  // row in DIB order of the whole image
    int sy = f.topDown ? dibRow : f.height - 1 - dibRow;
    int py = part.topDown ? r : part.height - 1 - r;
    for (int x = 0; x < f.width && x < s.Width(); ++x) {
      uint32_t v = px[(size_t)py * part.width + x];
      // A 1-bit bitmap may hold only black and white, so other colours are reduced first.
      s.SetPixel(x, sy, bm->bpp == 1 ? MonoOf(v) : v);
    }
  }
  bm->PushDib();
  return part.height;
}

int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
  ApiLock lock;
  auto bm = Lookup<BitmapObj>(bitmap);
  // The fields used below exist only in the 40-byte header, so a core header is refused.
  if (!bm || !bmi || bmi->bmiHeader.biSize < 40) return 0;
  bm->PullDib();
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  int w = bm->surface->Width(), ht = bm->surface->Height();
  if (h.biBitCount == 0) {
    // Only the format is asked for.
    h.biWidth = w;
    h.biHeight = ht;
    h.biPlanes = 1;
    h.biBitCount = (WORD)(bm->dib ? bm->dibHeader.biBitCount : bm->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)(((w * h.biBitCount + 31) / 32) * 4 * ht);
    h.biClrUsed = 0;
    // Zero would signal failure, so an empty bitmap reports 1.
    return ht ? ht : 1;
  }
  DibFormat f;
  f.width = w;
  f.height = ht;
  f.topDown = h.biHeight < 0;
  f.bpp = h.biBitCount;
  if (!(f.bpp == 1 || f.bpp == 4 || f.bpp == 8 || f.bpp == 16 || f.bpp == 24 || f.bpp == 32)) return 0;
  if (f.bpp <= 8) {
    // The table is written into the caller's structure, which needs room for 2, 16 or 256 entries
    // behind the header. Encoding then picks the nearest of these colours for each pixel.
    f.palette = DefaultPalette(f.bpp, bm->bpp == 1);
    for (size_t i = 0; i < f.palette.size(); ++i)
      bmi->bmiColors[i] = RGBQUAD{(BYTE)f.palette[i], (BYTE)(f.palette[i] >> 8), (BYTE)(f.palette[i] >> 16), 0};
  }
  h.biWidth = w;
  h.biHeight = f.topDown ? -ht : ht;
  h.biSizeImage = (DWORD)(f.Stride() * ht);
  // A null buffer asks only for the completed header and colour table.
  if (!bits) return ht;
  // Clips to the rows that exist: height 100, start 95, 10 lines gives 5. A start past the end
  // gives 0 instead of wrapping.
  UINT n = std::min<UINT>(lines, start < (UINT)ht ? ht - start : 0);
  std::lock_guard<std::mutex> g(bm->surface->Mutex());
  EncodeRows(*bm->surface, f, start, n, static_cast<BYTE*>(bits));
  return (int)n;
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* bmih, DWORD init, const void* bits,
                              const BITMAPINFO* bmi, UINT usage) {
  if (!bmih) return nullptr;
  // The bitmap is 32-bit whatever depth the header names; `bmi` alone describes how the initial
  // bits are stored.
  HBITMAP h = AddBitmap(NewBitmap(bmih->biWidth, std::abs(bmih->biHeight), 32));
  if ((init & CBM_INIT) && bits && bmi) SetDIBits(hdc, h, 0, (UINT)std::abs(bmi->bmiHeader.biHeight), bits, bmi, usage);
  return h;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                         const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  // SetDIBits takes the same lock again further down, so this relies on the lock being re-entrant.
  ApiLock lock;
  bool ok;
  DibFormat f = FormatOf(bmi, usage, ok);
  if (!ok || !bits) return 0;
  HBITMAP tmp = CreateDIBitmap(hdc, &bmi->bmiHeader, CBM_INIT, bits, bmi, usage);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, tmp);
  // Source coordinates count from the DIB's lower-left corner for bottom-up DIBs.
  int sy = f.topDown ? ySrc : f.height - ySrc - hSrc;
  BOOL done = StretchBlt(hdc, xDest, yDest, wDest, hDest, mem, xSrc, sy, wSrc, hSrc, rop);
  // The bitmap must be out of the device context before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(tmp);
  return done ? hSrc : 0;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                             UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  // Equal source and target sizes turn the stretch into a plain copy.
  return StretchDIBits(hdc, xDest, yDest, (int)w, (int)h, xSrc, ySrc, (int)w, (int)h, bits, bmi, usage, SRCCOPY) ? (int)lines
                                                                                                              : 0;
}

// ---- icons --------------------------------------------------------------------------------

HICON WINAPI CreateIconIndirect(PICONINFO info) {
  ApiLock lock;
  if (!info) return nullptr;
  auto mask = Lookup<BitmapObj>(info->hbmMask);
  auto colour = Lookup<BitmapObj>(info->hbmColor);
  if (!mask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  mask->PullDib();
  auto icon = std::make_shared<IconObj>();
  icon->isIcon = info->fIcon;
  icon->width = mask->surface->Width();
  // Without a colour bitmap the mask is double height, with the AND half above the XOR half: a 32
  // by 64 mask makes a 32 by 32 icon.
  icon->height = colour ? mask->surface->Height() : mask->surface->Height() / 2;
  icon->mask = std::make_shared<Surface>(icon->width, icon->height, 0);
  // Reducing the mask to pure black and white keeps the AND step in DrawIconEx all or nothing.
  for (int y = 0; y < icon->height; ++y)
    for (int x = 0; x < icon->width; ++x) icon->mask->SetPixel(x, y, MonoOf(mask->surface->Pixel(x, y)));
  icon->color = std::make_shared<Surface>(icon->width, icon->height, 0);
  for (int y = 0; y < icon->height; ++y)
    for (int x = 0; x < icon->width; ++x) {
      if (colour) {
        colour->PullDib();
        icon->color->SetPixel(x, y, colour->surface->Pixel(x, y));
      } else {
        // Takes the XOR half, which starts `icon->height` rows down.
        icon->color->SetPixel(x, y, mask->surface->Pixel(x, y + icon->height));
      }
    }
  icon->hotX = info->fIcon ? icon->width / 2 : info->xHotspot;
  icon->hotY = info->fIcon ? icon->height / 2 : info->yHotspot;
  return AddIcon(icon);
}

BOOL WINAPI GetIconInfo(HICON hicon, PICONINFO info) {
  ApiLock lock;
  auto icon = Lookup<IconObj>(hicon);
  if (!icon || !info) return FALSE;
  // The caller receives new bitmaps holding copies of the pixels and has to delete both; changing
  // them does not affect the icon.
  auto mask = NewBitmap(icon->width, icon->height, 1);
  std::copy_n(icon->mask->Pixels(), (size_t)icon->width * icon->height, mask->surface->Pixels());
  auto colour = NewBitmap(icon->width, icon->height, 32);
  std::copy_n(icon->color->Pixels(), (size_t)icon->width * icon->height, colour->surface->Pixels());
  info->fIcon = icon->isIcon;
  info->xHotspot = icon->hotX;
  info->yHotspot = icon->hotY;
  info->hbmMask = AddBitmap(mask);
  info->hbmColor = AddBitmap(colour);
  return TRUE;
}

HICON WINAPI CopyIcon(HICON hicon) {
  ApiLock lock;
  auto icon = Lookup<IconObj>(hicon);
  if (!icon) return nullptr;
  // The copy is a separate object with its own handle, so each handle is destroyed on its own.
  auto copy = std::make_shared<IconObj>(*icon);
  return AddIcon(copy);
}

BOOL WINAPI DestroyIcon(HICON hicon) {
  ApiLock lock;
  // RemoveObject gets only the handle, so the type is checked first to keep this call from
  // removing a pen or bitmap.
  if (!Lookup<IconObj>(hicon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RemoveObject(hicon);
  return TRUE;
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON hicon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  auto icon = Lookup<IconObj>(hicon);
  if (!dc || !icon) return FALSE;
  // A zero size means the icon's own size, or the standard one if DI_DEFAULTSIZE is set. A
  // negative size makes the loops below draw nothing.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? kIconSize : icon->width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? kIconSize : icon->height;
  // With neither mask nor image requested, both are drawn.
  if ((flags & DI_NORMAL) == 0) flags |= DI_NORMAL;
  Raster r(*dc);
  Surface* s = dc->Target();
  int sx0 = dc->SX(x), sy0 = dc->SY(y);
  bool mono = dc->Bpp() == 1;
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      int px = sx0 + i, py = sy0 + j;
      if (!r.Visible(px, py)) continue;
      // Nearest-pixel scaling: a 32-pixel icon drawn 16 wide takes source column 10 for i = 5.
      // `cx` and `cy` are positive inside the loops, so the division is defined.
      int ix = i * icon->width / cx, iy = j * icon->height / cy;
      uint32_t m = icon->mask->Pixel(ix, iy), c = icon->color->Pixel(ix, iy);
      uint32_t& d = s->Pixels()[(size_t)py * s->Width() + px];
      uint32_t v = d & 0x00FFFFFF;
      // A black mask clears the target and the XOR puts the colour in. A white mask keeps the
      // target: black colour then leaves it alone, and white colour inverts it.
      if ((flags & DI_MASK) && (flags & DI_IMAGE)) v = (v & m) ^ c;
      else if (flags & DI_MASK) v = v & m;
      else v = c;
      d = mono ? MonoOf(v) : v;
      r.Touch(RECT{px, py, px + 1, py + 1});
    }
  Finish(*dc, r, "DrawIconEx", {x, y, cx, cy, (LONG)flags}, 0);
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size.
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}
