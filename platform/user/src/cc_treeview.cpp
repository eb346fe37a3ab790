// The "SysTreeView32" class: a tree of items kept as linked siblings under a hidden root,
// the rows shown (items whose ancestors are all expanded) laid out at one height, and the
// classic look (dotted lines, boxed +/- buttons, images, highlighted selection). It
// notifies its parent as Windows does: TVM_SELECTITEM sends TVN_SELCHANGING/SELCHANGED
// with TVC_UNKNOWN, the mouse with TVC_BYMOUSE and keys with TVC_BYKEYBOARD; TVM_EXPAND
// notifies only an item's first expansion (until TVIS_EXPANDEDONCE), input always does.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "cc_common.h"
#include "user/controls.h"
#include "user/window.h"
#include "win32/clock.h"

// Implements the tree control's window procedure over a heap of linked items owned by one
// per-window state object. Messages arrive in TreeProc, which finds that object and passes them to
// Handle, whose cases edit the items, the selection or the scroll position. An edit that may alter
// the visible rows is followed by Layout, which rebuilds the row list, levels and content width,
// then clamps the scroll position and marks the window for repainting. Painting, hit testing and
// keyboard moves read that row list, so it must be rebuilt before they use it. Notifications run
// the parent's code in the middle of an operation, so handles are looked up again in the set of
// live items afterwards.
struct _TREEITEM {
  // Top-level items point at the tree's hidden root, not at null, so upward walks stop at
  // &t->root.
  _TREEITEM* parent = nullptr;
  _TREEITEM* first = nullptr;  // children
  _TREEITEM* last = nullptr;
  _TREEITEM* prev = nullptr;  // siblings
  _TREEITEM* next = nullptr;
  // Stays empty while textCallback is set; TextOf then asks the parent.
  std::string text;
  bool textCallback = false;
  // Can hold I_IMAGECALLBACK, in which case ImageOf asks the parent each time the item is painted.
  int image = 0;
  int selectedImage = 0;
  int children = -2;  // cChildren as set (0, 1, I_CHILDRENCALLBACK); -2: from the children present
  UINT state = 0;
  LPARAM lParam = 0;
  // Set on insertion and again by Layout whenever the item is among the rows shown.
  int level = -1;  // 0 for top-level items
  int row = -1;    // row among those shown, -1 when hidden under a collapsed ancestor
  // Reset to -1 by a new text and by WM_SETFONT. It is not used for callback text, which is
  // measured afresh each time.
  int width = -1;  // the text's width in the tree's font, -1 until measured
};

namespace {

using user::cc::DottedHorizontal;
using user::cc::DottedVertical;
using user::cc::Notify;

constexpr int kDefaultIndent = 19;
constexpr int kButtonSize = 9;

user::SpyTexts& Spy() {
  // Allocated once and never deleted, so it stays usable while other static objects are being
  // destroyed at exit.
  static auto* spy = new user::SpyTexts(user::SpyTexts::kClientRects);
  return *spy;
}

struct Tree {
  HWND hwnd = nullptr;
  // Anchor for the top-level items. It is a member, not a heap item, and is never put in items, so
  // Valid rejects it and callers test for it separately.
  _TREEITEM root;
  // Owns the live items: a handle counts as valid only while it is in here.
  std::unordered_set<_TREEITEM*> items;
  _TREEITEM* selected = nullptr;
  _TREEITEM* dropHilite = nullptr;
  // The items shown, in display order: rows[i]->row == i after Layout. The pointers are not owned,
  // and deleting items does not remove them here, so Layout has to follow a deletion.
  std::vector<_TREEITEM*> rows;
  int top = 0;      // first row shown
  int scrollX = 0;  // pixels
  // Widest row in pixels from the unscrolled left edge, computed by Layout; it sets the horizontal
  // scroll range.
  int contentWidth = 0;
  HIMAGELIST normal = nullptr;
  HIMAGELIST stateImages = nullptr;
  int indent = kDefaultIndent;
  int itemHeight = 0;  // 0 until measured
  // True once TVM_SETITEMHEIGHT has given a height. A new font or image list then leaves
  // itemHeight alone instead of having it measured again.
  bool heightSet = false;
  // CLR_NONE means the system colour, looked up at each paint by BkColor.
  COLORREF bk = CLR_NONE;
  COLORREF textColor = CLR_NONE;
  HFONT font = nullptr;
  bool focused = false;
  // Set while UpdateScrollBars runs, so that a WM_SIZE caused by a bar appearing or vanishing does
  // not start it again.
  bool inLayout = false;
  bool redraw = true;
  int depth = 0;  // nesting of the window procedure: the spy text is made outside it only
  bool spyDirty = true;
};

Tree* TreeOf(HWND hwnd) { return reinterpret_cast<Tree*>(GetWindowLongPtrA(hwnd, 0)); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// Looks up the pointer without reading through it, so null, the TVI_ constants and handles of
// deleted items are turned down without touching their memory.
bool Valid(const Tree* t, HTREEITEM item) { return item && t->items.count(item) != 0; }

COLORREF BkColor(const Tree* t) { return t->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t->bk; }
COLORREF TextColor(const Tree* t) { return t->textColor == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t->textColor; }

// An explicit cChildren wins over the real list, so an item set to 1 shows a button and can be
// expanded before it has children. I_CHILDRENCALLBACK is nonzero and counts as having some.
bool HasChildren(const _TREEITEM* item) {
  if (item->children == -2) return item->first != nullptr;
  return item->children != 0;
}

// Whether the indent of top-level items has room for lines and buttons.
bool LinesAtRoot(DWORD style) { return (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)); }

void ImageSize(HIMAGELIST il, int& cx, int& cy) {
  cx = cy = 0;
  if (il) ImageList_GetIconSize(il, &cx, &cy);
}

// The spy text is marked stale even while redrawing is off. WM_SETREDRAW calls this again when it
// turns drawing back on, which repaints what was held back.
void Invalidate(Tree* t) {
  t->spyDirty = true;
  if (t->redraw) InvalidateRect(t->hwnd, nullptr, TRUE);
}

// ---- Text and images the parent supplies (LPSTR_TEXTCALLBACK, I_IMAGECALLBACK) ----

std::string TextOf(Tree* t, _TREEITEM* item) {
  if (!item->textCallback) return item->text;
  char buf[1024] = "";
  NMTVDISPINFOA di{};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = item;
  di.item.state = item->state;
  di.item.lParam = item->lParam;
  // The parent may either write into this buffer or point pszText at a string of its own; both are
  // read through pszText after the call.
  di.item.pszText = buf;
  di.item.cchTextMax = sizeof buf;
  Notify(t->hwnd, TVN_GETDISPINFOA, &di.hdr);
  if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACKA) return std::string();
  // Reads at most 1023 characters, so an answer that fills the buffer without a terminator still
  // ends inside it.
  return std::string(di.item.pszText, strnlen(di.item.pszText, sizeof buf - 1));
}

