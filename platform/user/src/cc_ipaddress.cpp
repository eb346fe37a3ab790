// The "SysIPAddress32" class: four number fields (child Edit controls of three digits)
// between dots. Typing moves on to the next field after a third digit or at a '.', and
// back at a Backspace or Left key at a field's start (forward with Right at its end).
// Leaving a field that holds a number tells the parent with IPN_FIELDCHANGED (it may
// change the value) and keeps it inside the field's range. Changes of any field reach
// the parent as EN_CHANGE from the control itself, and EN_SETFOCUS/EN_KILLFOCUS when the
// focus enters or leaves the control.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cc_common.h"
#include "user/cc_ipaddress.h"
#include "user/controls.h"

namespace {

using user::StateOf;
using user::StyleOf;

constexpr int kFields = 4;

struct Field {
  HWND edit = nullptr;
  int low = 0;
  int high = 255;
};

struct IpAddress {
  std::array<Field, kFields> fields;
  WNDPROC editProc = nullptr;  // the Edit class's procedure the fields were subclassed from
  bool focused = false;        // the focus is on one of the fields
};

user::SpyTexts g_spy;

// The number a field holds, or -1 when it is blank.
int FieldValue(HWND edit) {
  char buf[8] = {};
  GetWindowTextA(edit, buf, sizeof buf);
  if (!buf[0]) return -1;
  return std::atoi(buf);
}

void UpdateSpy(HWND hwnd, const IpAddress* ip) {
  std::string text = "address=";
  for (int i = 0; i < kFields; ++i) {
    if (i) text += '.';
    int v = ip->fields[static_cast<size_t>(i)].edit ? FieldValue(ip->fields[static_cast<size_t>(i)].edit) : -1;
    if (v >= 0) text += std::to_string(v);
  }
  g_spy.Set(hwnd, text);
}

int FieldOf(const IpAddress* ip, HWND edit) {
  for (int i = 0; i < kFields; ++i)
    if (ip->fields[static_cast<size_t>(i)].edit == edit) return i;
  return -1;
}

void SetFieldText(HWND edit, int value) {
  char buf[16] = "";
  if (value >= 0) std::snprintf(buf, sizeof buf, "%d", value);
  SetWindowTextA(edit, buf);
}

// The field's number, offered to the parent and then kept in range, when it holds one.
void Constrain(HWND hwnd, IpAddress* ip, int index) {
  Field& f = ip->fields[static_cast<size_t>(index)];
  int value = FieldValue(f.edit);
  if (value < 0) return;
  NMIPADDRESS nm{};
  nm.iField = index;
  nm.iValue = value;
  user::cc::Notify(hwnd, IPN_FIELDCHANGED, &nm.hdr);
  int kept = std::clamp(nm.iValue, f.low, f.high);
  if (kept != value) SetFieldText(f.edit, kept);
}

// Moves the focus to a field with its caret at `caret` (-1: the whole text selected).
void GoTo(IpAddress* ip, int index, int caret) {
  if (index < 0 || index >= kFields) return;
  HWND edit = ip->fields[static_cast<size_t>(index)].edit;
  SetFocus(edit);
  if (caret < 0)
    SendMessageA(edit, EM_SETSEL, 0, -1);
  else
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(caret), caret);
}

// The fields' procedure: digits and the moves between fields; the rest is the Edit's.
LRESULT CALLBACK FieldProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetParent(edit);
  IpAddress* ip = hwnd ? StateOf<IpAddress>(hwnd) : nullptr;
  if (!ip || !ip->editProc) return DefWindowProcA(edit, msg, wParam, lParam);
  WNDPROC base = ip->editProc;
  int index = FieldOf(ip, edit);
  auto selection = [&](DWORD& from, DWORD& to) {
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  };
  switch (msg) {
    case WM_CHAR: {
      char c = static_cast<char>(wParam);
      if (c >= '0' && c <= '9') {
        LRESULT r = CallWindowProcA(base, edit, msg, wParam, lParam);
        DWORD from = 0, to = 0;
        selection(from, to);
        if (GetWindowTextLengthA(edit) >= 3 && from == to && from == 3 && index < kFields - 1) GoTo(ip, index + 1, -1);
        return r;
      }
      if (c == '.' || c == ' ') {
        DWORD from = 0, to = 0;
        selection(from, to);
        if (GetWindowTextLengthA(edit) > 0 && index < kFields - 1) GoTo(ip, index + 1, -1);
        return 0;
      }
      if (c == '\b') {
        DWORD from = 0, to = 0;
        selection(from, to);
        if (from == 0 && to == 0 && index > 0) {
          GoTo(ip, index - 1, GetWindowTextLengthA(ip->fields[static_cast<size_t>(index - 1)].edit));
          return 0;
        }
        return CallWindowProcA(base, edit, msg, wParam, lParam);
      }
      if (static_cast<unsigned char>(c) < 0x20) return CallWindowProcA(base, edit, msg, wParam, lParam);
      MessageBeep(MB_OK);
      return 0;  // nothing but digits goes into a field
    }
    case WM_KEYDOWN: {
      DWORD from = 0, to = 0;
      selection(from, to);
      int length = GetWindowTextLengthA(edit);
      if (wParam == VK_LEFT && from == 0 && to == 0 && index > 0) {
        GoTo(ip, index - 1, GetWindowTextLengthA(ip->fields[static_cast<size_t>(index - 1)].edit));
        return 0;
      }
      if (wParam == VK_RIGHT && from == to && static_cast<int>(to) == length && index < kFields - 1) {
        GoTo(ip, index + 1, 0);
        return 0;
      }
      return CallWindowProcA(base, edit, msg, wParam, lParam);
    }
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcA(base, edit, msg, wParam, lParam);
      if (index >= 0) Constrain(hwnd, ip, index);
      HWND to = reinterpret_cast<HWND>(wParam);
      if (ip->focused && (!to || GetParent(to) != hwnd)) {
        ip->focused = false;
        user::Command(hwnd, EN_KILLFOCUS);
      }
      return r;
    }
    case WM_SETFOCUS: {
      LRESULT r = CallWindowProcA(base, edit, msg, wParam, lParam);
      if (!ip->focused) {
        ip->focused = true;
        user::Command(hwnd, EN_SETFOCUS);
      }
      return r;
    }
    default:
      return CallWindowProcA(base, edit, msg, wParam, lParam);
  }
}

