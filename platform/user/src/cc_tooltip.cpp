// The "tooltips_class32" class: a small popup that shows a tool's text when the mouse
// rests on the tool (a window, TTF_IDISHWND, or a rectangle of one) for the initial
// delay, on the one clock, and hides it again after the pop-up delay, when the mouse
// leaves the tool or presses a button. It learns of the mouse from TTM_RELAYEVENT or,
// with TTF_SUBCLASS, by subclassing the tool's window. Texts are the tool's own, a
// string resource, or asked of the tool's window with TTN_GETDISPINFO
// (LPSTR_TEXTCALLBACK). TTM_ACTIVATE turns all of it off and on.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/cc_tooltip.h"
#include "user/resource.h"

namespace {

using user::StateOf;
using user::StyleOf;

// Both timers belong to the tooltip's own window. Setting one that is already running replaces it,
// so its delay starts again.
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kMargin = 2;
// Properties put on a subclassed window: the tooltip's handle and the window procedure to pass
// messages on to. SubclassProc has no object of its own and finds both through them.
constexpr const char* kTipProp = "KrtToolTip";
constexpr const char* kProcProp = "KrtToolTipProc";

// A tool is identified by hwnd and id together. Its text comes from one of three places, tried in
// this order: the callback, a non-zero resource id, then the stored string.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;  // the window that holds the tool (and gets TTN_ notifications)
  UINT_PTR id = 0;      // the tool's window with TTF_IDISHWND
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::string text;
  bool callback = false;
  UINT_PTR resource = 0;  // a string id in hinst
  LPARAM param = 0;
};

struct ToolTip {
  std::vector<Tool> tools;
  bool active = true;
  // An index into tools, or -1 for none. Hide leaves it as it is, so callers reset it themselves,
  // and deleting a tool has to adjust it.
  int current = -1;  // the tool the mouse rests on
  bool shown = false;
  // Filled when the popup is shown and read by Paint, so repainting never has to ask the tool's
  // window again.
  std::string shownText;
  UINT initialMs = 500;
  UINT popMs = 5000;
  UINT reshowMs = 100;
};

user::SpyTexts g_spy;

// With two tools, active and nothing on screen, the text is "tools=2 active=1"; the shown part is
// added only while the popup is up.
void UpdateSpy(HWND hwnd, const ToolTip* t) {
  std::string s = "tools=" + std::to_string(t->tools.size()) + " active=" + (t->active ? "1" : "0");
  if (t->shown) s += " shown=" + user::SpyQuote(t->shownText);
  g_spy.Set(hwnd, s);
}

HWND ToolWindow(const Tool& tool) {
  return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

bool SameTool(const Tool& tool, HWND hwnd, UINT_PTR id) { return tool.hwnd == hwnd && tool.id == id; }

int FindTool(const ToolTip* t, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < t->tools.size(); ++i)
    if (SameTool(t->tools[i], hwnd, id)) return static_cast<int>(i);
  return -1;
}

// The tool under a point of a window's client area, or -1.
int ToolAt(const ToolTip* t, HWND window, POINT client) {
  // The first match wins, so where rectangles overlap the tool added earlier is the one found.
  for (size_t i = 0; i < t->tools.size(); ++i) {
    const Tool& tool = t->tools[i];
    // Such a tool covers its whole window, and its rectangle is not looked at.
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == window) return static_cast<int>(i);
    } else if (tool.hwnd == window && PtInRect(&tool.rect, client)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CopyIn(const TOOLINFOA* ti, Tool& tool) {
  tool.flags = ti->uFlags;
  tool.hwnd = ti->hwnd;
  tool.id = ti->uId;
  tool.rect = ti->rect;
  tool.hinst = ti->hinst;
  // The callback marker is a special pointer value, not a string, so it has to be recognised
  // before anything reads through the pointer.
  tool.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
  tool.resource = 0;
  tool.text.clear();
  if (!tool.callback && ti->lpszText) {
    // A pointer value that fits in 16 bits is a string id, which must not be read as an address.
    if (IS_INTRESOURCE(ti->lpszText))
      tool.resource = reinterpret_cast<UINT_PTR>(ti->lpszText);
    else
      tool.text = ti->lpszText;
  }
  // The shorter, older structure ends before lParam, so the field is read only when the caller's
  // size says there is more. Otherwise param keeps its value.
  if (ti->cbSize > TTTOOLINFOA_V1_SIZE) tool.param = ti->lParam;
}

std::string ResourceText(HINSTANCE hinst, UINT_PTR id) {
  char buf[512] = {};
  // Returns the length copied, at most 511 here, or 0 when there is no such string. The result is
  // then empty, and Show puts up no popup for an empty text.
  int n = LoadStringA(hinst, static_cast<UINT>(id), buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

// The text to show for a tool, asking its window when the tool says so.
std::string TextOf(HWND hwnd, Tool& tool) {
  if (!tool.callback) return tool.resource ? ResourceText(tool.hinst, tool.resource) : tool.text;
  // Starts zeroed, so a window that does not answer leaves szText empty and the tool counts as
  // having no text.
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = hwnd;
  info.hdr.idFrom = tool.id;
  info.hdr.code = TTN_GETDISPINFOA;
  info.hinst = tool.hinst;
  info.uFlags = tool.flags;
  info.lParam = tool.param;
  if (tool.hwnd) SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  std::string text;
  // The window may answer with a string id in info.hinst, a pointer to its own text, or the szText
  // buffer, which is read only up to its size in case it has no terminator.
  if (info.lpszText && IS_INTRESOURCE(info.lpszText))
    text = ResourceText(info.hinst, reinterpret_cast<UINT_PTR>(info.lpszText));
  else if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA)
    text = info.lpszText;
  else
    text.assign(info.szText, ::strnlen(info.szText, sizeof info.szText));
  // The window asks for its answer to be kept. With callback off, and resource already 0 for a
  // callback tool, later calls return the stored text without a notification.
  if (info.uFlags & TTF_DI_SETITEM) {
    tool.callback = false;
    tool.text = text;
  }
  return text;
}

void Notify(HWND hwnd, const Tool& tool, UINT code) {
  NMHDR hdr{hwnd, tool.id, code};
  if (tool.hwnd) SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr));
}

