// The "SysTabControl32" class: a row of tabs (or buttons with TCS_BUTTONS) above a
// display area. Tabs that do not fit stack into rows with TCS_MULTILINE (the selected
// row moves next to the display area, and full rows are stretched to the width), or
// scroll in one row with a pair of arrows (an up-down child). The mouse and the Left/
// Right keys select a tab, asking the parent first with TCN_SELCHANGING (a non-zero
// answer keeps the selection) and telling it after with TCN_SELCHANGE; TCM_SETCURSEL
// notifies nobody. TCM_ADJUSTRECT converts between the window and its display area.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/cc_tab.h"
#include "user/cc_updown.h"

namespace {

using user::StateOf;
using user::StyleOf;

constexpr int kPadX = 6;        // text to tab side
constexpr int kPadY = 3;        // text to tab top
constexpr int kSelOffset = 2;   // how much larger the selected tab is drawn
constexpr int kFrame = 2;       // the display area's edge
constexpr int kDisplayPad = 2;  // inside the edge
constexpr int kScrollerId = 1;

// What the owner stores per tab. CopyIn and CopyOut move these fields to and from a TCITEMA,
// touching only those its mask names.
struct Item {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// One per window, from WM_NCCREATE to WM_NCDESTROY. sel and focus are indexes into items or -1,
// and inserting or deleting must shift both. They can differ: TCM_SETCURFOCUS moves only focus on
// buttons, and deleting the selected tab clears sel but keeps a focus. A fixedWidth or fixedHeight
// of 0 means that no size was set.
struct Tab {
  std::vector<Item> items;
  int sel = -1;
  int focus = -1;
  int firstVisible = 0;  // single row: the leftmost tab shown
  HANDLE imageList = nullptr;
  int fixedWidth = 0;
  int fixedHeight = 0;
  int padX = kPadX;
  int padY = kPadY;
  HWND scroller = nullptr;
};

// Where each tab lies: its row (0 = the one next to the display area) and its extent
// along the row, before any scrolling.
struct Placed {
  int row;
  int left;
  int right;
};

// A snapshot that Compute builds anew for each use and nobody stores, so it cannot go stale when
// tabs, font, style or window size change. items runs parallel to Tab::items, which lets both be
// indexed alike.
struct Layout {
  std::vector<Placed> items;
  int rows = 1;
  int tabHeight = 0;
  int scrollerWidth = 0;  // single row: the arrows are shown
};

user::SpyTexts g_spy;

void UpdateSpy(HWND hwnd, const Tab* t) {
  std::string s = "items=";
  for (size_t i = 0; i < t->items.size(); ++i) {
    if (i) s += ',';
    s += user::SpyQuote(t->items[i].text);
  }
  s += " sel=" + std::to_string(t->sel);
  g_spy.Set(hwnd, s);
}

bool Bottom(HWND hwnd) { return (StyleOf(hwnd) & TCS_BOTTOM) != 0; }
bool Buttons(HWND hwnd) { return (StyleOf(hwnd) & TCS_BUTTONS) != 0; }

// Measures each tab, then places them from left to right, either wrapped into rows or in one row
// that may run past the window. Scrolling is left out; ItemRect applies it. Painting, hit testing
// and the rectangle messages all start from this result, so they agree on where tabs lie.
Layout Compute(HWND hwnd, const Tab* t) {
  Layout l;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HDC dc = GetDC(hwnd);
  user::cc::FontScope font(hwnd, dc);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // padY enters once, above the text, while padX below counts for both sides. A text height of 13
  // with the default padding gives 13 + 2 + 3 = 18.
  l.tabHeight = t->fixedHeight ? t->fixedHeight : tm.tmHeight + kSelOffset + t->padY;
  DWORD style = StyleOf(hwnd);
  std::vector<int> widths;
  for (const Item& it : t->items) {
    int w;
    if (style & TCS_FIXEDWIDTH) {
      w = t->fixedWidth ? t->fixedWidth : 96;
    } else {
      SIZE sz{0, 0};
      GetTextExtentPoint32A(dc, it.text.c_str(), static_cast<int>(it.text.size()), &sz);
      w = sz.cx + 2 * t->padX;
    }
    widths.push_back(w);
  }
  ReleaseDC(hwnd, dc);
  // Room for the selected tab's enlargement is kept at both ends. The minimum of 1 keeps the width
  // positive in a window that is still tiny or has no size.
  int avail = std::max(static_cast<int>(rc.right) - 2 * kSelOffset, 1);
  int x = kSelOffset;
  if (style & TCS_MULTILINE) {
    // Rows in order of the tabs; row numbers count up from the first row laid out.
    std::vector<std::vector<size_t>> rows(1);
    for (size_t i = 0; i < widths.size(); ++i) {
      // A tab wider than the whole row still gets a row of its own: without the check for an empty
      // row, an oversized first tab would leave a blank row before it.
      if (x + widths[i] > kSelOffset + avail && !rows.back().empty()) {
        rows.emplace_back();
        x = kSelOffset;
      }
      rows.back().push_back(i);
      x += widths[i];
    }
    l.rows = static_cast<int>(rows.size());
    l.items.resize(widths.size());
    // Without a selection this stays 0 and the rows are not rotated.
    int selRow = 0;
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t i : rows[r])
        if (static_cast<int>(i) == t->sel) selRow = static_cast<int>(r);
    for (size_t r = 0; r < rows.size(); ++r) {
      int used = 0;
      for (size_t i : rows[r]) used += widths[i];
      // Only wrapped rows are stretched; a single row keeps its natural widths.
      int extra = (l.rows > 1 && !(style & TCS_RAGGEDRIGHT)) ? avail - used : 0;
      int n = static_cast<int>(rows[r].size());
      int at = kSelOffset;
      for (int k = 0; k < n; ++k) {
        size_t i = rows[r][static_cast<size_t>(k)];
        // The leftover pixels of the division go to the first tabs, one each, so the row ends
        // exactly at the edge. With 30 to spare among 4 tabs, the first two grow by 8 and the
        // others by 7.
        int w = widths[i] + (extra > 0 ? extra / n + (k < extra % n ? 1 : 0) : 0);
        // The selected tab's row sits next to the display area (row 0); the others keep
        // their order behind it.
        int row = (static_cast<int>(r) - selRow + l.rows) % l.rows;
        // The rotation is cyclic: with three rows and the selection in row 1, rows 0, 1 and 2
        // become 2, 0 and 1.
        l.items[i] = Placed{row, at, at + w};
        at += w;
      }
    }
  } else {
    for (int w : widths) {
      l.items.push_back(Placed{0, x, x + w});
      x += w;
    }
    // The arrows appear when the row's end passes the available width; the value is the width of
    // two scroll buttons side by side.
    if (x > kSelOffset + avail && !t->items.empty()) l.scrollerWidth = 2 * GetSystemMetrics(SM_CXHSCROLL);
  }
  return l;
}

// The height of the band the tabs take above (or below) the display area.
int BandHeight(const Layout& l) { return kSelOffset + l.rows * l.tabHeight; }

// A tab's rectangle in client coordinates (without the selected tab's enlargement).
RECT ItemRect(HWND hwnd, const Tab* t, const Layout& l, size_t i) {
  // l must come from Compute for the current tabs, and i must be less than their count. A tab
  // scrolled off to the left gets negative coordinates.
  RECT rc;
  GetClientRect(hwnd, &rc);
  const Placed& p = l.items[i];
  int shift = 0;
  // Shifts the row so that the first visible tab starts at kSelOffset: if its left is 122, the
  // shift is 120 and it lands at 2. The bounds check covers an index left over from before tabs
  // were removed.
  if (!(StyleOf(hwnd) & TCS_MULTILINE) && t->firstVisible > 0 && static_cast<size_t>(t->firstVisible) < l.items.size())
    shift = l.items[static_cast<size_t>(t->firstVisible)].left - kSelOffset;
  RECT r{p.left - shift, 0, p.right - shift, 0};
  // Row 0 is next to the display area; further rows lie farther out.
  int rowFromEdge = l.rows - 1 - p.row;
  if (Bottom(hwnd)) {
    // At the bottom, row 0 is the topmost of the band and touches the display area from below. At
    // the top it is the lowest: with two rows of 20, row 1 spans 2 to 22 and row 0 spans 22 to 42,
    // where the band ends.
    r.top = rc.bottom - BandHeight(l) + p.row * l.tabHeight;
    r.bottom = r.top + l.tabHeight;
  } else {
    r.top = kSelOffset + rowFromEdge * l.tabHeight;
    r.bottom = r.top + l.tabHeight;
  }
  return r;
}

// The display area's outer frame (its edge included), in client coordinates.
RECT FrameRect(HWND hwnd, const Layout& l) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (Bottom(hwnd))
    rc.bottom -= BandHeight(l);
  else
    rc.top += BandHeight(l);
  return rc;
}