int ImageOf(Tree* t, _TREEITEM* item, bool selected) {
  int image = selected ? item->selectedImage : item->image;
  if (image != I_IMAGECALLBACK) return image;
  // Zero-initialised, so a parent that leaves the structure alone yields image 0.
  NMTVDISPINFOA di{};
  di.item.mask = static_cast<UINT>(selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE);
  di.item.hItem = item;
  di.item.state = item->state;
  di.item.lParam = item->lParam;
  Notify(t->hwnd, TVN_GETDISPINFOA, &di.hdr);
  return selected ? di.item.iSelectedImage : di.item.iImage;
}

// ---- Layout ----

int LabelWidth(Tree* t, _TREEITEM* item) {
  // Callback text can change without the tree being told, so its width is not cached: each call
  // sends TVN_GETDISPINFO to the parent.
  if (item->textCallback) return user::cc::TextWidth(t->hwnd, t->font, TextOf(t, item));
  if (item->width < 0) item->width = user::cc::TextWidth(t->hwnd, t->font, item->text);
  return item->width;
}

// Measures the row height on first use and keeps it until itemHeight is set back to 0. Without a
// device context the metrics stay zero and the height comes from the image or the 2 pixels of
// padding.
int ItemHeight(Tree* t) {
  if (t->itemHeight > 0) return t->itemHeight;
  HDC dc = GetDC(t->hwnd);
  TEXTMETRICA tm{};
  if (dc) {
    HGDIOBJ old = t->font ? SelectObject(dc, t->font) : nullptr;
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(t->hwnd, dc);
  }
  int cx, cy;
  ImageSize(t->normal, cx, cy);
  int h = std::max(static_cast<int>(tm.tmHeight + tm.tmExternalLeading) + 2, cy);
  // Rounds up to an even height unless the style allows odd ones: text of 15 plus 2 gives 17,
  // which becomes 18, while 16 stays 16.
  if (!(StyleOf(t->hwnd) & TVS_NONEVENHEIGHT)) h = (h + 1) & ~1;
  // At least 1, because other methods divide by the height.
  t->itemHeight = std::max(h, 1);
  return t->itemHeight;
}

// Where an item's level begins (the image, or the label when there is no image list).
int LevelX(const Tree* t, const _TREEITEM* item, DWORD style) {
  // With an indent of 19 and no scrolling, a level 1 item starts at 19, or at 38 when top-level
  // items have a cell of their own.
  return (item->level + (LinesAtRoot(style) ? 1 : 0)) * t->indent - t->scrollX;
}

struct ItemGeometry {
  RECT row{};
  RECT button{};  // empty when the item has no button
  int lineX = 0;  // centre of the item's indent cell (lines and button)
  bool hasCell = false;
  RECT image{};
  RECT label{};
};

// Computes an item's rectangles in client coordinates from its row, the top row and the horizontal
// scroll. The item must be shown: a hidden one has row -1, and its rectangles would mean nothing.
// For callback text this asks the parent, through LabelWidth.
ItemGeometry Geometry(Tree* t, _TREEITEM* item) {
  ItemGeometry g;
  DWORD style = StyleOf(t->hwnd);
  int h = ItemHeight(t);
  RECT client;
  GetClientRect(t->hwnd, &client);
  int y = (item->row - t->top) * h;
  g.row = RECT{0, y, client.right, y + h};
  int x = LevelX(t, item, style);
  // Top-level items have an indent cell only when LinesAtRoot gives them one; deeper levels always
  // do.
  g.hasCell = item->level > 0 || LinesAtRoot(style);
  // For a level 1 item at x 19 with indent 19, this is 19 - 9 - 1 = 9, the middle of the cell from
  // 0 to 18.
  g.lineX = x - t->indent / 2 - 1;
  if (g.hasCell && (style & TVS_HASBUTTONS) && HasChildren(item)) {
    int cy = y + h / 2;
    // Adding the full size to the left edge keeps the odd width: with lineX 9 the button spans 5
    // to 14, nine pixels centred on 9.
    g.button = RECT{g.lineX - kButtonSize / 2, cy - kButtonSize / 2, g.lineX - kButtonSize / 2 + kButtonSize,
                    cy - kButtonSize / 2 + kButtonSize};
  }
  int cx, icy;
  ImageSize(t->normal, cx, icy);
  g.image = RECT{x, y + (h - icy) / 2, x + cx, y + (h - icy) / 2 + icy};
  // One pixel separates image and label; without an image list the label starts where the image
  // would.
  int labelLeft = cx ? x + cx + 1 : x;
  // The 4 extra pixels are the label's padding, which PaintItem takes off again as 2 on each side.
  g.label = RECT{labelLeft, y, labelLeft + LabelWidth(t, item) + 4, y + h};
  return g;
}

void UpdateScrollBars(Tree* t);

// Rebuilds the list of rows shown and each item's level and row.
void Layout(Tree* t) {
  t->rows.clear();
  std::vector<_TREEITEM*> stack;
  // Pushed from last to first so that the first sibling is popped first; the rows come out in
  // display order without recursion.
  for (_TREEITEM* c = t->root.last; c; c = c->prev) stack.push_back(c);
  // Every item is first taken as hidden; only those the walk below reaches get a row again.
  for (_TREEITEM* i : t->items) i->row = -1;
  while (!stack.empty()) {
    _TREEITEM* i = stack.back();
    stack.pop_back();
    // The parent was popped before its children were pushed, so its level is already up to date.
    i->level = i->parent == &t->root ? 0 : i->parent->level + 1;
    i->row = static_cast<int>(t->rows.size());
    t->rows.push_back(i);
    if (i->state & TVIS_EXPANDED)
      for (_TREEITEM* c = i->last; c; c = c->prev) stack.push_back(c);
  }
  DWORD style = StyleOf(t->hwnd);
  int cx, cy;
  ImageSize(t->normal, cx, cy);
  t->contentWidth = 0;
  for (_TREEITEM* i : t->rows) {
    int x = (i->level + (LinesAtRoot(style) ? 1 : 0)) * t->indent + (cx ? cx + 1 : 0);
    // Callback text is left out of the width, so a layout does not ask the parent about each row.
    if (!i->textCallback) x += LabelWidth(t, i) + 4;
    t->contentWidth = std::max(t->contentWidth, x);
  }
  // Must come after the rows and contentWidth are final, since both scroll ranges and the clamping
  // of top and scrollX are taken from them.
  UpdateScrollBars(t);
  Invalidate(t);
}

int FullRows(Tree* t) {
  RECT client;
  GetClientRect(t->hwnd, &client);
  // Counts only rows that fit completely and can be 0 in a very low window, so callers that need a
  // page size raise it to 1.
  return std::max(0, static_cast<int>(client.bottom) / ItemHeight(t));
}

