// A V-44's PROFIBUS DP master as hardware: what a hard reset, a master reset and a
// configuration download do to its mode and configuration (the master's library,
// outside/v044_mdd, reaches it through these).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/bench.h"
#include "bench/dp_slave.h"

KRT_BEGIN_EXPORTS

namespace bench {

constexpr uint16_t kFieldbusMasterType = 0x2C;  // V-44
constexpr uint8_t kMasterStop = 0x40;
constexpr uint8_t kMasterOffline = 0x00;
constexpr uint8_t kMasterOperate = 0xC0;

// Whether the module is a V-44 with its master.
bool IsFieldbusMaster(const Module& m);

// Its DP line is its port "DP" (serial, RS-485). While its mode is 0xC0 (operate) a DP
// master station (bench/dp_slave.h) of the process that drives it sends from that port with
// the bench file's "dp" block (its rate, cycle and slave), so that its telegrams and the
// slave's answers are characters on the line; in any other mode it sends nothing.
// The station's name for the V-44 at `port` (its DP port's address).
std::string FieldbusStationName(const std::string& port);
// Makes this process's station of the V-44 at `port` follow its `mode`: started with the
// bench file's block `spec` in operate mode, gone otherwise (and without a block).
void FollowMasterMode(const std::string& port, uint8_t mode, const std::optional<DpMasterSpec>& spec);
// The host library's end on `board`: its masters in operate mode stop, and their stations
// of this process leave the line.
void StopFieldbusMasters(Bench& b, uint16_t board);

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
