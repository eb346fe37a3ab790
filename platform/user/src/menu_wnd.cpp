// A window's menu, popup menus and the menu loop. A top-level window's menu handle lives
// where a child keeps its id.
#include <wingdi.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "menu_internal.h"
#include "user/dialog_menus.h"
#include "win32/error.h"
#include "win32/msgbox.h"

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
  // The style check above matters here: in a child window this same slot is its control id, which
  // storing a menu would overwrite.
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
  return user::RedrawFrame(hwnd);
}

// ---- The menu loop ----
//
// A popup menu is a window of ours (class #32768) that draws the items of an HMENU; a
// menu bar is drawn in its window's non-client area (menubar.cpp). While a menu is up,
// the loop below owns the thread's input: keys and mouse buttons go to the menu,
// everything else is dispatched as usual (timers keep running). Open popups form a chain:
// the bar's (or TrackPopupMenu's) popup, then each cascading submenu.

namespace user::menus {

std::vector<ShownItem> ReadItems(HMENU menu) {
  std::vector<ShownItem> items;
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    ShownItem it;
    char text[256] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    it.id = info.wID;
    it.sub = info.hSubMenu;
    // Type and state bits are merged into one word so that later code can test a single mask.
    // MF_POPUP is derived from the submenu handle.
    it.state = info.fType | info.fState | (info.hSubMenu ? MF_POPUP : 0u);
    if (!(it.state & MF_SEPARATOR)) it.text = text;
    items.push_back(it);
  }
  return items;
}

HFONT MenuFont() {
  // Created once and shared by every menu, so callers select it but must not delete it. The
  // negative height asks for 11 units of character height, not cell height.
  static HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  return font;
}

// A separator counts as disabled, which is what keeps Choose from ending the loop with one.
bool Enabled(const ShownItem& it) { return !(it.state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)); }

// Only the first single '&' counts, and "&&" is stepped over as a literal: in "Cut && &Paste" the
// mnemonic is P. Case is ignored for ASCII letters alone, and a trailing '&' marks nothing.
bool IsMnemonic(const std::string& text, char ch) {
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

}  // namespace user::menus

