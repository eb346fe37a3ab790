// Focus, activation and the foreground window; capture; the cursor; key state; input
// injection; TranslateMessage with the US keyboard layout.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "user/driver.h"
#include "user/window.h"
#include "win32/error.h"

namespace user {
namespace {

// Tracks the foreground window, cursor and held keys for the whole process, and moves focus,
// activation and capture, which each thread's Queue holds. The Inject functions record an event
// here, choose a target starting from the foreground window's queue or a hit test, and hand it to
// PostInput. Once a message is taken from the queue, OnMouseRetrieved settles click activation and
// the cursor, and TranslateMessage turns key presses into characters. Focus and activation change
// state under WinLock, release it and only then send messages, because handlers may re-enter these
// functions; that is why handles are checked again after a send.
HWND g_foreground = nullptr;  // WinLock
POINT g_cursor{0, 0};         // WinLock
HCURSOR g_cursorShape = nullptr;
int g_cursorCount = 0;
// Indexed by virtual key, 0x80 while down and 0 while up. The entries are atomic, so they are read
// and written without WinLock. GetAsyncKeyState reads this table, while GetKeyState reads the
// calling thread's own queue.
std::atomic<uint8_t> g_async[256];

// The last button press, which InjectMouse compares with the next one to recognise a double click.
struct LastClick {
  HWND hwnd = nullptr;
  UINT msg = 0;
  DWORD time = 0;
  POINT pt{};
} g_lastClick;  // WinLock


// Activation of a top-level window of the calling thread (or none), in Windows' order.
HWND Activate(HWND hwnd) {
  Queue* q = ThisQueue();
  HWND old;
  bool appChange;
  {
    std::lock_guard<std::mutex> g(WinLock());
    old = q->active;
    // Nothing changes and no message goes out when the window is already active. The same test is
    // repeated below, once a child has been resolved to its top-level window.
    if (old == hwnd) return old;
    if (hwnd) {
      Window* w = Lookup(hwnd);
      if (!w) return nullptr;
      hwnd = H(TopLevelOf(w));
      if (old == hwnd) return old;
    }
    q->active = hwnd;
    // True only when exactly one of the old foreground and the new window is null, so a switch
    // between two windows of this process sends no WM_ACTIVATEAPP. It has to be computed before
    // g_foreground is overwritten.
    appChange = (g_foreground == nullptr) != (hwnd == nullptr);
    // When deactivating, the foreground is cleared only if it was this thread's old active window;
    // one held by another thread stays.
    if (hwnd) g_foreground = hwnd;
    else if (g_foreground == old) g_foreground = nullptr;
    if (hwnd) {
      Window* w = Lookup(hwnd);
      if (w && w->owner) w->owner->lastActivePopup = hwnd;
    }
  }
  // The new state is already stored, so a handler that calls GetActiveWindow sees the new window.
  // The window losing activation hears of it first.
  if (old && IsWindow(old)) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hwnd));
    if (!hwnd && appChange) SendMessageA(old, WM_ACTIVATEAPP, FALSE, 0);
  }
  // Checked again because the old window's handlers may have destroyed this one.
  if (hwnd && IsWindow(hwnd)) {
    if (appChange) SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd)), reinterpret_cast<LPARAM>(old));
    HWND focus = GetFocus();
    // A WM_ACTIVATE handler may have activated another window or placed the focus inside this one.
    // The top-level window takes the focus only when neither happened. SetFocus does not come back
    // to Activate here, since the window is already active.
    if (q->active == hwnd && (!focus || GetAncestor(focus, GA_ROOT) != hwnd)) SetFocus(hwnd);
  } else if (!hwnd) {
    SetFocus(nullptr);
  }
  NoteTreeChanged();
  return old;
}

