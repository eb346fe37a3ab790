// INI files ("private profiles"): sections and keys matched case-insensitively, values
// trimmed and unquoted on reading. The file is read afresh on every call; a write
// changes only the line concerned and saves through the lock-and-rename helper, so every
// other line (comments, blank lines, line ends) stays as it was. A file name without a
// folder names a file in the Windows directory (C:\WINDOWS), as on Windows.
#pragma once

#include "win32/types.h"

KRT_BEGIN_EXPORTS

// With lpAppName null: the section names; with lpKeyName null: the section's key names;
// each followed by a NUL, the list by another. Returns the characters copied, without
// the final NUL (nSize - 1 for a truncated string, nSize - 2 for a truncated list).
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName);
// The value read as a decimal number; nDefault when the key is missing or empty.
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// Sets a key; a null lpString deletes the key, a null lpKeyName the whole section.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);

KRT_END_EXPORTS

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA
