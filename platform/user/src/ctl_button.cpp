// The "Button" system class: push buttons, check boxes, radio buttons (with the group
// behaviour of auto radio buttons), group boxes, push-like and owner-drawn buttons, and
// buttons showing a bitmap or icon. The control keeps its check, push and focus state,
// handles its own mouse and space-bar input, notifies its parent with WM_COMMAND (BN_*)
// only where Windows does, and paints itself in the classic look.
#include <algorithm>
#include <cstring>
#include <string>

#include "user/controls.h"
#include "user/window.h"
#include "win32/error.h"
#include "wingdi.h"

#include "control.h"
#include "spy_text.h"

namespace {

// One per window, created at WM_NCCREATE, kept behind window long 0 and deleted at WM_NCDESTROY.
// The check value sits in the low two bits of state, with the push and focus flags above it, so
// each part must be changed without disturbing the others. The image handle is only borrowed:
// deleting the state does not delete the bitmap or icon.
struct ButtonState {
  UINT state = 0;         // BST_CHECKED/BST_INDETERMINATE, BST_PUSHED, BST_FOCUS
  bool tracking = false;  // pressed by mouse or space bar, waiting for the release
  HANDLE image = nullptr;
  WPARAM imageType = IMAGE_BITMAP;
};

user::SpyTexts g_spyTexts;

ButtonState* StateOf(HWND hwnd) { return reinterpret_cast<ButtonState*>(GetWindowLongPtrA(hwnd, 0)); }
using user::StyleOf;
// Button types are numbers, not flags: BS_AUTORADIOBUTTON is 9, which shares bits with
// BS_USERBUTTON, 8. Compare the whole masked value and never test a single bit.
UINT TypeOf(DWORD style) { return style & BS_TYPEMASK; }

// Check boxes and radio buttons with BS_PUSHLIKE are not counted here. Paint tests that style bit
// separately, and PaintPush relies on the difference to show their check as a sunken face.
bool IsPushType(UINT type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX;
}
bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// The highest check state a type keeps (0: it has none).
UINT MaxCheck(UINT type) {
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return BST_CHECKED;
    case BS_3STATE:
    case BS_AUTO3STATE:
      return BST_INDETERMINATE;
    default:
      return 0;
  }
}

// Publishes the check and push state as text for the window; a checked check box being pressed
// gives " check=1 pushed=1". Types without a check leave that part out. It has to be called after
// each change to those bits, or the published text goes stale.
void UpdateSpy(HWND hwnd, const ButtonState* s) {
  UINT type = TypeOf(StyleOf(hwnd));
  std::string text;
  if (MaxCheck(type)) text = " check=" + std::to_string(s->state & 3);
  if (s->state & BST_PUSHED) text += " pushed=1";
  g_spyTexts.Set(hwnd, std::move(text));
}

