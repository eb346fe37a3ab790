// The T-F02's .pcf files and slots.
#include "pcf.h"

namespace tf02 {

namespace {

// Converts the configuration to and from a fixed-size file image and counts the used slots.
// Numbers are stored low byte first whatever the host's order, so 0x0102 becomes 02 01 00 00.
// Put32 and Get32 don't check bounds; their callers must ensure four bytes at the offset.
void Put32(std::string& out, size_t at, DWORD v) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = char(uint8_t(v >> (8 * i)));
}
DWORD Get32(std::string_view in, size_t at) {
  DWORD v = 0;
  for (size_t i = 0; i < 4; ++i) v |= DWORD(uint8_t(in[at + i])) << (8 * i);
  return v;
}

}  // namespace

std::string FormatPcf(const ProfibusSlaveConfig& c) {
  std::string out(kPcfSize, '\0');
  Put32(out, offsets::kTag, c.tag);
  Put32(out, offsets::kAddress, c.address);
  for (size_t i = 0; i < kSlots; ++i) out[offsets::kIdentifiers + i] = char(c.identifiers[i]);
  for (size_t i = 0; i < kSlots; ++i) Put32(out, offsets::kProperties + 4 * i, c.properties[i]);
  return out;
}

PcfRead ParsePcf(std::string_view in) {
  PcfRead r;
  if (in.size() < 4 || Get32(in, offsets::kTag) != kPcfTag) return r;
  // A short file can still report its address.
  if (in.size() >= offsets::kAddress + 4) r.address = Get32(in, offsets::kAddress);
  if (in.size() < kPcfSize) {
    r.result = PcfRead::kShort;
    return r;
  }
  r.result = PcfRead::kOk;
  // The size check above guarantees that the address was read.
  r.config.address = *r.address;
  for (size_t i = 0; i < kSlots; ++i) r.config.identifiers[i] = BYTE(in[offsets::kIdentifiers + i]);
  for (size_t i = 0; i < kSlots; ++i) r.config.properties[i] = Get32(in, offsets::kProperties + 4 * i);
  return r;
}

// Stops at the first zero, so properties 5, 7, 0, 9 count as 2.
size_t UsedSlots(const DWORD* properties) {
  size_t n = 0;
  while (n < kSlots && properties[n]) ++n;
  return n;
}

}  // namespace tf02
