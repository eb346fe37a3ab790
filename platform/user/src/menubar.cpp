// The menu bar of a top-level window: its place below the caption, the layout of its
// items and its painting in the non-client area.
#include <wingdi.h>

#include <algorithm>

#include "internal.h"
#include "menu_internal.h"

namespace user::menus {
namespace {

// Measures and paints a window's one-line menu bar in window coordinates. BarRect gives the strip,
// BarItems places the items in it by text width, and PaintBar draws what BarItems placed, so
// drawing uses the same rectangles as the layout. BarRect takes the non-recursive WinLock, so none
// of the three may be called with it held.
constexpr int kItemPadding = 7;  // each side of a bar item's text

std::string Shown(const std::string& text) {
  std::string s;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone & is dropped and the first of a pair is kept, so "&File" measures as "File" and
    // "A&&B" as "A&B".
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    if (text[i] == '\t') break;
    s += text[i];
  }
  return s;
}

}  // namespace

RECT BarRect(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  if (!w || w->IsChild() || !w->id) return RECT{};
  RECT frame = NonClientInsets(w->style, w->exStyle & ~WS_EX_CLIENTEDGE, false);
  const int width = w->rect.right - w->rect.left;
  // A window narrower than its borders gets zero width, not a negative one.
  return RECT{frame.left, frame.top, std::max<int>(frame.left, width - frame.right),
              frame.top + GetSystemMetrics(SM_CYMENU)};
}

std::vector<ShownItem> BarItems(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  if (!menu) return {};
  std::vector<ShownItem> items = ReadItems(menu);
  const RECT bar = BarRect(hwnd);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int x = bar.left;
  size_t help = items.size();  // the first MF_HELP item: it and the rest go right
  for (size_t i = 0; i < items.size(); ++i) {
    if ((items[i].state & MF_HELP) && help == items.size()) help = i;
    std::string s = Shown(items[i].text);
    SIZE size{};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    items[i].rect = RECT{x, bar.top, x + size.cx + 2 * kItemPadding, bar.bottom};
    x = items[i].rect.right;
  }
  if (help < items.size()) {
    // With the bar ending at 200 and the last item at 120, the items from help on move right by
    // 80.
    const int shift = bar.right - items.back().rect.right;
    if (shift > 0)
      for (size_t i = help; i < items.size(); ++i) OffsetRect(&items[i].rect, shift, 0);
  }
  // Hidden items keep their slot with an empty rectangle, so indexes still match the menu and
  // PaintBar's selected.
  for (ShownItem& it : items)
    if (it.rect.right > bar.right) it.rect = RECT{};  // beyond the one line
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return items;
}

void PaintBar(HWND hwnd, int selected) {
  const RECT bar = BarRect(hwnd);
  if (bar.bottom <= bar.top) return;
  std::vector<ShownItem> items = BarItems(hwnd);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < items.size(); ++i) {
    const ShownItem& it = items[i];
    if (it.rect.right <= it.rect.left) continue;
    RECT r = it.rect;
    const bool hot = static_cast<int>(i) == selected;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(!Enabled(it) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    // The & stays in, since DrawTextA turns it into the underline.
    std::string label = it.text.substr(0, it.text.find('\t'));
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

}  // namespace user::menus
