// The older family's boards: EEPROM stores, the operating system's parameter area, flash.
#include <algorithm>
#include <string_view>

#include "internal.h"

namespace bench {

namespace {

uint16_t BoardEepromWords(uint16_t type) { return type == 2 || type == 8 ? 64 : 32; }

std::vector<uint16_t> WordsOf(const std::vector<uint8_t>& image) {
  std::vector<uint16_t> w(image.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = GetU16(&image[2 * i]);
  return w;
}

const Module* ModuleInSlot(const Board& b, uint16_t slot) {
  if (slot < 1 || slot > 10) return nullptr;
  return b.ModuleAt(slot, 0);
}

}  // namespace

namespace {

// What a byte holds as delivered: erased, but the factory Zox in the top 64 KiB: a ROM-Zox
// image whose version line carries the board's ROM version, filled with printable bytes
// (none of them erased).
uint8_t Delivered(const QvxFlash& f, uint32_t offset) {
  if (f.Size() <= QvxFlash::kZoxSize || offset < f.Size() - QvxFlash::kZoxSize) return 0xFF;
  static constexpr std::string_view kHead = "QVX ROM Zox image for the bench\r\nZox version: ";
  std::string_view version = f.romVersion;
  while (!version.empty() && version.front() == ' ') version.remove_prefix(1);
  uint32_t at = offset - (f.Size() - QvxFlash::kZoxSize);
  if (at < kHead.size()) return static_cast<uint8_t>(kHead[at]);
  at -= static_cast<uint32_t>(kHead.size());
  if (at < version.size()) return static_cast<uint8_t>(version[at]);
  at -= static_cast<uint32_t>(version.size());
  if (at < 2) return static_cast<uint8_t>("\r\n"[at]);
  return static_cast<uint8_t>(0x20 + offset % 0x5F);
}

}  // namespace

uint8_t QvxFlash::ByteAt(uint32_t offset) const {
  auto it = sectors.find(offset / SectorSize());
  return it == sectors.end() ? Delivered(*this, offset) : it->second[offset % SectorSize()];
}

std::vector<uint8_t>& QvxFlash::Writable(uint32_t sector) {
  auto& s = sectors[sector];
  if (s.empty()) {
    s.resize(SectorSize());
    for (uint32_t i = 0; i < SectorSize(); ++i) s[i] = Delivered(*this, sector * SectorSize() + i);
  }
  return s;
}

// An erased sector that reaches into the Zox's place is kept: absent means as delivered.
void QvxFlash::EraseSector(uint32_t sector) {
  if (Size() > kZoxSize && (sector + 1) * SectorSize() > Size() - kZoxSize)
    sectors[sector].assign(SectorSize(), 0xFF);
  else
    sectors.erase(sector);
}

int QvxDirectWords(const Board& b, uint16_t area) {
  if (area == 0) return static_cast<int>(b.eeprom.image.size() / 2);
  if (const Module* m = ModuleInSlot(b, area)) return static_cast<int>(m->eeprom.image.size() / 2);
  auto it = b.qvx.areas.find(area);
  return it == b.qvx.areas.end() ? -1 : static_cast<int>(it->second.size());
}

bool QvxReadDirect(const Board& b, uint16_t area, uint16_t word, uint16_t* value) {
  if (static_cast<int>(word) >= QvxDirectWords(b, area)) return false;
  if (area == 0) {
    *value = b.eeprom.Word(word);
  } else if (const Module* m = ModuleInSlot(b, area)) {
    *value = m->eeprom.Word(word);
  } else {
    *value = b.qvx.areas.at(area)[word];
  }
  return true;
}

bool QvxWriteDirect(Board& b, uint16_t area, uint16_t word, uint16_t value) {
  if (static_cast<int>(word) >= QvxDirectWords(b, area)) return false;
  if (area == 0) {
    PutU16(&b.eeprom.image[2 * word], value);
  } else if (Module* m = const_cast<Module*>(ModuleInSlot(b, area))) {
    PutU16(&m->eeprom.image[2 * word], value);
  } else {
    b.qvx.areas[area][word] = value;
  }
  auto& copy = b.qvx.copy[area];
  if (copy.size() <= word) copy.resize(word + 1u, 0);
  copy[word] = value;
  return true;
}

void QvxReloadCopy(Board& b) {
  b.qvx.copy.clear();
  b.qvx.copy[0] = WordsOf(b.eeprom.image);
  for (const auto& m : b.modules)
    if (m.layer == 0 && m.slot >= 1 && m.slot <= 10) b.qvx.copy[m.slot] = WordsOf(m.eeprom.image);
  for (const auto& [area, words] : b.qvx.areas)
    if (!b.qvx.copy.count(area)) b.qvx.copy[area] = words;
}

// Offsets of the operating system's parameter area, as the board's own programs read it.
void QvxFillTaskZero(Board& b) {
  QvxBoard& q = b.qvx;
  Task& t = q.tasks[0];
  t.number = 0;
  t.program = 0xFFFF;  // the operating system itself
  t.file = "(Zox)";
  if (t.params.size() < 256) t.params.resize(256, 0);
  uint8_t* p = t.params.data();
  // The board's revision, 1 for "A": a version given as a number is the revision itself,
  // one given with its letter ("B1") has the letter's code in its low byte.
  const unsigned low = b.version & 0xFF;
  p[5] = static_cast<uint8_t>(low > 64 ? low - 64 : low);
  p[38] = q.cpuType;
  p[39] = q.cpuRevision;
  p[41] = q.manufacturer;
  p[46] = q.coprocessor;
  PutU32(p + 64, q.memA);
  PutU32(p + 68, q.memB);
  PutU32(p + 72, q.memC);
  for (uint16_t k = 0; k <= 10; ++k) {
    int words = k == 0 ? QvxDirectWords(b, 0) : (ModuleInSlot(b, k) ? QvxDirectWords(b, k) : 0);
    if (k > 0 && words == 0 && ModuleInSlot(b, k)) words = 1;
    PutU16(p + 100 + 4 * k, static_cast<uint16_t>(std::clamp(words, 0, 100)));
  }
  p[148] = q.clockMHz;
  PutU16(p + 150, q.timerKHz);
}

void BuildQvxBoard(Board& b) {
  QvxBoard& q = b.qvx;
  b.eeprom.image.assign(2u * BoardEepromWords(b.type), 0x00);
  PutU16(&b.eeprom.image[0], static_cast<uint16_t>(b.type | ((b.version & 0x0F) << 8)));
  if (b.flash) PutU16(&b.eeprom.image[54], 0x410);
  q.flash.romVersion = q.romVersion;
  if (b.type == 6) {
    // The bench file's links (bench/can_units.h) have filled their SCCs' and their own.
    for (uint16_t a = 1; a <= 3; ++a)
      if (!ModuleInSlot(b, a) && q.areas[a].empty()) q.areas[a].assign(16, 0);
    for (uint16_t a : {32, 34, 35, 36})
      if (q.areas[a].empty()) q.areas[a].assign(64, 0);
    if (!q.areas.count(37)) q.areas[37].clear();
  }
  QvxReloadCopy(b);
  QvxFillTaskZero(b);
}

}  // namespace bench
