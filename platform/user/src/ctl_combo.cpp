// The "ComboBox" system class: a selection field over a list of its own ("ComboLBox").
// CBS_SIMPLE shows an edit and the list below it; CBS_DROPDOWN an edit (a child "Edit"
// with id 1001) and a drop button; CBS_DROPDOWNLIST a field showing the selected item.
// The drop-down list is a popup window of ours that takes the mouse capture while shown.
// CB_* requests never notify (CB_SETCURSEL sends nothing); input notifies the parent as
// Windows does: a choice by mouse in the dropped list sends CBN_SELCHANGE, then on
// closing CBN_SELENDOK and CBN_CLOSEUP; keys in a closed list change the selection with
// CBN_SELCHANGE; closing without a choice sends CBN_SELENDCANCEL.
#include <algorithm>
#include <string>

#include "combo.h"
#include "control.h"
#include "spy_text.h"
#include "user/controls.h"
#include "user/window.h"
#include "wingdi.h"

namespace {

// Answers a ComboBox window's messages by handing items and selection to a list window and, where
// the style has one, the text to an edit, with one ComboState per window tying them together.
// ComboProc is the hub: most CB_* requests become LB_* messages, input goes through Key or the
// mouse cases to Drop and CloseUp, and what the list and the edit report comes back as WM_COMMAND.
// The flags settingText, forwardingKeys and resizingSelf mark messages the control causes itself
// and are set just around the call concerned. After fieldHeight changes, FitHeight has to run
// before Layout.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;
// Names the window property that keeps the edit's former window procedure, which EditSubclass
// needs to pass messages on.
constexpr const char* kEditProcProp = "KrtComboEditProc";

// Allocated at WM_NCCREATE and kept in the window's extra bytes at offset 0, where StateOf and
// ComboProc read it; WM_NCDESTROY hands it to user::FreeState.
struct ComboState {
  HWND self = nullptr;
  HWND edit = nullptr;
  HWND list = nullptr;
  DWORD style = 0;
  int fieldHeight = 21;  // the selection field (the whole window of the drop-down styles)
  int dropHeight = 100;  // the height the window was given: field and dropped list
  // A minimum, not a fixed width: wherever it is used, the wider of this and the window's own
  // width wins, so 0 means as wide as the window.
  int droppedWidth = 0;
  bool dropped = false;
  bool focused = false;
  bool extendedUi = false;
  // The edit answers a text change with EN_UPDATE and EN_CHANGE at once; while this is set they
  // are not passed on to the parent.
  bool settingText = false;  // the combo box itself is changing the edit's text
  // Lets ListSelChanged tell a key from a click: both arrive as LBN_SELCHANGE, but a key must
  // leave a dropped list open.
  bool forwardingKeys = false;
  // Set during FitHeight's own SetWindowPos; without it WM_WINDOWPOSCHANGING would take the
  // field's height for a new dropHeight.
  bool resizingSelf = false;
  int selAtDrop = -1;  // the selection the parent last heard of (CBN_SELCHANGE)

