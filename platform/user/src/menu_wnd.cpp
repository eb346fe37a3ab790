// A window's menu and popup menus. A top-level window's menu handle lives where a child
// keeps its id.
#include <wingdi.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "user/dialog_menus.h"
#include "win32/error.h"

#ifndef ERROR_POPUP_ALREADY_ACTIVE
#define ERROR_POPUP_ALREADY_ACTIVE 1446L
#endif

#ifndef ERROR_CHILD_WINDOW_MENU
#define ERROR_CHILD_WINDOW_MENU 1436L
#endif

HMENU WINAPI GetMenu(HWND hwnd) {
  if (!IsWindow(hwnd) || (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  return reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWLP_ID));
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) {
    SetLastError(ERROR_CHILD_WINDOW_MENU);
    return FALSE;
  }
  if (menu && !IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  SetWindowLongPtrA(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
  // The menu bar takes (or gives back) room at the top of the non-client area.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  if (!GetMenu(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// ---- Popup menus ----
//
// A popup menu is a window of ours (class #32768) that draws the items of an HMENU. While
// it is up, the tracking loop owns the thread's input: keys and mouse buttons go to the
// menu, everything else is dispatched as usual (timers keep running).

namespace {

struct PopupItem {
  UINT id = 0;
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
  std::string text;
  RECT rect{};  // client coordinates
};

struct Popup {
  HMENU menu = nullptr;
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<PopupItem> items;
  int selected = -1;
};

thread_local Popup* t_popup = nullptr;
thread_local bool t_endMenu = false;

constexpr int kItemHeight = 19;
constexpr int kSeparatorHeight = 9;
constexpr int kTextLeft = 20;

HFONT MenuFont() {
  static HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  return font;
}

std::vector<PopupItem> ReadItems(HMENU menu) {
  std::vector<PopupItem> items;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    PopupItem it;
    it.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    it.id = GetMenuItemID(menu, i);
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    it.text = text;
    items.push_back(it);
  }
  return items;
}

bool Selectable(const PopupItem& it) { return !(it.state & MF_SEPARATOR); }
bool Enabled(const PopupItem& it) { return !(it.state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)); }

// Lays the items out; returns the client size.
SIZE Layout(Popup& p) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = dc ? SelectObject(dc, MenuFont()) : nullptr;
  int width = 80, y = 0;
  for (PopupItem& it : p.items) {
    int h = (it.state & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    if (!(it.state & MF_SEPARATOR) && dc) {
      SIZE s{};
      std::string shown;
      for (char c : it.text)
        if (c != '&') shown += c == '\t' ? ' ' : c;
      GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &s);
      width = std::max<int>(width, s.cx + kTextLeft + 30);
    }
    it.rect = RECT{0, y, 0, y + h};
    y += h;
  }
  for (PopupItem& it : p.items) it.rect.right = width;
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  return SIZE{width, y};
}

