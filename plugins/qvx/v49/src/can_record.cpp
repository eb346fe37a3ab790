// The CAN message-object record and the .ccf files, field by field at their offsets.
#include "can_record.h"

#include <cstring>

namespace can {
namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, uint16_t(v));
  Put16(p + 2, uint16_t(v >> 16));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16; }

}  // namespace

std::array<uint8_t, kRecordSize> CanObjectRecord::Bytes() const {
  // Zero-filled because no field covers bytes 9, 130 and 131; whatever a file held there is not
  // kept when its records are written again.
  std::array<uint8_t, kRecordSize> b{};
  Put32(&b[0], id);
  b[4] = flags;
  Put16(&b[5], task);
  Put16(&b[7], function);
  Put32(&b[10], linkId);
  Put16(&b[14], linkFlags);
  Put16(&b[16], linkTask);
  Put16(&b[18], linkFunction);
  std::memcpy(&b[20], name.data(), kNameSize);
  Put16(&b[120], length);
  std::memcpy(&b[122], data.data(), kMaxData);
  Put32(&b[132], handle);
  return b;
}

CanObjectRecord CanObjectRecord::FromBytes(const uint8_t* b) {
  CanObjectRecord r;
  r.id = Get32(b);
  r.flags = b[4];
  r.task = Get16(b + 5);
  r.function = Get16(b + 7);
  r.linkId = Get32(b + 10);
  r.linkFlags = Get16(b + 14);
  r.linkTask = Get16(b + 16);
  r.linkFunction = Get16(b + 18);
  std::memcpy(r.name.data(), b + 20, kNameSize);
  r.length = Get16(b + 120);
  std::memcpy(r.data.data(), b + 122, kMaxData);
  r.handle = Get32(b + 132);
  return r;
}

void CanObjectRecord::Bound() {
  name[kNameSize - 1] = '\0';
  if (length > kMaxData) length = kMaxData;
}

std::vector<CanObjectRecord> ParseCcf(const uint8_t* bytes, size_t size) {
  std::vector<CanObjectRecord> records;
  records.reserve(size / kRecordSize);
  // With 300 bytes, records start at 0 and 136; at 272 only 28 bytes are left and the loop ends.
  for (size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
    records.push_back(CanObjectRecord::FromBytes(bytes + at));
    records.back().Bound();
  }
  return records;
}

std::vector<uint8_t> SerializeCcf(const std::vector<CanObjectRecord>& records) {
  std::vector<uint8_t> bytes;
  bytes.reserve(records.size() * kRecordSize);
  for (const CanObjectRecord& r : records) {
    const auto b = r.Bytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

}  // namespace can
