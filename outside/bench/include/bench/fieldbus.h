// A V-44's PROFIBUS DP master as hardware: what a hard reset, a master reset and a
// configuration download do to its mode and configuration (the master's library,
// outside/v044_mdd, reaches it through these).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/bench.h"

KRT_BEGIN_EXPORTS

namespace bench {

constexpr uint16_t kFieldbusMasterType = 0x2C;  // V-44
constexpr uint8_t kMasterStop = 0x40;
constexpr uint8_t kMasterOffline = 0x00;

// The FNV-1a hash (64 bits) the master keeps of a configuration's bytes.
uint64_t ConfigurationHash(std::string_view bytes);

// A hard reset or a master reset: the master stops, unless `stops` is false (a fault keeps
// it where it is).
void ResetMaster(FieldbusMaster& master, bool stops);

// A download: the master keeps the configuration's name, size and hash and goes offline
// until a reset stops it with the new configuration. An empty configuration is refused
// (false), the previous one kept.
bool TakeConfiguration(FieldbusMaster& master, std::string_view name, std::string_view bytes);

}  // namespace bench

KRT_END_EXPORTS
