// The "msctls_updown32" class: a pair of arrow buttons that step a position through a
// 32-bit range (upwards or downwards: the default range runs from 100 down to 0), with
// an optional buddy window beside which it places itself (UDS_ALIGNRIGHT/ALIGNLEFT),
// whose text shows the position in base 10 or 16 (UDS_SETBUDDYINT), and whose Up and
// Down keys step it (UDS_ARROWKEYS). Each step asks the parent with UDN_DELTAPOS (a
// non-zero answer refuses it), then reports WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with
// SB_THUMBPOSITION; releasing the mouse reports SB_ENDSCROLL. A held button repeats on a
// timer, faster as the accelerations say.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/cc_updown.h"
#include "win32/clock.h"

namespace {

using user::StateOf;
using user::StyleOf;

constexpr UINT_PTR kRepeatTimer = 1;
// The first wait runs from the press. WM_TIMER then sets the same timer again with kRepeatMs,
// which replaces the period, so a short click gives one step and a held button repeats every 100
// ms.
constexpr UINT kFirstDelayMs = 500;
constexpr UINT kRepeatMs = 100;
// Window properties kept on a hooked buddy: the first names the control that receives its arrow
// keys, the second holds the window procedure that BuddyProc replaced.
constexpr const char* kOwnerProp = "KrtUpDownOwner";
constexpr const char* kProcProp = "KrtUpDownBuddyProc";

// State of one control, allocated at WM_NCCREATE and freed at WM_NCDESTROY. min may be greater
// than max, as it is by default; code that needs ordered bounds goes through Low and High.
struct UpDown {
  int min = 100;
  int max = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Seconds held and step size, in rising order of time, because Increment keeps the last entry
  // whose time has been reached.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  int pressed = 0;  // +1 the up/right button, -1 the down/left button, 0 none
  // GetTickCount at the press. The time held is an unsigned difference from it, which stays right
  // when the tick counter wraps.
  DWORD pressStart = 0;
};

user::SpyTexts g_spy;

bool Horizontal(HWND hwnd) { return (StyleOf(hwnd) & UDS_HORZ) != 0; }

// Call this after changing pos, min or max: the spy is handed a finished text, not the state
// itself.
void UpdateSpy(HWND hwnd, const UpDown* u) {
  g_spy.Set(hwnd, "pos=" + std::to_string(u->pos) + " range=" + std::to_string(u->min) + "," + std::to_string(u->max));
}

int Low(const UpDown* u) { return std::min(u->min, u->max); }
int High(const UpDown* u) { return std::max(u->min, u->max); }

// The position as the buddy shows it: base 10 with thousands separators (unless
// UDS_NOTHOUSANDS), or base 16 as "0x" and four digits at least.
std::string Format(HWND hwnd, const UpDown* u) {
  char buf[32];
  if (u->base == 16) {
    // The width of four is a minimum: 255 gives 0x00FF, while -1 gives its full 32-bit pattern,
    // 0xFFFFFFFF.
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(u->pos));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%d", u->pos);
  std::string digits = buf;
  if (StyleOf(hwnd) & UDS_NOTHOUSANDS) return digits;
  // The sign is set aside before grouping; counted as a digit, it would turn -123456 into
  // "-,123,456".
  bool negative = !digits.empty() && digits[0] == '-';
  std::string body = negative ? digits.substr(1) : digits;
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: for 1234567 at i = 1 (6 left)
    // and i = 4 (3 left), giving 1,234,567.
    if (i && (body.size() - i) % 3 == 0) out += ',';
    out += body[i];
  }
  return negative ? "-" + out : out;
}

// Reads the buddy's number (separators and a "0x" allowed); false when it holds none.
bool Parse(const UpDown* u, const std::string& text, int& value) {
  std::string s;
  for (char c : text)
    if (c != ',' && c != ' ') s += c;
  if (s.empty()) return false;
  char* end = nullptr;
  // For base 16, strtoll accepts the "0x" itself. The 64-bit result holds 0xFFFFFFFF as
  // 4294967295, and the cast to int makes it -1 again, the value Format wrote that way.
  long long v = std::strtoll(s.c_str(), &end, u->base == 16 ? 16 : 10);  // NOLINT
  // Anything left after the number rejects the whole text, so "12a" is not taken as 12.
  if (!end || *end) return false;
  value = static_cast<int>(v);
  return true;
}

