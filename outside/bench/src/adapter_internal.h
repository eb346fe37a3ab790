// The test adapter's part of the bench file and of the state on disk.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "bench/bench.h"

namespace bench {

// Reports a bench-file error at a JSON pointer; does not return.
using AdapterFail = std::function<void(const std::string& pointer, const std::string& what)>;

// A T-X01's "adapter" block (the module's JSON at `ptr`); gives the module its adapter.
void ReadAdapter(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail, Module& m);

// A module's "pins" block: its electrical settings and faults on a test adapter.
void ReadPins(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail, Module& m);

}  // namespace bench
