// The bench file's "bootMonitor" blocks.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "adapter_internal.h"
#include "bench/bench.h"

namespace bench {

// A carrier's block (its monitor answers 'S') and a module's (an ORB-P14's: 'M'; its flash
// then spans 32 MiB and holds the info header as delivered).
void ReadBoardBootMonitor(const nlohmann::json& board, const std::string& ptr, const AdapterFail& fail, Board& b);
void ReadModuleBootMonitor(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail, Module& m);

}  // namespace bench