// Also used when nothing is shown: it then only stops the timers, which cancels a popup still
// waiting for its delay.
void Hide(HWND hwnd, ToolTip* t) {
  KillTimer(hwnd, kInitialTimer);
  KillTimer(hwnd, kPopTimer);
  if (t->shown) {
    // Cleared before the window is hidden and the tool notified, so a Hide that comes back in
    // during those calls does not send TTN_POP twice.
    t->shown = false;
    ShowWindow(hwnd, SW_HIDE);
    if (t->current >= 0 && static_cast<size_t>(t->current) < t->tools.size())
      Notify(hwnd, t->tools[static_cast<size_t>(t->current)], TTN_POP);
    UpdateSpy(hwnd, t);
  }
}

void Show(HWND hwnd, ToolTip* t) {
  if (t->current < 0 || static_cast<size_t>(t->current) >= t->tools.size()) return;
  Tool& tool = t->tools[static_cast<size_t>(t->current)];
  HWND window = ToolWindow(tool);
  // Without TTS_ALWAYSTIP the popup appears only if the tool's top-level window is the active one.
  if (!(StyleOf(hwnd) & TTS_ALWAYSTIP) && window && GetActiveWindow() != GetAncestor(window, GA_ROOT)) return;
  std::string text = TextOf(hwnd, tool);
  // No text means no popup: no TTN_SHOW is sent and the pop-up timer is not started.
  if (text.empty()) return;
  t->shownText = text;
  HDC dc = GetDC(hwnd);
  RECT size{0, 0, 0, 0};
  {
    // The inner block ends the font scope before the device context it works on is released.
    user::cc::FontScope font(hwnd, dc);
    // DT_CALCRECT draws nothing and only writes the text's extent to size. The single-line and
    // no-prefix flags match those in Paint, so the measured text is the drawn text.
    DrawTextA(dc, text.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  }
  ReleaseDC(hwnd, dc);
  POINT at;
  GetCursorPos(&at);
  // Room for the margin and a one-pixel border on both sides: a text of 60 by 13 gives a window of
  // 66 by 19.
  int w = size.right + 2 * kMargin + 2, h = size.bottom + 2 * kMargin + 2;
  Notify(hwnd, tool, TTN_SHOW);
  // Placed 20 pixels below the pointer's position and shown without activation, so the user's
  // window keeps the focus.
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y + 20, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  t->shown = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kPopTimer, t->popMs, nullptr);
  UpdateSpy(hwnd, t);
}

