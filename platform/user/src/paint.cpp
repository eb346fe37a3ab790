// Painting: update regions, WM_PAINT/WM_NCPAINT/WM_ERASEBKGND, the DCs of windows over
// their top-level window's surface, and the surfaces handed to the display driver.
#include <algorithm>
#include <vector>

#include "internal.h"
#include "user/driver.h"
#include "win32/error.h"
#include <wingdi.h>

#include "gdi/surface.h"

namespace user {
namespace {

// Records which parts of windows need painting and turns that into messages and clipped device
// contexts. Invalidation adds to a window's update region and flags and wakes the window's queue;
// FindPaintWindowLocked later picks a window with pending work for a queue. BeginPaint sends the
// pending frame and erase messages, takes and clears the region, and returns a DC limited to it.
// Child windows draw into their top-level window's surface at an offset, and top-level surfaces
// report dirty rectangles to the display driver. Functions ending in Locked expect WinLock to be
// held, while messages are sent with it released.
std::mutex& DriverMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Allocated once and not freed, like the mutex, so both outlive static destruction. Read or write
// the slot only with DriverMutex held.
std::shared_ptr<DisplayDriver>& DriverSlot() {
  static auto* d = new std::shared_ptr<DisplayDriver>;
  return *d;
}

RECT ClientArea(const Window* w) {
  return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// A window can need painting with an empty update region, when just its frame or an internal paint
// is pending.
bool NeedsPaint(const Window* w) {
  return (!w->update.Empty() || (w->flags & (kNeedNcPaint | kInternalPaint))) && !(w->flags & kDestroying) &&
         IsVisibleLocked(w);
}

// Searches depth first, a parent ahead of its children, so that a parent paints before what lies
// on it. A hidden window ends the search of its subtree; a window of another queue does not, since
// its children may still belong to q.
Window* FindIn(Window* w, Queue* q) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  if (w->queue.get() == q && NeedsPaint(w)) return w;
  for (Window* c : w->children)
    if (Window* f = FindIn(c, q)) return f;
  return nullptr;
}

// The part of w's client area that is not covered, in w's client coordinates.
[[maybe_unused]] Region VisibleClient(Window* w, bool clipChildren) {
  Region r(ClientArea(w));
  // Ancestors clip.
  int ox = 0, oy = 0;  // offset of w's client origin within the ancestor's client area
  Window* c = w;
  while (c->parent && c->parent != Desktop()) {
    // Adding c's client offset at each level expresses the ancestor's client area in w's
    // coordinates. For a w whose client starts at 10 in a parent 100 wide, the horizontal clip is
    // -10 to 90.
    ox += c->client.left;
    oy += c->client.top;
    Window* p = c->parent;
    RECT pc = ClientArea(p);
    r.Intersect(RECT{pc.left - ox, pc.top - oy, pc.right - ox, pc.bottom - oy});
    if (c->style & WS_CLIPSIBLINGS) {
      for (Window* s : p->children) {
        // Children are kept front to back, so only the siblings ahead of c can cover it.
        if (s == c) break;
        if (!(s->style & WS_VISIBLE)) continue;
        r.Subtract(RECT{s->rect.left - ox, s->rect.top - oy, s->rect.right - ox, s->rect.bottom - oy});
      }
    }
    c = p;
  }
  if (clipChildren)
    for (Window* k : w->children)
      if (k->style & WS_VISIBLE) r.Subtract(k->rect);
  return r;
}

// The client origin of w within its top-level window's surface.
[[maybe_unused]] POINT SurfaceOrigin(const Window* w, bool windowDC) {
  Window* top = TopLevelOf(const_cast<Window*>(w));
  POINT wo = WindowOriginOnScreen(top);
  POINT p = windowDC ? WindowOriginOnScreen(w) : ClientOriginOnScreen(w);
  // Subtracting two screen origins cancels the place of the window on the screen. A top-level
  // window's window DC gets {0, 0}; its client DC gets the left and top thickness of its frame.
  return POINT{p.x - wo.x, p.y - wo.y};
}

HRGN ToHrgn(const Region& r) {
  // CombineRgn needs an existing destination, so the union starts from an empty region. The caller
  // owns the result and must delete it.
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& x : r.Rects()) {
    HRGN piece = CreateRectRgnIndirect(&x);
    CombineRgn(out, out, piece, RGN_OR);
    DeleteObject(piece);
  }
  return out;
}

Region FromHrgn(HRGN h) {
  Region r;
  // The first call only asks for the byte count, the second fills the buffer. A null handle or a
  // failed call yields an empty region.
  const DWORD size = h ? GetRegionData(h, 0, nullptr) : 0;
  if (!size) return r;
  std::vector<char> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  if (!GetRegionData(h, size, data)) return r;
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) r.Add(rects[i]);
  return r;
}

