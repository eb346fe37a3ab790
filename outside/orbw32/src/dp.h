// The T-F05's channels in ORBW32 (dp.cpp): its slave channels, watchdogs and slots over the
// bench's SPC3 stations (bench/dp_slave.h).
#pragma once

#include <optional>

#include "driver.h"
#include "orbw32.h"

namespace orbw32 {

// Opens a 16-byte record on a T-F05; nullopt when the record or the module is not the
// T-F05's (the caller opens it as another channel).
std::optional<DWORD> OpenDpChannel(const Place& place, DWORD size, const void* descriptor, OrbChannelCallback callback,
                                   void* user, DWORD* channel);
bool IsDpChannel(DWORD handle);
DWORD CloseDpChannel(DWORD* handle);
DWORD DpWriteBlock(DWORD handle, void* length, const void* data);
DWORD DpReadBlock(DWORD handle, void* length, void* buffer);
DWORD DpControl(DWORD handle, DWORD command);
DWORD DpTrigger(DWORD handle);
DWORD DpInfo(DWORD handle, DWORD item, void* size, void* value);
void CloseAllDpChannels();

}  // namespace orbw32
