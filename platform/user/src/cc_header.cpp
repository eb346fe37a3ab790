// The "SysHeader32" class: a row of column captions with widths, texts, alignment and
// images. With HDS_BUTTONS a caption is a button whose click the parent learns as
// HDN_ITEMCLICK; dragging a divider resizes a column (HDN_BEGINTRACK, HDN_TRACK,
// HDN_ENDTRACK, then HDN_ITEMCHANGING/HDN_ITEMCHANGED as any width change sends).
#include <algorithm>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/controls.h"
#include "user/window.h"

namespace {

using user::cc::Notify;

// Keeps the state of a header control, paints its captions and turns mouse input into parent
// notifications. HeaderProc is the centre: it allocates a Header on WM_NCCREATE, finds it again
// through the window's extra bytes, and hands painting to Paint and position lookups to HitTest
// and ItemRect. Items lie left to right in vector order, so positions are not stored but summed
// from the widths. Button-down starts a press or a divider drag, mouse moves update it, and
// button-up or loss of capture ends it. Width changes from a drag and from HDM_SETITEMA both pass
// through SetItem, where the parent can refuse them.
constexpr int kDividerSlack = 4;  // pixels either side of a divider that grab it
constexpr int kTextInset = 6;

// An item's place in Header::items is both its index and its display order. The lParam is stored
// and handed back untouched, for the parent's own use.
struct Item {
  std::string text;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int image = 0;
  HBITMAP bitmap = nullptr;
};

// Per-window state, used by the window procedure and its helpers. The font and image list are
// handles set by message, and nothing here deletes them.
struct Header {
  HWND hwnd = nullptr;
  std::vector<Item> items;
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  int pressed = -1;  // caption held down by the mouse
  // True while the pointer is over the held caption. It decides both the sunken look and whether a
  // release counts as a click.
  bool pressedIn = false;
  int tracking = -1;  // divider being dragged (the item left of it)
  // Distance from the divider to the point where it was grabbed, so the column edge does not jump
  // to the pointer when the drag starts.
  int trackOffset = 0;
};

// Reads the pointer from offset 0 of the window's extra bytes. It is null until WM_NCCREATE has
// stored one, so callers must check it.
Header* HeaderOf(HWND hwnd) { return reinterpret_cast<Header*>(GetWindowLongPtrA(hwnd, 0)); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// Measures the current font and adds 6 pixels: a text height of 16 gives a 22 pixel row. With no
// font set, the DC's own default font is measured; with no DC the result is just 6.
int Height(Header* h) {
  HDC dc = GetDC(h->hwnd);
  TEXTMETRICA tm{};
  if (dc) {
    HGDIOBJ old = h->font ? SelectObject(dc, h->font) : nullptr;
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(h->hwnd, dc);
  }
  return static_cast<int>(tm.tmHeight) + 6;
}

// Sums the widths before the item: with widths 100, 50 and 80, item 2 spans 150 to 230. The index
// must be valid, because it is not checked here.
RECT ItemRect(Header* h, int index) {
  RECT client;
  GetClientRect(h->hwnd, &client);
  int x = 0;
  for (int i = 0; i < index; ++i) x += h->items[static_cast<size_t>(i)].width;
  return RECT{x, 0, x + h->items[static_cast<size_t>(index)].width, client.bottom};
}

void HitTest(Header* h, HDHITTESTINFO* ht) {
  RECT client;
  GetClientRect(h->hwnd, &client);
  ht->iItem = -1;
  ht->flags = 0;
  POINT pt = ht->pt;
  // Outside the client area the flags describe the direction and may combine, such as above and to
  // the left. iItem then stays -1.
  if (pt.x < 0) ht->flags |= HHT_TOLEFT;
  if (pt.x >= client.right) ht->flags |= HHT_TORIGHT;
  if (pt.y < 0) ht->flags |= HHT_ABOVE;
  if (pt.y >= client.bottom) ht->flags |= HHT_BELOW;
  if (ht->flags) return;
  int x = 0;
  for (int i = 0; i < static_cast<int>(h->items.size()); ++i) {
    // Dividers are tested before caption bodies, so a divider takes its slack from both
    // neighbours. With a first width of 100, x from 96 to 103 is its divider, and the second
    // caption's body starts answering at 104.
    int right = x + h->items[static_cast<size_t>(i)].width;
    // A divider belongs to the item on its left; a zero-width item's divider opens.
    if (pt.x >= right - kDividerSlack && pt.x < right + kDividerSlack) {
      // A zero-width item shares its left neighbour's edge, so the side of the edge decides. With
      // widths 100, 0 and 50, x = 98 resizes item 0, while x = 101 grabs hidden item 1 so that it
      // can be dragged open.
      bool nextZero =
          i + 1 < static_cast<int>(h->items.size()) && h->items[static_cast<size_t>(i + 1)].width == 0 && pt.x >= right;
      ht->iItem = nextZero ? i + 1 : i;
      ht->flags = nextZero ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
      return;
    }
    if (pt.x >= x && pt.x < right) {
      ht->iItem = i;
      ht->flags = HHT_ONHEADER;
      return;
    }
    x = right;
  }
  // Inside the client area but to the right of the last item; iItem is still -1.
  ht->flags = HHT_NOWHERE;
}

// Describes an item without its text: the mask leaves out HDI_TEXT, so a parent must not expect
// pszText to be filled in.
void FillNotifyItem(const Item& item, HDITEMA& out) {
  out.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM | HDI_IMAGE;
  out.cxy = item.width;
  out.fmt = item.fmt;
  out.lParam = item.lParam;
  out.iImage = item.image;
}

// Sends a notification and returns the parent's answer. The callers treat a nonzero answer as a
// refusal for HDN_ITEMCHANGING, HDN_BEGINTRACK and HDN_TRACK, and ignore it for the others. The
// item may be null where the code carries no item data.
LRESULT NotifyHeader(Header* h, UINT code, int index, HDITEMA* item, int button = 0) {
  NMHEADERA nm{};
  nm.iItem = index;
  nm.iButton = button;
  nm.pitem = item;
  return Notify(h->hwnd, code, &nm.hdr);
}

// Applies `in` to item `index`, asking the parent first; false when it refused.
bool SetItem(Header* h, int index, const HDITEMA& in) {
  // The parent gets a copy, so anything it writes there is dropped and the values applied below
  // are still those of `in`.
  HDITEMA ask = in;
  if (NotifyHeader(h, HDN_ITEMCHANGINGA, index, &ask)) return false;
  // The parent runs its own code during the notification and may have deleted items, so the index
  // is checked again before the vector is accessed.
  if (index >= static_cast<int>(h->items.size())) return false;
  Item& item = h->items[static_cast<size_t>(index)];
  // Negative widths become 0, which keeps the running sums in ItemRect, HitTest and Paint from
  // stepping backwards.
  if (in.mask & HDI_WIDTH) item.width = std::max(0, in.cxy);
  // LPSTR_TEXTCALLBACKA is a marker value, not a readable string, so it must be caught before the
  // copy. Like a null pointer, it leaves the text empty.
  if (in.mask & HDI_TEXT) item.text = in.pszText && in.pszText != LPSTR_TEXTCALLBACKA ? in.pszText : "";
  if (in.mask & HDI_FORMAT) item.fmt = in.fmt;
  if (in.mask & HDI_LPARAM) item.lParam = in.lParam;
  if (in.mask & HDI_IMAGE) item.image = in.iImage;
  if (in.mask & HDI_BITMAP) item.bitmap = in.hbm;
  InvalidateRect(h->hwnd, nullptr, TRUE);
  // A fresh copy again, since the parent could have changed the first one. This is sent after the
  // item is updated, so a parent that queries the control sees the new values.
  HDITEMA done = in;
  NotifyHeader(h, HDN_ITEMCHANGEDA, index, &done);
  return true;
}

void Paint(Header* h, HDC dc) {
  RECT client;
  GetClientRect(h->hwnd, &client);
  HGDIOBJ oldFont = h->font ? SelectObject(dc, h->font) : nullptr;
  bool buttons = (StyleOf(h->hwnd) & HDS_BUTTONS) != 0;
  int x = 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < static_cast<int>(h->items.size()); ++i) {
    const Item& item = h->items[static_cast<size_t>(i)];
    RECT rc{x, 0, x + item.width, client.bottom};
    // Advances before the zero-width test below, so x is the right edge of the items visited so
    // far even when one is skipped.
    x = rc.right;
    if (item.width <= 0) continue;
    // Captions look pressed only with HDS_BUTTONS, and only while the pointer is over the held
    // one; dragging off raises it again.
    bool down = buttons && h->pressed == i && h->pressedIn;
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = rc;
    if (down)
      DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else
      DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_SOFT);
    // Text and image share this inset box. A pressed caption moves its box by one pixel right and
    // down, so the content seems to sink with the edge.
    RECT text = rc;
    InflateRect(&text, -kTextInset, -1);
    if (down) OffsetRect(&text, 1, 1);
    if ((item.fmt & HDF_IMAGE) && h->images) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(h->images, &cx, &cy);
      // The image is drawn only if it fits with room to spare. In a caption from 0 to 100 the box
      // is 6 to 94, so a 16 pixel image starts at 6 and the text at 24.
      if (text.right - text.left > cx) {
        ImageList_Draw(h->images, item.image, dc, text.left, (rc.top + rc.bottom - cy) / 2, ILD_TRANSPARENT);
        text.left += cx + 2;
      }
    }
    // Alignment is a field of two bits, not separate flags, so it is masked and compared instead
    // of tested bit by bit.
    UINT align = (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                              : DT_LEFT;
    if (item.fmt & HDF_STRING || !item.text.empty())
      DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  // Fills the strip after the last item. Together with the captions this covers the whole client
  // area, which is what lets WM_ERASEBKGND skip erasing.
  if (x < client.right) {
    RECT rest{x, 0, client.right, client.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// Finishes a drag and reports the item's current width with HDN_ENDTRACK. Widths were already
// applied during WM_MOUSEMOVE, so nothing is set or rolled back here.
void EndTrack(Header* h, bool apply) {
  int index = h->tracking;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into HeaderProc at once. The
  // index is kept in a local because that handler resets tracking too.
  h->tracking = -1;
  if (GetCapture() == h->hwnd) ReleaseCapture();
  if (index < 0 || index >= static_cast<int>(h->items.size())) return;
  HDITEMA item{};
  FillNotifyItem(h->items[static_cast<size_t>(index)], item);
  NotifyHeader(h, HDN_ENDTRACKA, index, &item);
  (void)apply;
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state is created on WM_NCCREATE, before the messages that need it.
  if (msg == WM_NCCREATE) {
    auto* h = new Header;
    h->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(h));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Header* h = HeaderOf(hwnd);
  // Windows can send messages such as WM_GETMINMAXINFO before WM_NCCREATE, when there is no state
  // yet; they get default handling.
  if (!h) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Taken once per message. It does not follow changes the parent makes while handling a
  // notification, which is why SetItem checks the vector's size itself.
  int count = static_cast<int>(h->items.size());
  switch (msg) {
    case WM_NCDESTROY:
      user::FreeState(hwnd, h);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    // Claims the background as erased, since Paint covers the client area itself. Erasing first
    // would add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(h, dc); });
    case WM_SETFONT:
      h->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      HDHITTESTINFO ht{};
      // The macros keep the sign. This matters during capture, when the pointer can be left of or
      // above the window and a plain LOWORD would give a large positive number.
      ht.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(h, &ht);
      if (ht.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        if (msg == WM_LBUTTONDBLCLK) {
          NotifyHeader(h, HDN_DIVIDERDBLCLICKA, ht.iItem, nullptr);
          return 0;
        }
        HDITEMA item{};
        FillNotifyItem(h->items[static_cast<size_t>(ht.iItem)], item);
        // A nonzero answer vetoes the drag before any tracking state or capture is set, so there
        // is nothing to undo.
        if (NotifyHeader(h, HDN_BEGINTRACKA, ht.iItem, &item)) return 0;
        h->tracking = ht.iItem;
        RECT rc = ItemRect(h, ht.iItem);
        // Grabbing a divider at 100 from x = 98 stores -2. A later move to x = 148 then gives 148
        // + 2 - 0 = 150, so the edge keeps its distance from the pointer.
        h->trackOffset = static_cast<int>(ht.pt.x - rc.right);
        SetCapture(hwnd);
        return 0;
      }
      if (ht.flags & HHT_ONHEADER) {
        if (msg == WM_LBUTTONDBLCLK) {
          NotifyHeader(h, HDN_ITEMDBLCLICKA, ht.iItem, nullptr);
          return 0;
        }
        if (StyleOf(hwnd) & HDS_BUTTONS) {
          h->pressed = ht.iItem;
          h->pressedIn = true;
          // Capture keeps moves and the release coming here after the pointer leaves the window;
          // without it a press could stay stuck.
          SetCapture(hwnd);
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (h->tracking >= 0 && h->tracking < count) {
        RECT rc = ItemRect(h, h->tracking);
        HDITEMA item{};
        FillNotifyItem(h->items[static_cast<size_t>(h->tracking)], item);
        // The width is the pointer position less the grab offset and the column's left edge.
        // Dragging past that left edge stops at 0, which hides the column.
        item.cxy = std::max(0, static_cast<int>(pt.x) - h->trackOffset - static_cast<int>(rc.left));
        if (NotifyHeader(h, HDN_TRACKA, h->tracking, &item)) {
          EndTrack(h, false);
          return 0;
        }
        HDITEMA width{};
        width.mask = HDI_WIDTH;
        width.cxy = item.cxy;
        // The column is resized live on each move, so the parent gets HDN_ITEMCHANGING and
        // HDN_ITEMCHANGED throughout the drag and can refuse single steps without ending it.
        SetItem(h, h->tracking, width);
      } else if (h->pressed >= 0 && h->pressed < count) {
        RECT rc = ItemRect(h, h->pressed);
        bool in = PtInRect(&rc, pt) != FALSE;
        // Repaints only when the pointer crosses the caption's border, not on every move.
        if (in != h->pressedIn) {
          h->pressedIn = in;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (h->tracking >= 0) {
        EndTrack(h, true);
        return 0;
      }
      // Copied before the release, because ReleaseCapture triggers WM_CAPTURECHANGED, which clears
      // the pressed index. The click is sent last, when the control is already back at rest.
      int pressed = h->pressed;
      bool in = h->pressedIn;
      h->pressed = -1;
      h->pressedIn = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      if (pressed >= 0 && in) NotifyHeader(h, HDN_ITEMCLICKA, pressed, nullptr);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture, or it was released. The press or drag is dropped without
      // HDN_ITEMCLICK or HDN_ENDTRACK; the button-up paths save what they need beforehand.
      if (reinterpret_cast<HWND>(lParam) != hwnd) {
        h->pressed = -1;
        h->tracking = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_RBUTTONUP: user::cc::Notify(hwnd, NM_RCLICK); return 0;

    case HDM_GETITEMCOUNT: return count;
    case HDM_INSERTITEMA: {
      auto* in = reinterpret_cast<const HDITEMA*>(lParam);
      if (!in) return -1;
      // Positions past the end append and negative ones insert at the front: with three items, 99
      // becomes 3.
      int index = std::clamp(static_cast<int>(wParam), 0, count);
      Item item;
      if (in->mask & HDI_WIDTH) item.width = std::max(0, in->cxy);
      if (in->mask & HDI_TEXT) item.text = in->pszText && in->pszText != LPSTR_TEXTCALLBACKA ? in->pszText : "";
      if (in->mask & HDI_FORMAT) item.fmt = in->fmt;
      if (in->mask & HDI_LPARAM) item.lParam = in->lParam;
      if (in->mask & HDI_IMAGE) item.image = in->iImage;
      if (in->mask & HDI_BITMAP) item.bitmap = in->hbm;
      h->items.insert(h->items.begin() + index, item);
      InvalidateRect(hwnd, nullptr, TRUE);
      return index;
    }
    case HDM_DELETEITEM: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= count) return FALSE;
      h->items.erase(h->items.begin() + index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMA: {
      auto* out = reinterpret_cast<HDITEMA*>(lParam);
      int index = static_cast<int>(wParam);
      if (!out || index < 0 || index >= count) return FALSE;
      const Item& item = h->items[static_cast<size_t>(index)];
      if (out->mask & HDI_WIDTH) out->cxy = item.width;
      if (out->mask & HDI_TEXT) user::cc::CopyText(item.text, out->pszText, out->cchTextMax);
      if (out->mask & HDI_FORMAT) out->fmt = item.fmt;
      if (out->mask & HDI_LPARAM) out->lParam = item.lParam;
      if (out->mask & HDI_IMAGE) out->iImage = item.image;
      if (out->mask & HDI_BITMAP) out->hbm = item.bitmap;
      // Items cannot be reordered here, so the order equals the index, and HDM_ORDERTOINDEX
      // likewise returns its argument.
      if (out->mask & HDI_ORDER) out->iOrder = index;
      return TRUE;
    }
    case HDM_SETITEMA: {
      auto* in = reinterpret_cast<const HDITEMA*>(lParam);
      int index = static_cast<int>(wParam);
      if (!in || index < 0 || index >= count) return FALSE;
      return SetItem(h, index, *in) ? TRUE : FALSE;
    }
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      // A hidden header still answers, but with zero height, so the caller's remaining rectangle
      // keeps its full size.
      int height = (StyleOf(hwnd) & HDS_HIDDEN) ? 0 : Height(h);
      WINDOWPOS* wp = layout->pwpos;
      *wp = WINDOWPOS{};
      wp->hwnd = hwnd;
      wp->x = layout->prc->left;
      wp->y = layout->prc->top;
      wp->cx = layout->prc->right - layout->prc->left;
      wp->cy = height;
      wp->flags = SWP_NOZORDER | SWP_NOACTIVATE;
      // Takes the header's row off the top of the caller's rectangle, leaving the area for the
      // content below: top 0 with a height of 22 becomes 22. The window itself is not moved; the
      // caller applies the WINDOWPOS.
      layout->prc->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* ht = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!ht) return -1;
      HitTest(h, ht);
      return ht->iItem;
    }
    case HDM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      int index = static_cast<int>(wParam);
      if (!rc || index < 0 || index >= count) return FALSE;
      *rc = ItemRect(h, index);
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = h->images;
      h->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // Hands the previous list back to the caller, since the control does not destroy it.
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(h->images);
    case HDM_ORDERTOINDEX: return static_cast<LRESULT>(wParam);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// The constructor of the global below registers the window class during static initialization.
// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and the redraw styles repaint the stretched
// last edge after a resize.
struct Registrar {
  Registrar() {
    user::RegisterControl(WC_HEADERA, HeaderProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  }
} g_registrar;

}  // namespace
