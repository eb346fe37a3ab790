// Device contexts: surface DCs for the window manager, memory DCs, DC state, clipping.
#include <algorithm>

#include "gdi_impl.h"

namespace gdi {

// A memory DC draws into whatever bitmap is selected now, a surface DC into its fixed surface. The
// result is null when there is none, and the pointer does not keep the surface alive; TargetShared
// does.
Surface* DcObj::Target() const {
  if (memory) return st.bitmapObj ? st.bitmapObj->surface.get() : nullptr;
  return surface.get();
}

std::shared_ptr<Surface> DcObj::TargetShared() const {
  if (memory) return st.bitmapObj ? st.bitmapObj->surface : nullptr;
  return surface;
}

// Builds the clip in surface coordinates: the surface's bounds, cut by the system clip and then by
// the application's clip. The reference returned is to the cache, so a later rebuild changes what
// it shows.
const Region& DcObj::Clip() {
  Surface* s = Target();
  int w = s ? s->Width() : 0, h = s ? s->Height() : 0;
  // The size is part of the cache key, so a target of another size is noticed here. Changes to the
  // origin, the system clip or the application's clip are not, and each setter must call
  // InvalidateClip.
  if (clipValid && w == clipW && h == clipH) return clipCache;
  Region r(RECT{0, 0, w, h});
  POINT o = Origin();
  // Both clips are stored relative to the DC origin. With origin (10, 20), a clip of {0, 0, 50,
  // 50} becomes {10, 20, 60, 70}. A copy is shifted so that the stored region stays relative.
  if (sysClip) {
    Region sc = *sysClip;
    sc.Offset(o.x, o.y);
    r = Region::Combine(r, sc, RGN_AND);
  }
  if (st.clip) {
    Region ac = *st.clip;
    ac.Offset(o.x, o.y);
    r = Region::Combine(r, ac, RGN_AND);
  }
  clipCache = std::move(r);
  clipW = w;
  clipH = h;
  clipValid = true;
  return clipCache;
}

namespace {

// Common end of both CreateSurfaceDC overloads. An absent clip means that just the surface's edges
// and the application's clip limit drawing.
HDC NewSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, std::optional<Region> clip, bool windowDC,
                 HWND hwnd) {
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ApiLock lock;
  auto dc = std::make_shared<DcObj>();
  dc->surface = std::move(surface);
  dc->origin = origin;
  dc->sysClip = std::move(clip);
  dc->windowDC = windowDC;
  dc->hwnd = hwnd;
  InitDcState(dc->st);
  // Registers the initial objects as selected; ReleaseState gives these selections back when the
  // DC is freed.
  SelectInto(*dc, dc->st.penObj);
  SelectInto(*dc, dc->st.brushObj);
  SelectInto(*dc, dc->st.fontObj);
  return (HDC)AddObject(dc, OBJ_DC);
}

void ReleaseState(DcState& st) {
  Deselect(st.penObj);
  Deselect(st.brushObj);
  Deselect(st.fontObj);
  Deselect(st.bitmapObj);
}

}  // namespace

// Ends a DC of either kind; the caller holds the lock and has checked which kind it is.
void FreeDC(HDC hdc, DcObj& dc) {
  // Cleared only if the bitmap names this DC, and done while the state still refers to its bitmap.
  if (dc.memory && dc.st.bitmapObj && dc.st.bitmapObj->selectedInto == hdc) dc.st.bitmapObj->selectedInto = nullptr;
  ReleaseState(dc.st);
  // SaveDC counted a selection for the objects of each saved state, so these must be released as
  // well as the current ones.
  for (auto& st : dc.saved) ReleaseState(st);
  dc.saved.clear();
  RemoveObject(hdc);
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, HRGN clip, bool windowDC, HWND hwnd) {
  std::optional<Region> c;
  if (clip) {
    auto r = Lookup<RegionObj>(clip);
    if (!r) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // The region is copied, so the DC does not depend on the handle afterwards.
    c = r->rgn;
  }
  return NewSurfaceDC(std::move(surface), origin, std::move(c), windowDC, hwnd);
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const RECT& clip, bool windowDC, HWND hwnd) {
  std::optional<Region> c;
  // An empty or inverted rectangle such as {0, 0, 0, 0} stands for no system clip, not for a clip
  // that hides everything.
  if (clip.left < clip.right && clip.top < clip.bottom) c = Region(clip);
  return NewSurfaceDC(std::move(surface), origin, std::move(c), windowDC, hwnd);
}

