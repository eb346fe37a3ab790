// The T-A07 on the test adapter (type 20): four galvanically isolated channels, each in a
// pin group of its own (the isolated group GND(c+1)): its ground pin, a 5 V reference
// source above it, two inputs IN1 and IN2 of 1 Mohm to it and a digital input DIN of
// 100 kohm to it, switching on above 2.5 V and off below 1.0 V (holding between).
// The T-A07/P and /R have R1 (2.7 kohm, 26 kohm) from the reference to IN1, the T-A07/C a
// shunt of 200 ohm from each input to its ground (R3 on IN1, R2 on IN2). On the bus ground:
// the -12 V pins A20 and A21 (the supply less a diode, -11.3 V) and the T-A07/I's current
// sources (12 V limited to 4 mA).
//
// The converter (kind 0x0202) reads 24 bits over the module's span (a T-A07/C whose bench
// file sets no span over +-50,000,000 nA); its noise, about 400 codes at oversampling 1
// (`noise`, `noisyChannels`), comes with the channel's oversampling (TA07Oversample). By
// variant, in microvolts unless said:
//   /S twice V(IN1) - V(IN2); /F V(IN1) - V(IN2) (ORBW32 gives its uncorrected readings in
//   the converter's own scale, 2.56978 x that + 16514); /P and /R (510 + 435 x U) ohms in ten-
//   thousandths, U = V(IN1) - V(GND); /T channels 0-3 V(IN2) - V(GND), channels 4-7
//   (0.786763 x U + 0.985052) V of U = V(IN1) - V(GND) of channel c - 4; /C twice the
//   current into IN1 in nA; /V V(IN1) - V(IN2); /I V(IN1) - V(GND).
//
// Channel c's pins: Vref, IN1, IN2, DIN, GND, Ic
//   0: A1 A3 A4 A6 A7 A8     1: A11 A13 A14 A16 A17 A18
//   2: A23 A25 A26 A28 A29 A30   3: A34 A36 A37 A39 A40 A33
// The T-A07/T takes IN1 on A3, A13, A25, A36 and IN2 on A5, A15, A27, A38; the T-A07/V has
// IN1 and IN2 the other way round.
//
// Its faults (bench/ta07_inputs.h) live in the module's ports: a reference's own voltage,
// pins of its sources left open, R1's own value, a current source's own limit, channels
// that never deliver.
#include "bench/ta07_inputs.h"

#include <algorithm>
#include <cmath>

#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kType = 20;
constexpr uint16_t kVariantT = 1, kVariantP = 2, kVariantI = 3, kVariantC = 4, kVariantV = 5, kVariantR = 7;
constexpr int kChannels = 4;

struct Pins {
  int vref, in1, in2, din, gnd, ic;
};
constexpr Pins kPins[kChannels] = {
    {1, 3, 4, 6, 7, 8}, {11, 13, 14, 16, 17, 18}, {23, 25, 26, 28, 29, 30}, {34, 36, 37, 39, 40, 33}};
constexpr int kTInputs[2][kChannels] = {{3, 13, 25, 36}, {5, 15, 27, 38}};
constexpr int kSupplyPins[] = {20, 21};

constexpr double kGroundOhms = 1, kSourceOhms = 2, kInputOhms = 1e6, kDinOhms = 100e3;
constexpr double kVrefVolts = 5.0, kSupplyVolts = -11.3;
constexpr double kSourceVolts = 12, kSourceMilliamps = 4, kSourceInnerOhms = 100;
constexpr double kShuntOhms = 200, kR1Ohms = 2700, kR1OhmsR = 26000;
constexpr double kOnVolts = 2.5, kOffVolts = 1.0;
constexpr uint16_t kKindAnalog = 0x0202;
constexpr int kConverterBits = 24;
constexpr double kNoiseCodes = 400;
constexpr uint32_t kDefaultSpan = 20000000;
constexpr double kCurrentSpan = 100e6;  // the T-A07/C's: +-50 mA of twice the current, nA

bool Handles(const Module& m) { return m.type == kType && !m.adapter; }