// The window to activate when `gone` stops being active: its owner, else the topmost
// other visible, enabled top-level window of the same thread.
HWND NextActive(HWND gone) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(gone);
  if (!w) return nullptr;
  Window* o = w->owner;
  // The owner is chosen even when other windows lie above it, but only while it is alive, visible
  // and enabled.
  if (o && o->Alive() && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return H(o);
  for (Window* t : Desktop()->children) {
    if (t == w || t->tid.load() != w->tid.load() || (t->flags & kDestroying)) continue;
    if ((t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return H(t);
  }
  return nullptr;
}

// When the foreground window goes and its thread has no window to activate, Windows hands
// the foreground to the next top-level window in z-order, whichever thread owns it: to its
// thread's active window when that thread has one, else to the window itself, which its
// thread then counts as active.
void HandOnForeground(HWND gone) {
  std::lock_guard<std::mutex> g(WinLock());
  // The foreground has already passed to another existing window, so it is left alone.
  if (g_foreground && g_foreground != gone && Lookup(g_foreground)) return;
  for (Window* t : Desktop()->children) {
    if (H(t) == gone || (t->flags & kDestroying) || !(t->style & WS_VISIBLE) || (t->style & WS_DISABLED)) continue;
    if (!t->queue) continue;
    Window* active = Lookup(t->queue->active);
    if (active && (active->style & WS_VISIBLE) && !(active->flags & kDestroying)) {
      g_foreground = H(active);
    } else {
      // Both fields are set directly and no activation messages are sent, as the window may belong
      // to another thread.
      g_foreground = H(t);
      t->queue->active = H(t);
    }
    return;
  }
  g_foreground = nullptr;
}

}  // namespace

// Takes no lock itself, so the caller must hold WinLock.
HWND ForegroundLocked() { return g_foreground; }

HWND FocusOf(Queue* q) {
  std::lock_guard<std::mutex> g(WinLock());
  return q->focus;
}

// Works on the calling thread's focus and active window. A child passes the focus to its parent;
// an active top-level window passes activation on; any other top-level window merely loses the
// focus if it lies inside.
void OnWindowHiddenOrDestroyed(HWND hwnd, bool destroying) {
  Queue* q = ThisQueue();
  HWND focus, active;
  bool child;
  HWND parent;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return;
    focus = q->focus;
    active = q->active;
    child = w->IsChild();
    parent = H(w->parent);
  }
  // The focus may sit on a descendant, which must lose it as well when its ancestor goes.
  bool focusInside = focus && (focus == hwnd || IsChild(hwnd, focus));
  if (child) {
    if (focusInside) SetFocus(parent);
    return;
  }
  if (active == hwnd) {
    const HWND next = NextActive(hwnd);
    Activate(next);
    // Runs after Activate(nullptr), which has cleared the foreground if this window held it;
    // HandOnForeground leaves any other valid foreground in place.
    if (!next) HandOnForeground(hwnd);
  } else if (focusInside) {
    SetFocus(nullptr);
  }
  (void)destroying;
}

POINT CursorPos() {
  std::lock_guard<std::mutex> g(WinLock());
  return g_cursor;
}

// Maps a virtual key to its character on the US layout, or 0 when it has none. Control is tested
// first and ignores shift and caps: Ctrl+A gives 65 - 65 + 1 = 1.
char CharForKey(UINT vk, bool shift, bool caps, bool control) {
  if (control) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>(vk - 'A' + 1);
    if (vk == VK_OEM_4) return 0x1B;
    if (vk == VK_OEM_5) return 0x1C;
    if (vk == VK_OEM_6) return 0x1D;
    if (vk == VK_RETURN) return '\n';
    if (vk == VK_BACK) return 0x7F;
    if (vk == VK_SPACE) return ' ';
    return 0;
  }
  // Shift and caps lock cancel each other, so both together give lower case: 'A' is 65, and 65 +
  // 32 = 97 is 'a'.
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>((shift != caps) ? vk : vk + 32);
  // The string is indexed by digit, starting with the symbol over 0: Shift+2 picks index 2, '@'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