BOOL DestroySurfaceDC(HDC hdc) {
  ApiLock lock;
  auto dc = Lookup<DcObj>(hdc);
  // Memory DCs are refused here and surface DCs in DeleteDC, so each kind has one way to be
  // destroyed.
  if (!dc || dc->memory) return FALSE;
  FreeDC(hdc, *dc);
  return TRUE;
}

BOOL SetSurfaceDCOrigin(HDC hdc, POINT origin) {
  ApiLock lock;
  auto dc = Lookup<DcObj>(hdc);
  if (!dc || dc->memory) return FALSE;
  dc->origin = origin;
  // The cached clip was shifted by the old origin.
  dc->InvalidateClip();
  return TRUE;
}

BOOL SetSurfaceDCSystemClip(HDC hdc, HRGN clip) {
  ApiLock lock;
  auto dc = Lookup<DcObj>(hdc);
  if (!dc || dc->memory) return FALSE;
  if (clip) {
    auto r = Lookup<RegionObj>(clip);
    // A bad region handle leaves the previous system clip in force, while a null one removes it.
    if (!r) return FALSE;
    dc->sysClip = r->rgn;
  } else {
    dc->sysClip.reset();
  }
  dc->InvalidateClip();
  return TRUE;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC hdc) {
  ApiLock lock;
  auto dc = Lookup<DcObj>(hdc);
  // Shared ownership lets the caller go on using the surface after the DC is gone.
  return dc ? dc->TargetShared() : nullptr;
}

HWND WindowOfDC(HDC hdc) {
  ApiLock lock;
  auto dc = Lookup<DcObj>(hdc);
  return dc ? dc->hwnd : nullptr;
}

bool IsWindowDC(HDC hdc) {
  ApiLock lock;
  auto dc = Lookup<DcObj>(hdc);
  return dc && dc->windowDC;
}

std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap) {
  ApiLock lock;
  auto bm = Lookup<BitmapObj>(bitmap);
  if (!bm) return nullptr;
  // Brings the surface up to date before it is handed out for reading.
  bm->PullDib();
  return bm->surface;
}

// The high byte of the colour is dropped before conversion. On a monochrome target the result is
// further reduced by MonoOf, so callers can write it or compare it directly.
uint32_t DcPixel(const DcObj& dc, COLORREF c) {
  uint32_t p = ToPixel(c & 0x00FFFFFF);
  return dc.Bpp() == 1 ? MonoOf(p) : p;
}

}  // namespace gdi

using namespace gdi;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  ApiLock lock;
  // The handle is only checked; nothing is taken over from that DC. Null is accepted.
  if (hdc && !LookupDC(hdc)) return nullptr;
  auto dc = std::make_shared<DcObj>();
  dc->memory = true;
  InitDcState(dc->st);
  // A new memory DC starts with the stock bitmap, so Target() has something to return before the
  // application selects its own.
  dc->st.bitmap = StockBitmap();
  dc->st.bitmapObj = Lookup<BitmapObj>(dc->st.bitmap);
  SelectInto(*dc, dc->st.penObj);
  SelectInto(*dc, dc->st.brushObj);
  SelectInto(*dc, dc->st.fontObj);
  SelectInto(*dc, dc->st.bitmapObj);
  return (HDC)AddObject(dc, OBJ_MEMDC);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  // A surface DC is not ended through this call; DestroySurfaceDC does that.
  if (!dc || !dc->memory) return FALSE;
  FreeDC(hdc, *dc);
  return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  // The saved copy refers to the same objects as the current state, so each gets one more
  // selection. RestoreDC and FreeDC undo this once per state.
  for (auto* o : {(GdiObject*)dc->st.penObj.get(), (GdiObject*)dc->st.brushObj.get(), (GdiObject*)dc->st.fontObj.get(),
                  (GdiObject*)dc->st.bitmapObj.get()})
    if (o) ++o->selected;
  // The depth returned is the 1-based number that RestoreDC takes: the first save gives 1.
  return (int)dc->saved.size();
}

