// The T-A01 family on the test adapter (type 36: T-A01/F, /M, /S, /F/i, /F50, T-A02/L,
// T-A02/5, T-A03/F, /S, T-A04/M by variant). Connector: odd pins are inputs, even pins
// ground. Differential channel k takes pin 4k+1 (plus) against pin 4k+3 (minus); single-
// ended channel k is pin 4k+1, channel k + 10 pin 4k+3, against the module's ground. The
// current-input variant (9) has a shunt between the two pins of each channel. Readings go
// through a 16-bit converter over the range the channel was opened with: clipped to the
// range, quantised, with noise. Faults: a dead input pin does not reach the converter (its
// channels see 0 V there); an open current input has no shunt and reads no current.
#include <algorithm>
#include <cmath>

#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kType = 36;
constexpr uint16_t kCurrentVariant = 9;
constexpr uint16_t kKindSingle = 513, kKindDifferential = 514;
constexpr uint16_t kCurrentRange = 129;  // +-20 mA
constexpr double kGroundOhms = 0.05, kInputOhms = 1e6, kShuntOhms = 50, kNoiseCodes = 0.8;

bool Handles(const Module& m) { return m.type == kType && !m.adapter; }
bool NarrowVariant(const Module& m) { return m.variant == 7 || m.variant == 8; }  // T-A02: channels 0..7

// Full scale of a range code (microvolts; nanoamperes for the current range).
double FullScale(uint16_t range) {
  switch (range) {
    case 102: return 10e6;
    case 101: return 5e6;
    case 100: return 2.5e6;
    case 103: return 2e6;
    case 99: return 1.25e6;
    case 104: return 1e6;
    case 105: return 0.5e6;
    case 106: return 0.25e6;
    case 108: return 50e6;
    case 109: return 25e6;
    case kCurrentRange: return 20e6;
    default: return 10e6;
  }
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  for (int pin = 2; pin <= 40; pin += 2) GroundPin(m, pin, kGroundOhms, out);
  for (int pin = 1; pin <= 39; pin += 2)
    PinToGround(out, pin, m.pins.inputOhms.value_or(kInputOhms));
  if (m.variant == kCurrentVariant)
    for (int k = 0; k < 10; ++k)
      if (!m.pins.openCurrentInputs.count(static_cast<uint16_t>(k)))
        out.push_back({PinName(4 * k + 1), PinName(4 * k + 3), m.pins.shuntOhms.value_or(kShuntOhms), {}, {}});
}

// The voltage at an input pin as its converter sees it.
double InputVolts(const Module& m, const AdapterSolution& s, int pin) { return m.pins.deadInputs.count(pin) ? 0 : s.Pin(pin); }

bool Analog(const Module& m, const AnalogRequest& r, const AdapterSolution& s, AnalogReading* out) {
  uint16_t ch = r.channel;
  double value;  // microvolts or nanoamperes
  if (r.kind == kKindSingle) {
    if (ch >= 20 || (NarrowVariant(m) && ch % 10 >= 8)) return false;
    value = InputVolts(m, s, ch < 10 ? 4 * ch + 1 : 4 * (ch - 10) + 3) * 1e6;
  } else if (r.kind == kKindDifferential) {
    if (ch >= 10 || (NarrowVariant(m) && ch >= 8)) return false;
    double volts = InputVolts(m, s, 4 * ch + 1) - InputVolts(m, s, 4 * ch + 3);
    if (m.variant == kCurrentVariant && m.pins.openCurrentInputs.count(ch)) volts = 0;
    value = m.variant == kCurrentVariant ? volts / m.pins.shuntOhms.value_or(kShuntOhms) * 1e9 : volts * 1e6;
  } else {
    return false;
  }
  uint16_t range = m.variant == kCurrentVariant && r.kind == kKindDifferential ? kCurrentRange : r.range;
  double fs = FullScale(range);
  if (auto g = m.pins.channelGain.find(ch); g != m.pins.channelGain.end()) value *= 1 + g->second;
  if (auto o = m.pins.channelOffset.find(ch); o != m.pins.channelOffset.end()) value += o->second;
  double lsb = fs / 32768;
  double code = std::clamp(std::round(value / lsb + ConverterNoise(m, ch, kNoiseCodes)), -32768.0, 32767.0);
  out->code = static_cast<int32_t>(code);
  out->value = static_cast<int64_t>(std::llround(code * lsb));
  return true;
}

}  // namespace

const ModuleModel kModelTA01 = {Handles, Loads, Analog, nullptr};

}  // namespace bench
