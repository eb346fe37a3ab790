// What the analog-input modules add to their readings: the noise of their inputs, the
// converter's code on raw data channels, and the calibration dropped at a carrier's reset
// after EEPROM word 40 was cleared.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <tuple>

#include "bench/bench.h"

namespace bench {

namespace {

struct NoiseSeries {
  uint32_t seed = 0;
  std::mt19937 generator;
  std::normal_distribution<double> normal{0.0, 1.0};
};

std::mutex g_noiseMutex;
std::map<std::tuple<uint16_t, uint16_t, uint32_t>, NoiseSeries> g_noise;  // (slot, layer, serial)
std::map<std::tuple<uint16_t, uint16_t, uint32_t>, size_t> g_noiseCounts;  // the next count's position

constexpr uint16_t kTA07 = 20, kTA06 = 21, kTA05 = 32, kTA01 = 36;
}  // namespace

// The T-A07's converter span (model_ta07.cpp): the T-A07/C's reads currents over its own.
double TA07Span(const Module& m);

namespace {

// Full scale of a T-A01 or T-A05 range code (millionths of the unit), and whether the
// range is unipolar.
double RangeFullScale(uint16_t range, bool* unipolar) {
  *unipolar = false;
  switch (range) {
    case 36: *unipolar = true; return 2.5e6;
    case 37: *unipolar = true; return 5e6;
    case 129: *unipolar = true; return 20e6;
    case 99: return 1.25e6;
    case 100: return 2.5e6;
    case 101: return 5e6;
    case 103: return 2e6;
    case 104: return 1e6;
    case 105: return 0.5e6;
    case 106: return 0.25e6;
    case 108: return 50e6;
    case 109: return 25e6;
    default: return 10e6;  // 102
  }
}

// A signed code of `bits` bits for value over +-fullScale, saturating.
int64_t SignedCode(double value, double fullScale, int bits) {
  const double half = std::ldexp(1.0, bits - 1);
  return static_cast<int64_t>(std::clamp(std::round(value / fullScale * half), -half, half - 1));
}

}  // namespace

double AnalogNoise(const Module& m) {
  if (m.noise <= 0) return 0;
  std::lock_guard lock(g_noiseMutex);
  NoiseSeries& s = g_noise[{m.slot, m.layer, m.serial}];
  if (s.seed != m.noiseSeed + 1) {  // a new series (or the module's seed changed)
    s.seed = m.noiseSeed + 1;
    s.generator.seed(m.noiseSeed);
    s.normal.reset();
  }
  return s.normal(s.generator) * m.noise;
}

int32_t AnalogNoiseCount(const Module& m) {
  if (m.noiseCounts.empty()) return 0;
  std::lock_guard lock(g_noiseMutex);
  size_t& at = g_noiseCounts[{m.slot, m.layer, m.serial}];
  return m.noiseCounts[at++ % m.noiseCounts.size()];
}

void ResetAnalogNoise() {
  std::lock_guard lock(g_noiseMutex);
  g_noise.clear();
  g_noiseCounts.clear();
}

uint32_t RawDataCode(const Module& m, uint16_t range, int64_t uncorrected) {
  const double v = static_cast<double>(uncorrected);
  const double span = static_cast<double>(m.span) / 2;
  bool unipolar = false;
  switch (m.type) {
    case kTA06: return static_cast<uint32_t>(SignedCode(v, span, 24)) & 0xFFFFFFu;
    case kTA07: return static_cast<uint32_t>(SignedCode(v, TA07Span(m) / 2, 24) + 0x800000) & 0xFFFFFFu;  // offset binary
    case kTA01: {
      const double fs = RangeFullScale(range, &unipolar);
      return static_cast<uint32_t>(SignedCode(v, fs, 14)) & 0x3FFFu;
    }
    case kTA05: {
      const double fs = RangeFullScale(range, &unipolar);
      if (unipolar) return static_cast<uint32_t>(std::clamp(std::round(v / fs * 65536), 0.0, 65535.0));
      return static_cast<uint32_t>(SignedCode(v, fs, 16) + 32768);
    }
    case 44:
    case 45:
    case 112: return MixedRawCode(m, range, uncorrected);
    default: return static_cast<uint32_t>(uncorrected);
  }
}

static bool AnalogModule(const Module& m) {
  static const uint16_t kAnalog[] = {20, 21, 32, 36, 44, 45, 50, 60, 112};
  return !m.IsCpu() && std::find(std::begin(kAnalog), std::end(kAnalog), m.type) != std::end(kAnalog);
}

void NoteEepromWrite(Module& m, uint32_t offset, uint32_t count) {
  constexpr uint32_t kWord40 = 80;
  if (!AnalogModule(m) || offset > kWord40 || offset + count < kWord40 + 2) return;
  m.calibrationErased = m.eeprom.Word(40) == 0;
}

void DropErasedCalibration(Module& m) {
  if (!m.calibrationErased) return;
  m.calibrationErased = false;
  m.calibration.clear();
  m.stamps.clear();
  m.uncalibrated = true;
}

}  // namespace bench
