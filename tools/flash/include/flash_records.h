// What the flash library leaves in the flash of an older-family board (types 6, 7 and 8)
// for the board's flash loader, and how it sees the device.
//
// Layout of an installation, by flash offset: the 256-byte header at 0, the loader image
// (loader.lib) at 0x100, the INF text behind it, then the program files of its MxINST lines,
// each 16-byte aligned with at least one byte between two; the user area up to the last byte
// below the Zox, which fills the top 64 KB. Addresses stored in the header and in the
// 'Flash lines are flash offsets - 0x80000 (unsigned 32-bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace flash {

constexpr uint32_t kHeaderIdentifier = 0x55AAAA55;
constexpr uint32_t kHeaderSize = 256;
constexpr uint32_t kLoaderOffset = 0x100;
constexpr uint32_t kStoredBase = 0x80000;  // stored address = flash offset - kStoredBase
constexpr uint32_t kZoxSize = 0x10000;
constexpr uint16_t kLoaderTask = 0x3FF;
constexpr uint16_t kLoaderProgram = 0xFF00;
constexpr size_t kCommentBytes = 186;   // the field; the unattended installation fills 185
constexpr uint16_t kInstallRecordOffset = 234;
constexpr uint8_t kStatusValid = 0xFF, kStatusDisabled = 0x00;

// The address stored for a flash offset.
constexpr uint32_t StoredAddress(uint32_t offset) { return offset - kStoredBase; }
// Where the file behind one of `size` bytes at `address` starts.
constexpr uint32_t NextPlacement(uint32_t address, uint32_t size) { return address + ((size + 16) & ~0xFu); }

// The loader's install record, 22 bytes at header offset 234.
struct FlashInstallRecord {
  uint8_t recordSize = 0x16;
  uint8_t tdtType = 1;
  uint8_t tdtSize = 0x24;
  uint8_t reserved1 = 0;
  uint16_t task = kLoaderTask;
  uint16_t program = kLoaderProgram;
  uint8_t interrupt = 0;
  uint8_t reserved2 = 0;
  uint32_t flags = 0x1000;
  uint32_t dataSize = 0;
  uint32_t address = kLoaderOffset;
};

// The header of an installation, version 2.
struct FlashHeader {
  uint32_t identifier = kHeaderIdentifier;
  uint8_t status = kStatusValid;
  uint8_t version = 2;
  uint16_t recordOffset = kInstallRecordOffset;
  uint16_t loaderLength = 0;
  uint32_t autoStart = 0, autoEnd = 0;        // the INF text (stored addresses)
  uint32_t userStart = 0, userEnd = 0;
  uint32_t osStart = 0;
  char date[10] = {};                         // "dd.mm.yyyy", no terminator
  char time[8] = {};                          // "hh:mm:ss", no terminator
  uint8_t comment[kCommentBytes] = {};        // text ended by a zero byte, or the whole field
  FlashInstallRecord record;
};

// The 256 bytes of a header, little-endian, field by field; and back.
void EncodeFlashHeader(const FlashHeader& header, uint8_t out[kHeaderSize]);
FlashHeader DecodeFlashHeader(const uint8_t in[kHeaderSize]);
// The comment as readers take it: up to its first zero byte, at most the whole field.
std::string FlashComment(const FlashHeader& header);
// "Invalid Identifier", "Installation File invalid", "Installation File valid" or
// "Flash Invalid, Code unknown".
const char* InstallationStatusText(const FlashHeader& header);

// The tools' description of the flash device (220 bytes).
struct FlashInfo {
  uint16_t maker;
  uint16_t device;
  uint32_t size;           // bytes
  uint32_t sectorSize;     // bytes
  uint16_t organisation;   // organisation and protection code
  uint16_t softState;      // 1 erase state, 3 program state, 0 idle
  uint16_t sectorCount;
  uint16_t protection[101];  // 1: the sector is protected
};
static_assert(sizeof(FlashInfo) == 220);
static_assert(offsetof(FlashInfo, size) == 4 && offsetof(FlashInfo, sectorSize) == 8);
static_assert(offsetof(FlashInfo, organisation) == 12 && offsetof(FlashInfo, softState) == 14);
static_assert(offsetof(FlashInfo, sectorCount) == 16 && offsetof(FlashInfo, protection) == 18);

// "Bit, no protection" ... "Word, top protected", or "unknown".
const char* OrganisationText(uint16_t code);

}  // namespace flash