std::shared_ptr<gdi::Surface>& DesktopSurface() {
  static auto* s = new std::shared_ptr<gdi::Surface>(std::make_shared<gdi::Surface>(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  return *s;
}

}  // namespace

// Returns a copy of the pointer, so the caller can go on using the driver after the mutex is
// released, even if SetDisplayDriver replaces it meanwhile.
std::shared_ptr<DisplayDriver> Driver() {
  std::lock_guard<std::mutex> g(DriverMutex());
  return DriverSlot();
}

// A null rgn stands for the whole client area. When both are set, RDW_INVALIDATE wins over
// RDW_VALIDATE. A window that is not visible records nothing.
void InvalidateLocked(Window* w, const Region* rgn, UINT flags) {
  if (!w || !IsVisibleLocked(w)) return;
  Region area = rgn ? *rgn : Region(ClientArea(w));
  area.Intersect(ClientArea(w));
  // Taken before the flags and region change, so that the queue is woken only on the step from
  // nothing pending to something pending.
  bool had = NeedsPaint(w);
  if (flags & RDW_INVALIDATE) {
    w->update.Add(area);
    if ((flags & RDW_ERASE) && !w->update.Empty()) w->flags |= kNeedErase;
    if (flags & RDW_FRAME) w->flags |= kNeedNcPaint;
    if (flags & RDW_INTERNALPAINT) w->flags |= kInternalPaint;
  } else if (flags & RDW_VALIDATE) {
    w->update.Subtract(area);
    if (flags & RDW_NOFRAME) w->flags &= ~kNeedNcPaint;
    // Once nothing is left to paint there is nothing to erase either, so the erase flag goes with
    // the last of the region.
    if ((flags & RDW_NOERASE) || w->update.Empty()) w->flags &= ~kNeedErase;
    if (flags & RDW_NOINTERNALPAINT) w->flags &= ~kInternalPaint;
  }
  // By default children follow unless the parent clips them out of its own drawing.
  // RDW_ALLCHILDREN overrides both that style and RDW_NOCHILDREN.
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (children)
    for (Window* c : w->children) InvalidatePartLocked(c, area, (flags & ~RDW_FRAME) | (flags & RDW_ALLCHILDREN));
  if (!had && NeedsPaint(w) && w->queue) w->queue->Wake(QS_PAINT);
}

// Takes area in the client coordinates of c's parent and passes on the part that falls on c, in
// c's own client coordinates.
void InvalidatePartLocked(Window* c, const Region& area, UINT flags) {
  if (!(c->style & WS_VISIBLE)) return;
  Region sub = area;
  sub.Intersect(c->rect);
  if (sub.Empty()) return;
  bool frame = false;
  for (const RECT& r : sub.Rects()) {
    // A piece that the client rectangle cuts down must reach into the frame. With c at
    // {10,10,60,40} and its client at {12,12,58,38}, the piece {10,10,20,20} shrinks to
    // {12,12,20,20}, so the frame is repainted too.
    RECT ci = Intersection(r, c->client);
    if (ci.left != r.left || ci.top != r.top || ci.right != r.right || ci.bottom != r.bottom) frame = true;
  }
  sub.Offset(-c->client.left, -c->client.top);
  if (frame && (flags & RDW_INVALIDATE)) flags |= RDW_FRAME;
  InvalidateLocked(c, &sub, flags);
}

Window* FindPaintWindowLocked(Queue* q, Window* filter) {
  if (filter) return FindIn(filter, q);
  for (Window* t : Desktop()->children)
    if (Window* f = FindIn(t, q)) return f;
  return nullptr;
}

// Keeps a top-level window's surface as large as its whole window rectangle, frame included, and
// at least 1 by 1. Children return early because they draw into that surface.
void OnWindowMovedLocked(Window* w, bool sized) {
  if (w->IsChild() || w == Desktop()) return;
  RECT screen = ScreenRect(w);
  int cx = std::max<int>(1, w->rect.right - w->rect.left), cy = std::max<int>(1, w->rect.bottom - w->rect.top);
  if (!w->surface) {
    w->surface = std::make_shared<gdi::Surface>(cx, cy);
    HWND hwnd = w->hwnd();
    // The callback captures the handle rather than the Window pointer, and looks up the driver at
    // each call, so a driver installed later also gets the dirty rectangles.
    w->surface->SetDirtyCallback([hwnd](const RECT& r) {
      if (auto d = Driver()) d->MarkDirty(hwnd, r);
    });
  } else if (sized && (w->surface->Width() != cx || w->surface->Height() != cy)) {
    w->surface->Resize(cx, cy);
  }
  if (auto d = Driver()) {
    // A hidden window's move is not reported; OnVisibilityChangedLocked passes the current
    // rectangle when the window is shown.
    if (w->style & WS_VISIBLE) d->MoveSurface(w->hwnd(), screen);
  }
}

void OnVisibilityChangedLocked(Window* w) {
  if (w->IsChild() || w == Desktop()) return;
  auto d = Driver();
  if (!d) return;
  if (w->style & WS_VISIBLE)
    d->ShowSurface(w->hwnd(), w->surface, ScreenRect(w));
  else
    d->HideSurface(w->hwnd());
}

void OnWindowDestroyedLocked(Window* w) {
  if (w->IsChild() || w == Desktop()) return;
  if (auto d = Driver()) d->DestroySurface(w->hwnd());
}

static std::atomic<DWORD> g_pumpThread{0};  // the thread that installed the driver

std::shared_ptr<DisplayDriver> SetDisplayDriver(std::shared_ptr<DisplayDriver> driver) {
  std::shared_ptr<DisplayDriver> old;
  {
    std::lock_guard<std::mutex> g(DriverMutex());
    // Holding the old driver here keeps the assignment below from destroying it while the mutex is
    // held.
    old = DriverSlot();
    g_pumpThread.store(driver ? ThisThread() : 0);
    DriverSlot() = driver;
  }
  // A new display starts with the cursor of the moment (outside the driver lock, which
  // the window table's lock may hold).
  if (driver) driver->ShowCursorShape(GetCursor());
  return old;
}

// Gives the driver only to the thread that installed it; other threads get null.
std::shared_ptr<DisplayDriver> PumpDriver() {
  if (g_pumpThread.load() != ThisThread()) return nullptr;
  return Driver();
}

void WakeDisplayPump() {
  const DWORD tid = g_pumpThread.load();
  if (!tid) return;
  if (std::shared_ptr<Queue> q = QueueOfThread(tid)) q->Wake(kQsDriver);
}

std::shared_ptr<DisplayDriver> GetDisplayDriver() { return Driver(); }

std::shared_ptr<gdi::Surface> WindowSurface(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  return w ? w->surface : nullptr;
}

namespace {

// A DC for w: client or window area, clipped to what is visible (and to `limit`, client
// coordinates, when given).
HDC MakeDC(HWND hwnd, bool windowDC, const Region* limit) {
  std::shared_ptr<gdi::Surface> surface;
  POINT origin;
  Region clip;
  Desktop();  // starts the window manager (which takes WinLock) before the lock is held here
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = hwnd ? LookupOrFail(hwnd) : Desktop();
    if (!w) return nullptr;
    if (w == Desktop()) {
      surface = DesktopSurface();
      origin = POINT{0, 0};
      clip = Region(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    } else {
      Window* top = TopLevelOf(w);
      surface = top->surface;
      // The surface first appears in OnWindowMovedLocked, so a top-level window that has not been
      // through it has no DC to give.
      if (!surface) return nullptr;
      origin = SurfaceOrigin(w, windowDC);
      bool clipChildren = (w->style & WS_CLIPCHILDREN) != 0;
      if (windowDC) {
        RECT wr{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        clip = Region(wr);
        if (w->IsChild()) {
          // Client-visible part translated, plus the frame: approximate with the window area
          // clipped by the parent's client area.
          Window* p = w->parent;
          RECT pc = ClientArea(p);
          // Shifts the parent's client area into window coordinates. A child at -5 in a parent 100
          // wide is clipped to 5 through 105, which cuts off its first five columns.
          clip.Intersect(RECT{pc.left - w->rect.left, pc.top - w->rect.top, pc.right - w->rect.left,
                              pc.bottom - w->rect.top});
        }
      } else {
        clip = VisibleClient(w, clipChildren);
        if (limit) {
          Region l = *limit;
          Region both;
          // Intersects the two regions rectangle by rectangle: {0,0,50,50} with {40,40,80,80}
          // leaves {40,40,50,50}.
          for (const RECT& a : clip.Rects())
            for (const RECT& b : l.Rects()) both.Add(Intersection(a, b));
          clip = both;
        }
      }
    }
  }
  HRGN rgn = ToHrgn(clip);
  HDC dc = gdi::CreateSurfaceDC(surface, origin, rgn, windowDC, hwnd);
  DeleteObject(rgn);
  return dc;
}

void FreeDC(HDC dc) {
  gdi::DestroySurfaceDC(dc);
}

// Sends WM_NCPAINT and WM_ERASEBKGND as far as they are pending; returns whether the
// background still needs erasing (the window did not erase it).
bool PaintPending(HWND hwnd, bool erase) {
  bool nc = false, needErase = false;
  Region area;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return false;
    nc = (w->flags & kNeedNcPaint) != 0;
    // The flags are cleared before the messages go out, so a handler that gets back here does not
    // send them again, and an invalidation made by the handler stays pending.
    w->flags &= ~kNeedNcPaint;
    if (erase) {
      needErase = (w->flags & kNeedErase) != 0;
      w->flags &= ~kNeedErase;
      area = w->update;
    }
  }
  if (nc) SendMessageA(hwnd, WM_NCPAINT, 1, 0);
  if (!needErase) return false;
  HDC dc = MakeDC(hwnd, false, &area);
  // Without a DC nothing was erased, so the caller is told that the background still needs it.
  if (!dc) return true;
  bool erased = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  FreeDC(dc);
  return !erased;
}

void UpdateNow(HWND hwnd, bool children, bool eraseOnly) {
  bool needs;
  std::vector<HWND> kids;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return;
    needs = NeedsPaint(w);
    // Handles are collected instead of pointers because the messages below may destroy children;
    // the recursive call looks each one up again and skips those that are gone.
    if (children)
      for (Window* c : w->children) kids.push_back(c->hwnd());
  }
  if (needs) {
    if (eraseOnly)
      PaintPending(hwnd, true);
    else
      SendMessageA(hwnd, WM_PAINT, 0, 0);
  }
  for (HWND k : kids) UpdateNow(k, true, eraseOnly);
}

}  // namespace

}  // namespace user

