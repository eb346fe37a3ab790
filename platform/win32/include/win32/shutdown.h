// The machine's shutdown: the process token's privileges and ExitWindowsEx. A reboot is the
// simulated machine's (its services stopped, its DOS devices cleared, its auto-start
// services started again), never the host's; the processes go on.
#pragma once

#include "win32/types.h"

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

#define TOKEN_QUERY 0x0008
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define SE_PRIVILEGE_ENABLED 0x00000002
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#define ERROR_PRIVILEGE_NOT_HELD 1314L

#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008

KRT_BEGIN_EXPORTS

// The calling process's token (a handle CloseHandle closes); access must include
// TOKEN_ADJUST_PRIVILEGES to change it.
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// Knows SE_SHUTDOWN_NAME only (ERROR_NO_SUCH_PRIVILEGE for another name); a system name
// other than this machine's fails.
BOOL WINAPI LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid);
// Enables or disables the listed privileges in the token.
BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length,
                                  PTOKEN_PRIVILEGES previous, PDWORD returnLength);
// EWX_REBOOT reboots the machine when a token of this process holds the shutdown privilege
// enabled (else ERROR_PRIVILEGE_NOT_HELD); every other kind fails with
// ERROR_INVALID_PARAMETER.
BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason);

KRT_END_EXPORTS

#define LookupPrivilegeValue LookupPrivilegeValueA
