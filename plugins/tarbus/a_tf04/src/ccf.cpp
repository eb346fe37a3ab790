// The T-F04's records and its .ccf files.
#include "ccf.h"

#include <cstring>

#include "tarbus/record_bytes.h"

namespace tf04 {

using tarbus::record::Get16;
using tarbus::record::Get32;
using tarbus::record::Put16;
using tarbus::record::Put32;

void EncodeObject(const CanMessageObject& o, uint8_t* out) {
  std::memset(out, 0, kObjectSize);
  Put16(out, offsets::kKind, o.kind);
  Put16(out, 2, o.reserved2);
  Put16(out, 4, o.reserved4);
  Put16(out, offsets::kChannel, o.channel);
  Put32(out, offsets::kIdentifier, o.identifier);
  Put16(out, offsets::kFlags, o.flags);
  Put16(out, offsets::kReserved14, o.reserved14);
  Put32(out, offsets::kHandle, o.handle);
  Put16(out, offsets::kLength, o.length);
  Put16(out, offsets::kPadding, o.padding);
  std::memcpy(out + offsets::kData, o.data, sizeof o.data);
  std::memcpy(out + offsets::kName, o.name, sizeof o.name);
}

CanMessageObject DecodeObject(const uint8_t* r) {
  CanMessageObject o;
  o.kind = Get16(r, offsets::kKind);
  o.reserved2 = Get16(r, 2);
  o.reserved4 = Get16(r, 4);
  o.channel = Get16(r, offsets::kChannel);
  o.identifier = Get32(r, offsets::kIdentifier);
  o.flags = Get16(r, offsets::kFlags);
  o.reserved14 = Get16(r, offsets::kReserved14);
  o.handle = Get32(r, offsets::kHandle);
  o.length = Get16(r, offsets::kLength);
  o.padding = Get16(r, offsets::kPadding);
  std::memcpy(o.data, r + offsets::kData, sizeof o.data);
  // The name to its first zero, at most 99 characters: a record without a zero keeps one.
  const char* name = reinterpret_cast<const char*>(r + offsets::kName);
  const size_t n = strnlen(name, sizeof o.name - 1);
  // No zero is copied; the name starts as 100 zeros and at most 99 are overwritten, so it stays
  // terminated.
  std::memcpy(o.name, name, n);
  return o;
}

void ObjectRecord(const CanMessageObject& o, uint8_t* out) {
  // EncodeObject writes 132 bytes, while callers pass a buffer of 16. The cut falls just before
  // the handle, which the driver therefore does not see.
  uint8_t all[kObjectSize];
  EncodeObject(o, all);
  std::memcpy(out, all, 16);
}

// Only the length is checked. Other fields, such as the kind, are taken as they are.
bool RecordAcceptable(const uint8_t* record) { return Get16(record, offsets::kLength) <= 8; }

std::optional<std::vector<CanMessageObject>> ParseCcf(std::string_view contents) {
  std::vector<CanMessageObject> out;
  // With 300 bytes, records start at 0 and 132; a third would end at 396, so the last 36 bytes are
  // ignored.
  for (size_t at = 0; at + kObjectSize <= contents.size(); at += kObjectSize) {
    const auto* r = reinterpret_cast<const uint8_t*>(contents.data() + at);
    if (!RecordAcceptable(r)) return std::nullopt;
    out.push_back(DecodeObject(r));
  }
  return out;
}

std::string FormatCcf(const std::vector<CanMessageObject>& objects) {
  std::string out(objects.size() * kObjectSize, '\0');
  for (size_t i = 0; i < objects.size(); ++i) EncodeObject(objects[i], reinterpret_cast<uint8_t*>(out.data() + i * kObjectSize));
  return out;
}

void EncodeInterface(const CanInterfaceConfig& c, uint8_t* out) {
  // The order is the byte layout itself: the default quantum of 500 goes out first, as F4 01.
  const WORD words[7] = {c.quantumNs, c.segment1, c.segment2, c.jumpWidth, c.fixed, c.terminator, c.idBits};
  for (size_t i = 0; i < 7; ++i) Put16(out, 2 * i, words[i]);
}

double BitRateKbit(const CanInterfaceConfig& c) {
  // The added 1 is the synchronisation segment of a CAN bit. A quantum of 0 gives no bit time,
  // hence the check before dividing.
  const double bitNs = double(c.quantumNs) * (double(c.segment1) + c.segment2 + 1);
  return bitNs > 0 ? 1000000.0 / bitNs : 0;
}

// Fills the first eight bytes; the other eight stay zero.
ChannelRecord MakeRecord(WORD kind, WORD first, WORD last, WORD channel) {
  ChannelRecord r;
  Put16(r.bytes, 0, kind);
  Put16(r.bytes, 2, first);
  Put16(r.bytes, 4, last);
  Put16(r.bytes, 6, channel);
  return r;
}

}  // namespace tf04
