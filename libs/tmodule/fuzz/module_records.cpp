// Feeds module information and production records to CModuleInfo as ORBW32 reports them
// from a bench. The input holds, little-endian: the module's type (2 bytes), variant (1),
// version (2), two information words (2 + 2) and chip version (2); an ORB-1536 chip's
// version (2) and serial number (4); the length of the module's production record (1),
// then the module's record bytes and, after them, the chip's.
#include <unistd.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "module_info.h"

namespace {

constexpr size_t kHead = 18;

unsigned U16(const uint8_t* p) { return p[0] | p[1] << 8; }
unsigned U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// ORBW32 found by name beside the build's other libraries, and started once.
void StartOrbw32() {
  if (!std::getenv("KRT32_LIBRARY_PATH")) {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string(".");
    dir = dir.substr(0, dir.rfind('/'));
    setenv("KRT32_LIBRARY_PATH", (dir + "/../bin").c_str(), 1);
  }
  bench::UseBenchJson(R"({"boards": []})");  // the driver starts on the bench of the process
  auto init = reinterpret_cast<DWORD (*)(DWORD)>(GetProcAddress(LoadLibraryA("orbw32.dll"), "orb_init_lib"));
  if (!init || init(0) != 0) std::abort();
}

void Read(DWORD board, DWORD slot) {
  CModuleInfo m;
  m.board = board;
  m.slot = slot;
  m.ReadModuleInfo();
  m.ReadChipVersion();
  (void)m.GetTitle();
  (void)m.GetDescription();
  (void)m.GetVersionText();
  (void)m.GetProductionState();
  (void)m.GetProductionDate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartOrbw32(), true);
  (void)started;
  if (size < kHead) return 0;
  const uint8_t* records = data + kHead;
  const size_t recordBytes = size - kHead;
  const size_t moduleRecord = data[17] < recordBytes ? data[17] : recordBytes;
  char head[512];
  std::snprintf(head, sizeof head,
                R"({"boards": [
  {"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "type": %u, "variant": %u, "version": %u,
     "info1": %u, "info2": %u, "chipVersion": %u, "eeprom": {"areas": {"27": ")",
                U16(data), data[2], U16(data + 3), U16(data + 5), U16(data + 7), U16(data + 9));
  char chip[256];
  std::snprintf(chip, sizeof chip, R"("}}}]},
  {"board": 5, "kind": "ORB-1536", "chip": {"version": %u, "serial": %u, "eeprom": {"areas": {"27": ")",
                U16(data + 11), U32(data + 13));
  const std::string json = head + Hex(records, moduleRecord) + chip +
                           Hex(records + moduleRecord, recordBytes - moduleRecord) + "\"}}}}]}";
  std::string error;
  auto b = bench::Bench::FromText(json, "(fuzz)", &error);
  if (!b) return 0;  // a number the bench file does not take
  bench::Bench::Install(std::move(b));
  Read(0, 1);
  Read(5, 0);
  bench::Bench::Install(nullptr);
  return 0;
}
