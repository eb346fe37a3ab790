// The opto-isolated I/O modules T-D09, T-D08, T-D07, T-D06, T-D05 and T-D04 (types 24 to
// 29) on a test adapter (kModelTD12). Each has 20 channels, channel c between A<2c+1> and
// A<2c+2>, an input or an output by type (T-D09 all inputs; T-D08 outputs 8, 9, 18, 19;
// T-D07 outputs 6..9 and 16..19; T-D06 4..9 and 14..19; T-D05 2..9 and 12..19; T-D04 all
// outputs). Each channel is a pin group insulated from the others and from ground.
//
// An input is an opto coupler's LED behind a series resistance, forward from A<2c+1> (the
// L variants near 3 V, the others near 11 V), read as bit c of its input channel: on above
// a switching current, off below a lower one, holding its state between. An output is a
// transistor from A<2c+1> to A<2c+2> (on: its saturation voltage, 0.2 V, plus 10 ohms; off
// and reverse: a leakage of 580 kohm); it follows its writes at once and carries no current
// while the board is in configuration time (bench/opto.h).
//
// Reverse conduction follows the revision class that the module's version word gives:
// class 0 blocks both ways, class 2 has a protection diode across each output, class 4
// across each input too (0.43 mA at 5 V reverse across an input, 4.3 mA across an output).
#include <algorithm>

#include "bench/bench.h"
#include "bench/opto.h"
#include "internal.h"
#include "model.h"
#include "opto_faults.h"

