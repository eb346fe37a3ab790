// Reading registry values as the suite's tools check them: a value counts only with the
// expected type and a size that fits, and a text only with its terminator.
#pragma once

#include <windows.h>

#include <string>

namespace regval {

// A REG_DWORD of exactly four bytes.
bool QueryDword(HKEY key, const char* name, DWORD& out);
// A REG_SZ that fits a buffer of `size` bytes with its terminator; otherwise false and an
// empty buffer.
bool QueryString(HKEY key, const char* name, char* buffer, DWORD size);
// Whether a key or value name begins with `prefix`, letter case ignored.
bool NameBeginsWith(const char* name, const char* prefix);

// Calls visit(name) for each subkey of `key` whose name begins with `prefix` (any case)
// and has at most `maxName` characters, in enumeration order, until visit returns false or
// the enumeration ends.
template <class Visit>
void ForEachSubkey(HKEY key, const char* prefix, DWORD maxName, Visit visit) {
  std::string name(maxName + 1, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD length = maxName + 1;
    const LONG rc = ::RegEnumKeyExA(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) return;
    if (NameBeginsWith(name.c_str(), prefix) && !visit(name.c_str())) return;
  }
}

}  // namespace regval
