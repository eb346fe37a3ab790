// The T-D02's timers on the bench clock (bench/pulses.h): their clocks, gates and counting.
#include <cmath>

#include "bench/bench.h"
#include "bench/pulses.h"

namespace bench {

namespace {

constexpr uint16_t kClockLine = 2, kClock1MHz = 4, kGateTimer2 = 16, kGateLine = 32, kBcd = 16;

// Microseconds in [from, to) of a periodic signal that is high for `high` of each `period`
// from `start` on (and high before it).
long double HighTime(long double from, long double to, long double start, long double period, long double high) {
  if (to <= from) return 0;
  auto upTo = [&](long double x) {  // high time in [start, x)
    if (x <= start) return 0.0L;
    const long double whole = std::floor((x - start) / period);
    return whole * high + std::min(x - start - whole * period, high);
  };
  const long double before = std::max(0.0L, std::min(to, start) - from);
  return before + upTo(to) - upTo(std::max(from, start));
}

uint32_t Loaded(const Module& m, uint16_t index) { return m.counters.count(index) ? m.counters.at(index) : 0; }

uint32_t FromBcd(uint32_t v) {
  uint32_t out = 0;
  for (int d = 3; d >= 0; --d) out = out * 10 + ((v >> (4 * d)) & 0xF) % 10;
  return out;
}
uint32_t ToBcd(uint32_t v) {
  uint32_t out = 0;
  for (int d = 0; d < 4; ++d, v /= 10) out |= (v % 10) << (4 * d);
  return out;
}

// A timer's period in clock ticks (its count, 0 the whole range).
uint32_t Period(const Module& m, const TimerSetup& t) {
  const bool bcd = t.mode & kBcd;
  const uint32_t loaded = bcd ? FromBcd(Loaded(m, t.index)) : Loaded(m, t.index) & 0xFFFF;
  return loaded ? loaded : (bcd ? 10000 : 65536);
}

// How long the timer's gate was high in [from, to).
long double GatedMicros(const Module& m, const TimerSetup& t, uint64_t from, uint64_t to, const TimerSetup* timer2) {
  const long double span = static_cast<long double>(to) - static_cast<long double>(from);
  if ((t.wiring & kGateLine) && t.index < 2) {
    const uint16_t line = t.index == 0 ? 17 : 37;
    const double hz = LineFrequency(m, line);
    if (hz <= 0) return (LinesAt(m, m.digitalIn, to) >> line & 1) ? span : 0;
    // A pulsing gate line: high in the first half of each period from bench time 0 (its
    // partner's quarter-period lead is not modelled here).
    const long double period = 1e6L / hz;
    return HighTime(from, to, 0, period, period / 2);
  }
  if ((t.wiring & kGateTimer2) && timer2) {
    auto at = m.timerAt.find(2);
    if (at == m.timerAt.end() || !(timer2->wiring & kClock1MHz)) return span;  // its output rests high
    const long double period = Period(m, *timer2);
    const int mode = timer2->mode & 7;
    const long double high = mode == 3 ? std::ceil(period / 2) : mode == 2 ? period - 1 : period;
    return HighTime(from, to, static_cast<long double>(at->second) * 1000, period, high);
  }
  return span;
}

}  // namespace

uint32_t TimerCount(const Module& m, const TimerSetup& t, uint64_t nowUs, uint64_t extraTicks, const TimerSetup* timer2) {
  const bool bcd = t.mode & kBcd;
  const uint32_t modulus = bcd ? 10000 : 65536;
  const uint32_t loaded = bcd ? FromBcd(Loaded(m, t.index)) : Loaded(m, t.index) & 0xFFFF;
  auto at = m.timerAt.find(t.index);
  const bool lineClock = !(t.wiring & kClock1MHz) && (t.wiring & kClockLine) && t.index < 2;
  if (at == m.timerAt.end() || (!(t.wiring & kClock1MHz) && !lineClock)) return Loaded(m, t.index);
  const uint64_t from = at->second * 1000;
  uint64_t ticks;
  const long double gated = nowUs > from ? GatedMicros(m, t, from, nowUs, timer2) : 0;
  if (lineClock) {
    const uint16_t line = t.index == 0 ? 16 : 36;
    const long double span = static_cast<long double>(nowUs > from ? nowUs - from : 0);
    ticks = gated >= span ? RisingEdges(m, line, from, nowUs)
                          : static_cast<uint64_t>(std::floor(gated * LineFrequency(m, line) / 1e6L));
  } else {
    ticks = static_cast<uint64_t>(std::floor(gated)) + extraTicks;
  }
  const int mode = t.mode & 7;
  uint64_t v;
  if (mode == 2 || mode == 3) {
    const uint64_t period = loaded ? loaded : modulus;
    v = period - ticks % period;
  } else {
    v = (loaded + modulus - ticks % modulus) % modulus;
  }
  return bcd ? ToBcd(static_cast<uint32_t>(v % modulus)) : static_cast<uint32_t>(v & 0xFFFF);
}

}  // namespace bench
