// Menus inside plat_user: the menu bar's layout and painting in a window's non-client
// area (menubar.cpp) and the menu loop that tracks the bar and popup menus (menu_wnd.cpp).
#pragma once

#include <string>
#include <vector>

#include "user/dialog_menus.h"

namespace user::menus {

// An item as menus show it.
struct ShownItem {
  UINT id = 0;     // the command, or the submenu's handle for an item that opens one
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MF_HELP
  HMENU sub = nullptr;
  std::string text;  // with '&' and "\t"
  RECT rect{};       // popup: client coordinates; bar: window coordinates
};

std::vector<ShownItem> ReadItems(HMENU menu);
HFONT MenuFont();
bool Enabled(const ShownItem& it);
// Whether `ch` is the item's mnemonic (the character after a single '&').
bool IsMnemonic(const std::string& text, char ch);

// The bar's rectangle in window coordinates (empty when the window has no menu).
RECT BarRect(HWND hwnd);
// The bar's items laid out in window coordinates, left to right; MF_HELP items go to the
// right end. Items that do not fit on the one line are left out of hit tests.
std::vector<ShownItem> BarItems(HWND hwnd);
// Paints the bar (WM_NCPAINT), `selected` (an index, or -1) highlighted.
void PaintBar(HWND hwnd, int selected);

// The menu loop of a window's menu bar: by mouse from a press at `screen`, or by keys
// (Alt or F10: `key` 0 selects the first item; a character opens the item it is the
// mnemonic of). Runs in DefWindowProc's WM_SYSCOMMAND (SC_MOUSEMENU, SC_KEYMENU).
void TrackBarByMouse(HWND hwnd, POINT screen);
void TrackBarByKey(HWND hwnd, char key);
// The bar item the calling thread's menu loop has selected in hwnd's bar, or -1.
int TrackedBarItem(HWND hwnd);

}  // namespace user::menus
