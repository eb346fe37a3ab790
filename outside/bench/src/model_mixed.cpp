// The mixed modules T-M02/u (type 44), T-M02/i (type 45) and T-M01 (type 112) on the test
// adapter. Connector:
//   inputs 0..3: A1 against A2, A4 against A5, A21 against A22, A24 against A25, each pin
//   1 Mohm to the module's ground; the T-M02/i has a shunt (100 ohms) between the two pins
//   of each input and reads its current in nanoamperes (range 129), the others read the
//   voltage in microvolts in the range their channel was opened with (37, 38, 101, 102);
//   a value past the range reads the range's end; the converter has 12 bits (T-M01: 14)
//   and `noise` codes of noise; its raw words (descriptor mode 6) are the driver's codes
//   (two's complement on the bipolar ranges, straight binary on 37, 38 and 129);
//   outputs 0..3: A7, A9, A27, A29, each against the ground pin after it; the voltage
//   outputs (T-M02/u, T-M01) drive what their converter holds behind 100 ohms (at most
//   25 mA) and read back their pin's voltage; the T-M02/i's are 12 V sources limited to
//   the current written;
//   digital lines 0..17 on A11..A19 and A31..A39: each an input of 100 kohm with a
//   comparator switching on at 2.4 V and off at 1.2 V, and while an output channel holds
//   it a driver of 0 V or 5 V behind 47 ohms (at most 50 mA);
//   ground pins A3, A6, A8, A10, A20, A23, A26, A28, A30, A40 (0.05 ohm).
// Faults: `openGround`, `leaks`, `stuckOutputs` (the line's driver holds it at that level
// whether it is read or driven), `channelGain`, `channelOffset` and `noisyChannels` (an
// input's), `saturatedInputs` (an input whose raw words read 0xF700 and above),
// `deadOutputs` and `outputGain` (an output's).
#include <algorithm>
#include <cmath>

#include "bench/output_modes.h"
#include "mixed_faults.h"
#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kTM02U = 44, kTM02I = 45, kTM01 = 112;
constexpr uint16_t kKindInput = 514, kKindOutput = 515;
constexpr uint16_t kCurrentRange = 129;
constexpr int kInputPins[4][2] = {{1, 2}, {4, 5}, {21, 22}, {24, 25}};
constexpr int kOutputPins[4][2] = {{7, 8}, {9, 10}, {27, 28}, {29, 30}};
constexpr int kGroundPins[] = {3, 6, 8, 10, 20, 23, 26, 28, 30, 40};
constexpr int kLines = 18;
constexpr double kGroundOhms = 0.05, kInputOhms = 1e6, kShuntOhms = 100, kNoiseCodes = 0.8;
constexpr double kLineOhms = 100e3, kOnVolts = 2.4, kOffVolts = 1.2;
constexpr double kLineVolts = 5.0, kLineOutputOhms = 47, kLineMilliamps = 50;
constexpr double kOutputOhms = 100, kOutputAmps = 0.025;
constexpr double kCurrentSourceVolts = 12, kCurrentSourceOhms = 10;
constexpr uint32_t kSaturated = 0xF700;

bool Handles(const Module& m) { return MixedModule(m); }
bool CurrentModule(const Module& m) { return m.type == kTM02I; }

int LinePin(int line) { return line < 9 ? 11 + line : 22 + line; }