bool BuddyInt(HWND hwnd, const UpDown* u) { return u->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT); }

void ShowInBuddy(HWND hwnd, const UpDown* u) {
  if (BuddyInt(hwnd, u)) SetWindowTextA(u->buddy, Format(hwnd, u).c_str());
}

// Takes the buddy's number as the position when it holds one in the range.
bool ReadBuddy(HWND hwnd, UpDown* u) {
  // Having no buddy number to read is not a failure: the stored position stands.
  if (!BuddyInt(hwnd, u)) return true;
  int v;
  // A failed read leaves pos untouched, so callers carry on from the last good position. v is
  // compared only once Parse has set it.
  if (!Parse(u, user::TextOf(u->buddy), v) || v < Low(u) || v > High(u)) return false;
  u->pos = v;
  return true;
}

// Steps and the UDM_SETPOS messages change the position through here, which keeps the range, the
// spy and the buddy's text in line with it.
void SetPos(HWND hwnd, UpDown* u, int pos) {
  u->pos = std::clamp(pos, Low(u), High(u));
  UpdateSpy(hwnd, u);
  ShowInBuddy(hwnd, u);
}

// The message has 16 bits for the position, so 70000 arrives as 4464; a parent with a larger range
// has to ask with UDM_GETPOS32.
void Scroll(HWND hwnd, const UpDown* u, WORD code) {
  if (HWND parent = GetParent(hwnd))
    SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(code, static_cast<WORD>(u->pos)), reinterpret_cast<LPARAM>(hwnd));
}

// One step of `steps` towards the up (positive) or down end, asked of the parent first.
void Step(HWND hwnd, UpDown* u, int steps) {
  // A number typed into the buddy since the last step becomes the starting point of this one.
  ReadBuddy(hwnd, u);
  NMUPDOWN nm{};
  nm.iPos = u->pos;
  // Up means towards max. With the default range of 100 to 0, one step up from 50 has a delta of
  // -1 and gives 49.
  nm.iDelta = u->max < u->min ? -steps : steps;
  if (!user::cc::Notify(hwnd, UDN_DELTAPOS, &nm.hdr)) {
    // iDelta is read back after the notification, so the parent can change the step as well as
    // refuse it. The sum is 64-bit because a position near the end of the int range would
    // overflow.
    int64_t next = static_cast<int64_t>(u->pos) + nm.iDelta;
    if (StyleOf(hwnd) & UDS_WRAP) {
      // Wrapping lands on the opposite end and drops the excess: in the range 0 to 10, a step of 5
      // from 9 reaches 14 and gives 0.
      if (next > High(u)) next = Low(u);
      else if (next < Low(u)) next = High(u);
    }
    next = std::clamp<int64_t>(next, Low(u), High(u));
    if (next != u->pos) {
      SetPos(hwnd, u, static_cast<int>(next));
      InvalidateRect(hwnd, nullptr, FALSE);
    }
  }
  // Sent even when the parent refused the step or the position was already at its end.
  Scroll(hwnd, u, SB_THUMBPOSITION);
}

// The step of a held button after `elapsedMs`, from the accelerations.
int Increment(const UpDown* u, DWORD elapsedMs) {
  // With the default accelerations, a button held for 2.5 seconds steps by 5, and from 5 seconds
  // on by 20. The floor of 1 keeps an entry with a zero step from stopping the repeat.
  int inc = 1;
  for (const UDACCEL& a : u->accel)
    if (elapsedMs >= a.nSec * 1000) inc = static_cast<int>(a.nInc);
  return std::max(inc, 1);
}

// Which button a client point is on: +1 up (or right), -1 down (or left).
int ButtonAt(HWND hwnd, POINT pt) {
  // The split at half the size must match the one in Paint, or clicks near the middle would act on
  // the other button.
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (Horizontal(hwnd)) return pt.x >= rc.right / 2 ? 1 : -1;
  return pt.y < rc.bottom / 2 ? 1 : -1;
}

LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto owner = static_cast<HWND>(GetPropA(hwnd, kOwnerProp));
  auto next = reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(GetPropA(hwnd, kProcProp)));
  // The owner handles the arrows as its own WM_KEYDOWN, and the buddy's former procedure does not
  // get them.
  if (msg == WM_KEYDOWN && owner && (wParam == VK_UP || wParam == VK_DOWN)) {
    SendMessageA(owner, WM_KEYDOWN, wParam, lParam);
    return 0;
  }
  // The buddy is going away, so the hook is undone here. next was read beforehand and still
  // receives this message below.
  if (msg == WM_NCDESTROY && next) {
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
    RemovePropA(hwnd, kOwnerProp);
    RemovePropA(hwnd, kProcProp);
  }
  return next ? CallWindowProcA(next, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

void ReleaseBuddy(HWND hwnd, UpDown* u) {
  if (!u->buddy || !IsWindow(u->buddy)) return;
  // The property may name another up-down control that hooked this buddy first; its hook is left
  // alone.
  if (GetPropA(u->buddy, kOwnerProp) == hwnd) {
    // Unhook only when nobody subclassed the buddy after us.
    auto next = reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(GetPropA(u->buddy, kProcProp)));
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(u->buddy, GWLP_WNDPROC)) == BuddyProc && next)
      SetWindowLongPtrA(u->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
    RemovePropA(u->buddy, kOwnerProp);
    RemovePropA(u->buddy, kProcProp);
  }
}

