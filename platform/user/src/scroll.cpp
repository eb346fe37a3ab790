// Scroll bars: the state, layout, painting and mouse loop shared by scroll-bar controls and
// the non-client bars of windows (WS_HSCROLL/WS_VSCROLL), and the scroll-bar API.
#include "scroll.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "internal.h"
#include "user/window.h"
#include "win32/error.h"

namespace user::scroll {
namespace {

// Turns a bar's range, page and position into pixels and back, paints the result, and runs a modal
// mouse loop that reports scrolling to a window. The API functions at the end forward SB_CTL
// requests as messages and handle window bars here, on the state that BarOf finds or makes.
// MakeLayout is the common step: Paint, HitTest and PosFromThumb work from its Layout, so drawing
// and mouse handling agree. Track sends notifications but leaves the position alone, so the thumb
// moves only once a new position has been set. Window bars are laid out in client coordinates,
// just outside the client area.
constexpr UINT_PTR kTimerId = 0xFFF0;  // the mouse loop's auto-repeat timer
// Track starts its timer with this delay and switches to kRepeatMs at the first tick, so a held
// arrow repeats after about 200, 250, 300 ms and so on.
constexpr UINT kFirstDelayMs = 200;
constexpr UINT kRepeatMs = 50;
// Lower limit in pixels for a thumb sized from the page; a bar without a page gets a square thumb
// instead.
constexpr int kMinThumb = 8;

struct WindowBars {
  Bar horz, vert;
};

// The bars of windows (not of controls), by handle. Entries of windows that are gone are
// dropped as new ones are added.
std::mutex g_barsMutex;
std::map<HWND, std::unique_ptr<WindowBars>> g_bars;

// Computes a * b / c with halves rounded away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives
// -4. The product is 64 bits wide, so large ranges don't overflow it. A zero divisor gives 0.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  long long p = static_cast<long long>(a) * b;
  return static_cast<int>((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// The highest position that still shows a full page: range 0..99 with page 10 gives 90. Pages 0
// and 1 both leave max itself reachable.
int MaxPos(const Bar& bar) { return bar.max - std::max(static_cast<int>(bar.page) - 1, 0); }

// The buffer cuts longer class names to 15 characters, which still can't equal the nine of
// "ScrollBar". BarOf relies on this test before it reads a Bar pointer out of the window.
bool IsControl(HWND hwnd) {
  char cls[16];
  return GetClassNameA(hwnd, cls, sizeof cls) && EqualNoCase(cls, "ScrollBar");
}

// The SB_LINE and SB_PAGE codes have the same values for left/right as for up/down, so one table
// serves both directions.
int CodeFor(Hit hit) {
  switch (hit) {
    case kArrowLow: return SB_LINEUP;
    case kArrowHigh: return SB_LINEDOWN;
    case kPageLow: return SB_PAGEUP;
    case kPageHigh: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

// A bar with just one arrow disabled still counts as enabled and keeps its thumb. Only a control
// also depends on the enabled state of its window.
bool BarEnabled(HWND hwnd, int which, const Bar& bar) {
  if (which == SB_CTL && !IsWindowEnabled(hwnd)) return false;
  return (bar.disabledArrows & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH;
}

// Shows or hides window bars by their style bits, then lets the frame be recomputed.
void SetBarsVisible(HWND hwnd, int which, bool show) {
  DWORD bits = which == SB_HORZ ? WS_HSCROLL : which == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  bool changed = false;
  {
    // The lock ends with this block, before SetWindowPos, which can send messages to the window
    // procedure.
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return;
    DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    changed = style != w->style;
    w->style = style;
  }
  // With unchanged style bits the frame is left alone, so repeated SetScrollInfo calls don't
  // recompute it each time.
  if (changed)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

// Range and page are applied before the position, because both decide how far the position may go.
// The clamping runs whatever the mask says, so shrinking the range alone can move the position.
int SetInfo(Bar& bar, const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    bar.min = si.nMin;
    bar.max = si.nMax;
  }
  if (si.fMask & SIF_PAGE) bar.page = si.nPage;
  // Counts both ends, in 64 bits because max - min may not fit an int. An inverted range counts as
  // empty and forces the page to 0.
  long long span = static_cast<long long>(bar.max) - bar.min + 1;
  if (span < 0) span = 0;
  if (bar.page > span) bar.page = static_cast<UINT>(span);
  if (si.fMask & SIF_POS) bar.pos = si.nPos;
  // The outer max makes min win when MaxPos lies below it. Example: range 0..9 with page 20 cuts
  // the page to 10, MaxPos becomes 0, and a requested position of 5 ends as 0.
  bar.pos = std::max(bar.min, std::min(bar.pos, MaxPos(bar)));
  return bar.pos;
}

bool GetInfo(const Bar& bar, SCROLLINFO& si) {
  if (!(si.fMask & SIF_ALL)) return false;
  if (si.fMask & SIF_RANGE) {
    si.nMin = bar.min;
    si.nMax = bar.max;
  }
  if (si.fMask & SIF_PAGE) si.nPage = bar.page;
  if (si.fMask & SIF_POS) si.nPos = bar.pos;
  // Outside a thumb drag there is no track position, so the current position stands in for it.
  if (si.fMask & SIF_TRACKPOS) si.nTrackPos = bar.tracking ? bar.trackPos : bar.pos;
  return true;
}

// Example: a vertical bar 16 wide and 132 long, range 0..99, page 10, position 45. The arrows take
// 16 each, the shaft is 100, the thumb 10, and 90 pixels are left for 90 positions, so the thumb
// starts at 16 + 45 = 61. A thumbSize of 0 in the result means that there is no thumb.
Layout MakeLayout(const RECT& rect, bool vertical, const Bar& bar, bool enabled) {
  Layout l;
  l.rect = rect;
  l.vertical = vertical;
  int len = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  int thick = vertical ? rect.right - rect.left : rect.bottom - rect.top;
  l.arrow = thick;
  // Too short for two square arrows: they share the length and no thumb is laid out. A bar 20 long
  // and 16 thick gets arrows of 10.
  if (len < 2 * thick) {
    l.arrow = len / 2;
    return l;
  }
  int shaft = len - 2 * l.arrow;
  int span = bar.max - bar.min + 1;
  int size = bar.page ? std::max(MulDivRound(shaft, static_cast<int>(bar.page), std::max(span, 1)), kMinThumb)
                      : thick;
  int pixels = shaft - size;
  // A thumb longer than the shaft is dropped, as is the thumb of a disabled bar; the arrows
  // remain.
  if (pixels < 0 || !enabled) return l;
  l.thumbSize = size;
  int maxPos = MaxPos(bar);
  // With nothing to scroll the thumb rests against the low arrow, which also avoids a zero or
  // negative divisor.
  l.thumbPos = bar.min >= maxPos ? l.arrow : l.arrow + MulDivRound(pixels, bar.pos - bar.min, maxPos - bar.min);
  return l;
}

// Tests run from the low end upwards, so each comparison only needs the upper edge of its part.
// The arrows can be hit without a thumb, but the shaft then gives kNone, as there is no side to
// page towards.
Hit HitTest(const Layout& l, POINT pt) {
  if (!PtInRect(&l.rect, pt)) return kNone;
  int len = l.vertical ? l.rect.bottom - l.rect.top : l.rect.right - l.rect.left;
  int off = l.vertical ? pt.y - l.rect.top : pt.x - l.rect.left;
  if (off < l.arrow) return kArrowLow;
  if (off >= len - l.arrow) return kArrowHigh;
  if (!l.thumbSize) return kNone;
  if (off < l.thumbPos) return kPageLow;
  if (off < l.thumbPos + l.thumbSize) return kThumb;
  return kPageHigh;
}

// The inverse of the thumb placement in MakeLayout. In the example there, offset 61 gives (61 -
// 16) * 90 / 90 = 45. Offsets beyond the shaft are clamped, so dragging past an end stays at that
// end.
int PosFromThumb(const Layout& l, const Bar& bar, int offset) {
  int len = l.vertical ? l.rect.bottom - l.rect.top : l.rect.right - l.rect.left;
  int pixels = len - 2 * l.arrow - l.thumbSize;
  int maxPos = MaxPos(bar);
  if (pixels <= 0 || maxPos <= bar.min) return bar.min;
  int pos = bar.min + MulDivRound(offset - l.arrow, maxPos - bar.min, pixels);
  return std::max(bar.min, std::min(pos, maxPos));
}

// The pressed part only changes the look of arrows and page areas; the thumb is drawn the same
// while dragged.
void Paint(HDC dc, const Layout& l, const Bar& bar, HBRUSH shaft, Hit pressed, bool enabled) {
  const RECT& r = l.rect;
  // Makes a rectangle from two offsets along the bar, across its full thickness, so the rest needs
  // no separate code for each direction.
  auto part = [&](int from, int to) {
    return l.vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
  };
  int len = l.vertical ? r.bottom - r.top : r.right - r.left;
  RECT low = part(0, l.arrow), high = part(len - l.arrow, len);
  UINT lowKind = l.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT;
  UINT highKind = l.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  auto arrowState = [&](Hit which, UINT disabledBit) {
    UINT s = 0;
    if (pressed == which) s |= DFCS_PUSHED | DFCS_FLAT;
    if (!enabled || (bar.disabledArrows & disabledBit)) s |= DFCS_INACTIVE;
    return s;
  };
  DrawFrameControl(dc, &low, DFC_SCROLL, lowKind | arrowState(kArrowLow, ESB_DISABLE_LTUP));
  DrawFrameControl(dc, &high, DFC_SCROLL, highKind | arrowState(kArrowHigh, ESB_DISABLE_RTDN));
  if (len <= 2 * l.arrow) return;
  HBRUSH dark = GetSysColorBrush(COLOR_3DDKSHADOW);
  if (!l.thumbSize) {
    RECT s = part(l.arrow, len - l.arrow);
    if (shaft) FillRect(dc, &s, shaft);
    return;
  }
  RECT pageLow = part(l.arrow, l.thumbPos);
  RECT thumb = part(l.thumbPos, l.thumbPos + l.thumbSize);
  RECT pageHigh = part(l.thumbPos + l.thumbSize, len - l.arrow);
  if (!IsRectEmpty(&pageLow)) FillRect(dc, &pageLow, pressed == kPageLow ? dark : shaft);
  if (!IsRectEmpty(&pageHigh)) FillRect(dc, &pageHigh, pressed == kPageHigh ? dark : shaft);
  DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
}

// For SB_CTL the pointer comes from the control's window data and `create` has no effect. For
// window bars the style is checked only while the window has no entry; a bar hidden later keeps
// its entry and values. Both bars share one entry, so asking for either makes both, with the
// default range 0..100. The entry stays until a later insertion finds the window gone, so the
// pointer outlives the lock.
Bar* BarOf(HWND hwnd, int which, bool create) {
  if (which == SB_CTL) return IsControl(hwnd) ? reinterpret_cast<Bar*>(GetWindowLongPtrA(hwnd, 0)) : nullptr;
  if (which != SB_HORZ && which != SB_VERT) return nullptr;
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> g(g_barsMutex);
  auto it = g_bars.find(hwnd);
  if (it == g_bars.end()) {
    if (!create) {
      DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
      if (!(style & (which == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) return nullptr;
    }
    for (auto j = g_bars.begin(); j != g_bars.end();) j = IsWindow(j->first) ? std::next(j) : g_bars.erase(j);
    it = g_bars.emplace(hwnd, std::make_unique<WindowBars>()).first;
  }
  return which == SB_HORZ ? &it->second->horz : &it->second->vert;
}

// Window bars start where the client area ends: with a client area of 200 by 100 the vertical bar
// begins at x = 200. A control's bar fills its client area.
RECT BarRect(HWND hwnd, int which) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  if (which == SB_VERT) return RECT{rc.right, 0, rc.right + GetSystemMetrics(SM_CXVSCROLL), rc.bottom};
  if (which == SB_HORZ) return RECT{0, rc.bottom, rc.right, rc.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return rc;
}

namespace {

// Paints the non-client bars of a window that it has (and the size box between them).
void PaintWindowBars(HWND hwnd, int only, Hit pressed) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return;
  POINT offset{};
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return;
    POINT c = ClientOriginOnScreen(w), o = WindowOriginOnScreen(w);
    // BarRect counts from the client area but the window DC from the window's corner; this
    // difference becomes the viewport origin so that the rectangles can be used as they are.
    offset = POINT{c.x - o.x, c.y - o.y};
  }
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  SetViewportOrgEx(dc, offset.x, offset.y, nullptr);
  HBRUSH shaft = GetSysColorBrush(COLOR_SCROLLBAR);
  for (int which : {SB_HORZ, SB_VERT}) {
    if (only != SB_BOTH && only != which) continue;
    if (!(style & (which == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) continue;
    Bar* bar = BarOf(hwnd, which, true);
    if (!bar) continue;
    Layout l = MakeLayout(BarRect(hwnd, which), which == SB_VERT, *bar, BarEnabled(hwnd, which, *bar));
    Paint(dc, l, *bar, shaft, pressed, BarEnabled(hwnd, which, *bar));
  }
  // The corner belongs to neither bar, so it is filled only when the whole frame is painted.
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL) && only == SB_BOTH) {
    RECT v = BarRect(hwnd, SB_VERT);
    RECT box{v.left, v.bottom, v.right, v.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &box, GetSysColorBrush(COLOR_3DFACE));
  }
  ReleaseDC(hwnd, dc);
}

}  // namespace

void PaintControl(HWND hwnd, HDC dc, Hit pressed) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH shaft = ControlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
  // Size boxes have no arrows or thumb, so they are finished before any bar state is needed.
  if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
    FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
    DrawFrameControl(dc, &rc, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    return;
  }
  Bar* bar = BarOf(hwnd, SB_CTL, false);
  if (!bar) return;
  bool enabled = BarEnabled(hwnd, SB_CTL, *bar);
  Paint(dc, MakeLayout(rc, (style & SBS_VERT) != 0, *bar, enabled), *bar, shaft, pressed, enabled);
}

void Repaint(HWND hwnd, int which, Hit pressed) {
  if (which == SB_CTL) {
    if (!IsWindowVisible(hwnd)) return;
    if (HDC dc = GetDC(hwnd)) {
      PaintControl(hwnd, dc, pressed);
      ReleaseDC(hwnd, dc);
    }
    return;
  }
  PaintWindowBars(hwnd, which, pressed);
}

// Returns only when the press is over, handling the thread's other messages meanwhile. Any handler
// may change the bar or destroy the window, so the loop looks the bar up and lays it out again
// before using it.
void Track(const Target& t, POINT pt) {
  Bar* bar = BarOf(t.hwnd, t.which, false);
  if (!bar) return;
  RECT rect = BarRect(t.hwnd, t.which);
  bool enabled = BarEnabled(t.hwnd, t.which, *bar);
  if (!enabled) return;
  Layout l = MakeLayout(rect, t.vertical, *bar, enabled);
  Hit hit = HitTest(l, pt);
  if (hit == kNone) return;
  UINT msg = t.vertical ? WM_VSCROLL : WM_HSCROLL;
  auto send = [&](int code, int pos) {
    // The message has room for 16 bits of position only; GetScrollInfo with SIF_TRACKPOS gives the
    // full value during a drag.
    SendMessageA(t.notify, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), t.lParam);
  };
  SetCapture(t.hwnd);
  // Distance from the thumb's start to the press, kept so that the thumb doesn't jump to the
  // pointer. With the thumb at 61 and a press at 65 it is 4; moving to 75 then stands for offset
  // 71.
  int grab = (t.vertical ? pt.y - rect.top : pt.x - rect.left) - l.thumbPos;
  int track = bar->pos;
  POINT last = pt;
  if (hit == kThumb) {
    bar->tracking = true;
    bar->trackPos = bar->pos;
  } else {
    send(CodeFor(hit), 0);
    SetTimer(t.hwnd, kTimerId, kFirstDelayMs, nullptr);
  }
  Repaint(t.hwnd, t.which, hit);
  bool repeating = false;
  // Losing the capture, for example to a window opened by a handler, ends the loop just as a
  // release does.
  while (GetCapture() == t.hwnd) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // WM_QUIT was taken from the queue here, so it is posted again for the outer message loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    bool mine = m.hwnd == t.hwnd;
    if (mine && (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP)) {
      last = POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      bar = BarOf(t.hwnd, t.which, false);
      if (!bar) break;
      if (hit == kThumb && m.message == WM_MOUSEMOVE) {
        l = MakeLayout(rect, t.vertical, *bar, enabled);
        int pos = PosFromThumb(l, *bar, (t.vertical ? last.y - rect.top : last.x - rect.left) - grab);
        if (pos != track) {
          track = pos;
          // Stored before the notification, so that a handler asking for the track position gets
          // the new one.
          bar->trackPos = pos;
          send(SB_THUMBTRACK, pos);
        }
      }
      if (m.message == WM_LBUTTONUP) break;
    } else if (mine && m.message == WM_TIMER && m.wParam == kTimerId) {
      bar = BarOf(t.hwnd, t.which, false);
      if (!bar) break;
      l = MakeLayout(rect, t.vertical, *bar, enabled);
      // Repeats only while the pointer is over the part first pressed. Paging therefore stops once
      // the thumb reaches the pointer, and resumes if the pointer returns to that part.
      if (HitTest(l, last) == hit) send(CodeFor(hit), 0);
      if (!repeating) {
        repeating = true;
        SetTimer(t.hwnd, kTimerId, kRepeatMs, nullptr);
      }
    } else {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    // A destroyed window gets no closing notifications or repaint.
    if (!IsWindow(t.hwnd)) return;
  }
  KillTimer(t.hwnd, kTimerId);
  if (GetCapture() == t.hwnd) ReleaseCapture();
  if (hit == kThumb) {
    if ((bar = BarOf(t.hwnd, t.which, false))) bar->tracking = false;
    send(SB_THUMBPOSITION, track);
  }
  send(SB_ENDSCROLL, 0);
  Repaint(t.hwnd, t.which, kNone);
}

// Called by DefWindowProc for windows with WS_HSCROLL/WS_VSCROLL.
void PaintNonClientBars(HWND hwnd) { PaintWindowBars(hwnd, SB_BOTH, kNone); }

// Track works in client coordinates, as BarRect does. The window itself receives the messages,
// with lParam 0 to mark a window bar.
void TrackNonClientBar(HWND hwnd, int which, POINT screen) {
  POINT pt = screen;
  ScreenToClient(hwnd, &pt);
  Track(Target{hwnd, which, hwnd, 0, which == SB_VERT}, pt);
}

}  // namespace user::scroll

using namespace user;
using namespace user::scroll;

int WINAPI SetScrollInfo(HWND hwnd, int which, LPCSCROLLINFO info, BOOL redraw) {
  if (!info) return 0;
  if (which == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  Bar* bar = BarOf(hwnd, which, true);
  if (!bar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int pos = SetInfo(*bar, *info);
  if (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) {
    // The page was already cut to the range by SetInfo, so a page that covers everything equals
    // the span: range 0..99 with page 100 fails 100 <= 99 and needs no bar, while page 99 does.
    bool needed = bar->min < bar->max && static_cast<long long>(bar->page) <= static_cast<long long>(bar->max) - bar->min;
    if (needed) {
      bar->disabledArrows = ESB_ENABLE_BOTH;
      SetBarsVisible(hwnd, which, true);
    } else if (info->fMask & SIF_DISABLENOSCROLL) {
      // With this flag an unneeded bar stays visible but disabled instead of being hidden.
      bar->disabledArrows = ESB_DISABLE_BOTH;
      SetBarsVisible(hwnd, which, true);
    } else {
      SetBarsVisible(hwnd, which, false);
    }
  }
  if (redraw) Repaint(hwnd, which);
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int which, LPSCROLLINFO info) {
  if (!info) return FALSE;
  if (which == SB_CTL) return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  Bar* bar = BarOf(hwnd, which, false);
  if (!bar) return FALSE;
  return GetInfo(*bar, *info) ? TRUE : FALSE;
}

int WINAPI SetScrollPos(HWND hwnd, int which, int pos, BOOL redraw) {
  if (which == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETPOS, pos, redraw));
  Bar* bar = BarOf(hwnd, which, true);
  if (!bar) return 0;
  int old = bar->pos;
  // With SIF_POS alone SetScrollInfo skips its show-or-hide step, so moving the position never
  // changes the frame.
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, which, &si, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int which) {
  if (which == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_GETPOS, 0, 0));
  Bar* bar = BarOf(hwnd, which, false);
  return bar ? bar->pos : 0;
}

// For window bars this may also show or hide the bar: an empty range such as 0..0 hides it.
BOOL WINAPI SetScrollRange(HWND hwnd, int which, int minPos, int maxPos, BOOL redraw) {
  if (which == SB_CTL) {
    SendMessageA(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, minPos, maxPos);
    return TRUE;
  }
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, which, &si, redraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int which, LPINT minPos, LPINT maxPos) {
  if (which == SB_CTL) {
    SendMessageA(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    return TRUE;
  }
  Bar* bar = BarOf(hwnd, which, false);
  // Without a bar both ends read as 0; either pointer may be null.
  if (minPos) *minPos = bar ? bar->min : 0;
  if (maxPos) *maxPos = bar ? bar->max : 0;
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int which, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  if (which == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (which != SB_HORZ && which != SB_VERT && which != SB_BOTH) return FALSE;
  if (show) {
    // Called for its side effect: the entry exists before the bar is shown.
    if (which != SB_VERT) BarOf(hwnd, SB_HORZ, true);
    if (which != SB_HORZ) BarOf(hwnd, SB_VERT, true);
  }
  SetBarsVisible(hwnd, which, show != FALSE);
  return TRUE;
}

// For window bars the result tells whether a setting differed from before, not whether a bar is
// visible.
BOOL WINAPI EnableScrollBar(HWND hwnd, UINT which, UINT arrows) {
  if (which == SB_CTL) {
    BOOL r = static_cast<BOOL>(SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
    return r;
  }
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (which != SB_BOTH && static_cast<int>(which) != b) continue;
    Bar* bar = BarOf(hwnd, b, true);
    if (!bar) continue;
    changed |= bar->disabledArrows != arrows;
    bar->disabledArrows = arrows;
    Repaint(hwnd, b);
  }
  return changed ? TRUE : FALSE;
}
