// The CPU module's Ethernet settings in EEPROM area 40, the one definition of the record
// for every program that writes it. The module's own software reads it; it has two
// layouts by the module type: 30 bytes without padding for the ORB-P12 (type 12), 36 bytes
// with natural alignment for the ORB-P14 (type 14). Both carry the same fields in the same
// order, little-endian; an IP address or mask is a 32-bit value whose most significant byte
// is the first number of the dotted form (192.168.0.221 is 0xC0A800DD).
//
// A record read from the EEPROM is kept whole, padding included, so that writing it back
// changes only what the caller changed. The header (marker, format, owner id and the three
// words after it) is written only by whoever creates the record; no reader checks it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tcpu/record_bytes.h"

namespace tcpu {

struct IpConfigLayout {
  size_t size;
  size_t ip, mask, reserved, mac, trailer0, trailer1;  // trailer1 0: the layout has one trailing word
};
// The header's fields lie at the same offsets in both layouts.
inline constexpr size_t kIpMarkerAt = 0, kIpFormatAt = 1, kIpOwnerAt = 2, kIpHeaderWordsAt = 4;
inline constexpr IpConfigLayout kIpConfigP12{30, 10, 14, 18, 22, 28, 0};
inline constexpr IpConfigLayout kIpConfigP14{36, 12, 16, 20, 24, 30, 32};
static_assert(kIpHeaderWordsAt + 6 == kIpConfigP12.ip && kIpConfigP12.ip + 4 == kIpConfigP12.mask &&
                  kIpConfigP12.mask + 4 == kIpConfigP12.reserved && kIpConfigP12.reserved + 4 == kIpConfigP12.mac &&
                  kIpConfigP12.mac + 6 == kIpConfigP12.trailer0 && kIpConfigP12.trailer0 + 2 == kIpConfigP12.size,
              "the 30-byte layout has no padding");
static_assert(kIpConfigP14.ip % 4 == 0 && kIpConfigP14.ip + 4 == kIpConfigP14.mask &&
                  kIpConfigP14.mask + 4 == kIpConfigP14.reserved && kIpConfigP14.reserved + 4 == kIpConfigP14.mac &&
                  kIpConfigP14.mac + 6 == kIpConfigP14.trailer0 && kIpConfigP14.trailer0 + 2 == kIpConfigP14.trailer1 &&
                  kIpConfigP14.trailer1 + 4 == kIpConfigP14.size,
              "the 36-byte layout: padding after the header words and at the end");

// The layout of a module type, or null for a module without the record.
inline const IpConfigLayout* IpConfigLayoutOf(uint32_t moduleType) {
  return moduleType == 12 ? &kIpConfigP12 : moduleType == 14 ? &kIpConfigP14 : nullptr;
}

struct IpConfigRecord {
  static constexpr uint16_t kArea = 40;
  static constexpr uint8_t kMarker = 0xEF;
  static constexpr uint8_t kFormat = 1;
  static constexpr uint16_t kOwnerId = 0x800C;  // this plug-in's; other creators write their own
  static constexpr uint32_t kDefaultIp = 0xC0A800DD;  // 192.168.0.221
  static constexpr size_t kMaxSize = 36;

  uint8_t marker = 0;
  uint8_t format = 0;
  uint16_t ownerId = 0;
  std::array<uint16_t, 3> headerWords{};
  uint32_t ip = 0;
  uint32_t mask = 0;
  uint32_t reserved = 0;
  std::array<uint8_t, 6> mac{};
  std::array<uint16_t, 2> trailer{};  // the 30-byte layout has trailer[0] only
  std::array<uint8_t, 4> padding{};   // the 36-byte layout's bytes 10, 11, 34 and 35, kept as read

  // The record from the first layout.size bytes.
  static IpConfigRecord Read(const IpConfigLayout& layout, const uint8_t* bytes) {
    auto u16 = [&](size_t at) { return record::Get16(bytes, at); };
    auto u32 = [&](size_t at) { return record::Get32(bytes, at); };
    IpConfigRecord r;
    r.marker = bytes[kIpMarkerAt];
    r.format = bytes[kIpFormatAt];
    r.ownerId = u16(kIpOwnerAt);
    for (size_t i = 0; i < 3; ++i) r.headerWords[i] = u16(kIpHeaderWordsAt + 2 * i);
    r.ip = u32(layout.ip);
    r.mask = u32(layout.mask);
    r.reserved = u32(layout.reserved);
    for (size_t i = 0; i < 6; ++i) r.mac[i] = bytes[layout.mac + i];
    r.trailer[0] = u16(layout.trailer0);
    if (layout.trailer1) {
      r.trailer[1] = u16(layout.trailer1);
      r.padding = {bytes[10], bytes[11], bytes[34], bytes[35]};
    }
    return r;
  }

  // The record's layout.size bytes.
  void Write(const IpConfigLayout& layout, uint8_t* bytes) const {
    auto put16 = [&](size_t at, uint16_t v) { record::Put16(bytes, at, v); };
    auto put32 = [&](size_t at, uint32_t v) { record::Put32(bytes, at, v); };
    bytes[kIpMarkerAt] = marker;
    bytes[kIpFormatAt] = format;
    put16(kIpOwnerAt, ownerId);
    for (size_t i = 0; i < 3; ++i) put16(kIpHeaderWordsAt + 2 * i, headerWords[i]);
    put32(layout.ip, ip);
    put32(layout.mask, mask);
    put32(layout.reserved, reserved);
    for (size_t i = 0; i < 6; ++i) bytes[layout.mac + i] = mac[i];
    put16(layout.trailer0, trailer[0]);
    if (layout.trailer1) {
      put16(layout.trailer1, trailer[1]);
      bytes[10] = padding[0];
      bytes[11] = padding[1];
      bytes[34] = padding[2];
      bytes[35] = padding[3];
    }
  }

  // A new record of the module type: the header with `owner`, 192.168.0.221, mask 0, and
  // the MAC address 40 4B 52, the type's low byte, then `suffix` little-endian (the low 16
  // bits of the serial number, or a random number for a module without one).
  static IpConfigRecord Created(uint32_t moduleType, uint16_t suffix, uint16_t owner = kOwnerId) {
    IpConfigRecord r;
    r.marker = kMarker;
    r.format = kFormat;
    r.ownerId = owner;
    r.headerWords = {1, 0, 0};
    r.ip = kDefaultIp;
    r.mac = {0x40, 0x4B, 0x52, uint8_t(moduleType), uint8_t(suffix), uint8_t(suffix >> 8)};
    if (moduleType == 14) r.trailer = {4, 4};
    return r;
  }
};

}  // namespace tcpu
