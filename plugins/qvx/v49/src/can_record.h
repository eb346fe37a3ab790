// One CAN message object of the CAN plug-in, and the .ccf files that hold a unit's list.
//
// On disk and for the libraries an object is 136 bytes, little-endian:
//   0  identifier (u32)           10  identifier (u32)        20  name, 100 bytes, zero-ended
//   4  flags (u8)                 14  flags (u16)            120  number of data bytes (u16)
//   5  task number (u16)          16  task number (u16)      122  data, 8 bytes
//   7  function number (u16)      18  function number (u16)  130  not used (2 bytes)
//   9  not used                                              132  message-object handle (u32)
// Bytes 0-9 are the descriptor the module's library takes, bytes 10-19 the link library's;
// both carry the same values. A .ccf file is the records one after the other, nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace can {

constexpr size_t kRecordSize = 136;
constexpr size_t kNameSize = 100;  // with the terminating zero
constexpr size_t kMaxData = 8;
constexpr size_t kLinkDescriptor = 10;  // where the link library's descriptor starts

// Flag bits, the same in both descriptors.
constexpr uint8_t kExclusive = 0x01;
constexpr uint8_t kSendObject = 0x02;  // clear: a receive object
constexpr uint8_t kActive = 0x08;
constexpr uint8_t kPassive = 0x10;

struct CanObjectRecord {
  uint32_t id = 0;           // offset 0
  uint8_t flags = 0;         // offset 4
  uint16_t task = 0;         // offset 5
  uint16_t function = 0;     // offset 7
  uint32_t linkId = 0;       // offset 10
  uint16_t linkFlags = 0;    // offset 14
  uint16_t linkTask = 0;     // offset 16
  uint16_t linkFunction = 0; // offset 18
  std::array<char, kNameSize> name{};  // offset 20
  uint16_t length = 0;       // offset 120
  std::array<uint8_t, kMaxData> data{};  // offset 122
  uint32_t handle = 0;       // offset 132

  // The record's bytes, field by field at their offsets (the unused bytes 0).
  std::array<uint8_t, kRecordSize> Bytes() const;
  // A record from 136 bytes as they stand.
  static CanObjectRecord FromBytes(const uint8_t* bytes);
  // What a reader may rely on of a record from a file: the name ends at byte 99 and a
  // length above 8 counts as 8.
  void Bound();
  // The data bytes in use: the length, at most 8.
  size_t DataCount() const { return length > kMaxData ? kMaxData : length; }
};

// The records of a .ccf file's bytes: every whole 136-byte piece, bounded; a shorter rest
// is ignored.
std::vector<CanObjectRecord> ParseCcf(const uint8_t* bytes, size_t size);
// A list as the bytes of a .ccf file.
std::vector<uint8_t> SerializeCcf(const std::vector<CanObjectRecord>& records);

}  // namespace can