namespace {

using user::menus::Enabled;
using user::menus::ShownItem;

// One open popup. Its window keeps a raw pointer to this object in GWLP_USERDATA, so the object
// must stay at one address and outlive the window; Loop therefore holds it by unique_ptr.
// `selected` indexes `items`, with -1 for none.
struct Popup {
  HMENU menu = nullptr;
  HWND hwnd = nullptr;
  std::vector<ShownItem> items;
  int selected = -1;
};

// State of one run of the menu loop, living on the stack of TrackPopupMenuEx or TrackBar. A null
// `bar` tells the rest of the code that the loop tracks a free-standing popup. The input handlers
// only change this state and set `done`; Run notices that on its next turn.
struct Loop {
  HWND owner = nullptr;
  UINT flags = 0;  // TPM_ flags (TrackPopupMenu)
  bool notify = true;
  // The menu bar, when the loop runs for one.
  HMENU bar = nullptr;
  std::vector<ShownItem> barItems;  // rectangles in screen coordinates
  int barSelected = -1;
  std::vector<std::unique_ptr<Popup>> popups;  // open, outermost first
  // Command id of the picked item; 0 means that the menu ended without a choice.
  UINT chosen = 0;
  bool done = false;
};

// The loop running on this thread, or null. It makes a second loop on the same thread refusable
// and lets EndMenu and the query functions find the open popups.
thread_local Loop* t_loop = nullptr;
thread_local bool t_endMenu = false;

constexpr int kItemHeight = 19;
constexpr int kSeparatorHeight = 9;
constexpr int kTextLeft = 20;
constexpr int kArrowWidth = 16;

// Greyed items can be highlighted, by key or mouse, though Choose and the submenu code refuse to
// act on them.
bool Selectable(const ShownItem& it) { return !(it.state & MF_SEPARATOR); }

// Lays the items out; returns the client size.
SIZE Layout(Popup& p) {
  // The popup's window does not exist yet, so text is measured on a screen DC. Without a DC the
  // width stays at its minimum of 80.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = dc ? SelectObject(dc, user::menus::MenuFont()) : nullptr;
  int width = 80, y = 0;
  for (ShownItem& it : p.items) {
    int h = (it.state & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    if (!(it.state & MF_SEPARATOR) && dc) {
      SIZE s{};
      std::string shown;
      // Text is measured as displayed: "&Open\tCtrl+O" counts as "Open Ctrl+O", with a space in
      // place of the tab. If that is 100 wide, the popup needs 100 + 20 + 14 + 16 = 150.
      for (char c : it.text)
        if (c != '&') shown += c == '\t' ? ' ' : c;
      GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &s);
      width = std::max<int>(width, s.cx + kTextLeft + 14 + kArrowWidth);
    }
    it.rect = RECT{0, y, 0, y + h};
    // Rows stack without gaps: item, separator, item gives tops 0, 19 and 28 and a total height of
    // 47.
    y += h;
  }
  // The width is known only after the last item is measured. Every row gets all of it, so that the
  // highlight and the hit test span the popup.
  for (ShownItem& it : p.items) it.rect.right = width;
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
  HGDIOBJ old = SelectObject(dc, user::menus::MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < p.items.size(); ++i) {
    const ShownItem& it = p.items[i];
    RECT r = it.rect;
    if (it.state & MF_SEPARATOR) {
      RECT line{r.left + 1, r.top + 4, r.right - 1, r.top + 6};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool hot = static_cast<int>(i) == p.selected;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Disabled wins over highlighted: a greyed item under the selection keeps grey text on the
    // highlight colour.
    COLORREF color = !Enabled(it) ? GetSysColor(COLOR_GRAYTEXT)
                     : hot        ? GetSysColor(COLOR_HIGHLIGHTTEXT)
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
    // Label and accelerator share this rectangle, one drawn from the left and the other from the
    // right, so accelerators line up just before the arrow column.
    RECT tr{r.left + kTextLeft, r.top, r.right - kArrowWidth, r.bottom};
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!accel.empty())
      DrawTextA(dc, accel.c_str(), static_cast<int>(accel.size()), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    if (it.state & MF_POPUP) {
      // The arrow of an item that opens a submenu: a small solid triangle.
      HPEN pen = CreatePen(PS_SOLID, 1, color);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      const int x = r.right - 10, y = (r.top + r.bottom) / 2;
      // LineTo leaves out its end point, so the four columns are 7, 5, 3 and 1 pixels tall,
      // narrowing to the right.
      for (int k = 0; k < 4; ++k) {
        MoveToEx(dc, x + k, y - 3 + k, nullptr);
        LineTo(dc, x + k, y + 4 - k);
      }
      // The pen has to be out of the DC before it is deleted.
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until OpenPopup stores the pointer, so messages sent during window creation go to the
  // default procedure.
  auto* p = reinterpret_cast<Popup*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT:
      if (p) {
        PaintPopup(hwnd, *p);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      // A click on the popup must not take activation away from the owner window.
      return MA_NOACTIVATE;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void EnsurePopupClass() {
  static std::once_flag once;
  // Threads may open their first menus at the same time; call_once lets one register the class
  // while the others wait.
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = WC_MENU_POPUP;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  });
}

void SendMenuSelect(Loop& l, HMENU menu, const ShownItem& it, int index, bool mouse) {
  if (!l.notify) return;
  UINT f = (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HELP)) | MF_HILITE |
           (mouse ? MF_MOUSESELECT : 0u);
  // An item that opens a submenu is reported by its index, since its `id` holds the submenu's
  // handle, which need not fit the 16 bits of the low word.
  WPARAM item = (it.state & MF_POPUP) ? static_cast<WPARAM>(index) : it.id;
  SendMessageA(l.owner, WM_MENUSELECT, MAKEWPARAM(item, f), reinterpret_cast<LPARAM>(menu));
}

void Select(Loop& l, Popup& p, int index, bool mouse) {
  if (index == p.selected) return;
  p.selected = index;
  InvalidateRect(p.hwnd, nullptr, TRUE);
  // Clearing the selection (-1) repaints but sends no WM_MENUSELECT; RunLoop sends the closing
  // one.
  if (index >= 0) SendMenuSelect(l, p.menu, p.items[static_cast<size_t>(index)], index, mouse);
}

void SelectBar(Loop& l, int index, bool mouse) {
  if (index == l.barSelected) return;
  l.barSelected = index;
  // The bar lies in the non-client area, which InvalidateRect does not cover, so it is painted
  // directly. `barSelected` is set first so that TrackedBarItem already answers with the new
  // index.
  user::menus::PaintBar(l.owner, index);
  if (index >= 0) SendMenuSelect(l, l.bar, l.barItems[static_cast<size_t>(index)], index, mouse);
}

// Closes the open popups deeper than `keep` of them.
void CloseDeeper(Loop& l, size_t keep) {
  while (l.popups.size() > keep) {
    // The popup leaves the chain before its window is destroyed, so code run by the messages below
    // no longer finds it there. The local pointer keeps the object alive meanwhile, because
    // PopupProc may still read it.
    std::unique_ptr<Popup> p = std::move(l.popups.back());
    l.popups.pop_back();
    if (GetCapture() == p->hwnd) ReleaseCapture();
    DestroyWindow(p->hwnd);
    if (l.notify) SendMessageA(l.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(p->menu), 0);
  }
  // Capture passes to the innermost popup left or, with none, to the owner of a menu bar. A
  // free-standing menu with no popup left needs no capture.
  HWND grab = l.popups.empty() ? (l.bar ? l.owner : nullptr) : l.popups.back()->hwnd;
  if (grab && GetCapture() != grab) SetCapture(grab);
}

// Opens `menu` (item `index` of its parent) with its top-left near (x, y) on the screen;
// `alignRight` is the x its right edge goes back to when it would leave the screen.
bool OpenPopup(Loop& l, HMENU menu, int index, int x, int y, int alignRight) {
  if (l.notify) SendMessageA(l.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
  auto p = std::make_unique<Popup>();
  p->menu = menu;
  p->items = user::menus::ReadItems(menu);  // after WM_INITMENUPOPUP, which may change them
  SIZE size = Layout(*p);
  RECT frame{0, 0, size.cx, size.cy};
  // Layout gave the client size; this adds the border, and the styles must match those passed to
  // CreateWindowExA below.
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // The flags apply to the first popup only; a submenu's position was worked out from its parent
  // item. With TPM_RIGHTALIGN, x = 300 and w = 120 the popup starts at 180.
  if (l.popups.empty() && !l.bar) {  // TrackPopupMenu's alignment flags
    if (l.flags & TPM_RIGHTALIGN) x -= w;
    else if (l.flags & TPM_CENTERALIGN) x -= w / 2;
    if (l.flags & TPM_BOTTOMALIGN) y -= h;
    else if (l.flags & TPM_VCENTERALIGN) y -= h / 2;
  }
  // On a screen 1024 wide, a parent from 900 to 1000 asks for its submenu at x = 997. With w = 150
  // that would end at 1147, so the submenu goes to the parent's left instead: 903 - 150 = 753.
  if (x + w > GetSystemMetrics(SM_CXSCREEN)) x = alignRight - w;
  // The outer max wins, so a popup larger than the screen starts at 0 and keeps its first items
  // visible.
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
  p->hwnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_MENU_POPUP, "", WS_POPUP | WS_BORDER, x, y, w, h,
                            l.owner, nullptr, nullptr, nullptr);
  if (!p->hwnd) return false;
  // This must come before the window is shown, or the first WM_PAINT would find no Popup to draw.
  // The pointer stays good after the push_back below, which moves only the unique_ptr.
  SetWindowLongPtrA(p->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p.get()));
  ShowWindow(p->hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(p->hwnd);
  // With the capture on the innermost popup, presses and moves outside it still reach this
  // thread's loop.
  SetCapture(p->hwnd);
  l.popups.push_back(std::move(p));
  return true;
}

// Opens the submenu of the innermost popup's selected item, if it has one.
bool OpenSelectedSubmenu(Loop& l, bool selectFirst);

void Step(Loop& l, Popup& p, int dir) {
  int n = static_cast<int>(p.items.size());
  if (!n) return;
  int i = p.selected;
  for (int k = 0; k < n; ++k) {
    // Adding n keeps the remainder from going negative: from item 0 of 4, one step up is (0 - 1 +
    // 4) % 4 = 3. With nothing selected the walk enters at the first or last item. It makes at
    // most n tries, so a menu of separators alone leaves the selection as it was.
    i = (i < 0) ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
    if (Selectable(p.items[static_cast<size_t>(i)])) {
      Select(l, p, i, false);
      return;
    }
  }
}

// Opens the popup of bar item `index` (selecting it); false when the item has none.
bool OpenBarItem(Loop& l, int index, bool selectFirst, bool mouse) {
  // The old popups go first: OpenPopup appends to the chain, and the new popup must become its
  // outermost one.
  CloseDeeper(l, 0);
  SelectBar(l, index, mouse);
  const ShownItem& it = l.barItems[static_cast<size_t>(index)];
  // Callers pass an item that gives false on to Choose, which in turn ignores a disabled one.
  if (!(it.state & MF_POPUP) || !Enabled(it)) return false;
  if (!OpenPopup(l, it.sub, index, it.rect.left, it.rect.bottom, it.rect.right)) return false;
  if (selectFirst) Step(l, *l.popups.back(), 1);
  return true;
}

bool OpenSelectedSubmenu(Loop& l, bool selectFirst) {
  if (l.popups.empty()) return false;
  // This reference survives the push_back inside OpenPopup because the vector holds pointers.
  // Afterwards, however, `l.popups.back()` is the new submenu and no longer `p`.
  Popup& p = *l.popups.back();
  if (p.selected < 0) return false;
  const ShownItem& it = p.items[static_cast<size_t>(p.selected)];
  if (!(it.state & MF_POPUP) || !Enabled(it)) return false;
  RECT r = it.rect;
  MapWindowPoints(p.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT wr;
  GetWindowRect(p.hwnd, &wr);
  if (!OpenPopup(l, it.sub, p.selected, wr.right - 3, r.top - 1, wr.left + 3)) return false;
  if (selectFirst) Step(l, *l.popups.back(), 1);
  return true;
}

// Only records the choice. The command goes out after RunLoop has closed the popups and sent its
// notifications.
void Choose(Loop& l, const ShownItem& it) {
  if (!Enabled(it)) return;
  l.chosen = it.id;
  l.done = true;
}

// The popup level (index into l.popups) and item under a screen point; level -1 is none.
int PopupAt(const Loop& l, POINT screen, int* item) {
  // Searched from the innermost outwards, since a submenu overlaps its parent's edge. A point on a
  // popup's border gives its level with item -1, so it does not count as outside the menu.
  for (size_t k = l.popups.size(); k-- > 0;) {
    const Popup& p = *l.popups[k];
    RECT wr;
    GetWindowRect(p.hwnd, &wr);
    if (!PtInRect(&wr, screen)) continue;
    POINT c = screen;
    ScreenToClient(p.hwnd, &c);
    *item = -1;
    for (size_t i = 0; i < p.items.size(); ++i)
      if (PtInRect(&p.items[i].rect, c)) *item = static_cast<int>(i);
    return static_cast<int>(k);
  }
  return -1;
}

int BarItemAt(const Loop& l, POINT screen) {
  // PtInRect is false for an empty rectangle, so bar items without a place are not hit.
  for (size_t i = 0; i < l.barItems.size(); ++i)
    if (PtInRect(&l.barItems[i].rect, screen)) return static_cast<int>(i);
  return -1;
}

void OnKey(Loop& l, MSG& m) {
  Popup* p = l.popups.empty() ? nullptr : l.popups.back().get();
  const int barCount = static_cast<int>(l.barItems.size());
  switch (m.wParam) {
    case VK_UP:
    case VK_DOWN:
      if (p) Step(l, *p, m.wParam == VK_UP ? -1 : 1);
      else if (l.barSelected >= 0) OpenBarItem(l, l.barSelected, true, false);
      break;
    case VK_HOME:
    case VK_END:
      if (p) {
        // Clearing the selection makes Step enter from the end: Home finds the first selectable
        // item and End the last.
        p->selected = -1;
        Step(l, *p, m.wParam == VK_HOME ? 1 : -1);
      }
      break;
    case VK_RIGHT:
      // Right first tries to go deeper. Failing that, it moves along the bar, wrapping from item 2
      // of 3 to item 0, and drops the neighbour only if a popup was open.
      if (OpenSelectedSubmenu(l, true)) break;
      if (l.bar && barCount) {
        const bool dropped = !l.popups.empty();
        const int next = (l.barSelected + 1) % barCount;
        if (dropped) OpenBarItem(l, next, true, false);
        else SelectBar(l, next, false);
      }
      break;
    case VK_LEFT:
      // In a cascade, Left closes just the innermost submenu. From the bar's own popup it moves to
      // the previous bar item, where adding barCount wraps 0 of 3 to 2.
      if (l.popups.size() > 1) {
        CloseDeeper(l, l.popups.size() - 1);
      } else if (l.bar && barCount) {
        const bool dropped = !l.popups.empty();
        const int prev = (l.barSelected - 1 + barCount) % barCount;
        if (dropped) OpenBarItem(l, prev, true, false);
        else SelectBar(l, prev, false);
      }
      break;
    case VK_ESCAPE:
      // One level at a time: a popup of the bar goes back to the bar's selection.
      if (l.popups.size() > 1 || (l.bar && !l.popups.empty())) CloseDeeper(l, l.popups.size() - 1);
      else l.done = true;
      break;
    case VK_MENU:
    case VK_F10:
      l.done = true;
      break;
    case VK_RETURN:
      if (p) {
        // Opening is tried first, so an item with a submenu opens it and Choose gets the plain
        // ones.
        if (p->selected >= 0 && !OpenSelectedSubmenu(l, true)) Choose(l, p->items[static_cast<size_t>(p->selected)]);
      } else if (l.barSelected >= 0 && !OpenBarItem(l, l.barSelected, true, false)) {
        Choose(l, l.barItems[static_cast<size_t>(l.barSelected)]);
      }
      break;
    default:
      TranslateMessage(&m);  // characters for mnemonics
      break;
  }
}

void OnChar(Loop& l, char ch) {
  if (!l.popups.empty()) {
    Popup& p = *l.popups.back();
    // A mnemonic acts at once only when a single item has it. If two items share "S", the first is
    // merely selected and the user confirms with Enter.
    int hit = -1, count = 0;
    for (size_t i = 0; i < p.items.size(); ++i)
      if (Selectable(p.items[i]) && user::menus::IsMnemonic(p.items[i].text, ch)) {
        if (hit < 0) hit = static_cast<int>(i);
        ++count;
      }
    if (hit < 0) return;
    Select(l, p, hit, false);
    if (count == 1 && !OpenSelectedSubmenu(l, true)) Choose(l, p.items[static_cast<size_t>(hit)]);
    return;
  }
  for (size_t i = 0; i < l.barItems.size(); ++i) {
    if (!user::menus::IsMnemonic(l.barItems[i].text, ch)) continue;
    if (!OpenBarItem(l, static_cast<int>(i), true, false)) Choose(l, l.barItems[i]);
    return;
  }
}

void OnMouse(Loop& l, const MSG& m) {
  int item = -1;
  const int level = PopupAt(l, m.pt, &item);
  // The bar is consulted only when no popup is under the pointer, because a popup may lie over it.
  const int barItem = level < 0 ? BarItemAt(l, m.pt) : -1;
  switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (level >= 0) {
        Popup& p = *l.popups[static_cast<size_t>(level)];
        if (item >= 0 && Selectable(p.items[static_cast<size_t>(item)])) {
          if (item != p.selected || l.popups.size() > static_cast<size_t>(level) + 1) {
            // Deeper popups must close first: OpenSelectedSubmenu works on the innermost popup,
            // which has to be the one under the pointer.
            CloseDeeper(l, static_cast<size_t>(level) + 1);
            Select(l, p, item, true);
            OpenSelectedSubmenu(l, false);
          }
        }
      } else if (barItem >= 0 && !l.popups.empty() && barItem != l.barSelected) {
        OpenBarItem(l, barItem, false, true);  // sliding along a dropped bar
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      // A press on a popup does nothing; the release chooses, so pressing on the bar, dragging and
      // letting go over an item works too.
      if (level >= 0) break;
      if (barItem >= 0) {
        // A press on the dropped item closes the menu; on another, drops that one.
        if (barItem == l.barSelected && !l.popups.empty()) l.done = true;
        else OpenBarItem(l, barItem, false, true);
        break;
      }
      l.done = true;  // a click outside ends the menu
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP: {
      const bool right = m.message == WM_RBUTTONUP || m.message == WM_NCRBUTTONUP;
      // In a free-standing popup the right button chooses only if the caller passed
      // TPM_RIGHTBUTTON; a bar's menus accept either button.
      if (right && !l.bar && !(l.flags & TPM_RIGHTBUTTON)) break;
      if (level >= 0 && item >= 0) {
        const ShownItem& it = l.popups[static_cast<size_t>(level)]->items[static_cast<size_t>(item)];
        // Releasing over an item with a submenu leaves the submenu open. A release over nothing is
        // ignored, so the click that dropped a menu does not close it again.
        if (!(it.state & MF_POPUP)) Choose(l, it);
      } else if (barItem >= 0 && !(l.barItems[static_cast<size_t>(barItem)].state & MF_POPUP)) {
        Choose(l, l.barItems[static_cast<size_t>(barItem)]);
      }
      break;
    }
    default:
      break;
  }
}

void Run(Loop& l) {
  MSG m;
  // The owner is checked on each turn because a message dispatched below may destroy it.
  while (!l.done && !t_endMenu && IsWindow(l.owner)) {
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // GetMessageA has consumed the WM_QUIT, so it is posted again for the caller's own message
      // loop to see.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        OnKey(l, m);
        break;
      case WM_CHAR:
      case WM_SYSCHAR:
        OnChar(l, static_cast<char>(m.wParam));
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        // Releases are swallowed like the presses, so the focus window does not get half of a
        // keystroke that the menu used.
        break;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_NCLBUTTONUP:
      case WM_NCRBUTTONUP:
        OnMouse(l, m);
        break;
      default:
        TranslateMessage(&m);
        DispatchMessageA(&m);
        break;
    }
  }
}

// Runs a loop from its start to its end, with the notifications around it.
UINT RunLoop(Loop& l, HMENU initMenu, const std::function<bool()>& open) {
  // Set before the first notification, so an owner that tries to open another menu from its
  // handler is refused. Clearing the flag next keeps an earlier EndMenu from stopping this run.
  t_loop = &l;
  t_endMenu = false;
  if (l.notify) {
    SendMessageA(l.owner, WM_ENTERMENULOOP, l.bar ? FALSE : TRUE, 0);
    SendMessageA(l.owner, WM_INITMENU, reinterpret_cast<WPARAM>(initMenu), 0);
  }
  if (l.bar) {
    l.barItems = user::menus::BarItems(l.owner);  // after WM_INITMENU, which may change them
    POINT origin{0, 0};
    RECT wr;
    GetWindowRect(l.owner, &wr);
    origin = POINT{wr.left, wr.top};
    // BarItems works in window coordinates and the mouse code in screen ones: with the window at
    // (100, 50), an item at x = 10 moves to 110. Items without a place keep their empty rectangle.
    for (ShownItem& it : l.barItems)
      if (it.rect.right > it.rect.left) OffsetRect(&it.rect, origin.x, origin.y);
    // Taken before `open`, so the loop gets the mouse even when a key only selects a bar item and
    // no popup exists.
    SetCapture(l.owner);
  }
  // If `open` fails the loop is skipped, but all the cleanup below still runs and `chosen` is
  // still returned.
  if (open()) Run(l);
  if (l.bar) {
    CloseDeeper(l, 0);
  } else {
    // Cascades close as usual; the tracked popup's WM_UNINITMENUPOPUP ends the loop below.
    CloseDeeper(l, std::min<size_t>(l.popups.size(), 1));
    const bool notify = l.notify;
    // Muted so that CloseDeeper does not send the outermost popup's WM_UNINITMENUPOPUP now, as it
    // is sent once near the end.
    l.notify = false;
    CloseDeeper(l, 0);
    l.notify = notify;
  }
  // CloseDeeper has handed the capture back to the bar's owner, so it is given up here.
  if (GetCapture() == l.owner && l.bar) ReleaseCapture();
  if (l.bar) {
    l.barSelected = -1;
    user::menus::PaintBar(l.owner, -1);
  }
  // Cleared before the final messages, so a handler of those may start a new menu.
  t_loop = nullptr;
  t_endMenu = false;
  // An Alt that ended the loop is no menu key when it is released.
  user::ThisQueue()->altAlone = false;
  if (l.notify) {
    // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed.
    SendMessageA(l.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    if (!l.bar) SendMessageA(l.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(initMenu), 0);
    SendMessageA(l.owner, WM_EXITMENULOOP, l.bar ? FALSE : TRUE, 0);
  }
  return l.chosen;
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
  if (t_loop) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  EnsurePopupClass();
  Loop l;
  l.owner = owner;
  l.flags = flags;
  l.notify = !(flags & TPM_NONOTIFY);
  bool opened = false;
  // `opened` is kept apart from the result because 0 is also what a cancelled menu returns.
  UINT chosen = RunLoop(l, menu, [&] { return opened = OpenPopup(l, menu, 0, x, y, x); });
  if (!opened) return FALSE;
  // The caller gets the id directly and no WM_COMMAND is posted; 0 then means cancelled.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // Posted, not sent, so the owner handles the command after this call has returned.
  if (chosen) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL WINAPI EndMenu() {
  if (!t_loop) return FALSE;
  t_endMenu = true;
  // Run may be blocked in GetMessageA; this empty message wakes it so that it tests t_endMenu
  // again.
  PostMessageA(t_loop->owner, WM_NULL, 0, 0);
  return TRUE;
}

BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect) {
  if (!rect) return FALSE;
  // Bar items are laid out on request, so this branch works with no menu loop running. An item
  // with an empty rectangle has no place on the bar and gives FALSE.
  if (hwnd && GetMenu(hwnd) == menu && menu) {  // an item of the window's menu bar
    std::vector<ShownItem> items = user::menus::BarItems(hwnd);
    if (item >= items.size() || items[item].rect.right <= items[item].rect.left) return FALSE;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    *rect = items[item].rect;
    OffsetRect(rect, wr.left, wr.top);
    return TRUE;
  }
  if (!t_loop) return FALSE;
  // A popup's items have positions only while it is open, so just the chain of this thread's loop
  // is searched.
  for (const auto& p : t_loop->popups) {
    if (p->menu != menu || item >= p->items.size()) continue;
    *rect = p->items[item].rect;
    MapWindowPoints(p->hwnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
    return TRUE;
  }
  return FALSE;
}

namespace user {
// The innermost popup; null while only the bar is selected and nothing has dropped.
HWND ActivePopupMenuWindow() { return t_loop && !t_loop->popups.empty() ? t_loop->popups.back()->hwnd : nullptr; }
HMENU ActivePopupMenu() { return t_loop && !t_loop->popups.empty() ? t_loop->popups.back()->menu : nullptr; }
}  // namespace user

namespace user::menus {

namespace {
// Runs the loop for a window's bar. `open` makes the first selection once RunLoop has filled
// `barItems`, and its result decides whether input is then tracked. Nothing happens without a menu
// or while this thread is already in a loop.
void TrackBar(HWND hwnd, const std::function<bool(Loop&)>& open) {
  HMENU bar = GetMenu(hwnd);
  if (!bar || t_loop) return;
  EnsurePopupClass();
  Loop l;
  l.owner = hwnd;
  l.bar = bar;
  UINT chosen = RunLoop(l, bar, [&] { return open(l); });
  if (chosen) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}
}  // namespace

int TrackedBarItem(HWND hwnd) { return t_loop && t_loop->bar && t_loop->owner == hwnd ? t_loop->barSelected : -1; }

void TrackBarByMouse(HWND hwnd, POINT screen) {
  TrackBar(hwnd, [&](Loop& l) {
    const int i = BarItemAt(l, screen);
    if (i < 0) return false;
    // The result is ignored on purpose of tracking: an item without a submenu still needs the
    // loop, which chooses it when the button is released over it.
    OpenBarItem(l, i, false, true);
    return true;
  });
}

void TrackBarByKey(HWND hwnd, char key) {
  TrackBar(hwnd, [&](Loop& l) {
    if (l.barItems.empty()) return false;
    if (!key) {
      // Alt or F10 alone highlights the first item without dropping it; the arrow keys or Enter go
      // on from there.
      SelectBar(l, 0, false);
      return true;
    }
    for (size_t i = 0; i < l.barItems.size(); ++i) {
      if (!IsMnemonic(l.barItems[i].text, key)) continue;
      if (!OpenBarItem(l, static_cast<int>(i), true, false)) {
        Choose(l, l.barItems[i]);
        // False skips the loop, yet RunLoop still returns the id Choose stored, so TrackBar posts
        // the command.
        return false;
      }
      return true;
    }
    MessageBeep(0);  // no item answers that key
    return false;
  });
}

}  // namespace user::menus
