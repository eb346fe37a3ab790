// EEPROM, flash and the production record.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace bench {

// Low byte first, whatever the host's own byte order: 0x0410 is stored as 10 04. GetU16 reads it
// back the same way.
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) {
  // Each byte is widened to unsigned 32 bits before its shift; a top byte of 0x80 or more would
  // otherwise be shifted into the sign bit of an int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

std::vector<uint8_t> Unhex(const std::string& text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  // Takes whole pairs only, so a single digit left at the end is ignored.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    // The first pair that is not hex ends the decoding and keeps what came before: "12zz34" gives
    // the one byte 0x12.
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

// Layout: u16 version @0, u32 serial @2, day @6, month @7, u16 year @8, 11 state bytes @10,
// extra byte @21.
std::vector<uint8_t> ProductionRecord::Bytes() const {
  // A blank record is 22 bytes of 0xFF, as erased memory reads; its other fields are not looked
  // at.
  std::vector<uint8_t> b(22, blank ? 0xFF : 0x00);
  if (blank) return b;
  PutU16(&b[0], version);
  PutU32(&b[2], serial);
  b[6] = day;
  b[7] = month;
  PutU16(&b[8], year);
  // A longer state is cut at 11 bytes so that it cannot run into the extra byte at 21; a shorter
  // one leaves zeros behind it.
  std::memcpy(&b[10], state.data(), std::min<size_t>(state.size(), 11));
  b[21] = extra;
  return b;
}

uint32_t Eeprom::FreeBytes() const {
  uint32_t used = 0;
  for (const auto& [id, bytes] : areas) used += static_cast<uint32_t>(bytes.size());
  // The sizes are unsigned, so areas that exceed the space must give 0 here instead of wrapping to
  // a huge number.
  return used >= areaSpace ? 0 : areaSpace - used;
}

namespace {
// Word w covers bytes 2w and 2w + 1, and any overlap counts. Two bytes from offset 3 cover bytes 3
// and 4, so they touch words 1 and 2.
bool TouchesFailingWord(const std::set<uint32_t>& failing, uint32_t offset, uint32_t count) {
  for (uint32_t w : failing)
    if (2 * w < offset + count && 2 * w + 2 > offset) return true;
  return false;
}
}  // namespace

Code Eeprom::Read(uint32_t offset, uint32_t count, uint8_t* out) const {
  // Added in 64 bits, since an offset near the top of 32 bits plus a count could wrap and pass the
  // check.
  if (static_cast<uint64_t>(offset) + count > image.size()) return orb::kEepromRange;
  if (TouchesFailingWord(failingWords, offset, count)) return orb::kEepromWordFailed;
  if (count) std::memcpy(out, image.data() + offset, count);
  return 0;
}

Code Eeprom::Write(uint32_t offset, uint32_t count, const uint8_t* data) {
  if (static_cast<uint64_t>(offset) + count > image.size()) return orb::kEepromRange;
  if (TouchesFailingWord(failingWords, offset, count)) return orb::kEepromWordFailed;
  if (count) std::memcpy(image.data() + offset, data, count);
  return 0;
}

uint16_t Eeprom::Word(uint32_t index) const {
  // A word that does not lie wholly inside the image reads as 0xFFFF. In a 64-byte image index 31
  // is the last one stored.
  if (2 * index + 1 >= image.size()) return 0xFFFF;
  return GetU16(&image[2 * index]);
}

Code Flash::Read(uint32_t address, uint32_t length, uint8_t* out) const {
  // Filled before the range check, so a refused read also leaves 0xFF in the buffer. The loop
  // below relies on it too: a sector missing from the map is erased and is skipped.
  std::memset(out, 0xFF, length);
  if (static_cast<uint64_t>(address) + length > size) return orb::kFlashAddress;
  for (uint32_t done = 0; done < length;) {
    uint32_t a = address + done;
    uint32_t sector = a / sectorSize, within = a % sectorSize;
    // A piece ends at its sector's end, as each sector has its own buffer. With 256-byte sectors,
    // 100 bytes from address 200 go as 56 and then 44.
    uint32_t n = std::min(length - done, sectorSize - within);
    auto it = sectors.find(sector);
    if (it != sectors.end()) std::memcpy(out + done, it->second.data() + within, n);
    done += n;
  }
  return 0;
}

Code Flash::Write(uint32_t address, uint32_t length, const uint8_t* data) {
  if (static_cast<uint64_t>(address) + length > size) return orb::kFlashAddress;
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t a = address + i;
    if (badSectors.count(a / sectorSize)) continue;  // the cells keep their erased state
    // The first write to a sector creates an empty entry, which must be filled as erased before
    // the AND below has anything to clear.
    auto& s = sectors[a / sectorSize];
    if (s.empty()) s.assign(sectorSize, 0xFF);
    s[a % sectorSize] &= data[i];  // programming only clears bits
  }
  return 0;
}

// Erases every sector from the one holding `first` to the one holding `last` (callers give
// the last word's address or the last byte's; both name the same sector).
Code Flash::Erase(uint32_t first, uint32_t last) {
  if (first >= size || last >= size || last < first) return orb::kFlashAddress;
  // Dropping the entry is the whole erase, because Read and Write both take a missing sector as
  // 0xFF throughout.
  for (uint32_t s = first / sectorSize; s <= last / sectorSize; ++s) sectors.erase(s);
  return 0;
}

Module* Board::ModuleAt(uint16_t slot, uint16_t layer) {
  for (auto& m : modules)
    if (m.slot == slot && m.layer == layer) return &m;
  return nullptr;
}
const Module* Board::ModuleAt(uint16_t slot, uint16_t layer) const {
  // The other overload only searches, so casting const away changes nothing, and the result is
  // const again on return.
  return const_cast<Board*>(this)->ModuleAt(slot, layer);
}

}  // namespace bench