BOOL WINAPI RestoreDC(HDC hdc, int saved) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  int n = (int)dc->saved.size();
  // With three saved states, -1 gives index 2, 2 gives index 1, and 0 gives -1, which is refused
  // below.
  int index = saved < 0 ? n + saved : saved - 1;  // -1: the most recent
  if (index < 0 || index >= n) return FALSE;
  // Drop the current state and every state saved after the one restored.
  auto drop = [&](DcState& st) {
    Deselect(st.penObj);
    Deselect(st.brushObj);
    Deselect(st.fontObj);
    Deselect(st.bitmapObj);
  };
  // The bitmap being left must stop naming this DC, unless the restored state uses the same one.
  if (dc->st.bitmapObj && dc->st.bitmapObj->selectedInto == hdc && dc->saved[index].bitmapObj != dc->st.bitmapObj)
    dc->st.bitmapObj->selectedInto = nullptr;
  drop(dc->st);
  // The restored entry itself is not dropped: its selections pass to the current state with the
  // move below.
  for (int i = n - 1; i > index; --i) drop(dc->saved[i]);
  dc->st = std::move(dc->saved[index]);
  // Removes the restored entry too, so one saved level can be restored only once.
  dc->saved.resize(index);
  if (dc->st.bitmapObj) dc->st.bitmapObj->selectedInto = hdc;
  // The application's clip is part of the restored state.
  dc->InvalidateClip();
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  ApiLock lock;
  auto dc = hdc ? LookupDC(hdc) : nullptr;
  // A null or unknown handle is answered as for a 32-bit screen rather than with an error.
  int bpp = dc ? dc->Bpp() : 32;
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // Pixels divided by dpi give inches, and 25.4 millimetres per inch is written as 254 / 10 to
      // stay in integers: 1920 pixels at 96 dpi would be 508 mm.
      return kScreenWidth * 254 / (kScreenDpi * 10);
    case VERTSIZE:
      return kScreenHeight * 254 / (kScreenDpi * 10);
    case HORZRES:
    case DESKTOPHORZRES:
      return kScreenWidth;
    case VERTRES:
    case DESKTOPVERTRES:
      return kScreenHeight;
    case BITSPIXEL:
      return bpp;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kScreenDpi;
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      return 51;
    case RASTERCAPS:
      return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_DIBTODEV;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    case VREFRESH:
      return 60;
    default:
      return 0;
  }
}

namespace {
// Runs f under the lock on the DC found. For an unknown handle f is not run, so output parameters
// keep their contents.
template <class F>
BOOL WithDC(HDC hdc, F f) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return FALSE;
  f(*dc);
  return TRUE;
}
void Put(LPPOINT p, POINT v) {
  if (p) *p = v;
}
}  // namespace

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDC(hdc, [&](DcObj& dc) {
    // The old value goes out before the new one is stored. The clip cache stays valid because
    // Clip() depends on the DC origin, not on the viewport or window origin.
    Put(old, dc.st.viewportOrg);
    dc.st.viewportOrg = POINT{x, y};
  });
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT pt) {
  return WithDC(hdc, [&](DcObj& dc) { Put(pt, dc.st.viewportOrg); });
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return WithDC(hdc, [&](DcObj& dc) {
    Put(old, dc.st.viewportOrg);
    dc.st.viewportOrg.x += dx;
    dc.st.viewportOrg.y += dy;
  });
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDC(hdc, [&](DcObj& dc) {
    Put(old, dc.st.windowOrg);
    dc.st.windowOrg = POINT{x, y};
  });
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT pt) {
  return WithDC(hdc, [&](DcObj& dc) { Put(pt, dc.st.windowOrg); });
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return WithDC(hdc, [&](DcObj& dc) {
    Put(old, dc.st.windowOrg);
    dc.st.windowOrg.x += dx;
    dc.st.windowOrg.y += dy;
  });
}
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDC(hdc, [&](DcObj& dc) {
    Put(old, dc.st.brushOrg);
    dc.st.brushOrg = POINT{x, y};
  });
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT pt) {
  return WithDC(hdc, [&](DcObj& dc) { Put(pt, dc.st.brushOrg); });
}
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  return WithDC(hdc, [&](DcObj& dc) { Put(pt, dc.st.curPos); });
}
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int count) {
  return WithDC(hdc, [&](DcObj& dc) {
    // The result is relative to the DC's own origin; SX and SY are used where surface coordinates
    // are needed.
    for (int i = 0; pts && i < count; ++i) pts[i] = POINT{dc.DX(pts[i].x), dc.DY(pts[i].y)};
  });
}
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int count) {
  return WithDC(hdc, [&](DcObj& dc) {
    // The inverse of LPtoDP. With viewport origin 10 and window origin 4, device x 13 becomes 13 -
    // 10 + 4 = 7.
    for (int i = 0; pts && i < count; ++i)
      pts[i] = POINT{pts[i].x - dc.st.viewportOrg.x + dc.st.windowOrg.x, pts[i].y - dc.st.viewportOrg.y + dc.st.windowOrg.y};
  });
}

