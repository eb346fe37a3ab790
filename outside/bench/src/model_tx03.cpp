// The signal-conditioning interface T-X03 (type 46, driver 0x802E) on the test adapter. It
// serves analog 5B panels: fourteen address outputs A7..A20 select a panel's channel, one
// analog input path (A1 against A4) is read as input channels 0 to 63 and one analog output
// path (A3 against the ground pin A6) is written as output channels 0 to 63. Ground pins A2,
// A5, A6, A26.
//
// Registers of its window: offsets 4 and 8, bits 0..5, drive A7..A12 and A13..A18 (1 high);
// bit 0 of offsets 6 and 10 drives A19 and A20, low-active (1 low, 0 high); a word reads
// back as written. The output path has one converter: the driver selects the channel in
// the output address register (offset 0x20) and loads it, so A3 drives the value of the
// channel written last. The inputs read through a 14-bit converter over +-5 V (range 101)
// with noise; raw samples (mode 6) give its code in 14 bits, two's complement.
//
// Faults: `stuckOutputs` an address output by its index 0..13 (A7..A20) stuck low or
// high; `deadOutputs` an output channel that drives nothing; `channelGain` an input
// channel's gain error; `openGround`, `noisyChannels` as elsewhere.
#include <algorithm>
#include <cmath>

#include "bench/registers.h"
#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kType = 46;
constexpr uint16_t kKindInput = 514;
constexpr uint16_t kRegLow = 4, kRegA19 = 6, kRegHigh = 8, kRegA20 = 10, kRegOutputSelect = 0x20;
constexpr int kGroundPins[] = {2, 5, 6, 26};
constexpr int kFirstAddressPin = 7, kAddressOutputs = 14;
constexpr double kGroundOhms = 0.05, kInputOhms = 1e6;
constexpr double kAddressVolts = 5.0, kAddressOhms = 100, kAddressAmps = 0.02;
constexpr double kOutputOhms = 50, kOutputAmps = 0.025;
constexpr double kInputFullScale = 5e6;  // microvolts, range 101
constexpr double kInputCodes = 16384;
constexpr double kNoiseCodes = 0.8;

bool Handles(const Module& m) { return m.type == kType && !m.adapter; }

uint16_t Register(const Module& m, uint16_t offset) { return StoredRegister(m, offset, 2); }

// Address output i (0..13: A7..A20) as it stands.
bool AddressHigh(const Module& m, int i) {
  if (auto s = m.pins.stuckOutputs.find(static_cast<uint16_t>(i)); s != m.pins.stuckOutputs.end()) return s->second;
  if (i < 6) return (Register(m, kRegLow) >> i) & 1;
  if (i < 12) return (Register(m, kRegHigh) >> (i - 6)) & 1;
  return !(Register(m, i == 12 ? kRegA19 : kRegA20) & 1);
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  for (int pin : kGroundPins) GroundPin(m, pin, kGroundOhms, out);
  const double inputOhms = m.pins.inputOhms.value_or(kInputOhms);
  PinToGround(out, 1, inputOhms);
  PinToGround(out, 4, inputOhms);
  for (int i = 0; i < kAddressOutputs; ++i)
    out.push_back({PinName(kFirstAddressPin + i), "GND", m.pins.outputOhms.value_or(kAddressOhms),
                   AddressHigh(m, i) ? m.pins.outputVolts.value_or(kAddressVolts) : 0.0, kAddressAmps});
  const uint16_t channel = Register(m, kRegOutputSelect);
  if (m.pins.deadOutputs.count(channel)) return;
  auto driven = m.outputs.find(channel);
  const double volts = driven == m.outputs.end() ? 0.0 : driven->second * 1e-6;
  out.push_back({PinName(3), "GND", kOutputOhms, volts, kOutputAmps});
}

bool Analog(const Module& m, const AnalogRequest& r, const AdapterSolution& s, AnalogReading* out) {
  if (r.kind != kKindInput || r.channel > 63) return false;
  double value = (s.Pin(1) - s.Pin(4)) * 1e6;
  if (auto g = m.pins.channelGain.find(r.channel); g != m.pins.channelGain.end()) value *= 1 + g->second;
  if (auto o = m.pins.channelOffset.find(r.channel); o != m.pins.channelOffset.end()) value += o->second;
  const double lsb = 2 * kInputFullScale / kInputCodes;
  const double code = std::clamp(std::round(value / lsb + ConverterNoise(m, r.channel, kNoiseCodes)), -kInputCodes / 2,
                                 kInputCodes / 2 - 1);
  const bool rawSamples = (r.flags & 7) == 6;
  out->code = rawSamples ? static_cast<int32_t>(static_cast<int32_t>(code) & 0x3FFF) : static_cast<int32_t>(code);
  out->value = std::llround(code * lsb);
  return true;
}

void WriteRegisterOf(Module& m, uint16_t offset, int width, uint16_t value) { StoreRegister(m, offset, width, value); }

void OutputWritten(Module& m, uint16_t index) { StoreRegister(m, kRegOutputSelect, 2, index); }

}  // namespace

const ModuleModel kModelTX03 = {Handles, Loads, Analog, nullptr, StoredRegister, WriteRegisterOf, 0, OutputWritten};

}  // namespace bench
