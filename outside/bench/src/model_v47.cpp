// The V-47 and V-51 counter modules (bench/qvx_counter.h). Their state is volatile: kept in
// the module's `counters` (16-bit counts, load registers, latches, each counter's
// configuration, encoder positions) and `timerAt` (the bench time in microseconds a running
// counter's count was last based at), under keys of their own.
#include "bench/qvx_counter.h"

#include <cmath>
#include <iterator>

#include "bench/bench.h"
#include "bench/pulses.h"

namespace bench {

namespace {

constexpr uint16_t kMaxCounters = 3;

// Key bases in `counters`; counter k's entry is base + k. `timerAt` uses kCount + k.
enum : uint16_t {
  kCount = 0x4700,     // the count at the time in timerAt (running) or at the stop
  kLoad = 0x4710,      // load register
  kLatch = 0x4720,     // freeze latch
  kMode = 0x4730,      // parameter word 6: mode word with the cascade bits
  kInput = 0x4740,     // parameter word 7: count input in bits 12-15
  kTimeBase = 0x4750,  // parameter word 11
  kPosition = 0x4760,  // the encoder's position (steps, signed)
  kPositionAt = 0x4770,  // the position when the count was last based
};

constexpr uint16_t kUp = 1, kDown = 2, kUpDownA = 3, kUpDownB = 4, kTimer = 5, kEncoderA = 6, kEncoderB = 7,
                   kFrequency = 9, kPulseWidth = 10, kPeriod = 11, kSpeed = 12;
constexpr uint8_t kStart = 0x01, kStop = 0x02, kLoadCmd = 0x04, kFreeze = 0x08, kReset = 0x10;

uint32_t Get(const Module& m, uint16_t key) {
  auto it = m.counters.find(key);
  return it == m.counters.end() ? 0 : it->second;
}

uint16_t Mode(const Module& m, uint16_t k) { return static_cast<uint16_t>(Get(m, kMode + k)); }
bool EncoderPairForm(uint16_t modeWord) { return (modeWord & 7) == 7; }
bool Running(const Module& m, uint16_t k) { return m.timerAt.count(kCount + k) != 0; }

// The counters that count together with counter k: the chain's lowest counter and how many.
struct Chain {
  uint16_t low = 0, parts = 1;
  bool encoderPair = false;  // counters 0 and 1 as the backward and forward steps
};

Chain ChainOf(const Module& m, uint16_t k) {
  const uint16_t n = QvxCounters(m);
  const uint16_t c0 = Mode(m, 0), c1 = Mode(m, 1);
  if (n >= 3 && (c0 & 0x8000)) return {0, 3, false};
  if (n >= 2 && k <= 1 && EncoderPairForm(c0)) return {0, 2, true};
  if (n >= 2 && k <= 1 && (c0 & 0x2000)) return {0, 2, false};
  if (n >= 3 && k >= 1 && (c1 & 0x4000)) return {1, 2, false};
  return {k, 1, false};
}

// The line of a counter's count input (bits 12-15 of word 7): DIN-0 .. DIN-10 for the pairs
// of counter 0, DIN-6 for counter 1, DIN-4 for counter 2; -1 for none.
int InputLine(const Module& m, uint16_t k) {
  const uint32_t select = Get(m, kInput + k) >> 12 & 0xF;
  if (select <= 5) return static_cast<int>(2 * select);
  if (select == 6) return 6;
  if (select == 8) return 4;
  return -1;
}

double TimeBaseHz(uint16_t code) {
  static const double kHz[] = {0,    0,    10e6, 5e6, 2e6, 1e6, 500e3, 200e3, 100e3, 50e3, 20e3,
                               10e3, 5e3,  2e3,  1e3, 500, 200, 100,   50,    20,    10};
  return code < std::size(kHz) ? kHz[code] : 0;
}

int64_t Edges(const Module& m, int line, uint64_t fromUs, uint64_t toUs) {
  return line < 0 ? 0 : static_cast<int64_t>(RisingEdges(m, static_cast<uint16_t>(line), fromUs, toUs));
}

int64_t PositionMoved(const Module& m, uint16_t k) {
  return static_cast<int64_t>(static_cast<int32_t>(Get(m, kPosition + k))) -
         static_cast<int32_t>(Get(m, kPositionAt + k));
}

// The steps a counting chain whose lowest counter is k made since its count was based.
int64_t Steps(const Module& m, uint16_t k, uint64_t nowUs) {
  auto at = m.timerAt.find(kCount + k);
  if (at == m.timerAt.end()) return 0;
  const uint64_t from = at->second;
  const int line = InputLine(m, k);
  switch (Mode(m, k) & 0xF) {
    case kUp: return Edges(m, line, from, nowUs);
    case kDown: return -Edges(m, line, from, nowUs);
    case kUpDownA: return Edges(m, line, from, nowUs) - Edges(m, line < 0 ? -1 : line + 1, from, nowUs);
    case kUpDownB: {
      const bool down = line >= 0 && (LinesAt(m, m.digitalIn, nowUs) >> (line + 1) & 1);
      return down ? -Edges(m, line, from, nowUs) : Edges(m, line, from, nowUs);
    }
    case kTimer: {
      const long double ticks = static_cast<long double>(nowUs > from ? nowUs - from : 0) *
                                TimeBaseHz(static_cast<uint16_t>(Get(m, kTimeBase + k))) / 1e6L;
      return -static_cast<int64_t>(std::floor(ticks));
    }
    case kEncoderA:
    case kEncoderB: return PositionMoved(m, k);
    default: return 0;  // the measuring modes measure at a freeze
  }
}

// What a measuring counter latches: the rate or time at its input in time-base units.
uint64_t Measure(const Module& m, uint16_t k) {
  const int line = InputLine(m, k);
  const double hz = line < 0 ? 0 : LineFrequency(m, static_cast<uint16_t>(line));
  const double base = TimeBaseHz(static_cast<uint16_t>(Get(m, kTimeBase + k)));
  switch (Mode(m, k) & 0xF) {
    case kFrequency: return base > 0 ? static_cast<uint64_t>(std::llround(hz / base)) : 0;
    case kPulseWidth: return hz > 0 ? static_cast<uint64_t>(std::floor(base / (2 * hz))) : 0;
    case kPeriod: return hz > 0 ? static_cast<uint64_t>(std::floor(base / hz)) : 0;
    case kSpeed: return static_cast<uint64_t>(std::llround(hz));
    default: return 0;
  }
}

bool Measuring(const Module& m, uint16_t k) {
  const uint16_t mode = Mode(m, k) & 0xF;
  return mode >= kFrequency && mode <= kSpeed;
}

// The chain's counts now, counter `low` first.
std::vector<uint16_t> Counts(const Module& m, const Chain& c, uint64_t nowUs) {
  std::vector<uint16_t> parts(c.parts);
  if (c.encoderPair) {
    const int64_t moved = Running(m, 0) ? PositionMoved(m, 0) : 0;
    parts[0] = static_cast<uint16_t>(Get(m, kCount + 0) + static_cast<uint64_t>(moved < 0 ? -moved : 0));
    parts[1] = static_cast<uint16_t>(Get(m, kCount + 1) + static_cast<uint64_t>(moved > 0 ? moved : 0));
    return parts;
  }
  uint64_t value = 0;
  for (uint16_t i = 0; i < c.parts; ++i) value |= static_cast<uint64_t>(Get(m, kCount + c.low + i) & 0xFFFF) << (16 * i);
  value += static_cast<uint64_t>(Steps(m, c.low, nowUs));
  for (uint16_t i = 0; i < c.parts; ++i) parts[i] = static_cast<uint16_t>(value >> (16 * i));
  return parts;
}

// The chain's counts made its base at `nowUs` (running counters go on from there).
void Rebase(Module& m, const Chain& c, uint64_t nowUs) {
  const std::vector<uint16_t> parts = Counts(m, c, nowUs);
  for (uint16_t i = 0; i < c.parts; ++i) {
    const uint16_t k = c.low + i;
    m.counters[kCount + k] = parts[i];
    m.counters[kPositionAt + k] = Get(m, kPosition + k);
    if (Running(m, k)) m.timerAt[kCount + k] = nowUs;
  }
  // The encoder pair follows counter 0's encoder.
  if (c.encoderPair) m.counters[kPositionAt + 1] = Get(m, kPosition + 0);
}

void Run(Module& m, const Chain& c, bool run, uint64_t nowUs) {
  for (uint16_t i = 0; i < c.parts; ++i) {
    if (run) m.timerAt[kCount + c.low + i] = nowUs;
    else m.timerAt.erase(kCount + c.low + i);
  }
}

void Freeze(Module& m, const Chain& c, uint64_t nowUs) {
  if (!c.encoderPair && Measuring(m, c.low)) {
    uint64_t value = Measure(m, c.low);
    const uint64_t top = c.parts >= 4 ? ~uint64_t{0} : (uint64_t{1} << (16 * c.parts)) - 1;
    if (value > top) value = top;
    for (uint16_t i = 0; i < c.parts; ++i) m.counters[kLatch + c.low + i] = static_cast<uint16_t>(value >> (16 * i));
    return;
  }
  const std::vector<uint16_t> parts = Counts(m, c, nowUs);
  for (uint16_t i = 0; i < c.parts; ++i) m.counters[kLatch + c.low + i] = parts[i];
}

void Command(Module& m, const Chain& c, uint8_t command, uint64_t nowUs) {
  Rebase(m, c, nowUs);
  if (command & kFreeze) Freeze(m, c, nowUs);
  if (command & kStop) Run(m, c, false, nowUs);
  if (command & kReset)
    for (uint16_t i = 0; i < c.parts; ++i) m.counters[kCount + c.low + i] = 0;
  if (command & kLoadCmd)
    for (uint16_t i = 0; i < c.parts; ++i) m.counters[kCount + c.low + i] = Get(m, kLoad + c.low + i) & 0xFFFF;
  if (command & kStart) Run(m, c, true, nowUs);
}

}  // namespace

bool IsQvxCounterModule(const Module& m) { return QvxCounters(m) != 0; }

uint16_t QvxCounters(const Module& m) {
  if (m.family != Family::Qvx) return 0;
  return m.type == kV47Type ? 3 : m.type == kV51Type ? 1 : 0;
}

void ConfigureQvxCounter(Module& m, uint16_t first, uint16_t last, const std::vector<uint16_t>& words,
                         uint64_t nowUs) {
  auto word = [&](size_t i) -> uint16_t { return i < words.size() ? words[i] : 0; };
  const uint16_t n = QvxCounters(m);
  for (uint16_t k = first; k <= last && k < n; ++k) {
    m.counters[kMode + k] = k == first ? word(6) : 0;
    m.counters[kInput + k] = k == first ? word(7) : 0;
    m.counters[kTimeBase + k] = k == first ? word(11) : 0;
    m.counters[kCount + k] = 0;
    m.counters[kLatch + k] = 0;
    m.counters[kLoad + k] = 0;
    m.counters[kPositionAt + k] = Get(m, kPosition + k);
    m.timerAt.erase(kCount + k);
  }
  if (first < n && (word(6) & 0x20)) Run(m, ChainOf(m, first), true, nowUs);  // Autostart
}

void QvxCounterCommand(Module& m, uint8_t command, uint64_t nowUs) {
  const uint16_t n = QvxCounters(m);
  int lastLow = -1;
  for (uint16_t k = 0; k < n; ++k) {
    if (!(command & (0x20u << k))) continue;
    const Chain c = ChainOf(m, k);
    if (c.low == lastLow) continue;  // the chain took the command already
    lastLow = c.low;
    Command(m, c, command, nowUs);
  }
}

uint8_t QvxCounterStatus(const Module& m, uint16_t k) { return k < QvxCounters(m) && Running(m, k) ? 1 : 0; }

uint64_t QvxCounterLatches(const Module& m, uint16_t first, uint16_t last) {
  uint64_t value = 0;
  for (uint16_t k = first; k <= last && k < QvxCounters(m); ++k)
    value |= static_cast<uint64_t>(Get(m, kLatch + k) & 0xFFFF) << (16 * (k - first));
  return value;
}

void LoadQvxCounterRegisters(Module& m, uint16_t first, uint16_t last, uint64_t value) {
  for (uint16_t k = first; k <= last && k < QvxCounters(m); ++k)
    m.counters[kLoad + k] = static_cast<uint16_t>(value >> (16 * (k - first)));
}

uint16_t QvxCounterCount(const Module& m, uint16_t k, uint64_t nowUs) {
  if (k >= QvxCounters(m)) return 0;
  const Chain c = ChainOf(m, k);
  return Counts(m, c, nowUs)[k - c.low];
}

void SetQvxEncoderPosition(Module& m, uint16_t k, int32_t steps) {
  if (k < kMaxCounters) m.counters[kPosition + k] = static_cast<uint32_t>(steps);
}

}  // namespace bench