double Driven(const Module& m, int output) {
  auto it = m.outputs.find(static_cast<uint16_t>(output));
  return it == m.outputs.end() ? 0.0 : static_cast<double>(it->second);
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  for (int pin : kGroundPins) GroundPin(m, pin, kGroundOhms, out);
  for (const auto& pair : kInputPins) {
    for (int pin : pair) PinToGround(out, pin, m.pins.inputOhms.value_or(kInputOhms));
    if (CurrentModule(m)) out.push_back({PinName(pair[0]), PinName(pair[1]), m.pins.shuntOhms.value_or(kShuntOhms), {}, {}});
  }
  for (int line = 0; line < kLines; ++line) {
    const int pin = LinePin(line);
    PinToGround(out, pin, kLineOhms);
    bool output = (m.outputLines >> line) & 1;
    bool high = (m.digitalOut >> line) & 1;
    if (auto s = m.pins.stuckOutputs.find(static_cast<uint16_t>(line)); s != m.pins.stuckOutputs.end()) {
      output = true;
      high = s->second;
    }
    if (!output) continue;
    out.push_back({PinName(pin), "GND", m.pins.outputOhms.value_or(kLineOutputOhms),
                   high ? m.pins.outputVolts.value_or(kLineVolts) : 0.0, m.pins.outputMilliamps.value_or(kLineMilliamps) / 1000});
  }
  for (int k = 0; k < 4; ++k) {
    if (!OutputModeOf(m, static_cast<uint16_t>(k)) || m.pins.deadOutputs.count(static_cast<uint16_t>(k))) continue;
    const std::string& pin = PinName(kOutputPins[k][0]);
    if (CurrentModule(m)) {
      const double amps = Driven(m, k) * 1e-9 * OutputGain(m, static_cast<uint16_t>(k));
      if (amps > 0) out.push_back({pin, "GND", kCurrentSourceOhms, kCurrentSourceVolts, amps});
    } else {
      out.push_back({pin, "GND", kOutputOhms, Driven(m, k) * 1e-6 * OutputGain(m, static_cast<uint16_t>(k)), kOutputAmps});
    }
  }
}

// One conversion of input k: its value (to the converter's step) and the driver's raw word.
bool Input(const Module& m, uint16_t k, uint16_t range, const AdapterSolution& s, AnalogReading* out) {
  const double volts = s.Pin(kInputPins[k][0]) - s.Pin(kInputPins[k][1]);
  if (CurrentModule(m)) range = kCurrentRange;
  double value = CurrentModule(m) ? volts / m.pins.shuntOhms.value_or(kShuntOhms) * 1e9 : volts * 1e6;
  if (auto g = m.pins.channelGain.find(k); g != m.pins.channelGain.end()) value *= 1 + g->second;
  if (auto o = m.pins.channelOffset.find(k); o != m.pins.channelOffset.end()) value += o->second;
  bool unipolar = false;
  const double fs = MixedFullScale(range, &unipolar);
  if (fs == 0) return false;
  const int bits = m.type == kTM01 ? 14 : 12;
  const double steps = std::ldexp(1.0, unipolar ? bits : bits - 1);
  const double lsb = fs / steps;
  const double noise = ConverterNoise(m, k, kNoiseCodes);
  const double code = std::clamp(std::round(value / lsb + noise), unipolar ? 0.0 : -steps, steps - 1);
  out->value = std::llround(code * lsb);
  out->code = static_cast<int32_t>(MixedRawCode(m, range, out->value));
  if (SaturatedInput(m, k))
    out->code = static_cast<int32_t>(kSaturated + static_cast<uint32_t>(std::min(255.0, std::round(std::fabs(noise)))));
  return true;
}

bool Analog(const Module& m, const AnalogRequest& r, const AdapterSolution& s, AnalogReading* out) {
  if (r.channel >= 4) return false;  // the internal points are the module's own
  if (r.kind == kKindInput) return Input(m, r.channel, r.range, s, out);
  if (r.kind == kKindOutput && !CurrentModule(m)) {  // the output's read-back of its pin
    out->value = std::llround((s.Pin(kOutputPins[r.channel][0]) - s.Pin(kOutputPins[r.channel][1])) * 1e6);
    out->code = 0;
    return true;
  }
  return false;
}

std::optional<uint64_t> Digital(const Module& m, const AdapterSolution& s) {
  const double on = m.pins.onVolts.value_or(kOnVolts), off = m.pins.offVolts.value_or(kOffVolts);
  uint64_t levels = 0;
  for (int line = 0; line < kLines; ++line) {
    const double v = s.Pin(LinePin(line));
    const bool was = (m.inputLatch >> line) & 1;
    if (v >= on || (v > off && was)) levels |= 1ull << line;
  }
  return levels;
}

}  // namespace

const ModuleModel kModelMixed = {Handles, Loads, Analog, Digital};

}  // namespace bench
