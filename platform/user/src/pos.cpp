// Showing, enabling, moving and sizing windows; rectangles, placement, coordinate
// mapping, hit testing; system metrics of the one fixed screen.
#include <algorithm>
#include <cstring>

#include "gdi_screen.h"
#include "internal.h"
#include "win32/error.h"

namespace user {

// Moves, sizes, shows and enables windows, and answers questions about their geometry. ShowWindow,
// MoveWindow and SetWindowPlacement all end in DoSetWindowPos, which asks the window about the
// change, computes its client rectangle, stores both rectangles, reorders siblings, updates the
// surface and invalidates what changed. Window and client rectangles are kept in the parent's
// client coordinates, and sibling lists run front to back, which hit testing relies on. State is
// touched under WinLock, but messages go out with it released, so a window must be checked again
// after each step that could have destroyed it.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu) {
  // Builds up one border width for all four sides, then adds caption and menu to the top. A
  // captioned WS_THICKFRAME window gets 2, plus 4 - 3 for sizing, plus 1 for the border, so 4 on
  // each side and 4 + 19 = 23 on top.
  int adjust = 0;
  if (exStyle & WS_EX_WINDOWEDGE)
    adjust = 2;
  else if (exStyle & WS_EX_STATICEDGE)
    adjust = 1;
  if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_THICKFRAME | WS_DLGFRAME))) adjust = 2;
  if (style & WS_THICKFRAME) adjust += GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXDLGFRAME);
  if ((style & (WS_BORDER | WS_DLGFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) adjust++;
  RECT in{adjust, adjust, adjust, adjust};
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a plain
  // bit test would give a bordered window a caption.
  if ((style & WS_CAPTION) == WS_CAPTION)
    in.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (menu) in.top += GetSystemMetrics(SM_CYMENU);
  if (exStyle & WS_EX_CLIENTEDGE) {
    in.left += 2;
    in.top += 2;
    in.right += 2;
    in.bottom += 2;
  }
  return in;
}

namespace {

// Only a top-level window's id is taken as a menu; a child's id does not count.
bool HasMenu(const Window* w) { return !w->IsChild() && w->id != 0; }

// Applies a position change and sends the messages Windows sends, in its order.
BOOL DoSetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (w == Desktop()) return FALSE;
    bool visible = (w->style & WS_VISIBLE) != 0;
    // Showing a visible window or hiding a hidden one is dropped here, so that neither counts as a
    // change of visibility later.
    if (visible) wp.flags &= ~SWP_SHOWWINDOW;
    if (!visible) wp.flags &= ~SWP_HIDEWINDOW;
    if ((wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
      wp.flags &= ~SWP_HIDEWINDOW;
    if (wp.cx < 0) wp.cx = 0;
    if (wp.cy < 0) wp.cy = 0;
    // The fields are filled with the present position and size, so that the WM_WINDOWPOSCHANGING
    // handler sees real values even when the caller passed none.
    if (wp.flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (wp.flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
    // A move or size to the present values becomes a flag, which spares the window a needless
    // WM_NCCALCSIZE and repaint.
    if (wp.cx == w->rect.right - w->rect.left && wp.cy == w->rect.bottom - w->rect.top) wp.flags |= SWP_NOSIZE;
    if (wp.x == w->rect.left && wp.y == w->rect.top) wp.flags |= SWP_NOMOVE;
    if (w->IsChild() || (w->style & WS_DISABLED)) {
      // Children are never activated by moving them.
    }
    if (!(wp.flags & SWP_NOZORDER)) {
      auto& sib = w->parent->children;
      bool alreadyTop = !sib.empty() && sib.front() == w && (after == HWND_TOP || after == HWND_TOPMOST);
      // A window already in front, or one to be placed behind itself, keeps its place in the list.
      if (alreadyTop || after == hwnd) wp.flags |= SWP_NOZORDER;
    }
  }
  // The handler gets the local structure and may edit it, so flags and coordinates are read from
  // wp again afterwards.
  if (!(wp.flags & SWP_NOSENDCHANGING)) SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!IsWindow(hwnd)) return FALSE;

  RECT newRect, oldRect, oldClient;
  DWORD style, exStyle;
  bool menu;
  {
    std::lock_guard<std::mutex> g(WinLock());
    oldRect = w->rect;
    oldClient = w->client;
    style = w->style;
    exStyle = w->exStyle;
    menu = HasMenu(w);
    // The flags decide, not the coordinates: a handler that changes x or y must also clear
    // SWP_NOMOVE for the new position to take effect.
    int nx = (wp.flags & SWP_NOMOVE) ? oldRect.left : wp.x;
    int ny = (wp.flags & SWP_NOMOVE) ? oldRect.top : wp.y;
    int ncx = (wp.flags & SWP_NOSIZE) ? oldRect.right - oldRect.left : std::max(wp.cx, 0);
    int ncy = (wp.flags & SWP_NOSIZE) ? oldRect.bottom - oldRect.top : std::max(wp.cy, 0);
    newRect = RECT{nx, ny, nx + ncx, ny + ncy};
  }
  RECT newClient;
  if (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    // On entry the first rectangle is the proposed window rectangle, and the handler replaces it
    // with the client rectangle. The other two give the old window and client rectangles for
    // comparison.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    p.lppos = &wp;
    SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    newClient = p.rgrc[0];
    // A window smaller than its frame would get an inverted client area. With a width of 2 and
    // insets of 4, left is 4 and right is -2, so right is raised to 4 and the width is zero.
    if (newClient.right < newClient.left) newClient.right = newClient.left;
    if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
  } else {
    // In a pure move the frame keeps its size, so the client rectangle shifts by the same distance
    // and no message is needed.
    int dx = newRect.left - oldRect.left, dy = newRect.top - oldRect.top;
    newClient = RECT{oldClient.left + dx, oldClient.top + dy, oldClient.right + dx, oldClient.bottom + dy};
  }
  (void)style;
  (void)exStyle;
  (void)menu;
  if (!IsWindow(hwnd)) return FALSE;

  bool shown = false, hidden = false;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* parent = w->parent;
    // What the window covered, in the parent's client coordinates, for repainting.
    RECT before = w->rect;
    bool wasVisible = IsVisibleLocked(w);
    w->rect = newRect;
    w->client = newClient;
    // While the window is minimized or maximized, normalRect must keep the rectangle to restore
    // to. ShowWindow sets these flags before it calls here, so the special rectangle is not saved
    // as the normal one.
    if (!(w->flags & (kMinimized | kMaximized))) w->normalRect = newRect;
    // Tells the WM_WINDOWPOSCHANGED handler whether the client area itself moved or changed size.
    if (newClient.left == oldClient.left && newClient.top == oldClient.top) wp.flags |= SWP_NOCLIENTMOVE;
    if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
        newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
      wp.flags |= SWP_NOCLIENTSIZE;
    if (!(wp.flags & SWP_NOZORDER) && parent) {
      auto& sib = parent->children;
      // The window is taken out first, so the position found below is computed on the list it is
      // inserted into.
      sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
      if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      if (after == HWND_BOTTOM) {
        sib.push_back(w);
      } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        sib.insert(sib.begin(), w);
      } else {
        Window* a = Lookup(after);
        auto it = std::find(sib.begin(), sib.end(), a);
        // If the given window is not a sibling, w goes to the front.
        if (it == sib.end())
          sib.insert(sib.begin(), w);
        else
          sib.insert(it + 1, w);
      }
    }
    if (wp.flags & SWP_SHOWWINDOW) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if (wp.flags & SWP_HIDEWINDOW) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
    bool moved = !(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED);
    // Must run after the rectangle and style are stored and before the visibility change: it
    // creates or resizes the surface that OnVisibilityChangedLocked hands to the driver.
    if (!w->IsChild() && (moved || shown || hidden)) OnWindowMovedLocked(w, !(wp.flags & SWP_NOSIZE));
    if (shown || hidden) OnVisibilityChangedLocked(w);
    if (!(wp.flags & SWP_NOREDRAW)) {
      bool nowVisible = IsVisibleLocked(w);
      if (nowVisible && (shown || moved || (wp.flags & SWP_FRAMECHANGED) || !(wp.flags & SWP_NOZORDER)))
        InvalidateLocked(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      if (wasVisible && parent && (hidden || moved)) {
        // What the window uncovered is repainted: on the windows beneath it (its later
        // siblings, with their children) and on the parent.
        Region exposed(before);
        // Only the part no longer covered is left. Moving {0,0,100,100} to {20,0,120,100} exposes
        // {0,0,20,100}; a hidden window exposes all of its old rectangle.
        if (!hidden) exposed.Subtract(newRect);
        if (!exposed.Empty()) {
          auto& sib = parent->children;
          auto it = std::find(sib.begin(), sib.end(), w);
          // Starts just behind w, because siblings in front of it were not covered by it.
          for (it = it == sib.end() ? it : it + 1; it != sib.end(); ++it)
            InvalidatePartLocked(*it, exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
          if (parent != Desktop()) InvalidateLocked(parent, &exposed, RDW_INVALIDATE | RDW_ERASE);
        }
      }
    }
  }
  // Activation waits until the lock is released and happens only when this call made a top-level
  // window visible.
  if (shown && !w->IsChild() && !(wp.flags & SWP_NOACTIVATE)) SetActiveWindow(hwnd);
  // The change has already been applied, so a window destroyed during activation still counts as
  // success, but gets no further message.
  if (!IsWindow(hwnd)) return TRUE;
  SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (hidden) OnWindowHiddenOrDestroyed(hwnd, false);
  NoteTreeChanged();
  return TRUE;
}

RECT MaximizedRect(Window* w) {
  RECT in = NonClientInsets(w->style, w->exStyle, false);
  if (w->IsChild() && w->parent) {
    int pw = w->parent->client.right - w->parent->client.left;
    int ph = w->parent->client.bottom - w->parent->client.top;
    // The top works out to -in.left: with insets of 23 on top and 4 at the left, -23 + 19 gives
    // -4. The border hangs outside the parent while the caption stays in view.
    return RECT{-in.left, -in.top + (in.top - in.left), pw + in.right, ph + in.bottom};
  }
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Uses the side inset for the top as well, so that only the border leaves the screen and not the
  // caption.
  return RECT{work.left - in.left, work.top - in.left, work.right + in.right, work.bottom + in.bottom};
}

}  // namespace

}  // namespace user

using namespace user;

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return DoSetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  // Raises the window without activating it by itself, since DoSetWindowPos activates only a
  // window that it has just shown.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Turns the command into position flags and a target state, updates style and saved rectangle for
// that state, and leaves the rest to SetWindowPos. The result is the earlier visibility, not
// success.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  bool wasVisible, child, minimized, maximized;
  {
    std::lock_guard<std::mutex> g(WinLock());
    wasVisible = (w->style & WS_VISIBLE) != 0;
    child = w->IsChild();
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
  }
  UINT swp = SWP_NOSIZE | SWP_NOMOVE;
  bool show = true;
  enum { kKeep, kRestore, kMaximize, kMinimize } state = kKeep;
  switch (cmd) {
    case SW_HIDE:
      // Hiding a hidden window sends no messages and changes nothing.
      if (!wasVisible) return FALSE;
      show = false;
      swp |= SWP_HIDEWINDOW;
      if (child) swp |= SWP_NOACTIVATE;
      break;
    case SW_SHOWNA:
      // Unlike the other showing commands, this one keeps the stacking order for top-level windows
      // too.
      swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWNOACTIVATE:
      swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE;
      if (minimized || maximized) state = kRestore;
      break;
    case SW_SHOW:
      swp |= SWP_SHOWWINDOW;
      if (child) swp |= SWP_NOACTIVATE;
      break;
    case SW_SHOWMAXIMIZED:
      swp |= SWP_SHOWWINDOW;
      state = kMaximize;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE;
      state = kMinimize;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    // An unknown command is treated like SW_SHOWNORMAL.
    default:
      swp |= SWP_SHOWWINDOW;
      if (child) swp |= SWP_NOACTIVATE;
      if (minimized || maximized) state = kRestore;
      break;
  }
  // A child keeps its place among its siblings (the order dialogs and radio groups walk).
  if (child && state == kKeep) swp |= SWP_NOZORDER;
  // Sent only when the visibility really changes, and before the style bit does.
  if (show != wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!IsWindow(hwnd)) return wasVisible;

  RECT target{};
  bool stateChange = false;
  if (state != kKeep) {
    std::lock_guard<std::mutex> g(WinLock());
    if (state == kMaximize && !maximized) {
      // The rectangle of a minimized window is not worth restoring to, so normalRect is left as
      // saved earlier. The minimize branch guards against a maximized rectangle in the same way.
      if (!minimized) w->normalRect = w->rect;
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      w->flags = (w->flags | kMaximized) & ~kMinimized;
      target = MaximizedRect(w);
      stateChange = true;
    } else if (state == kMinimize && !minimized) {
      if (!maximized) w->normalRect = w->rect;
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      w->flags = (w->flags | kMinimized) & ~kMaximized;
      // A minimized top-level window is parked far off the screen, a child at its parent's client
      // origin; both measure 160 by 24, as SM_CXMINIMIZED and SM_CYMINIMIZED report.
      target = w->IsChild() ? RECT{0, 0, 160, 24} : RECT{-32000, -32000, -32000 + 160, -32000 + 24};
      stateChange = true;
    } else if (state == kRestore && (minimized || maximized)) {
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      w->flags &= ~(kMinimized | kMaximized);
      // Both state bits are cleared, so restoring leads to the normal rectangle even if the window
      // was maximized before it was minimized.
      target = w->normalRect;
      stateChange = true;
    }
  }
  if (stateChange) {
    if (state == kMaximize) {
      MINMAXINFO mmi{};
      mmi.ptMaxSize = POINT{target.right - target.left, target.bottom - target.top};
      mmi.ptMaxPosition = POINT{target.left, target.top};
      mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
      // The window may change the maximized size and position offered here; those two fields form
      // the final target.
      SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      target = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                    mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    }
    // Without clearing these flags the target rectangle would be ignored. SWP_FRAMECHANGED forces
    // a new client rectangle even if the size happens to stay the same.
    swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
    swp |= SWP_FRAMECHANGED | SWP_STATECHANGED;
  }
  // Without a state change the target is all zeros, and SWP_NOSIZE and SWP_NOMOVE, still set, keep
  // it from being applied.
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, swp);
  return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  // Goes through IsVisibleLocked, whereas ShowWindow reports the window's own WS_VISIBLE bit.
  return w && IsVisibleLocked(w);
}

