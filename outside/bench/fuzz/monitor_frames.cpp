// Fuzz target: the bytes a boot monitor receives, split into tokens and macro requests as
// the bench's monitors split them.
#include <cstddef>
#include <cstdint>

#include "boot_monitor_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    bench::MonitorFrame f = bench::NextMonitorFrame(data + at, size - at);
    if (f.kind == bench::MonitorFrame::kIncomplete) break;
    if (f.size == 0 || f.size > size - at) __builtin_trap();
    at += f.size;
  }
  return 0;
}
