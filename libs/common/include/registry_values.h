// Reading registry values as the suite's tools check them: a value counts only with the
// expected type and a size that fits, and a text only with its terminator.
#pragma once

#include <windows.h>

namespace regval {

// A REG_DWORD of exactly four bytes.
bool QueryDword(HKEY key, const char* name, DWORD& out);
// A REG_SZ that fits a buffer of `size` bytes with its terminator; otherwise false and an
// empty buffer.
bool QueryString(HKEY key, const char* name, char* buffer, DWORD size);
// Whether a key or value name begins with `prefix`, letter case ignored.
bool NameBeginsWith(const char* name, const char* prefix);

}  // namespace regval
