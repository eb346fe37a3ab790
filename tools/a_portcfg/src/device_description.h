// The description the kernel driver gives of one of its devices (512 bytes): the board at 4,
// at 30 the offset of the UTF-16 path of the device's registry key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace portcfg {

inline constexpr size_t kDeviceDescriptionBytes = 512;

// Whether a device description the driver gave for the interface's COM name is this
// interface's device: the board (u16 at 4) and the last component of the UTF-16 key path
// (its offset a u32 at 30) equal the interface's; a path without "\" counts as a match. An
// offset or path that runs past the description counts as no match.
bool DescriptionNamesDevice(const uint8_t* description, size_t size, const char* deviceName, uint32_t board);

}  // namespace portcfg