// The mouse, seen by the tool's window.
void Relay(HWND hwnd, ToolTip* t, const MSG& m) {
  if (!t->active) return;
  switch (m.message) {
    case WM_MOUSEMOVE: {
      // Relative to m.hwnd, the window ToolAt compares with. The macros keep the sign, which
      // matters when a captured mouse is left of or above the window.
      POINT client{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      int tool = ToolAt(t, m.hwnd, client);
      // Nothing changes while the popup is up for this tool, or while the mouse stays off all
      // tools. On the same tool before the popup is up, the code goes on and restarts the delay:
      // with 500 ms, moves at 0 and 300 ms bring the popup at 800 ms.
      if (tool == t->current && (t->shown || tool < 0)) return;
      // Read before Hide clears it. Moving straight from a visible popup to another tool uses the
      // shorter reshow delay, 100 ms instead of 500 by default.
      bool wasShown = t->shown;
      Hide(hwnd, t);
      // Changed only after Hide, which sends TTN_POP to the tool that current still names.
      t->current = tool;
      if (tool >= 0) SetTimer(hwnd, kInitialTimer, wasShown ? t->reshowMs : t->initialMs, nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSELEAVE:
      Hide(hwnd, t);
      // A button press keeps the current tool, while leaving the window forgets it.
      if (m.message == WM_MOUSELEAVE) t->current = -1;
      return;
    default:
      return;
  }
}

LRESULT CALLBACK SubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto tip = static_cast<HWND>(GetPropA(window, kTipProp));
  auto next = reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(GetPropA(window, kProcProp)));
  // WM_MOUSELEAVE lies outside the WM_MOUSEFIRST to WM_MOUSELAST range and needs its own test.
  if (tip && ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE)) {
    MSG m{window, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    GetCursorPos(&m.pt);
    // SendMessage returns only after the tooltip has handled the event, so a message on the stack
    // is enough. The window's own procedure gets the message afterwards.
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // The last message a window receives. The old procedure is put back and the properties removed
  // here; next was read above, so the message can still be passed on.
  if (msg == WM_NCDESTROY && next) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
    RemovePropA(window, kTipProp);
    RemovePropA(window, kProcProp);
  }
  return next ? CallWindowProcA(next, window, msg, wParam, lParam) : DefWindowProcA(window, msg, wParam, lParam);
}

void Subclass(HWND hwnd, HWND window) {
  // A window that already carries the property is left alone. Subclassing it again would store
  // SubclassProc as its own next procedure, and each message would then call itself without end.
  if (!window || !IsWindow(window) || GetPropA(window, kTipProp)) return;
  SetPropA(window, kTipProp, hwnd);
  LONG_PTR prev = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
  SetPropA(window, kProcProp, reinterpret_cast<HANDLE>(prev));
}

// Call this after the tool has left the list; a tool still listed with TTF_SUBCLASS for this
// window keeps the subclass in place.
void Unsubclass(HWND hwnd, const ToolTip* t, HWND window) {
  if (!window || !IsWindow(window) || GetPropA(window, kTipProp) != hwnd) return;
  for (const Tool& tool : t->tools)
    if ((tool.flags & TTF_SUBCLASS) && ToolWindow(tool) == window) return;  // still in use
  auto next = reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(GetPropA(window, kProcProp)));
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == SubclassProc && next)
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
  RemovePropA(window, kTipProp);
  RemovePropA(window, kProcProp);
}