  // The low two bits are a number (1, 2 or 3), not flags: CBS_DROPDOWNLIST is 3 and contains the
  // bits of both others, so compare the value and don't test single bits.
  UINT Kind() const { return style & 3; }
  bool Simple() const { return Kind() == CBS_SIMPLE; }
  bool DropList() const { return Kind() == CBS_DROPDOWNLIST; }
};

user::SpyTexts& Spy() {
  static user::SpyTexts texts;
  return texts;
}

// The class name must match exactly. A name too long for the buffer comes back cut to 15
// characters and can't equal the 8 of "ComboBox".
bool IsCombo(HWND hwnd) {
  char cls[16] = {};
  return GetClassNameA(hwnd, cls, sizeof cls) && std::string(cls) == "ComboBox";
}
ComboState* StateOf(HWND hwnd) {
  // The class is checked before slot 0 is read, because in a window of another class that slot
  // holds something else or doesn't exist.
  if (!hwnd || !IsCombo(hwnd)) return nullptr;
  return reinterpret_cast<ComboState*>(GetWindowLongPtrA(hwnd, 0));
}

void Notify(const ComboState* s, int code) { user::Command(s->self, static_cast<WORD>(code)); }

// LB_ERR (-1) means that nothing is selected; the callers test for sel >= 0.
int CurSel(const ComboState* s) { return static_cast<int>(SendMessageA(s->list, LB_GETCURSEL, 0, 0)); }

std::string ItemText(const ComboState* s, int index) {
  LRESULT n = SendMessageA(s->list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return {};
  // LB_GETTEXTLEN doesn't count the terminating zero that LB_GETTEXT writes, hence one more byte:
  // "Red" gives 3, a buffer of 4, and is cut back to 3 below. A bad index yields an empty string.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  n = SendMessageA(s->list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void UpdateSpy(const ComboState* s) {
  Spy().Set(s->self, " cursel=" + std::to_string(CurSel(s)) + " dropped=" + (s->dropped ? "1" : "0"));
}

// Shows the list's selection in the field: the edit's text, or the field of a drop-down
// list (kept as the window's own text, which the spy and InternalGetWindowText show).
void UpdateField(ComboState* s) {
  int sel = CurSel(s);
  std::string text = sel >= 0 ? ItemText(s, sel) : std::string();
  if (s->edit) {
    s->settingText = true;
    SetWindowTextA(s->edit, text.c_str());
    s->settingText = false;
    // As the user would expect after picking an item, the new text is fully selected, so that
    // typing replaces it.
    if (s->focused) SendMessageA(s->edit, EM_SETSEL, 0, -1);
  }
  // Goes straight to the default procedure. Sending WM_SETTEXT to the combo box itself would set
  // the edit again or, without an edit, search the list and come back here.
  DefWindowProcA(s->self, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  InvalidateRect(s->self, nullptr, FALSE);
  UpdateSpy(s);
}

int FontHeight(HWND hwnd) { return user::FontHeight(hwnd, 13); }

// ---- Layout ----

RECT ClientOf(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc;
}
// In client coordinates. With a client width of 120, a scroll bar width of 16 and a fieldHeight of
// 21 the button is {102, 2, 118, 19}. CBS_SIMPLE has no button and gets an empty rectangle.
RECT ButtonRect(const ComboState* s) {
  if (s->Simple()) return RECT{0, 0, 0, 0};
  RECT rc = ClientOf(s->self);
  int w = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{rc.right - 2 - w, 2, rc.right - 2, s->fieldHeight - 2};
}
// Ends where the button begins; with the same numbers the field is {2, 2, 102, 19}, and Layout
// puts the edit one pixel further in, at 3,3 with 98 by 15 pixels.
RECT FieldRect(const ComboState* s) {
  RECT rc = ClientOf(s->self);
  RECT b = ButtonRect(s);
  return RECT{2, 2, s->Simple() ? rc.right - 2 : b.left, s->fieldHeight - 2};
}

void Layout(ComboState* s) {
  RECT f = FieldRect(s);
  if (s->edit)
    SetWindowPos(s->edit, nullptr, f.left + 1, f.top + 1, f.right - f.left - 2, f.bottom - f.top - 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // A drop-down list isn't placed here: it is a popup in screen coordinates, and Drop positions it
  // each time it opens. The height is held at 0 or more for a window shorter than its field.
  if (s->Simple() && s->list) {
    RECT rc = ClientOf(s->self);
    SetWindowPos(s->list, nullptr, 0, s->fieldHeight, rc.right, std::max(0, static_cast<int>(rc.bottom) - s->fieldHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Gives a drop-down combo box the height of its field (the height it was created or
// moved with stays the height of field and list together).
void FitHeight(ComboState* s) {
  if (s->Simple()) return;
  RECT wr;
  GetWindowRect(s->self, &wr);
  RECT rc = ClientOf(s->self);
  // Window height less client height, that is the borders: fieldHeight measures the client area,
  // while SetWindowPos wants the outer height.
  int frame = (wr.bottom - wr.top) - rc.bottom;
  s->resizingSelf = true;
  SetWindowPos(s->self, nullptr, 0, 0, wr.right - wr.left, s->fieldHeight + frame, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s->resizingSelf = false;
}

// Computes the popup's place in screen coordinates. The list shrinks to its items but never grows
// past the room left by dropHeight: with heights 100 and 21 there are 79 pixels, so 3 items of 13
// take 3 * 13 + 2 = 41, and 10 items (132) are held to 79. The 2 covers the top and bottom border.
RECT DroppedRect(const ComboState* s) {
  RECT wr;
  GetWindowRect(s->self, &wr);
  int width = std::max(static_cast<int>(wr.right - wr.left), s->droppedWidth);
  int itemHeight = std::max(1, static_cast<int>(SendMessageA(s->list, LB_GETITEMHEIGHT, 0, 0)));
  int count = static_cast<int>(SendMessageA(s->list, LB_GETCOUNT, 0, 0));
  int room = std::max(itemHeight + 2, s->dropHeight - s->fieldHeight);
  int height = room;
  if (count > 0 && count * itemHeight + 2 < room) height = count * itemHeight + 2;
  // An empty list still shows the height of one item.
  if (count == 0) height = itemHeight + 2;
  int y = wr.bottom;
  // Opens upwards when the list would run off the bottom, provided it fits completely above. On a
  // screen 768 high, a field from 729 to 750 with a list of 41 would end at 791, so the list
  // starts at 688. If neither side fits it stays below.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && wr.top - height >= 0) y = wr.top - height;
  return RECT{wr.left, y, wr.left + width, y + height};
}

// ---- Dropping and closing ----

void Drop(ComboState* s) {
  if (s->dropped || s->Simple() || !s->list) return;
  Notify(s, CBN_DROPDOWN);  // the parent may still fill the list
  // The parent may have opened the list itself while handling the notification, so the dropped
  // state is tested again.
  if (!IsWindow(s->self) || s->dropped) return;
  if (s->edit) {
    // The item the edit's text begins shows as the selection.
    std::string text = user::TextOf(s->edit);
    // Searching from -1 starts at the first item. Empty or unmatched text gives a negative index,
    // which clears the selection in the next step.
    LRESULT i = !text.empty() ? SendMessageA(s->list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) : -1;
    SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  // Recorded after the edit's text has been matched, so that closing without a choice returns to
  // that item and not to an older one.
  s->selAtDrop = CurSel(s);
  // Measured after CBN_DROPDOWN, since the number of items decides the height.
  RECT r = DroppedRect(s);
  SetWindowPos(s->list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (s->selAtDrop >= 0) SendMessageA(s->list, LB_SETCARETINDEX, static_cast<WPARAM>(s->selAtDrop), FALSE);
  s->dropped = true;
  SetCapture(s->list);
  InvalidateRect(s->self, nullptr, FALSE);
  UpdateSpy(s);
}

// Closes the dropped list; without `ok` an item only pointed at (not chosen, not told to
// the parent) is given up again.
void CloseUp(ComboState* s, bool ok) {
  if (!s->dropped) return;
  // Cleared before anything is sent: a handler that asks to close the list again, through
  // CB_SHOWDROPDOWN or CancelDropDown, then finds nothing to do.
  s->dropped = false;
  // The field needs no update here, because an item merely pointed at was never shown in it.
  if (!ok && CurSel(s) != s->selAtDrop) SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selAtDrop), 0);
  Notify(s, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!IsWindow(s->self)) return;
  if (GetCapture() == s->list) ReleaseCapture();
  ShowWindow(s->list, SW_HIDE);
  Notify(s, CBN_CLOSEUP);
  if (!IsWindow(s->self)) return;
  if (ok && s->edit) SendMessageA(s->edit, EM_SETSEL, 0, -1);
  InvalidateRect(s->self, nullptr, FALSE);
  UpdateSpy(s);
}

// The list's selection changed by input: by keys (forwarded by the combo box), or by a
// click, which in a dropped list is the user's choice.
void ListSelChanged(ComboState* s) {
  // The field is brought up to date before CBN_SELCHANGE goes out, so a parent that reads text or
  // selection in its handler gets the new one.
  UpdateField(s);
  // The parent is about to hear of this item, so a later cancel must keep it. If item 2 was
  // selected at the drop and the Down key moves to 3, Escape leaves 3 selected.
  s->selAtDrop = CurSel(s);
  Notify(s, CBN_SELCHANGE);
  if (IsWindow(s->self) && s->dropped && !s->forwardingKeys) CloseUp(s, true);
}

void KillFocus(ComboState* s) {
  if (!s->focused) return;
  // Closing comes first, so the parent receives CBN_SELENDCANCEL and CBN_CLOSEUP before
  // CBN_KILLFOCUS.
  CloseUp(s, false);
  if (!IsWindow(s->self)) return;
  s->focused = false;
  InvalidateRect(s->self, nullptr, FALSE);
  Notify(s, CBN_KILLFOCUS);
}

void SetFocused(ComboState* s) {
  // Keeps CBN_SETFOCUS to one per gain of focus; both WM_SETFOCUS and the edit's EN_SETFOCUS lead
  // here.
  if (s->focused) return;
  s->focused = true;
  InvalidateRect(s->self, nullptr, FALSE);
  Notify(s, CBN_SETFOCUS);
}

// Keys of the combo box (or of its edit); true when the key was the combo box's.
bool Key(ComboState* s, UINT vk, bool alt) {
  // F4 and Alt with Up or Down toggle the list. With the extended interface a plain Down opens a
  // closed list instead of moving the selection. Alt+F4 is left alone so that it can still close
  // the window.
  if (!s->Simple() && ((vk == VK_F4 && !alt) || (alt && (vk == VK_DOWN || vk == VK_UP)) ||
                       (s->extendedUi && !s->dropped && vk == VK_DOWN))) {
    if (s->dropped)
      CloseUp(s, false);
    else
      Drop(s);
    return true;
  }
  if (alt) return false;
  if (s->dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    // Enter accepts and Escape cancels; with the list closed both keys fall through and return
    // false, so they keep their usual meaning.
    CloseUp(s, vk == VK_RETURN);
    return true;
  }
  // Home, End, Left and Right move the selection just where there is no edit; otherwise they
  // belong to its caret.
  bool nav = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
             (!s->edit && (vk == VK_HOME || vk == VK_END || vk == VK_LEFT || vk == VK_RIGHT));
  if (!nav) return false;
  // The list reports LBN_SELCHANGE while SendMessage is still running, so the flag is set when
  // ListSelChanged looks at it.
  s->forwardingKeys = true;
  SendMessageA(s->list, WM_KEYDOWN, vk, 0);
  s->forwardingKeys = false;
  // The key counts as used even if the selection couldn't move, for example Down on the last item.
  return true;
}

// In WM_GETDLGCODE lParam is the message being asked about, or null. Claiming Enter and Escape
// while the list is dropped keeps a dialog from pressing its default or Cancel button with them.
bool WantsMessage(const ComboState* s, LPARAM lParam) {
  const auto* m = reinterpret_cast<const MSG*>(lParam);
  return s->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
}

// The combo box's edit: keys that move the selection or open and close the list are
// the combo box's; the rest is the edit's own.
LRESULT CALLBACK EditSubclass(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto next = reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(GetPropA(edit, kEditProcProp)));
  // The state is found through the parent on each message; if there is none, the edit behaves as
  // an ordinary one.
  ComboState* s = StateOf(GetParent(edit));
  if (s && s->edit == edit) {
    switch (msg) {
      case WM_KEYDOWN:
        if (Key(s, static_cast<UINT>(wParam), false)) return 0;
        break;
      case WM_SYSKEYDOWN:
        if ((wParam == VK_DOWN || wParam == VK_UP) && Key(s, static_cast<UINT>(wParam), true)) return 0;
        break;
      case WM_CHAR:
        if (s->dropped && (wParam == '\r' || wParam == 27)) return 0;
        break;
      case WM_GETDLGCODE: {
        // The edit's own answer is kept and DLGC_WANTMESSAGE merely added to it.
        LRESULT r = next ? CallWindowProcA(next, edit, msg, wParam, lParam) : 0;
        return WantsMessage(s, lParam) ? (r | DLGC_WANTMESSAGE) : r;
      }
      default:
        break;
    }
  }
  // `next` was read at the top, so this last message still reaches the former procedure after the
  // property is gone.
  if (msg == WM_NCDESTROY) RemovePropA(edit, kEditProcProp);
  return next ? CallWindowProcA(next, edit, msg, wParam, lParam) : DefWindowProcA(edit, msg, wParam, lParam);
}

// ---- Painting ----

void Paint(ComboState* s, HDC dc) {
  RECT rc = ClientOf(s->self);
  bool enabled = IsWindowEnabled(s->self) != FALSE;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(s->self, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  RECT edge{0, 0, rc.right, s->fieldHeight};
  HBRUSH brush = user::ControlColor(s->self, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  RECT field = FieldRect(s);
  if (!s->edit && brush) FillRect(dc, &field, brush);
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (!s->Simple()) {
    RECT b = ButtonRect(s);
    DrawFrameControl(dc, &b, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED | DFCS_FLAT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  if (!s->edit) {
    // The field of a drop-down list: the selected item, highlighted while focused.
    RECT inner = field;
    InflateRect(&inner, -1, -1);
    // While the list is dropped the highlight belongs to the list, so the field is drawn plain.
    bool hot = s->focused && !s->dropped;
    if (hot) FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int sel = CurSel(s);
    if (sel >= 0) {
      std::string text = ItemText(s, sel);
      RECT t = inner;
      t.left += 2;
      // DT_NOPREFIX shows an "&" in an item as it is, not as an underline.
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (hot) DrawFocusRect(dc, &inner);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// ---- Creation ----

LRESULT Create(ComboState* s, const CREATESTRUCTA* cs) {
  s->style = static_cast<DWORD>(cs->style);
  s->dropHeight = cs->cy;
  // Of the 8 extra pixels FieldRect takes 4 and Layout 2, which leaves the edit 2 more than the
  // font: 13 gives a field of 21 and an edit of 15. CB_GETITEMHEIGHT and CB_SETITEMHEIGHT rely on
  // the same 8.
  s->fieldHeight = FontHeight(s->self) + 8;
  HINSTANCE inst = cs->hInstance;
  // LBS_NOTIFY makes the list report its selection changes; without it ListSelChanged would never
  // run.
  DWORD listStyle = LBS_NOTIFY | LBS_COMBOBOX | WS_VSCROLL | WS_BORDER;
  if (s->style & CBS_SORT) listStyle |= LBS_SORT;
  if (s->style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (s->style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (s->style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (s->style & CBS_NOINTEGRALHEIGHT) listStyle |= LBS_NOINTEGRALHEIGHT;
  if (s->style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
  RECT rc = ClientOf(s->self);
  if (s->Simple())
    s->list = CreateWindowExA(0, "ComboLBox", "", listStyle | WS_CHILD | WS_VISIBLE, 0, s->fieldHeight, rc.right,
                              std::max(0, static_cast<int>(rc.bottom) - s->fieldHeight), s->self,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)), inst, s->self);
  else
    s->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", listStyle | WS_POPUP, 0, 0,
                              cs->cx, std::max(1, s->dropHeight - s->fieldHeight), s->self, nullptr, inst, s->self);
  // Returning -1 from WM_CREATE makes the creation of the combo box fail.
  if (!s->list) return -1;
  if (!s->DropList()) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE;
    // Without ES_AUTOHSCROLL the edit refuses typed text wider than the field.
    if (s->style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
    if (s->style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (s->style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    // The size is provisional; Layout gives the edit its place at the end of Create.
    s->edit = CreateWindowExA(0, "Edit", "", editStyle, 0, 0, 10, 10, s->self,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), inst, nullptr);
    if (s->edit) {
      // The former procedure is stored before it is replaced, because EditSubclass looks it up
      // from its first message on.
      SetPropA(s->edit, kEditProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtrA(s->edit, GWLP_WNDPROC)));
      SetWindowLongPtrA(s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass));
    }
  }
  FitHeight(s);
  Layout(s);
  UpdateSpy(s);
  return 0;
}

// The results can go back unchanged because the LB_* and CB_* error values agree (LB_ERR and
// CB_ERR are both -1).
LRESULT Forward(const ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(s->list, msg, wParam, lParam);
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* s = new ComboState;
    s->self = hwnd;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    // Scroll bars belong to the list: the combo box itself never shows them, as on Windows.
    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    if (style & (WS_VSCROLL | WS_HSCROLL)) SetWindowLongPtrA(hwnd, GWL_STYLE, style & ~LONG_PTR(WS_VSCROLL | WS_HSCROLL));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  auto* s = reinterpret_cast<ComboState*>(GetWindowLongPtrA(hwnd, 0));
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      return Create(s, reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
      // The popup list is not a child, so it is destroyed explicitly; the list of CBS_SIMPLE goes
      // with its parent.
      if (s->list && !s->Simple()) DestroyWindow(s->list);
      s->list = nullptr;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      Spy().Erase(hwnd);
      user::FreeState(hwnd, s);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // A resize from outside is split in two: the requested height becomes dropHeight, and the
      // window gets just its field. Asking for 200 with no frame and a field of 21 stores 200 and
      // sets cy to 21. With SWP_NOSIZE cy carries no meaning and is left alone.
      if (wp && !s->Simple() && !(wp->flags & SWP_NOSIZE) && !s->resizingSelf) {
        RECT wr, rc;
        GetWindowRect(hwnd, &wr);
        GetClientRect(hwnd, &rc);
        int frame = (wr.bottom - wr.top) - rc.bottom;
        s->dropHeight = wp->cy - frame;
        wp->cy = s->fieldHeight + frame;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_SIZE:
      Layout(s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (WantsMessage(s, lParam) ? DLGC_WANTMESSAGE : 0);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(s, dc); });
    case WM_SETFONT: {
      // The default procedure stores the font first, so that the field can be measured with it
      // below. A field height set through CB_SETITEMHEIGHT is replaced by the new font's.
      DefWindowProcA(hwnd, msg, wParam, lParam);
      if (s->edit) SendMessageA(s->edit, WM_SETFONT, wParam, FALSE);
      if (s->list) SendMessageA(s->list, WM_SETFONT, wParam, FALSE);
      s->fieldHeight = FontHeight(hwnd) + 8;
      FitHeight(s);
      Layout(s);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
      if (s->list) EnableWindow(s->list, static_cast<BOOL>(wParam));
      if (!wParam) CloseUp(s, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      if (s->edit)
        SetFocus(s->edit);
      else
        SetFocused(s);
      return 0;
    case WM_KILLFOCUS: {
      auto to = reinterpret_cast<HWND>(wParam);
      // Focus moving to the combo box's own edit or list doesn't count as leaving it.
      if (to && (to == s->edit || to == s->list)) return 0;
      KillFocus(s);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The window class asks for double clicks, so a quick second press arrives as this message;
    // handled like the first, it toggles the list again.
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT b = ButtonRect(s);
      // A drop-down list reacts to a press anywhere in its window, CBS_DROPDOWN just on the
      // button.
      if (s->Simple() || (!s->DropList() && !PtInRect(&b, pt))) return 0;
      HWND target = s->edit ? s->edit : hwnd;
      // Focus is taken before the list opens, so CBN_SETFOCUS comes ahead of CBN_DROPDOWN.
      if (GetFocus() != target) SetFocus(target);
      if (s->dropped)
        CloseUp(s, false);
      else
        Drop(s);
      return 0;
    }
    case WM_KEYDOWN:
      if (Key(s, static_cast<UINT>(wParam), false)) return 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SYSKEYDOWN:
      if ((wParam == VK_DOWN || wParam == VK_UP) && Key(s, static_cast<UINT>(wParam), true)) return 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR:
      // Printable characters go to the list as keys do, so a selection they change leaves a
      // dropped list open. Control characters are discarded.
      if (s->DropList() && wParam >= 0x20) {
        s->forwardingKeys = true;
        SendMessageA(s->list, WM_CHAR, wParam, lParam);
        s->forwardingKeys = false;
      }
      return 0;
    case WM_COMMAND: {
      auto from = reinterpret_cast<HWND>(lParam);
      // An unsigned 16-bit value, in which the negative LBN_ERRSPACE (-2) appears as 65534; hence
      // the cast where it is compared.
      WORD code = HIWORD(wParam);
      // The sender is recognised by handle, not by id, because a popup list is created without
      // one.
      if (from && from == s->list) {
        if (code == LBN_SELCHANGE) ListSelChanged(s);
        else if (code == LBN_DBLCLK) Notify(s, CBN_DBLCLK);
        else if (code == static_cast<WORD>(LBN_ERRSPACE)) Notify(s, CBN_ERRSPACE);
        return 0;
      }
      if (from && from == s->edit) {
        switch (code) {
          case EN_SETFOCUS:
            SetFocused(s);
            break;
          case EN_KILLFOCUS: {
            // EN_KILLFOCUS doesn't say where the focus went, so the current focus window is asked
            // for.
            HWND to = GetFocus();
            if (to != hwnd && to != s->list) KillFocus(s);
            break;
          }
          case EN_UPDATE:
            if (!s->settingText) Notify(s, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            if (!s->settingText) {
              std::string text = user::TextOf(s->edit);
              DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
              if (s->dropped) {
                // A dropped list follows the typing: with the items Red and Green, "Gr" selects
                // index 1. selAtDrop stays as it was, so a cancel goes back to the selection from
                // before the typing.
                LRESULT i = !text.empty() ? SendMessageA(s->list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(text.c_str()))
                              : -1;
                SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
              }
              Notify(s, CBN_EDITCHANGE);
            }
            break;
          default:
            break;
        }
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      // Colour requests of the edit and the list are passed up, so the combo box's parent decides
      // them as it does for controls of its own.
      if (HWND parent = GetParent(hwnd)) return SendMessageA(parent, msg, wParam, lParam);
      return DefWindowProcA(hwnd, msg, wParam, lParam);

    // ---- Text ----
    case WM_SETTEXT:
      if (s->edit) {
        // settingText is not set here, so the edit's EN_UPDATE and EN_CHANGE do reach the parent
        // as CBN_EDITUPDATE and CBN_EDITCHANGE.
        LRESULT r = SendMessageA(s->edit, WM_SETTEXT, wParam, lParam);
        DefWindowProcA(hwnd, msg, wParam, lParam);
        return r;
      } else {
        // Without an edit the text can only be that of an item: an exact match is selected, and
        // anything else returns CB_ERR and changes nothing.
        LRESULT i = lParam ? SendMessageA(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam) : LB_ERR;
        if (i < 0) return CB_ERR;
        SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        UpdateField(s);
        return TRUE;
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (s->edit) return SendMessageA(s->edit, msg, wParam, lParam);
      return DefWindowProcA(hwnd, msg, wParam, lParam);

    // ---- Items ----
    case CB_ADDSTRING:
      return Forward(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
      return Forward(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      // Read before the deletion, which can change it. If the selected item itself goes, a
      // drop-down list's field is refreshed, while an edit keeps its text.
      int before = CurSel(s);
      LRESULT r = Forward(s, LB_DELETESTRING, wParam, lParam);
      if (r >= 0 && static_cast<int>(wParam) == before && !s->edit) UpdateField(s);
      else if (r >= 0) UpdateSpy(s);
      return r;
    }
    case CB_RESETCONTENT:
      Forward(s, LB_RESETCONTENT, 0, 0);
      if (s->edit) {
        s->settingText = true;
        SetWindowTextA(s->edit, "");
        s->settingText = false;
      }
      DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateSpy(s);
      return CB_OKAY;
    case CB_GETCOUNT:
      return Forward(s, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT:
      return Forward(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return Forward(s, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA:
      return Forward(s, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
      return Forward(s, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING:
      return Forward(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return Forward(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_INITSTORAGE:
      return Forward(s, LB_INITSTORAGE, wParam, lParam);
    case CB_GETTOPINDEX:
      return Forward(s, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
      return Forward(s, LB_SETTOPINDEX, wParam, 0);
    case CB_GETHORIZONTALEXTENT:
      return Forward(s, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT:
      Forward(s, LB_SETHORIZONTALEXTENT, wParam, 0);
      return 0;
    case CB_GETLOCALE:
      return Forward(s, LB_GETLOCALE, 0, 0);
    case CB_SETLOCALE:
      return Forward(s, LB_SETLOCALE, wParam, 0);
    case CB_DIR:
      return CB_ERR;

    // ---- Selection ----
    case CB_GETCURSEL:
      return CurSel(s);
    case CB_SETCURSEL: {
      LRESULT r = Forward(s, LB_SETCURSEL, wParam, 0);
      // An index past the items clears the selection, as -1 does.
      if (r == LB_ERR && static_cast<int>(wParam) != -1) Forward(s, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      // A selection made by the program becomes the one to return to, so closing a dropped list
      // without a choice doesn't undo it.
      s->selAtDrop = CurSel(s);
      UpdateField(s);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = Forward(s, LB_SELECTSTRING, wParam, lParam);
      if (r != LB_ERR) {
        s->selAtDrop = CurSel(s);
        UpdateField(s);
      }
      return r;
    }

    // ---- The drop-down list ----
    case CB_SHOWDROPDOWN:
      if (wParam)
        Drop(s);
      else
        CloseUp(s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      // Reports the nominal height of field and list together, not the size DroppedRect would fit
      // to the items. The window of CBS_SIMPLE already includes its list.
      if (!s->Simple()) r->bottom = r->top + s->dropHeight;
      r->right = std::max(r->right, r->left + s->droppedWidth);
      return TRUE;
    }
    case CB_GETDROPPEDWIDTH: {
      RECT wr;
      GetWindowRect(hwnd, &wr);
      return std::max(static_cast<int>(wr.right - wr.left), s->droppedWidth);
    }
    case CB_SETDROPPEDWIDTH:
      s->droppedWidth = static_cast<int>(wParam);
      // Answers with the width in effect: on a window 120 wide, setting 80 returns 120 and setting
      // 200 returns 200.
      return SendMessageA(hwnd, CB_GETDROPPEDWIDTH, 0, 0);
    case CB_SETEXTENDEDUI:
      s->extendedUi = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return s->extendedUi ? TRUE : FALSE;
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wParam) == -1) return s->fieldHeight - 8;
      return Forward(s, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT: {
      int h = static_cast<int>(lParam);
      if (h <= 0 || h > 255) return CB_ERR;
      if (static_cast<int>(wParam) == -1) {
        // Index -1 means the selection field: 20 makes it 28 pixels high, and CB_GETITEMHEIGHT
        // subtracts the 8 again.
        s->fieldHeight = h + 8;
        FitHeight(s);
        Layout(s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
      }
      return Forward(s, LB_SETITEMHEIGHT, 0, MAKELPARAM(h, 0));
    }

    // ---- The edit ----
    case CB_LIMITTEXT:
      if (s->edit) SendMessageA(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // The two ends come packed as 16-bit halves and are sign-extended, so that 0xFFFF stays -1
      // for EM_SETSEL: start 0 with end -1 selects all the text, and start -1 removes the
      // selection.
      SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                   static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
      return TRUE;
    case CB_GETEDITSEL: {
      if (!s->edit) return CB_ERR;
      DWORD start = 0, end = 0;
      LRESULT r = SendMessageA(s->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // Either pointer may be null. The two DWORDs are exact even where the packed result can't
      // hold the positions and the edit returns -1.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      return r;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Its one global object registers the class during static initialization, before the program can
// create a combo box.
struct Registrar {
  Registrar() {
    user::RegisterControl("ComboBox", ComboProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
    Spy();
  }
} g_registrar;

}  // namespace

namespace user::combo {

// Closes as a cancel does, with CBN_SELENDCANCEL and CBN_CLOSEUP; a window that is no combo box,
// or whose list is closed, is left untouched.
void CancelDropDown(HWND combo) {
  if (ComboState* s = ::StateOf(combo)) CloseUp(s, false);
}

bool IsDropped(HWND combo) {
  ComboState* s = ::StateOf(combo);
  return s && s->dropped;
}

}  // namespace user::combo

BOOL WINAPI GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  ComboState* s = StateOf(combo);
  // cbSize has to be filled in by the caller and match exactly. A bad window is reported ahead of
  // a bad structure.
  if (!s || !info || info->cbSize != sizeof(COMBOBOXINFO)) {
    SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->rcItem = FieldRect(s);
  info->rcButton = ButtonRect(s);
  info->stateButton = s->Simple() ? STATE_SYSTEM_INVISIBLE : (s->dropped ? STATE_SYSTEM_PRESSED : 0);
  info->hwndCombo = combo;
  // A drop-down list has no edit, so the combo box itself stands for its item.
  info->hwndItem = s->edit ? s->edit : combo;
  info->hwndList = s->list;
  return TRUE;
}
