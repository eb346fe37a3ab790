// The bench's side of the Windows CE modules' network (bench/wince.h): the bench file's
// `network` keys, the hosts of each bench, and the servers.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

#include "adapter_internal.h"
#include "bench/wince.h"

namespace bench {

struct Board;

// The hosts of a bench file: every ORB-P14 and every CPU module with a `cpu` / `network`
// block, each at its address (an address given twice stops the start).
std::vector<WinceHost> ReadWinceHosts(const nlohmann::json& doc, const std::map<uint16_t, Board>& boards,
                                      const AdapterFail& fail);
// What a bench's file said of them, kept while the bench lives; serving stops the servers
// of the previous bench (they start again at a first connection).
void NoteBenchWince(const Bench* bench, std::vector<WinceHost> hosts);
void ForgetBenchWince(const Bench* bench);
void ServeWince(Bench* bench);

}  // namespace bench