// The length comes from the returned count, and a count of zero or less gives an empty string.
std::string TextOf(HWND hwnd) {
  char buf[4096];
  int n = InternalGetWindowText(hwnd, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

void Notify(HWND hwnd, UINT code) { user::Command(hwnd, static_cast<WORD>(code)); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Unchecks the other auto radio buttons of hwnd's group: the siblings from the nearest
// WS_GROUP at or before it up to (not including) the next WS_GROUP after it.
void UncheckGroup(HWND hwnd) {
  // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and hwnd C, the walk back stops at A. The
  // forward walk then visits A and B, skips C and ends at D. If no sibling before has WS_GROUP,
  // the group starts at the first sibling.
  HWND first = hwnd;
  while (!(StyleOf(first) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
    // The first window is exempt because it normally carries the WS_GROUP that opens this very
    // group.
    if (h != first && (StyleOf(h) & WS_GROUP)) break;
    if (h == hwnd) continue;
    char cls[16];
    // A group may hold other controls, so class and type are both checked before a button message
    // is sent. Only a checked sibling gets BM_SETCHECK, and since it is told to uncheck, its
    // handler does not call UncheckGroup again.
    if (GetClassNameA(h, cls, sizeof cls) && std::strcmp(cls, "Button") == 0 &&
        TypeOf(StyleOf(h)) == BS_AUTORADIOBUTTON && (SendMessageA(h, BM_GETCHECK, 0, 0) & BST_CHECKED))
      SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

SIZE ImageSize(HANDLE image, WPARAM type) {
  SIZE size{0, 0};
  if (!image) return size;
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (GetObjectA(image, sizeof bm, &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
  } else {
    ICONINFO ii{};
    if (GetIconInfo(static_cast<HICON>(image), &ii)) {
      BITMAP bm{};
      HBITMAP b = ii.hbmColor ? ii.hbmColor : ii.hbmMask;
      // An icon without a colour bitmap stores its two masks one above the other in hbmMask, so a
      // mask 64 high means an icon 32 high.
      if (GetObjectA(b, sizeof bm, &bm)) size = SIZE{bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
      // GetIconInfo creates new bitmaps that the caller owns; without these deletes each paint of
      // an icon would leak them.
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
  }
  return size;
}

void DrawImage(HDC dc, const RECT& area, HANDLE image, WPARAM type, int shift) {
  SIZE sz = ImageSize(image, type);
  // Images are centred whatever the alignment style says. In an area from 0 to 100, an image 32
  // wide starts at 34, or at 35 when a pushed button passes a shift of 1.
  int x = (area.left + area.right - sz.cx) / 2 + shift;
  int y = (area.top + area.bottom - sz.cy) / 2 + shift;
  if (type == IMAGE_BITMAP) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, image);
    BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that DC is deleted, since it belongs to the
    // application and can be selected into only one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, which matches
    // what ImageSize measured.
    DrawIconEx(dc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
  }
}

// DrawText flags for the label from the BS_ alignment bits; `defH` is the horizontal
// alignment when the style names none.
UINT LabelFormat(DWORD style, UINT defH) {
  UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together.
  // The masked value must therefore be compared as a whole, and zero means that the style names no
  // alignment.
  switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= defH; break;
  }
  switch (style & BS_VCENTER) {
    case BS_TOP: f |= DT_TOP; break;
    case BS_BOTTOM: f |= DT_BOTTOM; break;
    default: f |= DT_VCENTER; break;
  }
  return f;
}

// Draws the label (text or image) in `area`; returns the rectangle the text took (for
// the focus rectangle).
RECT DrawLabel(HWND hwnd, HDC dc, const ButtonState* s, RECT area, UINT format, bool enabled, int shift) {
  DWORD style = StyleOf(hwnd);
  // A button with an image style but no image set yet falls through and shows its text.
  if ((style & (BS_BITMAP | BS_ICON)) && s->image) {
    DrawImage(dc, area, s->image, s->imageType, shift);
    return area;
  }
  std::string text = TextOf(hwnd);
  OffsetRect(&area, shift, shift);
  RECT measured = area;
  // DT_CALCRECT only measures and draws nothing; it works on a copy so that area keeps the full
  // space for the real drawing.
  DrawTextA(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
  // Place the measured box as the alignment puts it.
  int w = measured.right - measured.left, h = measured.bottom - measured.top;
  RECT used = area;
  // DT_LEFT and DT_TOP are zero and cannot be tested, so they are the cases where used keeps the
  // corner of area. For DT_CENTER in an area from 10 to 110 with text 40 wide, left is (10 + 110 -
  // 40) / 2 = 40 and right is 80.
  if (format & DT_CENTER) used.left = (area.left + area.right - w) / 2;
  else if (format & DT_RIGHT) used.left = area.right - w;
  used.right = used.left + w;
  if (format & DT_VCENTER) used.top = (area.top + area.bottom - h) / 2;
  else if (format & DT_BOTTOM) used.top = area.bottom - h;
  used.bottom = used.top + h;
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) {
    // Disabled text is drawn twice for the etched look: a highlight copy one pixel down and right,
    // then the grey text over it. The order matters, as the highlight would otherwise cover the
    // grey.
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT emboss = area;
    OffsetRect(&emboss, 1, 1);
    DrawTextA(dc, text.c_str(), -1, &emboss, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), -1, &area, format);
    SetTextColor(dc, old);
  } else {
    DrawTextA(dc, text.c_str(), -1, &area, format);
  }
  return used;
}

void PaintPush(HWND hwnd, HDC dc, const ButtonState* s, DWORD style, bool enabled) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = user::ControlColor(hwnd, dc, WM_CTLCOLORBTN);
  if (brush) FillRect(dc, &rc, brush);
  UINT type = TypeOf(style);
  // A push-like check box or radio button looks pushed while it is checked, even with no press
  // under way. This also moves its label by one pixel.
  bool pushed = (s->state & BST_PUSHED) || (!IsPushType(type) && (s->state & 3));
  RECT r = rc;
  if (type == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The black frame takes one pixel on each side and everything else is laid out inside it. For
    // a client area 75 wide, the face spans 1 to 74, the label 3 to 72 and the focus rectangle 4
    // to 71.
    InflateRect(&r, -1, -1);
  }
  UINT dfc = DFCS_BUTTONPUSH;
  // A press in progress takes precedence over the checked look.
  if (s->state & BST_PUSHED) dfc |= DFCS_PUSHED;
  else if (pushed) dfc |= DFCS_CHECKED;
  if (style & BS_FLAT) dfc |= DFCS_FLAT;
  RECT frame = r;
  DrawFrameControl(dc, &frame, DFC_BUTTON, dfc);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT label = r;
  InflateRect(&label, -2, -2);
  DrawLabel(hwnd, dc, s, label, LabelFormat(style, DT_CENTER), enabled, pushed ? 1 : 0);
  if (s->state & BST_FOCUS) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

void PaintCheck(HWND hwnd, HDC dc, const ButtonState* s, DWORD style, bool enabled) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = user::ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  if (brush) FillRect(dc, &rc, brush);
  const int box = 13;
  RECT b;
  // With no vertical style, or with BS_VCENTER, the box is centred: in a client area 20 high its
  // top is (20 - 13) / 2 = 3 and its bottom 16.
  b.top = (style & BS_VCENTER) == BS_TOP ? rc.top
          : (style & BS_VCENTER) == BS_BOTTOM ? rc.bottom - box
                                               : (rc.top + rc.bottom - box) / 2;
  b.bottom = b.top + box;
  bool leftText = (style & BS_LEFTTEXT) != 0;
  // In a client area 100 wide, BS_LEFTTEXT puts the box at 87 to 100 and ends the label at 83.
  // Otherwise the box is at 0 to 13 and the label starts at 17, so a gap of 4 pixels stays in both
  // cases.
  b.left = leftText ? rc.right - box : rc.left;
  b.right = b.left + box;
  UINT type = TypeOf(style);
  UINT dfc = IsRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  UINT check = s->state & 3;
  if (check == BST_CHECKED) dfc |= DFCS_CHECKED;
  if (check == BST_INDETERMINATE) dfc |= DFCS_CHECKED | DFCS_INACTIVE;
  if (s->state & BST_PUSHED) dfc |= DFCS_PUSHED;
  if (!enabled) dfc |= DFCS_INACTIVE;
  if (style & BS_FLAT) dfc |= DFCS_FLAT;
  DrawFrameControl(dc, &b, DFC_BUTTON, dfc);
  RECT label = rc;
  if (leftText)
    label.right = b.left - 4;
  else
    label.left = b.right + 4;
  RECT used = DrawLabel(hwnd, dc, s, label, LabelFormat(style, DT_LEFT), enabled, 0);
  // The focus rectangle hugs the label, so a button without text gets none. It is grown by one
  // pixel and then clipped to the client area.
  if ((s->state & BST_FOCUS) && !TextOf(hwnd).empty()) {
    InflateRect(&used, 1, 1);
    IntersectRect(&used, &used, &rc);
    DrawFocusRect(dc, &used);
  }
}

void PaintGroup(HWND hwnd, HDC dc, const ButtonState* s, DWORD style, bool enabled) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = user::ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  RECT frame = rc;
  // The top edge runs through the middle of the caption line: with a text height of 16 the frame
  // starts 7 pixels down.
  frame.top += tm.tmHeight / 2 - 1;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  std::string text = TextOf(hwnd);
  if (text.empty()) return;
  RECT label{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
  RECT measured = label;
  DrawTextA(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
  // The strip behind the caption is filled to break the frame line there. A caption measured from
  // 8 to 58 fills 6 to 60, and a long one stops 8 pixels before the right edge. The left side is
  // then moved back so that the text itself starts at 8.
  label.right = std::min(label.right, measured.right + 2);
  label.left -= 2;
  if (brush) FillRect(dc, &label, brush);
  label.left += 2;
  DrawLabel(hwnd, dc, s, label, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled, 0);
}

void PaintOwnerDraw(HWND hwnd, HDC dc, const ButtonState* s, UINT action, bool enabled) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = user::ControlColor(hwnd, dc, WM_CTLCOLORBTN);
  // For focus and select actions the old picture stays, so the parent can draw just the change.
  if (brush && action == ODA_DRAWENTIRE) FillRect(dc, &rc, brush);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemAction = action;
  dis.itemState = ((s->state & BST_PUSHED) ? ODS_SELECTED : 0) | ((s->state & BST_FOCUS) ? ODS_FOCUS : 0) |
                  (enabled ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = rc;
  HWND parent = GetParent(hwnd);
  // The parent gets the item's address, which is valid only during this call; SendMessageA waits
  // until the drawing is done.
  if (parent) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, HDC dc, const ButtonState* s, UINT action) {
  DWORD style = StyleOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // The font is selected before the painters run, because they measure text with it, and the old
  // one is put back because the DC belongs to the caller.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  UINT type = TypeOf(style);
  if (type == BS_OWNERDRAW)
    PaintOwnerDraw(hwnd, dc, s, action, enabled);
  else if (type == BS_GROUPBOX)
    PaintGroup(hwnd, dc, s, style, enabled);
  else if (IsPushType(type) || (style & BS_PUSHLIKE))
    PaintPush(hwnd, dc, s, style, enabled);
  else
    PaintCheck(hwnd, dc, s, style, enabled);
  if (oldFont) SelectObject(dc, oldFont);
}

// The release of a press (mouse button up or space bar up): the click when it ends
// inside the button.
void Release(HWND hwnd, ButtonState* s, bool inside) {
  if (!s->tracking) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window; that handler
  // would otherwise treat the press as still open.
  s->tracking = false;
  // Going through the message keeps the push bit, the spy text, the repaint and BN_UNHILITE in one
  // place.
  SendMessageA(hwnd, BM_SETSTATE, FALSE, 0);
  ReleaseCapture();
  if (!inside) return;
  UINT check = s->state & 3;
  switch (TypeOf(StyleOf(hwnd))) {
    case BS_AUTOCHECKBOX:
      SendMessageA(hwnd, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // The three states run in a circle: 0 to 1, 1 to 2, and 2 back to 0.
      SendMessageA(hwnd, BM_SETCHECK, check == BST_INDETERMINATE ? BST_UNCHECKED : check + 1, 0);
      break;
    default:
      break;
  }
  // Sent after the new check is stored, so a parent that asks with BM_GETCHECK reads the new
  // value. It stays last because the parent may destroy the button in response, and s would then
  // be gone.
  Notify(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* s = new ButtonState;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  ButtonState* s = StateOf(hwnd);
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the
  // default handling.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  UINT type = TypeOf(style);
  switch (msg) {
    case WM_CREATE:
      UpdateSpy(hwnd, s);
      return 0;
    case WM_NCDESTROY: {
      user::FreeState(hwnd, s);
      g_spyTexts.Erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_USERBUTTON:
        case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      // The mouse passes through a group box to the sibling windows it surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Claims the background as erased; the painters fill what they need with the parent's brush,
      // which avoids flicker. PaintGroup fills only behind the caption, so the inside of the box
      // is left alone.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, s, ODA_DRAWENTIRE); });
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE:
      Redraw(hwnd);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_SETFONT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return r;
    }
    case WM_SETFOCUS:
      s->state |= BST_FOCUS;
      if (type == BS_OWNERDRAW) {
        // An owner-drawn button is painted at once so that the parent is told ODA_FOCUS; going
        // through WM_PAINT would report ODA_DRAWENTIRE.
        if (HDC dc = GetDC(hwnd)) {
          Paint(hwnd, dc, s, ODA_FOCUS);
          ReleaseDC(hwnd, dc);
        }
      } else {
        Redraw(hwnd);
      }
      if (style & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->state &= ~BST_FOCUS;
      // Losing the focus during a press cancels it: releasing the capture brings
      // WM_CAPTURECHANGED, which clears tracking and the push without a click.
      if (s->tracking && GetCapture() == hwnd) ReleaseCapture();
      if (style & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      Redraw(hwnd);
      return 0;
    case WM_LBUTTONDBLCLK:
      // For these buttons the second press is only reported. Tracking stays off, so the button-up
      // that follows makes no further click. For the others a double click counts as a second
      // press, and a fast pair toggles an automatic check box twice.
      if ((style & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_USERBUTTON || type == BS_OWNERDRAW) {
        Notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      // The capture brings the button-up here even when the mouse is released outside, so the
      // press can always be ended.
      SetCapture(hwnd);
      s->tracking = true;
      SendMessageA(hwnd, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_LBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT rc;
      GetClientRect(hwnd, &rc);
      Release(hwnd, s, PtInRect(&rc, pt) != FALSE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking && GetCapture() == hwnd) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT rc;
        GetClientRect(hwnd, &rc);
        BOOL inside = PtInRect(&rc, pt);
        // Dragging out of the button raises it and dragging back in pushes it again. The
        // comparison sends a message only when the edge is crossed, not at each move.
        if (inside != ((s->state & BST_PUSHED) != 0)) SendMessageA(hwnd, BM_SETSTATE, inside, 0);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s->tracking) {
        // Another window took the capture, so the press ends with no check change and no
        // BN_CLICKED.
        s->tracking = false;
        if (s->state & BST_PUSHED) SendMessageA(hwnd, BM_SETSTATE, FALSE, 0);
      }
      return 0;
    case WM_KEYDOWN:
      // A held space bar repeats WM_KEYDOWN; the tracking test lets only the first one start a
      // press.
      if (wParam == VK_SPACE && type != BS_GROUPBOX && !s->tracking) {
        SendMessageA(hwnd, BM_SETSTATE, TRUE, 0);
        SetCapture(hwnd);
        s->tracking = true;
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        // A space-bar press has no position to test, so its release counts as inside.
        Release(hwnd, s, true);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case BM_GETCHECK:
      return s->state & 3;
    case BM_SETCHECK: {
      UINT check = static_cast<UINT>(wParam);
      // A value above what the type can hold is lowered: 2 becomes 1 for a check box and 0 for a
      // push button.
      if (check > MaxCheck(type)) check = MaxCheck(type);
      if (IsRadio(type)) {
        // A checked radio button is the group's tab stop.
        DWORD now = StyleOf(hwnd);
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(check ? (now | WS_TABSTOP) : (now & ~WS_TABSTOP)));
      }
      if ((s->state & 3) != check) {
        s->state = (s->state & ~3u) | check;
        UpdateSpy(hwnd, s);
        Redraw(hwnd);
      }
      // This runs even when the button was already checked, so checked siblings are still cleared.
      // WS_CHILD is required because the group is found among siblings under one parent.
      if (type == BS_AUTORADIOBUTTON && check == BST_CHECKED && (style & WS_CHILD)) UncheckGroup(hwnd);
      return 0;
    }
    case BM_GETSTATE:
      return s->state;
    case BM_SETSTATE: {
      UINT before = s->state;
      if (wParam)
        s->state |= BST_PUSHED;
      else
        s->state &= ~BST_PUSHED;
      if (type == BS_USERBUTTON) Notify(hwnd, wParam ? BN_HILITE : BN_UNHILITE);
      // Setting the push state it already has causes no repaint and no new spy text.
      if (before != s->state) {
        UpdateSpy(hwnd, s);
        if (type == BS_OWNERDRAW) {
          if (HDC dc = GetDC(hwnd)) {
            Paint(hwnd, dc, s, ODA_SELECT);
            ReleaseDC(hwnd, dc);
          }
        } else {
          Redraw(hwnd);
        }
      }
      return 0;
    }
    case BM_SETSTYLE: {
      DWORD now = StyleOf(hwnd);
      // Only the type bits are replaced; alignment, BS_NOTIFY and the window style bits stay as
      // they were.
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((now & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (lParam) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      // The point (0, 0) lies inside a client area that is not empty, so this takes the same path
      // as a real click, including focus, check change and BN_CLICKED.
      SendMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
      SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      // The style decides which kind of image is accepted, and BS_BITMAP wins if both are set.
      // With neither style, want matches neither IMAGE_BITMAP nor IMAGE_ICON.
      DWORD want = (style & BS_BITMAP) ? IMAGE_BITMAP : (style & BS_ICON) ? IMAGE_ICON : 0xFFFFFFFFu;
      if (wParam != want) return 0;
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      s->imageType = wParam;
      Redraw(hwnd);
      // The previous handle goes back to the caller, who remains responsible for deleting it.
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return wParam == s->imageType ? reinterpret_cast<LRESULT>(s->image) : 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  Registrar() {
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all. The two redraw styles repaint
    // the whole button on a size change, since its layout is worked out from the client area.
    user::RegisterControl("Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
  }
} g_registrar;

}  // namespace
