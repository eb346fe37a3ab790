// performance.dll: the performance test of a Tarbus module. It identifies the module through
// ORBW32, reads the module's register window in byte, word and double-word accesses and, at
// error-check level 10, writes patterns to a scratch register and reads them back. The
// report gives each kind of access its time and rate from a fixed timing model of the
// module bus and of the CPU's access loop, so that equal settings give equal reports.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "orbw32.h"
#include "win32/file.h"
#include "win32/module.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_get_module_info);
ORB_PROC(orb_read_port);
ORB_PROC(orb_write_port);
ORB_PROC(orb_get_error_message);
ORB_PROC(orb_clear_error);
#undef ORB_PROC

// The register window the test reads: module ports 0x00 to 0x3F.
constexpr DWORD kWindowPorts = 0x40;
constexpr DWORD kPortWindowEnable = 0x40, kPortWindowBase = 0x42;
// A register without a function of its own, which level 10 writes and reads back.
constexpr DWORD kScratchPort = 0x7C;
const WORD kPatterns[] = {0x0000, 0xFFFF, 0xAAAA, 0x5555, 0x00FF, 0xFF00};

constexpr WORD kPassed = 0, kFailed = 1;

// The timing model. The module bus runs at 8 MHz; a byte or word access takes 4 bus cycles,
// a double word two word accesses. The CPU's access loop takes a number of instructions
// (fewer in assembler, more with error checking), each taking cycles by the cache mode.
constexpr double kBusCycleNs = 125.0;
double BusNs(DWORD width) { return (width == 4 ? 8 : 4) * kBusCycleNs; }
double LoopNs(DWORD speedMHz, DWORD cache, DWORD level, DWORD assembler) {
  static const double kCyclesPerInstruction[] = {0, 4.0, 1.5, 1.2};  // off, write through, write back
  double instructions = assembler ? 6 : 24;
  if (level == 10) instructions += assembler ? 3 : 10;
  return instructions * kCyclesPerInstruction[cache] * 1000.0 / speedMHz;
}

const char* CacheText(DWORD cache) {
  static const char* const kTexts[] = {"", "off", "write through", "write back"};
  return kTexts[cache];
}

// ORBW32's text for a failed call, with its code; the driver's error is cleared.
std::string DriverError(DWORD result) {
  const WORD code = LOWORD(result);
  char text[256] = {};
  WORD length = sizeof text - 1;
  orb_get_error_message_(code, &length, text);
  orb_clear_error_();
  char line[320];
  std::snprintf(line, sizeof line, "ORBW32 error 0x%04X: %s", unsigned(code), length ? text : "(no text)");
  return line;
}

// Copies text into the caller's buffer, cut to fit with its terminator.
WORD Answer(WORD result, const std::string& text, DWORD size, char* buffer) {
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return result;
}

bool ValidSpeed(DWORD speed) {
  for (DWORD s : {100u, 66u, 33u, 16u, 8u, 4u, 2u, 1u})
    if (s == speed) return true;
  return false;
}

}  // namespace