// Only MM_TEXT is supported: a request for another mode is refused (0) and leaves MM_TEXT.
int WINAPI SetMapMode(HDC hdc, int mode) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || mode != MM_TEXT) {
    if (dc) SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  int old = dc->st.mapMode;
  dc->st.mapMode = mode;
  return old;
}
int WINAPI GetMapMode(HDC hdc) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  return dc ? dc->st.mapMode : 0;
}

namespace {
// Swaps in a value and returns the previous one. The field callback must return a reference into
// the DC, or the assignment would change a copy.
template <class V, class F>
V SetField(HDC hdc, V invalid, F field, V value) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return invalid;
  V& f = field(*dc);
  V old = f;
  f = value;
  return old;
}
template <class V, class F>
V GetField(HDC hdc, V invalid, F field) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  return dc ? field(*dc) : invalid;
}
}  // namespace

// Generates a setter and getter pair for one member of the DC state. The check is an expression
// over the setter's argument v and runs before the DC is looked up, so a bad value sets the error
// even with a bad handle. Type is given explicitly so that literals such as 0 convert to it.
#define DC_FIELD(SetName, GetName, Type, invalid, member, check)                                        \
  Type WINAPI SetName(HDC hdc, Type v) {                                                                \
    if (!(check)) {                                                                                     \
      SetLastError(ERROR_INVALID_PARAMETER);                                                            \
      return invalid;                                                                                   \
    }                                                                                                   \
    return SetField<Type>(hdc, invalid, [](DcObj& dc) -> Type& { return dc.st.member; }, v);           \
  }                                                                                                     \
  Type WINAPI GetName(HDC hdc) {                                                                        \
    return GetField<Type>(hdc, invalid, [](DcObj& dc) -> Type& { return dc.st.member; });              \
  }

// Colours, text alignment and character spacing are stored as given; modes are limited to their
// range. SetTextCharacterExtra reports failure with 0x80000000 because 0 is an ordinary spacing.
DC_FIELD(SetTextColor, GetTextColor, COLORREF, CLR_INVALID, textColor, true)
DC_FIELD(SetBkColor, GetBkColor, COLORREF, CLR_INVALID, bkColor, true)
DC_FIELD(SetBkMode, GetBkMode, int, 0, bkMode, v == OPAQUE || v == TRANSPARENT)
DC_FIELD(SetROP2, GetROP2, int, 0, rop2, v >= R2_BLACK && v <= R2_WHITE)
DC_FIELD(SetPolyFillMode, GetPolyFillMode, int, 0, polyFillMode, v == ALTERNATE || v == WINDING)
DC_FIELD(SetStretchBltMode, GetStretchBltMode, int, 0, stretchMode, v >= BLACKONWHITE && v <= HALFTONE)
DC_FIELD(SetTextCharacterExtra, GetTextCharacterExtra, int, (int)0x80000000, charExtra, true)
DC_FIELD(SetTextAlign, GetTextAlign, UINT, (UINT)GDI_ERROR, textAlign, true)
DC_FIELD(SetDCBrushColor, GetDCBrushColor, COLORREF, CLR_INVALID, dcBrushColor, true)
DC_FIELD(SetDCPenColor, GetDCPenColor, COLORREF, CLR_INVALID, dcPenColor, true)

BOOL WINAPI GdiFlush() {
  // Drawing calls write their pixels before they return, so no batch is waiting.
  return TRUE;
}

// ---- clipping --------------------------------------------------------------------------------

