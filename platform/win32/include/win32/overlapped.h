// Overlapped requests: the record that ReadFile, WriteFile, WaitCommEvent and
// DeviceIoControl take for a request that completes later, and GetOverlappedResult. A
// handle opened with FILE_FLAG_OVERLAPPED (serial ports) starts a request, answers
// ERROR_IO_PENDING while it runs, and sets the record's event when it has completed.
#pragma once

#include "win32/types.h"

struct _OVERLAPPED {
  ULONG_PTR Internal;      // the request's result: ERROR_IO_PENDING while it runs
  ULONG_PTR InternalHigh;  // the bytes it moved
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;  // set when the request has completed (reset when it starts)
};
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

KRT_BEGIN_EXPORTS
// The outcome of a request: its bytes and TRUE, or FALSE with its error; with `wait`, a
// request still running is waited for on its event; without, it answers ERROR_IO_INCOMPLETE.
BOOL WINAPI GetOverlappedResult(HANDLE h, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
KRT_END_EXPORTS
