// The T-A06 on the test adapter (type 21): four galvanically isolated channels, each in a
// pin group of its own (the isolated group GND(c+1)): its ground pin, a 5.000 V supply pin
// above it (2 ohm), the inputs IN+ and IN- of 1 Mohm to it and a digital input DIN of
// 10 Mohm to it, switching on at 2.5 V rising and off at 1.5 V falling (its comparator
// resolves a millivolt). The T-A06/I has a 50 ohm shunt from IN+ to IN- on each channel.
//
// The converter (kinds 0x0202, 0x0201) reads 24 bits over its range, by variant in
// millionths of the unit:
//   /C, /S, /R, /F (5, 0, 2, 7) V(IN+) - V(IN-) in uV over +-12.5 V; /2R (3) the same over
//   +-6.25 V; /I (4) the current through the shunt in nA over +-25 mA; /V, /R, /4 (6, 8, 9)
//   V(IN+) - V(IN-) in tenths of a uV over 1.25 x the range the test sweeps (/V +-50 mV,
//   /4 +-4 mV, /R +-5, +-5, +-10, +-50 mV by channel).
// The T-A06/T (1) drives 1 mA from IN+ to GND (10 V compliance) for its PT100 channels: its
// voltage channel c (kind 0x0202, sensor 0) reads V(IN-) - V(GND) in uV over +-1.25 V, its
// PT100 channel c + 4 the ohms between IN+ and GND over +-5000 ohm, and its thermocouple
// channel c (kind 0x0201, sensor 6) the type K temperature of that voltage, in ten-
// thousandths of a degree over +-1500 degrees, with its cold junction at the PT100's
// temperature (IEC 60751); that reading applies the calibrations of both channels.
// The noise of a reading (ta06_inputs.h) is sized so that the test's shifted statistics
// codes spread by about one code: 1 code for /S, /R, /F, 16 for /T and /2R, 32 for /I
// and /C, 256 for the millivolt variants.
//
// Channel c's pins: 5V A(10c+1), IN+ A(10c+3), IN- A(10c+4), GND A(10c+6), DIN A(10c+8).
// Faults: `openGround`, `leaks`, `channelGain`, `noisyChannels`, `lineOnVolts`,
// `lineOffVolts`, `openCurrentInputs` (a broken shunt: nothing flows, the input reads 0),
// `supplyVolts` and `filterDrift` (ta06_inputs.h).
#include <algorithm>
#include <cmath>

#include "bench/calibrator.h"
#include "bench/ta06_inputs.h"
#include "model.h"

