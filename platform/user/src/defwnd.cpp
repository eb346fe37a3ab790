// DefWindowProc: the default handling of every message, with a simplified non-client
// area (fixed metrics, no system menu) that still sends the messages Windows sends.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "menu_internal.h"
#include "scroll.h"
#include "user/dialog_menus.h"
#include "user/driver.h"
#include "user/window.h"
#include "win32/error.h"
#include "win32/msgbox.h"
#include <wingdi.h>

namespace user {
namespace {

// Maps a screen point to a hit code by testing from the outside in: window, client area, frame,
// caption, menu bar, scroll bars. The order matters because the later tests compare just one edge
// and rely on the earlier ones having returned. The rectangles are half-open, so with left 10 and
// right 20, x = 20 lies outside.
LRESULT HitTest(HWND hwnd, POINT screen) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  if (!w) return HTNOWHERE;
  RECT wr = ScreenRect(w);
  auto in = [](const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  if (!in(wr, screen)) return HTNOWHERE;
  POINT co = ClientOriginOnScreen(w);
  // The client rectangle is rebuilt in screen coordinates from its origin and size, since the
  // point to compare is a screen point.
  RECT cr{co.x, co.y, co.x + (w->client.right - w->client.left), co.y + (w->client.bottom - w->client.top)};
  if (in(cr, screen)) return HTCLIENT;
  // CalcClient gives a minimized window an empty client area, so the whole of it acts as caption.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  // Caption, client edge and menu are left out of these insets, so that inner.top is where the
  // caption band starts. The caption and menu bands are then measured down from it.
  RECT frame = NonClientInsets(w->style & ~WS_CAPTION, w->exStyle & ~WS_EX_CLIENTEDGE, false);
  RECT inner{wr.left + frame.left, wr.top + frame.top, wr.right - frame.right, wr.bottom - frame.bottom};
  if (!in(inner, screen)) {
    if (!(w->style & WS_THICKFRAME)) return HTBORDER;
    // A corner reaches one caption height along both edges that meet there. With wr.left = 100 and
    // a height of 18, x from 100 to 117 on the top border gives HTTOPLEFT, and x = 118 gives
    // HTTOP.
    const int corner = GetSystemMetrics(SM_CYCAPTION);
    bool left = screen.x < inner.left, right = screen.x >= inner.right;
    bool top = screen.y < inner.top, bottom = screen.y >= inner.bottom;
    if (top || bottom) {
      if (screen.x < wr.left + corner) return top ? HTTOPLEFT : HTBOTTOMLEFT;
      if (screen.x >= wr.right - corner) return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
      return top ? HTTOP : HTBOTTOM;
    }
    if (screen.y < wr.top + corner) return left ? HTTOPLEFT : HTTOPRIGHT;
    if (screen.y >= wr.bottom - corner) return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
    return left ? HTLEFT : (right ? HTRIGHT : HTBORDER);
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int capH = GetSystemMetrics((w->exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (screen.y < inner.top + capH) {
      if (w->style & WS_SYSMENU) {
        // The buttons are counted from the right, and each test checks just a left bound, so the
        // rightmost must come first. With inner.right = 300 and bw = 18, close starts at 282,
        // maximize at 262 and minimize at 244.
        int bw = GetSystemMetrics(SM_CXSIZE);
        if (screen.x >= inner.right - bw) return HTCLOSE;
        if ((w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) && !(w->style & WS_CHILD)) {
          if ((w->style & WS_MAXIMIZEBOX) && screen.x >= inner.right - 2 * bw - 2) return HTMAXBUTTON;
          if ((w->style & WS_MINIMIZEBOX) && screen.x >= inner.right - 3 * bw - 2) return HTMINBUTTON;
        }
        if (!(w->exStyle & WS_EX_DLGMODALFRAME) && screen.x < inner.left + GetSystemMetrics(SM_CXSMICON) + 2)
          return HTSYSMENU;
      }
      return HTCAPTION;
    }
    // Moves the top below the caption, so that the menu band is measured from there.
    inner.top += capH;
  }
  // For a window that is not a child, a nonzero id stands for its menu. For a child it is the
  // control id, so children must be excluded here.
  if (!w->IsChild() && w->id != 0 && screen.y < inner.top + GetSystemMetrics(SM_CYMENU)) return HTMENU;
  // The scroll bars lie outside the client rectangle, to its right and below it, which is why
  // comparing with cr is enough.
  if ((w->style & WS_VSCROLL) && screen.x >= cr.right) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && screen.y >= cr.bottom) return HTHSCROLL;
  return HTBORDER;
}

// Shrinks a window rectangle in place to its client rectangle: frame, caption and menu first, then
// the scroll bars. It reads the window, so the caller holds WinLock.
void CalcClient(Window* w, RECT* r) {
  if (w->style & WS_MINIMIZE) {
    r->right = r->left;
    r->bottom = r->top;
    return;
  }
  RECT in = NonClientInsets(w->style, w->exStyle, !w->IsChild() && w->id != 0);
  r->left += in.left;
  r->top += in.top;
  r->right -= in.right;
  r->bottom -= in.bottom;
  if (w->style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty client area, not an inverted one. From left 0
  // and right 10, insets of 4 and a bar of 16 give left 4 and right -10, and right is then set to
  // 4.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

// Sets the text and background colours in the DC and returns the matching brush. The brushes are
// system brushes, so whoever receives one must not delete it.
HBRUSH DefaultCtlColor(UINT msg, HDC dc) {
  if (msg == WM_CTLCOLORSCROLLBAR) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_SCROLLBAR);
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }
  SetBkColor(dc, GetSysColor(COLOR_3DFACE));
  return GetSysColorBrush(COLOR_3DFACE);
}

// Fills with the class background brush. Returns 0 when the window is gone or its class has no
// brush, which tells the sender that nothing was erased.
LRESULT EraseBackground(HWND hwnd, HDC dc) {
  HBRUSH brush;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return 0;
    brush = w->cls->background;
  }
  if (!brush) return 0;
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // A class may give a system colour index plus one in place of a brush handle; the one added
  // keeps index 0 apart from "no brush". COLOR_WINDOW is 5, so a stored 6 becomes
  // GetSysColorBrush(5).
  if (v <= COLOR_INFOBK + 1) brush = GetSysColorBrush(static_cast<int>(v) - 1);
  // The clip box limits the fill to the part of the DC that can be drawn on.
  RECT rc;
  GetClipBox(dc, &rc);
  FillRect(dc, &rc, brush);
  return 1;
}

// Returns null for a window that is not a child, so messages forwarded through it stop at the
// top-level window. The lock is released on return, before the caller sends anything.
HWND ParentOf(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  if (!w || !w->IsChild() || !w->parent) return nullptr;
  return H(w->parent);
}

}  // namespace

// Asks the parent for the control's colours with the given message. A zero reply, or no parent,
// leads to the default colours.
HBRUSH ControlColor(HWND control, HDC dc, UINT ctlColorMsg) {
  HWND parent = ParentOf(control);
  if (parent) {
    LRESULT r = SendMessageA(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    if (r) return reinterpret_cast<HBRUSH>(r);
  }
  return DefaultCtlColor(ctlColorMsg, dc);
}

}  // namespace user

using namespace user;

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Window state is read or changed under WinLock in short blocks, and messages are sent after the
// lock is released. std::mutex is not recursive, and a message sent from here can come back into
// this function and lock again. Messages without a case return 0.
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // The name is stored as text only if it points to a string: null, an integer resource id and
      // a string whose first byte is 0xFF are passed over. Creation goes on in those cases too,
      // because TRUE is returned either way.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) &&
          static_cast<unsigned char>(cs->lpszName[0]) != 0xFF) {
        std::lock_guard<std::mutex> g(WinLock());
        if (Window* w = Lookup(hwnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = Lookup(hwnd);
      if (!w || !lParam) return 0;
      // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the proposed
      // window rectangle; otherwise it points to a single RECT. Either way the rectangle is
      // changed in place.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      CalcClient(w, r);
      return 0;
    }
    case WM_NCHITTEST:
      // The GET_X_LPARAM macros keep the sign, which matters on monitors left of or above the
      // primary one, where screen coordinates are negative.
      return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCACTIVATE: {
      {
        std::lock_guard<std::mutex> g(WinLock());
        Window* w = Lookup(hwnd);
        if (!w) return TRUE;
        // The flag must be stored before RedrawFrame is called, so that the frame is drawn in its
        // new state.
        if (wParam)
          w->flags |= kNcActive;
        else
          w->flags &= ~kNcActive;
      }
      RedrawFrame(hwnd);
      return TRUE;
    }
    case WM_NCPAINT:
      // The frame is painted first, then the scroll bars and the menu bar that lie within it.
      PaintFrame(hwnd);
      if (GetWindowLongA(hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) scroll::PaintNonClientBars(hwnd);
      if (GetMenu(hwnd)) menus::PaintBar(hwnd, menus::TrackedBarItem(hwnd));
      return 0;
    case WM_NCDESTROY:
    case WM_PARENTNOTIFY:
    case WM_SHOWWINDOW:
    case WM_CHILDACTIVATE:
    case WM_GETDLGCODE:
    case WM_GETMINMAXINFO:
    case WM_DISPLAYCHANGE:
      return 0;
    case WM_SETTEXT: {
      bool caption, topLevel;
      {
        std::lock_guard<std::mutex> g(WinLock());
        Window* w = Lookup(hwnd);
        if (!w) return FALSE;
        // A null text counts as an empty one, here and for the driver's title below.
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        caption = (w->style & WS_CAPTION) == WS_CAPTION;
        topLevel = !w->IsChild();
      }
      // The caption shows the text, so the frame is redrawn. Top-level windows also pass the title
      // on to the display driver, if there is one.
      if (caption) RedrawFrame(hwnd);
      if (topLevel)
        if (auto d = GetDisplayDriver()) d->SetTitle(hwnd, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      NoteTreeChanged();
      return TRUE;
    }
    case WM_GETTEXT: {
      // A buffer size of 0 must be turned away here, since wParam - 1 would wrap to a huge count
      // below.
      if (!wParam || !lParam) return 0;
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = Lookup(hwnd);
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!w) {
        buf[0] = 0;
        return 0;
      }
      // The buffer size includes the terminator. For the text "Hello" and wParam = 4, n is 3: the
      // caller gets "Hel" and the result 3.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = Lookup(hwnd);
      // The length leaves out the terminator, so a caller needs one byte more to fetch the text.
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off because they can carry extra data. WM_NCLBUTTONDOWN below
      // sends SC_MOUSEMENU + HTMENU, 0xF095, which must match SC_MOUSEMENU, 0xF090.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE instead of destroying the window, so that the window procedure can
        // ask or refuse.
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_MOUSEMENU: menus::TrackBarByMouse(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
        case SC_KEYMENU:
          if (GetMenu(hwnd)) menus::TrackBarByKey(hwnd, static_cast<char>(lParam));
          else if (lParam) MessageBeep(0);  // no menu answers that key
          break;
        default: break;
      }
      return 0;
    case WM_SETICON: {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = Lookup(hwnd);
      if (!w) return 0;
      // Any kind other than ICON_BIG goes to the small slot. The previous handle is returned and
      // not destroyed, so it stays with the caller.
      HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = Lookup(hwnd);
      if (!w) return 0;
      if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(w->iconBig);
      if (wParam == ICON_SMALL) return reinterpret_cast<LRESULT>(w->iconSmall);
      // Other kinds get the small icon if there is one, else the big one.
      return reinterpret_cast<LRESULT>(w->iconSmall ? w->iconSmall : w->iconBig);
    }
    case WM_SETFONT: {
      {
        std::lock_guard<std::mutex> g(WinLock());
        Window* w = Lookup(hwnd);
        if (!w) return 0;
        // Just the handle is kept. The font is not deleted here, so its creator must keep it alive
        // while the window uses it.
        w->font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = Lookup(hwnd);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<LRESULT>(DefaultCtlColor(msg, reinterpret_cast<HDC>(wParam)));
    case WM_CONTEXTMENU: {
      HWND parent = ParentOf(hwnd);
      // wParam is passed on unchanged, so an ancestor still sees which window was clicked.
      if (parent) SendMessageA(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_RBUTTONUP carries client coordinates, while WM_CONTEXTMENU takes screen coordinates.
      // The non-client message below already has screen coordinates and needs no conversion.
      ClientToScreen(hwnd, &p);
      SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_NCRBUTTONUP:
      SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
      return 0;
    case WM_HELP:
    case WM_MOUSEWHEEL:
    case WM_APPCOMMAND: {
      HWND parent = ParentOf(hwnd);
      // The message climbs one level at a time: a parent that leaves it to this function passes it
      // on to its own parent, and the result comes back down.
      return parent ? SendMessageA(parent, msg, wParam, lParam) : 0;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent = ParentOf(hwnd);
      if (parent) {
        LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
        // A parent's nonzero answer decides whether the click activates; zero means it has no
        // opinion.
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      // The parent decides first; then the class cursor over the client area, the sizing
      // cursors over a sizing border, the arrow elsewhere. A press where input is refused
      // (HTERROR: a disabled window) beeps.
      HWND parent = ParentOf(hwnd);
      if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // HTERROR is -2 and arrives as 0xFFFE in the low word. Without the cast to short it would
      // not compare equal.
      const auto hit = static_cast<short>(LOWORD(lParam));
      if (hit == HTERROR) {
        const UINT mouse = HIWORD(lParam);
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
      }
      if (hit == HTCLIENT) {
        HCURSOR c;
        {
          std::lock_guard<std::mutex> g(WinLock());
          Window* w = Lookup(hwnd);
          c = w ? w->cls->cursor : nullptr;
        }
        if (c) {
          SetCursor(c);
          return TRUE;
        }
        return FALSE;
      }
      LPCSTR shape = IDC_ARROW;
      switch (hit) {
        case HTLEFT:
        case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        default: break;
      }
      SetCursor(LoadCursorA(nullptr, shape));
      return TRUE;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
      return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region. Without the pair, WM_PAINT would keep coming for a
      // window that draws nothing itself.
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETREDRAW: {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = Lookup(hwnd);
      if (!w) return 0;
      // Just the style bit changes: nothing is shown, hidden or invalidated here, so the sender
      // has to invalidate the window after turning drawing on again.
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      DWORD style;
      {
        std::lock_guard<std::mutex> g(WinLock());
        Window* w = Lookup(hwnd);
        if (!w || !wp) return 0;
        style = w->style;
      }
      // Size limits apply when the size changes and the window has a sizing border or is neither a
      // popup nor a child.
      if (!(wp->flags & SWP_NOSIZE) && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
        mmi.ptMaxPosition = POINT{-4, -4};
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        // The window may change the proposed limits. Of the values that come back, just the two
        // track sizes are used here.
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!(style & WS_MINIMIZE)) {
          // std::clamp needs a lower bound not above the upper one, so the maximum wins a
          // conflict. If a handler sets the maximum to 100 and the minimum is 112, the lower bound
          // becomes 100 and cx is 100.
          wp->cx = std::clamp<int>(wp->cx, std::min<int>(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x), mmi.ptMaxTrackSize.x);
          wp->cy = std::clamp<int>(wp->cy, std::min<int>(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y), mmi.ptMaxTrackSize.y);
        }
      }
      return 0;
    }
    // WM_MOVE and WM_SIZE are derived from this message, so a window procedure that handles it
    // without calling this function does not get them from here. The client rectangle is copied
    // first, and both messages report that copy.
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      RECT client;
      DWORD style;
      {
        std::lock_guard<std::mutex> g(WinLock());
        Window* w = Lookup(hwnd);
        if (!w) return 0;
        client = w->client;
        style = w->style;
      }
      if (!(wp->flags & SWP_NOCLIENTMOVE)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
      // A change of state sends WM_SIZE even when the client size stayed the same.
      if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED)) {
        // Minimized is tested first, because a window can carry the minimize and maximize bits
        // together. It reports a size of 0 by 0.
        WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        LPARAM size = (style & WS_MINIMIZE) ? 0 : MAKELPARAM(client.right - client.left, client.bottom - client.top);
        SendMessageA(hwnd, WM_SIZE, kind, size);
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
        scroll::TrackNonClientBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                  POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      } else if (wParam == HTMENU) {
        // Menu and close presses go through WM_SYSCOMMAND, so the window procedure sees them as
        // commands and can act on them first.
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
      } else if (wParam == HTCLOSE) {
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      } else if (wParam == HTCAPTION || wParam == HTSYSMENU) {
        // The caption may belong to a child window, but activation concerns its top-level window.
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top && GetActiveWindow() != top) SetActiveWindow(top);
      }
      return 0;
    case WM_SYSKEYDOWN:
      // 0x2000 in the high word is bit 29 of lParam, set while Alt is down. The focus is often in
      // a child, so the command goes to the top-level window.
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(top ? top : hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wParam == VK_F10 && !(GetKeyState(VK_SHIFT) & 0x8000)) {
        // F10: the menu bar by keys (its release comes inside the menu loop).
        HWND top = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(top ? top : hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (wParam == VK_APPS || (wParam == VK_F10 && shift)) {
        // Position -1 tells the receiver that the menu was asked for by key and has no mouse
        // point. Shift+F10 is handled here on release, which is why WM_SYSKEYDOWN leaves it out.
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
      } else if (msg == WM_SYSKEYUP && wParam == VK_MENU && ThisQueue()->altAlone) {
        // Alt pressed and released alone: the menu bar by keys.
        ThisQueue()->altAlone = false;
        HWND top = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(top ? top : hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    }
    case WM_SYSCHAR:
      // Alt and a character: the menu-bar item it is the mnemonic of.
      if (HIWORD(lParam) & 0x2000) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(top ? top : hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam & 0xFF));
      }
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_NOTIFYFORMAT:
      return 1;  // NFR_ANSI
    default:
      return 0;
  }
}