BOOL WINAPI IsIconic(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before the call. When the state already matches, no
// message is sent.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> g(WinLock());
    wasDisabled = (w->style & WS_DISABLED) != 0;
  }
  if (enable && wasDisabled) {
    {
      std::lock_guard<std::mutex> g(WinLock());
      w->style &= ~WS_DISABLED;
    }
    SendMessageA(hwnd, WM_ENABLE, TRUE, 0);
    NoteTreeChanged();
  } else if (!enable && !wasDisabled) {
    // Lets the window end a drag or similar mode while it is still enabled.
    SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
    {
      std::lock_guard<std::mutex> g(WinLock());
      // The WM_CANCELMODE handler may have destroyed the window, so the handle must still lead to
      // the same object before w is used again.
      if (Lookup(hwnd) != w) return FALSE;
      w->style |= WS_DISABLED;
    }
    // A disabled window must not keep the keyboard, and neither may its descendants. Capture is
    // given up below only if this very window holds it.
    if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
    SendMessageA(hwnd, WM_ENABLE, FALSE, 0);
    NoteTreeChanged();
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  // Tests the window's own style bit; a disabled parent does not change the answer.
  return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  // The stored rectangle is relative to the parent, so ScreenRect converts it for the caller.
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(w);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // A style with neither WS_CHILD nor WS_POPUP means an overlapped window, which has a caption.
  // Style 0 thus gives insets of 3 and a top of 3 + 19 = 22, so {0,0,200,100} grows to
  // {-3,-22,203,103}.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
  RECT in = NonClientInsets(style, exStyle, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w || !p) return FALSE;
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = 0;
  // Minimized is tested first, so it would win if both bits were set.
  p->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
               : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  // While minimized or maximized, w->rect holds the special rectangle, so the saved one is
  // reported as the normal position.
  RECT r = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  if (!w->IsChild()) {
    POINT o = ClientOriginOnScreen(w->parent);
    r.left += o.x;
    r.right += o.x;
    r.top += o.y;
    r.bottom += o.y;
  }
  p->rcNormalPosition = r;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p) return FALSE;
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  bool restored;
  {
    std::lock_guard<std::mutex> g(WinLock());
    // For a minimized or maximized window this only stores the rectangle; a later restore in
    // ShowWindow picks it up.
    w->normalRect = p->rcNormalPosition;
    restored = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  if (restored) {
    const RECT& r = p->rcNormalPosition;
    // Must come before ShowWindow: if showCmd maximizes or minimizes, ShowWindow saves the current
    // rectangle as the normal one, and by then that is the new placement.
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd, static_cast<int>(p->showCmd));
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  std::lock_guard<std::mutex> g(WinLock());
  // A null handle stands for the screen, represented by the desktop window.
  Window* a = from ? LookupOrFail(from) : Desktop();
  Window* b = to ? LookupOrFail(to) : Desktop();
  if (!a || !b) return 0;
  POINT oa = ClientOriginOnScreen(a), ob = ClientOriginOnScreen(b);
  // One offset serves for all points. From a client origin of (100,50) to one of (30,20) it is
  // (70,30), so the point (5,5) becomes (75,35).
  int dx = oa.x - ob.x, dy = oa.y - ob.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Windows with the same origin give a result of 0, just like a failure. Clearing the last error
  // lets the caller tell the two apart.
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace {
// Right and bottom are exclusive, so a point on the edge between two adjoining windows belongs to
// just one of them.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Descends from w (containing p, given in w's parent's client coordinates) to the deepest
// visible, enabled child under p.
Window* Deepest(Window* w, POINT p, const std::vector<HWND>& skip) {
  auto skipped = [&](Window* k) { return std::find(skip.begin(), skip.end(), H(k)) != skip.end(); };
  for (;;) {
    // A minimized window shows no children, so the search ends at it.
    if (w->style & WS_MINIMIZE) return w;
    POINT c{p.x - w->client.left, p.y - w->client.top};
    // The point lies in w's frame, where no child can be.
    if (!InRect(RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}, c)) return w;
    Window* next = nullptr;
    for (Window* k : w->children) {
      if (!(k->style & WS_VISIBLE) || !InRect(k->rect, c)) continue;
      // Transparent windows and those to be passed over let the point through to the siblings
      // behind them.
      if ((k->exStyle & WS_EX_TRANSPARENT) || skipped(k)) continue;
      next = k;
      break;
    }
    // A disabled child ends the search at its parent instead of letting the point through to a
    // sibling behind it.
    if (!next || (next->style & WS_DISABLED)) return w;
    w = next;
    // Rectangles of the next level are relative to this client area, so the converted point
    // carries over.
    p = c;
  }
}
}  // namespace

