// Global memory blocks: the handles that the clipboard and older interfaces pass around.
// A GMEM_FIXED block's handle is its address; a GMEM_MOVEABLE block is reached through
// GlobalLock. Freed or unknown handles fail with ERROR_INVALID_HANDLE.
#pragma once

#include "win32/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_DDESHARE 0x2000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

KRT_BEGIN_EXPORTS
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// Null when the block is freed; the handle itself when it is not (bad handle).
HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
LPVOID WINAPI GlobalLock(HGLOBAL mem);
// TRUE while the block stays locked; FALSE with ERROR_SUCCESS when the last lock went,
// FALSE with ERROR_NOT_LOCKED when it was not locked.
BOOL WINAPI GlobalUnlock(HGLOBAL mem);
SIZE_T WINAPI GlobalSize(HGLOBAL mem);
KRT_END_EXPORTS
