// The environment with Windows semantics: names match case-insensitively; a value that is
// one host path (starts with '/', no ':') reads in Windows form (Z:\...).
#pragma once

#include "win32/types.h"

KRT_BEGIN_EXPORTS

// The value's length without the terminator when it fits in nSize, else the size needed
// including it; 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
// A NULL value removes the variable.
BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
// Replaces each %NAME% of a set variable by its value (unknown ones stay as written);
// returns the size of the result including its terminator (nothing is copied when it is
// larger than nSize).
DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA

KRT_END_EXPORTS
