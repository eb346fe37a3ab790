// The T-F04's records: the message object (also the record of a .ccf file), the interface
// configuration and the channel records, read and written field by field, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace tf04 {

constexpr WORD kTransmit = 0x0D02, kReceive = 0x0D01, kReceiveAll = 0x0401;
constexpr WORD kAnswersRemote = 0x40;
constexpr size_t kObjectSize = 132;

// One message object; also a .ccf record (132 bytes, little-endian, read and written field
// by field). Its first 16 bytes are its channel record.
struct CanMessageObject {
  WORD kind = kTransmit;
  WORD reserved2 = 0;
  WORD reserved4 = 0;
  WORD channel = 0;
  DWORD identifier = 0;
  WORD flags = 0;
  WORD reserved14 = 0xFFFF;
  DWORD handle = 0;
  WORD length = 0;
  WORD padding = 0;
  BYTE data[8] = {};
  char name[100] = {};
};
namespace offsets {
constexpr size_t kKind = 0, kChannel = 6, kIdentifier = 8, kFlags = 12, kReserved14 = 14, kHandle = 16, kLength = 20,
                 kPadding = 22, kData = 24, kName = 32;
}  // namespace offsets
static_assert(offsets::kName + sizeof(CanMessageObject::name) == kObjectSize);

// The record's bytes, and the object of a record (its name to its first zero, at most 99
// characters).
void EncodeObject(const CanMessageObject& o, uint8_t* out);
CanMessageObject DecodeObject(const uint8_t* record);
// The object's 16-byte channel record.
void ObjectRecord(const CanMessageObject& o, uint8_t* out);
// Whether a .ccf record can be taken: its length at most 8.
bool RecordAcceptable(const uint8_t* record);
// A .ccf file's objects: every whole record (a short tail ignored); none when a record is
// refused.
std::optional<std::vector<CanMessageObject>> ParseCcf(std::string_view contents);
std::string FormatCcf(const std::vector<CanMessageObject>& objects);

// The bit timing and interface settings of a channel (14 bytes: seven words).
struct CanInterfaceConfig {
  WORD quantumNs = 500;
  WORD segment1 = 13;
  WORD segment2 = 2;
  WORD jumpWidth = 1;
  WORD fixed = 1;
  WORD terminator = 1;
  WORD idBits = 11;
};
constexpr size_t kInterfaceSize = 14;
void EncodeInterface(const CanInterfaceConfig& c, uint8_t* out);
// The rate in kBit/s (0 for a timing without one).
double BitRateKbit(const CanInterfaceConfig& c);

// A 16-byte channel record of the controller, receive-all or diagnosis channel.
struct ChannelRecord {
  uint8_t bytes[16] = {};
};
ChannelRecord MakeRecord(WORD kind, WORD first, WORD last, WORD channel);

}  // namespace tf04
