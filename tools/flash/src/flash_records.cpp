// The flash header and its install record, byte by byte.
#include "flash_records.h"

#include <cstring>

namespace flash {

namespace {

// Converts the flash header between a struct and the fixed byte layout kept in flash. Encoding and
// decoding go field by field through the 16- and 32-bit helpers, low byte first, so neither struct
// padding nor the host's byte order reaches the flash. The remaining functions turn a decoded
// header or a code into display text; nothing here calls the driver.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  // The cast comes before the shift, as a byte of 0x80 or more shifted by 24 would not fit a
  // signed int. The bytes 78 56 34 12 give 0x12345678.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

void EncodeFlashHeader(const FlashHeader& h, uint8_t out[kHeaderSize]) {
  // Bytes that no field covers become zero, so equal headers give equal images.
  std::memset(out, 0, kHeaderSize);
  Put32(out + 0, h.identifier);
  out[4] = h.status;
  out[5] = h.version;
  Put16(out + 6, h.recordOffset);
  Put16(out + 8, h.loaderLength);
  Put32(out + 10, h.autoStart);
  Put32(out + 14, h.autoEnd);
  Put32(out + 18, h.userStart);
  Put32(out + 22, h.userEnd);
  Put32(out + 26, h.osStart);
  std::memcpy(out + 30, h.date, sizeof h.date);
  std::memcpy(out + 40, h.time, sizeof h.time);
  std::memcpy(out + 48, h.comment, sizeof h.comment);
  uint8_t* r = out + kInstallRecordOffset;
  r[0] = h.record.recordSize;
  r[1] = h.record.tdtType;
  r[2] = h.record.tdtSize;
  r[3] = h.record.reserved1;
  Put16(r + 4, h.record.task);
  Put16(r + 6, h.record.program);
  r[8] = h.record.interrupt;
  r[9] = h.record.reserved2;
  Put32(r + 10, h.record.flags);
  Put32(r + 14, h.record.dataSize);
  Put32(r + 18, h.record.address);
}

// Mirrors EncodeFlashHeader offset for offset, so a layout change must go into both. It checks
// nothing; InstallationStatusText judges the identifier and status.
FlashHeader DecodeFlashHeader(const uint8_t in[kHeaderSize]) {
  FlashHeader h;
  h.identifier = Get32(in + 0);
  h.status = in[4];
  h.version = in[5];
  h.recordOffset = Get16(in + 6);
  h.loaderLength = Get16(in + 8);
  h.autoStart = Get32(in + 10);
  h.autoEnd = Get32(in + 14);
  h.userStart = Get32(in + 18);
  h.userEnd = Get32(in + 22);
  h.osStart = Get32(in + 26);
  std::memcpy(h.date, in + 30, sizeof h.date);
  std::memcpy(h.time, in + 40, sizeof h.time);
  std::memcpy(h.comment, in + 48, sizeof h.comment);
  const uint8_t* r = in + kInstallRecordOffset;
  h.record.recordSize = r[0];
  h.record.tdtType = r[1];
  h.record.tdtSize = r[2];
  h.record.reserved1 = r[3];
  h.record.task = Get16(r + 4);
  h.record.program = Get16(r + 6);
  h.record.interrupt = r[8];
  h.record.reserved2 = r[9];
  h.record.flags = Get32(r + 10);
  h.record.dataSize = Get32(r + 14);
  h.record.address = Get32(r + 18);
  return h;
}

std::string FlashComment(const FlashHeader& h) {
  // A comment that fills its field has no zero byte, so the search is bounded and the whole field
  // is then taken.
  const void* end = std::memchr(h.comment, 0, sizeof h.comment);
  size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - h.comment) : sizeof h.comment;
  return std::string(reinterpret_cast<const char*>(h.comment), n);
}

const char* InstallationStatusText(const FlashHeader& h) {
  // The status means something only behind the right identifier, so this test comes first.
  if (h.identifier != kHeaderIdentifier) return "Invalid Identifier";
  if (h.status == kStatusDisabled) return "Installation File invalid";
  if (h.status == kStatusValid) return "Installation File valid";
  return "Flash Invalid, Code unknown";
}

// The high hex digit picks the protection and the low one the width: 0x21 is top protected, byte.
const char* OrganisationText(uint16_t code) {
  switch (code) {
    case 0x00: return "Bit, no protection";
    case 0x01: return "Byte, no protection";
    case 0x02: return "Word, no protection";
    case 0x10: return "Bit, bottom protected";
    case 0x11: return "Byte, bottom protected";
    case 0x12: return "Word, bottom protected";
    case 0x20: return "Bit, top protected";
    case 0x21: return "Byte, top protected";
    case 0x22: return "Word, top protected";
    default: return "unknown";
  }
}

}  // namespace flash
