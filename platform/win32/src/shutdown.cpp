// The process token's privileges, the machine's reboot, and device control.
#include "win32/shutdown.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "win32/device_io.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/process.h"
#include "win32/services.h"
#include "win32/crt.h"

namespace {

// Lets a program reboot the machine by the steps Windows asks for: open the process token with
// adjust access, look up the shutdown privilege's number, enable it through the token, then
// request the reboot. The enabled state is one atomic flag for the whole process, set through the
// token calls and checked by the last step before it calls Reboot.
constexpr DWORD kShutdownLuid = 19;  // Windows' number for SeShutdownPrivilege

class Token final : public w32::KernelObject {
 public:
  explicit Token(DWORD access) : access(access) {}
  const DWORD access;
};

// Whether a token of this process has the shutdown privilege enabled (one token per
// process, as its privileges are).
std::atomic<bool> g_shutdownEnabled{false};

}  // namespace

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (!token || process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = w32::NewHandle(std::make_shared<Token>(access));
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid) {
  if (system && *system) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!name || !luid || _stricmp(name, SE_SHUTDOWN_NAME) != 0) {
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
  }
  luid->LowPart = kShutdownLuid;
  luid->HighPart = 0;
  return TRUE;
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD, PTOKEN_PRIVILEGES,
                                  PDWORD) {
  auto t = w32::LookupHandle<Token>(token);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The access asked for at open is only recorded in the token; it takes effect here, so a token
  // opened without the adjust right is refused now.
  if (!(t->access & TOKEN_ADJUST_PRIVILEGES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (disableAll) {
    g_shutdownEnabled = false;
  } else if (state) {
    for (DWORD i = 0; i < state->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& p = state->Privileges[i];
      if (p.Luid.LowPart != kShutdownLuid || p.Luid.HighPart != 0) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
      }
      g_shutdownEnabled = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
  }
  // Success clears the last error too, because on Windows callers check GetLastError after a TRUE
  // result to learn whether every privilege was assigned.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI ExitWindowsEx(UINT flags, DWORD) {
  // EWX_FORCE is masked off first, so a reboot request passes with or without it; a different
  // action or an extra flag fails.
  if ((flags & ~UINT(EWX_FORCE)) != EWX_REBOOT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!g_shutdownEnabled) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  w32::Reboot();
  return TRUE;
}
