// The T-A05 on the test adapter (type 32): four galvanically isolated differential inputs.
// Channel c (0..3) occupies pins 10c+1 .. 10c+10: its plus input on A(10c+4), its minus
// input on A(10c+6), its ground pins A(10c+1), +2, +3, +5, +7, +9, +10 joined inside the
// module on the channel's own ground (the isolated group GND(c+1)); A(10c+8) is not
// connected. Each input has 1 Mohm to its group's ground and 2 Mohm to the other input of
// its channel. The converter reads V(plus) - V(minus) with 16 bits over the range the
// channel was opened with (102 +-10 V, 101 +-5 V), clipped, quantised and with its noise;
// its raw code is offset binary, 0x8000 at 0 V.
#include <algorithm>
#include <cmath>

#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kType = 32;
constexpr uint16_t kKindDifferential = 514;
constexpr int kChannels = 4;
constexpr int kGroundOffsets[] = {1, 2, 3, 5, 7, 9, 10};
constexpr int kPlusOffset = 4, kMinusOffset = 6;
constexpr double kGroundOhms = 1, kInputOhms = 1e6, kAcrossOhms = 2e6, kNoiseCodes = 0.8;

bool Handles(const Module& m) { return m.type == kType && !m.adapter; }

const std::string& GroupGround(int channel) {
  static const std::string names[kChannels] = {"GND1", "GND2", "GND3", "GND4"};
  return names[channel];
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const double inputOhms = m.pins.inputOhms.value_or(kInputOhms);
  for (int c = 0; c < kChannels; ++c) {
    const std::string& ground = GroupGround(c);
    for (int offset : kGroundOffsets) {
      const int pin = 10 * c + offset;
      if (!m.pins.openGround.count(pin)) out.push_back({PinName(pin), ground, m.pins.groundOhms.value_or(kGroundOhms), {}, {}});
    }
    const std::string& plus = PinName(10 * c + kPlusOffset);
    const std::string& minus = PinName(10 * c + kMinusOffset);
    out.push_back({plus, ground, inputOhms, {}, {}});
    out.push_back({minus, ground, inputOhms, {}, {}});
    out.push_back({plus, minus, kAcrossOhms, {}, {}});
  }
}

double FullScale(uint16_t range) { return range == 101 ? 5e6 : 10e6; }  // microvolts

bool Analog(const Module& m, const AnalogRequest& r, const AdapterSolution& s, AnalogReading* out) {
  const uint16_t ch = r.channel;
  if (r.kind != kKindDifferential || ch >= kChannels) return false;
  double value = (s.Pin(10 * ch + kPlusOffset) - s.Pin(10 * ch + kMinusOffset)) * 1e6;
  if (auto g = m.pins.channelGain.find(ch); g != m.pins.channelGain.end()) value *= 1 + g->second;
  if (auto o = m.pins.channelOffset.find(ch); o != m.pins.channelOffset.end()) value += o->second;
  const double lsb = FullScale(r.range) / 32768;
  const double code = std::clamp(std::round(value / lsb + ConverterNoise(m, ch, kNoiseCodes)), -32768.0, 32767.0);
  out->code = static_cast<int32_t>(code) + 0x8000;
  out->value = static_cast<int64_t>(std::llround(code * lsb));
  return true;
}

}  // namespace

const ModuleModel kModelTA05 = {Handles, Loads, Analog, nullptr};

}  // namespace bench