// Returns the tab's index, or -1 when the point is on none. Tabs that begin under the scroll
// arrows are skipped. flags may be null.
int HitTest(HWND hwnd, const Tab* t, const Layout& l, POINT pt, UINT* flags) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int limit = rc.right - l.scrollerWidth;
  for (size_t i = 0; i < t->items.size(); ++i) {
    RECT r = ItemRect(hwnd, t, l, i);
    if (r.left >= limit) continue;
    if (PtInRect(&r, pt)) {
      if (flags) *flags = TCHT_ONITEMLABEL;
      return static_cast<int>(i);
    }
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

// Shows or hides the scroll arrows of a single row as the tabs need them.
void UpdateScroller(HWND hwnd, Tab* t) {
  Layout l = Compute(hwnd, t);
  if (!l.scrollerWidth) {
    // When every tab fits again the row goes back to its start; otherwise the first tabs would
    // stay scrolled away with no arrows to reach them. The up-down child is only hidden and is
    // used again later.
    t->firstVisible = 0;
    if (t->scroller) ShowWindow(t->scroller, SW_HIDE);
    return;
  }
  RECT rc;
  GetClientRect(hwnd, &rc);
  // The last tab that may be leftmost: from it on, every tab fits beside the arrows.
  int room = rc.right - l.scrollerWidth - kSelOffset;
  // With room for 164 and five tabs of 60, the last two need 120 and the last three 180, so the
  // walk back stops at index 3. The row can then never be scrolled farther than needed to show its
  // end.
  int last = static_cast<int>(t->items.size()) - 1;
  while (last > 0 && l.items.back().right - l.items[static_cast<size_t>(last - 1)].left <= room) --last;
  // Growing the window or deleting tabs can lower the limit, so the old position is clamped again
  // on each update.
  t->firstVisible = std::clamp(t->firstVisible, 0, std::max(last, 0));
  int height = l.tabHeight - kSelOffset;
  int y = Bottom(hwnd) ? rc.bottom - BandHeight(l) + kSelOffset : kSelOffset + (l.tabHeight - height) - kSelOffset;
  // The child is made the first time it is needed and kept. If creation fails the control goes on
  // without arrows, and the next update tries again.
  if (!t->scroller) {
    t->scroller = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | UDS_HORZ, 0, 0, 0, 0, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kScrollerId)), nullptr, nullptr);
  }
  if (!t->scroller) return;
  SetWindowPos(t->scroller, nullptr, rc.right - l.scrollerWidth, y, l.scrollerWidth, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The child's position is a tab index, so each click moves the row by one tab. WM_HSCROLL hands
  // that position back to firstVisible.
  SendMessageA(t->scroller, UDM_SETRANGE32, 0, last);
  SendMessageA(t->scroller, UDM_SETPOS32, 0, t->firstVisible);
}

