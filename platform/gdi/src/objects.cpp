// The GDI object table, stock objects, pens, brushes, fonts and the calls that select,
// describe and delete objects.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gdi_impl.h"

namespace gdi {
namespace {

// The mutex is recursive because calls nest: DeleteObject holds ApiLock while LookupObject and
// RemoveObject take it again on the same thread. A plain mutex would deadlock there.
std::recursive_mutex& TableMutex() {
  static std::recursive_mutex m;
  return m;
}
// Nesting depth of ApiLock on this thread. Only the step back to 0 hands out the queued dirty
// rectangles.
thread_local int tDepth = 0;
// Areas drawn on this thread that still await MarkDirty. The shared_ptr keeps a surface alive even
// if its bitmap is deleted before the outermost lock ends.
thread_local std::vector<std::pair<std::shared_ptr<Surface>, RECT>> tDirty;

// Every access goes through an ApiLock. The map shares ownership with whoever has looked an object
// up or selected it, so erasing an entry need not destroy the object.
struct Table {
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  // Handles run 0x10000, 0x10004, 0x10008 and so on. Values are not given out again after a
  // delete, so a stale handle misses in the map instead of naming a newer object.
  uintptr_t next = 0x10000;
  // Indexed by the GetStockObject constants. An index that CreateStock does not fill, such as 9,
  // stays null.
  HGDIOBJ stock[20] = {};
  HBITMAP stockBitmap = nullptr;
};
Table& T() {
  static Table* t = new Table;  // outlives every static DC
  return *t;
}

}  // namespace

ApiLock::ApiLock() {
  TableMutex().lock();
  ++tDepth;
}

// The pending list is swapped out while the mutex is held, but MarkDirty runs after the unlock, so
// surface code is not entered by this lock's holder with the table locked. An inner lock, going
// from depth 2 to 1, leaves the list for the outer one.
ApiLock::~ApiLock() {
  std::vector<std::pair<std::shared_ptr<Surface>, RECT>> dirty;
  if (--tDepth == 0) dirty.swap(tDirty);
  TableMutex().unlock();
  for (auto& [s, rc] : dirty) s->MarkDirty(rc);
}

// Keeps one bounding rectangle per surface, so several draws inside one outer lock end in a single
// MarkDirty. For example (0,0,10,10) and (20,20,30,30) become (0,0,30,30), which also covers the
// untouched area between them. Empty rectangles are dropped. Without an ApiLock held, the entry
// waits for this thread's next outermost unlock.
void QueueDirty(const std::shared_ptr<Surface>& surface, const RECT& rc) {
  if (!surface || rc.left >= rc.right || rc.top >= rc.bottom) return;
  for (auto& [s, r] : tDirty)
    if (s == surface) {
      r.left = std::min(r.left, rc.left);
      r.top = std::min(r.top, rc.top);
      r.right = std::max(r.right, rc.right);
      r.bottom = std::max(r.bottom, rc.bottom);
      return;
    }
  tDirty.emplace_back(surface, rc);
}

// Stamps type and handle into the object before it enters the map. The type decides which static
// cast SelectObject and GetObjectA make, so it must match the real class of obj.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj, DWORD type) {
  ApiLock lock;
  obj->type = type;
  HGDIOBJ h = reinterpret_cast<HGDIOBJ>(T().next);
  T().next += 4;
  obj->handle = h;
  T().objects[reinterpret_cast<uintptr_t>(h)] = std::move(obj);
  return h;
}

// Returns a shared_ptr copy, so the object survives for the caller even if another thread removes
// it right after the lock ends. An unknown handle gives null without setting the last error;
// callers do that.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h) {
  ApiLock lock;
  auto it = T().objects.find(reinterpret_cast<uintptr_t>(h));
  return it == T().objects.end() ? nullptr : it->second;
}

// Drops just the table's reference. A DC that still holds the object keeps it alive, and an
// unknown handle is a no-op.
void RemoveObject(HGDIOBJ h) {
  ApiLock lock;
  T().objects.erase(reinterpret_cast<uintptr_t>(h));
}

