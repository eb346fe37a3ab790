// The analog-output module T-O05 (type 50, or 60 in an outdated numbering; drivers 0x8032 and, for the buffered variants 4
// and 5, 0x8132) on the test adapter: four outputs, each an isolated pin group of its own
// (output c on GND(c+1)). Output c's pins, p = 10c:
//   A(p+1) its return pin, A(p+3), A(p+5), A(p+7) its ground pins (A17, A27, A37 only
//   before version letter 'C'), all joined to the group's ground;
//   A(p+2) the current output (variants 0 and 2): a 12 V source limited to the current
//   written, from the group's ground out of the pin, returning through the return pin;
//   A(p+4) the bipolar, A(p+6) the unipolar voltage output, each behind 50 ohms with a
//   limit of 25 mA;
//   A(p+9) and A(p+10) the reference inputs, 100 kohm each to the group's ground.
// Which pin an output drives is the mode its driver opened it in (bench/output_modes.h):
// a bipolar range (102, 101, 100) its bipolar pin, a unipolar one (38, 37, 36, the user
// range 165) its unipolar pin, 129 its current pin; in the reference mode (3) the unipolar
// pin follows the voltage between the reference inputs, the word written its share of it
// (0xFFFF: all of it). What it drives is the value the output's converter holds
// (`outputs`). The LED (kind 1026) is the module's LED 0.
//
// Faults: `openGround`, `deadOutputs` (an output that drives none of its pins),
// `channelGain` (an output's gain error, on every pin it drives), `referenceIgnored` (an
// output that stays at 0 V in the reference mode).
#include <string>

#include "bench/output_modes.h"
#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kType = 50, kOutdatedType = 60;  // the same module under an older type number
constexpr int kOutputs = 4;
constexpr double kReturnOhms = 0.2, kGroundOhms = 0.5, kReferenceOhms = 100e3;
constexpr double kOutputOhms = 50, kOutputAmps = 0.025;
constexpr double kCurrentSourceVolts = 12, kCurrentSourceOhms = 10;
constexpr uint16_t kCurrentRange = 129, kReferenceMode = 3;
constexpr double kFullWordMicrovolts = 10e6;  // what the reference mode's full word holds (bench/orbw32)

bool Handles(const Module& m) { return (m.type == kType || m.type == kOutdatedType) && !m.adapter; }

const std::string& GroupGround(int output) {
  static const std::string names[kOutputs] = {"GND1", "GND2", "GND3", "GND4"};
  return names[output];
}

int FirstPin(int output) { return 10 * output; }

bool Bipolar(uint16_t range) { return range == 100 || range == 101 || range == 102; }

double Gain(const Module& m, int output) {
  auto g = m.pins.channelGain.find(static_cast<uint16_t>(output));
  return g == m.pins.channelGain.end() ? 1.0 : 1.0 + g->second;
}

double Driven(const Module& m, int output) {
  auto it = m.outputs.find(static_cast<uint16_t>(output));
  return it == m.outputs.end() ? 0.0 : static_cast<double>(it->second);
}

// The source of an output in the reference mode at `volts` (the first solve: 0 V).
PinLoad FollowerSource(int output, double volts) {
  return {PinName(FirstPin(output) + 6), GroupGround(output), kOutputOhms, volts, kOutputAmps};
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const bool lateVersion = (m.version & 0xFF) >= 'C';
  const uint16_t variant = m.variant & 0xFF;
  const bool currentOutputs = variant == 0 || variant == 2;
  for (int c = 0; c < kOutputs; ++c) {
    const int p = FirstPin(c);
    const std::string& ground = GroupGround(c);
    if (!m.pins.openGround.count(p + 1)) out.push_back({PinName(p + 1), ground, kReturnOhms, {}, {}});
    for (int offset : {3, 5, 7}) {
      if (offset == 7 && c > 0 && lateVersion) continue;
      if (!m.pins.openGround.count(p + offset))
        out.push_back({PinName(p + offset), ground, m.pins.groundOhms.value_or(kGroundOhms), {}, {}});
    }
    out.push_back({PinName(p + 9), ground, kReferenceOhms, {}, {}});
    out.push_back({PinName(p + 10), ground, kReferenceOhms, {}, {}});

    const std::optional<OutputMode> mode = OutputModeOf(m, static_cast<uint16_t>(c));
    if (!mode || m.pins.deadOutputs.count(static_cast<uint16_t>(c))) continue;
    if (mode->mode == kReferenceMode) {
      out.push_back(FollowerSource(c, 0));
    } else if (mode->range == kCurrentRange) {
      const double amps = Driven(m, c) * 1e-9 * Gain(m, c);
      if (currentOutputs && amps > 0)
        out.push_back({PinName(p + 2), ground, kCurrentSourceOhms, kCurrentSourceVolts, amps});
    } else {
      const int pin = p + (Bipolar(mode->range) ? 4 : 6);
      out.push_back({PinName(pin), ground, kOutputOhms, Driven(m, c) * 1e-6 * Gain(m, c), kOutputAmps});
    }
  }
}

}  // namespace

bool FollowReferences(const Module& m, const AdapterSolution& s, std::vector<PinLoad>& loads) {
  if (!Handles(m)) return false;
  bool any = false;
  for (int c = 0; c < kOutputs; ++c) {
    const std::optional<OutputMode> mode = OutputModeOf(m, static_cast<uint16_t>(c));
    if (!mode || mode->mode != kReferenceMode || m.pins.deadOutputs.count(static_cast<uint16_t>(c)) ||
        HasOutputFault(m, static_cast<uint16_t>(c), kReferenceIgnored))
      continue;
    const int p = FirstPin(c);
    const double reference = s.Pin(p + 9) - s.Pin(p + 10);
    const double volts = reference * Driven(m, c) / kFullWordMicrovolts * Gain(m, c);
    const PinLoad first = FollowerSource(c, 0);
    for (PinLoad& l : loads)
      if (l.a == first.a && l.b == first.b && l.volts) {
        l.volts = volts;
        any = true;
      }
  }
  return any;
}

const ModuleModel kModelTO05 = {Handles, Loads, nullptr, nullptr};

}  // namespace bench