namespace bench {

namespace {

constexpr uint16_t kFirstType = 24, kLastType = 29;
constexpr int kChannels = 20;
constexpr double kLedKnee = 1.1, kLowOhms = 1500, kHighOhms = 8200;
constexpr double kOnAmps = 1.2e-3, kOffAmps = 0.8e-3;
constexpr double kLeakageOhms = 580e3;
constexpr double kSaturationVolts = 0.2, kOutputOhms = 10;
constexpr double kDiodeKnee = 0.7, kInputDiodeOhms = 10e3, kOutputDiodeOhms = 1e3;

// Ports beyond the register window's, the output modes' and the mixed modules' faults.
constexpr uint32_t kDiodeOverride = 0x700, kDiodePresent = 0x701, kConfigConducting = 0x702,
                   kConfigurationTime = 0x703, kSlowMs = 0x710, kOffAtLow = 0x730, kOffAtHigh = 0x750;

bool Handles(const Module& m) { return !m.adapter && !m.IsCpu() && m.type >= kFirstType && m.type <= kLastType; }

bool IsOutput(const Module& m, int c) {
  if (m.type == 29) return true;
  if (m.type == 24) return false;
  const int first = 8 - 2 * (m.type - 25);  // T-D08 8, T-D07 6, T-D06 4, T-D05 2
  return c % 10 >= first;
}

// The revision class of the module's version word (letter in the low byte, number in the high).
int RevisionClass(const Module& m) {
  const int letter = m.version & 0xFF, number = m.version >> 8;
  const int high = ((m.variant & 0xFF) == 2 && m.type != 29) ? 2 : 4;
  if (letter >= 65 && (number == 3 || number == 4)) return 2;
  if (letter >= 65 && number >= 5) return high;
  if (number < 3 && letter >= 66) return high;
  return 0;
}

bool Bit(const Module& m, uint32_t port, int c) {
  auto it = m.ports.find(port);
  return it != m.ports.end() && (it->second >> c & 1);
}

bool HasDiode(const Module& m, int c) {
  if (Bit(m, kDiodeOverride, c)) return Bit(m, kDiodePresent, c);
  const int r = RevisionClass(m);
  return IsOutput(m, c) ? (r & 6) != 0 : (r & 4) && !(r & 2);
}

// The L variants (0, 3) have the low inputs.
double InputOhms(const Module& m) {
  const uint16_t v = m.variant & 0xFF;
  return v == 0 || v == 3 ? kLowOhms : kHighOhms;
}

uint64_t OffAt(const Module& m, int c) {
  auto lo = m.ports.find(kOffAtLow + c), hi = m.ports.find(kOffAtHigh + c);
  if (lo == m.ports.end() || hi == m.ports.end()) return 0;
  return static_cast<uint64_t>(hi->second) << 32 | lo->second;
}

bool Conducting(const Module& m, int c) {
  if (InConfigurationTime(m) && !Bit(m, kConfigConducting, c)) return false;
  const uint16_t line = static_cast<uint16_t>(c);
  if (auto s = m.pins.stuckOutputs.find(line); s != m.pins.stuckOutputs.end()) return s->second;
  if (m.pins.deadOutputs.count(line)) return false;
  if (m.digitalOut >> c & 1) return true;
  const uint64_t offAt = OffAt(m, c);
  return offAt && NowMs() < offAt;
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const double insulation = m.pins.insulationOhms.value_or(kDefaultInsulationOhms);
  for (int c = 0; c < kChannels; ++c) {
    const std::string& a = PinName(2 * c + 1);
    const std::string& b = PinName(2 * c + 2);
    if (!IsOutput(m, c)) {
      out.push_back(OneWay(a, b, kLedKnee, InputOhms(m), kLeakageOhms));
      if (HasDiode(m, c)) out.push_back(OneWay(b, a, kDiodeKnee, kInputDiodeOhms, kLeakageOhms));
    } else {
      if (Conducting(m, c)) {
        auto sat = m.pins.saturationVolts.find(static_cast<uint16_t>(c));
        const double knee = sat != m.pins.saturationVolts.end() ? sat->second : kSaturationVolts;
        out.push_back(OneWay(a, b, knee, kOutputOhms, kLeakageOhms));
      } else {
        out.push_back({a, b, kLeakageOhms, {}, {}});
      }
      if (HasDiode(m, c)) out.push_back(OneWay(b, a, kDiodeKnee, kOutputDiodeOhms, kLeakageOhms));
    }
    PinToGround(out, 2 * c + 1, insulation);
  }
}

// An input is on above its switching current and off below the lower one; `lineOnVolts`
// moves an input's switch-on point to that voltage (and its switch-off point below it).
std::optional<uint64_t> Digital(const Module& m, const AdapterSolution& s) {
  uint64_t levels = 0;
  const double ohms = InputOhms(m);
  for (int c = 0; c < kChannels; ++c) {
    if (IsOutput(m, c)) continue;
    double on = kOnAmps, off = kOffAmps;
    if (auto it = m.pins.lineOnVolts.find(static_cast<uint16_t>(c)); it != m.pins.lineOnVolts.end()) {
      on = std::max((it->second - kLedKnee) / ohms, 1e-6);
      off = std::min(off, on * 2 / 3);
    }
    const double drop = s.Pin(2 * c + 1) - s.Pin(2 * c + 2);
    const double amps = drop > kLedKnee ? (drop - kLedKnee) / ohms : 0;
    const bool was = (m.inputLatch >> c) & 1;
    if (amps >= on || (was && amps > off)) levels |= 1ull << c;
  }
  return levels;
}

void SetBit(Module& m, uint32_t port, uint16_t c, bool on) {
  if (c >= kChannels) return;
  if (on) m.ports[port] |= 1u << c;
  else m.ports[port] &= ~(1u << c);
}

}  // namespace

void SetOptoReverseDiode(Module& m, uint16_t channel, bool present) {
  SetBit(m, kDiodeOverride, channel, true);
  SetBit(m, kDiodePresent, channel, present);
}

void SetOptoSlowOutput(Module& m, uint16_t channel, uint32_t ms) {
  if (channel < kChannels) m.ports[kSlowMs + channel] = ms;
}

void SetOptoConfigOutput(Module& m, uint16_t channel) { SetBit(m, kConfigConducting, channel, true); }

void EnterConfigurationTime(Board& board) {
  for (Module& m : board.modules)
    if (!m.adapter && !m.IsCpu()) m.ports[kConfigurationTime] = 1;
}

void EndConfigurationTime(Board& board) {
  for (Module& m : board.modules) m.ports.erase(kConfigurationTime);
}

bool InConfigurationTime(const Module& m) { return m.ports.count(kConfigurationTime) != 0; }

void OptoOutputsWritten(Module& m, uint64_t before) {
  if (!Handles(m)) return;
  for (int c = 0; c < kChannels; ++c) {
    auto slow = m.ports.find(kSlowMs + c);
    if (slow == m.ports.end()) continue;
    const bool was = before >> c & 1, is = m.digitalOut >> c & 1;
    if (is) {
      m.ports.erase(kOffAtLow + c);
      m.ports.erase(kOffAtHigh + c);
    } else if (was) {
      const uint64_t at = NowMs() + slow->second;
      m.ports[kOffAtLow + c] = static_cast<uint32_t>(at);
      m.ports[kOffAtHigh + c] = static_cast<uint32_t>(at >> 32);
      NoteTimedLoadChange(at);
    }
  }
}

const ModuleModel kModelTD12 = {Handles, Loads, nullptr, Digital};

}  // namespace bench
