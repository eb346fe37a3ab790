// The T-F04's channels in ORBW32 (can.cpp): its controllers, receive-all channels, message
// objects and diagnosis channels over the bench's CAN controllers and buses.
#pragma once

#include <optional>

#include "driver.h"
#include "orbw32.h"

namespace orbw32 {

// Opens a 16-byte CAN record on a T-F04's driver; nullopt when the record or the module is
// not the T-F04's (the caller opens it as another channel).
std::optional<DWORD> OpenCanChannel(DWORD driver, const Place& place, DWORD size, const void* descriptor,
                                    OrbChannelCallback callback, void* user, DWORD* channel);
bool IsCanChannel(DWORD handle);
DWORD CloseCanChannel(DWORD* handle);
DWORD CanWriteBlock(DWORD handle, void* length, const void* data);
DWORD CanReadBlock(DWORD handle, void* length, void* buffer);
// A typed write (orb_write_channel_ulong and its siblings).
DWORD CanWriteValue(const char* call, DWORD handle, DWORD value);
// A typed read: only the transceiver line has one (its level in bit 0).
DWORD CanReadValue(const char* call, DWORD handle, DWORD* value);
DWORD CanControl(DWORD handle, DWORD command, DWORD size, void* data);
void CloseAllCanChannels();

}  // namespace orbw32
