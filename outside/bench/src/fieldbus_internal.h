// Reading a fieldbus master's bench-file keys.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "adapter_internal.h"
#include "bench/bench.h"

namespace bench {

// A V-44 of the older family gets its master, with the bench file's "fpgaVersion",
// "firmware" and "startMode" (bytes, as numbers or texts such as "0x12").
void ReadFieldbusMaster(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail, Module& m);

// A T-F05's "dpMaster": the master station of its DP line (bench/dp_slave.h), kept with the
// module.
void ReadDpMaster(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail, Module& m);

// A V-44's "dp": its master's bus (`baud`, `cycleMs`) and its one slave (`slaves`: address,
// config, watchdogMs, outputs), kept with the module as a T-F05's "dpMaster" is.
void ReadFieldbusMasterDp(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail, Module& m);

}  // namespace bench
