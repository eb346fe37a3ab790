// The relay module T-D10 (type 16; variant 0 T-D10/NO, variant 1 T-D10/NC) on the test
// adapter. Relay channel k (0..7) has the pins A(5k+1) to A(5k+5): contact A changes over
// (A_C at A(5k+3) to A_NC at A(5k+1) while the relay is off, to A_NO at A(5k+2) while it
// is on); contact B joins B_C at A(5k+4) with A(5k+5) while the relay is on (variant 0) or
// off (variant 1). A closed contact is 0.1 ohm; an open one insulates. The relay byte is
// what the relay channel wrote (the module's output lines 0..7); the watchdog, once run
// out, drops every relay. Faults: `deadOutputs` (a relay that never pulls in),
// `stuckOutputs` (a welded relay: on (1) or off (0) whatever is written).
#include "model.h"

namespace bench {

namespace {

constexpr double kContactOhms = 0.1;

bool Handles(const Module& m) { return !m.adapter && m.type == 16; }

bool RelayOn(const Module& m, int k) {
  const uint16_t line = static_cast<uint16_t>(k);
  if (auto s = m.pins.stuckOutputs.find(line); s != m.pins.stuckOutputs.end()) return s->second;
  if (m.watchdogReleased || m.pins.deadOutputs.count(line)) return false;
  return (m.digitalOut >> k & 1) != 0;
}

void Contact(std::vector<PinLoad>& out, int a, int b) {
  PinLoad& l = out.emplace_back();
  l.a = PinName(a);
  l.b = PinName(b);
  l.ohms = kContactOhms;
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const bool breaking = (m.variant & 0xFF) == 1;
  for (int k = 0; k < 8; ++k) {
    const int base = 5 * k;
    const bool on = RelayOn(m, k);
    Contact(out, base + 3, on ? base + 2 : base + 1);
    if (on != breaking) Contact(out, base + 4, base + 5);
  }
}

}  // namespace

const ModuleModel kModelTD10 = {Handles, Loads, nullptr, nullptr};

}  // namespace bench
