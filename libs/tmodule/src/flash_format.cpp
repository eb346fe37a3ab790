// Readers of MDD program signatures and INS lines for the flash installer.
#include "flash_format.h"

#include <cstring>

#include "flash_header.h"

#include <cctype>

namespace flashformat {

namespace {

bool Read16(const ReadAt& read, uint32_t at, uint16_t* v) {
  uint8_t b[2];
  if (read(at, b, 2) != 2) return false;
  *v = uint16_t(b[0] | b[1] << 8);
  return true;
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A far pointer's file position: segment x 16 + offset + header size (32-bit arithmetic).
uint32_t FarPointer(const uint8_t* p, uint32_t headerSize) {
  // Offset 0x10 in segment 2 with a 512-byte header gives 32 + 16 + 512 = 560.
  uint32_t offset = uint32_t(p[0] | p[1] << 8), segment = uint32_t(p[2] | p[3] << 8);
  return segment * 16 + offset + headerSize;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

bool ReadMddHeader(const ReadAt& read, MddProgram* out, uint32_t* versionsAt, uint32_t* dependenciesAt) {
  uint16_t paragraphs = 0;
  if (!Read16(read, 8, &paragraphs)) return false;
  // The word at 8 counts the header in units of 16 bytes, as in a DOS executable; 0x20 gives 512,
  // so the magic is looked for at 516. The product is kept to 16 bits.
  const uint32_t h = (uint32_t(paragraphs) * 16) % 65536;
  uint8_t block[16];
  if (read(h + 4, block, sizeof block) != sizeof block) return false;
  if (U32(block) != kMddMagic) return false;
  const uint32_t recordAt = FarPointer(block + 4, h);
  *versionsAt = FarPointer(block + 8, h);
  *dependenciesAt = FarPointer(block + 12, h);
  uint8_t record[30];
  if (read(recordAt, record, sizeof record) != sizeof record) return false;
  out->number = uint16_t(record[28] | record[29] << 8);
  return true;
}

bool MddAccepts(const ReadAt& read, uint32_t versionsAt, uint32_t dependenciesAt, bool hasModule, uint16_t id,
                uint8_t version, MddProgram* program) {
  program->versions.clear();
  program->dependencies.clear();
  program->versionListEnded = false;
  bool accepted = false;
  // Entries take four bytes, an ID and a version. The walk ends at a failed read, the end mark,
  // the first match or near the top of the 32-bit offsets, before at could wrap to 0.
  for (uint32_t at = versionsAt;; at += 4) {
    uint16_t entryId = 0, entryVersion = 0;
    if (!Read16(read, at, &entryId) || !Read16(read, at + 2, &entryVersion)) break;
    if (entryId == 0xFFFF && entryVersion == 0xFFDF) {
      program->versionListEnded = true;
      // An ended list without entries accepts whatever module is there, even none.
      if (program->versions.empty()) accepted = true;
      break;
    }
    program->versions.emplace_back(entryId, entryVersion);
    // A match stops the scan, so program->versions then holds the entries up to the match and
    // versionListEnded stays false.
    if (hasModule && entryId == id && entryVersion == version) {
      accepted = true;
      break;
    }
    if (at > 0xFFFFFFF0u) break;
  }
  uint8_t words[16];
  // The eight words are read as one block, so a file that ends inside them yields no dependencies;
  // a zero word ends the list early.
  if (read(dependenciesAt, words, sizeof words) == sizeof words) {
    for (int i = 0; i < 8; ++i) {
      uint16_t w = uint16_t(words[2 * i] | words[2 * i + 1] << 8);
      if (w == 0) break;
      program->dependencies.push_back(w);
    }
  }
  // A program with dependencies passes even when no version matched.
  return accepted || !program->dependencies.empty();
}

std::string NormalizeLine(const std::string& line) {
  // A line of blanks gives an empty string. Upper case matters because the parsers below search
  // for upper-case keys; a quoted file name is raised too.
  size_t b = 0, e = line.size();
  while (b < e && Blank(line[b])) ++b;
  while (e > b && Blank(line[e - 1])) --e;
  std::string s = line.substr(b, e - b);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

namespace {

// The text behind key up to the next blank or the line's end, as hexadecimal.
int HexValue(const std::string& line, const char* key, uint32_t* value) {
  size_t at = line.find(key);
  if (at == std::string::npos) return 1;
  size_t b = at + std::char_traits<char>::length(key), e = b;
  while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
  // Nine digits would not fit into 32 bits.
  if (e == b || e - b > 8) return 2;
  uint32_t v = 0;
  for (size_t i = b; i < e; ++i) {
    char c = line[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return 2;
    // For 1F, v becomes 1, then 16 + 15 = 31.
    v = v << 4 | uint32_t(d);
  }
  *value = v;
  return 0;
}

}  // namespace

int ParseLoadMdd(const std::string& line, LoadMdd* out) {
  // A line that lacks one of the keys gives 1; a line with all three keys but a bad number gives
  // 2.
  if (line.find("SLOT=") == std::string::npos || line.find("LAYER=") == std::string::npos ||
      line.find("PROGNO=") == std::string::npos)
    return 1;
  // Filled first and copied at the end, so *out is untouched on failure.
  LoadMdd v;
  if (HexValue(line, "SLOT=", &v.slot) || HexValue(line, "LAYER=", &v.layer) || HexValue(line, "PROGNO=", &v.program))
    return 2;
  *out = v;
  return 0;
}

bool ParseFileName(const std::string& line, std::string* name) {
  size_t at = line.find("FILE=");
  if (at == std::string::npos) return false;
  // The search starts behind the five characters of FILE=. Text between key and quote is skipped,
  // and an empty pair of quotes gives true with an empty name.
  size_t open = line.find('"', at + 5);
  if (open == std::string::npos) return false;
  size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return false;
  *name = line.substr(open + 1, close - open - 1);
  return true;
}

}  // namespace flashformat

namespace {

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void Put16(BYTE* p, WORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

}  // namespace

// ---- Records --------------------------------------------------------------------------------

FlashInstallRecord FlashInstallRecord::Loader() {
  FlashInstallRecord r;
  // 0x16 is 22, the number of bytes that ToBytes writes. The address puts the loader right behind
  // the flash header; dataSize is left at its default.
  r.recordSize = 0x16;
  r.tdtType = 1;
  r.tdtSize = 0x24;
  r.taskNumber = 0x20;
  r.programNumber = 0xA000;
  r.flags = 0x1800;
  r.address = FlashHeader::kSize;
  return r;
}

void FlashInstallRecord::ToBytes(BYTE* out) const {
  // Written field by field because the 32-bit values at 10, 14 and 18 are not aligned in the
  // stored form; FromBytes must mirror each offset.
  out[0] = recordSize;
  out[1] = tdtType;
  out[2] = tdtSize;
  out[3] = reserved1;
  Put16(out + 4, taskNumber);
  Put16(out + 6, programNumber);
  out[8] = interruptNumber;
  out[9] = reserved2;
  Put32(out + 10, flags);
  Put32(out + 14, dataSize);
  Put32(out + 18, address);
}

FlashInstallRecord FlashInstallRecord::FromBytes(const BYTE* b) {
  FlashInstallRecord r;
  r.recordSize = b[0];
  r.tdtType = b[1];
  r.tdtSize = b[2];
  r.reserved1 = b[3];
  r.taskNumber = U16(b + 4);
  r.programNumber = U16(b + 6);
  r.interruptNumber = b[8];
  r.reserved2 = b[9];
  r.flags = U32(b + 10);
  r.dataSize = U32(b + 14);
  r.address = U32(b + 18);
  return r;
}

void FlashHeader::ToBytes(BYTE* out) const {
  Put32(out, identifier);
  out[4] = validByte;
  out[5] = flashVersion;
  Put16(out + 6, recordOffset);
  Put16(out + 8, loaderLength);
  Put32(out + 10, infStart);
  Put32(out + 14, infEnd);
  Put32(out + 18, userStart);
  Put32(out + 22, userEnd);
  Put32(out + 26, zoxStart);
  // The three texts have fixed widths and need no ending null; readers must go by the width.
  std::memcpy(out + 30, date, sizeof date);
  std::memcpy(out + 40, time, sizeof time);
  std::memcpy(out + 48, comment, sizeof comment);
  record.ToBytes(out + kRecordOffset);
  Put32(out + 90, insType);
}

FlashHeader FlashHeader::FromBytes(const BYTE* b) {
  // Decodes without judging: a block without a valid header yields an object too, and the page
  // asks Present() before it acts on one.
  FlashHeader h;
  h.identifier = U32(b);
  h.validByte = b[4];
  h.flashVersion = b[5];
  h.recordOffset = U16(b + 6);
  h.loaderLength = U16(b + 8);
  h.infStart = U32(b + 10);
  h.infEnd = U32(b + 14);
  h.userStart = U32(b + 18);
  h.userEnd = U32(b + 22);
  h.zoxStart = U32(b + 26);
  std::memcpy(h.date, b + 30, sizeof h.date);
  std::memcpy(h.time, b + 40, sizeof h.time);
  std::memcpy(h.comment, b + 48, sizeof h.comment);
  h.record = FlashInstallRecord::FromBytes(b + kRecordOffset);
  h.insType = U32(b + 90);
  return h;
}

