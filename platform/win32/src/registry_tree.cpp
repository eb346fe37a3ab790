// Deleting a key tree, depth first.
#include "win32/registry_tree.h"

#include "win32/error.h"
#include "win32/registry.h"

LONG WINAPI SHDeleteKeyA(HKEY hkey, LPCSTR pszSubKey) {
  if (!pszSubKey || !pszSubKey[0]) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(hkey, pszSubKey, 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) return rc;
  char sub[260];
  for (;;) {
    DWORD length = sizeof sub;
    // Index 0 is asked for on each turn because the recursive call has just deleted the subkey
    // found there, so the next one takes its place; counting upward would skip subkeys.
    if (RegEnumKeyExA(key, 0, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if ((rc = SHDeleteKeyA(key, sub)) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? RegDeleteKeyA(hkey, pszSubKey) : rc;
}