HWND WINAPI WindowFromPoint(POINT point) { return user::WindowFromPointPassing(point, {}); }

namespace user {
HWND WindowFromPointPassing(POINT point, const std::vector<HWND>& passed) {
  std::lock_guard<std::mutex> g(WinLock());
  for (Window* t : Desktop()->children) {
    if (!(t->style & WS_VISIBLE) || !InRect(t->rect, point)) continue;
    if (std::find(passed.begin(), passed.end(), H(t)) != passed.end()) continue;
    // The first matching top-level window settles the result; those behind it are not tried, even
    // if Deepest finds no child.
    return H(Deepest(t, point, passed));
  }
  return nullptr;
}
}  // namespace user

// Looks at direct children only, with the point in the parent's client coordinates. A point
// outside the client area gives null, and one inside that hits no accepted child gives the parent.
HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* p = LookupOrFail(parent);
  if (!p) return nullptr;
  if (!InRect(RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top}, point)) return nullptr;
  for (Window* k : p->children) {
    if (!InRect(k->rect, point)) continue;
    // Hidden, disabled and transparent children count as hits unless the caller asks for them to
    // be skipped.
    if ((flags & CWP_SKIPINVISIBLE) && !(k->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (k->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (k->exStyle & WS_EX_TRANSPARENT)) continue;
    return H(k);
  }
  return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

// ---------------------------------------------------------------- metrics

int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return kScreenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return kScreenHeight;
    // The height that remains below a caption of 19 pixels.
    case SM_CYFULLSCREEN: return kScreenHeight - 19;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    // One more than the dialog frame; NonClientInsets adds that difference for sizable windows.
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CYMENU:
    case SM_CYMENUSIZE:
    case SM_CXMENUSIZE: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMAXTRACK: return kScreenWidth + 12;
    case SM_CYMAXTRACK: return kScreenHeight + 12;
    // Matches MaximizedRect for a frame of 4 pixels, which hangs over the screen by 4 on both
    // sides.
    case SM_CXMAXIMIZED: return kScreenWidth + 8;
    case SM_CYMAXIMIZED: return kScreenHeight + 8;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    // An unknown index gives 0, with no separate sign of failure.
    default: return 0;
  }
}

namespace {

// The classic scheme's 8-point face, in the given weight.
LOGFONTA SchemeFont(LONG weight) {
  LOGFONTA lf{};
  // A negative height asks for the character height without internal leading. At 96 dots per inch,
  // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
  lf.lfHeight = -11;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  return lf;
}

}  // namespace

BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT winIni) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!data) return FALSE;
      *static_cast<RECT*>(data) = RECT{0, 0, kScreenWidth, kScreenHeight};
      return TRUE;
    case SPI_GETICONTITLELOGFONT:
      if (!data) break;
      *static_cast<LOGFONTA*>(data) = SchemeFont(FW_NORMAL);
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(data);
      // The caller must set cbSize to at least the size of this structure; a smaller value ends in
      // the error below and nothing is written.
      if (!m || m->cbSize < sizeof *m) break;
      m->iBorderWidth = 1;
      m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
      m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
      m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
      m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
      m->lfCaptionFont = SchemeFont(FW_BOLD);
      // Derived from the small caption height of 15, giving buttons 12 wide and 14 high.
      m->iSmCaptionWidth = GetSystemMetrics(SM_CYSMCAPTION) - 3;
      m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
      m->lfSmCaptionFont = SchemeFont(FW_BOLD);
      m->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
      m->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
      m->lfMenuFont = SchemeFont(FW_NORMAL);
      m->lfStatusFont = SchemeFont(FW_NORMAL);
      m->lfMessageFont = SchemeFont(FW_NORMAL);
      return TRUE;
    }
    default:
      break;
  }
  // Reached by unsupported actions and by the cases that break out because their buffer is missing
  // or too small.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

