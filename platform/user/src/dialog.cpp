// The dialog manager: dialogs built from templates, the dialog class and DefDlgProc, the
// modal loop, EndDialog, and the helpers over dialog items.
#include <wingdi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "user/dialog.h"
#include "user/dialog_menus.h"
#include "win32/error.h"
#include "win32/thread.h"

namespace user {
namespace {

constexpr int kBaseX = 6;   // dialog-font base units (pixels per 4 horizontal, 8 vertical units)
constexpr int kBaseY = 13;

// Rounds to the nearest pixel, with halves away from zero; integer division truncates, so the
// correction takes the sign of v. For v = 5, (30 + 2) / 4 is 8, and for v = -5 the result is -8.
int ScaleX(int v) { return (v * kBaseX + (v >= 0 ? 2 : -2)) / 4; }
int ScaleY(int v) { return (v * kBaseY + (v >= 0 ? 4 : -4)) / 8; }

// What the dialog manager keeps for a dialog beyond its window data. It is held by shared_ptr, so
// that the modal loop can still read the result after WM_NCDESTROY has removed the map entry.
// ended and result are atomic because EndDialog may run on another thread.
struct DialogState {
  HWND hwnd = nullptr;
  // The caller's pointer, not a copy: the template must stay valid as long as the dialog can be
  // asked for it.
  const DialogTemplate* tmpl = nullptr;
  bool modal = false;
  HWND disabledOwner = nullptr;  // owner that the modal dialog disabled
  std::atomic<bool> ended{false};
  std::atomic<INT_PTR> result{0};
  bool endDone = false;  // owner re-enabled and dialog hidden (dialog's thread)
  // Id of the button that Enter presses when no push button has the focus; 0 means none is set.
  UINT defId = 0;
  HWND savedFocus = nullptr;
};

// Guards the map, not the fields of the states in it.
std::mutex g_mutex;
std::unordered_map<HWND, std::shared_ptr<DialogState>> g_dialogs;

// With create set, a missing state is made on first use, since messages that need it can reach a
// dialog before CreateFromTemplate has filled it in. Without create, null tells the caller that
// the window has no dialog state.
std::shared_ptr<DialogState> StateOf(HWND hwnd, bool create) {
  std::lock_guard<std::mutex> g(g_mutex);
  auto it = g_dialogs.find(hwnd);
  if (it != g_dialogs.end()) return it->second;
  if (!create) return nullptr;
  auto s = std::make_shared<DialogState>();
  s->hwnd = hwnd;
  g_dialogs.emplace(hwnd, s);
  return s;
}

void DropState(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_dialogs.erase(hwnd);
}

// Fonts are cached for the life of the process and shared between dialogs, so a dialog must not
// delete the one it gets. Returns null when the template names no face.
HFONT TemplateFont(const DialogFont& f) {
  if (!f.face || !f.face[0]) return nullptr;
  static std::mutex m;
  static std::map<std::tuple<std::string, int, int, int>, HFONT> cache;
  std::lock_guard<std::mutex> g(m);
  auto key = std::make_tuple(std::string(f.face), int(f.pointSize), int(f.weight), int(f.italic));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Points to pixels at 96 dpi, rounded: 8 points give (768 + 36) / 72 = 11, so the height is -11.
  // The negative sign asks for character height instead of cell height.
  int height = -((int(f.pointSize) * 96 + 36) / 72);
  HFONT font = CreateFontA(height, 0, 0, 0, f.weight ? f.weight : FW_NORMAL, f.italic, FALSE, FALSE, f.charset,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, f.face);
  cache.emplace(key, font);
  return font;
}

LONG_PTR Style(HWND h) { return GetWindowLongPtrA(h, GWL_STYLE); }
LONG_PTR ExStyle(HWND h) { return GetWindowLongPtrA(h, GWL_EXSTYLE); }
// Asks a control which keys it wants. With a message given, the control can answer for that very
// key.
UINT DlgCode(HWND h, const MSG* m = nullptr) {
  return static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(m)));
}
// Looks at the control's own style bits and not at its ancestors. IsWindowVisible would fail here,
// since controls are searched while the dialog is still hidden.
bool Usable(HWND h) { return (Style(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The dialog's controls in tab order: children in z-order, with the controls of a child
// that is a control parent (WS_EX_CONTROLPARENT, visible and enabled) in its place.
void CollectControls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // A container that is hidden, disabled or a tab stop itself is listed as one entry and its
    // children are left out. Callers then skip it through Usable if it cannot be used.
    if ((ExStyle(c) & WS_EX_CONTROLPARENT) && Usable(c) && !(Style(c) & WS_TABSTOP)) {
      CollectControls(c, out);
      continue;
    }
    out.push_back(c);
  }
}

// The push button that currently shows as the default one, if any.
HWND FindDefaultButton(HWND dialog) {
  std::vector<HWND> all;
  CollectControls(dialog, all);
  for (HWND c : all)
    if (DlgCode(c) & DLGC_DEFPUSHBUTTON) return c;
  return nullptr;
}

// Moves the default-button look as Windows does when the focus moves to `focus`: a push
// button that gets the focus shows as the default; when the focus goes to anything else,
// the dialog's default button (DM_SETDEFID) shows as the default again.
void FixDefaultButton(HWND dialog, HWND focus, UINT defId) {
  if (!focus || !IsChild(dialog, focus)) return;
  UINT code = DlgCode(focus);
  HWND current = FindDefaultButton(dialog);
  if (code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) {
    // The old button loses the look before the new one gets it, so that two buttons never show as
    // default through this function.
    if (current && current != focus) SendMessageA(current, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (code & DLGC_UNDEFPUSHBUTTON) SendMessageA(focus, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    return;
  }
  // With no default id, def is null: the button that shows as default is made plain and none
  // replaces it.
  HWND def = defId ? GetDlgItem(dialog, static_cast<int>(defId)) : nullptr;
  if (current && current != def) SendMessageA(current, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (def && (DlgCode(def) & DLGC_UNDEFPUSHBUTTON)) SendMessageA(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void SetDialogFocus(HWND dialog, HWND control) {
  if (!control) return;
  // Selects the whole text, so that typing replaces it. Controls that do not report DLGC_HASSETSEL
  // are not sent the message.
  if (DlgCode(control) & DLGC_HASSETSEL) SendMessageA(control, 0x00B1 /* EM_SETSEL */, 0, -1);
  SetFocus(control);
  if (auto s = StateOf(dialog, false)) FixDefaultButton(dialog, control, s->defId);
}

void RestoreFocus(HWND dialog, DialogState* s) {
  HWND f = s->savedFocus;
  // The saved control may have been destroyed, moved out of the dialog, hidden or disabled since.
  // The first tab stop then takes its place.
  if (!f || !IsWindow(f) || !IsChild(dialog, f) || !Usable(f)) f = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (f && f != GetFocus()) SetFocus(f);
  else if (!f && !(Style(dialog) & WS_CHILD)) SetFocus(dialog);
}

void SaveFocus(HWND dialog, DialogState* s) {
  HWND f = GetFocus();
  // A focus outside the dialog is ignored, so the last control saved is kept.
  if (f && IsChild(dialog, f)) s->savedFocus = f;
}

// The mnemonic of a control text ('&' followed by the character; "&&" is a plain '&').
bool HasMnemonic(const char* text, char ch) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
  for (const char* p = text; *p; ++p) {
    if (*p != '&') continue;
    // Both characters of "&&" are skipped. In "A && &Go" the search goes on to the single '&' and
    // matches 'g' or 'G'.
    if (p[1] == '&') {
      ++p;
      continue;
    }
    // The first single '&' decides. One at the end of the text names no character and gives false.
    return p[1] && up(p[1]) == up(ch);
  }
  return false;
}

// Finds a usable button or label with this mnemonic, searching in tab order from the control after
// `from`, and acts on it. Returns true if one was found, which means the key is used up.
bool TryMnemonic(HWND dialog, HWND from, char ch) {
  std::vector<HWND> all;
  CollectControls(dialog, all);
  if (all.empty()) return false;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == from) start = i + 1;
  for (size_t n = 0; n < all.size(); ++n) {
    HWND c = all[(start + n) % all.size()];
    if (!Usable(c)) continue;
    UINT code = DlgCode(c);
    // The text of other controls, such as an edit, is content and not a label, so it is not
    // searched.
    if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
    char text[256];
    if (!GetWindowTextA(c, text, sizeof text) || !HasMnemonic(text, ch)) continue;
    bool groupBox = (code & DLGC_BUTTON) && (Style(c) & BS_TYPEMASK) == BS_GROUPBOX;
    if ((code & DLGC_STATIC) || groupBox) {
      // A label names the control after it.
      SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
      SendMessageA(dialog, WM_NEXTDLGCTL, 0, 0);
    } else {
      SendMessageA(c, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

WNDPROC DialogProcOf(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
}

// For these messages the dialog procedure's return value is itself the answer. For others a
// nonzero return just means "handled", and the answer is taken from DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
  return msg == WM_CTLCOLOR || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
         msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

// The dialog's own handling of what its procedure left alone.
LRESULT DefaultDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The question goes through the window's own procedure, so the dialog procedure can choose
      // the background brush. The default colours are the fallback.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      if (brush) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, brush);
      }
      return 1;
    }
    case WM_NCDESTROY:
      // Callers that still hold the shared_ptr, such as RunModal, keep the state alive past this
      // point.
      DropState(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SHOWWINDOW:
      if (!wParam)
        if (auto s = StateOf(hwnd, true)) SaveFocus(hwnd, s.get());
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ACTIVATE:
      if (auto s = StateOf(hwnd, true)) {
        if (LOWORD(wParam) != WA_INACTIVE)
          RestoreFocus(hwnd, s.get());
        else
          SaveFocus(hwnd, s.get());
      }
      // DefWindowProcA is not called, because it would set the focus to the dialog window instead
      // of one of its controls.
      return 0;
    case WM_SETFOCUS:
      if (auto s = StateOf(hwnd, true)) RestoreFocus(hwnd, s.get());
      return 0;
    case DM_SETDEFID: {
      auto s = StateOf(hwnd, true);
      if (s->ended) return TRUE;
      HWND oldDef = s->defId ? GetDlgItem(hwnd, static_cast<int>(s->defId)) : nullptr;
      HWND newDef = wParam ? GetDlgItem(hwnd, static_cast<int>(wParam)) : nullptr;
      // A control that exists but is not a push button is refused. An id with no control yet is
      // accepted and stored.
      if (newDef && !(DlgCode(newDef) & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON))) return FALSE;
      s->defId = static_cast<UINT>(wParam);
      if (oldDef && oldDef != newDef && (DlgCode(oldDef) & DLGC_DEFPUSHBUTTON))
        SendMessageA(oldDef, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (newDef && (DlgCode(newDef) & DLGC_UNDEFPUSHBUTTON)) SendMessageA(newDef, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case DM_GETDEFID: {
      auto s = StateOf(hwnd, true);
      if (s->ended) return 0;
      // DC_HASDEFID in the high word says that the low word holds an id. IsDialogMessageA tests it
      // before using the id.
      if (s->defId) return MAKELONG(s->defId, DC_HASDEFID);
      if (HWND b = FindDefaultButton(hwnd)) return MAKELONG(GetDlgCtrlID(b), DC_HASDEFID);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // With the low word of lParam set, wParam is the control to go to. Otherwise wParam is a
      // direction: 0 for the next tab stop, nonzero for the previous one.
      HWND dest = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (dest && IsChild(hwnd, dest)) SetDialogFocus(hwnd, dest);
      return 0;
    }
    case WM_CLOSE: {
      // Closing becomes a Cancel command, and the dialog procedure decides what happens. A
      // disabled Cancel button blocks closing; without such a button the command is still posted,
      // with a null handle.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_GETDLGCODE:
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

void EnsureDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets every module in the process create dialogs of this class, whatever
    // instance it passes.
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = DefDlgProcA;
    // Reserves the window data behind DWLP_MSGRESULT and DWLP_DLGPROC, which DefDlgProcA reads and
    // writes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_DIALOG;
    RegisterClassA(&wc);
  });
}

// Ends a dialog on its own thread: the owner it disabled is enabled again and the dialog
// hides (the modal loop then destroys it).
void CompleteEnd(DialogState* s) {
  // EndDialog and RunModal may both get here for one dialog, so the second call must do nothing.
  if (s->endDone) return;
  s->endDone = true;
  // The owner is enabled before the dialog hides. In the other order Windows could not activate
  // the disabled owner and would pick some other window.
  if (s->disabledOwner && IsWindow(s->disabledOwner)) EnableWindow(s->disabledOwner, TRUE);
  s->disabledOwner = nullptr;
  if (IsWindow(s->hwnd))
    SetWindowPos(s->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Builds the window hidden, then its controls, then sends WM_INITDIALOG and settles the focus. A
// modeless dialog is shown at the end if its template asks for it; showing a modal one is left to
// RunModal. Returns null if creation fails or the dialog is destroyed while it initialises.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal, std::shared_ptr<DialogState>* stateOut) {
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EnsureDialogClass();
  DWORD style = t->style;
  DWORD exStyle = t->exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // A DS_CONTROL dialog becomes a child without a caption. WS_EX_CONTROLPARENT makes
  // CollectControls take its controls into the outer dialog's tab order.
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    style |= WS_CHILD;
    exStyle |= WS_EX_CONTROLPARENT;
  }
  bool child = (style & WS_CHILD) != 0;
  HWND owner = parent;
  // An owner has to be a top-level window, so a child passed as parent is replaced by its root.
  // That is also the window a modal dialog disables.
  if (!child && owner) owner = GetAncestor(owner, GA_ROOT);
  if (child && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }

  HMENU menu = nullptr;
  // Children get no menu, since CreateWindowExA reads that argument as a control id for them.
  if (!child && t->menu.IsSet()) menu = LoadMenuA(instance, t->menu.Get());

  // The template gives the client size in dialog units: 200 by 100 becomes 300 by 163 pixels.
  // AdjustWindowRectEx then grows it by the frame, which makes left and top negative or leaves
  // them at 0.
  RECT r{0, 0, ScaleX(t->rect.cx), ScaleY(t->rect.cy)};
  AdjustWindowRectEx(&r, style, menu != nullptr, exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x, y;
  if (child) {
    // Adding r.left and r.top shifts the window back by its frame, so that the client area starts
    // at the template position.
    x = ScaleX(t->rect.x) + r.left;
    y = ScaleY(t->rect.y) + r.top;
  } else if (style & (DS_CENTER | DS_CENTERMOUSE)) {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + (work.right - work.left - width) / 2;
    y = work.top + (work.bottom - work.top - height) / 2;
  } else {
    // The position counts from the owner's client area, or from the screen origin with DS_ABSALIGN
    // or no owner.
    POINT origin{0, 0};
    if (owner && !(style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
    x = origin.x + ScaleX(t->rect.x) + r.left;
    y = origin.y + ScaleY(t->rect.y) + r.top;
  }
  if (!child) {
    // A top-level dialog is kept on the work area, its caption first.
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Right and bottom are corrected first, left and top last, so an oversized dialog keeps its
    // top left corner in view. At width 900 on a work area from 0 to 800, x becomes -100 and then
    // 0.
    if (x + width > work.right) x = work.right - width;
    if (y + height > work.bottom) y = work.bottom - height;
    x = std::max(x, static_cast<int>(work.left));
    y = std::max(y, static_cast<int>(work.top));
  }

  LPCSTR cls = t->windowClass.IsSet() ? t->windowClass.Get() : WC_DIALOG;
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run.
  HWND hwnd = CreateWindowExA(exStyle, cls, t->caption ? t->caption : "", style & ~WS_VISIBLE, x, y, width, height,
                              child ? parent : owner, child ? nullptr : menu, instance, nullptr);
  if (!hwnd) {
    // No window has taken the menu over, so it has to be freed here.
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  auto s = StateOf(hwnd, true);
  s->tmpl = t;
  s->modal = modal;
  // Until this call the window has no dialog procedure, so the messages sent during its creation
  // go to the default handling alone.
  SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // An owner that was already disabled is not recorded, so ending this dialog does not enable it
  // by mistake.
  if (modal && owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    s->disabledOwner = owner;
  }

  HFONT font = (style & DS_SETFONT) || t->font.face ? TemplateFont(t->font) : nullptr;
  if (font) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  HWND defButton = nullptr;
  for (const DialogItem& item : t->items) {
    // Controls are made children whatever the template says; WS_POPUP would contradict that.
    DWORD itemStyle = (item.style & ~WS_POPUP) | WS_CHILD;
    HWND c = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, DialogClassName(item.cls), item.text.Get(),
                             itemStyle, ScaleX(item.rect.x), ScaleY(item.rect.y), ScaleX(item.rect.cx),
                             ScaleY(item.rect.cy), hwnd,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    if (!c) {
      if (t->style & DS_NOFAILCREATE) continue;
      // The owner is enabled before the half-built dialog is destroyed, for no modal loop will run
      // to do it. The error code is set last, because DestroyWindow may change it.
      if (s->disabledOwner) EnableWindow(s->disabledOwner, TRUE);
      s->disabledOwner = nullptr;
      DestroyWindow(hwnd);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (DlgCode(c) & DLGC_DEFPUSHBUTTON) {
      // If the template marks several default buttons, the last one wins and the earlier one is
      // made plain.
      if (defButton) SendMessageA(defButton, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
      defButton = c;
      s->defId = static_cast<UINT>(item.id);
    }
  }

  // The template's combo-box strings (its DLGINIT data) are in place when the dialog is
  // initialised, as the class library's dialogs find them.
  for (const DialogInitEntry& e : t->init)
    if (HWND c = GetDlgItem(hwnd, e.control)) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text ? e.text : ""));

  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT init = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The dialog procedure may have destroyed the window. If it called EndDialog instead, the window
  // still exists and s->ended keeps it from being shown below.
  if (!IsWindow(hwnd)) return nullptr;
  if (init) {
    // The tab stop is looked up again, since the procedure may have hidden or disabled the first
    // one. A zero return means the procedure set the focus itself, and it is just recorded.
    HWND focus = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    if (!focus && first && IsWindow(first)) focus = first;
    if (focus) {
      SetDialogFocus(hwnd, focus);
      s->savedFocus = focus;
    } else if (!child) {
      SetFocus(hwnd);
    }
  } else {
    SaveFocus(hwnd, s.get());
  }
  // The template's style is tested because WS_VISIBLE was removed from the style used for
  // creation.
  if (!modal && (t->style & WS_VISIBLE) && IsWindow(hwnd) && !s->ended) ShowWindow(hwnd, SW_SHOWNORMAL);
  if (stateOut) *stateOut = s;
  return hwnd;
}

// Runs a message loop of its own until the dialog ends, its window is gone or WM_QUIT arrives.
// Returns the value given to EndDialog, -1 if the dialog could not be created, and 0 if it went
// away without EndDialog.
INT_PTR RunModal(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param) {
  std::shared_ptr<DialogState> s;
  HWND hwnd = CreateFromTemplate(instance, t, parent, proc, param, true, &s);
  if (!hwnd) return -1;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  bool shown = false;
  bool quit = false;
  int quitCode = 0;
  MSG msg;
  while (!s->ended && IsWindow(hwnd)) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (s->ended || !IsWindow(hwnd)) break;
      // The dialog is shown when the queue first runs empty, so messages already waiting are
      // handled before it appears. One that ended during WM_INITDIALOG is never shown here.
      if (!shown) {
        shown = true;
        ShowWindow(hwnd, SW_SHOWNORMAL);
        continue;
      }
      if (owner && !(t->style & DS_NOIDLEMSG))
        SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hwnd));
      // The owner's WM_ENTERIDLE handler may have ended the dialog. Without this check WaitMessage
      // could sleep although the loop is over.
      if (s->ended || !IsWindow(hwnd)) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // This loop has taken WM_QUIT off the queue, so it is posted again at the end for the outer
      // loop.
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    // IsDialogMessageA dispatches the messages it accepts, so translating and dispatching here
    // would deliver them twice.
    if (!CallMsgFilterA(&msg, MSGF_DIALOGBOX) && !IsDialogMessageA(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  INT_PTR result = s->ended ? s->result.load() : 0;
  // Needed when the dialog was ended from another thread, or the loop stopped without EndDialog.
  // It comes before DestroyWindow so that the owner can be activated again.
  CompleteEnd(s.get());
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (quit) PostQuitMessage(quitCode);
  return result;
}

// The resource data is used in place as a DialogTemplate. It belongs to the module and is not
// freed. Returns null if the resource is not found.
const DialogTemplate* FindTemplate(HINSTANCE instance, LPCSTR name) {
  HRSRC res = FindResourceA(instance, name, RT_DIALOG);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(instance, res);
  return data ? static_cast<const DialogTemplate*>(LockResource(data)) : nullptr;
}

}  // namespace

const DialogTemplate* DialogTemplateOf(HWND dialog) {
  auto s = StateOf(dialog, false);
  return s ? s->tmpl : nullptr;
}

bool IsModalDialog(HWND dialog) {
  auto s = StateOf(dialog, false);
  return s && s->modal;
}

}  // namespace user

using namespace user;

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  return CreateFromTemplate(instance, t, parent, proc, param, false, nullptr);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindTemplate(instance, name);
  if (!t) return nullptr;
  return CreateFromTemplate(instance, t, parent, proc, param, false, nullptr);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  return RunModal(instance, t, parent, proc, param);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindTemplate(instance, name);
  if (!t) return -1;
  return RunModal(instance, t, parent, proc, param);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto s = StateOf(dialog, true);
  // The result is stored before the flag, so a loop on another thread that sees ended also reads
  // the right result.
  s->result = result;
  s->ended = true;
  // Enabling the owner and hiding the window belong to the dialog's thread. The window is not
  // destroyed here: RunModal does that after its loop, and a modeless dialog is just hidden.
  if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId())
    CompleteEnd(s.get());
  else
    PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the dialog's loop, which completes the end
  return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (WNDPROC proc = DialogProcOf(hwnd)) {
    // Cleared first, so that a procedure which handles a message without setting a result answers
    // 0 and not an older value.
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    if (r) {
      if (ReturnsDirectly(msg)) return r;
      // The procedure may have destroyed the window, and its stored result with it.
      return IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
    }
    if (!IsWindow(hwnd)) return 0;
  }
  return DefaultDialogProc(hwnd, msg, wParam, lParam);
}

// Returns TRUE when the message has been dealt with, either as a dialog key or by being dispatched
// here, so the caller must not dispatch it again. FALSE means it is not for this dialog or its
// children.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!dialog || !msg || !msg->hwnd) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  UINT code = DlgCode(msg->hwnd, msg);
  switch (msg->message) {
    case WM_KEYDOWN:
      // Leaving the switch sends the key to the control through the dispatch at the end. The same
      // holds for the DLGC_WANTTAB and DLGC_WANTARROWS cases.
      if (code & DLGC_WANTMESSAGE) break;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessageA(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, GetFocus(), previous);
          if (next) SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
          return TRUE;
        }
        case VK_ESCAPE:
        case VK_CANCEL:
          // The command is sent even if there is no Cancel button; lParam is then null.
          SendMessageA(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
          return TRUE;
        case VK_RETURN:
        case VK_EXECUTE: {
          HWND focus = GetFocus();
          LRESULT def;
          // A focused default button is pressed first. Otherwise the dialog's default id is used,
          // and IDOK if it has none. A disabled default button uses up the key without a command.
          if (focus && IsChild(dialog, focus) && (DlgCode(focus) & DLGC_DEFPUSHBUTTON)) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus));
          } else if (HIWORD(def = SendMessageA(dialog, DM_GETDEFID, 0, 0)) == DC_HASDEFID) {
            HWND b = GetDlgItem(dialog, LOWORD(def));
            if (!b || IsWindowEnabled(b))
              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(LOWORD(def), BN_CLICKED), reinterpret_cast<LPARAM>(b));
          } else {
            SendMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
          }
          return TRUE;
        }
        default:
          break;
      }
      break;
    case WM_CHAR:
      // A control that takes text gets plain characters itself, so they do not act as mnemonics
      // there. With Alt, in WM_SYSCHAR below, mnemonics are tried whatever the control wants.
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (msg->wParam == '\t' && (code & DLGC_WANTTAB)) break;
      if (TryMnemonic(dialog, msg->hwnd, static_cast<char>(msg->wParam))) return TRUE;
      break;
    case WM_SYSCHAR:
      if (TryMnemonic(dialog, msg->hwnd, static_cast<char>(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> all;
  CollectControls(dialog, all);
  if (all.empty()) return nullptr;
  const size_t n = all.size();
  // With four controls, pos = 3 makes the first step forward land on (3 + 1) % 4 = 0, and pos = 0
  // makes the first step back land on (0 + 4 - 1) % 4 = 3.
  size_t pos = previous ? 0 : n - 1;  // so that the walk starts at the first (last) control
  bool found = false;
  if (control)
    for (size_t i = 0; i < n; ++i)
      if (all[i] == control) {
        pos = i;
        found = true;
      }
  // A control that is not in the tab order list has no neighbour to look for.
  if (control && !found) return nullptr;
  for (size_t step = 1; step <= n; ++step) {
    size_t i = previous ? (pos + n - step) % n : (pos + step) % n;
    HWND c = all[i];
    if (c == control) break;
    if ((Style(c) & WS_TABSTOP) && Usable(c)) return c;
  }
  // Reached when no other control qualifies: the caller gets its own control back, or null if it
  // gave none.
  return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!control) return GetNextDlgTabItem(dialog, nullptr, previous);
  if (!IsChild(dialog, control)) return nullptr;
  // Groups are formed among direct siblings, so controls inside a nested container have groups of
  // their own.
  HWND parent = GetParent(control);
  std::vector<HWND> sibs;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sibs.push_back(c);
  size_t pos = 0;
  for (size_t i = 0; i < sibs.size(); ++i)
    if (sibs[i] == control) pos = i;
  // A group runs from a sibling with WS_GROUP up to the next one that has it, or to the ends of
  // the list. If siblings 0 and 3 of five carry it, index 2 gives begin 0 and end 3, and the step
  // after index 2 wraps to 0.
  size_t begin = pos;
  while (begin > 0 && !(Style(sibs[begin]) & WS_GROUP)) --begin;
  size_t end = pos + 1;
  while (end < sibs.size() && !(Style(sibs[end]) & WS_GROUP)) ++end;
  const size_t n = end - begin;
  for (size_t step = 1; step < n; ++step) {
    size_t off = previous ? (pos - begin + n - step) % n : (pos - begin + step) % n;
    HWND c = sibs[begin + off];
    if (Usable(c)) return c;
  }
  return control;
}

// Converts dialog units to pixels in place with the same rounding that CreateFromTemplate uses, so
// the results line up with controls placed from a template.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect || !IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rect->left = ScaleX(rect->left);
  rect->right = ScaleX(rect->right);
  rect->top = ScaleY(rect->top);
  rect->bottom = ScaleY(rect->bottom);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits() { return MAKELONG(kBaseX, kBaseY); }

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // A missing item leaves an empty string in the buffer, provided there is room for the
    // terminator.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(SendMessageA(item, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  return SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  // Set first, so that every early return reports failure. The caller needs it to tell a real 0
  // from text that is not a number.
  if (translated) *translated = FALSE;
  char text[64];
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  SendMessageA(item, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    if (!isSigned && *p == '-') return 0;
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + unsigned(*p - '0');
    // Checking after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit value cannot overflow however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  // Anything after the digits makes the whole text invalid: "12px" gives 0 and not 12.
  if (*p) return 0;
  if (isSigned) {
    // The negative range reaches one further: "-2147483648" is accepted and "2147483648" is
    // refused.
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    // Negated in 64 bits, because 2147483648 does not fit in a signed 32-bit value. "-5" comes
    // back as 0xFFFFFFFB, which the caller casts to int.
    long long sv = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return static_cast<UINT>(static_cast<int32_t>(sv));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The longest text, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  // A missing control gives 0, the same as an unchecked one.
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) return FALSE;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    // Each direct child in the id range gets a message, so the old choice is cleared without being
    // looked up. A check id outside the range leaves them all unchecked.
    if (id >= first && id <= last) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