// Sets the error itself, so a caller can simply return on null.
std::shared_ptr<DcObj> LookupDC(HDC hdc) {
  auto dc = Lookup<DcObj>(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

namespace {

// With dc set, the pen's own colour is ignored when drawing: PenColor reads dcPenColor from the DC
// instead, so one shared pen can differ per DC.
HGDIOBJ MakeStockPen(int style, COLORREF c, bool dc = false) {
  auto p = std::make_shared<PenObj>();
  p->style = style;
  p->fullStyle = style;
  p->color = c;
  p->dcPen = dc;
  p->stock = true;
  return AddObject(p, OBJ_PEN);
}

// A brush made with dc set takes its colour from the DC's dcBrushColor in BrushInk, not from c.
HGDIOBJ MakeStockBrush(UINT style, COLORREF c, bool dc = false) {
  auto b = std::make_shared<BrushObj>();
  b->style = style;
  b->color = c;
  b->dcBrush = dc;
  b->stock = true;
  return AddObject(b, OBJ_BRUSH);
}

HGDIOBJ MakeStockFont(int height, int weight, BYTE pitch, BYTE charset, const char* face) {
  auto f = std::make_shared<FontObj>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfPitchAndFamily = pitch;
  f->lf.lfCharSet = charset;
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  f->stock = true;
  return AddObject(f, OBJ_FONT);
}

// Runs on each Stock call and uses the WHITE_BRUSH slot as its done flag. That slot is filled
// first, so the caller must hold ApiLock; otherwise another thread could see the flag set while
// later slots are still null.
void CreateStock() {
  Table& t = T();
  if (t.stock[WHITE_BRUSH]) return;
  t.stock[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
  t.stock[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
  t.stock[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
  t.stock[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
  t.stock[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
  t.stock[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
  t.stock[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
  t.stock[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
  t.stock[NULL_PEN] = MakeStockPen(PS_NULL, 0);
  t.stock[OEM_FIXED_FONT] = MakeStockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET, "Terminal");
  t.stock[ANSI_FIXED_FONT] = MakeStockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Courier");
  t.stock[ANSI_VAR_FONT] = MakeStockFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "MS Sans Serif");
  t.stock[SYSTEM_FONT] = MakeStockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System");
  t.stock[DEVICE_DEFAULT_FONT] = MakeStockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System");
  // The palette has no class of its own; a bare GdiObject tagged OBJ_PAL is enough for type
  // queries.
  auto pal = std::make_shared<GdiObject>();
  pal->stock = true;
  t.stock[DEFAULT_PALETTE] = AddObject(pal, OBJ_PAL);
  t.stock[SYSTEM_FIXED_FONT] = MakeStockFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Fixedsys");
  // By the LOGFONT convention a negative height asks for character height, while the positive
  // heights above ask for cell height.
  t.stock[DEFAULT_GUI_FONT] = MakeStockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "MS Shell Dlg");
  t.stock[DC_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255), true);
  t.stock[DC_PEN] = MakeStockPen(PS_SOLID, 0, true);
  auto bm = NewBitmap(1, 1, 1);
  // The stock flag lets this bitmap sit in several memory DCs at once and makes DeleteObject leave
  // it alone.
  bm->stock = true;
  // Finish records drawing only when the limit is above 0, so nothing drawn on this shared bitmap
  // piles up in a list.
  bm->surface->SetDisplayListLimit(0);
  t.stockBitmap = AddBitmap(bm);
}

}  // namespace

// An index outside 0 to 19, or one with no stock object, gives null and leaves the last error
// untouched.
HGDIOBJ Stock(int i) {
  ApiLock lock;
  CreateStock();
  if (i < 0 || i >= 20) return nullptr;
  return T().stock[i];
}

HBITMAP StockBitmap() {
  ApiLock lock;
  CreateStock();
  return T().stockBitmap;
}

// The bitmap has no handle until AddBitmap registers it, which lets the caller finish its fields
// first. Surface pixels are 32-bit whatever bpp is; bpp is kept for GetObjectA and for the
// monochrome test in CreatePatternBrush.
std::shared_ptr<BitmapObj> NewBitmap(int w, int h, int bpp) {
  auto bm = std::make_shared<BitmapObj>();
  bm->bpp = bpp;
  bm->surface = std::make_shared<Surface>(w, h, bpp == 1 ? 0 : 0);
  return bm;
}

HBITMAP AddBitmap(std::shared_ptr<BitmapObj> bm) {
  return (HBITMAP)AddObject(std::move(bm), OBJ_BITMAP);
}

// The count spans all DCs. DeleteObject defers while it is above 0, so each call needs a matching
// Deselect.
void SelectInto(DcObj& dc, const std::shared_ptr<GdiObject>& obj) {
  if (obj) ++obj->selected;
}

// The last deselection carries out a DeleteObject that was deferred while the object was in use.
// The reset to 0 covers objects that InitDcState installed without counting them.
void Deselect(const std::shared_ptr<GdiObject>& obj) {
  if (!obj) return;
  if (--obj->selected <= 0) {
    obj->selected = 0;
    if (obj->deletePending) RemoveObject(obj->handle);
  }
}

// Sets handles and object pointers together, since drawing uses the pointers and queries return
// the handles. The objects are not counted as selected, which is harmless to their lifetime
// because DeleteObject does not remove stock objects.
void InitDcState(DcState& st) {
  st.pen = (HPEN)Stock(BLACK_PEN);
  st.brush = (HBRUSH)Stock(WHITE_BRUSH);
  st.font = (HFONT)Stock(SYSTEM_FONT);
  st.penObj = Lookup<PenObj>(st.pen);
  st.brushObj = Lookup<BrushObj>(st.brush);
  st.fontObj = Lookup<FontObj>(st.font);
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ WINAPI GetStockObject(int i) {
  return Stock(i);
}

// The object's stored type picks the slot, not the handle's static type. Pens, brushes, fonts and
// bitmaps return the previous handle so the caller can restore it later.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  auto obj = LookupObject(h);
  if (!dc || !obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DcState& st = dc->st;
  // The new object is counted before the old one is released. Reselecting a pen that is already
  // selected and pending deletion goes 1, 2, 1; the other order would reach 0 and remove it from
  // the table while it is still in use.
  auto swap = [&](auto& handle, auto& held, auto typed) -> HGDIOBJ {
    HGDIOBJ old = handle;
    auto oldObj = held;
    held = typed;
    handle = reinterpret_cast<std::remove_reference_t<decltype(handle)>>(h);
    SelectInto(*dc, typed);
    Deselect(oldObj);
    return old;
  };
  switch (obj->type) {
    case OBJ_PEN:
      return swap(st.pen, st.penObj, std::static_pointer_cast<PenObj>(obj));
    case OBJ_BRUSH:
      return swap(st.brush, st.brushObj, std::static_pointer_cast<BrushObj>(obj));
    case OBJ_FONT:
      return swap(st.font, st.fontObj, std::static_pointer_cast<FontObj>(obj));
    case OBJ_BITMAP: {
      auto bm = std::static_pointer_cast<BitmapObj>(obj);
      if (!dc->memory) return nullptr;
      // A bitmap can be in one DC at a time, except the stock bitmap, which is shared by all.
      if (bm->selectedInto && bm->selectedInto != hdc && !bm->stock) return nullptr;
      // The check against hdc matters for the stock bitmap: its selectedInto may name another DC
      // that selected it later, and that mark must stay.
      if (st.bitmapObj && st.bitmapObj->selectedInto == hdc) st.bitmapObj->selectedInto = nullptr;
      bm->selectedInto = hdc;
      HGDIOBJ old = swap(st.bitmap, st.bitmapObj, bm);
      // The cached clip belongs to the old bitmap, whose size can differ.
      dc->InvalidateClip();
      return old;
    }
    case OBJ_REGION:
      // For a region the result is the region-complexity code from SelectClipRgn, not a previous
      // handle.
      return reinterpret_cast<HGDIOBJ>((intptr_t)SelectClipRgn(hdc, (HRGN)h));
    default:
      return nullptr;
  }
}

// DCs and icons live in the same table but are refused here. Stock objects report success and
// stay.
BOOL WINAPI DeleteObject(HGDIOBJ h) {
  ApiLock lock;
  auto obj = LookupObject(h);
  if (!obj || obj->type == OBJ_DC || obj->type == OBJ_MEMDC || obj->type == kObjIcon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (obj->stock) return TRUE;
  if (obj->selected > 0) {
    // The handle stays in the table and keeps working until Deselect brings the count to 0.
    obj->deletePending = true;
    return TRUE;
  }
  RemoveObject(h);
  return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  auto obj = LookupObject(h);
  // Icons carry an internal type, so they are reported as an invalid handle.
  if (!obj || obj->type == kObjIcon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return obj->type;
}

namespace {
// A null buffer asks for the needed size. Otherwise at most c bytes are copied: 16 bytes of data
// with c of 8 copies and returns 8, and a zero or negative c returns 0.
int CopyOut(LPVOID pv, int c, const void* data, int size) {
  if (!pv) return size;
  int n = std::min(c, size);
  if (n <= 0) return 0;
  std::memcpy(pv, data, n);
  return n;
}
}  // namespace

int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
  ApiLock lock;
  auto obj = LookupObject(h);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (obj->type) {
    case OBJ_PEN: {
      auto p = std::static_pointer_cast<PenObj>(obj);
      if (p->ext) {
        size_t n = p->user.size();
        // EXTLOGPEN already contains one style entry, so n entries need n - 1 more: 3 entries add
        // 2 DWORDs, and 0 entries add none.
        std::vector<BYTE> buf(sizeof(EXTLOGPEN) + (n ? (n - 1) * sizeof(DWORD) : 0));
        auto* e = reinterpret_cast<EXTLOGPEN*>(buf.data());
        e->elpPenStyle = p->fullStyle;
        e->elpWidth = p->width;
        e->elpBrushStyle = BS_SOLID;
        e->elpColor = p->color;
        e->elpNumEntries = (DWORD)n;
        for (size_t i = 0; i < n; ++i) e->elpStyleEntry[i] = p->user[i];
        // Counted from the start of the style array, so a pen without entries does not report the
        // built-in one.
        int size = (int)(offsetof(EXTLOGPEN, elpStyleEntry) + n * sizeof(DWORD));
        return CopyOut(pv, c, buf.data(), size);
      }
      LOGPEN lp{(UINT)p->style, POINT{p->width, 0}, p->color};
      return CopyOut(pv, c, &lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto b = std::static_pointer_cast<BrushObj>(obj);
      // lbHatch has two meanings: the hatch index for hatched brushes and the bitmap handle for
      // pattern brushes.
      LOGBRUSH lb{b->style, b->color, b->style == BS_HATCHED ? (ULONG_PTR)b->hatch
                                      : b->style == BS_PATTERN ? (ULONG_PTR)b->patternBitmap
                                                               : 0};
      return CopyOut(pv, c, &lb, sizeof lb);
    }
    case OBJ_FONT: {
      auto f = std::static_pointer_cast<FontObj>(obj);
      return CopyOut(pv, c, &f->lf, sizeof f->lf);
    }
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<BitmapObj>(obj);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b->surface->Width();
      ds.dsBm.bmHeight = b->surface->Height();
      ds.dsBm.bmPlanes = 1;
      if (b->dib) {
        int bpp = b->dibHeader.biBitCount;
        ds.dsBm.bmBitsPixel = (WORD)bpp;
        // DIB rows are padded to 32 bits: 5 pixels at 24 bpp are 15 bytes, and (120 + 31) / 32 * 4
        // gives 16.
        ds.dsBm.bmWidthBytes = ((ds.dsBm.bmWidth * bpp + 31) / 32) * 4;
        ds.dsBm.bmBits = b->direct ? (void*)b->surface->Pixels() : (void*)b->dibBits.data();
        ds.dsBmih = b->dibHeader;
        // The full DIBSECTION goes out only if c has room for it. A smaller c falls through to the
        // plain BITMAP part below.
        if (c >= (int)sizeof(DIBSECTION)) return CopyOut(pv, c, &ds, sizeof ds);
      } else {
        ds.dsBm.bmBitsPixel = (WORD)b->bpp;
        // Device-dependent rows are padded to 16 bits.
        ds.dsBm.bmWidthBytes = ((ds.dsBm.bmWidth * b->bpp + 15) / 16) * 2;
      }
      return CopyOut(pv, c, &ds.dsBm, sizeof ds.dsBm);
    }
    case OBJ_PAL: {
      // A palette answers with its entry count, a single WORD.
      WORD n = 20;
      return CopyOut(pv, c, &n, sizeof n);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return dc->st.pen;
    case OBJ_BRUSH:
      return dc->st.brush;
    case OBJ_FONT:
      return dc->st.font;
    case OBJ_BITMAP:
      // Only memory DCs have a selected bitmap to report.
      return dc->memory ? (HGDIOBJ)dc->st.bitmap : nullptr;
    case OBJ_PAL:
      return Stock(DEFAULT_PALETTE);
    default:
      return nullptr;
  }
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  // PS_USERSTYLE and PS_ALTERNATE lie above this range and need ExtCreatePen.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = style;
  // fullStyle keeps what was asked for, while style is what gets drawn and may be changed below.
  p->fullStyle = style;
  p->width = std::max(width, 0);
  // Styled pens wider than one pixel draw solid.
  if (p->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = color;
  return (HPEN)AddObject(p, OBJ_PEN);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles) {
  if (!lb) return nullptr;
  // Strips the type, end-cap and join bits, leaving just the line style.
  int s = (int)(style & PS_STYLE_MASK);
  if (s == PS_USERSTYLE && (styleCount == 0 || !styles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = s == PS_ALTERNATE ? PS_DOT : s;
  p->fullStyle = style;
  p->ext = true;
  bool cosmetic = (style & PS_TYPE_MASK) == PS_COSMETIC;
  // Cosmetic pens are one pixel wide whatever width was passed.
  p->width = cosmetic ? 1 : (int)width;
  if (p->width > 1 && s >= PS_DASH && s <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = lb->lbStyle == BS_NULL ? 0 : lb->lbColor;
  // Must come after the wide-pen rule: a PS_DASH pen of width 3 with a null brush is first turned
  // solid there, and would be drawn if this line ran earlier.
  if (lb->lbStyle == BS_NULL) p->style = PS_NULL;
  // Copied, so the caller's array may go away after the call.
  if (s == PS_USERSTYLE) p->user.assign(styles, styles + styleCount);
  return (HPEN)AddObject(p, OBJ_PEN);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->style = BS_SOLID;
  b->color = color;
  return (HBRUSH)AddObject(b, OBJ_BRUSH);
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  // The limits match the six rows of kHatch in the rasteriser.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  return (HBRUSH)AddObject(b, OBJ_BRUSH);
}

// The brush takes its own copy of the pixels, so drawing on or deleting the bitmap later does not
// change it. The bitmap handle is stored just for GetObjectA to report.
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
  ApiLock lock;
  auto bm = Lookup<BitmapObj>(bitmap);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bm->PullDib();
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  b->patternBitmap = bitmap;
  b->patternMono = bm->bpp == 1;
  b->pattern = std::make_shared<Surface>(bm->surface->Width(), bm->surface->Height());
  // One flat copy works because both surfaces have the same width and height and rows lie Width()
  // pixels apart.
  std::copy_n(bm->surface->Pixels(), (size_t)bm->surface->Width() * bm->surface->Height(), b->pattern->Pixels());
  return (HBRUSH)AddObject(b, OBJ_BRUSH);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED:
      return CreateHatchBrush((int)lb->lbHatch, lb->lbColor);
    // For pattern styles lbHatch carries a bitmap handle, not a number.
    case BS_PATTERN:
    case BS_PATTERN8X8:
      return CreatePatternBrush((HBITMAP)lb->lbHatch);
    case BS_NULL: {
      auto b = std::make_shared<BrushObj>();
      b->style = BS_NULL;
      return (HBRUSH)AddObject(b, OBJ_BRUSH);
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FontObj>();
  f->lf = *lf;
  // The caller's name may fill the whole array, so the last byte is forced to zero.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)AddObject(f, OBJ_FONT);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = (BYTE)italic;
  lf.lfUnderline = (BYTE)underline;
  lf.lfStrikeOut = (BYTE)strikeOut;
  lf.lfCharSet = (BYTE)charSet;
  lf.lfOutPrecision = (BYTE)outPrecision;
  lf.lfClipPrecision = (BYTE)clipPrecision;
  lf.lfQuality = (BYTE)quality;
  lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
  // The zeroed struct and the limit of LF_FACESIZE - 1 keep the name terminated. A null name
  // leaves it empty.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

// Does no work on the object; the result only says whether the handle exists.
BOOL WINAPI UnrealizeObject(HGDIOBJ h) {
  return LookupObject(h) != nullptr;
}
