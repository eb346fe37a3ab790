// The T-C01 counter module (type 54): three 16-bit counters, each fed by one of its input
// pairs (DIN-0/1 .. DIN-10/11) and a reference clock, as its driver's 24-byte channel record
// sets them up: u16 mode at byte 0 (0x0501 Timer, 0x0602 Up, 0x0603 Down, 0x0605
// Frequency, 0x0606 Pulsewidth, 0x0607 Period, 0x0609 Incremental), the counter at byte 2,
// the clock code at byte 14 (1 = 20 MHz down to 20 = 10 Hz; 0 the pair's pulses) and the
// input pair's bit at byte 18. A counter counts the edges of its lines' pulses from the
// moment its channel was opened (a Timer from the moment its count was written).
//
// On a test adapter (kModelTC01): twelve opto inputs, input k between A<p> and A<p+1> of
// the pins 1, 3, 5, 7, 9, 11, 21, 23, 25, 27, 29, 31 (an LED's knee behind a series
// resistance: L and c1's inputs 4..11 switch on near 3 V, P, T and c1's inputs 0..3 near
// 11 V; the input is on above a switching current and off below a lower one, holding its
// state between; reverse a leakage of 10 uA at 5.8 V), and eight transistor outputs,
// output k between the pins 13, 15, 17, 19, 33, 35, 37, 39 and the next (off: 580 kohm; on:
// its saturation voltage, 0.2 V, plus 10 ohms from A<p> to A<p+1>, blocking in reverse).
// Each channel is a pin group insulated from the others and from ground. The inputs'
// rising edges feed the counters (SettleStations counts them), input 0 the interrupt.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "bench/bench.h"
#include "bench/pulses.h"
#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kType = 54;
constexpr uint16_t kTimer = 0x0501, kUp = 0x0602, kDown = 0x0603, kFrequency = 0x0605, kPulsewidth = 0x0606,
                   kPeriod = 0x0607, kIncremental = 0x0609;

uint16_t Word(const std::vector<uint16_t>& words, size_t i) { return i < words.size() ? words[i] : 0; }

// The first line of the record's input pair (its lowest bit set), -1 for none.
int FirstLine(const std::vector<uint16_t>& words) {
  const uint16_t pair = Word(words, 9);
  for (int p = 0; p < 6; ++p)
    if (pair >> p & 1) return 2 * p;
  return -1;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A count that moves from `base` by `steps` (either way), as the 16 bits shown and the
// times it passed the ends.
CounterReading Moved(int64_t base, int64_t steps) {
  const int64_t value = base + steps;
  return {static_cast<uint16_t>(value & 0xFFFF), FloorDiv(value, 65536)};
}

// A measure of the last whole measuring time: its low 16 bits, one wrap when it did not fit.
CounterReading Measure(uint64_t value) { return {static_cast<uint16_t>(value & 0xFFFF), value > 0xFFFF ? 1 : 0, true}; }

}  // namespace

bool IsCounterModule(const Module& m) { return m.type == kType && !m.adapter; }

bool IsCounterRecord(const Module& m, const std::vector<uint16_t>& words) {
  const uint16_t kind = Word(words, 0);
  return IsCounterModule(m) && words.size() >= 12 && kind >= kTimer && kind <= kIncremental;
}

uint16_t CounterAnswer(const CounterReading& r, int64_t* reported) {
  if (r.measure) return r.wraps ? kCounterOverflow : 0;
  if (r.wraps == *reported) return 0;
  const uint16_t code = r.wraps > *reported ? kCounterOverflow : kCounterUnderflow;
  *reported = r.wraps;
  return code;
}

double ReferenceHz(uint16_t code) {
  static const double kHz[] = {0,     20e6,  10e6, 5e6,  2e6,  1e6, 500e3, 200e3, 100e3, 50e3, 20e3,
                               10e3,  5e3,   2e3,  1e3,  500,  200, 100,   50,    20,    10};
  return code < std::size(kHz) ? kHz[code] : 0;
}