KRT_API WORD WINAPI TestModule(WORD board, WORD slot, WORD layer, DWORD speed, DWORD cache, DWORD level,
                               DWORD assembler, DWORD bufferSize, char* buffer) {
  if (!buffer || bufferSize == 0) return kFailed;
  const std::string folder(buffer, strnlen(buffer, bufferSize));
  auto fail = [&](const std::string& why) { return Answer(kFailed, "Performance test failed: " + why + "\r\n", bufferSize, buffer); };

  if (!ValidSpeed(speed)) return fail("unknown CPU speed " + std::to_string(speed) + " MHz");
  if (cache < 1 || cache > 3) return fail("unknown cache mode " + std::to_string(cache));
  if (level != 0 && level != 10) return fail("unknown error-check level " + std::to_string(level));
  if (assembler > 1) return fail("the assembler switch must be 0 or 1");
  std::string folderPath = folder;
  while (folderPath.size() > 3 && (folderPath.back() == '\\' || folderPath.back() == '/')) folderPath.pop_back();
  const DWORD attributes = GetFileAttributesA(folderPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail("the driver folder \"" + folder + "\" does not exist");
  if (!orb_get_module_info_) return fail("the driver library ORBW32 is not available");

  BYTE info[12] = {};
  DWORD r = orb_get_module_info_(board, slot, layer, info);
  const WORD type = WORD(info[0] | info[1] << 8);
  char position[64];
  std::snprintf(position, sizeof position, "board %u, slot %u, layer %u", unsigned(board), unsigned(slot),
                unsigned(layer));
  if (LOWORD(r) != 0) return fail(std::string("no module identified at ") + position + " (" + DriverError(r) + ")");
  if (type == 0) return fail(std::string("no module identified at ") + position);
  const WORD version = WORD(info[6] | info[7] << 8);

  // The register window's place and state, then every port in each width.
  WORD base = 0, enable = 0;
  if (LOWORD(r = orb_read_port_(board, slot, layer, kPortWindowBase, 1, 2, &base)) ||
      LOWORD(r = orb_read_port_(board, slot, layer, kPortWindowEnable, 1, 2, &enable)))
    return fail("the register window cannot be read (" + DriverError(r) + ")");
  struct Kind {
    const char* name;
    DWORD width;
    bool write;
    DWORD count;
  };
  Kind kinds[4] = {{"byte read", 1, false, 0}, {"word read", 2, false, 0}, {"dword read", 4, false, 0},
                   {"word write", 2, true, 0}};
  for (int k = 0; k < 3; ++k) {
    for (DWORD port = 0; port < kWindowPorts; port += kinds[k].width) {
      DWORD value = 0;
      if (LOWORD(r = orb_read_port_(board, slot, layer, port, 1, kinds[k].width, &value)))
        return fail(std::string(kinds[k].name) + " of port " + std::to_string(port) + " failed (" + DriverError(r) + ")");
      ++kinds[k].count;
    }
  }

  std::string check = "Error check: none\r\n";
  if (level == 10) {
    WORD saved = 0;
    if (LOWORD(r = orb_read_port_(board, slot, layer, kScratchPort, 1, 2, &saved)))
      return fail("the scratch register cannot be read (" + DriverError(r) + ")");
    std::string mismatch;
    for (WORD pattern : kPatterns) {
      WORD back = 0;
      if (LOWORD(r = orb_write_port_(board, slot, layer, kScratchPort, 1, 2, &pattern)) ||
          LOWORD(r = orb_read_port_(board, slot, layer, kScratchPort, 1, 2, &back))) {
        orb_write_port_(board, slot, layer, kScratchPort, 1, 2, &saved);
        return fail("the scratch register cannot be written (" + DriverError(r) + ")");
      }
      ++kinds[3].count;
      if (back != pattern && mismatch.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "wrote 0x%04X to the scratch register 0x%02X and read back 0x%04X",
                      unsigned(pattern), unsigned(kScratchPort), unsigned(back));
        mismatch = text;
      }
    }
    if (LOWORD(r = orb_write_port_(board, slot, layer, kScratchPort, 1, 2, &saved)))
      return fail("the scratch register cannot be restored (" + DriverError(r) + ")");
    if (!mismatch.empty()) return fail("error check: " + mismatch);
    check = "Error check: " + std::to_string(std::size(kPatterns)) +
            " patterns written to the scratch register and read back unchanged\r\n";
  }

  char head[512];
  std::snprintf(head, sizeof head,
                "Performance test of the Tarbus module at %s\r\n"
                "Module type %u, variant %u, version %c.%u\r\n"
                "Register window at 0x%04X, enable word 0x%04X\r\n"
                "CPU %u MHz, cache %s (%u), error-check level %u, %s access loop\r\n"
                "Driver folder: %s\r\n",
                position, unsigned(type), unsigned(info[2]), (version & 0xFF) >= 0x20 ? char(version & 0xFF) : '?',
                unsigned(version >> 8), unsigned(base), unsigned(enable), unsigned(speed), CacheText(cache),
                unsigned(cache), unsigned(level), assembler ? "assembler" : "C", folder.c_str());
  std::string report = head;
  report += check;
  report += "\r\nAccess        Count  Time/access    Accesses/s       Bytes/s\r\n";
  const double loop = LoopNs(speed, cache, level, assembler);
  for (const Kind& k : kinds) {
    if (k.count == 0) continue;
    const double ns = BusNs(k.width) + loop;
    const double rate = 1e9 / ns;
    char line[128];
    std::snprintf(line, sizeof line, "%-12s %6u %9.1f ns %13.0f %13.0f\r\n", k.name, unsigned(k.count), ns, rate,
                  rate * k.width);
    report += line;
  }
  return Answer(kPassed, report, bufferSize, buffer);
}
