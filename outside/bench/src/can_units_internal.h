// Internals of the older family's CAN units (bench/can_units.h).
#pragma once

#include <string>
#include <vector>

#include "adapter_internal.h"
#include "bench/bench.h"
#include "bench/wires.h"

namespace bench {

// The V-49's port "CAN0" and a QVX-6's fitted links' ports (a shipped declarer of the wires).
void DeclareCanUnitPorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
// The bench file's links of a board (key "links": kind, type, revision, eeprom): fills the
// SCC EEPROMs' words and the links' EEPROMs. Before the links' wiring is read, which needs
// their ports.
void ReadQvxLinks(const nlohmann::json& board, const std::string& ptr, const AdapterFail& fail, Board& b);

}  // namespace bench
