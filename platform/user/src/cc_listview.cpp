// The "SysListView32" class in report and list modes (the icon modes lay out as list
// mode): items with subitem texts, images, states and user values; columns kept in a
// "SysHeader32" child; single and multiple selection with a focus item and an anchor;
// keys, the mouse, scroll bars and the classic look. Every state change, by message or
// by input, is announced to the parent with LVN_ITEMCHANGING (which may refuse it) and
// LVN_ITEMCHANGED, as Windows does.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/controls.h"
#include "user/window.h"
#include "win32/clock.h"

namespace {

using user::cc::Notify;

// Pixels left free on each side of a label's text. IconRect starts the icon this far into the row,
// PaintItem insets the text by it, and LabelRect and ListColumnWidth add it twice.
constexpr int kLabelInset = 2;
// PaintItem insets a subitem's text by this much at both ends, so SetColumnWidth adds twice this
// (12 pixels) when it fits a column to its texts. The two must agree or fitted texts would end in
// an ellipsis.
constexpr int kSubItemInset = 6;
constexpr int kDefaultColumnWidth = 100;

// Built on first use and never deleted, so the store exists whichever static object asks first and
// is not torn down by static destructors at exit.
user::SpyTexts& Spy() {
  static auto* spy = new user::SpyTexts(user::SpyTexts::kClientRects);
  return *spy;
}

// List holds each item through a unique_ptr, so an Item keeps its address while others are
// inserted, deleted or sorted. SetState, SetItem and Sort rely on that to recognise an item after
// its index may have changed.
struct Item {
  // Has at least one element, which is why texts[0] is read without a check. It may be shorter
  // than the number of columns; a missing subitem reads as empty.
  std::vector<std::string> texts{std::string()};  // [0] the item, then subitems by column
  // When set, the parent is asked for column 0's text whenever it is needed, and texts[0] is
  // empty.
  bool textCallback = false;
  int image = 0;
  UINT state = 0;
  LPARAM lParam = 0;
  int indent = 0;
  int width = -1;  // the text's width in the list's font, -1 until measured
};

struct Column {
  int fmt = LVCFMT_LEFT;
  int width = kDefaultColumnWidth;
  std::string text;
  int image = 0;
};

// The state of one window, allocated at WM_NCCREATE and stored in the window's extra bytes, where
// ListOf finds it. Indices in it (focus, mark, top) have to be corrected whenever items move.
struct List {
  HWND hwnd = nullptr;
  HWND header = nullptr;
  std::vector<std::unique_ptr<Item>> items;
  std::vector<Column> columns;
  HIMAGELIST normal = nullptr;
  HIMAGELIST small = nullptr;
  HIMAGELIST stateImages = nullptr;
  DWORD exStyle = 0;
  int top = 0;      // first row shown (report); first column shown (list)
  int scrollX = 0;  // pixels (report)
  // Index of the item that has LVIS_FOCUSED, or -1. The state bit and this index are kept together
  // by SetState, Insert, DeleteItem and Sort; changing one alone would make the keyboard act on
  // another item than the one marked.
  int focus = -1;
  int mark = -1;  // anchor of Shift selections
  COLORREF bk = CLR_NONE;
  COLORREF text = CLR_NONE;
  COLORREF textBk = CLR_NONE;
  HFONT font = nullptr;
  bool focused = false;
  bool redraw = true;
  // Set while UpdateScrollBars runs. Showing or hiding a scroll bar resizes the client area, and
  // the WM_SIZE that follows comes back through Layout.
  bool inLayout = false;
  // 0 until ItemHeight measures it. It depends on the font and the small image list, so changing
  // either must reset it.
  int itemHeight = 0;
  int listColumnWidth = 0;  // list mode; 0: from the widest label
  // How many messages for this window are being handled, one inside another. The spy's copy is put
  // off while it is above zero.
  int depth = 0;
  bool spyDirty = true;
  int widest = -1;    // the widest label (list mode), -1 until measured
};

List* ListOf(HWND hwnd) { return reinterpret_cast<List*>(GetWindowLongPtrA(hwnd, 0)); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
// The mode is read from the window style on each call and not stored, so after a style change the
// rest of the code follows at once and WM_STYLECHANGED only has to lay out again.
bool Report(const List* l) { return (StyleOf(l->hwnd) & LVS_TYPEMASK) == LVS_REPORT; }
int Count(const List* l) { return static_cast<int>(l->items.size()); }
bool ValidIndex(const List* l, int i) { return i >= 0 && i < Count(l); }

// The spy's copy goes stale even while redrawing is off, so the flag is set before the test. The
// repaint skipped here is made up for when WM_SETREDRAW turns drawing on again.
void Invalidate(List* l) {
  l->spyDirty = true;
  if (l->redraw) InvalidateRect(l->hwnd, nullptr, TRUE);
}

// CLR_NONE stands for "no colour set", so the system colour is looked up at each use and follows a
// change of the system colours.
COLORREF BkColor(const List* l) { return l->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : l->bk; }
COLORREF TextColor(const List* l) { return l->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : l->text; }

// ---- Texts from the parent (LPSTR_TEXTCALLBACK) ----

std::string TextOf(List* l, int index, int sub) {
  Item& item = *l->items[static_cast<size_t>(index)];
  if (sub == 0 && item.textCallback) {
    // The parent may either fill this buffer or point pszText at a string of its own, so the
    // result is read through pszText and not from buf. At most 1023 characters are taken, which
    // also bounds a text that lacks its terminator.
    char buf[1024] = "";
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = index;
    di.item.lParam = item.lParam;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    Notify(l->hwnd, LVN_GETDISPINFOA, &di.hdr);
    // An answer of null, or of the callback marker itself, counts as an empty text. The marker is
    // a special pointer value and must not be read as a string.
    if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACKA) return std::string();
    return std::string(di.item.pszText, strnlen(di.item.pszText, sizeof buf - 1));
  }
  return sub < static_cast<int>(item.texts.size()) ? item.texts[static_cast<size_t>(sub)] : std::string();
}

// ---- Layout ----

int HeaderHeight(List* l) {
  // Zero when no header is showing, so rows then start at the top of the client area. Bounds,
  // PerPage and HitTest all take their vertical origin from here.
  if (!Report(l) || !l->header || !IsWindowVisible(l->header)) return 0;
  RECT rc;
  GetWindowRect(l->header, &rc);
  return rc.bottom - rc.top;
}

int ItemHeight(List* l) {
  if (l->itemHeight > 0) return l->itemHeight;
  HDC dc = GetDC(l->hwnd);
  TEXTMETRICA tm{};
  if (dc) {
    HGDIOBJ old = l->font ? SelectObject(dc, l->font) : nullptr;
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(l->hwnd, dc);
  }
  int cx = 0, cy = 0;
  if (l->small) ImageList_GetIconSize(l->small, &cx, &cy);
  // The taller of text and icon decides: a 13 pixel font with 16 pixel icons gives max(15, 17) =
  // 17. The result is at least 2 even when nothing could be measured, so callers can divide by it.
  l->itemHeight = std::max(static_cast<int>(tm.tmHeight) + 2, cy + 1);
  return l->itemHeight;
}

int SmallImageWidth(List* l) {
  int cx = 0, cy = 0;
  if (l->small) ImageList_GetIconSize(l->small, &cx, &cy);
  return cx;
}

int TotalWidth(const List* l) {
  int w = 0;
  for (const Column& c : l->columns) w += c.width;
  return w;
}

int RowsPerColumn(List* l) {
  RECT client;
  GetClientRect(l->hwnd, &client);
  // Counts whole rows only, and at least one, since Bounds and UpdateScrollBars divide by it. A
  // client height of 100 with rows of 17 gives 5.
  return std::max(1, static_cast<int>(client.bottom) / ItemHeight(l));
}

int LabelWidth(List* l, int index) {
  Item& item = *l->items[static_cast<size_t>(index)];
  // A callback text is measured anew each time because the parent can change it without telling
  // the list. A stored text is measured once and kept until ApplyText or WM_SETFONT resets the
  // width.
  if (item.textCallback) return user::cc::TextWidth(l->hwnd, l->font, TextOf(l, index, 0));
  if (item.width < 0) item.width = user::cc::TextWidth(l->hwnd, l->font, item.texts[0]);
  return item.width;
}

int ListColumnWidth(List* l) {
  // A width set with LVM_SETCOLUMNWIDTH wins over the measured one. Otherwise the widest label is
  // found by walking the whole list once and cached; code that inserts, deletes or renames items,
  // or changes the font, must set widest back to -1.
  if (l->listColumnWidth > 0) return l->listColumnWidth;
  if (l->widest < 0) {
    l->widest = 0;
    for (int i = 0; i < Count(l); ++i) l->widest = std::max(l->widest, LabelWidth(l, i));
  }
  // Room for the icon, both insets and a gap of 8: a widest label of 60 with 16 pixel icons gives
  // 60 + 16 + 4 + 8 = 88. The minimum of 16 keeps the width usable as a divisor.
  return std::max(l->widest + SmallImageWidth(l) + 2 * kLabelInset + 8, 16);
}

// Rows fully shown below the header (report) or rows per column (list).
int PerPage(List* l) {
  if (!Report(l)) return RowsPerColumn(l);
  RECT client;
  GetClientRect(l->hwnd, &client);
  return std::max(1, (static_cast<int>(client.bottom) - HeaderHeight(l)) / ItemHeight(l));
}

// The whole row (report) or cell (list) of an item.
RECT Bounds(List* l, int index) {
  int h = ItemHeight(l);
  if (Report(l)) {
    // Rows are placed relative to the first one shown. With a header of 20, rows of 17 and top at
    // 3, item 5 starts at 20 + 2 * 17 = 54. Items before top get a position above the header's
    // lower edge, so callers have to check visibility themselves.
    int y = HeaderHeight(l) + (index - l->top) * h;
    return RECT{-l->scrollX, y, TotalWidth(l) - l->scrollX, y + h};
  }
  int rows = RowsPerColumn(l), w = ListColumnWidth(l);
  // Items fill a column downwards before the next one starts, and top counts columns here. With 5
  // rows and top at 1, item 13 is in column 13 / 5 - 1 = 1, row 13 % 5 = 3.
  int col = index / rows - l->top, row = index % rows;
  return RECT{col * w, row * h, col * w + w, row * h + h};
}

RECT IconRect(List* l, int index) {
  RECT b = Bounds(l, index);
  int cx = 0, cy = 0;
  if (l->small) ImageList_GetIconSize(l->small, &cx, &cy);
  // Indent is counted in icon widths: an indent of 2 with 16 pixel icons starts the icon 34 pixels
  // into the row. Without a small image list the rectangle is empty and indent has no effect, but
  // its right edge still tells LabelRect where the label begins.
  int left = b.left + kLabelInset + l->items[static_cast<size_t>(index)]->indent * cx;
  return RECT{left, b.top, left + cx, b.bottom};
}

// The label of column 0 (report) or the item's label (list).
RECT LabelRect(List* l, int index) {
  RECT b = Bounds(l, index);
  RECT icon = IconRect(l, index);
  RECT label{icon.right, b.top, b.right, b.bottom};
  if (Report(l)) {
    int col0 = l->columns.empty() ? 0 : l->columns[0].width;
    label.right = b.left + col0;
  } else {
    int w = LabelWidth(l, index) + 2 * kLabelInset;
    label.right = std::min(static_cast<int>(b.right), static_cast<int>(label.left) + w);
  }
  // A column narrower than its icon would give an inverted rectangle. With a column of 10 and an
  // icon ending at 18, the label becomes an empty one at 18.
  if (label.right < label.left) label.right = label.left;
  return label;
}

RECT SubItemRect(List* l, int index, int sub) {
  RECT b = Bounds(l, index);
  int x = b.left;
  for (int c = 0; c < sub && c < static_cast<int>(l->columns.size()); ++c)
    x += l->columns[static_cast<size_t>(c)].width;
  // A subitem past the last column gets an empty rectangle at the right end of the columns.
  int w = sub < static_cast<int>(l->columns.size()) ? l->columns[static_cast<size_t>(sub)].width : 0;
  return RECT{x, b.top, x + w, b.bottom};
}

bool FullRow(const List* l) { return (l->exStyle & LVS_EX_FULLROWSELECT) && Report(l); }

// What a selected item shows as selected: the label, or the whole row.
RECT SelectRect(List* l, int index) {
  // UnionRect ignores an empty rectangle, so an item without an icon gets just its label's
  // rectangle.
  if (FullRow(l)) return Bounds(l, index);
  RECT icon = IconRect(l, index), label = LabelRect(l, index);
  RECT u;
  UnionRect(&u, &icon, &label);
  return u;
}

void UpdateScrollBars(List* l);

void PlaceHeader(List* l) {
  if (!l->header) return;
  bool show = Report(l) && !(StyleOf(l->hwnd) & LVS_NOCOLUMNHEADER);
  if (!show) {
    ShowWindow(l->header, SW_HIDE);
    return;
  }
  RECT client;
  GetClientRect(l->hwnd, &client);
  RECT area = client;
  // The header is a child window and does not scroll by itself, so it is shifted left by the same
  // amount as the rows to keep its captions above their columns.
  area.left -= l->scrollX;
  WINDOWPOS wp{};
  HDLAYOUT layout{&area, &wp};
  // The header fills in wp with the place it wants within the area, which is how its height is
  // decided.
  SendMessageA(l->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  // One client width more than the columns need, so that the header still reaches the right edge
  // when scrolled. With columns of 500 and a client of 200 scrolled by 300, it spans -300 to 400.
  SetWindowPos(l->header, nullptr, wp.x, wp.y, std::max(wp.cx, TotalWidth(l) + static_cast<int>(client.right)), wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The header has to be placed first, because UpdateScrollBars works out the rows per page from the
// header's current height.
void Layout(List* l) {
  PlaceHeader(l);
  UpdateScrollBars(l);
  Invalidate(l);
}

void UpdateScrollBars(List* l) {
  // A nested call returns at once; the outer one picks up the new size in its second pass.
  if (l->inLayout) return;
  l->inLayout = true;
  DWORD style = StyleOf(l->hwnd);
  // Setting one bar can show or hide it and so change the client size the other was computed from.
  // The second pass repeats the calculation with the size that resulted from the first.
  for (int pass = 0; pass < 2; ++pass) {
    RECT client;
    GetClientRect(l->hwnd, &client);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // Leaves the loop and not the function, so that inLayout is cleared below.
    if (style & LVS_NOSCROLL) break;
    if (Report(l)) {
      int page = PerPage(l);
      // The last page stays full: 30 items at 12 per page allow a top of at most 18. When
      // everything fits the difference is not positive, and top becomes 0.
      l->top = std::max(0, std::min(l->top, Count(l) - page));
      bool need = Count(l) > page;
      // nMax is the last row and nPage the rows shown, so the bar's own highest position is nMax -
      // nPage + 1 (29 - 12 + 1 = 18), the same limit as for top. An empty range makes the bar
      // disappear.
      si.nMax = need ? Count(l) - 1 : 0;
      si.nPage = need ? static_cast<UINT>(page) : 0;
      si.nPos = l->top;
      user::cc::SetScrollInfoIfChanged(l->hwnd, SB_VERT, &si, TRUE);
      int width = std::max(1, static_cast<int>(client.right));
      l->scrollX = std::max(0, std::min(l->scrollX, TotalWidth(l) - width));
      bool wide = TotalWidth(l) > width;
      si.nMax = wide ? TotalWidth(l) - 1 : 0;
      si.nPage = wide ? static_cast<UINT>(width) : 0;
      si.nPos = l->scrollX;
      user::cc::SetScrollInfoIfChanged(l->hwnd, SB_HORZ, &si, TRUE);
    } else {
      int rows = RowsPerColumn(l);
      // Rounds up so that a partly filled last column counts: 13 items in rows of 5 make (13 + 4)
      // / 5 = 3 columns.
      int columns = (Count(l) + rows - 1) / rows;
      int shown = std::max(1, static_cast<int>(client.right) / ListColumnWidth(l));
      l->top = std::max(0, std::min(l->top, columns - shown));
      bool need = columns > shown;
      si.nMax = need ? columns - 1 : 0;
      si.nPage = need ? static_cast<UINT>(shown) : 0;
      si.nPos = l->top;
      user::cc::SetScrollInfoIfChanged(l->hwnd, SB_HORZ, &si, TRUE);
      // List mode scrolls by whole columns only. The empty range removes a vertical bar left over
      // from report mode.
      SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
      user::cc::SetScrollInfoIfChanged(l->hwnd, SB_VERT, &none, TRUE);
    }
  }
  l->inLayout = false;
}

void ScrollTo(List* l, int top) {
  int old = l->top;
  // Only the lower limit is applied here; UpdateScrollBars applies the upper one. That is why the
  // comparison with the old value comes after it, and a scroll past the end repaints nothing.
  l->top = std::max(0, top);
  UpdateScrollBars(l);
  if (old != l->top) Invalidate(l);
}

void ScrollXTo(List* l, int x) {
  int old = l->scrollX;
  l->scrollX = std::max(0, x);
  UpdateScrollBars(l);
  if (old != l->scrollX) {
    // The header was last placed for the old offset and has to move along with the rows.
    PlaceHeader(l);
    Invalidate(l);
  }
}

bool EnsureVisible(List* l, int index, bool partialOk) {
  if (!ValidIndex(l, index)) return false;
  if (Report(l)) {
    // Scrolls by the least needed: an item above the view becomes the first row, one below becomes
    // the last. With a page of 12 and top at 0, item 20 gives a top of 9, showing rows 9 to 20.
    int page = PerPage(l);
    (void)partialOk;
    if (index < l->top)
      ScrollTo(l, index);
    else if (index >= l->top + page)
      ScrollTo(l, index - page + 1);
  } else {
    RECT client;
    GetClientRect(l->hwnd, &client);
    // The same rule as in report mode, applied to the column that holds the item, since top counts
    // columns here.
    int col = index / RowsPerColumn(l);
    int shown = std::max(1, static_cast<int>(client.right) / ListColumnWidth(l));
    if (col < l->top)
      ScrollTo(l, col);
    else if (col >= l->top + shown)
      ScrollTo(l, col - shown + 1);
  }
  return true;
}

// ---- Notifications and states ----

LRESULT NotifyItem(List* l, UINT code, int index, UINT newState, UINT oldState, UINT changed, int sub = 0) {
  NMLISTVIEW nm{};
  nm.iItem = index;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  // An index of -1, as used when all items are deleted, is allowed and leaves lParam at 0. The
  // parent's answer is returned; for LVN_ITEMCHANGING a nonzero one means refusal.
  if (ValidIndex(l, index)) nm.lParam = l->items[static_cast<size_t>(index)]->lParam;
  return Notify(l->hwnd, code, &nm.hdr);
}

// Declared early because DeselectAllExcept and SetState call each other.
bool SetState(List* l, int index, UINT state, UINT mask);

// Goes through SetState so that each lost selection is announced and can be refused; an item whose
// change is refused stays selected. A keep of -1 clears the whole selection. The count is read
// again on each turn because the parent may delete items while it is notified.
void DeselectAllExcept(List* l, int keep) {
  for (int i = 0; i < Count(l); ++i)
    if (i != keep && (l->items[static_cast<size_t>(i)]->state & LVIS_SELECTED)) SetState(l, i, 0, LVIS_SELECTED);
}

// Changes the masked bits of an item's state: LVN_ITEMCHANGING (refusable), then the
// single-selection and single-focus rules, then LVN_ITEMCHANGED.
bool SetState(List* l, int index, UINT state, UINT mask) {
  if (!ValidIndex(l, index)) return false;
  // Kept to check after each notification that the index still means the same item. The parent can
  // insert or delete items in its handler, and the change would otherwise land on another one.
  Item* item = l->items[static_cast<size_t>(index)].get();
  UINT old = item->state;
  // Bits outside the mask keep their value. For an item with LVIS_FOCUSED and LVIS_SELECTED (3), a
  // state of 0 with the mask LVIS_SELECTED (2) gives 1: still focused, no longer selected.
  UINT now = (old & ~mask) | (state & mask);
  // Nothing to change counts as success and sends no notification, so callers may set a state
  // without testing it first.
  if (now == old) return true;
  if (NotifyItem(l, LVN_ITEMCHANGING, index, now, old, LVIF_STATE)) return false;
  if (!ValidIndex(l, index) || l->items[static_cast<size_t>(index)].get() != item) return false;
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (StyleOf(l->hwnd) & LVS_SINGLESEL))
    DeselectAllExcept(l, index);
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // The old holder gives up its bit through a nested SetState, which sends its own notifications
    // and sets focus to -1. The new index therefore has to be stored after it.
    if (ValidIndex(l, l->focus) && l->focus != index) SetState(l, l->focus, 0, LVIS_FOCUSED);
    l->focus = index;
  } else if (!(now & LVIS_FOCUSED) && (old & LVIS_FOCUSED) && l->focus == index) {
    l->focus = -1;
  }
  if (!ValidIndex(l, index) || l->items[static_cast<size_t>(index)].get() != item) return false;
  // Read again because the nested calls above ran the parent's handlers, which may have changed
  // other bits of this item. Applying the mask to the value read at the start would undo them.
  old = item->state;
  item->state = (item->state & ~mask) | (state & mask);
  Invalidate(l);
  NotifyItem(l, LVN_ITEMCHANGED, index, item->state, old, LVIF_STATE);
  return true;
}

int SelectedCount(const List* l) {
  int n = 0;
  for (const auto& i : l->items)
    if (i->state & LVIS_SELECTED) ++n;
  return n;
}

// ---- Items ----

void ApplyText(Item& item, int sub, LPCSTR text) {
  if (sub == 0) {
    // Only column 0 can have its text supplied by the parent; the marker given for a subitem is
    // stored as an empty text. The marker is compared as a pointer and never read as a string.
    item.textCallback = text == LPSTR_TEXTCALLBACKA;
    item.width = -1;
  }
  // Subitem texts are stored only as far as they have been set. Setting subitem 3 of a new item
  // grows the list to four texts, with 1 and 2 empty.
  if (static_cast<int>(item.texts.size()) <= sub) item.texts.resize(static_cast<size_t>(sub) + 1);
  item.texts[static_cast<size_t>(sub)] = text && text != LPSTR_TEXTCALLBACKA ? text : "";
}

int Insert(List* l, const LVITEMA* in) {
  // Only whole items are inserted; subitem texts are set afterwards with LVM_SETITEM or
  // LVM_SETITEMTEXT.
  if (!in || in->iSubItem != 0 || in->iItem < 0) return -1;
  auto item = std::make_unique<Item>();
  if (in->mask & LVIF_TEXT) ApplyText(*item, 0, in->pszText);
  if (in->mask & LVIF_IMAGE) item->image = in->iImage;
  if (in->mask & LVIF_PARAM) item->lParam = in->lParam;
  if (in->mask & LVIF_INDENT) item->indent = in->iIndent;
  UINT state = (in->mask & LVIF_STATE) ? in->state & in->stateMask : 0;
  // An index past the end appends, which is how callers add items without knowing the count. The
  // index really used is returned.
  int index = std::min(in->iItem, Count(l));
  DWORD style = StyleOf(l->hwnd);
  // With a sort style the requested index is ignored. The search stops at the first item that
  // belongs after the new one, so equal texts keep their order of insertion. It expects the list
  // to be in order already. A callback text is not known here, so such an item goes where it was
  // asked for.
  if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !item->textCallback) {
    bool down = (style & LVS_SORTDESCENDING) != 0;
    index = 0;
    while (index < Count(l)) {
      int c = user::cc::CompareNoCase(l->items[static_cast<size_t>(index)]->texts[0], item->texts[0]);
      if (down ? c < 0 : c > 0) break;
      ++index;
    }
  }
  l->items.insert(l->items.begin() + index, std::move(item));
  l->widest = -1;
  // The items from index on have moved down by one, so focus and anchor follow them. A value of -1
  // is below any index and stays as it is.
  if (l->focus >= index) ++l->focus;
  if (l->mark >= index) ++l->mark;
  // The new item's focus and selection are moved over directly, without SetState, so the parent
  // gets no LVN_ITEMCHANGING or LVN_ITEMCHANGED for them, only LVN_INSERTITEM. The old focus item
  // loses its bit before the index is replaced.
  if (state & LVIS_FOCUSED) {
    if (ValidIndex(l, l->focus)) l->items[static_cast<size_t>(l->focus)]->state &= ~LVIS_FOCUSED;
    l->focus = index;
  }
  if ((state & LVIS_SELECTED) && (style & LVS_SINGLESEL))
    for (auto& other : l->items) other->state &= ~LVIS_SELECTED;
  l->items[static_cast<size_t>(index)]->state = state;
  NotifyItem(l, LVN_INSERTITEM, index, 0, 0, 0);
  UpdateScrollBars(l);
  Invalidate(l);
  return index;
}

bool DeleteItem(List* l, int index) {
  if (!ValidIndex(l, index)) return false;
  // Sent while the item still exists, so that the parent can read it and release what its lParam
  // refers to. The index is checked again because the handler may itself have deleted items.
  NotifyItem(l, LVN_DELETEITEM, index, 0, 0, 0);
  if (!ValidIndex(l, index)) return false;
  l->items.erase(l->items.begin() + index);
  l->widest = -1;
  // Deleting the focus item leaves no focus rather than passing it to a neighbour. For a focus of
  // 5, deleting item 2 makes it 4, the same item as before. The anchor follows the same rule.
  if (l->focus == index)
    l->focus = -1;
  else if (l->focus > index)
    --l->focus;
  if (l->mark == index)
    l->mark = -1;
  else if (l->mark > index)
    --l->mark;
  UpdateScrollBars(l);
  Invalidate(l);
  return true;
}

// LVM_DELETEALLITEMS asks the parent first (LVN_DELETEALLITEMS; TRUE: no LVN_DELETEITEM
// for each); the window's destruction announces each item.
void DeleteAll(List* l, bool askParent) {
  // An empty list sends nothing, not even LVN_DELETEALLITEMS.
  if (l->items.empty()) return;
  // When the window is being destroyed the parent is not asked, and the items are announced one by
  // one.
  bool each = !askParent || !NotifyItem(l, LVN_DELETEALLITEMS, -1, 0, 0, 0);
  if (each)
    for (int i = Count(l) - 1; i >= 0; --i)
      if (ValidIndex(l, i)) NotifyItem(l, LVN_DELETEITEM, i, 0, 0, 0);
  // The items stay in the list until the announcements are over, so the parent can still read any
  // of them from its handler. The indices and the scroll position are reset with them.
  l->items.clear();
  l->widest = -1;
  l->focus = l->mark = -1;
  l->top = 0;
  Layout(l);
}

bool GetItem(List* l, LVITEMA* out) {
  if (!out || !ValidIndex(l, out->iItem) || out->iSubItem < 0) return false;
  // Subitem 0 is accepted even when there are no columns, as list mode needs none.
  if (out->iSubItem > 0 && out->iSubItem >= static_cast<int>(l->columns.size())) return false;
  Item& item = *l->items[static_cast<size_t>(out->iItem)];
  if (out->mask & LVIF_TEXT) user::cc::CopyText(TextOf(l, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
  // Image, value, state and indent belong to the item and not to a subitem. For a subitem these
  // fields of the caller's structure are left as they were.
  if (out->iSubItem == 0) {
    if (out->mask & LVIF_IMAGE) out->iImage = item.image;
    if (out->mask & LVIF_PARAM) out->lParam = item.lParam;
    if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
    if (out->mask & LVIF_INDENT) out->iIndent = item.indent;
  }
  return true;
}

// Sets what `in` names; changes of the item's own text, image or value are announced
// like state changes, subitem texts are not.
bool SetItem(List* l, const LVITEMA* in) {
  if (!in || !ValidIndex(l, in->iItem) || in->iSubItem < 0) return false;
  if (in->iSubItem > 0) {
    if (in->iSubItem >= static_cast<int>(l->columns.size())) return false;
    if (in->mask & LVIF_TEXT) ApplyText(*l->items[static_cast<size_t>(in->iItem)], in->iSubItem, in->pszText);
    Invalidate(l);
    return true;
  }
  Item* item = l->items[static_cast<size_t>(in->iItem)].get();
  UINT changed = 0;
  // Decides whether the text really differs, so that setting the same one again sends no
  // notification. The callback marker is a change only if the item had a stored text; a stored
  // text is a change whenever the item had a callback, or if the strings differ. A null text
  // equals an empty one.
  if ((in->mask & LVIF_TEXT) &&
      (in->pszText == LPSTR_TEXTCALLBACKA ? !item->textCallback
                                          : item->textCallback || item->texts[0] != (in->pszText ? in->pszText : "")))
    changed |= LVIF_TEXT;
  if ((in->mask & LVIF_IMAGE) && in->iImage != item->image) changed |= LVIF_IMAGE;
  if ((in->mask & LVIF_PARAM) && in->lParam != item->lParam) changed |= LVIF_PARAM;
  if ((in->mask & LVIF_INDENT) && in->iIndent != item->indent) changed |= LVIF_INDENT;
  if (changed) {
    // Old and new state are the same here; uChanged tells the parent which fields are meant. A
    // refusal drops the whole call, including a state given along with them.
    if (NotifyItem(l, LVN_ITEMCHANGING, in->iItem, item->state, item->state, changed)) return false;
    if (!ValidIndex(l, in->iItem) || l->items[static_cast<size_t>(in->iItem)].get() != item) return false;
    if (changed & LVIF_TEXT) {
      ApplyText(*item, 0, in->pszText);
      l->widest = -1;
    }
    if (changed & LVIF_IMAGE) item->image = in->iImage;
    if (changed & LVIF_PARAM) item->lParam = in->lParam;
    if (changed & LVIF_INDENT) item->indent = in->iIndent;
    Invalidate(l);
    NotifyItem(l, LVN_ITEMCHANGED, in->iItem, item->state, item->state, changed);
  }
  // The state goes last and through SetState, with notifications of its own. If the parent refuses
  // it, false is returned although the other fields have been applied.
  if (in->mask & LVIF_STATE) return SetState(l, in->iItem, in->state, in->stateMask);
  return true;
}

int NextItem(List* l, int start, UINT flags) {
  // These LVNI bits have the same values as the matching LVIS bits, so they can be compared with
  // the state directly. An item must have all the bits asked for; with none asked for, each item
  // matches.
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int i) { return (l->items[static_cast<size_t>(i)]->state & want) == want; };
  int step = 1, stride = 1;
  if (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT)) {
    // A direction has no meaning without a starting item, while the plain search below accepts -1
    // as "from the beginning".
    if (!ValidIndex(l, start)) return -1;
    if (Report(l)) {
      if (flags & (LVNI_TOLEFT | LVNI_TORIGHT)) return -1;
      step = (flags & LVNI_ABOVE) ? -1 : 1;
    } else {
      // Items left and right of each other are one column's rows apart: with 5 rows, the
      // neighbours of item 7 are 2 and 12.
      stride = (flags & (LVNI_TOLEFT | LVNI_TORIGHT)) ? RowsPerColumn(l) : 1;
      step = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) ? -stride : stride;
    }
    for (int i = start + step; ValidIndex(l, i); i += step)
      if (matches(i)) return i;
    return -1;
  }
  // The start item itself is left out, so a caller can walk all matches by passing back the last
  // result.
  for (int i = start < 0 ? 0 : start + 1; i < Count(l); ++i)
    if (matches(i)) return i;
  return -1;
}

