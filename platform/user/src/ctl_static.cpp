// The "Static" system class: text (aligned, wrapped or not, with ellipses), bitmaps and
// icons (real size or centred), filled rectangles, frames and etched lines. With
// SS_NOTIFY it reports clicks, double clicks and enabling to its parent (STN_*);
// without it, it is transparent to the mouse.
#include <algorithm>
#include <cstdio>
#include <string>

#include "user/controls.h"
#include "user/window.h"
#include "wingdi.h"

#include "user/resource.h"

#include "control.h"
#include "spy_text.h"

namespace {

// Draws a static control and answers its messages, with the SS_TYPEMASK bits of the window style
// choosing between text, image, shape and owner drawing. StaticProc allocates this state at
// WM_NCCREATE and frees it at WM_NCDESTROY; it holds just the image handle, since text stays with
// the window. Image changes go through SetImage, which resizes the control, refreshes the spy text
// and invalidates. Painting goes through Paint, which prepares font and brush and passes them to
// the painter for the type.
struct StaticState {
  HANDLE image = nullptr;  // HBITMAP for SS_BITMAP, HICON for SS_ICON
};

// Keyed by window: UpdateSpy sets an entry and WM_NCDESTROY erases it, so no entry outlives its
// window.
user::SpyTexts g_spyTexts;

StaticState* StateOf(HWND hwnd) { return reinterpret_cast<StaticState*>(GetWindowLongPtrA(hwnd, 0)); }
using user::StyleOf;

// Image types get a text such as " image=icon:0001002A", and other types get an empty one. The
// buffer has room to spare: 14 characters of prefix for a bitmap, at most 16 hex digits and the
// terminator make 31 of 32 bytes.
void UpdateSpy(HWND hwnd, const StaticState* s) {
  UINT type = StyleOf(hwnd) & SS_TYPEMASK;
  std::string text;
  if (type == SS_BITMAP || type == SS_ICON) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " image=%s:%08lX", type == SS_BITMAP ? "bitmap" : "icon",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s->image)));
    text = buf;
  }
  g_spyTexts.Set(hwnd, std::move(text));
}

void Notify(HWND hwnd, UINT code) { user::Command(hwnd, static_cast<WORD>(code)); }