// Lays the fields out evenly, a dot's width between them.
void Layout(HWND hwnd, IpAddress* ip) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HDC dc = GetDC(hwnd);
  SIZE dot{4, 0};
  {
    user::cc::FontScope font(hwnd, dc);
    GetTextExtentPoint32A(dc, ".", 1, &dot);
  }
  ReleaseDC(hwnd, dc);
  int width = std::max((static_cast<int>(rc.right) - 3 * static_cast<int>(dot.cx)) / kFields, 1);
  for (int i = 0; i < kFields; ++i) {
    int x = i * (width + static_cast<int>(dot.cx));
    if (HWND e = ip->fields[static_cast<size_t>(i)].edit)
      SetWindowPos(e, nullptr, x, 0, width, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Paint(HWND hwnd, HDC dc, const IpAddress* ip) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  FillRect(dc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE));
  user::cc::FontScope font(hwnd, dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  for (int i = 0; i + 1 < kFields; ++i) {
    RECT a, b;
    GetWindowRect(ip->fields[static_cast<size_t>(i)].edit, &a);
    GetWindowRect(ip->fields[static_cast<size_t>(i + 1)].edit, &b);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&a), 2);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&b), 2);
    RECT gap{a.right, rc.top, b.left, rc.bottom};
    DrawTextA(dc, ".", 1, &gap, DT_SINGLELINE | DT_CENTER | DT_BOTTOM | DT_NOPREFIX);
  }
}

LRESULT CALLBACK IpAddressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new IpAddress));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  IpAddress* ip = StateOf<IpAddress>(hwnd);
  if (!ip) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: {
      for (int i = 0; i < kFields; ++i) {
        HWND e = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_CENTER, 0, 0, 0, 0, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(i)), nullptr, nullptr);
        if (!e) return -1;
        SendMessageA(e, EM_LIMITTEXT, 3, 0);
        LONG_PTR base = SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc));
        ip->editProc = reinterpret_cast<WNDPROC>(base);
        ip->fields[static_cast<size_t>(i)].edit = e;
      }
      Layout(hwnd, ip);
      UpdateSpy(hwnd, ip);
      return 0;
    }
    case WM_NCDESTROY:
      g_spy.Erase(hwnd);
      user::FreeState(hwnd, ip);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
      Layout(hwnd, ip);
      return 0;
    case WM_SETFONT:
      for (Field& f : ip->fields)
        if (f.edit) SendMessageA(f.edit, WM_SETFONT, wParam, lParam);
      Layout(hwnd, ip);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ENABLE:
      for (Field& f : ip->fields)
        if (f.edit) EnableWindow(f.edit, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      if (ip->fields[0].edit) GoTo(ip, 0, -1);
      return 0;
    case WM_LBUTTONDOWN:
      GoTo(ip, 0, -1);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, ip); });
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE && FieldOf(ip, reinterpret_cast<HWND>(lParam)) >= 0) {
        UpdateSpy(hwnd, ip);
        user::Command(hwnd, EN_CHANGE);
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // The fields take their colours from the control's own parent.
      if (HWND parent = GetParent(hwnd)) return SendMessageA(parent, msg, wParam, reinterpret_cast<LPARAM>(hwnd));
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case IPM_SETADDRESS: {
      DWORD a = static_cast<DWORD>(lParam);
      for (int i = 0; i < kFields; ++i) {
        Field& f = ip->fields[static_cast<size_t>(i)];
        int value = static_cast<int>((a >> (8 * (3 - i))) & 0xFF);
        SetFieldText(f.edit, std::clamp(value, f.low, f.high));
      }
      UpdateSpy(hwnd, ip);
      return TRUE;
    }
    case IPM_GETADDRESS: {
      DWORD a = 0;
      int filled = 0;
      for (int i = 0; i < kFields; ++i) {
        int v = FieldValue(ip->fields[static_cast<size_t>(i)].edit);
        if (v >= 0) {
          ++filled;
          a |= static_cast<DWORD>(v & 0xFF) << (8 * (3 - i));
        }
      }
      if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = a;
      return filled;
    }
    case IPM_CLEARADDRESS:
      for (Field& f : ip->fields) SetWindowTextA(f.edit, "");
      UpdateSpy(hwnd, ip);
      return 0;
    case IPM_ISBLANK:
      for (Field& f : ip->fields)
        if (FieldValue(f.edit) >= 0) return FALSE;
      return TRUE;
    case IPM_SETRANGE: {
      if (wParam >= kFields) return FALSE;
      Field& f = ip->fields[wParam];
      f.low = LOBYTE(LOWORD(lParam));
      f.high = HIBYTE(LOWORD(lParam));
      return TRUE;
    }
    case IPM_SETFOCUS: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= kFields) {
        // The first blank field, or the first field when none is blank.
        index = 0;
        for (int i = 0; i < kFields; ++i)
          if (FieldValue(ip->fields[static_cast<size_t>(i)].edit) < 0) {
            index = i;
            break;
          }
      }
      GoTo(ip, index, -1);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  Registrar() { user::RegisterControl(WC_IPADDRESSA, IpAddressProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
} g_registrar;

}  // namespace