using namespace user;

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Window* w = hwnd ? LookupOrFail(hwnd) : Desktop();
  if (!w) return FALSE;
  hwnd = H(w);
  {
    std::lock_guard<std::mutex> g(WinLock());
    Region area;
    const Region* a = nullptr;
    // A rectangle takes precedence over a region. With neither, the null pointer selects the whole
    // client area.
    if (rect) {
      area.Add(*rect);
      a = &area;
    }
    else if (region) {
      area = FromHrgn(region);
      a = &area;
    }
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE)) InvalidateLocked(w, a, flags);
  }
  // Runs after the lock scope has closed, since UpdateNow takes the same lock and its handlers may
  // call back in. With both flags set, a full paint wins over erasing alone.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    bool children = (flags & RDW_ALLCHILDREN) != 0;
    UpdateNow(hwnd, children, !(flags & RDW_UPDATENOW));
  }
  NoteTreeChanged();
  return TRUE;
}

namespace user {
BOOL RedrawFrame(HWND hwnd) {
  // The empty rectangle leaves the update region as it is, while RDW_FRAME still marks the frame.
  // A null rectangle would invalidate the whole client area.
  const RECT none{0, 0, 0, 0};
  return RedrawWindow(hwnd, &none, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}
}  // namespace user

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRgn(HWND hwnd, HRGN region) {
  return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  if (!LookupOrFail(hwnd)) return FALSE;
  return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  RECT box{};
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = LookupOrFail(hwnd);
    if (!w) return FALSE;
    // Read before the erase below, so the result describes the region as it stood on entry. The
    // region itself is not cleared.
    box = w->update.Bounds();
  }
  if (rect) *rect = box;
  if (erase) PaintPending(hwnd, true);
  return box.right > box.left && box.bottom > box.top;
}

