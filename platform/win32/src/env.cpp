/*
 * Serves the Win32 environment calls from the host's own environ, with names matched in any case
 * and host paths turned into Windows paths on the way out. The calls here take one mutex around
 * their use of environ, and the helpers FindName and Lookup expect it to be held already. Values
 * are stored as given; the conversion happens in Lookup, when they are read.
 */
#include "win32/env.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "module_internal.h"
#include "win32/error.h"

extern char** environ;

namespace mi = w32::modinternal;

namespace {

std::mutex& EnvMutex() {
  // Allocated and never deleted, so that code running during static destruction can still lock it.
  static std::mutex* m = new std::mutex;
  return *m;
}

// The variable's name as the environment spells it (exact first, then any case).
bool FindName(const std::string& name, std::string* actual, std::string* value) {
  if (const char* v = std::getenv(name.c_str())) {
    *actual = name;
    *value = v;
    return true;
  }
  // Of several spellings that differ only in case, the first in environ wins.
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    std::string n(*e, static_cast<size_t>(eq - *e));
    if (mi::IEquals(n, name)) {
      *actual = n;
      *value = eq + 1;
      return true;
    }
  }
  return false;
}

// Only a single absolute host path is converted. A value with a colon, such as "/usr/bin:/bin", is
// left as it is.
std::string AsWindowsValue(const std::string& v) {
  if (!v.empty() && v[0] == '/' && v.find(':') == std::string::npos) return mi::WindowsPath(v);
  return v;
}

bool Lookup(const std::string& name, std::string* value) {
  std::string actual;
  if (!FindName(name, &actual, value)) return false;
  *value = AsWindowsValue(*value);
  return true;
}

}  // namespace

namespace w32::modinternal {
// Gives the raw "NAME=value" strings; values are not converted as in Lookup.
std::vector<std::string> EnvironmentCopy() {
  std::lock_guard<std::mutex> lock(EnvMutex());
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}
}  // namespace w32::modinternal

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  {
    std::lock_guard<std::mutex> lock(EnvMutex());
    if (!Lookup(name, &value)) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
  }
  // For a value of 5 characters, a size of 5 returns 6, the room needed with the zero, and a size
  // of 6 returns 5.
  if (!buf || value.size() >= size) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buf, value.c_str(), value.size() + 1);
  // An empty value also returns 0; the cleared error tells it from a variable that is not found.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(value.size());
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name || !*name || std::strchr(name, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(EnvMutex());
  // One variable per name whatever its case: the existing spelling is kept, others go.
  std::string keep;
  // Names are collected first because unsetenv changes environ, which must not happen during the
  // walk.
  std::vector<std::string> variants;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    std::string n(*e, static_cast<size_t>(eq - *e));
    if (mi::IEquals(n, name)) variants.push_back(n);
  }
  for (const std::string& v : variants) {
    // With a null value keep stays empty, so every spelling is removed.
    if (keep.empty() && value) keep = v;
    else unsetenv(v.c_str());
  }
  if (!value) return TRUE;
  if (setenv(keep.empty() ? name : keep.c_str(), value, 1) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string out;
  {
    // Held for the whole string, so all its variables come from one state of the environment.
    // Lookup must not lock again: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(EnvMutex());
    const char* p = src;
    while (*p) {
      const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
      if (!close) {
        out += *p++;
        continue;
      }
      std::string name(p + 1, static_cast<size_t>(close - p - 1));
      std::string value;
      if (!name.empty() && Lookup(name, &value)) {
        out += value;
        p = close + 1;
      } else {
        // Unknown (or "%%"): kept as written, both '%' included.
        out.append(p, static_cast<size_t>(close - p + 1));
        p = close + 1;
      }
    }
  }
  // Counts the zero. If the buffer is too small nothing is written, and the caller learns the size
  // from the result.
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (dst && needed <= size) std::memcpy(dst, out.c_str(), needed);
  return needed;
}