CounterReading ReadCounter(const Module& m, const std::vector<uint16_t>& words, uint64_t startUs, uint32_t loaded,
                           uint64_t nowUs, uint64_t stationEdges) {
  const int first = FirstLine(words);
  const uint16_t a = static_cast<uint16_t>(first < 0 ? 0 : first), b = static_cast<uint16_t>(a + 1);
  const uint64_t edges = first < 0 ? 0 : RisingEdges(m, a, startUs, nowUs);
  const double reference = ReferenceHz(Word(words, 7));
  const uint64_t elapsed = nowUs > startUs ? nowUs - startUs : 0;
  switch (Word(words, 0)) {
    case kTimer: {
      // Down from the count written at the reference clock (or the pair's pulses), reloaded at 0.
      const uint64_t ticks = Word(words, 7) == 0 ? edges
                                                  : static_cast<uint64_t>(std::floor(static_cast<long double>(elapsed) *
                                                                                     reference / 1e6L));
      const uint64_t period = (loaded & 0xFFFF) ? (loaded & 0xFFFF) : 65536;
      return {static_cast<uint16_t>((period - ticks % period) & 0xFFFF), 0};
    }
    case kUp: return Moved(0, static_cast<int64_t>(edges + stationEdges));
    case kDown: return Moved(65535, -static_cast<int64_t>(edges + stationEdges));
    case kIncremental: {
      // One step per period of the pair: up while the second line leads (high at the first
      // line's rising edge), down while it lags or stays low.
      if (first < 0) return {};
      bool up;
      if (m.pulses.count(b) == 0 && m.pulses.count(a) && m.pulses.at(a) < 0) up = true;  // the pair in quadrature
      else up = (LinesAt(m, m.digitalIn, nowUs) >> b & 1) != 0;
      return Moved(0, up ? static_cast<int64_t>(edges) : -static_cast<int64_t>(edges));
    }
    case kFrequency: {
      // The pulses in the last whole reference period.
      if (reference <= 0 || first < 0) return Measure(0);
      const long double periodUs = 1e6L / reference;
      const uint64_t whole = static_cast<uint64_t>(std::floor(static_cast<long double>(elapsed) / periodUs));
      if (whole == 0) return Measure(0);
      const uint64_t to = startUs + static_cast<uint64_t>(std::llround(whole * periodUs));
      const uint64_t from = startUs + static_cast<uint64_t>(std::llround((whole - 1) * periodUs));
      return Measure(RisingEdges(m, a, from, to));
    }
    case kPeriod:
    case kPulsewidth: {
      // The reference ticks of the input's last whole period (or of its high phase).
      const double hz = first < 0 ? 0 : LineFrequency(m, a);
      if (reference <= 0 || hz <= 0 || edges < 2) return Measure(0);
      const double ticks = Word(words, 0) == kPeriod ? reference / hz : reference / (2 * hz);
      return Measure(static_cast<uint64_t>(std::floor(ticks)));
    }
    default: return {};
  }
}

namespace {

const int kInputPins[12] = {1, 3, 5, 7, 9, 11, 21, 23, 25, 27, 29, 31};
const int kOutputPins[8] = {13, 15, 17, 19, 33, 35, 37, 39};
constexpr double kLedKnee = 1.1, kLowOhms = 1500, kHighOhms = 8200;  // low (L) and high (P, T) inputs
constexpr double kOnAmps = 1.2e-3, kOffAmps = 0.8e-3;
constexpr double kLeakageOhms = 580e3;  // reverse and switched off: 10 uA at 5.8 V
constexpr double kSaturationVolts = 0.2, kOutputOhms = 10;

bool Handles(const Module& m) { return IsCounterModule(m); }

// The series resistance of input k: the high inputs of P and T, and c1's inputs 0..3.
double InputOhms(const Module& m, int k) {
  const uint16_t v = m.variant & 0xFF;
  return v == 1 || v == 2 || (v == 3 && k < 4) ? kHighOhms : kLowOhms;
}

bool OutputOn(const Module& m, int k) {
  const uint16_t line = static_cast<uint16_t>(k);
  if (auto s = m.pins.stuckOutputs.find(line); s != m.pins.stuckOutputs.end()) return s->second;
  return !m.pins.deadOutputs.count(line) && (m.digitalOut >> k & 1);
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const double insulation = m.pins.insulationOhms.value_or(kDefaultInsulationOhms);
  for (int k = 0; k < 12; ++k) {
    const int p = kInputPins[k];
    out.push_back(OneWay(PinName(p), PinName(p + 1), kLedKnee, InputOhms(m, k), kLeakageOhms));
    PinToGround(out, p, insulation);
  }
  for (int k = 0; k < 8; ++k) {
    const int p = kOutputPins[k];
    if (OutputOn(m, k)) {
      auto sat = m.pins.saturationVolts.find(static_cast<uint16_t>(k));
      double knee = sat != m.pins.saturationVolts.end() ? sat->second : kSaturationVolts;
      out.push_back(OneWay(PinName(p), PinName(p + 1), knee, kOutputOhms, kLeakageOhms));
    } else {
      out.push_back({PinName(p), PinName(p + 1), kLeakageOhms, {}, {}});
    }
    PinToGround(out, p, insulation);
  }
}

// An input is on above its switching current and off below the lower one; `lineOnVolts`
// moves an input's switch-on point to that voltage (and its switch-off point below it).
std::optional<uint64_t> Digital(const Module& m, const AdapterSolution& s) {
  uint64_t levels = 0;
  for (int k = 0; k < 12; ++k) {
    const int p = kInputPins[k];
    const double ohms = InputOhms(m, k);
    double on = kOnAmps, off = kOffAmps;
    if (auto it = m.pins.lineOnVolts.find(static_cast<uint16_t>(k)); it != m.pins.lineOnVolts.end()) {
      on = std::max((it->second - kLedKnee) / ohms, 1e-6);
      off = std::min(off, on * 2 / 3);
    }
    const double drop = s.Pin(p) - s.Pin(p + 1);
    const double amps = drop > kLedKnee ? (drop - kLedKnee) / ohms : 0;
    const bool was = (m.inputLatch >> k) & 1;
    if (amps >= on || (was && amps > off)) levels |= 1ull << k;
  }
  return levels;
}

}  // namespace

const ModuleModel kModelTC01 = {Handles, Loads, nullptr, Digital};

}  // namespace bench
