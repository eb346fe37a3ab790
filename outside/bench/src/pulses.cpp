// Square waves on digital lines (bench file `pulses`), on the bench clock in microseconds.
#include "bench/pulses.h"

#include <cmath>

#include "bench/bench.h"

namespace bench {

namespace {

// A line's wave: its frequency and its phase (in periods) ahead of a wave that rises at
// bench time 0; none for a line that does not pulse.
struct Wave {
  long double hz = 0;
  long double phase = 0;
};

bool WaveOf(const Module& m, uint16_t line, Wave* out) {
  if (auto it = m.pulses.find(line); it != m.pulses.end()) {
    *out = {std::fabs(static_cast<long double>(it->second)), 0};
    return true;
  }
  // The partner of a quadrature pair leads its first line by a quarter period.
  if (line > 0) {
    if (auto it = m.pulses.find(static_cast<uint16_t>(line - 1)); it != m.pulses.end() && it->second < 0) {
      *out = {-static_cast<long double>(it->second), 0.25L};
      return true;
    }
  }
  return false;
}

// Periods of the wave run by bench time `us`.
long double Periods(const Wave& w, uint64_t us) { return static_cast<long double>(us) * w.hz / 1e6L + w.phase; }

}  // namespace

uint64_t PulsedLines(const Module& m) {
  uint64_t lines = 0;
  for (const auto& [line, hz] : m.pulses) {
    if (line < 64) lines |= 1ull << line;
    if (hz < 0 && line + 1 < 64) lines |= 1ull << (line + 1);
  }
  return lines;
}

uint64_t LinesAt(const Module& m, uint64_t levels, uint64_t us) {
  if (m.pulses.empty()) return levels;
  const uint64_t pulsed = PulsedLines(m);
  levels &= ~pulsed;
  for (uint16_t line = 0; line < 64; ++line) {
    if (!(pulsed >> line & 1)) continue;
    Wave w;
    if (!WaveOf(m, line, &w)) continue;
    const long double p = Periods(w, us);
    if (p - std::floor(p) < 0.5L) levels |= 1ull << line;  // high in the first half
  }
  return levels;
}

uint64_t RisingEdges(const Module& m, uint16_t line, uint64_t fromUs, uint64_t toUs) {
  Wave w;
  if (toUs <= fromUs || !WaveOf(m, line, &w)) return 0;
  return static_cast<uint64_t>(std::floor(Periods(w, toUs)) - std::floor(Periods(w, fromUs)));
}

double LineFrequency(const Module& m, uint16_t line) {
  Wave w;
  return WaveOf(m, line, &w) ? static_cast<double>(w.hz) : 0.0;
}

}  // namespace bench