void UpdateScrollBars(Tree* t) {
  if (t->inLayout) return;
  t->inLayout = true;
  DWORD style = StyleOf(t->hwnd);
  // Two passes, because a bar that appears or vanishes changes the client area and with it the
  // page or width the other bar was computed from. The second pass works from the new size.
  for (int pass = 0; pass < 2; ++pass) {
    RECT client;
    GetClientRect(t->hwnd, &client);
    int page = std::max(1, FullRows(t));
    int count = static_cast<int>(t->rows.size());
    // Keeps the last page full: with 20 rows and a page of 8, top is at most 12. When all rows
    // fit, count - page is zero or negative and top becomes 0.
    t->top = std::max(0, std::min(t->top, count - page));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (!(style & TVS_NOSCROLL)) {
      si.nMax = count - 1;
      si.nPage = static_cast<UINT>(page);
      si.nPos = t->top;
      // An empty range, since everything fits and there is nothing to scroll.
      if (count <= page) si.nMax = 0, si.nPage = 0, si.nPos = 0;
      user::cc::SetScrollInfoIfChanged(t->hwnd, SB_VERT, &si, TRUE);
    }
    int width = std::max(1, static_cast<int>(client.right));
    t->scrollX = std::max(0, std::min(t->scrollX, t->contentWidth - width));
    if (!(style & (TVS_NOSCROLL | TVS_NOHSCROLL))) {
      // The maximum is the last pixel, not the count of pixels: content of 300 in a width of 200
      // gives range 0 to 299 with page 200, so the furthest position is 100.
      si.nMax = t->contentWidth > width ? t->contentWidth - 1 : 0;
      si.nPage = t->contentWidth > width ? static_cast<UINT>(width) : 0;
      si.nPos = t->scrollX;
      user::cc::SetScrollInfoIfChanged(t->hwnd, SB_HORZ, &si, TRUE);
    }
  }
  t->inLayout = false;
}

// Scrolls so that `row` is the first row shown (clamped); true when the view moved.
bool ScrollTo(Tree* t, int row) {
  int page = std::max(1, FullRows(t));
  int count = static_cast<int>(t->rows.size());
  // Out-of-range rows are welcome here; the scroll handlers rely on this clamp instead of checking
  // their own sums.
  row = std::max(0, std::min(row, count - page));
  if (row == t->top) return false;
  t->top = row;
  SetScrollPos(t->hwnd, SB_VERT, row, TRUE);
  Invalidate(t);
  return true;
}

void ScrollXTo(Tree* t, int x) {
  RECT client;
  GetClientRect(t->hwnd, &client);
  // Content narrower than the window makes the upper bound negative, and the outer max then gives
  // 0.
  x = std::max(0, std::min(x, t->contentWidth - static_cast<int>(client.right)));
  if (x == t->scrollX) return;
  t->scrollX = x;
  SetScrollPos(t->hwnd, SB_HORZ, x, TRUE);
  Invalidate(t);
}

// Expands every collapsed ancestor (without notifications) and scrolls the item into view.
// Returns whether it expanded anything; `scrolled` tells whether the view moved.
bool EnsureVisible(Tree* t, _TREEITEM* item, bool* scrolled = nullptr) {
  bool expanded = false;
  for (_TREEITEM* p = item->parent; p && p != &t->root; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) {
      // Also marks the items as expanded once, so a later TVM_EXPAND on them sends no
      // notification.
      p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      expanded = true;
    }
  // Needed before item->row is read below: an item under a collapsed ancestor has row -1 until the
  // rows are rebuilt.
  if (expanded) Layout(t);
  // Scrolls no further than needed. With top 3 and page 8, row 15 is past row 10, the last full
  // one, so top becomes 15 - 8 + 1 = 8 and row 15 is the last full row. A row above the top
  // becomes the first row.
  int page = std::max(1, FullRows(t));
  bool moved = false;
  if (item->row < t->top)
    moved = ScrollTo(t, item->row);
  else if (item->row >= t->top + page)
    moved = ScrollTo(t, item->row - page + 1);
  if (scrolled) *scrolled = moved;
  return expanded;
}

// ---- Notifications ----

void FillItem(TVITEMA& tv, const _TREEITEM* item) {
  tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // With no item, the mask stays set but the handle and the other fields remain zero.
  if (!item) return;
  tv.hItem = const_cast<_TREEITEM*>(item);
  tv.state = item->state;
  tv.stateMask = 0xFFFF;
  tv.lParam = item->lParam;
  // Passed as stored, so the parent can see I_IMAGECALLBACK here.
  tv.iImage = item->image;
  tv.iSelectedImage = item->selectedImage;
}

// Returns the parent's answer. For the "-ING" codes callers treat nonzero as a refusal; for the
// others they ignore it.
LRESULT NotifyTree(Tree* t, UINT code, UINT action, const _TREEITEM* oldItem, const _TREEITEM* newItem, POINT pt = {}) {
  NMTREEVIEWA nm{};
  nm.action = action;
  FillItem(nm.itemOld, oldItem);
  FillItem(nm.itemNew, newItem);
  nm.ptDrag = pt;
  return Notify(t->hwnd, code, &nm.hdr);
}

// ---- Selection and expansion ----

bool Select(Tree* t, _TREEITEM* item, UINT action) {
  // Selecting the current item again sends nothing and counts as success, but still brings it into
  // view.
  if (item == t->selected) {
    if (item) EnsureVisible(t, item);
    return true;
  }
  _TREEITEM* old = t->selected;
  // Asked before any state changes, so a refusal leaves the old selection as it was.
  if (NotifyTree(t, TVN_SELCHANGINGA, action, old, item)) return false;
  // The parent may have deleted items while it was asked.
  if (old && !Valid(t, old)) old = nullptr;
  // The new item was deleted during the notification: give up and leave the selection as the
  // parent's calls left it.
  if (item && !Valid(t, item)) return false;
  if (old) old->state &= ~TVIS_SELECTED;
  if (item) item->state |= TVIS_SELECTED;
  // The pointer and the TVIS_SELECTED bits change together, before TVN_SELCHANGED, so a parent
  // that queries the tree from that notification sees the new selection.
  t->selected = item;
  if (item) EnsureVisible(t, item);
  Invalidate(t);
  NotifyTree(t, TVN_SELCHANGEDA, action, old, item);
  return true;
}