void HitTest(List* l, LVHITTESTINFO* ht, bool subItems) {
  ht->iItem = -1;
  ht->iSubItem = 0;
  ht->flags = 0;
  RECT client;
  GetClientRect(l->hwnd, &client);
  POINT pt = ht->pt;
  if (pt.x < 0) ht->flags |= LVHT_TOLEFT;
  if (pt.x >= client.right) ht->flags |= LVHT_TORIGHT;
  // A point on the header counts as above the items. When any of these flags is set, the result is
  // just the flags and an iItem of -1.
  if (pt.y < HeaderHeight(l)) ht->flags |= LVHT_ABOVE;
  if (pt.y >= client.bottom) ht->flags |= LVHT_BELOW;
  if (ht->flags) return;
  int index = -1;
  if (Report(l)) {
    // The inverse of Bounds: with a header of 20, rows of 17 and top at 3, y = 54 gives 34 / 17 +
    // 3 = 5.
    int row = (static_cast<int>(pt.y) - HeaderHeight(l)) / ItemHeight(l) + l->top;
    if (row < Count(l)) index = row;
  } else {
    int col = static_cast<int>(pt.x) / ListColumnWidth(l) + l->top;
    int row = static_cast<int>(pt.y) / ItemHeight(l);
    int i = col * RowsPerColumn(l) + row;
    // The strip below the last whole row belongs to no item. Without the row check a point there
    // would hit the first item of the next column.
    if (row < RowsPerColumn(l) && i < Count(l)) index = i;
  }
  if (index < 0) {
    ht->flags = LVHT_NOWHERE;
    return;
  }
  RECT icon = IconRect(l, index), label = LabelRect(l, index);
  if (Report(l) && subItems) {
    // Columns are laid out from the scroll offset, so x starts at a negative value when scrolled
    // to the right.
    int x = -l->scrollX;
    for (int c = 0; c < static_cast<int>(l->columns.size()); ++c) {
      int w = l->columns[static_cast<size_t>(c)].width;
      if (pt.x >= x && pt.x < x + w) ht->iSubItem = c;
      x += w;
    }
  }
  if (PtInRect(&icon, pt) && icon.right > icon.left) {
    ht->flags = LVHT_ONITEMICON;
  } else if (PtInRect(&label, pt) || (FullRow(l) && pt.x < TotalWidth(l) - l->scrollX)) {
    ht->flags = LVHT_ONITEMLABEL;
  } else if (Report(l) && subItems && pt.x < TotalWidth(l) - l->scrollX) {
    // Reached for a cell right of the first column when full-row selection is off. Only a subitem
    // test finds the item there; LVM_HITTEST answers LVHT_NOWHERE for the same point.
    ht->flags = LVHT_ONITEMLABEL;
  } else {
    ht->flags = LVHT_NOWHERE;
    return;
  }
  ht->iItem = index;
}