// Scrolls a single row so that the selected tab shows beside the arrows.
void ShowSelected(HWND hwnd, Tab* t) {
  if ((StyleOf(hwnd) & TCS_MULTILINE) || t->sel < 0) return;
  Layout l = Compute(hwnd, t);
  if (!l.scrollerWidth) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int room = rc.right - l.scrollerWidth - kSelOffset;
  // Scrolls no farther than necessary: a tab to the left becomes the first one shown, and for one
  // to the right the row advances until its right edge fits. With tabs of 60 and room for 164,
  // selecting tab 3 from position 0 stops at position 2. A tab wider than the room ends the loop
  // by becoming the first itself.
  if (t->sel < t->firstVisible) t->firstVisible = t->sel;
  while (t->firstVisible < t->sel &&
         l.items[static_cast<size_t>(t->sel)].right - l.items[static_cast<size_t>(t->firstVisible)].left > room)
    ++t->firstVisible;
}

// The common last step after any change to tabs, style, font or size. The scroller goes first
// because it may correct firstVisible, which the repaint then uses.
void Changed(HWND hwnd, Tab* t) {
  UpdateScroller(hwnd, t);
  UpdateSpy(hwnd, t);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Selection by input: asks the parent, then tells it.
void SelectByInput(HWND hwnd, Tab* t, int index) {
  // Callers pass indexes unchecked: a missed hit test gives -1, and an arrow key at either end
  // steps outside the range. Both are ignored here, as is the tab already selected, so the parent
  // hears nothing.
  if (index < 0 || index >= static_cast<int>(t->items.size()) || index == t->sel) return;
  if (user::cc::Notify(hwnd, TCN_SELCHANGING)) return;
  // The new index is stored between the two notifications: a parent that asks for TCM_GETCURSEL
  // sees the old tab during TCN_SELCHANGING and the new one during TCN_SELCHANGE. ShowSelected
  // runs before Changed, so that the scroller takes over the new position and one repaint shows
  // it.
  t->sel = t->focus = index;
  ShowSelected(hwnd, t);
  Changed(hwnd, t);
  user::cc::Notify(hwnd, TCN_SELCHANGE);
}

void DrawItem(HWND hwnd, HDC dc, const Tab* t, size_t i, RECT r, bool selected) {
  DWORD style = StyleOf(hwnd);
  const Item& it = t->items[i];
  if (style & TCS_OWNERDRAWFIXED) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = 101;  // ODT_TAB
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    // The parent gets the area inside the tab's edges, which are already drawn.
    InflateRect(&dis.rcItem, -2, -2);
    dis.itemData = static_cast<ULONG_PTR>(it.param);
    if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  RECT text = r;
  // The selected tab's text moves one pixel away from the display area, in the direction in which
  // the tab is enlarged.
  if (selected && !Buttons(hwnd)) OffsetRect(&text, 0, Bottom(hwnd) ? 1 : -1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextA(dc, it.text.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  if (selected && GetFocus() == hwnd && !(style & TCS_FOCUSNEVER)) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

void Paint(HWND hwnd, HDC dc, const Tab* t) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
  FillRect(dc, &rc, face);
  user::cc::FontScope font(hwnd, dc);
  Layout l = Compute(hwnd, t);
  bool bottom = Bottom(hwnd);
  if (!Buttons(hwnd)) {
    RECT frame = FrameRect(hwnd, l);
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  int limit = rc.right - l.scrollerWidth;
  // Keeps the tabs from painting where the arrows sit. SelectClipRgn works with a copy, so the
  // region is still ours to delete at the end.
  HRGN clip = CreateRectRgn(0, 0, limit, rc.bottom);
  SelectClipRgn(dc, clip);
  auto drawTab = [&](size_t i) {
    RECT r = ItemRect(hwnd, t, l, i);
    // Tabs that are scrolled off or begin under the arrows are not drawn, which also spares the
    // parent a WM_DRAWITEM for them.
    if (r.right <= 0 || r.left >= limit) return;
    bool selected = static_cast<int>(i) == t->sel;
    if (Buttons(hwnd)) {
      RECT b = r;
      DrawEdge(dc, &b, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
      DrawItem(hwnd, dc, t, i, r, selected);
      return;
    }
    RECT shape = r;
    if (selected) {
      InflateRect(&shape, kSelOffset, 0);
      if (bottom)
        shape.bottom += kSelOffset;
      else
        shape.top -= kSelOffset;
    }
    // The selected tab opens into the display area: it covers the frame's edge there.
    RECT body = shape;
    // The frame is drawn before the tabs, so reaching kFrame pixels into it wipes out its edge
    // below this tab, and the tab and its page look like one surface.
    if (selected) {
      if (bottom)
        body.top -= kFrame;
      else
        body.bottom += kFrame;
    }
    FillRect(dc, &body, face);
    DrawEdge(dc, &body, EDGE_RAISED, (bottom ? BF_BOTTOM : BF_TOP) | BF_LEFT | BF_RIGHT | BF_SOFT);
    DrawItem(hwnd, dc, t, i, r, selected);
  };
  // The selected tab comes last, because its enlarged shape overlaps its neighbours by kSelOffset
  // on each side and would be cut by any drawn after it.
  for (size_t i = 0; i < t->items.size(); ++i)
    if (static_cast<int>(i) != t->sel) drawTab(i);
  if (t->sel >= 0 && static_cast<size_t>(t->sel) < t->items.size()) drawTab(static_cast<size_t>(t->sel));
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
}

void CopyOut(const Item& it, TCITEMA* out) {
  if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    // cchTextMax includes the terminator: with 5, "General" is copied as "Gene" and a null
    // character.
    size_t n = std::min(it.text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::memcpy(out->pszText, it.text.data(), n);
    out->pszText[n] = '\0';
  }
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
}

void CopyIn(const TCITEMA* in, Item& it) {
  // LPSTR_TEXTCALLBACKA is a marker value and not an address, so it must not be read; such a tab
  // gets an empty text, as with a null pointer.
  if (in->mask & TCIF_TEXT) it.text = in->pszText && in->pszText != LPSTR_TEXTCALLBACKA ? in->pszText : "";
  if (in->mask & TCIF_IMAGE) it.image = in->iImage;
  if (in->mask & TCIF_PARAM) it.param = in->lParam;
  // Changes only the bits named by dwStateMask: state 3 with mask 2 and new state 0 becomes 1.
  if (in->mask & TCIF_STATE) it.state = (it.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

LRESULT AdjustRect(HWND hwnd, const Tab* t, BOOL larger, RECT* r) {
  if (!r) return -1;
  Layout l = Compute(hwnd, t);
  // Buttons have no frame around the display area, so only the band of tabs counts for them.
  int inset = Buttons(hwnd) ? 0 : kFrame + kDisplayPad;
  int band = BandHeight(l) + inset;
  // The same steps run in both directions. With one row of height 20 on top, a window of 0, 0,
  // 200, 100 has the display area 4, 26, 196, 96, and a larger call turns that back into the
  // window. The number of rows comes from the control's present width, not from the rectangle
  // passed in.
  int sign = larger ? -1 : 1;
  r->left += sign * inset;
  r->right -= sign * inset;
  if (Bottom(hwnd)) {
    r->top += sign * inset;
    r->bottom -= sign * band;
  } else {
    r->top += sign * band;
    r->bottom -= sign * inset;
  }
  return 0;
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* t = new Tab;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
    // Vertical tabs are always stacked, and tabs clip their siblings.
    DWORD style = StyleOf(hwnd);
    if (style & TCS_VERTICAL) style |= TCS_MULTILINE;
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style | WS_CLIPSIBLINGS));
    UpdateSpy(hwnd, t);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Tab* t = StateOf<Tab>(hwnd);
  // Without state, before WM_NCCREATE or after WM_NCDESTROY, messages take the default path.
  if (!t) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      g_spy.Erase(hwnd);
      user::FreeState(hwnd, t);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Claims the arrow keys, which a dialog would otherwise use to move between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, t); });
    case WM_SIZE:
    case WM_STYLECHANGED:
      // Wrapping, arrows and tab positions depend on both width and style, so either change needs
      // the full update.
      Changed(hwnd, t);
      return 0;
    case WM_SETFONT: {
      // The default procedure must take the font first, as Changed measures the tabs with it.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      Changed(hwnd, t);
      return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_HSCROLL:
      // The scroll arrows of a single row.
      if (reinterpret_cast<HWND>(lParam) == t->scroller && t->scroller && LOWORD(wParam) == SB_THUMBPOSITION) {
        t->firstVisible = static_cast<SHORT>(HIWORD(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_NCHITTEST: {
      // Beside its tabs the control lets the mouse through to the page it frames.
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // This message brings screen coordinates, unlike the mouse button messages below, which are
      // already relative to the client area.
      ScreenToClient(hwnd, &pt);
      if (HitTest(hwnd, t, Compute(hwnd, t), pt, nullptr) < 0) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
      DWORD style = StyleOf(hwnd);
      if ((style & TCS_FOCUSONBUTTONDOWN) && !(style & TCS_FOCUSNEVER)) SetFocus(hwnd);
      Layout l = Compute(hwnd, t);
      int hit = HitTest(hwnd, t, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr);
      SelectByInput(hwnd, t, hit);
      return 0;
    }
    case WM_LBUTTONUP:
      user::cc::Notify(hwnd, NM_CLICK);
      return 0;
    case WM_RBUTTONUP:
      // A non-zero answer means that the parent dealt with the click. Otherwise the default
      // procedure goes on to generate WM_CONTEXTMENU.
      if (!user::cc::Notify(hwnd, NM_RCLICK)) return DefWindowProcA(hwnd, msg, wParam, lParam);
      return 0;
    case WM_KEYDOWN: {
      NMTCKEYDOWN nm{};
      nm.wVKey = static_cast<WORD>(wParam);
      nm.flags = static_cast<UINT>(HIWORD(lParam));
      user::cc::Notify(hwnd, TCN_KEYDOWN, &nm.hdr);
      // The arrows move from the focused tab, which still has a place when the selected tab was
      // deleted. With neither set, at is -1 and Right selects the first tab.
      int at = t->focus >= 0 ? t->focus : t->sel;
      if (wParam == VK_LEFT || wParam == VK_UP) SelectByInput(hwnd, t, at - 1);
      else if (wParam == VK_RIGHT || wParam == VK_DOWN) SelectByInput(hwnd, t, at + 1);
      else return DefWindowProcA(hwnd, msg, wParam, lParam);
      return 0;
    }
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(t->items.size());
    case TCM_INSERTITEMA: {
      auto* in = reinterpret_cast<const TCITEMA*>(lParam);
      if (!in) return -1;
      // An index past the end appends. A negative one is refused on the next line, before anything
      // has changed.
      int index = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(t->items.size()));
      if (static_cast<int>(wParam) < 0) return -1;
      Item it;
      CopyIn(in, it);
      t->items.insert(t->items.begin() + index, it);
      // The first tab is selected at once, without notifying the parent. Later insertions at or
      // before the selected tab move its index along: with 2 selected, inserting at 1 makes it 3.
      // An index of -1 stays as it is.
      if (t->items.size() == 1) {
        t->sel = 0;
        t->focus = 0;
      } else {
        if (t->sel >= index) ++t->sel;
        if (t->focus >= index) ++t->focus;
      }
      Changed(hwnd, t);
      return index;
    }
    case TCM_DELETEITEM: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(t->items.size())) return FALSE;
      t->items.erase(t->items.begin() + index);
      // Deleting the selected tab leaves none selected, and the parent is not told. The focus
      // passes to the tab that moves into the gap, or to the new last one: removing tab 2 of three
      // leaves the focus on 1.
      if (t->sel == index) t->sel = -1;
      else if (t->sel > index) --t->sel;
      if (t->focus == index) t->focus = t->items.empty() ? -1 : std::min(index, static_cast<int>(t->items.size()) - 1);
      else if (t->focus > index) --t->focus;
      Changed(hwnd, t);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->sel = t->focus = -1;
      t->firstVisible = 0;
      Changed(hwnd, t);
      return TRUE;
    case TCM_GETITEMA: {
      auto* out = reinterpret_cast<TCITEMA*>(lParam);
      // wParam is unsigned, so a negative index arrives as a huge number and fails this test too.
      if (!out || wParam >= t->items.size()) return FALSE;
      CopyOut(t->items[wParam], out);
      return TRUE;
    }
    case TCM_SETITEMA: {
      auto* in = reinterpret_cast<const TCITEMA*>(lParam);
      if (!in || wParam >= t->items.size()) return FALSE;
      CopyIn(in, t->items[wParam]);
      Changed(hwnd, t);
      return TRUE;
    }
    case TCM_GETCURSEL:
      return t->sel;
    case TCM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(t->items.size())) return -1;
      // Returns the previous selection. A result of -1 can therefore mean either a bad index or
      // that nothing was selected before.
      int old = t->sel;
      if (index != old) {
        t->sel = t->focus = index;
        ShowSelected(hwnd, t);
        Changed(hwnd, t);
      }
      return old;
    }
    case TCM_GETCURFOCUS:
      return t->focus;
    case TCM_SETCURFOCUS: {
      int index = static_cast<int>(wParam);
      if (index >= static_cast<int>(t->items.size())) return 0;
      // A negative index clears focus and selection without asking the parent first; it is only
      // told afterwards.
      if (index < 0) {
        t->focus = -1;
        t->sel = -1;
        Changed(hwnd, t);
        user::cc::Notify(hwnd, TCN_SELCHANGE);
        return 0;
      }
      // On buttons the focus moves alone and the selection stays. On tabs the two go together, so
      // this takes the same path as a click, and the parent can refuse it.
      if (Buttons(hwnd)) {
        t->focus = index;
        InvalidateRect(hwnd, nullptr, FALSE);
      } else {
        SelectByInput(hwnd, t, index);
      }
      return 0;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || wParam >= t->items.size()) return FALSE;
      Layout l = Compute(hwnd, t);
      *r = ItemRect(hwnd, t, l, wParam);
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      Layout l = Compute(hwnd, t);
      return HitTest(hwnd, t, l, info->pt, &info->flags);
    }
    case TCM_ADJUSTRECT:
      return AdjustRect(hwnd, t, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
    case TCM_GETROWCOUNT:
      return Compute(hwnd, t).rows;
    case TCM_SETITEMSIZE: {
      // The old size has to be computed before the new one is stored, since it is the return
      // value: the first tab's width in the low word and the height in the high word. A width of 0
      // stands for no tabs.
      Layout l = Compute(hwnd, t);
      int oldW = t->items.empty() ? 0 : l.items[0].right - l.items[0].left;
      LRESULT old = MAKELONG(static_cast<WORD>(oldW), static_cast<WORD>(l.tabHeight));
      // The width takes effect only with TCS_FIXEDWIDTH, where 0 falls back to 96. A height of 0
      // returns to the one derived from the font.
      t->fixedWidth = LOWORD(lParam);
      t->fixedHeight = HIWORD(lParam);
      Changed(hwnd, t);
      return old;
    }
    case TCM_SETPADDING:
      t->padX = LOWORD(lParam);
      t->padY = HIWORD(lParam);
      Changed(hwnd, t);
      return 0;
    case TCM_SETIMAGELIST: {
      // The image list remains the caller's: the control keeps the handle and returns the former
      // one, so the caller can destroy it.
      HANDLE old = t->imageList;
      t->imageList = reinterpret_cast<HANDLE>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(t->imageList);
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  Registrar() { user::RegisterControl(WC_TABCONTROLA, TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
} g_registrar;

}  // namespace
