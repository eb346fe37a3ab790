// What the file and device-control calls hand to the serial ports.
#pragma once

#include "win32/overlapped.h"
#include "win32/serial_io.h"
#include "win32/types.h"

namespace w32 {

// ReadFile or WriteFile with an OVERLAPPED record on a port opened for overlapped requests:
// true with *result set; false when the handle is no such port (the call goes on as usual).
bool SerialOverlappedIo(HANDLE h, bool write, void* buffer, DWORD count, DWORD* transferred, OVERLAPPED* ov,
                        BOOL* result);
// The serial driver's device-control requests on a port: true with *error set; false when
// the handle is no port.
bool SerialDeviceControl(HANDLE h, DWORD code, DWORD* error);

}  // namespace w32
