// The mixed modules' analog inputs (T-M02 types 44 and 45, T-M01): inputs 0 to 3 at the
// connector, 4 to 7 the module's internal measuring points; the ranges each takes and the
// converter's raw codes.
#include <algorithm>
#include <cmath>

#include "bench/bench.h"
#include "mixed_faults.h"
#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kTM02U = 44, kTM02I = 45, kTM01 = 112;

char VersionLetter(const Module& m) { return static_cast<char>(m.version & 0xFF); }

}  // namespace

double MixedFullScale(uint16_t range, bool* unipolar) {
  *unipolar = true;
  switch (range) {
    case 36: return 2.5e6;
    case 37: return 5e6;
    case 38: return 10e6;
    case 129: return 20e6;
    default: break;
  }
  *unipolar = false;
  switch (range) {
    case 101: return 5e6;
    case 102: return 10e6;
    default: return 0;
  }
}

bool MixedModule(const Module& m) { return !m.adapter && (m.type == kTM02U || m.type == kTM02I || m.type == kTM01); }

std::optional<int32_t> MixedInternalPoint(const Module& m, uint16_t index) {
  if (!MixedModule(m) || index < 4 || index > 7) return std::nullopt;
  switch (index) {
    case 4:  // the reference; a bench file may give its value (a module built with the 5.0 V one)
      if (std::optional<double> v = ReferenceVolts(m)) return static_cast<int32_t>(std::llround(*v * 1e6));
      return m.type != kTM01 && VersionLetter(m) == 'B' ? 5000000 : 2500000;
    case 5: return 3300000;
    case 6: return 0;
    default: break;
  }
  // The T-M01's sensor gives ten-thousandths of a degree; the T-M02's 560 mV at 25 °C and
  // 2 mV more per degree.
  const double t = std::clamp(m.temperature, -200.0, 200.0);
  if (m.type == kTM01) return static_cast<int32_t>(std::llround(t * 10000));
  return static_cast<int32_t>(std::llround(560000 + 2000 * (t - 25)));
}

bool MixedInputRangeOffered(const Module& m, uint16_t index, uint16_t range) {
  const bool internal = index >= 4;
  // The production tests read the temperature (point 7) in range 37, and the T-M02/I's
  // points 4 to 6 in range 102 below version letter 'F' and in 37 from 'F'.
  const bool temperature = index == 7 && range == 37;
  const bool testedPoint = index >= 4 && index <= 6 && range == (VersionLetter(m) < 'F' ? 102 : 37);
  switch (m.type) {
    case kTM02U: return internal ? range == 102 || temperature : range == 37 || range == 38 || range == 101 || range == 102;
    case kTM02I: return internal ? range == (VersionLetter(m) == 'B' ? 37 : 36) || temperature || testedPoint : range == 129;
    case kTM01: return range == 102 || temperature;
    default: return false;
  }
}

uint32_t MixedRawCode(const Module& m, uint16_t range, int64_t uncorrected) {
  const int bits = m.type == kTM01 ? 14 : 12;
  const double steps = std::ldexp(1.0, bits);
  bool unipolar = false;
  const double fs = MixedFullScale(range, &unipolar);
  if (fs == 0) return 0;
  const double v = static_cast<double>(uncorrected);
  if (unipolar) return static_cast<uint32_t>(std::clamp(std::round(v / fs * steps), 0.0, steps - 1));
  const double half = steps / 2;
  const auto code = static_cast<int64_t>(std::clamp(std::round(v / fs * half), -half, half - 1));
  return static_cast<uint32_t>(code) & static_cast<uint32_t>(steps - 1);
}

}  // namespace bench