void InjectKey(UINT vk, bool down) {
  vk &= 0xFF;
  // Read before the new state is stored, because the repeat bit below depends on whether the key
  // was already down.
  uint8_t prev = g_async[vk].load();
  g_async[vk].store(down ? 0x80 : 0);
  // Left and right modifiers also set the generic code, which is the one the Alt test below and
  // the mouse key masks read.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) g_async[VK_SHIFT].store(down ? 0x80 : 0);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) g_async[VK_CONTROL].store(down ? 0x80 : 0);
  if (vk == VK_LMENU || vk == VK_RMENU) g_async[VK_MENU].store(down ? 0x80 : 0);
  bool alt = (g_async[VK_MENU].load() & 0x80) != 0;
  HWND target = nullptr;
  bool sys = false;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* fg = Lookup(g_foreground);
    if (fg && fg->queue) {
      target = fg->queue->focus;
      // With no focus window, the key goes to the active window as a system key, whether or not
      // Alt is down.
      if (!target) {
        target = fg->queue->active;
        sys = true;
      }
    }
  }
  if (!target) return;
  // Keys pressed while Alt is held, and Alt and F10 themselves, go out as WM_SYSKEYDOWN or
  // WM_SYSKEYUP.
  if (alt && vk != VK_MENU) sys = true;
  if (vk == VK_MENU || vk == VK_F10) sys = sys || vk == VK_F10 || vk == VK_MENU;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The low word is the repeat count. Bit 29 means Alt is held, bit 30 that the key was down
  // before, bit 31 a release. Without Alt, a repeated press gives 0x40000001 and a release
  // 0xC0000001.
  LPARAM lp = 1;
  if (alt) lp |= 1 << 29;
  if (down && (prev & 0x80)) lp |= 1 << 30;
  if (!down) lp |= (1 << 30) | (1u << 31);
  PostInput(target, msg, vk, lp, CursorPos());
}

// Delivers a character that has no key on the layout, as a VK_PACKET press and release. The key
// state table is not touched.
void InjectPacket(unsigned char ch) {
  HWND target = nullptr;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* fg = Lookup(g_foreground);
    if (fg && fg->queue) target = fg->queue->focus ? fg->queue->focus : fg->queue->active;
  }
  if (!target) return;
  // The character rides in the scan-code field, where TranslateMessage finds it.
  const LPARAM scan = LPARAM(ch) << 16;
  // For character 0xE9 the press carries 0x00E90001 and the release 0xC0E90001.
  PostInput(target, WM_KEYDOWN, VK_PACKET, 1 | scan, CursorPos());
  PostInput(target, WM_KEYUP, VK_PACKET, 1 | scan | (1 << 30) | (LPARAM(1) << 31), CursorPos());
}

// The reverse of CharForKey: finds the key and shift state that produce ch, then injects the whole
// press and release, with Shift wrapped around it when needed.
void InjectChar(char ch) {
  static const char* shifted = ")!@#$%^&*(";
  UINT vk = 0;
  bool shift = false;
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') vk = c - 32;
  else if (c >= 'A' && c <= 'Z') {
    vk = c;
    shift = true;
  } else if (c >= '0' && c <= '9') vk = c;
  else if (const char* p = c ? std::strchr(shifted, c) : nullptr) {
    // '%' is at index 5, so it becomes Shift+5. Zero is excluded above because strchr would match
    // the string's terminator and give index 10.
    vk = static_cast<UINT>('0' + (p - shifted));
    shift = true;
  } else {
    static const UINT keys[] = {VK_SPACE, VK_RETURN, VK_TAB, VK_BACK, VK_ESCAPE, VK_OEM_1, VK_OEM_PLUS, VK_OEM_COMMA,
                                VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_3, VK_OEM_4, VK_OEM_5, VK_OEM_6,
                                VK_OEM_7};
    // Each key is tried without shift and then with it, and the first match wins: '+' is found as
    // Shift+VK_OEM_PLUS, whose plain character is '='.
    for (UINT k : keys) {
      if (CharForKey(k, false, false, false) == ch) {
        vk = k;
        break;
      }
      if (CharForKey(k, true, false, false) == ch) {
        vk = k;
        shift = true;
        break;
      }
    }
  }
  // Characters from 0x80 up travel as packets; a lower one without a key, such as '\n', is
  // dropped.
  if (!vk) {
    if (c >= 0x80) InjectPacket(c);
    return;
  }
  if (shift) InjectKey(VK_SHIFT, true);
  InjectKey(vk, true);
  InjectKey(vk, false);
  if (shift) InjectKey(VK_SHIFT, false);
}