int WINAPI GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  Region r;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = LookupOrFail(hwnd);
    if (!w) return ERROR;
    r = w->update;
  }
  if (erase) PaintPending(hwnd, true);
  if (region) {
    HRGN h = ToHrgn(r);
    // Copies into the caller's existing region, so that its handle stays valid and the temporary
    // one can be deleted.
    CombineRgn(region, h, nullptr, RGN_COPY);
    DeleteObject(h);
  }
  if (r.Empty()) return NULLREGION;
  return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  if (!LookupOrFail(hwnd)) return nullptr;
  // Must come before the region is taken: the handlers may invalidate more, and that then belongs
  // to this paint.
  bool fErase = PaintPending(hwnd, true);
  Region area;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return nullptr;
    area = w->update;
    // Clearing the region is what ends the pending paint. A frame flag set again by the handlers
    // is kept for the next round.
    w->update.Clear();
    w->flags &= ~(kNeedErase | kInternalPaint);
  }
  HDC dc = MakeDC(hwnd, false, &area);
  ps->hdc = dc;
  ps->fErase = fErase ? TRUE : FALSE;
  // These are the bounds of the update region, which can be larger than the DC's clip where other
  // windows cover it.
  ps->rcPaint = area.Bounds();
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) FreeDC(ps->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) { return MakeDC(hwnd, false, nullptr); }

HDC WINAPI GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  // The region counts only with DCX_INTERSECTRGN. Its rectangles are copied, and the caller's
  // handle is not deleted here.
  if (clip && (flags & DCX_INTERSECTRGN)) {
    Region r = FromHrgn(clip);
    return MakeDC(hwnd, (flags & DCX_WINDOW) != 0, &r);
  }
  return MakeDC(hwnd, (flags & DCX_WINDOW) != 0, nullptr);
}

HDC WINAPI GetWindowDC(HWND hwnd) { return MakeDC(hwnd, true, nullptr); }

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
  if (!hdc) return 0;
  FreeDC(hdc);
  return 1;
}

HWND WINAPI WindowFromDC(HDC hdc) {
  return gdi::WindowOfDC(hdc);
}

BOOL WINAPI LockWindowUpdate(HWND hwnd) { return TRUE; }
