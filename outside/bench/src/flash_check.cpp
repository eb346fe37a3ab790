// What a CPU module's loader checks of the installations in its flash when the OS starts.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "bench/bench.h"
#include "internal.h"

namespace bench {

namespace {

// Walks an installation in a CPU's flash from its header to the loader image, then through the INF
// text and the programs that text names, and reports the first thing that does not fit.
// CheckFlashInstallations runs this at address 0 and, where the header there points to a second
// installation, on that one too. The outcome lands in the CPU as "accepted" or as the reason of
// the failure.
constexpr uint32_t kHeader = 94;
constexpr uint32_t kZoxArea = 65536;
constexpr uint32_t kIdentifier = 0x55AAAA55;
constexpr uint16_t kMessageProgram = 0x8FFF;

std::string Bytes(const Flash& f, uint32_t at, uint32_t n) {
  std::string s(n, '\xFF');
  f.Read(at, n, reinterpret_cast<uint8_t*>(s.data()));
  return s;
}
uint32_t U32(const std::string& s, size_t at) { return GetU32(reinterpret_cast<const uint8_t*>(s.data() + at)); }
uint16_t U16(const std::string& s, size_t at) { return GetU16(reinterpret_cast<const uint8_t*>(s.data() + at)); }

// The program number an MDD program image names in its signature block; -1 without one.
int ProgramOf(const std::string& image) {
  if (image.size() < 10) return -1;
  // The word at 8 counts 16-byte units: 0x20 puts the signature block at 512.
  uint32_t h = (uint32_t(U16(image, 8)) * 16) % 65536;
  if (image.size() < h + 20 || U32(image, h + 4) != 0x87654321u) return -1;
  // The record is named by segment and offset relative to the end of the header. With h = 0x200,
  // segment 0x10 and offset 0x20 it lies at 0x100 + 0x20 + 0x200 = 0x320.
  uint32_t record = uint32_t(U16(image, h + 10)) * 16 + U16(image, h + 8) + h;
  if (image.size() < size_t(record) + 30) return -1;
  return U16(image, record + 28);
}

// The checks of one installation at base; empty when it passes, else what failed.
std::string CheckOne(const Flash& f, uint32_t base, std::string* loader) {
  // The size is compared first because the subtraction would wrap on a flash smaller than the last
  // area.
  if (f.size < kZoxArea || base + kHeader > f.size - kZoxArea) return "header outside the installation area";
  const std::string h = Bytes(f, base, kHeader);
  if (U32(h, 0) != kIdentifier) return "no header";
  if (uint8_t(h[5]) != 3) return "header version";
  const std::string record = h.substr(68, 22);
  // The length 22 is given because the record holds zero bytes, at which a plain literal would
  // end.
  if (record != std::string("\x16\x01\x24\x00\x20\x00\x00\xA0\x00\x00\x00\x18\x00\x00\x00\x00\x00\x00\x5E\x00\x00\x00", 22))
    return "install record";
  const uint32_t infStart = U32(h, 10), infEnd = U32(h, 14), zox = f.size - kZoxArea;
  // The INF text must lie between the header and the last 64 KB, whose start the header has to
  // repeat at 26.
  if (infStart < base + kHeader || infStart > infEnd || infEnd > zox || U32(h, 26) != zox) return "INF range";
  const uint32_t loaderLength = U16(h, 8);
  // Ten bytes are the least that hold the eight letters and the two characters of the loader's
  // version read below.
  if (loaderLength < 10 || base + kHeader + loaderLength > infStart) return "loader length";
  const std::string image = Bytes(f, base + kHeader, loaderLength);
  if (image.compare(0, 8, "KRTLOADR") != 0) return "loader image";
  if (loader) *loader = image.substr(8, 2);

  std::istringstream inf(Bytes(f, infStart, infEnd - infStart));
  std::string line;
  while (std::getline(inf, line)) {
    unsigned slot = 0, layer = 0, program = 0;
    // All three numbers are hexadecimal; a line of another form is passed over, not an error.
    if (std::sscanf(line.c_str(), "ORBLOADMDD SLOT=%x LAYER=%x PROGNO=%x", &slot, &layer, &program) != 3) continue;
    std::string name, range;
    if (!std::getline(inf, name) || name.rfind("'FLASH FILE=", 0) != 0 || !std::getline(inf, range))
      return "INF lines of program " + line.substr(line.find("PROGNO=") + 7);
    unsigned address = 0, length = 0;
    // The sum is taken in 64 bits: address FFFFFFF0 with length 20 would wrap to 10 in 32 bits and
    // seem to fit.
    if (std::sscanf(range.c_str(), "'FLASH %8x %8x", &address, &length) != 2 || address < base + kHeader ||
        uint64_t(address) + length > infStart)
      return "flash range of program " + line.substr(line.find("PROGNO=") + 7);
    // This program needs a valid range only; its signature is not looked at.
    if (program == kMessageProgram) continue;
    if (ProgramOf(Bytes(f, address, length)) != int(program))
      return "signature of program " + line.substr(line.find("PROGNO=") + 7);
  }
  return std::string();
}

}  // namespace

void CheckFlashInstallations(Cpu& cpu) {
  if (!cpu.hasFlash) return;
  const Flash& f = cpu.flash;
  std::string loader;
  std::string failed = CheckOne(f, 0, &loader);
  if (failed.empty()) {
    const std::string h = Bytes(f, 0, kHeader);
    const uint32_t userStart = U32(h, 18);
    // Without the identifier at that place there is no user installation, which is no failure.
    if (userStart + kHeader <= f.size && U32(Bytes(f, userStart, 4), 0) == kIdentifier) {
      std::string user = CheckOne(f, userStart, nullptr);
      if (!user.empty()) failed = "user installation: " + user;
    }
  }
  if (failed.empty()) {
    cpu.installCheck = "accepted";
    cpu.loader = loader;
  } else {
    // The loader's version stays as it was when a check fails.
    cpu.installCheck = failed;
  }
}

}  // namespace bench