// Ports beyond the register window's, the output modes' and the mixed modules' faults.
constexpr uint32_t kVrefPorts = 0x4000;     // + channel: microvolts (i32)
constexpr uint32_t kR1Ports = 0x4010;       // + channel: milliohms
constexpr uint32_t kSourcePorts = 0x4020;   // + channel: microamperes
constexpr uint32_t kSilentPort = 0x4030;    // bit c: channel c never delivers
constexpr uint32_t kOpenPinPorts = 0x4040;  // + pin: present when open
constexpr uint16_t kSilentChannels = 8;     // the T-A07/T's eight
constexpr int kSourcePins[] = {1, 11, 23, 34, 20, 21, 8, 18, 30, 33};  // Vref, -12 V, Ic

std::optional<double> PortValue(const Module& m, uint32_t port, double scale) {
  auto it = m.ports.find(port);
  if (it == m.ports.end()) return std::nullopt;
  return static_cast<double>(static_cast<int32_t>(it->second)) * scale;
}
void SetPortValue(Module& m, uint32_t port, double value, double scale) {
  m.ports[port] = static_cast<uint32_t>(static_cast<int32_t>(std::llround(value / scale)));
}
bool OpenPin(const Module& m, int pin) { return m.ports.count(kOpenPinPorts + static_cast<uint32_t>(pin)) != 0; }

}  // namespace

void SetTA07VrefVolts(Module& m, uint16_t channel, double volts) {
  if (channel < kChannels) SetPortValue(m, kVrefPorts + channel, volts, 1e-6);
}
bool SetTA07OpenPin(Module& m, int pin) {
  if (std::find(std::begin(kSourcePins), std::end(kSourcePins), pin) == std::end(kSourcePins)) return false;
  m.ports[kOpenPinPorts + static_cast<uint32_t>(pin)] = 1;
  return true;
}
void SetTA07R1Ohms(Module& m, uint16_t channel, double ohms) {
  if (channel < kChannels) SetPortValue(m, kR1Ports + channel, ohms, 1e-3);
}
void SetTA07SourceMilliamps(Module& m, uint16_t channel, double milliamps) {
  if (channel < kChannels) SetPortValue(m, kSourcePorts + channel, milliamps, 1e-3);
}
void SetTA07SilentChannel(Module& m, uint16_t channel) {
  if (channel < kSilentChannels) m.ports[kSilentPort] |= 1u << channel;
}
bool TA07SilentChannel(const Module& m, uint16_t channel) {
  auto it = m.ports.find(kSilentPort);
  return channel < kSilentChannels && it != m.ports.end() && (it->second >> channel & 1);
}

// The converter's span (analog_inputs.cpp codes raw data over it too): the T-A07/C reads
// twice its current in nA over +-50 mA unless the bench file sets a span.
double TA07Span(const Module& m);
double TA07Span(const Module& m) { return m.variant == kVariantC && m.span == kDefaultSpan ? kCurrentSpan : m.span; }

