// The mixed modules' bench-file faults kept with the module (mixed_faults.h).
#include "mixed_faults.h"

#include <cmath>

#include "bench/bench.h"

namespace bench {

namespace {

// Ports beyond the register window's and the output modes' (0x300, 0x400).
constexpr uint32_t kReferencePort = 0x500, kSaturatedPort = 0x501, kOutputGainPorts = 0x510;
// Marks the reference as given; ReferenceVolts tests that the entry exists, not its value.
constexpr uint32_t kSet = 1u << 31;

// Rounds to the nearest integer and keeps the sign in two's complement: -2500.4 becomes -2500,
// stored as 0xFFFFF63C, and FromSigned gives -2500 back.
uint32_t Signed(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::llround(v))); }
double FromSigned(uint32_t v) { return static_cast<double>(static_cast<int32_t>(v)); }

}  // namespace

void SetReferenceVolts(Module& m, double volts) {
  // Kept in microvolts, so 2.5 V is stored as 2500000. The separate mark lets a reference of 0 V
  // differ from none given.
  m.ports[kReferencePort] = Signed(volts * 1e6);
  m.ports[kReferencePort + 0x100] = kSet;
}

std::optional<double> ReferenceVolts(const Module& m) {
  if (!m.ports.count(kReferencePort + 0x100)) return std::nullopt;
  return FromSigned(m.ports.at(kReferencePort)) * 1e-6;
}

void SetSaturatedInput(Module& m, uint16_t input) {
  // One bit an input: input 3 sets 0x8. Inputs from 32 up are ignored, as the shift would be
  // undefined.
  if (input < 32) m.ports[kSaturatedPort] |= 1u << input;
}

bool SaturatedInput(const Module& m, uint16_t input) {
  auto it = m.ports.find(kSaturatedPort);
  return input < 32 && it != m.ports.end() && (it->second >> input & 1);
}

void SetOutputGain(Module& m, uint16_t output, double fraction) {
  if (output < 16) m.ports[kOutputGainPorts + output] = Signed(fraction * 1e6);  // parts per million
}

double OutputGain(const Module& m, uint16_t output) {
  auto it = m.ports.find(kOutputGainPorts + output);
  // A stored error of 10000 gives 1.01; without an entry the gain is exactly 1.
  return it == m.ports.end() ? 1.0 : 1.0 + FromSigned(it->second) * 1e-6;
}

}  // namespace bench
