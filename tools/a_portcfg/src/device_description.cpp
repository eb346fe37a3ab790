// Reading the kernel driver's device descriptions.
#include "device_description.h"

#include <string>

#include "win32/crt.h"

namespace portcfg {

namespace {
// Decides whether a driver's description belongs to a given device by decoding its little-endian
// fields byte by byte, so the buffer needs no alignment.
constexpr size_t kBoardOffset = 4;
constexpr size_t kPathOffsetField = 30;
}  // namespace

bool DescriptionNamesDevice(const uint8_t* d, size_t size, const char* deviceName, uint32_t board) {
  // Needs 34 bytes, which also covers the board field read later.
  if (!d || size < kPathOffsetField + 4) return false;
  const uint32_t at = uint32_t(d[kPathOffsetField]) | uint32_t(d[kPathOffsetField + 1]) << 8 | uint32_t(d[kPathOffsetField + 2]) << 16 |
                      uint32_t(d[kPathOffsetField + 3]) << 24;
  // The path: UTF-16 units up to their terminator, all inside the description.
  std::string path;
  bool ended = false;
  // Both bytes of a unit must lie inside; i >= at stops a wrapped index where size_t has 32 bits.
  for (size_t i = at; i + 1 < size && i >= at; i += 2) {
    const uint16_t unit = uint16_t(d[i] | d[i + 1] << 8);
    if (!unit) {
      ended = true;
      break;
    }
    // Units beyond ASCII become a question mark instead of being cut to a misleading byte.
    path.push_back(unit < 0x80 ? char(unit) : '?');
  }
  if (!ended) return false;
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return true;
  const uint16_t deviceBoard = uint16_t(d[kBoardOffset] | d[kBoardOffset + 1] << 8);
  return _stricmp(path.c_str() + slash + 1, deviceName) == 0 && deviceBoard == board;
}

}  // namespace portcfg
