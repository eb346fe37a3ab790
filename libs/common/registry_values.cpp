// Checked registry values.
#include "registry_values.h"

#include <cstring>

namespace regval {

// Reads registry values and accepts them only after checking type and size; out changes only on
// success, while a refused text leaves its buffer zeroed.
bool QueryDword(HKEY key, const char* name, DWORD& out) {
  DWORD type = 0, value = 0, cb = sizeof value;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb) != ERROR_SUCCESS ||
      type != REG_DWORD || cb != sizeof value)
    return false;
  out = value;
  return true;
}

bool QueryString(HKEY key, const char* name, char* buffer, DWORD size) {
  if (!buffer || size == 0) return false;
  std::memset(buffer, 0, size);
  DWORD type = 0, cb = size;
  // A value filling the whole buffer needs its own terminator; a shorter one is ended by the zeros
  // set beforehand.
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &cb) == ERROR_SUCCESS &&
      type == REG_SZ && (cb < size || buffer[size - 1] == 0))
    return true;
  std::memset(buffer, 0, size);
  return false;
}

bool NameBeginsWith(const char* name, const char* prefix) {
  return _strnicmp(name, prefix, std::strlen(prefix)) == 0;
}

}  // namespace regval