namespace {
// The outermost disabled window among hwnd and its ancestors, or null.
HWND OutermostDisabled(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* found = nullptr;
  // The walk goes upwards and overwrites found each time, so the last disabled window met is the
  // outermost.
  for (Window* w = Lookup(hwnd); w && w != Desktop(); w = w->parent)
    if (w->style & WS_DISABLED) found = w;
  return H(found);
}
}  // namespace

// Records the cursor and button state, finds the target by capture or hit test, turns a second
// press into a double click, and posts a client or non-client message.
void InjectMouse(UINT msg, POINT screen) {
  HWND target = nullptr;
  bool client = true;
  LRESULT hit = HTCLIENT;
  POINT pt = screen;
  {
    std::lock_guard<std::mutex> g(WinLock());
    g_cursor = screen;
  }
  // Updated before the key mask is built, so a press includes its own button in the mask and a
  // release does not.
  switch (msg) {
    case WM_LBUTTONDOWN: g_async[VK_LBUTTON].store(0x80); break;
    case WM_LBUTTONUP: g_async[VK_LBUTTON].store(0); break;
    case WM_RBUTTONDOWN: g_async[VK_RBUTTON].store(0x80); break;
    case WM_RBUTTONUP: g_async[VK_RBUTTON].store(0); break;
    case WM_MBUTTONDOWN: g_async[VK_MBUTTON].store(0x80); break;
    case WM_MBUTTONUP: g_async[VK_MBUTTON].store(0); break;
    default: break;
  }
  HWND capture = nullptr;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* fg = Lookup(g_foreground);
    if (fg && fg->queue) capture = fg->queue->capture;
  }
  // Capture skips the hit test: the message is always a client one, and its coordinates may lie
  // outside the window.
  if (capture) {
    target = capture;
  } else {
    // A window that lets the point through (HTTRANSPARENT: a group box, a label, a tab
    // control beside its tabs) passes it to what lies beneath.
    std::vector<HWND> passed;
    for (;;) {
      // Windows already in passed are to be skipped in the search. If one comes back all the same,
      // the test below ends the loop instead of repeating forever.
      target = WindowFromPointPassing(screen, passed);
      if (!target) return;
      if (HWND disabled = OutermostDisabled(target)) {
        // A disabled window takes no mouse input: its thread only hears of it through
        // WM_SETCURSOR with HTERROR (see OnMouseRetrieved).
        target = disabled;
        hit = HTERROR;
        break;
      }
      // Only a window of this thread is asked through its own procedure. For another thread's
      // window the default hit test runs here, without waiting for that thread.
      Window* w = Lookup(target);
      if (w && w->tid.load() == ThisThread())
        hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      else
        hit = DefWindowProcA(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      if (hit != HTTRANSPARENT || std::find(passed.begin(), passed.end(), target) != passed.end()) break;
      passed.push_back(target);
    }
    client = hit == HTCLIENT;
  }
  WPARAM keys = 0;
  if (g_async[VK_LBUTTON].load() & 0x80) keys |= MK_LBUTTON;
  if (g_async[VK_RBUTTON].load() & 0x80) keys |= MK_RBUTTON;
  if (g_async[VK_MBUTTON].load() & 0x80) keys |= MK_MBUTTON;
  if (g_async[VK_SHIFT].load() & 0x80) keys |= MK_SHIFT;
  if (g_async[VK_CONTROL].load() & 0x80) keys |= MK_CONTROL;
  UINT m = msg;
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(target);
    DWORD now = MessageTime();
    // Needs CS_DBLCLKS, the same window and button, at most 500 ms and at most 2 pixels on each
    // axis. The unsigned subtraction stays right when the millisecond counter wraps.
    bool dbl = w && (w->cls->style & CS_DBLCLKS) && g_lastClick.hwnd == target && g_lastClick.msg == msg &&
               now - g_lastClick.time <= 500 && std::abs(screen.x - g_lastClick.pt.x) <= 2 &&
               std::abs(screen.y - g_lastClick.pt.y) <= 2;
    if (dbl) {
      m = msg + 2;  // WM_xBUTTONDBLCLK
      // Cleared so that a third quick press counts as a new first click.
      g_lastClick = LastClick{};
    } else {
      g_lastClick = LastClick{target, msg, now, screen};
    }
  }
  if (client) {
    ScreenToClient(target, &pt);
    PostInput(target, m, keys, MAKELPARAM(pt.x, pt.y), screen);
  } else {
    // Moves the id into the non-client range: WM_LBUTTONDOWN, 0x201 - 0x200 + 0xA0 = 0xA1, is
    // WM_NCLBUTTONDOWN. Such messages carry the hit code in place of the key mask, and screen
    // coordinates.
    PostInput(target, m - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y),
              screen);
  }
}

// The wheel goes to the foreground thread's focus window, or its active window, not to the one
// under the cursor. The coordinates stay relative to the screen.
void InjectWheel(int delta, POINT screen) {
  HWND target = nullptr;
  {
    std::lock_guard<std::mutex> g(WinLock());
    g_cursor = screen;
    Window* fg = Lookup(g_foreground);
    if (fg && fg->queue) target = fg->queue->focus ? fg->queue->focus : fg->queue->active;
  }
  if (!target) return;
  WORD keys = 0;
  if (g_async[VK_LBUTTON].load() & 0x80) keys |= MK_LBUTTON;
  if (g_async[VK_RBUTTON].load() & 0x80) keys |= MK_RBUTTON;
  if (g_async[VK_MBUTTON].load() & 0x80) keys |= MK_MBUTTON;
  if (g_async[VK_SHIFT].load() & 0x80) keys |= MK_SHIFT;
  if (g_async[VK_CONTROL].load() & 0x80) keys |= MK_CONTROL;
  // The high word holds the signed delta: -120 is stored as 0xFF88.
  PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<int16_t>(delta))),
            MAKELPARAM(screen.x, screen.y), screen);
}

namespace {
bool IsNonClientMouse(UINT m) { return m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK; }
bool IsButtonDownMessage(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
}  // namespace

// Returns false when the message must not reach the program: the window is disabled, or the click
// was eaten during activation.
bool OnMouseRetrieved(const MSG& m) {
  const bool nc = IsNonClientMouse(m.message);
  // WM_SETCURSOR names the mouse message by its client-area id.
  const UINT mouse = nc ? m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE : m.message;
  // InjectMouse posts input for a disabled window as a non-client message with HTERROR. It ends
  // here, before any activation.
  if (nc && static_cast<LRESULT>(m.wParam) == HTERROR) {
    SendMessageA(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(HTERROR, mouse));
    return false;
  }
  // Tests the converted id, so presses on the frame activate too. Double-click messages do not
  // match and skip activation.
  if (IsButtonDownMessage(mouse) && !OnButtonDownRetrieved(m)) return false;
  // No WM_SETCURSOR is sent while the mouse is captured. The window is checked again because
  // activation handlers may have destroyed it.
  if (!GetCapture() && IsWindow(m.hwnd))
    SendMessageA(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd),
                 MAKELPARAM(nc ? static_cast<WORD>(m.wParam) : HTCLIENT, mouse));
  return true;
}

