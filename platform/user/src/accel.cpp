// TranslateAccelerator: keys of an accelerator table become WM_COMMAND (HIWORD 1) or, for
// system commands, WM_SYSCOMMAND, sent to the window.
#include <vector>

#include "user/dialog_menus.h"
#include "win32/error.h"

namespace {

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool Matches(const ACCEL& a, const MSG& m) {
  bool alt = Down(VK_MENU);
  if (a.fVirt & FVIRTKEY) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    if (a.key != (m.wParam & 0xFFFF)) return false;
    return ((a.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) && ((a.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) &&
           ((a.fVirt & FALT) != 0) == alt;
  }
  if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  if (a.key != (m.wParam & 0xFFFF)) return false;
  return ((a.fVirt & FALT) != 0) == (m.message == WM_SYSCHAR);
}

bool IsSystemCommand(WORD cmd) { return cmd >= SC_SIZE && cmd <= SC_CONTEXTHELP; }

}  // namespace

int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL accel, LPMSG msg) {
  if (!hwnd || !msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = CopyAcceleratorTableA(accel, nullptr, 0);
  if (n <= 0) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  std::vector<ACCEL> table(static_cast<size_t>(n));
  CopyAcceleratorTableA(accel, table.data(), n);
  for (const ACCEL& a : table) {
    if (!Matches(a, *msg)) continue;
    if (IsSystemCommand(a.cmd)) {
      SendMessageA(hwnd, WM_SYSCOMMAND, a.cmd, 0);
      return 1;
    }
    // As with a menu choice, the window first prepares its menu; a disabled item's
    // accelerator is eaten without a command, and so is one of a disabled window.
    HMENU menu = GetMenu(hwnd);
    if (menu && !IsIconic(hwnd) && !GetCapture()) SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (!IsWindowEnabled(hwnd)) return 1;
    if (menu) {
      UINT state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
      if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 1;
    }
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}
