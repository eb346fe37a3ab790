// The channels of the serial modules T-S04, T-S10 and T-S01 in ORBW32 (serial_ports.cpp):
// each a port of the wires (bench/serial_ports.h).
#pragma once

#include <optional>

#include "driver.h"
#include "orbw32.h"

namespace orbw32 {

// Opens a channel record of those modules' drivers; nullopt when the module or the record
// is not one of theirs (the caller opens it as another channel).
std::optional<DWORD> OpenPortSerialChannel(const Place& place, DWORD size, const void* descriptor, DWORD* channel);
bool IsPortSerialChannel(DWORD handle);
DWORD ClosePortSerialChannel(DWORD* handle);
DWORD PortSerialWriteBlock(DWORD handle, void* length, const void* data);
DWORD PortSerialReadBlock(DWORD handle, void* length, void* buffer);
DWORD PortSerialControl(DWORD handle, DWORD command, DWORD size, void* data);
// A typed read or write, or an information item: a port has none.
DWORD PortSerialRefused(const char* call, DWORD handle);
void CloseAllPortSerialChannels();

}  // namespace orbw32
