// Short path names: our volumes keep no 8.3 names, so a path's short form is the path.
#pragma once

#include "win32/types.h"

KRT_BEGIN_EXPORTS

// The short form of an existing path: the path itself. The length copied, or the size
// needed when the buffer is short; 0 when the path does not exist (GetFileAttributes's
// error).
DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);

KRT_END_EXPORTS

#define GetShortPathName GetShortPathNameA
