// Analog outputs' modes and faults kept with the module (bench/output_modes.h).
#include "bench/output_modes.h"

#include "bench/bench.h"

namespace bench {

namespace {

// Ports beyond the register window's (kRegisterPorts + 0..255), out of reach of the port calls.
constexpr uint32_t kModePorts = 0x300, kFaultPorts = 0x400;

}  // namespace

void NoteOutputMode(Module& m, uint16_t output, OutputMode mode) {
  m.ports[kModePorts + output] = 1u << 31 | static_cast<uint32_t>(mode.mode & 0x7FFF) << 16 | mode.range;
}

std::optional<OutputMode> OutputModeOf(const Module& m, uint16_t output) {
  auto it = m.ports.find(kModePorts + output);
  if (it == m.ports.end()) return std::nullopt;
  return OutputMode{static_cast<uint16_t>(it->second & 0xFFFF), static_cast<uint16_t>(it->second >> 16 & 0x7FFF)};
}

void SetOutputFault(Module& m, uint16_t output, OutputFault fault) { m.ports[kFaultPorts + output] |= fault; }

bool HasOutputFault(const Module& m, uint16_t output, OutputFault fault) {
  auto it = m.ports.find(kFaultPorts + output);
  return it != m.ports.end() && (it->second & fault) != 0;
}

}  // namespace bench
