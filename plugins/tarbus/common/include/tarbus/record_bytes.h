// Little-endian fields of the module plug-ins' records, at their byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarbus::record {

inline uint16_t Get16(const uint8_t* bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
inline uint32_t Get32(const uint8_t* bytes, size_t at) {
  return uint32_t(Get16(bytes, at)) | uint32_t(Get16(bytes, at + 2)) << 16;
}
inline void Put16(uint8_t* bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}
inline void Put32(uint8_t* bytes, size_t at, uint32_t value) {
  Put16(bytes, at, uint16_t(value));
  Put16(bytes, at + 2, uint16_t(value >> 16));
}

}  // namespace tarbus::record
