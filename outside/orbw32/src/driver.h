// Internals of ORBW32 shared by its source files.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "win32/types.h"

namespace orbw32 {

using bench::Bench;
using bench::Board;
using bench::Code;
using bench::Module;

// A converter with no new value yet (0xA8E0): the module's driver answers it until the
// conversion in progress ends.
constexpr Code kNotReady = 43232;

// Records a failure as the pending error; returns the code.
DWORD Finish(Bench* b, Code code);

// Runs one driver call: the bench must be there, an injected fault answers first.
template <class F>
DWORD Run(const char* call, uint16_t board, std::optional<uint16_t> slot, std::optional<uint16_t> layer, F body) {
  Bench* b = Bench::Current();
  if (!b) return bench::orb::kNotInitialised;
  Code c = b->Check(call, board, slot, layer);
  if (!c) c = body(*b);
  return Finish(b, c);
}

Code BoardUsable(const Board* bd);
Code ModuleUsable(const Board* bd, uint16_t slot, uint16_t layer, const Module** out);

using bench::Get16;
using bench::Put16;
using bench::Put32;

// Handles of this process: CPU connections, loaded drivers, open channels.
struct Place {
  uint16_t board = 0, slot = 0, layer = 0;
  bool pc = false;  // a connection to the PC itself (position 0/0)
};
void CloseAllHandles();
void CloseAllChannels();
uint32_t NewHandle();  // unique in the process, never reused
std::optional<Place> DriverPlace(DWORD driver);  // where a loaded driver's module sits


// A CPU module restarts as a reset starts it: its ROM Zox (the Mini-Zox without one), the
// bench file's resident programs only, the OS running from `runningAt` on.
void RestartCpu(bench::Cpu& cpu, uint64_t runningAt);

// The host path of a Windows path the suite gives ("" for an unmapped drive).
std::string HostPath(const char* windowsPath);

}  // namespace orbw32