void PaintPopup(HWND hwnd, Popup& p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < p.items.size(); ++i) {
    const PopupItem& it = p.items[i];
    RECT r = it.rect;
    if (it.state & MF_SEPARATOR) {
      RECT line{r.left + 1, r.top + 4, r.right - 1, r.top + 6};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool hot = static_cast<int>(i) == p.selected;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF color = (it.state & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT)
                     : hot                                   ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                             : GetSysColor(COLOR_MENUTEXT);
    SetTextColor(dc, color);
    if (it.state & MF_CHECKED) {
      RECT mark{r.left + 2, r.top, r.left + kTextLeft - 2, r.bottom};
      DrawTextA(dc, "v", 1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    std::string label = it.text, accel;
    size_t tab = label.find('\t');
    if (tab != std::string::npos) {
      accel = label.substr(tab + 1);
      label.resize(tab);
    }
    RECT tr{r.left + kTextLeft, r.top, r.right - 8, r.bottom};
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!accel.empty())
      DrawTextA(dc, accel.c_str(), static_cast<int>(accel.size()), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* p = reinterpret_cast<Popup*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT:
      if (p) {
        PaintPopup(hwnd, *p);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void EnsurePopupClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = WC_MENU_POPUP;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  });
}

void Select(Popup& p, int index) {
  if (index == p.selected) return;
  p.selected = index;
  InvalidateRect(p.hwnd, nullptr, TRUE);
  if (p.flags & TPM_NONOTIFY) return;
  if (index < 0) {
    SendMessageA(p.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return;
  }
  const PopupItem& it = p.items[static_cast<size_t>(index)];
  UINT f = (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) | MF_HILITE;
  WPARAM item = (it.state & MF_POPUP) ? static_cast<WPARAM>(index) : it.id;
  SendMessageA(p.owner, WM_MENUSELECT, MAKEWPARAM(item, f), reinterpret_cast<LPARAM>(p.menu));
}

void Step(Popup& p, int dir) {
  int n = static_cast<int>(p.items.size());
  if (!n) return;
  int i = p.selected;
  for (int k = 0; k < n; ++k) {
    i = (i < 0) ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
    if (Selectable(p.items[static_cast<size_t>(i)])) {
      Select(p, i);
      return;
    }
  }
}

int ItemAt(const Popup& p, POINT screen) {
  POINT c = screen;
  ScreenToClient(p.hwnd, &c);
  for (size_t i = 0; i < p.items.size(); ++i)
    if (PtInRect(&p.items[i].rect, c)) return static_cast<int>(i);
  return -1;
}

bool MnemonicOf(const std::string& text, char ch) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return up(text[i + 1]) == up(ch);
  }
  return false;
}

// Runs the tracking loop; the chosen command, or 0.
UINT Track(Popup& p) {
  UINT chosen = 0;
  bool done = false;
  SetCapture(p.hwnd);
  MSG m;
  while (!done && !t_endMenu && IsWindow(p.hwnd)) {
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        switch (m.wParam) {
          case VK_UP: Step(p, -1); break;
          case VK_DOWN: Step(p, 1); break;
          case VK_HOME: p.selected = -1; Step(p, 1); break;
          case VK_END: p.selected = -1; Step(p, -1); break;
          case VK_ESCAPE: done = true; break;
          case VK_MENU:
          case VK_F10: done = true; break;
          case VK_RETURN:
            if (p.selected >= 0 && Enabled(p.items[static_cast<size_t>(p.selected)])) {
              chosen = p.items[static_cast<size_t>(p.selected)].id;
              done = true;
            }
            break;
          default:
            TranslateMessage(&m);  // characters for mnemonics
            break;
        }
        break;
      case WM_CHAR:
      case WM_SYSCHAR: {
        int hit = -1, count = 0;
        for (size_t i = 0; i < p.items.size(); ++i)
          if (Selectable(p.items[i]) && MnemonicOf(p.items[i].text, static_cast<char>(m.wParam))) {
            if (hit < 0) hit = static_cast<int>(i);
            ++count;
          }
        if (hit >= 0) {
          Select(p, hit);
          if (count == 1 && Enabled(p.items[static_cast<size_t>(hit)])) {
            chosen = p.items[static_cast<size_t>(hit)].id;
            done = true;
          }
        }
        break;
      }
      case WM_KEYUP:
      case WM_SYSKEYUP:
        break;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE: {
        int i = ItemAt(p, m.pt);
        if (i >= 0 && Selectable(p.items[static_cast<size_t>(i)])) Select(p, i);
        break;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        if (ItemAt(p, m.pt) < 0) done = true;  // a click outside ends the menu
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_NCLBUTTONUP:
      case WM_NCRBUTTONUP: {
        bool right = m.message == WM_RBUTTONUP || m.message == WM_NCRBUTTONUP;
        if (right && !(p.flags & TPM_RIGHTBUTTON)) break;
        int i = ItemAt(p, m.pt);
        if (i >= 0 && Enabled(p.items[static_cast<size_t>(i)])) {
          chosen = p.items[static_cast<size_t>(i)].id;
          done = true;
        }
        break;
      }
      default:
        TranslateMessage(&m);
        DispatchMessageA(&m);
        break;
    }
  }
  if (GetCapture() == p.hwnd) ReleaseCapture();
  return chosen;
}

}  // namespace

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t_popup) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  EnsurePopupClass();
  bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  }
  Popup p;
  p.menu = menu;
  p.owner = owner;
  p.flags = flags;
  p.items = ReadItems(menu);  // after WM_INITMENUPOPUP, which may change them
  SIZE size = Layout(p);
  RECT frame{0, 0, size.cx, size.cy};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  if (flags & TPM_RIGHTALIGN) x -= w;
  else if (flags & TPM_CENTERALIGN) x -= w / 2;
  if (flags & TPM_BOTTOMALIGN) y -= h;
  else if (flags & TPM_VCENTERALIGN) y -= h / 2;
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
  p.hwnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_MENU_POPUP, "", WS_POPUP | WS_BORDER, x, y, w, h,
                           owner, nullptr, nullptr, nullptr);
  if (!p.hwnd) return FALSE;
  SetWindowLongPtrA(p.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&p));
  t_popup = &p;
  t_endMenu = false;
  ShowWindow(p.hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(p.hwnd);
  UINT chosen = Track(p);
  t_popup = nullptr;
  t_endMenu = false;
  DestroyWindow(p.hwnd);
  if (notify) {
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageA(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL WINAPI EndMenu() {
  if (!t_popup) return FALSE;
  t_endMenu = true;
  PostMessageA(t_popup->hwnd, WM_NULL, 0, 0);
  return TRUE;
}

BOOL WINAPI GetMenuItemRect(HWND, HMENU menu, UINT item, LPRECT rect) {
  if (!rect || !t_popup || t_popup->menu != menu || item >= t_popup->items.size()) return FALSE;
  *rect = t_popup->items[item].rect;
  MapWindowPoints(t_popup->hwnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
  return TRUE;
}

namespace user {
HWND ActivePopupMenuWindow() { return t_popup ? t_popup->hwnd : nullptr; }
}  // namespace user
