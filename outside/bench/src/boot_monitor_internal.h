// The bench file's "bootMonitor" blocks.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "adapter_internal.h"
#include "bench/bench.h"

namespace bench {

// A carrier's block (its monitor answers 'S') and a module's (an ORB-P14's: 'M'; its flash
// then spans 32 MiB and holds the info header as delivered).
void ReadBoardBootMonitor(const nlohmann::json& board, const std::string& ptr, const AdapterFail& fail, Board& b);
void ReadModuleBootMonitor(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail, Module& m);

// The next request at the front of what a monitor received: its kind and size in bytes
// (kIncomplete: more bytes are needed; kNoise: one byte that starts none).
struct MonitorFrame {
  enum Kind { kIncomplete, kToken, kRead, kWrite, kCommand, kNoise } kind = kIncomplete;
  size_t size = 0;
};
MonitorFrame NextMonitorFrame(const uint8_t* in, size_t size);

}  // namespace bench
