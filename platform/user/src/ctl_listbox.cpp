// The "ListBox" system class and "ComboLBox", the list of a combo box. A list keeps its
// items (text or owner data, item data, selection), the top item, the caret and anchor of
// multiple and extended selection, and handles its own mouse, keyboard and scroll-bar
// input. LB_* requests never notify; input sends LBN_SELCHANGE and LBN_DBLCLK to the
// owner (with LBS_NOTIFY), focus changes LBN_SETFOCUS/LBN_KILLFOCUS. Owner-drawn lists
// ask their owner for the item height (WM_MEASUREITEM), the drawing (WM_DRAWITEM), the
// order of sorted items without strings (WM_COMPAREITEM) and are told of deleted items
// (WM_DELETEITEM).
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "combo.h"
#include "control.h"
#include "spy_text.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "user/spy.h"
#include "user/window.h"
#include "wingdi.h"

namespace {

// Which field carries the item depends on the list: `text` when HasStrings(), otherwise `data` is
// the item and `text` stays empty.
struct Item {
  std::string text;
  ULONG_PTR data = 0;  // LB_SETITEMDATA, or the item itself for owner-drawn lists without strings
  // Used by multiple and extended lists only; a single-selection list leaves it false and keeps
  // the index in ListState::selected.
  bool selected = false;
};

enum class SelMode { kSingle, kMultiple, kExtended };

// One per window, made at WM_NCCREATE and owned by g_lists; the window itself holds only a raw
// pointer. The owning thread may read without the lock because no other thread writes.
struct ListState {
  // Guards what the spy reads from any thread (the items and their selection, `selected`,
  // `top`, `itemHeight`, `horzPos`, `horzExtent`); the owning thread takes it only to
  // change them.
  std::mutex mutex;
  std::vector<Item> items;
  int top = 0;
  // Pixels, one height for every row, even with LBS_OWNERDRAWVARIABLE. All geometry divides or
  // multiplies by it.
  int itemHeight = 16;
  int horzPos = 0;

  HWND self = nullptr;
  HWND combo = nullptr;  // the combo box a "ComboLBox" belongs to
  DWORD style = 0;       // as created: later style changes do not change the behaviour
  SelMode mode = SelMode::kSingle;
  int selected = -1;  // single selection
  // Stays 0 in an empty list, so it isn't proof that an item exists: check Valid() before indexing
  // with it.
  int caret = 0;
  // The fixed end of an extended range, or -1 for none; range selection then starts from the caret
  // instead.
  int anchor = -1;
  // Width in pixels of the scrollable content; while it is below the client width, rows are simply
  // as wide as the client area.
  int horzExtent = 0;
  std::vector<int> tabs;  // pixels
  LCID locale = 0x0409;
  // While false, invalidation and scroll-bar updates are skipped; WM_SETREDRAW makes up for both
  // when it turns this on again.
  bool redraw = true;
  bool focused = false;
  // A mouse press is in progress; ButtonUp notifies only if this is still set, except in a dropped
  // combo list.
  bool captured = false;
  bool pressDeselected = false;  // the mouse press took an item out of a multiple selection
  // SetScrollInfo can show or hide a bar, which resizes the client area and brings WM_SIZE back
  // into UpdateScroll. This flag stops that recursion.
  bool inScrollUpdate = false;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  bool OwnerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  // False only for an owner-drawn list without LBS_HASSTRINGS; the lParam of the add and find
  // messages is then a value, not a text pointer.
  bool HasStrings() const { return !OwnerDraw() || (style & LBS_HASSTRINGS); }
  bool Multi() const { return mode != SelMode::kSingle; }
  // In the two multiple modes the index goes straight into `items`, so it must be valid.
  bool IsSelected(int i) const { return mode == SelMode::kSingle ? i == selected : items[static_cast<size_t>(i)].selected; }
};

// Guards the map only, not the states in it. It is never held together with a ListState mutex.
std::mutex g_listsMutex;
std::unordered_map<HWND, std::shared_ptr<ListState>> g_lists;

// Null before WM_NCCREATE and after WM_NCDESTROY; ListProc then leaves the message to
// DefWindowProcA.
ListState* StateOf(HWND hwnd) { return reinterpret_cast<ListState*>(GetWindowLongPtrA(hwnd, 0)); }

// ---- Owner and notifications ----

HWND NotifyTarget(const ListState* s) { return s->combo ? s->combo : GetParent(s->self); }
// Who receives WM_DRAWITEM and the other owner-draw messages, and as which control.
HWND DrawOwner(const ListState* s) { return GetParent(s->combo ? s->combo : s->self); }
// For a combo list the owner sees the combo box as the control, with its handle and ID, not the
// inner list.
HWND DrawControl(const ListState* s) { return s->combo ? s->combo : s->self; }
UINT DrawType(const ListState* s) { return s->combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// Doesn't look at LBS_NOTIFY: callers for which the style matters test it first, while focus,
// memory and combo notifications go out regardless.
void Notify(const ListState* s, int code) { user::Command(s->self, static_cast<WORD>(code), NotifyTarget(s)); }
// What input tells the owner of a changed selection: LBN_SELCANCEL when the user took an
// item out of a multiple selection, LBN_SELCHANGE otherwise.
void NotifySelChange(const ListState* s, bool cancelled = false) {
  if ((s->style & LBS_NOTIFY) && s->Count()) Notify(s, cancelled ? LBN_SELCANCEL : LBN_SELCHANGE);
}

// ---- Geometry ----

RECT Client(const ListState* s) {
  RECT rc;
  GetClientRect(s->self, &rc);
  return rc;
}
// Items that fit whole (at least one); the items that show at all.
int PageSize(const ListState* s) {
  RECT rc = Client(s);
  // Rounds down: a client height of 100 with 16-pixel items gives a page of 6. The outer max keeps
  // the page at 1 for a very low window, so paging and clamping still work.
  return std::max(1, static_cast<int>(rc.bottom - rc.top) / std::max(1, s->itemHeight));
}
int VisibleCount(const ListState* s) {
  RECT rc = Client(s);
  int h = std::max(1, s->itemHeight);
  // Rounds up to count a partly shown last row: (100 + 15) / 16 = 7, against a page of 6.
  return (static_cast<int>(rc.bottom - rc.top) + h - 1) / h;
}
RECT ItemRect(const ListState* s, int index) {
  RECT rc = Client(s);
  int width = std::max(static_cast<int>(rc.right), s->horzExtent);
  // Relative to the top item: with top 5 and height 16, item 7 spans y 32 to 48, and items above
  // the top get negative values. The index isn't checked, which lets callers ask for row 0 of an
  // empty list.
  int y = (index - s->top) * s->itemHeight;
  return RECT{-s->horzPos, y, width - s->horzPos, y + s->itemHeight};
}
// The item under a client point, or -1 below the last item.
int ItemAt(const ListState* s, POINT pt) {
  // Must come before the division, which truncates toward zero: -5 / 16 is 0 and would report the
  // top item for a point above the list.
  if (pt.y < 0) return -1;
  // Neither x nor the lower client edge is tested, so callers that care compare the point with the
  // client rectangle themselves.
  int i = s->top + pt.y / std::max(1, s->itemHeight);
  return s->Valid(i) ? i : -1;
}

void InvalidateItem(ListState* s, int index) {
  if (!s->redraw || !s->Valid(index)) return;
  RECT r = ItemRect(s, index);
  InvalidateRect(s->self, &r, TRUE);
}
void InvalidateAll(ListState* s) {
  if (s->redraw) InvalidateRect(s->self, nullptr, TRUE);
}

void UpdateScroll(ListState* s) {
  if (!s->redraw || s->inScrollUpdate) return;
  s->inScrollUpdate = true;
  // The bars the list was created with (hiding a bar clears its style bit).
  DWORD style = s->style;
  UINT disableNoScroll = (s->style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  if (style & WS_VSCROLL) {
    // A scroll bar's largest position is nMax - nPage + 1. With 20 items and a page of 6 that is
    // 19 - 6 + 1 = 14, the same limit SetTop applies.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | disableNoScroll, 0, std::max(0, s->Count() - 1),
                  static_cast<UINT>(PageSize(s)), s->top, 0};
    if (s->Count() == 0) si.nMax = 0;
    SetScrollInfo(s->self, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    RECT rc = Client(s);
    // Same arithmetic in pixels: an extent of 300 in a client width of 100 scrolls to 299 - 100 +
    // 1 = 200, matching the clamp in HScroll.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | disableNoScroll, 0, std::max(0, s->horzExtent - 1),
                  static_cast<UINT>(rc.right), s->horzPos, 0};
    SetScrollInfo(s->self, SB_HORZ, &si, TRUE);
  }
  s->inScrollUpdate = false;
}

void SetTop(ListState* s, int top) {
  // Callers may pass any value, as the last full page is the limit: 20 items and a page of 6 allow
  // a top of 0 to 14. SetTop(s, s->top) therefore re-applies the limit after the count or the page
  // changed.
  int maxTop = std::max(0, s->Count() - PageSize(s));
  top = std::max(0, std::min(top, maxTop));
  // Leaves before the scroll bar is touched, so a caller that changed the count, height or window
  // size has to call UpdateScroll itself.
  if (top == s->top) return;
  {
    // Held for the write alone. The mutex isn't recursive, and the calls below can send messages
    // whose handlers lock it again.
    std::lock_guard<std::mutex> g(s->mutex);
    s->top = top;
  }
  InvalidateAll(s);
  UpdateScroll(s);
  user::SpyChanged();
}

// Scrolls as little as needed: with top 5 and a page of 6, items 5 to 10 show whole; item 12 moves
// the top to 7, item 3 moves it to 3.
void MakeVisible(ListState* s, int index) {
  if (!s->Valid(index)) return;
  if (index < s->top)
    SetTop(s, index);
  else if (index >= s->top + PageSize(s))
    SetTop(s, index - PageSize(s) + 1);
}

// Adjusts the height to whole items unless LBS_NOINTEGRALHEIGHT.
void FitIntegralHeight(ListState* s) {
  if (s->style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) return;
  RECT rc = Client(s);
  // The part of a row left at the bottom: 100 % 16 = 4, so the window gets 4 pixels lower in
  // height and shows 6 whole rows.
  int extra = static_cast<int>(rc.bottom) % std::max(1, s->itemHeight);
  // A list no taller than one row keeps its height; cutting the remainder off a 10-pixel client
  // area would leave nothing.
  if (extra == 0 || rc.bottom <= s->itemHeight) return;
  RECT wr;
  GetWindowRect(s->self, &wr);
  // This sends WM_SIZE, whose handler calls this function again; that inner call ends the chain
  // once the remainder is 0.
  SetWindowPos(s->self, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Selection ----

void SetCaret(ListState* s, int index) {
  if (index == s->caret) return;
  int old = s->caret;
  s->caret = index;
  // The caret shows only as a focus rectangle, so without the focus there is nothing to repaint.
  // The index isn't checked here.
  if (s->focused) {
    InvalidateItem(s, old);
    InvalidateItem(s, index);
  }
}

// Selects one item of a single-selection list (-1: none). True when it changed.
bool SelectSingle(ListState* s, int index) {
  // Doesn't check the range and never notifies: LB_SETCURSEL must stay silent, so the input
  // handlers use the result or their own rules to decide.
  if (index == s->selected) return false;
  int old = s->selected;
  {
    std::lock_guard<std::mutex> g(s->mutex);
    s->selected = index;
  }
  // Either index may be -1; InvalidateItem ignores it.
  InvalidateItem(s, old);
  InvalidateItem(s, index);
  user::SpyChanged();
  return true;
}

// Sets the selection of the items first..last (in either order) of a multiple-selection
// list; `only` clears every other item. True when anything changed.
bool SelectRange(ListState* s, int first, int last, bool on, bool only) {
  // Ends that lie outside the list do no harm, since the loop visits existing items only.
  // LB_SETSEL with -1 on an empty list passes 0 and -1, and the loop never runs.
  if (first > last) std::swap(first, last);
  bool changed = false;
  for (int i = 0; i < s->Count(); ++i) {
    bool inside = i >= first && i <= last;
    // With item 0 selected, turning on 2..3 with `only` leaves 2 and 3; without it the selection
    // becomes 0, 2 and 3.
    bool want = inside ? on : (only ? false : s->items[static_cast<size_t>(i)].selected);
    // Only items that really change are written and repainted, and the result tells the key
    // handlers whether there is anything to notify.
    if (s->items[static_cast<size_t>(i)].selected != want) {
      {
        std::lock_guard<std::mutex> g(s->mutex);
        s->items[static_cast<size_t>(i)].selected = want;
      }
      InvalidateItem(s, i);
      changed = true;
    }
  }
  if (changed) user::SpyChanged();
  return changed;
}

// ---- Items ----

// The upper-case letter of a Windows-1252 character.
int Upper(unsigned char c) {
  // Accented small letters lie 0x20 above their capitals, like a to z. 0xF7 is the division sign;
  // without the exception it would compare equal to the multiplication sign, 0xD7.
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  // These three letters lie only 0x10 above their capitals, and 0xFF has its capital at 0x9F,
  // outside both patterns.
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 0x10;
  if (c == 0xFF) return 0x9F;
  return c;
}

// Items compare without regard to case, as the sorted lists and the searches of Windows do.
int CompareText(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The casts matter where char is signed: an accented letter would otherwise reach Upper as a
    // negative number and sort before the ASCII letters.
    int ca = Upper(static_cast<unsigned char>(a[i])), cb = Upper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is the beginning of the other, the shorter sorts first: "Ab" comes before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Where a new item goes in a sorted list: after the items that sort equal to it.
int SortedPosition(ListState* s, const Item& item) {
  // A binary search, so it relies on the items being in order already; LB_INSERTSTRING puts items
  // anywhere, even in a sorted list. Adding "B" to a, b, b, c: mid 2 is equal, lo becomes 3; mid 3
  // is greater, hi becomes 3; the result is 3.
  int lo = 0, hi = s->Count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int cmp;
    if (s->HasStrings()) {
      cmp = CompareText(s->items[static_cast<size_t>(mid)].text, item.text);
    } else {
      COMPAREITEMSTRUCT cis{};
      cis.CtlType = DrawType(s);
      cis.CtlID = static_cast<UINT>(GetDlgCtrlID(DrawControl(s)));
      cis.hwndItem = DrawControl(s);
      cis.itemID1 = static_cast<UINT>(mid);
      cis.itemData1 = s->items[static_cast<size_t>(mid)].data;
      // The new item has no index yet, so the owner gets -1 and must compare by the item data.
      cis.itemID2 = static_cast<UINT>(-1);
      cis.itemData2 = item.data;
      cis.dwLocaleId = s->locale;
      cmp = static_cast<int>(SendMessageA(DrawOwner(s), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
    }
    // Equal counts as "before", which moves the search to the right and keeps equal items in the
    // order they were added.
    if (cmp <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Copies the caller's text, so the pointer needn't outlive the message. A null text gives an item
// with empty text.
Item MakeItem(const ListState* s, LPARAM lParam) {
  Item item;
  if (s->HasStrings()) {
    if (lParam) item.text = reinterpret_cast<const char*>(lParam);
  } else {
    item.data = static_cast<ULONG_PTR>(lParam);
  }
  return item;
}

LRESULT Insert(ListState* s, int index, LPARAM lParam) {
  // -1 appends, and so does an index equal to the count.
  if (index < -1 || index > s->Count()) return LB_ERR;
  try {
    Item item = MakeItem(s, lParam);
    if (index == -1) index = s->Count();
    {
      std::lock_guard<std::mutex> g(s->mutex);
      s->items.insert(s->items.begin() + index, std::move(item));
      // Keeps the selection on the same item: with item 3 selected, an insert at 1 makes it 4. The
      // index is no longer negative here, so "no selection" (-1) is never moved.
      if (s->selected >= index) ++s->selected;
    }
  } catch (const std::bad_alloc&) {
    // The lock was released when the exception left its block, so the owner may send list messages
    // from its handler.
    Notify(s, LBN_ERRSPACE);
    return LB_ERRSPACE;
  } catch (const std::length_error&) {
    Notify(s, LBN_ERRSPACE);
    return LB_ERRSPACE;
  }
  // The first item of an empty list must keep the caret at 0; without the count test it would move
  // to 1, past the end.
  if (s->Count() > 1 && s->caret >= index) ++s->caret;
  if (s->anchor >= index) ++s->anchor;
  if (s->redraw) {
    RECT r = ItemRect(s, index);
    RECT rc = Client(s);
    // Every row from the new one down has moved, so the area is stretched to the bottom of the
    // client area.
    r.bottom = rc.bottom;
    InvalidateRect(s->self, &r, TRUE);
  }
  UpdateScroll(s);
  user::SpyChanged();
  return index;
}

void SendDeleteItem(const ListState* s, int index, const Item& item) {
  // A plain list reports deletions too, but only for items whose data isn't zero; an owner-drawn
  // list reports each one.
  if (!s->OwnerDraw() && !item.data) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = DrawType(s);
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(DrawControl(s)));
  dis.itemID = static_cast<UINT>(index);
  dis.hwndItem = DrawControl(s);
  dis.itemData = item.data;
  if (HWND owner = DrawOwner(s)) SendMessageA(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT Delete(ListState* s, int index) {
  if (!s->Valid(index)) return LB_ERR;
  // The owner hears of the deletion while the item is still in the list. SendDeleteItem copies the
  // item data into its structure before sending, so it doesn't use the reference after the owner
  // ran.
  SendDeleteItem(s, index, s->items[static_cast<size_t>(index)]);
  if (!s->Valid(index)) return LB_ERR;  // the owner changed the list meanwhile
  {
    std::lock_guard<std::mutex> g(s->mutex);
    s->items.erase(s->items.begin() + index);
    // Deleting the selected item leaves no selection instead of moving it to a neighbour; a later
    // selection follows its item down by one.
    if (s->selected == index)
      s->selected = -1;
    else if (s->selected > index)
      --s->selected;
  }
  // Going through the message rather than calling Reset lets a subclass procedure see it. The 0
  // returned is the new count.
  if (s->Count() == 0) {
    // An emptied list starts afresh, as Windows does by resetting itself.
    SendMessageA(s->self, LB_RESETCONTENT, 0, 0);
    return 0;
  }
  // The count is already reduced here. With five items and the caret on 4, deleting 4 or 1 gives
  // 3; if the caret item itself goes and isn't the last, the caret stays and lands on the one that
  // followed.
  if (s->caret > index || s->caret >= s->Count()) s->caret = std::max(0, s->caret - 1);
  if (s->anchor == index)
    s->anchor = -1;
  else if (s->anchor > index)
    --s->anchor;
  // Pulls the top back if the shorter list no longer reaches that far. It may return without
  // repainting, hence the explicit calls after it.
  SetTop(s, s->top);
  InvalidateAll(s);
  UpdateScroll(s);
  user::SpyChanged();
  return s->Count();
}

void Reset(ListState* s) {
  // The items are moved out before the owner is told, so a WM_DELETEITEM handler that queries or
  // changes the list finds it empty and can't cause the same item to be reported twice.
  std::vector<Item> old;
  {
    std::lock_guard<std::mutex> g(s->mutex);
    old.swap(s->items);
    s->top = 0;
    s->horzPos = 0;
    s->selected = -1;
  }
  // Runs without the lock, since the owner may send list messages back; the indexes are those the
  // items had before the reset.
  for (size_t i = 0; i < old.size(); ++i) SendDeleteItem(s, static_cast<int>(i), old[i]);
  s->caret = 0;
  s->anchor = -1;
  InvalidateAll(s);
  UpdateScroll(s);
  user::SpyChanged();
}

// Finds an item from the one after `start` on, wrapping round: by prefix or whole text
// (ignoring case), or by item data for owner-drawn lists without strings.
int Find(const ListState* s, int start, LPARAM lParam, bool exact) {
  int n = s->Count();
  if (!n) return LB_ERR;
  // An index out of range counts as -1, which starts the search at item 0.
  if (start < -1 || start >= n) start = -1;
  std::string key = (s->HasStrings() && lParam) ? reinterpret_cast<const char*>(lParam) : "";
  // The start item comes last. With 4 items and start 2 the order is 3, 0, 1, 2; with -1 it is 0,
  // 1, 2, 3.
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const Item& it = s->items[static_cast<size_t>(i)];
    // `exact` makes no difference without strings: both find messages compare the item value.
    if (!s->HasStrings()) {
      if (it.data == static_cast<ULONG_PTR>(lParam)) return i;
      continue;
    }
    // Prefix search cuts the item to the length of the key, so "ab" finds "ABC", while the exact
    // search doesn't.
    if (exact ? CompareText(it.text, key) == 0
              : it.text.size() >= key.size() && CompareText(it.text.substr(0, key.size()), key) == 0)
      return i;
  }
  return LB_ERR;
}

// ---- Painting ----

void DrawItem(ListState* s, HDC dc, int index, const RECT& r, bool enabled) {
  const Item& it = s->items[static_cast<size_t>(index)];
  bool selected = s->IsSelected(index);
  bool focus = s->focused && index == s->caret;
  if (s->OwnerDraw()) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = DrawType(s);
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(DrawControl(s)));
    dis.itemID = static_cast<UINT>(index);
    // Whatever the cause of the repaint, the owner is asked for the complete item and has to show
    // selection and focus from itemState.
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = DrawControl(s);
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = it.data;
    if (HWND owner = DrawOwner(s)) SendMessageA(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  COLORREF oldText = 0, oldBk = 0;
  // A disabled list shows its selected items in grey like the others, without the highlight.
  bool swapped = selected && enabled;
  if (swapped) {
    oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    oldBk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  } else if (!enabled) {
    oldText = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  // The background is already there, from Paint or from the highlight fill above, and the text
  // must not cover it with its own.
  SetBkMode(dc, TRANSPARENT);
  int len = static_cast<int>(it.text.size());
  // The last argument is the origin of the tab stops. It equals the start of the text, so the
  // columns move along with horizontal scrolling.
  if (s->style & LBS_USETABSTOPS)
    TabbedTextOutA(dc, r.left + 2, r.top, it.text.c_str(), len, static_cast<int>(s->tabs.size()), s->tabs.data(),
                   r.left + 2);
  else
    ExtTextOutA(dc, r.left + 2, r.top, ETO_CLIPPED, &r, it.text.c_str(), static_cast<UINT>(len), nullptr);
  // The next row is drawn on the same device context, so the colours of this one must not remain.
  if (swapped) {
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
  } else if (!enabled) {
    SetTextColor(dc, oldText);
  }
  if (focus) DrawFocusRect(dc, &r);
}

void Paint(ListState* s, HDC dc) {
  RECT rc = Client(s);
  bool enabled = IsWindowEnabled(s->combo ? s->combo : s->self) != FALSE;
  // The combo box, not its inner list, is the control for which the colours are requested and
  // whose enabled state counts.
  HBRUSH brush = user::ControlColor(s->combo ? s->combo : s->self, dc, WM_CTLCOLORLISTBOX);
  if (brush) FillRect(dc, &rc, brush);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(s->self, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  // Includes a partly visible last row: with top 5, 7 rows showing and 10 items, items 5 to 9 are
  // drawn.
  int last = std::min(s->Count(), s->top + VisibleCount(s));
  for (int i = s->top; i < last; ++i) DrawItem(s, dc, i, ItemRect(s, i), enabled);
  // An empty list with the focus still shows where the caret is.
  if (s->focused && s->Count() == 0 && !s->OwnerDraw()) {
    RECT r = ItemRect(s, 0);
    DrawFocusRect(dc, &r);
  }
  // Puts the previous font back, as the device context belongs to the caller.
  if (oldFont) SelectObject(dc, oldFont);
}

int FontHeight(HWND hwnd) { return user::FontHeight(hwnd, 16); }

void SetItemHeight(ListState* s, int height) {
  {
    std::lock_guard<std::mutex> g(s->mutex);
    s->itemHeight = height;
  }
  // The new height has to be stored first: the integral height, the page size and the limit of the
  // top item all derive from it. SetTop comes after the window has its final size.
  FitIntegralHeight(s);
  SetTop(s, s->top);
  UpdateScroll(s);
  InvalidateAll(s);
  user::SpyChanged();
}

// ---- Input ----

bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
// The high bit says the key is down, as of the input message being handled rather than at this
// instant.
bool ControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Moves the caret to `index` as a key does, selecting by the list's mode; notifies when
// the selection changed.
void KeyMoveTo(ListState* s, int index) {
  if (!s->Count()) return;
  // Lets callers compute targets freely: Up on item 0 asks for -1 and stays at 0, and no
  // notification follows because the selection doesn't change.
  index = std::max(0, std::min(index, s->Count() - 1));
  bool changed = false;
  if (s->style & LBS_NOSEL) {
    // Items can be viewed, not selected: keys only move through them.
    SetCaret(s, index);
    MakeVisible(s, index);
    return;
  }
  switch (s->mode) {
    case SelMode::kSingle:
      SetCaret(s, index);
      s->anchor = index;
      changed = SelectSingle(s, index);
      break;
    case SelMode::kMultiple:
      // Arrow keys only move the caret in this mode; the selection changes with Space or the
      // mouse.
      SetCaret(s, index);
      break;
    case SelMode::kExtended:
      if (ShiftDown()) {
        // Has to precede SetCaret below, so that a range without an anchor starts where the caret
        // was.
        if (s->anchor < 0) s->anchor = s->caret;
        // The anchor stays, so the range can grow and shrink: from anchor 2, reaching 5 selects
        // 2..5, and going back to 4 takes 5 out again. With Control the other selected items are
        // kept.
        changed = SelectRange(s, s->anchor, index, true, !ControlDown());
      } else if (!ControlDown()) {
        s->anchor = index;
        changed = SelectRange(s, index, index, true, true);
      }
      SetCaret(s, index);
      break;
  }
  MakeVisible(s, index);
  // Sent last, when caret, selection and top item agree, because the owner may query or change the
  // list from its handler.
  if (changed) NotifySelChange(s);
}

// Space in a multiple-selection list toggles the caret item; in an extended one it
// selects it (Shift: the range from the anchor; Control: toggles it).
void KeySpace(ListState* s) {
  if (!s->Multi() || !s->Valid(s->caret) || (s->style & LBS_NOSEL)) return;
  bool changed;
  bool cancelled = false;
  int i = s->caret;
  if (s->mode == SelMode::kMultiple || ControlDown()) {
    // Remembers the state before the toggle: a selected item is about to be taken out, which is
    // reported as LBN_SELCANCEL.
    cancelled = s->items[static_cast<size_t>(i)].selected;
    changed = SelectRange(s, i, i, !cancelled, false);
    s->anchor = i;
  } else if (ShiftDown() && s->anchor >= 0) {
    changed = SelectRange(s, s->anchor, i, true, true);
  } else {
    changed = SelectRange(s, i, i, true, true);
    s->anchor = i;
  }
  if (changed) NotifySelChange(s, cancelled);
}

void KeyDown(ListState* s, UINT vk) {
  int caret = s->caret;
  if ((s->style & LBS_WANTKEYBOARDINPUT) && !s->combo) {
    // The owner can answer -2 for "key handled", or an item index to start from, to which the key
    // below is then applied; any other answer leaves the caret as it was. A combo list doesn't
    // ask.
    LRESULT r = SendMessageA(GetParent(s->self), WM_VKEYTOITEM, MAKEWPARAM(vk, caret), reinterpret_cast<LPARAM>(s->self));
    if (r == -2) return;
    if (r >= 0 && s->Valid(static_cast<int>(r))) {
      caret = static_cast<int>(r);
      SetCaret(s, caret);
    }
  }
  int page = PageSize(s);
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      KeyMoveTo(s, caret - 1);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      KeyMoveTo(s, caret + 1);
      break;
    case VK_PRIOR:
      // The first press goes to the top visible row, the next ones a page back with one row in
      // common: with top 10 and a page of 6, caret 13 goes to 10, then to 5.
      KeyMoveTo(s, caret > s->top ? s->top : caret - (page - 1));
      break;
    case VK_NEXT: {
      // The mirror of page up: with top 10 and a page of 6 the bottom row is 15, so caret 12 goes
      // to 15 and then to 20.
      int bottom = s->top + page - 1;
      KeyMoveTo(s, caret < bottom ? bottom : caret + (page - 1));
      break;
    }
    case VK_HOME:
      KeyMoveTo(s, 0);
      break;
    case VK_END:
      KeyMoveTo(s, s->Count() - 1);
      break;
    default:
      break;
  }
}

void Char(ListState* s, char ch) {
  int caret = s->caret;
  // Only a list without strings asks its owner about characters, having no text to search. A valid
  // index moves the caret there as a key would; any other answer ends the matter.
  if ((s->style & LBS_WANTKEYBOARDINPUT) && !s->combo && !s->HasStrings()) {
    LRESULT r = SendMessageA(GetParent(s->self), WM_CHARTOITEM, MAKEWPARAM(static_cast<unsigned char>(ch), caret),
                             reinterpret_cast<LPARAM>(s->self));
    if (r == -2) return;
    if (r >= 0 && s->Valid(static_cast<int>(r))) KeyMoveTo(s, static_cast<int>(r));
    return;
  }
  // Space acts on the selection here; in a single-selection list it is searched for like any other
  // character.
  if (ch == ' ' && s->Multi()) {
    KeySpace(s);
    return;
  }
  if (!s->HasStrings() || static_cast<unsigned char>(ch) < 0x20) return;
  char key[2] = {ch, 0};
  // Starting after the caret makes a repeated letter cycle through its items: with Ann, Bob, Amy
  // and the caret on Ann, "a" goes to Amy, then back to Ann.
  int i = Find(s, caret, reinterpret_cast<LPARAM>(key), false);
  if (i >= 0) KeyMoveTo(s, i);
}

void ButtonDown(ListState* s, POINT pt, WPARAM keys) {
  if (s->combo && user::combo::IsDropped(s->combo)) {
    RECT rc = Client(s);
    if (!PtInRect(&rc, pt)) {
      // A press outside the client area of a dropped list closes it without touching the
      // selection.
      user::combo::CancelDropDown(s->combo);
      return;
    }
  } else if (!s->focused) {
    // The focus of a combo list goes to the combo box, so `focused` isn't set by this click.
    SetFocus(s->combo ? s->combo : s->self);
  }
  int index = ItemAt(s, pt);
  if (index < 0) return;
  // The press changes the selection silently; ButtonUp sends the one notification when the button
  // is released.
  s->captured = true;
  s->pressDeselected = false;
  SetCapture(s->self);
  if (s->style & LBS_NOSEL) {
    SetCaret(s, index);
    return;
  }
  switch (s->mode) {
    case SelMode::kSingle:
      s->anchor = index;
      SetCaret(s, index);
      SelectSingle(s, index);
      break;
    case SelMode::kMultiple:
      s->anchor = index;
      SetCaret(s, index);
      // Must be read before the toggle below. It decides the new state now and the notification
      // code in ButtonUp.
      s->pressDeselected = s->items[static_cast<size_t>(index)].selected;
      SelectRange(s, index, index, !s->pressDeselected, false);
      break;
    case SelMode::kExtended:
      // The modifiers come from the mouse message, not from GetKeyState as for keys. Shift extends
      // from the anchor, Control with it keeps the rest, and Control alone toggles one item.
      if (keys & MK_SHIFT) {
        if (s->anchor < 0) s->anchor = s->caret;
        SelectRange(s, s->anchor, index, true, !(keys & MK_CONTROL));
      } else if (keys & MK_CONTROL) {
        s->anchor = index;
        s->pressDeselected = s->items[static_cast<size_t>(index)].selected;
        SelectRange(s, index, index, !s->pressDeselected, false);
      } else {
        s->anchor = index;
        SelectRange(s, index, index, true, true);
      }
      SetCaret(s, index);
      break;
  }
  MakeVisible(s, index);
}

void MouseMove(ListState* s, POINT pt) {
  bool dropped = s->combo && user::combo::IsDropped(s->combo);
  // A dropped combo list follows the pointer with no button pressed; other lists react only during
  // a press that began on an item.
  if (!s->captured && !dropped) return;
  RECT rc = Client(s);
  if (dropped && !PtInRect(&rc, pt)) return;
  if (s->style & LBS_NOSEL) return;
  int index;
  // Beyond an edge the next hidden item is taken and MakeVisible scrolls to it: with top 5 and a
  // page of 6, above gives 4 and below gives 11. Each mouse message moves one step; no timer is
  // involved.
  if (pt.y < 0)
    index = std::max(0, s->top - 1);
  else if (pt.y >= rc.bottom)
    index = std::min(s->Count() - 1, s->top + PageSize(s));
  else
    index = ItemAt(s, pt);
  // Also covers the empty list, where the branch for a point below yields -1.
  if (index < 0) return;
  switch (s->mode) {
    case SelMode::kSingle:
      SetCaret(s, index);
      SelectSingle(s, index);
      break;
    case SelMode::kExtended:
      // The range is rebuilt from the anchor on each move, so dragging back releases items again.
      // Everything outside the range is cleared.
      if (s->anchor >= 0) SelectRange(s, s->anchor, index, true, true);
      SetCaret(s, index);
      break;
    case SelMode::kMultiple:
      break;
  }
  MakeVisible(s, index);
}

void ButtonUp(ListState* s, POINT pt) {
  if (s->combo && user::combo::IsDropped(s->combo)) {
    // A release on an item of a dropped list chooses it; elsewhere (the press that
    // opened the list) it leaves the list open.
    s->captured = false;
    RECT rc = Client(s);
    // The item was selected by the press or the move before, so the combo box can read the choice
    // when this arrives.
    if (PtInRect(&rc, pt) && ItemAt(s, pt) >= 0) Notify(s, LBN_SELCHANGE);
    return;
  }
  if (!s->captured) return;
  // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED before it returns.
  s->captured = false;
  if (GetCapture() == s->self) ReleaseCapture();
  // Unlike keys, a click notifies even if it hit the item already selected.
  if (!(s->style & LBS_NOSEL)) NotifySelChange(s, s->pressDeselected);
}

void Scroll(ListState* s, WORD code, int thumb) {
  int page = PageSize(s);
  switch (code) {
    case SB_LINEUP: SetTop(s, s->top - 1); break;
    case SB_LINEDOWN: SetTop(s, s->top + 1); break;
    // Leaves one row of the old page in view, but always moves by at least one row. SetTop limits
    // every result, which is why the bottom case can pass the count.
    case SB_PAGEUP: SetTop(s, s->top - std::max(1, page - 1)); break;
    case SB_PAGEDOWN: SetTop(s, s->top + std::max(1, page - 1)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(s, thumb); break;
    case SB_TOP: SetTop(s, 0); break;
    case SB_BOTTOM: SetTop(s, s->Count()); break;
    default: break;
  }
}

void HScroll(ListState* s, WORD code, int thumb) {
  RECT rc = Client(s);
  int width = static_cast<int>(rc.right);
  int pos = s->horzPos;
  switch (code) {
    case SB_LINELEFT: pos -= 8; break;
    case SB_LINERIGHT: pos += 8; break;
    case SB_PAGELEFT: pos -= width; break;
    case SB_PAGERIGHT: pos += width; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_LEFT: pos = 0; break;
    case SB_RIGHT: pos = s->horzExtent; break;
    default: break;
  }
  // An extent of 300 in a width of 100 allows 0 to 200; an extent that fits the window gives 0.
  pos = std::max(0, std::min(pos, std::max(0, s->horzExtent - width)));
  if (pos == s->horzPos) return;
  {
    std::lock_guard<std::mutex> g(s->mutex);
    s->horzPos = pos;
  }
  InvalidateAll(s);
  UpdateScroll(s);
}

// Scroll messages carry only 16 bits of the position, so a thumb drag in a long list reads the
// full value from the scroll bar.
int TrackThumb(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd, bar, &si);
  return si.nTrackPos;
}

// ---- Spy ----

// Items, selection and the screen rectangle of each visible item:
//   count=<n> sel=<i,j,...> top=<t> item[<i>]="<text>"[@<l>,<t>,<r>,<b>] ...
std::string SpyText(HWND hwnd, ListState* s) {
  // May run on a thread other than the window's. Window geometry is read before locking, so the
  // lock covers just the list state.
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  bool visible = IsWindowVisible(hwnd) != FALSE;
  std::lock_guard<std::mutex> g(s->mutex);
  std::string out = " count=" + std::to_string(s->items.size()) + " sel=";
  bool first = true;
  for (size_t i = 0; i < s->items.size(); ++i) {
    bool sel = s->mode == SelMode::kSingle ? static_cast<int>(i) == s->selected : s->items[i].selected;
    if (!sel) continue;
    if (!first) out += ',';
    out += std::to_string(i);
    first = false;
  }
  if (first) out += "-1";
  out += " top=" + std::to_string(s->top);
  int width = std::max(static_cast<int>(client.right), s->horzExtent);
  for (size_t i = 0; i < s->items.size(); ++i) {
    out += " item[" + std::to_string(i) + "]=\"";
    if (s->HasStrings()) user::SpyEscape(out, s->items[i].text);
    out += '"';
    int y = (static_cast<int>(i) - s->top) * s->itemHeight;
    // Rows out of view get no rectangle. Others are clipped and moved to the screen: with top 1,
    // height 16 and a client height of 40, item 3 spans 32 to 40, and an origin at y 200 makes
    // that 232 to 240.
    if (visible && y + s->itemHeight > 0 && y < client.bottom) {
      int top = std::max(0, y), bottom = std::min(static_cast<int>(client.bottom), y + s->itemHeight);
      int left = std::max(0, -s->horzPos), right = std::min(static_cast<int>(client.right), width - s->horzPos);
      out += '@' + std::to_string(origin.x + left) + ',' + std::to_string(origin.y + top) + ',' +
             std::to_string(origin.x + right) + ',' + std::to_string(origin.y + bottom);
    }
  }
  return out;
}

// ---- The window procedure ----

LRESULT Create(HWND hwnd, ListState* s, const CREATESTRUCTA* cs) {
  s->style = static_cast<DWORD>(cs->style);
  // If both owner-draw styles are given, the fixed one wins.
  if (s->style & LBS_OWNERDRAWFIXED) s->style &= ~static_cast<DWORD>(LBS_OWNERDRAWVARIABLE);
  s->mode = (s->style & LBS_EXTENDEDSEL) ? SelMode::kExtended
            : (s->style & LBS_MULTIPLESEL) ? SelMode::kMultiple
                                           : SelMode::kSingle;
  // One default stop at 32 dialog units, each a quarter of the base width: a base of 8 gives 32 *
  // 8 / 4 = 64 pixels.
  s->tabs.assign(1, 32 * LOWORD(GetDialogBaseUnits()) / 4);
  int height = FontHeight(hwnd);
  if (s->OwnerDraw()) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = DrawType(s);
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(DrawControl(s)));
    mis.itemID = 0;
    mis.itemWidth = static_cast<UINT>(cs->cx);
    // Starts as the font height, so an owner that doesn't fill it in leaves a usable value; an
    // answer of 0 is ignored too. The owner is asked once, for item 0, and the height applies to
    // all rows.
    mis.itemHeight = static_cast<UINT>(height);
    if (HWND owner = DrawOwner(s)) SendMessageA(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0) height = static_cast<int>(mis.itemHeight);
  }
  {
    std::lock_guard<std::mutex> g(s->mutex);
    s->itemHeight = height;
  }
  FitIntegralHeight(s);
  UpdateScroll(s);
  return 0;
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto s = std::make_shared<ListState>();
    s->self = hwnd;
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    // The combo box passes its own handle as the creation parameter of its list.
    if (cs && std::strcmp(cls, "ComboLBox") == 0) s->combo = static_cast<HWND>(cs->lpCreateParams);
    // Has to come before the move into the map, which leaves `s` empty.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s.get()));
    {
      std::lock_guard<std::mutex> g(g_listsMutex);
      g_lists[hwnd] = std::move(s);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  ListState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      return Create(hwnd, s, reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
      // Done while the window still exists, so the owner can free what the item data refers to.
      Reset(s);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: {
      // Cut off first, so that messages arriving from here on find no state.
      SetWindowLongPtrA(hwnd, 0, 0);
      // Keeps the state until this handler returns and lets it be freed outside the map lock; a
      // spy call still running holds its own reference.
      std::shared_ptr<ListState> keep;
      {
        std::lock_guard<std::mutex> g(g_listsMutex);
        auto it = g_lists.find(hwnd);
        if (it != g_lists.end()) {
          keep = std::move(it->second);
          g_lists.erase(it);
        }
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
      // A dropped list takes clicks without taking the activation from the combo box.
      if (s->combo && (GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP)) return MA_NOACTIVATE;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Reports the background as erased, because Paint fills it; erasing here as well would
      // flicker.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      // With redraw off nothing is drawn on the screen, but a caller that supplies its own device
      // context in wParam still gets the picture.
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { if (s->redraw || wParam) Paint(s, dc); });
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) {
        UpdateScroll(s);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_SETFONT: {
      DefWindowProcA(hwnd, msg, wParam, lParam);
      // An owner-drawn list keeps the height its owner gave.
      if (!s->OwnerDraw()) SetItemHeight(s, FontHeight(hwnd));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SIZE:
      FitIntegralHeight(s);
      // A taller window has a larger page and thus a lower limit for the top item, so the top may
      // have to move back.
      SetTop(s, s->top);
      UpdateScroll(s);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateItem(s, s->caret);
      if (!s->combo) Notify(s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateItem(s, s->caret);
      // Ends the drag: WM_CAPTURECHANGED clears `captured`, and the later button release sends no
      // selection change.
      if (s->captured && GetCapture() == hwnd) ReleaseCapture();
      if (!s->combo) Notify(s, LBN_KILLFOCUS);
      return 0;
    case WM_CAPTURECHANGED:
      s->captured = false;
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      // The second of two quick presses arrives as a double click. A dropped list treats it as an
      // ordinary press, so a fast click still selects.
      if (s->combo && user::combo::IsDropped(s->combo)) {
        ButtonDown(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
        return 0;
      }
      if (s->style & LBS_NOTIFY) Notify(s, LBN_DBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEWHEEL: {
      int delta = static_cast<short>(HIWORD(wParam));
      // Three rows per notch of 120; a positive delta scrolls up. A delta of 240 moves the top
      // item 6 rows back.
      SetTop(s, s->top - delta / 120 * 3);
      return 0;
    }
    case WM_KEYDOWN:
      KeyDown(s, static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
      Char(s, static_cast<char>(wParam));
      return 0;
    case WM_VSCROLL:
      Scroll(s, LOWORD(wParam), (LOWORD(wParam) == SB_THUMBTRACK) ? TrackThumb(hwnd, SB_VERT) : HIWORD(wParam));
      return 0;
    case WM_HSCROLL:
      HScroll(s, LOWORD(wParam), (LOWORD(wParam) == SB_THUMBTRACK) ? TrackThumb(hwnd, SB_HORZ) : HIWORD(wParam));
      return 0;

    // ---- Items ----
    case LB_ADDSTRING: {
      int index = s->Count();
      if (s->style & LBS_SORT) {
        try {
          // A temporary item serves the comparison; Insert builds the one that is stored.
          index = SortedPosition(s, MakeItem(s, lParam));
        } catch (const std::bad_alloc&) {
          return LB_ERRSPACE;
        }
      }
      return Insert(s, index, lParam);
    }
    case LB_INSERTSTRING:
      return Insert(s, static_cast<int>(wParam), lParam);
    case LB_DELETESTRING:
      return Delete(s, static_cast<int>(wParam));
    case LB_RESETCONTENT:
      Reset(s);
      return 0;
    case LB_GETCOUNT:
      return s->Count();
    case LB_GETTEXT: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i) || !lParam) return LB_ERR;
      const Item& it = s->items[static_cast<size_t>(i)];
      if (!s->HasStrings()) {
        std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      // The terminator is copied but not counted in the result, so the caller's buffer needs the
      // LB_GETTEXTLEN value plus one.
      std::memcpy(reinterpret_cast<char*>(lParam), it.text.c_str(), it.text.size() + 1);
      return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      return s->HasStrings() ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].text.size())
                             : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_GETITEMDATA: {
      int i = static_cast<int>(wParam);
      return s->Valid(i) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      std::lock_guard<std::mutex> g(s->mutex);
      s->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case LB_INITSTORAGE:
      try {
        std::lock_guard<std::mutex> g(s->mutex);
        s->items.reserve(s->items.size() + wParam);
        // Answers the total number of items there is now room for, not just the added ones.
        return static_cast<LRESULT>(s->items.size() + wParam);
      } catch (const std::exception&) {
        return LB_ERRSPACE;
      }
    case LB_FINDSTRING:
      return Find(s, static_cast<int>(wParam), lParam, false);
    case LB_FINDSTRINGEXACT:
      return Find(s, static_cast<int>(wParam), lParam, true);
    case LB_SELECTSTRING: {
      int i = Find(s, static_cast<int>(wParam), lParam, false);
      if (i < 0) return LB_ERR;
      if (s->Multi()) {
        // In a multiple-selection list the found item gets the caret only; its selection is left
        // alone.
        SetCaret(s, i);
      } else {
        SetCaret(s, i);
        SelectSingle(s, i);
      }
      MakeVisible(s, i);
      return i;
    }

    // ---- Selection ----
    case LB_GETCURSEL:
      // For multiple selection this is the caret item, whether selected or not.
      if (s->Multi()) return s->Count() ? s->caret : LB_ERR;
      return s->selected;
    case LB_SETCURSEL: {
      if (s->Multi()) return LB_ERR;
      int i = static_cast<int>(wParam);
      if (i < -1 || i >= s->Count()) return LB_ERR;
      SelectSingle(s, i);
      if (i >= 0) {
        SetCaret(s, i);
        MakeVisible(s, i);
      }
      return i;  // -1 (LB_ERR) when the selection was removed, as Windows answers
    }
    case LB_GETSEL: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      return s->IsSelected(i) ? 1 : 0;
    }
    case LB_SETSEL: {
      if (!s->Multi()) return LB_ERR;
      int i = static_cast<int>(lParam);
      if (i == -1) {
        // -1 applies to all items and leaves caret and anchor where they are.
        SelectRange(s, 0, s->Count() - 1, wParam != 0, false);
        return LB_OKAY;
      }
      if (!s->Valid(i)) return LB_ERR;
      SelectRange(s, i, i, wParam != 0, false);
      s->anchor = i;
      SetCaret(s, i);
      return LB_OKAY;
    }
    case LB_SELITEMRANGE: {
      if (!s->Multi()) return LB_ERR;
      int first = LOWORD(lParam), last = HIWORD(lParam);
      if (first > last) std::swap(first, last);
      if (first < s->Count()) SelectRange(s, first, std::min(last, s->Count() - 1), wParam != 0, false);
      return LB_OKAY;
    }
    case LB_SELITEMRANGEEX: {
      if (!s->Multi()) return LB_ERR;
      int first = static_cast<int>(wParam), last = static_cast<int>(lParam);
      // The order of the ends carries the meaning: 2 and 5 select items 2 to 5, while 5 and 2
      // deselect the same items.
      bool on = first <= last;
      int lo = std::max(0, std::min(first, last)), hi = std::min(s->Count() - 1, std::max(first, last));
      if (lo <= hi) SelectRange(s, lo, hi, on, false);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
      if (!s->Multi()) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!s->Multi()) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int max = static_cast<int>(wParam), n = 0;
      // Writes at most `max` indexes, in ascending order, and returns how many it wrote.
      for (int i = 0; i < s->Count() && n < max && out; ++i)
        if (s->items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_GETCARETINDEX:
      return s->caret;
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      SetCaret(s, i);
      // A nonzero low word moves the caret without scrolling to it.
      if (!LOWORD(lParam)) MakeVisible(s, i);
      return LB_OKAY;
    }
    case LB_GETANCHORINDEX:
      return s->anchor;
    case LB_SETANCHORINDEX: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      s->anchor = i;
      return LB_OKAY;
    }

    // ---- Layout ----
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wParam);
      if (s->Count() && !s->Valid(i)) return LB_ERR;
      SetTop(s, i);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
      return s->itemHeight;
    case LB_SETITEMHEIGHT: {
      int h = LOWORD(lParam);
      if (h == 0) return LB_ERR;
      SetItemHeight(s, h);
      return LB_OKAY;
    }
    case LB_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      // An empty list accepts index 0 and answers where its first row would be.
      if (!r || (!s->Valid(i) && !(i == 0 && s->Count() == 0))) return LB_ERR;
      *r = ItemRect(s, i);
      RECT rc = Client(s), inter;
      // The caller gets the whole rectangle, not the clipped one; the result only says whether any
      // of it shows.
      return IntersectRect(&inter, r, &rc) ? 1 : 0;
    }
    case LB_ITEMFROMPOINT: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!s->Count()) return MAKELONG(0xFFFF, 1);
      RECT rc = Client(s);
      int last = std::min(s->Count(), s->top + VisibleCount(s)) - 1;
      int i = pt.y < 0 ? s->top : s->top + pt.y / std::max(1, s->itemHeight);
      bool outside = !PtInRect(&rc, pt) || i > last;
      // The nearest visible item is answered even for a point outside: with top 5, 7 rows showing,
      // 20 items and height 16, y 500 computes item 36, which becomes 11 with the outside flag
      // set.
      i = std::max(s->top, std::min(i, last));
      return MAKELONG(i, outside ? 1 : 0);
    }
    case LB_SETHORIZONTALEXTENT:
      {
        std::lock_guard<std::mutex> g(s->mutex);
        s->horzExtent = std::max(0, static_cast<int>(wParam));
      }
      // Sends the current position through the clamp again, so a smaller extent pulls it back.
      // HScroll takes the mutex itself, hence the closed block above.
      HScroll(s, SB_THUMBPOSITION, s->horzPos);
      UpdateScroll(s);
      InvalidateAll(s);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return s->horzExtent;
    case LB_SETTABSTOPS: {
      if (!(s->style & LBS_USETABSTOPS)) return FALSE;
      int n = static_cast<int>(wParam);
      const auto* dlus = reinterpret_cast<const int*>(lParam);
      int base = LOWORD(GetDialogBaseUnits());
      s->tabs.clear();
      if (n <= 0 || !dlus) {
        s->tabs.push_back(32 * base / 4);
      } else {
        // Converts dialog units to pixels as in Create: with a base of 8, a stop at 40 units lies
        // at 80 pixels.
        for (int i = 0; i < n; ++i) s->tabs.push_back(dlus[i] * base / 4);
      }
      InvalidateAll(s);
      return TRUE;
    }
    case LB_SETCOLUMNWIDTH:
      return 0;
    case LB_GETLOCALE:
      return static_cast<LRESULT>(s->locale);
    case LB_SETLOCALE: {
      LCID old = s->locale;
      s->locale = static_cast<LCID>(wParam);
      return static_cast<LRESULT>(old);
    }
    case LB_SETCOUNT:
    case LB_DIR:
    case LB_ADDFILE:
      return LB_ERR;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// The static object below registers both classes during static initialisation, with one procedure
// for both. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
struct Registrar {
  Registrar() {
    user::RegisterControl("ListBox", ListProc, CS_DBLCLKS | CS_PARENTDC);
    user::RegisterControl("ComboLBox", ListProc, CS_DBLCLKS | CS_SAVEBITS);
    user::AddSpyItemHook([](HWND hwnd) {
      std::shared_ptr<ListState> s;
      {
        std::lock_guard<std::mutex> g(g_listsMutex);
        auto it = g_lists.find(hwnd);
        if (it == g_lists.end()) return std::string();
        // The copied pointer keeps the state alive if the window is destroyed while SpyText runs,
        // and lets the map lock go before that.
        s = it->second;
      }
      return SpyText(hwnd, s.get());
    });
  }
} g_registrar;

}  // namespace