// ---- Columns ----

void SyncHeader(List* l, int index) {
  if (!l->header) return;
  const Column& c = l->columns[static_cast<size_t>(index)];
  HDITEMA hd{};
  hd.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
  hd.cxy = c.width;
  hd.pszText = const_cast<LPSTR>(c.text.c_str());
  // The list's and the header's alignment flags are separate sets, so each is translated by name.
  // Anything that is neither right nor centred becomes left.
  hd.fmt = ((c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? HDF_RIGHT
            : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? HDF_CENTER
                                                            : HDF_LEFT) |
           HDF_STRING;
  SendMessageA(l->header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
}

int InsertColumn(List* l, int index, const LVCOLUMNA* in) {
  if (!in || index < 0) return -1;
  // An index past the end adds the column at the right.
  index = std::min(index, static_cast<int>(l->columns.size()));
  Column c;
  if (in->mask & LVCF_FMT) c.fmt = in->fmt;
  if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
  if (in->mask & LVCF_TEXT) c.text = in->pszText && in->pszText != LPSTR_TEXTCALLBACKA ? in->pszText : "";
  if (in->mask & LVCF_IMAGE) c.image = in->iImage;
  if (index == 0 && !l->columns.empty()) c.fmt = (c.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_LEFT;  // the first stays left
  l->columns.insert(l->columns.begin() + index, c);
  // The texts from this column on move along with their columns. Items whose texts end earlier
  // need no change. Index 0 is left out because texts[0] is the item's own text.
  if (index > 0)
    for (auto& item : l->items)
      if (static_cast<int>(item->texts.size()) > index) item->texts.insert(item->texts.begin() + index, std::string());
  if (l->header) {
    HDITEMA hd{};
    hd.mask = HDI_WIDTH;
    hd.cxy = c.width;
    SendMessageA(l->header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
    SyncHeader(l, index);
  }
  Layout(l);
  return index;
}

bool DeleteColumn(List* l, int index) {
  if (index < 0 || index >= static_cast<int>(l->columns.size())) return false;
  // The texts of the deleted column go with it so that the later ones stay under their captions.
  // texts[0] is not erased, which keeps the vector non-empty for the code that reads it unchecked.
  l->columns.erase(l->columns.begin() + index);
  for (auto& item : l->items)
    if (index > 0 && static_cast<int>(item->texts.size()) > index) item->texts.erase(item->texts.begin() + index);
  if (l->header) SendMessageA(l->header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
  Layout(l);
  return true;
}

bool SetColumnWidth(List* l, int index, int cx) {
  // List mode has one width shared by its columns, so only 0 and -1 are accepted. It is at least 1
  // because 0 in listColumnWidth means "measure the labels".
  if (!Report(l)) {
    if (index != 0 && index != -1) return false;
    l->listColumnWidth = std::max(cx, 1);
    Layout(l);
    return true;
  }
  if (index < 0 || index >= static_cast<int>(l->columns.size())) return false;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int widest = 0;
    for (int i = 0; i < Count(l); ++i)
      widest = std::max(widest, user::cc::TextWidth(l->hwnd, l->font, TextOf(l, i, index)));
    // Adds what surrounds the text when it is painted: the icon, both insets and 4 spare pixels in
    // the first column, twice the subitem inset elsewhere. A widest text of 80 in column 2 gives
    // 92.
    widest += index == 0 ? SmallImageWidth(l) + 2 * kLabelInset + 4 : 2 * kSubItemInset;
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      widest =
          std::max(widest, user::cc::TextWidth(l->hwnd, l->font, l->columns[static_cast<size_t>(index)].text) + 12);
      // The last column also takes up the space that remains: in a client of 400 with 250 used by
      // the other columns, it becomes at least 150 wide.
      if (index == static_cast<int>(l->columns.size()) - 1) {
        RECT client;
        GetClientRect(l->hwnd, &client);
        int left = TotalWidth(l) - l->columns[static_cast<size_t>(index)].width;
        widest = std::max(widest, static_cast<int>(client.right) - left);
      }
    }
    cx = widest;
  }
  l->columns[static_cast<size_t>(index)].width = std::max(cx, 0);
  SyncHeader(l, index);
  Layout(l);
  return true;
}

// ---- Sorting ----

bool Sort(List* l, PFNLVCOMPARE compare, LPARAM sortParam) {
  if (!compare) return false;
  // Focus and anchor are remembered by address, since their indices mean nothing once the items
  // have been reordered.
  Item* focusItem = ValidIndex(l, l->focus) ? l->items[static_cast<size_t>(l->focus)].get() : nullptr;
  Item* markItem = ValidIndex(l, l->mark) ? l->items[static_cast<size_t>(l->mark)].get() : nullptr;
  // The callback sees the values only; it may not change the list meanwhile.
  std::vector<Item*> order;
  for (auto& i : l->items) order.push_back(i.get());
  // Plain pointers are sorted while the list itself stays intact, as the callback is running. A
  // stable sort keeps items that compare equal in their previous order, so sorting by one column
  // and then another keeps the first as the secondary order.
  std::stable_sort(order.begin(), order.end(),
                   [&](Item* a, Item* b) { return compare(a->lParam, b->lParam, sortParam) < 0; });
  std::vector<std::unique_ptr<Item>> sorted;
  for (Item* p : order)
    for (auto& u : l->items)
      if (u.get() == p) {
        // Moving leaves a null pointer in the old list, which no later search can match, so each
        // item is taken over exactly once.
        sorted.push_back(std::move(u));
        break;
      }
  l->items = std::move(sorted);
  l->focus = l->mark = -1;
  for (int i = 0; i < Count(l); ++i) {
    if (l->items[static_cast<size_t>(i)].get() == focusItem) l->focus = i;
    if (l->items[static_cast<size_t>(i)].get() == markItem) l->mark = i;
  }
  Invalidate(l);
  return true;
}

// ---- Painting ----

void PaintItem(List* l, HDC dc, int index, const RECT& client) {
  Item& item = *l->items[static_cast<size_t>(index)];
  DWORD style = StyleOf(l->hwnd);
  bool selected = (item.state & LVIS_SELECTED) != 0;
  // Without the focus a selection is shown only under LVS_SHOWSELALWAYS, and then in the button
  // face colour with normal text. A drop target is shown in the highlight colours whether or not
  // the list has the focus.
  bool hilite = (selected && (l->focused || (style & LVS_SHOWSELALWAYS))) || (item.state & LVIS_DROPHILITED);
  bool strong = hilite && (l->focused || (item.state & LVIS_DROPHILITED));
  COLORREF fill = strong ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
  COLORREF ink = strong ? GetSysColor(COLOR_HIGHLIGHTTEXT) : TextColor(l);
  RECT icon = IconRect(l, index);
  RECT label = LabelRect(l, index);
  if (l->small && icon.right > icon.left) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(l->small, &cx, &cy);
    UINT ild = ILD_TRANSPARENT | (strong ? ILD_SELECTED : 0);
    if (item.image >= 0) ImageList_Draw(l->small, item.image, dc, icon.left, (icon.top + icon.bottom - cy) / 2, ild);
  }
  RECT sel = FullRow(l) ? SelectRect(l, index) : label;
  // In full-row mode the highlight starts at the label, so it does not cover the icon that has
  // already been drawn.
  if (FullRow(l)) sel.left = label.left;
  if (hilite) {
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &sel, b);
    DeleteObject(b);
  }
  SetBkMode(dc, TRANSPARENT);
  int columns = Report(l) ? std::max(1, static_cast<int>(l->columns.size())) : 1;
  for (int c = 0; c < columns; ++c) {
    RECT cell = c == 0 ? label : SubItemRect(l, index, c);
    // Columns scrolled out of view are skipped before their text is fetched, which also saves
    // asking the parent for a callback text that would not be seen.
    if (cell.right <= client.left || cell.left >= client.right) continue;
    std::string text = TextOf(l, index, c);
    RECT tr = cell;
    InflateRect(&tr, c == 0 ? -kLabelInset : -kSubItemInset, 0);
    int fmt = c < static_cast<int>(l->columns.size()) ? l->columns[static_cast<size_t>(c)].fmt : LVCFMT_LEFT;
    UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                 : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                               : DT_LEFT;
    bool inSelection = hilite && (c == 0 || FullRow(l));
    SetTextColor(dc, inSelection ? ink : TextColor(l));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &tr,
              align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if (l->focused && index == l->focus) DrawFocusRect(dc, &sel);
}

void Paint(List* l, HDC dc) {
  RECT client;
  GetClientRect(l->hwnd, &client);
  HBRUSH bk = CreateSolidBrush(BkColor(l));
  FillRect(dc, &client, bk);
  DeleteObject(bk);
  // The DC belongs to the caller, so its previous font is put back at the end.
  HGDIOBJ oldFont = l->font ? SelectObject(dc, l->font) : nullptr;
  int first, last;
  if (Report(l)) {
    first = l->top;
    // PerPage counts whole rows only; one more is painted for the row cut off at the bottom. List
    // mode likewise paints one extra column.
    last = std::min(Count(l), l->top + PerPage(l) + 1);
  } else {
    int rows = RowsPerColumn(l);
    int shown = static_cast<int>(client.right) / ListColumnWidth(l) + 1;
    first = l->top * rows;
    last = std::min(Count(l), (l->top + shown) * rows);
  }
  for (int i = first; i < last; ++i) PaintItem(l, dc, i, client);
  if (Report(l) && (l->exStyle & LVS_EX_GRIDLINES)) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    int h = ItemHeight(l);
    // Each line lies on the last pixel of a row: with a header of 20 and rows of 17 the first is
    // at 36 and the next at 53. They go on to the bottom of the window, past the last item.
    for (int y = HeaderHeight(l) + h - 1; y < client.bottom; y += h) {
      MoveToEx(dc, 0, y, nullptr);
      LineTo(dc, client.right, y);
    }
    int x = -l->scrollX;
    for (const Column& c : l->columns) {
      x += c.width;
      MoveToEx(dc, x - 1, HeaderHeight(l), nullptr);
      LineTo(dc, x - 1, client.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// ---- Spy ----

void PublishSpy(List* l) {
  l->spyDirty = false;
  RECT client;
  GetClientRect(l->hwnd, &client);
  std::string out = "items=" + std::to_string(Count(l));
  for (const Column& c : l->columns) out += " col[" + user::SpyQuote(c.text) + " " + std::to_string(c.width) + "]";
  for (int i = 0; i < Count(l); ++i) {
    const Item& item = *l->items[static_cast<size_t>(i)];
    out += " [" + std::to_string(i);
    // A callback text is written as an empty one instead of being fetched from the parent. At
    // least one text is written per item, also when there are no columns.
    for (size_t c = 0; c < std::max<size_t>(1, l->columns.size()); ++c)
      out += " " + user::SpyQuote(item.textCallback && c == 0 ? std::string()
                                      : c < item.texts.size()     ? item.texts[c]
                                                                  : std::string());
    char buf[32];
    std::snprintf(buf, sizeof buf, " state=%04X", item.state & 0xFFFFu);
    out += buf;
    RECT b = Bounds(l, i), shown;
    // The rectangle is given only for items at least partly in view and not hidden behind the
    // header.
    if (IntersectRect(&shown, &b, &client) && b.top >= HeaderHeight(l)) out += " " + user::SpyTexts::ClientRect(b);
    out += "]";
  }
  Spy().Set(l->hwnd, std::move(out));
}

bool PublishStaleSpy(HWND hwnd) {
  List* l = ListOf(hwnd);
  if (!l) return true;
  // False means that nothing has been published yet. A parent's handler may be waiting inside a
  // notification, for instance in a message box, while the list is half changed.
  if (l->depth > 0) return false;  // its items may be changing: once it has returned
  if (l->spyDirty) PublishSpy(l);
  return true;
}

// ---- Input ----

UINT KeyFlags() {
  UINT f = 0;
  // GetKeyState gives a negative value while a key is held down.
  if (GetKeyState(VK_MENU) < 0) f |= LVKF_ALT;
  if (GetKeyState(VK_CONTROL) < 0) f |= LVKF_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) f |= LVKF_SHIFT;
  return f;
}

LRESULT NotifyActivate(List* l, UINT code, const LVHITTESTINFO& ht) {
  NMITEMACTIVATE nm{};
  nm.iItem = ht.iItem;
  nm.iSubItem = ht.iSubItem;
  nm.ptAction = ht.pt;
  nm.uKeyFlags = KeyFlags();
  if (ValidIndex(l, ht.iItem)) nm.lParam = l->items[static_cast<size_t>(ht.iItem)]->lParam;
  return Notify(l->hwnd, code, &nm.hdr);
}

// Selects `index` alone (focus and anchor with it), or the range from the anchor (Shift),
// or moves only the focus (Control).
void SelectByInput(List* l, int index, bool shift, bool control) {
  bool single = (StyleOf(l->hwnd) & LVS_SINGLESEL) != 0;
  // A single-selection list treats a modified click or key like a plain one, so the focus and the
  // selection stay on the same item.
  if (single) shift = control = false;
  if (shift) {
    // The range starts at item 0 when no anchor has been set. The anchor is not moved, so further
    // Shift selections grow or shrink around the same item.
    int anchor = ValidIndex(l, l->mark) ? l->mark : 0;
    int lo = std::min(anchor, index), hi = std::max(anchor, index);
    for (int i = 0; i < Count(l); ++i) {
      bool in = i >= lo && i <= hi;
      // Shift alone also deselects what lies outside the range; Shift with Control adds the range
      // to the selection that is there. With the anchor at 3 and the index at 6, items 3 to 6
      // become selected.
      if (!control || in) SetState(l, i, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    SetState(l, index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (control) {
    SetState(l, index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    DeselectAllExcept(l, index);
    SetState(l, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    l->mark = index;
  }
  EnsureVisible(l, index, false);
}

void LButtonDown(List* l, POINT pt, WPARAM keys) {
  // Takes the focus before the hit test and the selection, so the parent hears NM_SETFOCUS ahead
  // of the changes the click causes.
  SetFocus(l->hwnd);
  LVHITTESTINFO ht{};
  ht.pt = pt;
  HitTest(l, &ht, true);
  bool shift = (keys & MK_SHIFT) != 0, control = (keys & MK_CONTROL) != 0;
  bool single = (StyleOf(l->hwnd) & LVS_SINGLESEL) != 0;
  if (ht.iItem >= 0) {
    if (control && !single) {
      UINT state = l->items[static_cast<size_t>(ht.iItem)]->state;
      // Control toggles the selection of this item alone and gives it the focus in either case.
      // Control wins over Shift here, and the item becomes the anchor for a later Shift selection.
      SetState(l, ht.iItem, (state & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
               LVIS_SELECTED | LVIS_FOCUSED);
      l->mark = ht.iItem;
    } else {
      SelectByInput(l, ht.iItem, shift, false);
    }
  } else if (!shift && !control) {
    DeselectAllExcept(l, -1);
  }
  NotifyActivate(l, NM_CLICK, ht);
}

void KeyDown(List* l, UINT vk) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  // The parent hears of the key before the list acts on it, even if the list is empty. Focus and
  // count are read only afterwards, as the handler may change them.
  Notify(l->hwnd, LVN_KEYDOWN, &kd.hdr);
  if (l->items.empty()) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  int cur = ValidIndex(l, l->focus) ? l->focus : -1;
  int page = PerPage(l);
  int rows = Report(l) ? 1 : RowsPerColumn(l);
  int last = Count(l) - 1;
  // Stays negative for a key that moves nothing in the current mode, such as Left in report mode.
  // With no focus item the movement keys lead to item 0, except End, which leads to the last.
  int to = -2;
  switch (vk) {
    case VK_UP: to = cur < 0 ? 0 : std::max(0, cur - 1); break;
    case VK_DOWN: to = cur < 0 ? 0 : std::min(last, cur + 1); break;
    case VK_LEFT:
      if (!Report(l)) to = cur < 0 ? 0 : std::max(0, cur - rows);
      break;
    case VK_RIGHT:
      if (!Report(l)) to = cur < 0 ? 0 : std::min(last, cur + rows);
      break;
    case VK_HOME: to = 0; break;
    case VK_END: to = last; break;
    // Moves one row less than a page so that a row of the previous view stays visible: with a page
    // of 12, item 20 leads to 9.
    case VK_PRIOR: to = cur < 0 ? 0 : std::max(0, cur - std::max(1, page - 1)); break;
    case VK_NEXT: to = cur < 0 ? 0 : std::min(last, cur + std::max(1, page - 1)); break;
    case VK_SPACE:
      if (cur < 0) break;
      if (control && !(StyleOf(l->hwnd) & LVS_SINGLESEL)) {
        UINT state = l->items[static_cast<size_t>(cur)]->state;
        SetState(l, cur, state & LVIS_SELECTED ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        l->mark = cur;
      } else {
        SelectByInput(l, cur, shift, false);
      }
      return;
    default: return;
  }
  if (to < 0) return;
  SelectByInput(l, to, shift, control);
}

void Scroll(List* l, int bar, WORD code) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(l->hwnd, bar, &si);
  // In list mode the horizontal bar counts columns and drives top, so it is handled like the
  // vertical bar of report mode. Only the horizontal bar of report mode counts pixels.
  bool rows = bar == SB_VERT || !Report(l);
  int line = rows ? 1 : 10;
  int page = static_cast<int>(si.nPage > 0 ? si.nPage : 1);
  int pos = rows ? l->top : l->scrollX;
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    // Lies beyond the last valid position; UpdateScrollBars brings it back to the last full page.
    case SB_BOTTOM: pos = si.nMax; break;
    case SB_THUMBTRACK:
    // nTrackPos holds the full 32-bit position, while the one in the message is cut to 16 bits.
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    default: return;
  }
  if (rows)
    ScrollTo(l, pos);
  else
    ScrollXTo(l, pos);
}

// ---- Messages ----

LRESULT Handle(List* l, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      DWORD style = StyleOf(hwnd);
      // Created without WS_VISIBLE; PlaceHeader shows it in report mode unless the style forbids a
      // header.
      l->header =
          CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS), 0, 0,
                          0, 0, hwnd, nullptr, nullptr, nullptr);
      l->font = user::cc::IconTitleFont();  // until WM_SETFONT gives another
      if (l->header) SendMessageA(l->header, WM_SETFONT, reinterpret_cast<WPARAM>(l->font), FALSE);
      Layout(l);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Paint fills the whole client area itself, so erasing it first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(l, dc); });
    case WM_SIZE:
    case WM_STYLECHANGED: Layout(l); return 0;
    case WM_SETFONT:
      l->font = reinterpret_cast<HFONT>(wParam);
      // The cached height and widths belong to the old font and must be dropped before Layout
      // measures again.
      l->itemHeight = 0;
      l->widest = -1;
      for (auto& item : l->items) item->width = -1;
      if (l->header) SendMessageA(l->header, WM_SETFONT, wParam, lParam);
      Layout(l);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
    case WM_SETREDRAW:
      l->redraw = wParam != 0;
      if (l->redraw) Invalidate(l);
      return 0;
    case WM_SETFOCUS:
      l->focused = true;
      Invalidate(l);
      user::cc::Notify(hwnd, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l->focused = false;
      Invalidate(l);
      user::cc::Notify(hwnd, NM_KILLFOCUS);
      return 0;
    case WM_ENABLE: Invalidate(l); return 0;
    case WM_LBUTTONDOWN: LButtonDown(l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam); return 0;
    case WM_LBUTTONDBLCLK: {
      LVHITTESTINFO ht{};
      ht.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(l, &ht, true);
      NotifyActivate(l, NM_DBLCLK, ht);
      // The parent may destroy the list in its double-click handler, hence the check before a
      // second notification.
      if (ht.iItem >= 0 && IsWindow(hwnd)) NotifyActivate(l, LVN_ITEMACTIVATE, ht);
      return 0;
    }
    case WM_LBUTTONUP: return 0;
    case WM_RBUTTONDOWN: {
      SetFocus(hwnd);
      LVHITTESTINFO ht{};
      ht.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(l, &ht, true);
      if (ht.iItem >= 0) {
        // A right click on a selected item keeps the selection, so that a context menu can apply
        // to all of it, and moves only the focus.
        if (!(l->items[static_cast<size_t>(ht.iItem)]->state & LVIS_SELECTED))
          SelectByInput(l, ht.iItem, false, false);
        else
          SetState(l, ht.iItem, LVIS_FOCUSED, LVIS_FOCUSED);
      } else {
        DeselectAllExcept(l, -1);
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      LVHITTESTINFO ht{};
      ht.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(l, &ht, true);
      // A nonzero answer to NM_RCLICK means that the parent has dealt with the click, and no
      // context menu is asked for. GetMessagePos supplies screen coordinates, as WM_CONTEXTMENU
      // expects.
      if (!NotifyActivate(l, NM_RCLICK, ht) && IsWindow(hwnd))
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(GetMessagePos()));
      return 0;
    }
    case WM_KEYDOWN: KeyDown(l, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: return 0;
    case WM_VSCROLL: Scroll(l, SB_VERT, LOWORD(wParam)); return 0;
    case WM_HSCROLL: Scroll(l, SB_HORZ, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: {
      int delta = static_cast<short>(HIWORD(wParam));
      // One wheel notch is 120 and moves three rows, or one column in list mode. A positive delta
      // scrolls up, hence the subtraction; movements of less than a notch divide to 0.
      if (Report(l))
        ScrollTo(l, l->top - delta / 120 * 3);
      else
        ScrollTo(l, l->top - delta / 120);
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (!hdr || hdr->hwndFrom != l->header) return 0;
      auto* nm = reinterpret_cast<NMHEADERA*>(lParam);
      switch (hdr->code) {
        case HDN_ITEMCLICKA: {
          NMLISTVIEW lv{};
          lv.iItem = -1;
          lv.iSubItem = nm->iItem;
          Notify(hwnd, LVN_COLUMNCLICK, &lv.hdr);
          return 0;
        }
        case HDN_ITEMCHANGEDA:
          if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && nm->iItem >= 0 &&
              nm->iItem < static_cast<int>(l->columns.size())) {
            // The width comes from the header itself, for instance from dragging a divider, so it
            // is only copied here and not sent back with SyncHeader.
            l->columns[static_cast<size_t>(nm->iItem)].width = nm->pitem->cxy;
            UpdateScrollBars(l);
            Invalidate(l);
          }
          return 0;
        case HDN_DIVIDERDBLCLICKA: SetColumnWidth(l, nm->iItem, LVSCW_AUTOSIZE); return 0;
        default: return 0;
      }
    }

    case LVM_GETBKCOLOR: return static_cast<LRESULT>(BkColor(l));
    case LVM_SETBKCOLOR:
      l->bk = static_cast<COLORREF>(lParam);
      Invalidate(l);
      return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(TextColor(l));
    case LVM_SETTEXTCOLOR:
      l->text = static_cast<COLORREF>(lParam);
      Invalidate(l);
      return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(l->textBk == CLR_NONE ? BkColor(l) : l->textBk);
    case LVM_SETTEXTBKCOLOR:
      l->textBk = static_cast<COLORREF>(lParam);
      Invalidate(l);
      return TRUE;
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL  ? l->normal
                                       : wParam == LVSIL_SMALL ? l->small
                                       : wParam == LVSIL_STATE ? l->stateImages
                                                               : nullptr);
    case LVM_SETIMAGELIST: {
      HIMAGELIST* slot = wParam == LVSIL_NORMAL  ? &l->normal
                         : wParam == LVSIL_SMALL ? &l->small
                         : wParam == LVSIL_STATE ? &l->stateImages
                                                 : nullptr;
      if (!slot) return 0;
      // The previous list is handed back and not destroyed here; it is for the caller to release.
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      l->itemHeight = 0;
      Layout(l);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return Count(l);
    case LVM_SETITEMCOUNT:
      // Only a hint for the memory to set aside; no items are created. Larger counts are ignored
      // rather than reserved.
      if (wParam < 1000000) l->items.reserve(static_cast<size_t>(wParam));
      return TRUE;
    case LVM_GETITEMA: return GetItem(l, reinterpret_cast<LVITEMA*>(lParam)) ? TRUE : FALSE;
    case LVM_SETITEMA: return SetItem(l, reinterpret_cast<const LVITEMA*>(lParam)) ? TRUE : FALSE;
    case LVM_INSERTITEMA: return Insert(l, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(l, static_cast<int>(wParam)) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS: DeleteAll(l, true); return TRUE;
    case LVM_GETNEXTITEM:
      return NextItem(l, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      int index = static_cast<int>(wParam);
      if (!rc || !ValidIndex(l, index)) return FALSE;
      // The caller passes its request in the rectangle that receives the answer: the part wanted
      // in left, the subitem in top. Both must be read before anything is written to it.
      int code = rc->left;
      int sub = msg == LVM_GETSUBITEMRECT ? rc->top : 0;
      if (sub < 0 || (sub > 0 && sub >= static_cast<int>(l->columns.size()))) return FALSE;
      if (sub > 0) {
        RECT cell = SubItemRect(l, index, sub);
        if (code == LVIR_ICON) cell.right = cell.left;
        *rc = cell;
        return TRUE;
      }
      switch (code) {
        case LVIR_BOUNDS: *rc = Bounds(l, index); break;
        case LVIR_ICON: *rc = IconRect(l, index); break;
        case LVIR_LABEL: *rc = LabelRect(l, index); break;
        case LVIR_SELECTBOUNDS: *rc = SelectRect(l, index); break;
        default: return FALSE;
      }
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: return lParam ? user::cc::TextWidth(hwnd, l->font, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* ht = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!ht) return -1;
      HitTest(l, ht, msg == LVM_SUBITEMHITTEST);
      return ht->iItem;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(l, static_cast<int>(wParam), lParam != 0) ? TRUE : FALSE;
    case LVM_SCROLL:
      if (Report(l)) {
        ScrollXTo(l, l->scrollX + static_cast<int>(wParam));
        // The vertical distance is given in pixels, but rows scroll whole: 40 pixels at a row
        // height of 17 move two rows.
        ScrollTo(l, l->top + static_cast<int>(lParam) / ItemHeight(l));
      } else {
        ScrollTo(l, l->top + static_cast<int>(wParam) / ListColumnWidth(l));
      }
      return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: Invalidate(l); return TRUE;
    case LVM_GETEDITCONTROL: return 0;  // labels are not edited in place
    case LVM_GETCOLUMNA: {
      auto* out = reinterpret_cast<LVCOLUMNA*>(lParam);
      int index = static_cast<int>(wParam);
      if (!out || index < 0 || index >= static_cast<int>(l->columns.size())) return FALSE;
      const Column& c = l->columns[static_cast<size_t>(index)];
      if (out->mask & LVCF_FMT) out->fmt = c.fmt;
      if (out->mask & LVCF_WIDTH) out->cx = c.width;
      if (out->mask & LVCF_TEXT) user::cc::CopyText(c.text, out->pszText, out->cchTextMax);
      if (out->mask & LVCF_SUBITEM) out->iSubItem = index;
      if (out->mask & LVCF_IMAGE) out->iImage = c.image;
      if (out->mask & LVCF_ORDER) out->iOrder = index;
      return TRUE;
    }
    case LVM_SETCOLUMNA: {
      auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
      int index = static_cast<int>(wParam);
      if (!in || index < 0 || index >= static_cast<int>(l->columns.size())) return FALSE;
      Column& c = l->columns[static_cast<size_t>(index)];
      if (in->mask & LVCF_FMT) c.fmt = in->fmt;
      if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
      if (in->mask & LVCF_TEXT) c.text = in->pszText && in->pszText != LPSTR_TEXTCALLBACKA ? in->pszText : "";
      if (in->mask & LVCF_IMAGE) c.image = in->iImage;
      SyncHeader(l, index);
      Layout(l);
      return TRUE;
    }
    case LVM_INSERTCOLUMNA:
      return InsertColumn(l, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN: return DeleteColumn(l, static_cast<int>(wParam)) ? TRUE : FALSE;
    case LVM_GETCOLUMNWIDTH: {
      int index = static_cast<int>(wParam);
      if (!Report(l)) return index == 0 ? ListColumnWidth(l) : 0;
      return index >= 0 && index < static_cast<int>(l->columns.size()) ? l->columns[static_cast<size_t>(index)].width
                                                                       : 0;
    }
    case LVM_SETCOLUMNWIDTH:
      // Only the low word carries the width, and it is signed, so that the special values
      // LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER (-2) come through.
      return SetColumnWidth(l, static_cast<int>(wParam), static_cast<int>(static_cast<short>(LOWORD(lParam)))) ? TRUE
                                                                                                               : FALSE;
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(l->header);
    // In list mode top is a column, so it is turned into the index of that column's first item.
    case LVM_GETTOPINDEX: return Report(l) ? l->top : l->top * RowsPerColumn(l);
    case LVM_GETCOUNTPERPAGE: {
      if (Report(l)) return PerPage(l);
      RECT client;
      GetClientRect(hwnd, &client);
      return RowsPerColumn(l) * std::max(1, static_cast<int>(client.right) / ListColumnWidth(l));
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEMA*>(lParam);
      if (!in) return FALSE;
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (index == -1) {
        bool all = true;
        // SetState stands before the && so that it still runs for the remaining items after one
        // has failed.
        for (int i = 0; i < Count(l); ++i) all = SetState(l, i, in->state, in->stateMask) && all;
        return all ? TRUE : FALSE;
      }
      return SetState(l, index, in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
      int index = static_cast<int>(wParam);
      return ValidIndex(l, index)
                 ? static_cast<LRESULT>(l->items[static_cast<size_t>(index)]->state & static_cast<UINT>(lParam))
                 : 0;
    }
    case LVM_GETITEMTEXTA: {
      auto* out = reinterpret_cast<LVITEMA*>(lParam);
      int index = static_cast<int>(wParam);
      if (!out || !ValidIndex(l, index) || !out->pszText || out->cchTextMax <= 0) return 0;
      user::cc::CopyText(TextOf(l, index, out->iSubItem), out->pszText, out->cchTextMax);
      return static_cast<LRESULT>(strlen(out->pszText));
    }
    case LVM_SETITEMTEXTA: {
      auto* in = reinterpret_cast<const LVITEMA*>(lParam);
      if (!in) return FALSE;
      LVITEMA item = *in;
      // This message defines the mask and the item index by itself, whatever the caller's
      // structure holds, so a corrected copy goes to SetItem.
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(wParam);
      return SetItem(l, &item) ? TRUE : FALSE;
    }
    case LVM_SORTITEMS:
      return Sort(l, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam)) ? TRUE : FALSE;
    case LVM_GETSELECTEDCOUNT: return SelectedCount(l);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = l->exStyle;
      // A mask of 0 means that all the bits are replaced; otherwise only those in the mask are.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      l->exStyle = (l->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      Invalidate(l);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(l->exStyle);
    case LVM_GETSELECTIONMARK: return l->mark;
    case LVM_SETSELECTIONMARK: {
      int old = l->mark;
      int index = static_cast<int>(lParam);
      l->mark = ValidIndex(l, index) ? index : -1;
      return old;
    }
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Messages that reach the window before this one find no state and go to DefWindowProcA.
    auto* l = new List;
    l->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(l));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  List* l = ListOf(hwnd);
  if (!l) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Handled apart from the other messages because the state is freed here and must not be touched
  // afterwards, not even to count depth.
  if (msg == WM_NCDESTROY) {
    Spy().Erase(hwnd);
    user::SpyForgetStale(hwnd);
    user::FreeState(hwnd, l);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_DESTROY) {
    // Items go with the window, announced while the parent is still there.
    DeleteAll(l, false);
  }
  ++l->depth;
  LRESULT r = Handle(l, hwnd, msg, wParam, lParam);
  // The spy's copy is made when the thread next waits or dumps the spy, once for any number
  // of changes, so that filling a list stays linear.
  if (--l->depth == 0 && l->spyDirty && IsWindow(hwnd)) user::SpyStale(hwnd, PublishStaleSpy);
  return r;
}

// The constructor of the static object registers the window class while the program's static
// objects are being initialised, so no explicit call is needed.
struct Registrar {
  Registrar() {
    user::RegisterControl(WC_LISTVIEWA, ListProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    Spy();
  }
} g_registrar;

}  // namespace