namespace {
int ClipType(DcObj& dc) {
  return dc.Clip().Type();
}
}  // namespace

// The region is taken in device units relative to the DC origin and is copied, so the handle stays
// the caller's. The return value describes the effective clip, with the system clip and the
// surface bounds included.
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return ERROR;
  if (!rgn) {
    // A null region makes sense only as a copy, where it removes the application's clip.
    if (mode != RGN_COPY) return ERROR;
    dc->st.clip.reset();
  } else {
    auto r = Lookup<RegionObj>(rgn);
    if (!r) return ERROR;
    if (mode == RGN_COPY) {
      dc->st.clip = r->rgn;
    } else {
      if (mode < RGN_AND || mode > RGN_DIFF) return ERROR;
      Surface* s = dc->Target();
      // Without a clip region the whole device is the clip.
      POINT o = dc->Origin();
      // The device rectangle is written relative to the origin: a 100 by 80 surface with origin
      // (10, 20) gives {-10, -20, 90, 60}, which Clip() shifts back to {0, 0, 100, 80}.
      Region cur = dc->st.clip ? *dc->st.clip
                               : Region(RECT{-o.x, -o.y, (s ? s->Width() : 0) - o.x, (s ? s->Height() : 0) - o.y});
      dc->st.clip = Region::Combine(cur, r->rgn, mode);
    }
  }
  dc->InvalidateClip();
  return ClipType(*dc);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN rgn) {
  return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

namespace {
int ClipRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return ERROR;
  // Sorting the corners first accepts rectangles given in reverse. DX and DY then turn logical
  // units into the device units in which the clip is kept.
  RECT rc{dc->DX(std::min(left, right)), dc->DY(std::min(top, bottom)), dc->DX(std::max(left, right)),
          dc->DY(std::max(top, bottom))};
  Surface* s = dc->Target();
  POINT o = dc->Origin();
  Region cur = dc->st.clip ? *dc->st.clip : Region(RECT{-o.x, -o.y, (s ? s->Width() : 0) - o.x, (s ? s->Height() : 0) - o.y});
  dc->st.clip = Region::Combine(cur, Region(rc), mode);
  dc->InvalidateClip();
  return ClipType(*dc);
}
}  // namespace

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, RGN_AND);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC hdc, int dx, int dy) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc) return ERROR;
  // With no application clip there is nothing to move, and the call still reports the clip type.
  if (dc->st.clip) dc->st.clip->Offset(dx, dy);
  dc->InvalidateClip();
  return ClipType(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT rc) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !rc) return ERROR;
  const Region& clip = dc->Clip();
  RECT b = clip.Box();
  // surface -> logical
  POINT o = dc->Origin();
  // Undoes the DC origin, then the viewport and window origins. With origin 10, viewport 5 and
  // window 2, ox is -13, so a surface left edge of 30 is reported as 17.
  int ox = -o.x - dc->st.viewportOrg.x + dc->st.windowOrg.x, oy = -o.y - dc->st.viewportOrg.y + dc->st.windowOrg.y;
  *rc = clip.Empty() ? RECT{0, 0, 0, 0} : RECT{b.left + ox, b.top + oy, b.right + ox, b.bottom + oy};
  return clip.Type();
}

int WINAPI GetClipRgn(HDC hdc, HRGN rgn) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  auto r = Lookup<RegionObj>(rgn);
  if (!dc || !r) return -1;
  // Only the application's clip is handed out, unlike GetClipBox. Without one the result is 0 and
  // rgn is left unchanged.
  if (!dc->st.clip) return 0;
  r->rgn = *dc->st.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  // -1 tells a bad handle apart from TRUE and FALSE.
  if (!dc) return -1;
  return dc->Clip().Contains(dc->SX(x), dc->SY(y));
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* rc) {
  ApiLock lock;
  auto dc = LookupDC(hdc);
  if (!dc || !rc) return FALSE;
  // Corners are sorted so that a reversed rectangle is still tested by its area; any overlap with
  // the clip counts as visible.
  RECT s{dc->SX(std::min(rc->left, rc->right)), dc->SY(std::min(rc->top, rc->bottom)),
         dc->SX(std::max(rc->left, rc->right)), dc->SY(std::max(rc->top, rc->bottom))};
  return dc->Clip().Intersects(s);
}
