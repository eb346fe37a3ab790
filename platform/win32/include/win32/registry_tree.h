// Deleting a registry key with everything below it (the shell's helper; RegDeleteKey
// refuses a key that has subkeys, as on NT).
#pragma once

#include "win32/types.h"

KRT_BEGIN_EXPORTS

// Deletes pszSubKey of hkey and all its subkeys and values; ERROR_FILE_NOT_FOUND when it
// is missing.
LONG WINAPI SHDeleteKeyA(HKEY hkey, LPCSTR pszSubKey);

KRT_END_EXPORTS

#define SHDeleteKey SHDeleteKeyA