// Called by the queue when the thread removes a button-down message: activates the
// window's top-level window the way a click does. False when the click is eaten.
bool OnButtonDownRetrieved(const MSG& m) {
  HWND top = GetAncestor(m.hwnd, GA_ROOT);
  // A click in the window that is already active asks no question and passes straight through.
  if (!top || top == GetActiveWindow()) return true;
  LRESULT r = SendMessageA(m.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                           MAKELPARAM(m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK ? m.wParam : HTCLIENT,
                                      m.message));
  // Activating and eating are separate choices: MA_NOACTIVATE delivers the click without
  // activating, and MA_ACTIVATEANDEAT activates but drops it.
  if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) SetActiveWindow(top);
  return r != MA_ACTIVATEANDEAT && r != MA_NOACTIVATEANDEAT;
}

}  // namespace user

using namespace user;

// Activates the window's top-level window if needed, stores the new focus, then sends WM_KILLFOCUS
// and WM_SETFOCUS. Returns the previous focus, or null on refusal; a null hwnd just removes the
// focus.
HWND WINAPI SetFocus(HWND hwnd) {
  Queue* q = ThisQueue();
  if (hwnd) {
    HWND top;
    {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = LookupOrFail(hwnd);
      if (!w) return nullptr;
      if (w->tid.load() != ThisThread()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      // A minimized or disabled window anywhere from hwnd up to its top-level window refuses the
      // focus, with no error code set here.
      for (Window* a = w; a && a != Desktop(); a = a->parent) {
        if (a->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
        if (!a->IsChild()) break;
      }
      if (q->focus == hwnd) return hwnd;
      top = H(TopLevelOf(w));
    }
    // Activation comes first, and its handlers may destroy hwnd, hence the check that follows.
    if (GetActiveWindow() != top) {
      Activate(top);
      if (!IsWindow(hwnd)) return nullptr;
    }
  }
  HWND old;
  {
    std::lock_guard<std::mutex> g(WinLock());
    // Read afresh, because Activate or a handler it called may have moved the focus already.
    old = q->focus;
    if (old == hwnd) return old;
    q->focus = hwnd;
  }
  if (old && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // Skipped when the WM_KILLFOCUS handler moved the focus elsewhere, so a window is not told of a
  // focus it no longer has.
  if (hwnd && GetFocus() == hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  NoteTreeChanged();
  return old;
}

HWND WINAPI GetFocus() { return FocusOf(ThisQueue()); }

// Only windows of the calling thread are accepted; null deactivates the current one.
HWND WINAPI SetActiveWindow(HWND hwnd) {
  if (hwnd) {
    Window* w = LookupOrFail(hwnd);
    if (!w) return nullptr;
    if (w->tid.load() != ThisThread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  return Activate(hwnd);
}

HWND WINAPI GetActiveWindow() {
  Queue* q = ThisQueue();
  std::lock_guard<std::mutex> g(WinLock());
  return q->active;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  HWND top;
  {
    std::lock_guard<std::mutex> g(WinLock());
    top = H(TopLevelOf(w));
  }
  if (w->tid.load() == ThisThread()) {
    Activate(top);
    // The thread's active window already (while another thread held the foreground): it
    // becomes the foreground all the same.
    std::lock_guard<std::mutex> g(WinLock());
    if (ThisQueue()->active == top) g_foreground = top;
  } else {
    // Another thread's window: its thread activates it when it next looks at its queue.
    std::lock_guard<std::mutex> g(WinLock());
    g_foreground = top;
    // Only the state is set here; no activation messages are sent to the other thread's window.
    if (w->queue) w->queue->active = top;
  }
  // Raises the window in z-order only; SWP_NOACTIVATE keeps this from starting a second
  // activation.
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

HWND WINAPI GetForegroundWindow() {
  std::lock_guard<std::mutex> g(WinLock());
  // A handle whose window is gone is cleared here, on the next query.
  if (!Lookup(g_foreground)) g_foreground = nullptr;
  return g_foreground;
}

HWND WINAPI SetCapture(HWND hwnd) {
  Queue* q = ThisQueue();
  HWND old;
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (hwnd && !LookupOrFail(hwnd)) return nullptr;
    old = q->capture;
    q->capture = hwnd;
  }
  // The previous holder is told who took the capture, but not when it captures again itself.
  if (old && old != hwnd && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL WINAPI ReleaseCapture() {
  Queue* q = ThisQueue();
  HWND old;
  {
    std::lock_guard<std::mutex> g(WinLock());
    old = q->capture;
    q->capture = nullptr;
  }
  if (old && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() {
  Queue* q = ThisQueue();
  std::lock_guard<std::mutex> g(WinLock());
  return q->capture;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = CursorPos();
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> g(WinLock());
  // Clamped to the screen: at a width of 1920, x = 5000 becomes 1919 and x = -3 becomes 0. No
  // mouse message is posted.
  g_cursor = POINT{x < 0 ? 0 : (x >= GetSystemMetrics(SM_CXSCREEN) ? GetSystemMetrics(SM_CXSCREEN) - 1 : x),
                   y < 0 ? 0 : (y >= GetSystemMetrics(SM_CYSCREEN) ? GetSystemMetrics(SM_CYSCREEN) - 1 : y)};
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard<std::mutex> g(WinLock());
    old = g_cursorShape;
    g_cursorShape = cursor;
  }
  // The driver is called after the lock is released, and only when the shape really changes.
  if (old != cursor)
    if (auto d = GetDisplayDriver()) d->ShowCursorShape(cursor);
  return old;
}

HCURSOR WINAPI GetCursor() {
  std::lock_guard<std::mutex> g(WinLock());
  return g_cursorShape;
}

// Only keeps and returns the count, which starts at 0, so a first hide returns -1.
int WINAPI ShowCursor(BOOL show) {
  std::lock_guard<std::mutex> g(WinLock());
  return show ? ++g_cursorCount : --g_cursorCount;
}

SHORT WINAPI GetKeyState(int vk) {
  Queue* q = ThisQueue();
  BYTE s = q->keyState[vk & 0xFF];
  // A held key sets the sign bit, so callers may test for a negative value; bit 0 is the toggle
  // state. A state of 0x81 gives 0xFF81.
  return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  return static_cast<SHORT>((g_async[vk & 0xFF].load() & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetKeyboardState(PBYTE keyState) {
  if (!keyState) return FALSE;
  std::memcpy(keyState, ThisQueue()->keyState, 256);
  return TRUE;
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT mapType) {
  if (mapType == 2) {  // MAPVK_VK_TO_CHAR
    char c = CharForKey(code, false, false, false);
    // CharForKey gives lower case without shift, but this mapping reports letters in upper case.
    // Other map types return 0.
    if (code >= 'A' && code <= 'Z') c = static_cast<char>(code);
    return static_cast<unsigned char>(c);
  }
  return 0;
}

BOOL WINAPI AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach) {
  // Focus and activation are kept per thread and the foreground is process-wide, so an
  // attachment changes nothing that the suite relies on; the ids must name queues.
  if (!QueueOfThread(attach) || !QueueOfThread(attachTo) || attach == attachTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// Returns TRUE for every key message, even a release or a key without a character, where nothing
// is posted.
BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_KEYUP &&
      msg->message != WM_SYSKEYUP)
    return FALSE;
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
  if (msg->wParam == VK_PACKET) {
    // Takes back the character that InjectPacket placed in bits 16 to 23.
    const unsigned char packet = static_cast<unsigned char>((msg->lParam >> 16) & 0xFF);
    if (packet) PostMessageA(msg->hwnd, WM_CHAR, packet, msg->lParam);
    return TRUE;
  }
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 0x0001) != 0;
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  // Ctrl and Alt together type the ordinary character instead of a control code.
  if (control && alt) control = false;
  char c = CharForKey(static_cast<UINT>(msg->wParam), shift, caps, control);
  if (!c) return TRUE;
  UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  PostMessageA(msg->hwnd, charMsg, static_cast<unsigned char>(c), msg->lParam);
  return TRUE;
}
