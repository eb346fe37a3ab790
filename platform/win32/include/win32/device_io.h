// Device control codes and DeviceIoControl. A handle that names no device of a running
// kernel driver answers ERROR_INVALID_FUNCTION, as a file or port handle does on Windows.
#pragma once

#include "win32/file.h"
#include "win32/types.h"

#define CTL_CODE(type, function, method, access) (((type) << 16) | ((access) << 14) | ((function) << 2) | (method))
#define METHOD_BUFFERED 0
#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002
#ifndef ERROR_INVALID_FUNCTION
#define ERROR_INVALID_FUNCTION 1L
#endif

KRT_BEGIN_EXPORTS
BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                            LPDWORD returned, LPOVERLAPPED overlapped);
KRT_END_EXPORTS