namespace {

double Lsb(const Module& m) { return TA07Span(m) / std::ldexp(1.0, kConverterBits); }

// A reading of `codes` (not yet whole) within the converter's 24 bits.
void Convert(const Module& m, double codes, AnalogReading* out) { ConverterReading(codes, Lsb(m), kConverterBits, out); }

Pins PinsOf(const Module& m, int c) {
  Pins p = kPins[c];
  if (m.variant == kVariantT) {
    p.in1 = kTInputs[0][c];
    p.in2 = kTInputs[1][c];
  } else if (m.variant == kVariantV) {
    p.in1 = kPins[c].in2;
    p.in2 = kPins[c].in1;
  }
  return p;
}

const std::string& GroupGround(int c) {
  static const std::string names[kChannels] = {"GND1", "GND2", "GND3", "GND4"};
  return names[c];
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const double inputOhms = m.pins.inputOhms.value_or(kInputOhms);
  for (int c = 0; c < kChannels; ++c) {
    const Pins p = PinsOf(m, c);
    const std::string& ground = GroupGround(c);
    if (!m.pins.openGround.count(p.gnd)) out.push_back({PinName(p.gnd), ground, m.pins.groundOhms.value_or(kGroundOhms), {}, {}});
    const double vref = PortValue(m, kVrefPorts + static_cast<uint32_t>(c), 1e-6).value_or(kVrefVolts);
    if (!OpenPin(m, p.vref)) out.push_back({PinName(p.vref), ground, kSourceOhms, vref, {}});
    out.push_back({PinName(p.in1), ground, inputOhms, {}, {}});
    out.push_back({PinName(p.in2), ground, inputOhms, {}, {}});
    out.push_back({PinName(p.din), ground, kDinOhms, {}, {}});
    if (m.variant == kVariantP || m.variant == kVariantR) {
      const double r1 = m.variant == kVariantP ? kR1Ohms : kR1OhmsR;
      out.push_back({PinName(p.vref), PinName(p.in1), PortValue(m, kR1Ports + static_cast<uint32_t>(c), 1e-3).value_or(r1), {}, {}});
    }
    if (m.variant == kVariantC) {
      out.push_back({PinName(p.in1), ground, kShuntOhms, {}, {}});
      out.push_back({PinName(p.in2), ground, kShuntOhms, {}, {}});
    }
    if (m.variant == kVariantI && !OpenPin(m, p.ic)) {
      const double limit = PortValue(m, kSourcePorts + static_cast<uint32_t>(c), 1e-3).value_or(kSourceMilliamps);
      out.push_back({PinName(p.ic), "GND", kSourceInnerOhms, kSourceVolts, limit / 1000});
    }
  }
  for (int pin : kSupplyPins)
    if (!OpenPin(m, pin)) out.push_back({PinName(pin), "GND", kSourceOhms, kSupplyVolts, {}});
}

double Across(const Module& m, const AdapterSolution& s, int c, bool toGround) {
  const Pins p = PinsOf(m, c);
  return s.Pin(p.in1) - (toGround ? s.groundVolts[c] : s.Pin(p.in2));
}

bool Analog(const Module& m, const AnalogRequest& r, const AdapterSolution& s, AnalogReading* out) {
  const int channels = m.variant == kVariantT ? 2 * kChannels : kChannels;
  if (r.kind != kKindAnalog || r.channel >= channels) return false;
  const int c = r.channel % kChannels;
  double value;  // millionths of the unit
  switch (m.variant) {
    case 0: value = 2 * Across(m, s, c, false) * 1e6; break;
    case kVariantP:
    case kVariantR: value = (510 + 435 * Across(m, s, c, true)) * 1e4; break;
    case kVariantT:
      value = r.channel < kChannels ? (s.Pin(PinsOf(m, c).in2) - s.groundVolts[c]) * 1e6
                                    : (0.786763 * Across(m, s, c, true) + 0.985052) * 1e6;
      break;
    case kVariantC: value = 2 * Across(m, s, c, true) / kShuntOhms * 1e9; break;
    case kVariantI: value = Across(m, s, c, true) * 1e6; break;
    default: value = Across(m, s, c, false) * 1e6; break;  // /V, /F
  }
  value *= 1 + ValueOf(m.pins.channelGain, r.channel, 0.0);
  Convert(m, value / Lsb(m), out);
  return true;
}

// The comparators of the digital inputs: DIN against its group's ground.
std::optional<uint64_t> Digital(const Module& m, const AdapterSolution& s) {
  uint64_t levels = 0;
  for (int c = 0; c < kChannels; ++c)
    if (ComparatorOn(m, c, s.Pin(PinsOf(m, c).din) - s.groundVolts[c], kOnVolts, kOffVolts)) levels |= 1ull << c;
  return levels;
}

}  // namespace

void TA07Oversample(const Module& m, uint16_t channel, uint16_t oversampling, AnalogReading* reading) {
  const double noise = ConverterNoise(m, channel, kNoiseCodes) / std::sqrt(std::max<double>(oversampling, 1));
  Convert(m, reading->code + noise, reading);
}

const ModuleModel kModelTA07 = {Handles, Loads, Analog, Digital};

}  // namespace bench