// Strict: an item is not its own ancestor, and a null item has none. The walk runs up through the
// hidden root.
bool IsAncestor(const _TREEITEM* ancestor, const _TREEITEM* item) {
  for (const _TREEITEM* p = item ? item->parent : nullptr; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

void DeleteItem(Tree* t, _TREEITEM* item);

// Expands, collapses or toggles; `byInput` always notifies, a message only before the
// item's first expansion.
bool Expand(Tree* t, _TREEITEM* item, UINT code, bool byInput) {
  UINT action = code & TVE_ACTIONMASK;
  bool expanded = (item->state & TVIS_EXPANDED) != 0;
  if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (action == TVE_EXPAND) {
    // Nothing is sent when nothing would change. HasChildren also accepts an item that only claims
    // children, which lets the parent insert them during TVN_ITEMEXPANDING.
    if (expanded || !HasChildren(item)) return false;
  } else if (action == TVE_COLLAPSE) {
    if (!expanded) return false;
  } else {
    return false;
  }
  // Computed before the state changes, because expanding sets TVIS_EXPANDEDONCE and the later
  // TVN_ITEMEXPANDED must follow the same decision.
  bool notify = byInput || !(item->state & TVIS_EXPANDEDONCE);
  if (notify && NotifyTree(t, TVN_ITEMEXPANDINGA, action, nullptr, item)) return false;
  // The parent may have deleted the item while answering.
  if (!Valid(t, item)) return false;
  if (action == TVE_EXPAND) {
    item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    item->state &= ~TVIS_EXPANDED;
    if (code & TVE_COLLAPSERESET) {
      item->state &= ~TVIS_EXPANDEDONCE;
      while (item->first) DeleteItem(t, item->first);
    }
  }
  Layout(t);
  // A selection hidden by the collapse moves up to the collapsed item. This follows Layout because
  // Select scrolls by the item's row.
  if (action == TVE_COLLAPSE && t->selected && IsAncestor(item, t->selected)) Select(t, item, TVC_UNKNOWN);
  if (notify && Valid(t, item)) NotifyTree(t, TVN_ITEMEXPANDEDA, action, nullptr, item);
  return true;
}

// ---- Items ----

void Unlink(Tree* t, _TREEITEM* item) {
  // Never null for a linked item, since top-level items have the root as parent. Where a neighbour
  // is missing, the parent's first or last pointer is updated instead.
  _TREEITEM* p = item->parent;
  (item->prev ? item->prev->next : p->first) = item->next;
  (item->next ? item->next->prev : p->last) = item->prev;
  item->prev = item->next = nullptr;
  (void)t;
}

// Links an item that is in no list behind `after`, or at the front when that is null. The item's
// own pointers are set first, because the two assignments to the neighbours read them.
void LinkAfter(_TREEITEM* parent, _TREEITEM* after, _TREEITEM* item) {
  item->parent = parent;
  item->prev = after;
  item->next = after ? after->next : parent->first;
  (item->next ? item->next->prev : parent->last) = item;
  (after ? after->next : parent->first) = item;
}

// Deletes an item and its subtree: children first, each with TVN_DELETEITEM.
void DeleteSubtree(Tree* t, _TREEITEM* item) {
  while (item->first) DeleteSubtree(t, item->first);
  // Unlinking is what ends the loops that delete the first child until none is left. The item
  // stays in items until the notification returns, so the parent can still read it by handle.
  Unlink(t, item);
  NotifyTree(t, TVN_DELETEITEMA, TVC_UNKNOWN, item, nullptr);
  if (t->dropHilite == item) t->dropHilite = nullptr;
  if (t->selected == item) t->selected = nullptr;
  t->items.erase(item);
  delete item;
}

// Deletes one item with its subtree. The rows are left as they were: the callers rebuild them with
// Layout.
void DeleteItem(Tree* t, _TREEITEM* item) {
  if (t->selected && (t->selected == item || IsAncestor(item, t->selected))) {
    // The selection moves on first, so that its notifications name live items.
    _TREEITEM* next = item->next                 ? item->next
                      : item->prev               ? item->prev
                      : item->parent != &t->root ? item->parent
                                                 : nullptr;
    // The order is next sibling, previous sibling, parent. When none exists the selection is just
    // dropped, without notifications.
    if (next)
      Select(t, next, TVC_UNKNOWN);
    else
      t->selected = nullptr;
    // The selection notifications may have led the parent to delete this item itself.
    if (!Valid(t, item)) return;
  }
  _TREEITEM* parent = item->parent;
  DeleteSubtree(t, item);
  // An item that lost its last child is no longer expanded; otherwise children added later would
  // show at once.
  if (parent != &t->root && !parent->first) parent->state &= ~TVIS_EXPANDED;
}

void DeleteAll(Tree* t) {
  // Cleared first, so emptying the tree sends TVN_DELETEITEM for the items but no selection
  // changes.
  t->selected = nullptr;
  while (t->root.first) DeleteSubtree(t, t->root.first);
  t->top = 0;
  t->scrollX = 0;
}

// Copies only the fields named in the mask, for new and existing items alike. It neither lays out
// nor repaints; callers do that afterwards.
void ApplyItem(Tree* t, _TREEITEM* item, const TVITEMA& tv) {
  if (tv.mask & TVIF_TEXT) {
    item->width = -1;
    // LPSTR_TEXTCALLBACK is a marker value, not a string, so it is compared as a pointer and never
    // read.
    item->textCallback = tv.pszText == LPSTR_TEXTCALLBACKA;
    item->text = item->textCallback || !tv.pszText ? std::string() : std::string(tv.pszText);
  }
  if (tv.mask & TVIF_IMAGE) item->image = tv.iImage;
  if (tv.mask & TVIF_SELECTEDIMAGE) item->selectedImage = tv.iSelectedImage;
  if (tv.mask & TVIF_CHILDREN) item->children = tv.cChildren;
  if (tv.mask & TVIF_PARAM) item->lParam = tv.lParam;
  if (tv.mask & TVIF_STATE) {
    // Selection goes through TVM_SELECTITEM; the other states are taken as given.
    UINT mask = tv.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
    // With state 0x22 (expanded and selected), a new state of 0 and a state mask of 0xFFFF, the
    // mask becomes 0xFFFD and the result is 0x02: collapsed, but still selected.
    item->state = (item->state & ~mask) | (tv.state & mask);
  }
  (void)t;
}

HTREEITEM Insert(Tree* t, const TVINSERTSTRUCTA* is) {
  if (!is) return nullptr;
  // A null parent means the root, just like TVI_ROOT.
  _TREEITEM* parent = is->hParent == TVI_ROOT || !is->hParent ? &t->root : is->hParent;
  if (parent != &t->root && !Valid(t, parent)) return nullptr;
  _TREEITEM* after = nullptr;  // insert first
  HTREEITEM where = is->hInsertAfter;
  if (where == TVI_FIRST) {
    after = nullptr;
  } else if (where == TVI_LAST || where == TVI_ROOT || !where) {
    after = parent->last;
  } else if (where == TVI_SORT) {
    // Callback or missing text is sorted as an empty string; the parent is not asked for it here.
    std::string text = is->item.pszText && is->item.pszText != LPSTR_TEXTCALLBACKA ? is->item.pszText : "";
    after = nullptr;
    for (_TREEITEM* c = parent->first; c; c = c->next) {
      // Stops at the first greater text, so an item equal to existing ones goes after them. A
      // callback item also stops the search, as its text is not known. This expects the siblings
      // to be in order already.
      if (c->textCallback || user::cc::CompareNoCase(c->text, text) > 0) break;
      after = c;
    }
  } else {
    if (!Valid(t, where) || where->parent != parent)
      after = parent->last;  // as Windows: at the end
    else
      after = where;
  }
  auto* item = new _TREEITEM;
  TVITEMA tv = is->item;
  // TVIS_SELECTED is masked off here too, so a new item never starts out selected.
  ApplyItem(t, item, tv);
  // The item joins the live set before Layout runs, since Layout resets the rows of the items in
  // that set.
  t->items.insert(item);
  LinkAfter(parent, after, item);
  // Set by hand because under a collapsed parent Layout is not run.
  item->level = parent == &t->root ? 0 : parent->level + 1;
  // Under a collapsed parent the rows shown stay as they are; only its button may appear.
  if (parent == &t->root || (parent->row >= 0 && (parent->state & TVIS_EXPANDED)))
    Layout(t);
  else
    Invalidate(t);
  return item;
}

bool GetItem(Tree* t, TVITEMA* tv) {
  if (!tv || !Valid(t, tv->hItem)) return false;
  _TREEITEM* item = tv->hItem;
  if (tv->mask & TVIF_TEXT) user::cc::CopyText(TextOf(t, item), tv->pszText, tv->cchTextMax);
  // Images are returned as stored, including I_IMAGECALLBACK; only text is fetched from the
  // parent.
  if (tv->mask & TVIF_IMAGE) tv->iImage = item->image;
  if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = item->selectedImage;
  // An unset count is answered from the list: 1 with children present, 0 without. A count set by
  // the parent is returned unchanged.
  if (tv->mask & TVIF_CHILDREN) tv->cChildren = item->children == -2 ? (item->first ? 1 : 0) : item->children;
  if (tv->mask & TVIF_PARAM) tv->lParam = item->lParam;
  if (tv->mask & TVIF_STATE) tv->state = item->state & tv->stateMask;
  return true;
}

// Callback items compare as empty text, because their text field is empty.
int CompareItems(const _TREEITEM* a, const _TREEITEM* b) { return user::cc::CompareNoCase(a->text, b->text); }

// Sorts a copy of the child list and then links the children anew in that order. Being stable, it
// keeps equal items in their old order. Rows are not touched, so the caller runs Layout once after
// the whole recursion.
void SortChildren(Tree* t, _TREEITEM* parent, bool recurse, const TVSORTCB* cb) {
  std::vector<_TREEITEM*> kids;
  for (_TREEITEM* c = parent->first; c; c = c->next) kids.push_back(c);
  if (cb && cb->lpfnCompare)
    std::stable_sort(kids.begin(), kids.end(),
                     [&](_TREEITEM* a, _TREEITEM* b) { return cb->lpfnCompare(a->lParam, b->lParam, cb->lParam) < 0; });
  else
    std::stable_sort(kids.begin(), kids.end(), [](_TREEITEM* a, _TREEITEM* b) { return CompareItems(a, b) < 0; });
  // The list is emptied before relinking; LinkAfter would otherwise join each child to the old
  // neighbours.
  parent->first = parent->last = nullptr;
  _TREEITEM* after = nullptr;
  for (_TREEITEM* c : kids) {
    c->prev = c->next = nullptr;
    LinkAfter(parent, after, c);
    after = c;
  }
  if (recurse)
    for (_TREEITEM* c : kids) SortChildren(t, c, true, cb);
}

HTREEITEM NextItem(Tree* t, UINT code, _TREEITEM* item) {
  // These codes work without a valid item, so they are answered before the handle is checked.
  switch (code) {
    case TVGN_ROOT: return t->root.first;
    case TVGN_CARET: return t->selected;
    case TVGN_DROPHILITE: return t->dropHilite;
    case TVGN_FIRSTVISIBLE:
      return t->top < static_cast<int>(t->rows.size()) ? t->rows[static_cast<size_t>(t->top)] : nullptr;
    // The last row of the whole list, even when it lies below the window.
    case TVGN_LASTVISIBLE: return t->rows.empty() ? nullptr : t->rows.back();
    case TVGN_CHILD:
      if (!item || item == TVI_ROOT) return t->root.first;
      return Valid(t, item) ? item->first : nullptr;
    default: break;
  }
  if (!Valid(t, item)) return nullptr;
  switch (code) {
    case TVGN_NEXT: return item->next;
    case TVGN_PREVIOUS: return item->prev;
    // The hidden root is never handed out; a top-level item reports no parent.
    case TVGN_PARENT: return item->parent == &t->root ? nullptr : item->parent;
    case TVGN_NEXTVISIBLE:
      // A hidden item has row -1 and gets null, as does the last row.
      return item->row >= 0 && item->row + 1 < static_cast<int>(t->rows.size())
                 ? t->rows[static_cast<size_t>(item->row + 1)]
                 : nullptr;
    case TVGN_PREVIOUSVISIBLE: return item->row > 0 ? t->rows[static_cast<size_t>(item->row - 1)] : nullptr;
    default: return nullptr;
  }
}

// ---- Hit testing ----

void HitTest(Tree* t, TVHITTESTINFO* ht) {
  ht->hItem = nullptr;
  ht->flags = 0;
  RECT client;
  GetClientRect(t->hwnd, &client);
  POINT pt = ht->pt;
  if (pt.x < 0) ht->flags |= TVHT_TOLEFT;
  if (pt.x >= client.right) ht->flags |= TVHT_TORIGHT;
  if (pt.y < 0) ht->flags |= TVHT_ABOVE;
  if (pt.y >= client.bottom) ht->flags |= TVHT_BELOW;
  // Outside the client area only the direction flags are returned, two of them at a corner, and no
  // item.
  if (ht->flags) return;
  // With top 3 and a height of 16, y 40 gives 3 + 2 = row 5.
  int row = t->top + static_cast<int>(pt.y) / ItemHeight(t);
  if (row >= static_cast<int>(t->rows.size())) {
    ht->flags = TVHT_NOWHERE;
    return;
  }
  _TREEITEM* item = t->rows[static_cast<size_t>(row)];
  ItemGeometry g = Geometry(t, item);
  ht->hItem = item;
  // The whole indent cell counts as the button, not just the drawn box: with lineX 9 and indent
  // 19, x from 0 up to the image at 19. The tests below run left to right, so each needs only its
  // right edge.
  if (!IsRectEmpty(&g.button) && pt.x >= g.lineX - t->indent / 2 && pt.x < g.image.left)
    ht->flags = TVHT_ONITEMBUTTON;
  else if (pt.x < g.image.left)
    ht->flags = TVHT_ONITEMINDENT;
  else if (pt.x < g.image.right)
    ht->flags = TVHT_ONITEMICON;
  else if (pt.x < g.label.right)
    ht->flags = TVHT_ONITEMLABEL;
  else
    ht->flags = TVHT_ONITEMRIGHT;
}

_TREEITEM* HitItem(Tree* t, POINT pt, UINT* flags) {
  TVHITTESTINFO ht{};
  ht.pt = pt;
  HitTest(t, &ht);
  if (flags) *flags = ht.flags;
  return ht.hItem;
}

// ---- Painting ----

void PaintItem(Tree* t, HDC dc, _TREEITEM* item, DWORD style) {
  // The row's background is already filled by Paint, so only what differs from it is drawn here.
  ItemGeometry g = Geometry(t, item);
  COLORREF bk = BkColor(t);
  COLORREF lineColor = GetSysColor(COLOR_GRAYTEXT);
  int midY = (g.row.top + g.row.bottom) / 2;
  if (style & TVS_HASLINES) {
    if (g.hasCell) {
      // The item's own connector: up to the sibling or parent above, down to the next sibling.
      bool above = item->prev || item->parent != &t->root;
      // The first top-level item has nothing above, so its line starts at the middle; a last
      // sibling's line ends there, which forms the corner.
      DottedVertical(dc, g.lineX, above ? g.row.top : midY, item->next ? g.row.bottom : midY + 1, lineColor, bk);
      DottedHorizontal(dc, g.lineX, g.image.left, midY, lineColor, bk);
    }
    // Lines of ancestors that have siblings below.
    int x = g.lineX;
    // Each step up moves one indent left, onto that ancestor's own line. An ancestor without a
    // next sibling leaves its column blank, as its line ended at its own row.
    for (_TREEITEM* p = item->parent; p && p != &t->root; p = p->parent) {
      x -= t->indent;
      if (p->next && (p->level > 0 || LinesAtRoot(style)))
        DottedVertical(dc, x, g.row.top, g.row.bottom, lineColor, bk);
    }
  }
  if (!IsRectEmpty(&g.button)) {
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &g.button, face);
    DeleteObject(face);
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &g.button, frame);
    DeleteObject(frame);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    int cx = g.button.left + kButtonSize / 2, cy = g.button.top + kButtonSize / 2;
    MoveToEx(dc, cx - 2, cy, nullptr);
    // LineTo leaves out its end point, so cx - 2 to cx + 3 draws five pixels centred on cx.
    LineTo(dc, cx + 3, cy);
    // The vertical stroke turns the minus into a plus for a collapsed item.
    if (!(item->state & TVIS_EXPANDED)) {
      MoveToEx(dc, cx, cy - 2, nullptr);
      LineTo(dc, cx, cy + 3);
    }
    // The pen must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  bool selected = (item->state & TVIS_SELECTED) != 0;
  if (t->normal) {
    int image = ImageOf(t, item, selected);
    UINT ild = ILD_TRANSPARENT;
    if (item == t->dropHilite || (item->state & TVIS_CUT)) ild |= ILD_SELECTED;
    // A negative index draws no image, but the label keeps its place beside the gap.
    if (image >= 0) ImageList_Draw(t->normal, image, dc, g.image.left, g.image.top, ild);
  }
  // While there is a drop target it alone is highlighted, so the selection does not compete with
  // it. Otherwise the selection shows with the focus, or without it under TVS_SHOWSELALWAYS.
  bool hilite = item == t->dropHilite || (selected && !t->dropHilite && (t->focused || (style & TVS_SHOWSELALWAYS)));
  COLORREF fill = bk, ink = TextColor(t);
  if (hilite && (t->focused || item == t->dropHilite)) {
    fill = GetSysColor(COLOR_HIGHLIGHT);
    ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (hilite) {
    // A selection kept visible without the focus gets a grey face and the normal text colour.
    fill = GetSysColor(COLOR_BTNFACE);
  }
  if (fill != bk) {
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &g.label, b);
    DeleteObject(b);
  }
  std::string text = TextOf(t, item);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  RECT tr = g.label;
  // Takes off the 4 pixels that Geometry added, leaving just the measured text width.
  InflateRect(&tr, -2, 0);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if (selected && t->focused && !t->dropHilite) DrawFocusRect(dc, &g.label);
}

void Paint(Tree* t, HDC dc) {
  RECT client;
  GetClientRect(t->hwnd, &client);
  HBRUSH bk = CreateSolidBrush(BkColor(t));
  FillRect(dc, &client, bk);
  DeleteObject(bk);
  HGDIOBJ oldFont = t->font ? SelectObject(dc, t->font) : nullptr;
  DWORD style = StyleOf(t->hwnd);
  int h = ItemHeight(t);
  // One row more than fits, for the row cut off at the bottom: a client height of 100 with rows of
  // 16 gives 6 + 1, the seventh reaching from 96 to 112.
  int last = std::min(static_cast<int>(t->rows.size()), t->top + static_cast<int>(client.bottom) / h + 1);
  for (int r = t->top; r < last; ++r) PaintItem(t, dc, t->rows[static_cast<size_t>(r)], style);
  if (oldFont) SelectObject(dc, oldFont);
}

// ---- Spy ----

void PublishSpy(Tree* t) {
  t->spyDirty = false;
  std::string out = "items=" + std::to_string(t->items.size());
  std::vector<_TREEITEM*> stack;
  for (_TREEITEM* c = t->root.last; c; c = c->prev) stack.push_back(c);
  RECT client;
  GetClientRect(t->hwnd, &client);
  while (!stack.empty()) {
    _TREEITEM* i = stack.back();
    stack.pop_back();
    int level = 0;
    for (_TREEITEM* p = i->parent; p != &t->root; p = p->parent) ++level;
    char buf[64];
    out += " [" + std::to_string(level) + " " + user::SpyQuote(i->textCallback ? std::string() : i->text);
    std::snprintf(buf, sizeof buf, " state=%04X", i->state & 0xFFFFu);
    out += buf;
    // Callback items get neither text nor rectangle, since either would send a notification to the
    // parent from inside the spy.
    if (i->row >= 0 && !i->textCallback) {
      ItemGeometry g = Geometry(t, i);
      RECT shown;
      if (IntersectRect(&shown, &g.label, &client)) out += " " + user::SpyTexts::ClientRect(g.label);
    }
    out += "]";
    for (_TREEITEM* c = i->last; c; c = c->prev) stack.push_back(c);
  }
  Spy().Set(t->hwnd, std::move(out));
}

// Returns false to say the text could not be made yet. A window that no longer has a tree has
// nothing to publish and counts as done.
bool PublishStaleSpy(HWND hwnd) {
  Tree* t = TreeOf(hwnd);
  if (!t) return true;
  if (t->depth > 0) return false;  // its items may be changing: once it has returned
  if (t->spyDirty) PublishSpy(t);
  return true;
}

// ---- Input ----

void KeyDown(Tree* t, UINT vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  Notify(t->hwnd, TVN_KEYDOWN, &kd.hdr);
  // Read after TVN_KEYDOWN, because the parent may have changed the selection in reply. The reply
  // itself is not looked at.
  _TREEITEM* sel = t->selected;
  auto visibleAt = [&](int row) -> _TREEITEM* {
    if (t->rows.empty()) return nullptr;
    // Clamping means keys at either end land on the first or last row; if that is already
    // selected, nothing is sent.
    row = std::max(0, std::min(row, static_cast<int>(t->rows.size()) - 1));
    return t->rows[static_cast<size_t>(row)];
  };
  _TREEITEM* to = nullptr;
  int page = std::max(1, FullRows(t));
  switch (vk) {
    case VK_UP: to = sel ? visibleAt(sel->row - 1) : visibleAt(0); break;
    case VK_DOWN: to = sel ? visibleAt(sel->row + 1) : visibleAt(0); break;
    case VK_HOME: to = visibleAt(0); break;
    case VK_END: to = visibleAt(static_cast<int>(t->rows.size()) - 1); break;
    // Moves a page less one row, so one row stays in common: with a page of 8, row 20 goes to 13.
    // A page of 1 still moves one row.
    case VK_PRIOR: to = sel ? visibleAt(sel->row - (page > 1 ? page - 1 : 1)) : visibleAt(0); break;
    case VK_NEXT: to = sel ? visibleAt(sel->row + (page > 1 ? page - 1 : 1)) : visibleAt(0); break;
    case VK_BACK:
      if (sel && sel->parent != &t->root) to = sel->parent;
      break;
    case VK_LEFT:
      if (!sel) break;
      // The first press collapses an expanded item, and the next one goes to its parent.
      if (sel->state & TVIS_EXPANDED)
        Expand(t, sel, TVE_COLLAPSE, true);
      else if (sel->parent != &t->root)
        to = sel->parent;
      break;
    case VK_RIGHT:
      if (!sel) break;
      // On an item without children Expand returns false and nothing happens.
      if (!(sel->state & TVIS_EXPANDED))
        Expand(t, sel, TVE_EXPAND, true);
      else if (sel->first)
        to = sel->first;
      break;
    case VK_ADD:
      if (sel) Expand(t, sel, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (sel) Expand(t, sel, TVE_COLLAPSE, true);
      break;
    case VK_MULTIPLY:
      if (sel) {
        // An explicit stack of items still to expand. Each is checked when popped, since the
        // notifications for an earlier one may have deleted it.
        std::vector<_TREEITEM*> todo{sel};
        while (!todo.empty()) {
          _TREEITEM* i = todo.back();
          todo.pop_back();
          if (!Valid(t, i)) continue;
          // The result is ignored: an item already expanded returns false, but its children still
          // have to be visited.
          Expand(t, i, TVE_EXPAND, true);
          if (Valid(t, i))
            for (_TREEITEM* c = i->first; c; c = c->next) todo.push_back(c);
        }
      }
      break;
    case VK_RETURN: Notify(t->hwnd, NM_RETURN); break;
    default: break;
  }
  if (to && to != t->selected) Select(t, to, TVC_BYKEYBOARD);
}

// A press: NM_CLICK first (a parent answering nonzero takes the click), then the button
// toggles or the item is selected, and the tree takes the focus last.
void LButtonDown(Tree* t, POINT pt) {
  UINT flags = 0;
  // The hit is taken before NM_CLICK, whose handler may scroll or change the tree; afterwards the
  // item only has to be still alive. A press on empty space has no item and just notifies and
  // takes the focus.
  _TREEITEM* item = HitItem(t, pt, &flags);
  DWORD style = StyleOf(t->hwnd);
  // Full-row selection does not apply together with lines; a press beside the label then selects
  // nothing.
  bool fullRow = (style & TVS_FULLROWSELECT) && !(style & TVS_HASLINES);
  if (!Notify(t->hwnd, NM_CLICK) && Valid(t, item)) {
    if (flags & TVHT_ONITEMBUTTON)
      Expand(t, item, TVE_TOGGLE, true);
    else if ((flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ||
             (fullRow && (flags & (TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))))
      Select(t, item, TVC_BYMOUSE);
  }
  if (IsWindow(t->hwnd)) SetFocus(t->hwnd);
}

// A double click on an item: NM_DBLCLK, and unless the parent took it, the item (or the
// one whose button it is) toggles.
void LButtonDblClk(Tree* t, POINT pt) {
  UINT flags = 0;
  _TREEITEM* item = HitItem(t, pt, &flags);
  // A double click outside the items is not reported to the parent.
  if (!item) return;
  if (Notify(t->hwnd, NM_DBLCLK)) return;
  if (Valid(t, item) && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMBUTTON)))
    Expand(t, item, TVE_TOGGLE, true);
}

// ---- Messages ----

LRESULT Handle(Tree* t, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      t->font = user::cc::IconTitleFont();  // until WM_SETFONT gives another
      Layout(t);
      return 0;
    // Makes a dialog pass arrow keys and characters to the tree instead of using them for
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Paint fills the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(t, dc); });
    case WM_SIZE:
      UpdateScrollBars(t);
      Invalidate(t);
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      if (!t->heightSet) t->itemHeight = 0;
      // Cached widths belong to the old font; Layout measures them again.
      for (_TREEITEM* i : t->items) i->width = -1;
      Layout(t);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_SETREDRAW:
      t->redraw = wParam != 0;
      if (t->redraw) Invalidate(t);
      return 0;
    case WM_STYLECHANGED: Layout(t); return 0;
    case WM_SETFOCUS:
      t->focused = true;
      // A tree that gains the focus without a selection selects the first row in view, so the keys
      // have a starting point. This sends the usual selection notifications, ahead of NM_SETFOCUS.
      if (!t->selected && !t->rows.empty()) Select(t, t->rows[static_cast<size_t>(t->top)], TVC_UNKNOWN);
      Invalidate(t);
      Notify(hwnd, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      t->focused = false;
      Invalidate(t);
      Notify(hwnd, NM_KILLFOCUS);
      return 0;
    case WM_ENABLE: Invalidate(t); return 0;
    case WM_LBUTTONDOWN: LButtonDown(t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONDBLCLK: LButtonDblClk(t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: return 0;
    // Takes the focus but leaves the selection alone; the parent hears of the click when the
    // button is released.
    case WM_RBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_RBUTTONUP: {
      // The right click reaches the parent first; unless it handled it, the context menu
      // follows at the cursor.
      if (!Notify(hwnd, NM_RCLICK)) {
        // The message position is in screen coordinates, packed as WM_CONTEXTMENU expects them.
        DWORD pos = GetMessagePos();
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(pos));
      }
      return 0;
    }
    case WM_RBUTTONDBLCLK: Notify(hwnd, NM_RDBLCLK); return 0;
    case WM_KEYDOWN: KeyDown(t, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: return 0;
    case WM_VSCROLL: {
      int page = std::max(1, FullRows(t));
      // The track position is fetched from the bar because the one in wParam has only 16 bits.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(t, t->top - 1); break;
        case SB_LINEDOWN: ScrollTo(t, t->top + 1); break;
        case SB_PAGEUP: ScrollTo(t, t->top - page); break;
        case SB_PAGEDOWN: ScrollTo(t, t->top + page); break;
        case SB_TOP: ScrollTo(t, 0); break;
        // One past the end; ScrollTo clamps it to the last full page.
        case SB_BOTTOM: ScrollTo(t, static_cast<int>(t->rows.size())); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          GetScrollInfo(hwnd, SB_VERT, &si);
          ScrollTo(t, si.nTrackPos);
          break;
        default: break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      RECT client;
      GetClientRect(hwnd, &client);
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: ScrollXTo(t, t->scrollX - t->indent); break;
        case SB_LINERIGHT: ScrollXTo(t, t->scrollX + t->indent); break;
        case SB_PAGELEFT: ScrollXTo(t, t->scrollX - static_cast<int>(client.right)); break;
        case SB_PAGERIGHT: ScrollXTo(t, t->scrollX + static_cast<int>(client.right)); break;
        case SB_LEFT: ScrollXTo(t, 0); break;
        case SB_RIGHT: ScrollXTo(t, t->contentWidth); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          GetScrollInfo(hwnd, SB_HORZ, &si);
          ScrollXTo(t, si.nTrackPos);
          break;
        default: break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int delta = static_cast<short>(HIWORD(wParam));
      // Three rows per notch of 120, with positive values scrolling up: a delta of -240 gives -2 *
      // 3, so top grows by 6.
      ScrollTo(t, t->top - delta / 120 * 3);
      return 0;
    }

    case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(Insert(t, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      if (item == TVI_ROOT || !item) {
        DeleteAll(t);
      } else {
        if (!Valid(t, item)) return FALSE;
        DeleteItem(t, item);
      }
      // Drops the deleted items from the rows and corrects the scroll range.
      Layout(t);
      return TRUE;
    }
    case TVM_EXPAND: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      return Valid(t, item) && Expand(t, item, static_cast<UINT>(wParam), false) ? TRUE : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc) return FALSE;
      // On entry the caller's rectangle holds the item handle in its first bytes, so it must be
      // read before the result overwrites it.
      HTREEITEM item = *reinterpret_cast<HTREEITEM*>(rc);
      // An item under a collapsed ancestor has no rectangle.
      if (!Valid(t, item) || item->row < 0) return FALSE;
      ItemGeometry g = Geometry(t, item);
      *rc = wParam ? g.label : g.row;
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->items.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      t->indent = std::max(static_cast<int>(wParam), 0);
      Layout(t);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE    ? t->stateImages
                                       : wParam == TVSIL_NORMAL ? t->normal
                                                                : nullptr);
    case TVM_SETIMAGELIST: {
      HIMAGELIST old;
      if (wParam == TVSIL_NORMAL) {
        old = t->normal;
        t->normal = reinterpret_cast<HIMAGELIST>(lParam);
      } else if (wParam == TVSIL_STATE) {
        old = t->stateImages;
        t->stateImages = reinterpret_cast<HIMAGELIST>(lParam);
      } else {
        return 0;
      }
      // Image height counts towards the row height, so it is measured again unless it was set
      // explicitly.
      if (!t->heightSet) t->itemHeight = 0;
      Layout(t);
      // The previous list goes back to the caller; the tree never destroys an image list itself.
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(NextItem(t, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      // Null is allowed through: it clears the selection or the drop target.
      if (item && !Valid(t, item)) return FALSE;
      switch (wParam & 0xFF) {
        case TVGN_CARET: return Select(t, item, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
          t->dropHilite = item;
          Invalidate(t);
          return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (!item) return FALSE;
          // Expands the ancestors first, so that the item has a row to scroll to. Near the end of
          // the list ScrollTo clamps, and the item then appears below the top.
          EnsureVisible(t, item);
          ScrollTo(t, item->row);
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_GETITEMA: return GetItem(t, reinterpret_cast<TVITEMA*>(lParam)) ? TRUE : FALSE;
    case TVM_SETITEMA: {
      auto* tv = reinterpret_cast<const TVITEMA*>(lParam);
      if (!tv || !Valid(t, tv->hItem)) return FALSE;
      ApplyItem(t, tv->hItem, *tv);
      // New text can change the width and a new state can expand or collapse the item, so
      // everything is laid out again. No notification is sent for such a change.
      Layout(t);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      auto item = reinterpret_cast<HTREEITEM>(wParam);
      return Valid(t, item) ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABELA:
    case TVM_GETEDITCONTROL: return 0;  // labels are not edited in place
    case TVM_ENDEDITLABELNOW: return FALSE;
    case TVM_GETVISIBLECOUNT: return FullRows(t);
    case TVM_HITTEST: {
      auto* ht = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!ht) return 0;
      HitTest(t, ht);
      return reinterpret_cast<LRESULT>(ht->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      const TVSORTCB* cb = msg == TVM_SORTCHILDRENCB ? reinterpret_cast<const TVSORTCB*>(lParam) : nullptr;
      HTREEITEM parent = cb ? cb->hParent : reinterpret_cast<HTREEITEM>(lParam);
      if (msg == TVM_SORTCHILDRENCB && !cb) return FALSE;
      _TREEITEM* p = parent == TVI_ROOT || !parent ? &t->root : parent;
      if (p != &t->root && !Valid(t, p)) return FALSE;
      // Only TVM_SORTCHILDREN can sort the levels below as well; the callback form sorts one
      // level.
      SortChildren(t, p, msg == TVM_SORTCHILDREN && wParam, cb);
      Layout(t);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      if (!Valid(t, item)) return FALSE;
      // Nonzero only when the view scrolled and nothing had to be expanded.
      bool scrolled = false;
      bool expanded = EnsureVisible(t, item, &scrolled);
      return scrolled && !expanded ? TRUE : FALSE;
    }
    case TVM_SETITEMHEIGHT: {
      // Taken before the change, measuring if needed, so the caller gets a real height and not 0.
      int old = ItemHeight(t);
      // Sign-extended from 16 bits so that -1, the request to return to the measured height, is
      // recognised. Zero and other negative values change nothing.
      int h = static_cast<int>(static_cast<short>(LOWORD(wParam)));
      if (h == -1) {
        t->heightSet = false;
        t->itemHeight = 0;
      } else if (h > 0) {
        // A requested height is rounded down to even, unlike a measured one: 17 becomes 16. A
        // height of 1 becomes 0 here and is raised to 1 below.
        if (!(StyleOf(hwnd) & TVS_NONEVENHEIGHT)) h &= ~1;
        t->itemHeight = std::max(h, 1);
        t->heightSet = true;
      }
      Layout(t);
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(t);
    case TVM_SETBKCOLOR: {
      COLORREF old = t->bk;
      t->bk = static_cast<COLORREF>(lParam);
      Invalidate(t);
      // Going through a signed 32-bit value makes CLR_NONE come back as -1 on 64-bit systems too.
      return static_cast<LRESULT>(static_cast<int32_t>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<int32_t>(t->bk));
    case TVM_SETTEXTCOLOR: {
      COLORREF old = t->textColor;
      t->textColor = static_cast<COLORREF>(lParam);
      Invalidate(t);
      return static_cast<LRESULT>(static_cast<int32_t>(old));
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<int32_t>(t->textColor));
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state is created with the window's first non-client message, so WM_CREATE and later
  // messages find it in the window's extra bytes.
  if (msg == WM_NCCREATE) {
    auto* t = new Tree;
    t->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Tree* t = TreeOf(hwnd);
  // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the default
  // handling.
  if (!t) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // Cleared before anything is freed, so messages sent to the window during the clean-up no
    // longer reach the dying tree.
    SetWindowLongPtrA(hwnd, 0, 0);
    DeleteAll(t);
    Spy().Erase(hwnd);
    user::SpyForgetStale(hwnd);
    delete t;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_DESTROY) {
    // Items go with the window, each with TVN_DELETEITEM while the parent is still there.
    DeleteAll(t);
  }
  // Counts nested messages. If the parent answers TVN_SELCHANGED with TVM_GETITEM, the inner call
  // runs at depth 2 and leaves at 1, and only the outer call, reaching 0, reports the spy text as
  // stale.
  ++t->depth;
  LRESULT r = Handle(t, hwnd, msg, wParam, lParam);
  // The spy's copy is made when the thread next waits or dumps the spy, once for any number
  // of changes, so that filling a tree stays linear.
  if (--t->depth == 0 && t->spyDirty && IsWindow(hwnd)) user::SpyStale(hwnd, PublishStaleSpy);
  return r;
}

// Registers the window class during static initialisation, through the one global object.
// CS_DBLCLKS is required for WM_LBUTTONDBLCLK to arrive at all.
struct Registrar {
  Registrar() {
    user::RegisterControl(WC_TREEVIEWA, TreeProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    Spy();
  }
} g_registrar;

}  // namespace
