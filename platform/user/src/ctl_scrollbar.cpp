// The "ScrollBar" system class: a horizontal or vertical scroll-bar control (or a size
// box). It keeps its range, page and position (SBM_* and the scroll-bar API), tracks the
// mouse on its arrows, page areas and thumb, takes the arrow and paging keys when it has
// the focus, and reports everything to its parent as WM_HSCROLL/WM_VSCROLL.
#include "control.h"
#include "scroll.h"
#include "user/window.h"

namespace {

using user::scroll::Bar;

// Runs the scroll-bar control from one window procedure. A Bar is allocated at WM_NCCREATE, kept
// at offset 0 of the window's extra bytes, fetched again for later messages and released at
// WM_NCDESTROY. The SBM_* setters change it through SetInfo or directly and then repaint, while
// mouse presses are handed to Track. Registrar registers the class during static initialisation.
Bar* BarOf(HWND hwnd) { return reinterpret_cast<Bar*>(GetWindowLongPtrA(hwnd, 0)); }

void Redraw(HWND hwnd, BOOL redraw) {
  if (redraw) user::scroll::Repaint(hwnd, SB_CTL);
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* bar = new Bar;
    bar->max = 0;  // a control's range starts empty
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(bar));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Bar* bar = BarOf(hwnd);
  // The extra bytes start as zero, so a message that arrives before WM_NCCREATE, such as
  // WM_GETMINMAXINFO, finds no Bar and gets default handling.
  if (!bar) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  bool vertical = (style & SBS_VERT) != 0;
  bool sizeBox = (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0;
  switch (msg) {
    case WM_NCDESTROY:
      user::FreeState(hwnd, bar);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Without this answer a dialog would use the arrow keys to move the focus, and WM_KEYDOWN
      // below would not see them.
      return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { user::scroll::PaintControl(hwnd, dc, user::scroll::kNone); });
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (sizeBox) return 0;
      if (style & WS_TABSTOP) SetFocus(hwnd);
      HWND parent = GetParent(hwnd);
      user::scroll::Track(user::scroll::Target{hwnd, SB_CTL, parent, reinterpret_cast<LPARAM>(hwnd), vertical},
                          POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    }
    // A key leaves bar->pos alone: the parent is told and has to send the new position back, for
    // example with SBM_SETPOS. VK_DOWN on a vertical bar becomes WM_VSCROLL with SB_LINEDOWN in
    // wParam and this window in lParam.
    case WM_KEYDOWN: {
      if (sizeBox) return 0;
      int code;
      switch (wParam) {
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        default: return DefWindowProcA(hwnd, msg, wParam, lParam);
      }
      if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code),
                     reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case SBM_SETPOS: {
      int old = bar->pos;
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      user::scroll::SetInfo(*bar, si);
      // Compares the stored position, not the requested one, so a request that changes nothing
      // causes no repaint.
      if (old != bar->pos) Redraw(hwnd, static_cast<BOOL>(lParam));
      return old;
    }
    case SBM_GETPOS:
      return bar->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      // Read before SetInfo, because the reply is the position from before the range change.
      int old = bar->pos;
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      user::scroll::SetInfo(*bar, si);
      Redraw(hwnd, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<LPINT>(wParam) = bar->min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = bar->max;
      return 0;
    case SBM_ENABLE_ARROWS: {
      UINT before = bar->disabledArrows;
      bar->disabledArrows = static_cast<UINT>(wParam);
      Redraw(hwnd, TRUE);
      // The reply tells whether the mask changed: going from 0 to 3 gives 1, setting 3 again gives
      // 0. The repaint happens either way.
      return before != bar->disabledArrows;
    }
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!si) return 0;
      int pos = user::scroll::SetInfo(*bar, *si);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      return si && user::scroll::GetInfo(*bar, *si) ? TRUE : FALSE;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  Registrar() {
    // CS_DBLCLKS makes the second of two quick presses arrive as WM_LBUTTONDBLCLK, which the
    // procedure treats as another press.
    user::RegisterControl("ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC);
  }
} g_registrar;

}  // namespace
