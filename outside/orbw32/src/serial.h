// The T-S03's channels in ORBW32 (serial.cpp): its two lines over the bench's serial module
// (bench/serial_module.h).
#pragma once

#include <optional>

#include "driver.h"
#include "orbw32.h"

namespace orbw32 {

// Opens a 68-byte line, ESCC register or interrupt record on a T-S03's driver; nullopt when
// the record or the module is not the T-S03's (the caller opens it as another channel).
std::optional<DWORD> OpenSerialChannel(const Place& place, DWORD size, const void* descriptor,
                                       OrbChannelCallback callback, void* user, DWORD* channel);
bool IsSerialChannel(DWORD handle);
DWORD CloseSerialChannel(DWORD* handle);
DWORD SerialWriteBlock(DWORD handle, void* length, const void* data);
DWORD SerialReadBlock(DWORD handle, void* length, void* buffer);
DWORD SerialInfo(DWORD handle, DWORD item, void* size, void* value);
DWORD SerialControl(DWORD handle, DWORD command);
// A typed read or write: an ESCC register's byte; a line and an interrupt have none.
DWORD SerialReadValue(const char* call, DWORD handle, DWORD* value);
DWORD SerialWriteValue(const char* call, DWORD handle, DWORD value);
void CloseAllSerialChannels();

}  // namespace orbw32