void Paint(HWND hwnd, HDC dc, const ToolTip* t) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
  user::cc::FontScope font(hwnd, dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  // Takes off the same margin that Show added around the measured text.
  InflateRect(&rc, -kMargin, -kMargin);
  DrawTextA(dc, t->shownText.c_str(), -1, &rc, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_VCENTER);
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Always a popup with a border, never in the taskbar's sense a window of its own.
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((StyleOf(hwnd) & ~WS_CHILD) | WS_POPUP | WS_BORDER));
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    // The state lives in the window's extra bytes from here until WM_NCDESTROY frees it. Messages
    // outside that span find none and go to the default procedure.
    auto* t = new ToolTip;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
    UpdateSpy(hwnd, t);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  ToolTip* t = StateOf<ToolTip>(hwnd);
  if (!t) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY: {
      // Lets go of every window it subclassed.
      std::vector<HWND> windows;
      // The windows are collected before the list is cleared, because Unsubclass keeps any window
      // a listed tool still uses. A window collected twice is skipped the second time, its
      // property being gone.
      for (const Tool& tool : t->tools) windows.push_back(ToolWindow(tool));
      t->tools.clear();
      for (HWND window : windows) Unsubclass(hwnd, t, window);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      g_spy.Erase(hwnd);
      user::FreeState(hwnd, t);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      // Lets the mouse through to the window below, so a popup under the pointer does not take the
      // mouse from the tool.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, t); });
    case WM_TIMER:
      if (wParam == kInitialTimer) {
        // Window timers repeat, and this one must fire only once per rest.
        KillTimer(hwnd, kInitialTimer);
        if (t->active) Show(hwnd, t);
        return 0;
      }
      if (wParam == kPopTimer) {
        Hide(hwnd, t);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case TTM_ACTIVATE:
      t->active = wParam != 0;
      if (!t->active) {
        Hide(hwnd, t);
        t->current = -1;
      }
      UpdateSpy(hwnd, t);
      return 0;
    case TTM_ADDTOOLA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return FALSE;
      Tool tool;
      CopyIn(ti, tool);
      // Adding a tool with a known window and id replaces the old entry and does not add a second
      // one.
      int at = FindTool(t, tool.hwnd, tool.id);
      if (at >= 0)
        t->tools[static_cast<size_t>(at)] = tool;
      else
        t->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS) Subclass(hwnd, ToolWindow(tool));
      UpdateSpy(hwnd, t);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!ti) return 0;
      int at = FindTool(t, ti->hwnd, ti->uId);
      if (at < 0) return 0;
      // Keeps current on the same tool as the list closes up: with current at 2, deleting tool 0
      // makes it 1. Deleting the current tool first hides its popup, while the entry still exists
      // for TTN_POP.
      if (at == t->current) {
        Hide(hwnd, t);
        t->current = -1;
      } else if (at < t->current) {
        --t->current;
      }
      // Read before the erase, since the entry is gone by the time Unsubclass needs the window.
      HWND window = ToolWindow(t->tools[static_cast<size_t>(at)]);
      t->tools.erase(t->tools.begin() + at);
      Unsubclass(hwnd, t, window);
      UpdateSpy(hwnd, t);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(t->tools.size());
    case TTM_GETTOOLINFOA:
    case TTM_SETTOOLINFOA:
    case TTM_NEWTOOLRECTA:
    case TTM_UPDATETIPTEXTA:
    case TTM_GETTEXTA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      if (!ti) return FALSE;
      int at = FindTool(t, ti->hwnd, ti->uId);
      if (at < 0) return FALSE;
      Tool& tool = t->tools[static_cast<size_t>(at)];
      if (msg == TTM_GETTOOLINFOA) {
        ti->uFlags = tool.flags;
        ti->rect = tool.rect;
        ti->hinst = tool.hinst;
        if (ti->cbSize > TTTOOLINFOA_V1_SIZE) ti->lParam = tool.param;
        return TRUE;
      }
      if (msg == TTM_GETTEXTA) {
        if (ti->lpszText && !tool.callback) {
          std::string text = tool.resource ? ResourceText(tool.hinst, tool.resource) : tool.text;
          std::memcpy(ti->lpszText, text.c_str(), text.size() + 1);
        }
        return TRUE;
      }
      if (msg == TTM_NEWTOOLRECTA) {
        tool.rect = ti->rect;
        return 0;
      }
      if (msg == TTM_UPDATETIPTEXTA) {
        // Changes only the text and its hinst. The stored flags and rectangle are written over the
        // caller's before CopyIn, and param is put back after it; window and id already match, as
        // FindTool found the tool by them.
        Tool updated = tool;
        TOOLINFOA copy = *ti;
        copy.uFlags = tool.flags;
        copy.rect = tool.rect;
        CopyIn(&copy, updated);
        updated.param = tool.param;
        tool = updated;
      } else {
        CopyIn(ti, tool);
      }
      // A popup already on screen takes the new text at once, which for a callback tool means
      // asking its window again.
      if (at == t->current && t->shown) {
        t->shownText = TextOf(hwnd, tool);
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateSpy(hwnd, t);
      }
      return 0;
    }
    case TTM_RELAYEVENT:
      if (auto* m = reinterpret_cast<const MSG*>(lParam)) Relay(hwnd, t, *m);
      return 0;
    case TTM_POP:
      Hide(hwnd, t);
      return 0;
    case TTM_SETDELAYTIME: {
      // Read as a signed 16-bit number, so that -1 can ask for the default.
      int ms = static_cast<SHORT>(LOWORD(lParam));
      switch (wParam) {
        // Derives all three delays from one: 200 gives 200 ms initial, 2000 ms pop-up and 40 ms
        // reshow. A negative value gives 500, 5000 and 100, the same as the defaults.
        case TTDT_AUTOMATIC:
          t->initialMs = ms < 0 ? 500 : static_cast<UINT>(ms);
          t->popMs = t->initialMs * 10;
          t->reshowMs = t->initialMs / 5;
          break;
        case TTDT_INITIAL: t->initialMs = ms < 0 ? 500 : static_cast<UINT>(ms); break;
        case TTDT_AUTOPOP: t->popMs = ms < 0 ? 5000 : static_cast<UINT>(ms); break;
        case TTDT_RESHOW: t->reshowMs = ms < 0 ? 100 : static_cast<UINT>(ms); break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_INITIAL: return t->initialMs;
        case TTDT_AUTOPOP: return t->popMs;
        case TTDT_RESHOW: return t->reshowMs;
        default: return 0;
      }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// The static object registers the window class while the program's globals are being initialised,
// before any window needs it.
struct Registrar {
  Registrar() { user::RegisterControl(TOOLTIPS_CLASSA, ToolTipProc, CS_DBLCLKS | CS_SAVEBITS); }
} g_registrar;

}  // namespace