// Places the control at the buddy's right (or left) edge, narrowing the buddy so that
// the two overlap by the buddy's border.
void Align(HWND hwnd, UpDown* u) {
  DWORD style = StyleOf(hwnd);
  if (!u->buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  HWND parent = GetParent(hwnd);
  RECT b;
  GetWindowRect(u->buddy, &b);
  // SetWindowPos places a child in its parent's client coordinates, while GetWindowRect reports
  // screen ones.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
  RECT self;
  GetWindowRect(hwnd, &self);
  int width = self.right - self.left;
  if (width <= 0) width = GetSystemMetrics(SM_CXVSCROLL);
  const int overlap = 2;
  // With a control 16 wide and a buddy from 10 to 110, shrink is 14: aligned right, the buddy ends
  // at 96 and the control covers 94 to 110.
  int shrink = width - overlap;
  // A buddy too narrow to give up that much keeps its width.
  if (b.right - b.left <= shrink) shrink = 0;
  int x;
  if (style & UDS_ALIGNLEFT) {
    x = b.left;
    SetWindowPos(u->buddy, nullptr, b.left + shrink, b.top, b.right - b.left - shrink, b.bottom - b.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    x = b.right - shrink - overlap;
    SetWindowPos(u->buddy, nullptr, 0, 0, b.right - b.left - shrink, b.bottom - b.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
  SetWindowPos(hwnd, nullptr, x, b.top, width, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND SetBuddy(HWND hwnd, UpDown* u, HWND buddy) {
  HWND old = u->buddy;
  // The old buddy is released while u->buddy still names it.
  ReleaseBuddy(hwnd, u);
  u->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!u->buddy) return old;
  // A buddy that already has an owner is not hooked again, since its properties have room for one
  // owner and one former procedure.
  if ((StyleOf(hwnd) & UDS_ARROWKEYS) && !GetPropA(u->buddy, kOwnerProp)) {
    SetPropA(u->buddy, kOwnerProp, hwnd);
    LONG_PTR prev = SetWindowLongPtrA(u->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    SetPropA(u->buddy, kProcProp, reinterpret_cast<HANDLE>(prev));
  }
  Align(hwnd, u);
  ShowInBuddy(hwnd, u);
  return old;
}

void Paint(HWND hwnd, HDC dc, const UpDown* u) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool h = Horizontal(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  RECT first = rc, second = rc;
  if (h) {
    first.right = second.left = rc.right / 2;
  } else {
    first.bottom = second.top = rc.bottom / 2;
  }
  UINT disabled = enabled ? 0 : DFCS_INACTIVE;
  // first: the up (or left) button; second: the down (or right) button.
  UINT firstKind = h ? DFCS_SCROLLLEFT : DFCS_SCROLLUP;
  UINT secondKind = h ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN;
  // pressed is +1 for up but also for right, so the first button matches +1 when vertical and -1
  // when horizontal.
  bool firstPressed = h ? u->pressed < 0 : u->pressed > 0;
  bool secondPressed = h ? u->pressed > 0 : u->pressed < 0;
  DrawFrameControl(dc, &first, DFC_SCROLL, firstKind | disabled | (firstPressed ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &second, DFC_SCROLL, secondKind | disabled | (secondPressed ? DFCS_PUSHED : 0));
}

void EndPress(HWND hwnd, UpDown* u) {
  if (!u->pressed) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then finds
  // no press and SB_ENDSCROLL is reported a single time.
  u->pressed = 0;
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
  Scroll(hwnd, u, SB_ENDSCROLL);
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* u = new UpDown;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(u));
    UpdateSpy(hwnd, u);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  UpDown* u = StateOf<UpDown>(hwnd);
  // Messages that arrive before WM_NCCREATE find no state and take the default handling.
  if (!u) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // The previous window in z-order is normally the sibling created just before this control.
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, u, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_NCDESTROY:
      // The buddy is unhooked first, because ReleaseBuddy still needs the state freed below.
      ReleaseBuddy(hwnd, u);
      g_spy.Erase(hwnd);
      user::FreeState(hwnd, u);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Paint covers the client area with the two buttons, so erasing would only add flicker.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, u); });
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click and
    // has to count as a press too.
    case WM_LBUTTONDBLCLK: {
      if (u->pressed) return 0;
      u->pressed = ButtonAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      u->pressStart = GetTickCount();
      SetCapture(hwnd);
      if (u->buddy && IsWindowEnabled(u->buddy)) SetFocus(u->buddy);
      InvalidateRect(hwnd, nullptr, FALSE);
      Step(hwnd, u, u->pressed);
      // Step sends messages to the parent, whose handlers may have ended the press meanwhile; a
      // timer is started only if it still lasts.
      if (u->pressed) SetTimer(hwnd, kRepeatTimer, kFirstDelayMs, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wParam != kRepeatTimer) return DefWindowProcA(hwnd, msg, wParam, lParam);
      if (!u->pressed) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
      }
      {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Only while the pointer stays on the pressed button.
        if (!PtInRect(&rc, pt) || ButtonAt(hwnd, pt) == u->pressed)
          Step(hwnd, u, u->pressed * Increment(u, GetTickCount() - u->pressStart));
      }
      SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      return 0;
    case WM_LBUTTONUP:
      EndPress(hwnd, u);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the button-up may never arrive here; the press ends
      // now.
      if (u->pressed && reinterpret_cast<HWND>(lParam) != hwnd) EndPress(hwnd, u);
      return 0;
    case WM_KEYDOWN:
      if ((StyleOf(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
        Step(hwnd, u, wParam == VK_UP ? 1 : -1);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case UDM_SETRANGE:
      // The low word is max and the high word min, both signed 16-bit values.
      u->max = static_cast<SHORT>(LOWORD(lParam));
      u->min = static_cast<SHORT>(HIWORD(lParam));
      UpdateSpy(hwnd, u);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(u->max), static_cast<WORD>(u->min));
    case UDM_SETRANGE32:
      u->min = static_cast<int>(wParam);
      u->max = static_cast<int>(lParam);
      UpdateSpy(hwnd, u);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<LPINT>(wParam) = u->min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = u->max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      // Reading the buddy first makes the returned old position include a number the user typed.
      ReadBuddy(hwnd, u);
      int old = u->pos;
      SetPos(hwnd, u, msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam));
      return old;
    }
    case UDM_GETPOS: {
      bool ok = ReadBuddy(hwnd, u);
      UpdateSpy(hwnd, u);
      // The high word is 1 when the buddy's text is not a number in the range; the low word is
      // then the last good position.
      return MAKELONG(static_cast<WORD>(u->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = ReadBuddy(hwnd, u);
      UpdateSpy(hwnd, u);
      // The flag reports an error, so it is TRUE when the buddy could not be read.
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
      return u->pos;
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(hwnd, u, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETBASE: {
      // An unsupported base changes nothing and returns 0; otherwise the former base is returned.
      if (wParam != 10 && wParam != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wParam);
      ShowInBuddy(hwnd, u);
      return old;
    }
    case UDM_GETBASE:
      return u->base;
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lParam);
      if (!a || !wParam) return FALSE;
      u->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      if (auto* a = reinterpret_cast<UDACCEL*>(lParam)) {
        // Copies no more than the caller has room for, yet returns the full count, so a caller can
        // ask for the size first.
        size_t n = std::min<size_t>(wParam, u->accel.size());
        std::copy_n(u->accel.begin(), n, a);
      }
      return static_cast<LRESULT>(u->accel.size());
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// The constructor of the global object registers the window class during static initialization,
// before a window of this class can be created.
struct Registrar {
  Registrar() { user::RegisterControl(UPDOWN_CLASSA, UpDownProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
} g_registrar;

}  // namespace