namespace bench {

namespace {

constexpr int kChannels = 4;
constexpr uint16_t kVariantI = 4;
constexpr double kGroundOhms = 1, kSupplyOhms = 2, kInputOhms = 1e6, kDinOhms = 10e6, kShuntOhms = 50;
constexpr double kSupplyVolts = 5.0, kOnVolts = 2.5, kOffVolts = 1.5;
constexpr uint16_t kKindSingle = 0x0201, kKindDifferential = 0x0202;
constexpr int kConverterBits = 24;
constexpr uint32_t kNoFilterRate = 42000, kDriftAboveHz = 1000;
constexpr uint32_t kSupplyPorts = 0x4600, kDriftPorts = 0x4610;  // + channel: microvolts, codes (i32)

struct Pins {
  int supply, inPlus, inMinus, gnd, din;
};
Pins PinsOf(int c) { return {10 * c + 1, 10 * c + 3, 10 * c + 4, 10 * c + 6, 10 * c + 8}; }

const std::string& GroupGround(int c) {
  static const std::string names[kChannels] = {"GND1", "GND2", "GND3", "GND4"};
  return names[c];
}

bool Handles(const Module& m) { return m.type == kTA06Type && !m.adapter; }

constexpr uint16_t kVariantT = 1;
constexpr double kExcitationAmps = 1e-3, kExcitationVolts = 10;

bool MillivoltVariant(uint16_t v) { return v == 6 || v == 8 || v == 9; }

// Half the converter's range of a channel (kind, index), in its unit.
double FullScale(const Module& m, uint16_t kind, int c) {
  if (m.variant == kVariantT) return kind == kKindSingle ? 1.5e7 : c >= kChannels ? 5000 : 1.25e6;
  switch (m.variant) {
    case 3: return 6.25e6;
    case kVariantI: return 25e6;
    case 6: return 62.5e4;
    case 9: return 5e4;
    case 8: {
      static const double kScales[kChannels] = {6.25e4, 6.25e4, 12.5e4, 62.5e4};
      return kScales[c];
    }
    default: return 12.5e6;
  }
}
double Lsb(const Module& m, uint16_t kind, int c) {
  return 2 * FullScale(m, kind, c) / std::ldexp(1.0, kConverterBits);
}

double DefaultNoiseCodes(uint16_t variant) {
  switch (variant) {
    case 0:
    case 2:
    case 7: return 1;
    case 1:
    case 3: return 16;
    case 4:
    case 5: return 32;
    default: return 256;
  }
}

std::optional<int32_t> PortValue(const Module& m, uint32_t port) {
  auto it = m.ports.find(port);
  if (it == m.ports.end()) return std::nullopt;
  return static_cast<int32_t>(it->second);
}

double SupplyVoltsOf(const Module& m, int c) {
  const std::optional<int32_t> uv = PortValue(m, kSupplyPorts + static_cast<uint32_t>(c));
  return uv ? *uv * 1e-6 : kSupplyVolts;
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const double inputOhms = m.pins.inputOhms.value_or(kInputOhms);
  for (int c = 0; c < kChannels; ++c) {
    const Pins p = PinsOf(c);
    const std::string& ground = GroupGround(c);
    if (!m.pins.openGround.count(p.gnd)) out.push_back({PinName(p.gnd), ground, m.pins.groundOhms.value_or(kGroundOhms), {}, {}});
    out.push_back({PinName(p.supply), ground, kSupplyOhms, SupplyVoltsOf(m, c), {}});
    out.push_back({PinName(p.inPlus), ground, inputOhms, {}, {}});
    out.push_back({PinName(p.inMinus), ground, inputOhms, {}, {}});
    out.push_back({PinName(p.din), ground, kDinOhms, {}, {}});
    if (m.variant == kVariantT)
      out.push_back({PinName(p.inPlus), PinName(p.gnd), 1, kExcitationVolts, kExcitationAmps});
    if (m.variant == kVariantI && !m.pins.openCurrentInputs.count(static_cast<uint16_t>(c)))
      out.push_back({PinName(p.inPlus), PinName(p.inMinus), m.pins.shuntOhms.value_or(kShuntOhms), {}, {}});
  }
}

// A reading of channel `channel` (kind 0x0202) through its calibration, where it has one.
double Calibrated(const Module& m, int channel, double raw) {
  auto it = m.calibration.find(static_cast<uint32_t>(channel) << 16 | kKindDifferential);
  if (it == m.calibration.end()) return raw;
  const Calibration& k = it->second;
  if ((k.have & 3) != 3 || k.raw1 == k.raw2) return raw;
  return k.ref1 + (raw - k.raw1) * (static_cast<double>(k.ref2) - k.ref1) / (static_cast<double>(k.raw2) - k.raw1);
}

double Pt100Celsius(double ohms) {
  constexpr double kA = 3.9083e-3, kB = -5.775e-7;
  return (-kA + std::sqrt(kA * kA - 4 * kB * (1 - ohms / 100))) / (2 * kB);
}

// The T-A06/T's readings of channel c (kind, index) in millionths of the unit.
double ThermocoupleInput(const Module& m, uint16_t kind, int index, const AdapterSolution& s) {
  const int c = index % kChannels;
  const Pins p = PinsOf(c);
  const double microvolts = (s.Pin(p.inMinus) - s.Pin(p.gnd)) * 1e6;
  const double ohms = (s.Pin(p.inPlus) - s.Pin(p.gnd)) / kExcitationAmps;
  if (kind == kKindDifferential) return index < kChannels ? microvolts : ohms;
  const double coldJunction = Pt100Celsius(Calibrated(m, c + kChannels, ohms));
  const double millivolts = Calibrated(m, c, microvolts) * 1e-3 + TypeKMillivolts(coldJunction);
  return TypeKCelsius(millivolts) * 1e4;
}

bool Analog(const Module& m, const AnalogRequest& r, const AdapterSolution& s, AnalogReading* out) {
  const int channels = m.variant == kVariantT && r.kind == kKindDifferential ? 2 * kChannels : kChannels;
  if ((r.kind != kKindDifferential && r.kind != kKindSingle) || r.channel >= channels) return false;
  const int c = r.channel;
  const Pins p = PinsOf(c % kChannels);
  const double across = s.Pin(p.inPlus) - s.Pin(p.inMinus);
  double value;
  if (m.variant == kVariantT)
    value = ThermocoupleInput(m, r.kind, c, s);
  else if (m.variant == kVariantI)
    value = m.pins.openCurrentInputs.count(r.channel) ? 0 : across / m.pins.shuntOhms.value_or(kShuntOhms) * 1e9;
  else if (MillivoltVariant(m.variant))
    value = across * 1e7;
  else
    value = across * 1e6;
  value *= 1 + ValueOf(m.pins.channelGain, c, 0.0);
  const double lsb = Lsb(m, r.kind, c);
  ConverterReading(value / lsb, lsb, kConverterBits, out);
  return true;
}

// The comparators of the digital inputs: DIN against its group's ground, to the millivolt.
std::optional<uint64_t> Digital(const Module& m, const AdapterSolution& s) {
  uint64_t levels = 0;
  for (int c = 0; c < kChannels; ++c)
    if (ComparatorOn(m, c, std::round((s.Pin(PinsOf(c).din) - s.groundVolts[c]) * 1000) / 1000, kOnVolts, kOffVolts)) levels |= 1ull << c;
  return levels;
}

}  // namespace

void TA06Filter(const Module& m, uint16_t kind, uint16_t channel, uint32_t filterHz, AnalogReading* reading) {
  if (channel >= kChannels) return;
  const double bandwidth = filterHz >= 1 && filterHz <= kNoFilterRate ? std::sqrt(double(filterHz) / kNoFilterRate) : 1.0;
  double codes = ConverterNoise(m, channel, DefaultNoiseCodes(m.variant)) * bandwidth;
  if (filterHz > kDriftAboveHz) codes += PortValue(m, kDriftPorts + channel).value_or(0);
  const double half = std::ldexp(1.0, kConverterBits - 1);
  const double code = std::clamp(reading->code + std::round(codes), -half, half - 1);
  reading->value += std::llround((code - reading->code) * Lsb(m, kind, channel));
  reading->code = static_cast<int32_t>(code);
}

uint32_t TA06RawData(int32_t code, uint32_t sampleMode) {
  const uint32_t twos = static_cast<uint32_t>(code) & 0xFFFFFFu;
  return sampleMode == 4 ? (twos ^ 0x800000u) << 4 : twos;
}

void SetTA06SupplyVolts(Module& m, uint16_t channel, double volts) {
  m.ports[kSupplyPorts + channel] = static_cast<uint32_t>(static_cast<int32_t>(std::lround(volts * 1e6)));
}
void SetTA06FilterDrift(Module& m, uint16_t channel, int32_t codes) {
  m.ports[kDriftPorts + channel] = static_cast<uint32_t>(codes);
}

const ModuleModel kModelTA06 = {Handles, Loads, Analog, Digital};

}  // namespace bench