// Gives 0 by 0 for a null handle or one GDI cannot describe; FitToImage relies on that to leave
// the control's size alone.
SIZE ImageSize(HANDLE image, bool icon) {
  SIZE size{0, 0};
  if (!image) return size;
  if (!icon) {
    BITMAP bm{};
    if (GetObjectA(image, sizeof bm, &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
    return size;
  }
  ICONINFO ii{};
  if (GetIconInfo(static_cast<HICON>(image), &ii)) {
    BITMAP bm{};
    HBITMAP b = ii.hbmColor ? ii.hbmColor : ii.hbmMask;
    // An icon without a colour bitmap stacks its AND and XOR masks in one bitmap of double height,
    // so a 32 by 64 mask means a 32 by 32 icon.
    if (GetObjectA(b, sizeof bm, &bm)) size = SIZE{bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    // GetIconInfo creates new bitmaps for the caller, so both must be deleted here or each size
    // query would leak GDI objects.
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
  }
  return size;
}

// An image static takes the image's size unless it centres the image or keeps its own.
void FitToImage(HWND hwnd, const StaticState* s) {
  DWORD style = StyleOf(hwnd);
  if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
  SIZE sz = ImageSize(s->image, (style & SS_TYPEMASK) == SS_ICON);
  // With no usable image the control keeps its present size instead of collapsing to nothing.
  if (sz.cx <= 0 || sz.cy <= 0) return;
  SetWindowPos(hwnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The new handle is stored first because FitToImage and UpdateSpy both read it from the state. The
// previous handle is returned and not deleted, so the caller decides what becomes of it.
HANDLE SetImage(HWND hwnd, StaticState* s, HANDLE image) {
  HANDLE old = s->image;
  s->image = image;
  FitToImage(hwnd, s);
  UpdateSpy(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

// Turns the style into DrawText flags step by step: the type gives alignment and wrapping, then
// the later style bits adjust them. The order matters, because centring and ellipses must remove
// the DT_WORDBREAK that the type switch added.
void PaintText(HWND hwnd, HDC dc, DWORD style, const RECT& rc, HBRUSH brush) {
  UINT type = style & SS_TYPEMASK;
  UINT format = DT_EXPANDTABS;
  switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format = DT_SINGLELINE | DT_NOCLIP; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (type != SS_SIMPLE) {
    // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred text gives up
    // wrapping.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_EDITCONTROL) format |= DT_EDITCONTROL;
    // The ellipsis styles are values of a two-bit field, not separate flags: SS_WORDELLIPSIS
    // contains the bits of the other two, so the masked value has to be compared as a whole.
    switch (style & SS_ELLIPSISMASK) {
      case SS_ENDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS; break;
      case SS_PATHELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_PATH_ELLIPSIS; break;
      case SS_WORDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_WORD_ELLIPSIS; break;
      default: break;
    }
  }
  // Filled before the check for empty text, so that clearing the text also removes the old one
  // from the screen; WM_ERASEBKGND paints nothing.
  if (brush && type != SS_SIMPLE) FillRect(dc, &rc, brush);
  char buf[4096];
  // Text beyond 4095 characters is not drawn, since the buffer also holds the terminator.
  int n = InternalGetWindowText(hwnd, buf, sizeof buf);
  if (n <= 0) return;
  // Set after Paint has called ControlColor, so grey replaces a text colour chosen there.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (type == SS_SIMPLE) {
    // Simple statics paint text and background in one go, with the DC's background colour.
    SetBkMode(dc, OPAQUE);
    RECT r = rc;
    ExtTextOutA(dc, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, buf, static_cast<UINT>(n), nullptr);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  RECT r = rc;
  DrawTextA(dc, buf, n, &r, format);
}

// SS_REALSIZECONTROL wins over SS_CENTERIMAGE. For a bitmap 40 wide in a control 100 wide, the
// first stretches it to 100, the second puts it at x = (0 + 100 - 40) / 2 = 30, and with neither
// it sits at the left edge.
void PaintImage(HWND hwnd, HDC dc, DWORD style, const RECT& rc, HBRUSH brush, const StaticState* s) {
  bool icon = (style & SS_TYPEMASK) == SS_ICON;
  if (brush) FillRect(dc, &rc, brush);
  if (!s->image) return;
  SIZE sz = ImageSize(s->image, icon);
  int x = rc.left, y = rc.top, w = sz.cx, h = sz.cy;
  if (style & SS_REALSIZECONTROL) {
    w = rc.right - rc.left;
    h = rc.bottom - rc.top;
  } else if (style & SS_CENTERIMAGE) {
    x = (rc.left + rc.right - w) / 2;
    y = (rc.top + rc.bottom - h) / 2;
  }
  if (icon) {
    DrawIconEx(dc, x, y, static_cast<HICON>(s->image), w, h, 0, nullptr, DI_NORMAL);
    return;
  }
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, s->image);
  if ((style & SS_CENTERIMAGE) && !(style & SS_REALSIZECONTROL)) {
    // A centred bitmap fills the rest of the control with its top-left pixel's colour.
    HBRUSH fill = CreateSolidBrush(GetPixel(mem, 0, 0));
    FillRect(dc, &rc, fill);
    DeleteObject(fill);
  }
  // The sizes can differ only under SS_REALSIZECONTROL; otherwise w and h are still the bitmap's
  // own.
  if (w == sz.cx && h == sz.cy)
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
  else
    StretchBlt(dc, x, y, w, h, mem, 0, 0, sz.cx, sz.cy, SRCCOPY);
  // The bitmap has to leave the memory DC before the DC goes: a bitmap can be selected into only
  // one DC at a time and cannot be deleted while selected.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// The first switch picks a colour and the second a form, so a black and a grey frame differ only
// in the brush. Etched types ignore the brush, as DrawEdge uses its own colours.
void PaintShape(HDC dc, DWORD style, RECT rc) {
  UINT type = style & SS_TYPEMASK;
  int color = COLOR_3DDKSHADOW;
  switch (type) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME: color = COLOR_3DDKSHADOW; break;
    case SS_GRAYRECT:
    case SS_GRAYFRAME: color = COLOR_3DSHADOW; break;
    case SS_WHITERECT:
    case SS_WHITEFRAME: color = COLOR_3DHIGHLIGHT; break;
    default: break;
  }
  // The system owns this brush, so it is not deleted.
  HBRUSH brush = GetSysColorBrush(color);
  switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: FillRect(dc, &rc, brush); break;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: FrameRect(dc, &rc, brush); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP | BF_BOTTOM); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT | BF_RIGHT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT); break;
    default: break;
  }
}

void Paint(HWND hwnd, HDC dc, const StaticState* s) {
  DWORD style = StyleOf(hwnd);
  UINT type = style & SS_TYPEMASK;
  RECT rc;
  GetClientRect(hwnd, &rc);
  // BF_ADJUST shrinks rc by the one-pixel edge, so later drawing stays inside it: 0,0,100,20
  // becomes 1,1,99,19.
  if (style & SS_SUNKEN) DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = rc;
    // SendMessageA returns only after the parent has handled the message, so the structure can
    // live on the stack. The parent gets the rectangle already reduced by a sunken edge.
    if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  HBRUSH brush = user::ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: PaintText(hwnd, dc, style, rc, brush); break;
    case SS_ICON:
    case SS_BITMAP: PaintImage(hwnd, dc, style, rc, brush, s); break;
    default: PaintShape(dc, style, rc); break;
  }
  // The DC belongs to the caller, so its font is put back if one was selected above.
  if (oldFont) SelectObject(dc, oldFont);
}

// The image a template names by resource id (text "\xFF" + 16-bit id, or "#<id>"), or by
// name: loaded through the module's resources when the loader is there.
HANDLE ImageFromTemplateText(const CREATESTRUCTA* cs, bool icon) {
  if (!cs || !cs->lpszName) return nullptr;
  LPCSTR name = cs->lpszName;
  auto bytes = reinterpret_cast<const unsigned char*>(name);
  // The id is little-endian after the marker: bytes FF 2C 01 give 0x2C | 0x01 << 8 = 300.
  // IS_INTRESOURCE is tested first because an integer id is not a pointer and must not be read
  // through.
  if (!IS_INTRESOURCE(name) && bytes[0] == 0xFF) name = MAKEINTRESOURCE(bytes[1] | (bytes[2] << 8));
  if (!IS_INTRESOURCE(name) && !*name) return nullptr;
  HINSTANCE module = cs->hInstance;
  return icon ? static_cast<HANDLE>(LoadIconA(module, name)) : static_cast<HANDLE>(LoadBitmapA(module, name));
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new StaticState));
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    UINT type = cs ? (static_cast<DWORD>(cs->style) & SS_TYPEMASK) : 0;
    // Skipping DefWindowProcA keeps the image's name from becoming the window text; WM_CREATE
    // reads it from the CREATESTRUCT instead.
    if (type == SS_ICON || type == SS_BITMAP) return TRUE;  // the text names the image
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  StaticState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  UINT type = style & SS_TYPEMASK;
  bool image = type == SS_ICON || type == SS_BITMAP;
  switch (msg) {
    case WM_CREATE: {
      if (image) {
        HANDLE h = ImageFromTemplateText(reinterpret_cast<CREATESTRUCTA*>(lParam), type == SS_ICON);
        if (h) SetImage(hwnd, s, h);
      }
      // Needed when no image was loaded, because SetImage did not run and the window would have no
      // spy entry.
      UpdateSpy(hwnd, s);
      return 0;
    }
    case WM_NCDESTROY:
      user::FreeState(hwnd, s);
      g_spyTexts.Erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      // HTTRANSPARENT lets the mouse through to windows of the same thread underneath, such as the
      // parent dialog.
      return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, s); });
    case WM_ENABLE:
      if (style & SS_NOTIFY) Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      if (style & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      if (style & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_SETTEXT: {
      // Reports success although the text is dropped.
      if (image) return TRUE;  // an image static keeps no text
      // The new text is stored before the control is invalidated, so the repaint reads the new
      // one.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_SETFONT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case STM_SETICON:
      if (type != SS_ICON) return 0;
      return reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON:
      return type == SS_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETIMAGE:
      // The image kind must match the style or the call returns 0 and changes nothing. Cursors
      // count as icons, since Win32 lets the two handle types stand in for each other.
      if ((wParam == IMAGE_BITMAP && type == SS_BITMAP) || ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && type == SS_ICON))
        return reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(lParam)));
      return 0;
    case STM_GETIMAGE:
      if ((wParam == IMAGE_BITMAP && type == SS_BITMAP) || ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && type == SS_ICON))
        return reinterpret_cast<LRESULT>(s->image);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  Registrar() {
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive and STN_DBLCLK could not be sent for it.
    user::RegisterControl("Static", StaticProc, CS_DBLCLKS | CS_PARENTDC);
  }
} g_registrar;

}  // namespace
