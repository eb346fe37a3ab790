// Little-endian record fields, read and written one by one at their offsets, as the
// outside libraries' records cross to the suite.
#pragma once

#include <cstdint>

namespace bench {

inline void Put16(void* p, uint32_t offset, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p) + offset;
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(void* p, uint32_t offset, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p) + offset;
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint16_t Get16(const void* p, uint32_t offset = 0) {
  const uint8_t* b = static_cast<const uint8_t*>(p) + offset;
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t Get32(const void* p, uint32_t offset = 0) {
  const uint8_t* b = static_cast<const uint8_t*>(p) + offset;
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace bench
