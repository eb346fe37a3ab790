// The "msctls_progress32" class: a bar that fills from its range's low end to its
// position, in the classic look of separate blocks (or one smooth bar with PBS_SMOOTH),
// horizontally or upwards with PBS_VERTICAL. It sends nothing; it only answers PBM_*.
#include <algorithm>
#include <string>

#include "cc_common.h"
#include "user/cc_progress.h"

namespace {

using user::StateOf;
using user::StyleOf;

struct Progress {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
};

user::SpyTexts g_spy;

void UpdateSpy(HWND hwnd, const Progress* p) {
  g_spy.Set(hwnd, "range=" + std::to_string(p->low) + "," + std::to_string(p->high) + " pos=" + std::to_string(p->pos));
}

int Clamp(const Progress* p, int v) { return std::clamp(v, std::min(p->low, p->high), std::max(p->low, p->high)); }

// Moves to `pos` (clamped) and repaints when it changed; returns the old position.
int MoveTo(HWND hwnd, Progress* p, int pos) {
  int old = p->pos;
  p->pos = Clamp(p, pos);
  if (p->pos != old) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateSpy(hwnd, p);
  }
  return old;
}

// The old range as PBM_SETRANGE returns it: two 16-bit halves.
LRESULT SetRange(HWND hwnd, Progress* p, int low, int high) {
  LRESULT old = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
  if (low != p->low || high != p->high) {
    p->low = low;
    p->high = high;
    p->pos = Clamp(p, p->pos);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateSpy(hwnd, p);
  }
  return old;
}

// The blocks of the classic bar: as wide as two thirds of the bar's thickness, 2 pixels
// apart; the last block drawn may be cut at the filled end.
void Paint(HWND hwnd, HDC dc, const Progress* p) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH back = p->back == CLR_DEFAULT ? GetSysColorBrush(COLOR_3DFACE) : CreateSolidBrush(p->back);
  FillRect(dc, &rc, back);
  if (p->back != CLR_DEFAULT) DeleteObject(back);
  RECT inner = rc;
  InflateRect(&inner, -1, -1);
  int span = std::max(p->high - p->low, 0);
  if (span == 0 || inner.right <= inner.left || inner.bottom <= inner.top) return;
  DWORD style = StyleOf(hwnd);
  bool vertical = (style & PBS_VERTICAL) != 0;
  int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  int filled = static_cast<int>(static_cast<int64_t>(length) * (p->pos - p->low) / span);
  if (filled <= 0) return;
  HBRUSH bar = p->bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p->bar);
  auto fill = [&](int from, int to) {
    RECT r = inner;
    if (vertical) {
      r.bottom = inner.bottom - from;
      r.top = inner.bottom - to;
    } else {
      r.left = inner.left + from;
      r.right = inner.left + to;
    }
    FillRect(dc, &r, bar);
  };
  if (style & PBS_SMOOTH) {
    fill(0, filled);
  } else {
    int thickness = vertical ? inner.right - inner.left : inner.bottom - inner.top;
    int block = std::max(thickness * 2 / 3, 1);
    for (int at = 0; at < filled; at += block + 2) fill(at, std::min(at + block, filled));
  }
  if (p->bar != CLR_DEFAULT) DeleteObject(bar);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* p = new Progress;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(p));
    UpdateSpy(hwnd, p);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Progress* p = StateOf<Progress>(hwnd);
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      g_spy.Erase(hwnd);
      user::FreeState(hwnd, p);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, p); });
    case PBM_SETRANGE:
      return SetRange(hwnd, p, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(hwnd, p, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PPBRANGE>(lParam)) {
        r->iLow = p->low;
        r->iHigh = p->high;
      }
      return wParam ? p->low : p->high;
    }
    case PBM_SETPOS:
      return MoveTo(hwnd, p, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return MoveTo(hwnd, p, p->pos + static_cast<int>(wParam));
    case PBM_GETPOS:
      return p->pos;
    case PBM_SETSTEP: {
      int old = p->step;
      p->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // Past either end the position starts over from the other end, as far beyond it as
      // the step went. An empty range (low == high) has nowhere to go.
      int old = p->pos;
      int span = p->high - p->low;
      int next = p->pos + p->step;
      if (span > 0) {
        if (next > p->high) next = p->low + (next - p->low) % span;
        if (next < p->low) next = p->high - (p->low - next) % span;
      }
      MoveTo(hwnd, p, next);
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = p->bar;
      p->bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = p->back;
      p->back = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  Registrar() { user::RegisterControl(PROGRESS_CLASSA, ProgressProc, CS_HREDRAW | CS_VREDRAW); }
} g_registrar;

}  // namespace
