// The T-F02's records: the slave configuration of a .pcf file, read and written field by
// field, little-endian, and the identifier bytes of its slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace tf02 {

constexpr size_t kSlots = 244;
constexpr size_t kSlotBytes = 32;
constexpr DWORD kPcfTag = 0x12AA8754;

// A slave's configuration; also the whole of a .pcf file (1,228 bytes).
struct ProfibusSlaveConfig {
  DWORD tag = kPcfTag;
  DWORD address = 3;
  BYTE identifiers[kSlots] = {};
  DWORD properties[kSlots] = {};  // 0 unused, else configured
};
namespace offsets {
constexpr size_t kTag = 0, kAddress = 4, kIdentifiers = 8, kProperties = 252;
}  // namespace offsets
constexpr size_t kPcfSize = 1228;
static_assert(offsets::kIdentifiers + kSlots == offsets::kProperties);
static_assert(offsets::kProperties + 4 * kSlots == kPcfSize);
static_assert(offsetof(ProfibusSlaveConfig, tag) == offsets::kTag && offsetof(ProfibusSlaveConfig, address) == offsets::kAddress &&
              offsetof(ProfibusSlaveConfig, identifiers) == offsets::kIdentifiers &&
              offsetof(ProfibusSlaveConfig, properties) == offsets::kProperties && sizeof(ProfibusSlaveConfig) == kPcfSize);

std::string FormatPcf(const ProfibusSlaveConfig& config);

// What reading a file's contents gave: a wrong tag (or no tag), a file too short for the
// whole record (its address when it holds one), or the whole configuration.
struct PcfRead {
  enum Result { kWrongTag, kShort, kOk } result = kWrongTag;
  std::optional<DWORD> address;
  ProfibusSlaveConfig config;
};
PcfRead ParsePcf(std::string_view contents);

// An identifier byte: bits 0-3 items - 1, bits 4-5 direction (01 input, else output), bit
// 6 words. Its slot's data size in bytes is at most 32.
constexpr bool IsInputSlot(BYTE id) { return (id & 0x30) == 0x10; }
constexpr WORD SlotItems(BYTE id) { return WORD((id & 0x0F) + 1); }
constexpr WORD SlotWidth(BYTE id) { return (id & 0x40) ? 2 : 1; }
constexpr WORD SlotSize(BYTE id) { return WORD(SlotItems(id) * SlotWidth(id)); }
static_assert(SlotSize(0xFF) <= kSlotBytes);

// The used slots: the unbroken run from slot 0 of slots whose property is not 0.
size_t UsedSlots(const DWORD* properties);

}  // namespace tf02
