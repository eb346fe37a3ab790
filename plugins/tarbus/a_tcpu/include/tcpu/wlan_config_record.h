// The CPU module's wireless settings in EEPROM area 41: 400 bytes, little-endian, read by
// the board-side WLAN host task (program 0xA011, whose number is the record's owner id).
// The WEP keys lie in the clear at offsets 66 to 129, as that task reads them. The header
// has the shape of the IP configuration record's. Bytes the fields do not name (offsets 14
// and 22 and the reserved tail) are kept as read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tcpu/record_bytes.h"

namespace tcpu {

struct WlanConfigRecord {
  static constexpr uint16_t kArea = 41;
  static constexpr size_t kSize = 400;
  static constexpr size_t kSsidSize = 34;
  static constexpr size_t kKeySize = 16;
  static constexpr size_t kKeys = 4;
  static constexpr size_t kReservedSize = 270;
  // Offsets of the fields.
  static constexpr size_t kMarkerAt = 0, kFormatAt = 1, kOwnerAt = 2, kHeaderWordsAt = 4, kModeAt = 10,
                          kChannelAt = 12, kUnused14At = 14, kAuthenticationAt = 16, kWepAt = 18, kKeyIndexAt = 20,
                          kUnused22At = 22, kIpAt = 24, kMaskAt = 28, kSsidAt = 32, kKeysAt = 66, kReservedAt = 130;
  static_assert(kSsidAt + kSsidSize == kKeysAt && kKeysAt + kKeys * kKeySize == kReservedAt &&
                    kReservedAt + kReservedSize == kSize,
                "the record's fields fill its 400 bytes");

  uint8_t marker = 0;
  uint8_t format = 0;
  uint16_t ownerId = 0;
  std::array<uint16_t, 3> headerWords{};
  uint16_t mode = 0;  // 0 infrastructure, 1 ad hoc, 2 pseudo ad hoc
  uint16_t channel = 0;
  uint16_t unused14 = 0;
  uint16_t authentication = 0;  // 0 open system, 1 shared key
  uint16_t wep = 0;             // 0 disabled, 1 64 bits (5-byte keys), 2 128 bits (13-byte keys)
  uint16_t keyIndex = 0;        // 0 to 3: key 1 to key 4
  uint16_t unused22 = 0;
  uint32_t ip = 0;
  uint32_t mask = 0;
  std::array<uint8_t, kSsidSize> ssid{};  // characters padded with zero bytes
  std::array<std::array<uint8_t, kKeySize>, kKeys> keys{};
  std::array<uint8_t, kReservedSize> reserved{};

  static WlanConfigRecord Read(const uint8_t* bytes) {
    auto u16 = [&](size_t at) { return record::Get16(bytes, at); };
    auto u32 = [&](size_t at) { return record::Get32(bytes, at); };
    WlanConfigRecord r;
    r.marker = bytes[kMarkerAt];
    r.format = bytes[kFormatAt];
    r.ownerId = u16(kOwnerAt);
    for (size_t i = 0; i < 3; ++i) r.headerWords[i] = u16(kHeaderWordsAt + 2 * i);
    r.mode = u16(kModeAt);
    r.channel = u16(kChannelAt);
    r.unused14 = u16(kUnused14At);
    r.authentication = u16(kAuthenticationAt);
    r.wep = u16(kWepAt);
    r.keyIndex = u16(kKeyIndexAt);
    r.unused22 = u16(kUnused22At);
    r.ip = u32(kIpAt);
    r.mask = u32(kMaskAt);
    std::memcpy(r.ssid.data(), bytes + kSsidAt, kSsidSize);
    for (size_t k = 0; k < kKeys; ++k) std::memcpy(r.keys[k].data(), bytes + kKeysAt + k * kKeySize, kKeySize);
    std::memcpy(r.reserved.data(), bytes + kReservedAt, kReservedSize);
    return r;
  }

  void Write(uint8_t* bytes) const {
    auto put16 = [&](size_t at, uint16_t v) { record::Put16(bytes, at, v); };
    auto put32 = [&](size_t at, uint32_t v) { record::Put32(bytes, at, v); };
    bytes[kMarkerAt] = marker;
    bytes[kFormatAt] = format;
    put16(kOwnerAt, ownerId);
    for (size_t i = 0; i < 3; ++i) put16(kHeaderWordsAt + 2 * i, headerWords[i]);
    put16(kModeAt, mode);
    put16(kChannelAt, channel);
    put16(kUnused14At, unused14);
    put16(kAuthenticationAt, authentication);
    put16(kWepAt, wep);
    put16(kKeyIndexAt, keyIndex);
    put16(kUnused22At, unused22);
    put32(kIpAt, ip);
    put32(kMaskAt, mask);
    std::memcpy(bytes + kSsidAt, ssid.data(), kSsidSize);
    for (size_t k = 0; k < kKeys; ++k) std::memcpy(bytes + kKeysAt + k * kKeySize, keys[k].data(), kKeySize);
    std::memcpy(bytes + kReservedAt, reserved.data(), kReservedSize);
  }

  // The default record: all zero but the header, ad hoc mode on channel 10,
  // 192.168.0.250 / 255.255.255.0 and the SSID "ORB-244".
  static WlanConfigRecord Default() {
    WlanConfigRecord r;
    r.marker = 0xEF;
    r.format = 1;
    r.ownerId = 0xA011;
    r.headerWords = {1, 0, 0};
    r.mode = 1;
    r.channel = 10;
    r.ip = 0xC0A800FA;
    r.mask = 0xFFFFFF00;
    std::memcpy(r.ssid.data(), "ORB-244", 7);
    return r;
  }

  // The key bytes that the WEP setting uses: 5 for 64 bits, 13 for 128 bits, else none.
  static size_t KeyBytes(uint16_t wep) { return wep == 1 ? 5 : wep == 2 ? 13 : 0; }

  // The SSID up to its first zero byte; all 34 characters when it has none.
  std::string SsidText() const {
    const auto* end = static_cast<const uint8_t*>(std::memchr(ssid.data(), 0, kSsidSize));
    return std::string(reinterpret_cast<const char*>(ssid.data()), end ? size_t(end - ssid.data()) : kSsidSize);
  }

  // Key k (0 to 3) as the bytes its WEP setting uses, two lower-case digits each.
  std::string KeyDigits(size_t k) const {
    std::string digits;
    char pair[3];
    for (size_t i = 0; i < KeyBytes(wep); ++i) {
      std::snprintf(pair, sizeof pair, "%02x", unsigned(keys[k][i]));
      digits += pair;
    }
    return digits;
  }
};

}  // namespace tcpu
