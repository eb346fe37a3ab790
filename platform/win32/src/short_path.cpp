// Short path names.
#include <cstring>

#include "win32/error.h"
#include "win32/file.h"
#include "win32/short_path.h"

// Hands the long path back unchanged as its own short form once the file is known to exist; a
// missing or too small buffer gets the size needed, terminator included.
DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  if (!lpszLongPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (GetFileAttributesA(lpszLongPath) == INVALID_FILE_ATTRIBUTES) return 0;  // its error stands
  const DWORD length = static_cast<DWORD>(std::strlen(lpszLongPath));
  if (!lpszShortPath || cchBuffer <= length) return length + 1;
  std::memmove(lpszShortPath, lpszLongPath, length + 1);
  return length;
}
