// The output calibration's arithmetic of the module framework, as a table of raw values.
#include <gtest/gtest.h>

#include "qvx_module/calibration.h"

namespace {

// gain = 4096 (S2 - S1) / (M2 - M1) - 4096, offset = S1 (M2 - M1) / (S2 - S1) - M1.
TEST(OutputCalibration, GainAndOffsetFromTheWrittenAndTheMeasuredValues) {
  // The limit cases isolate one result each. With S1 = 0 the offset is simply -M1, and with equal
  // spans the gain is 0. Limits apply after rounding: 4096 * 21117 / 20480 - 4096 is 127.4, which
  // rounds to 127 and passes, while -128.6 rounds to -129 and is refused.
  struct Case {
    const char* name;
    short s1, s2, m1, m2;
    bool valid;
    int gain, offset;
  };
  const Case cases[] = {
      {"exact", -1000, 1000, -1000, 1000, true, 0, 0},
      {"S1 = S2", 500, 500, -1000, 1000, false, 0, 0},
      {"M1 = M2", -1000, 1000, 700, 700, false, 0, 0},
      {"gain exactly 127", 0, 4223, 0, 4096, true, 127, 0},
      {"gain exactly -128", 0, 3968, 0, 4096, true, -128, 0},
      {"gain 128", 0, 4224, 0, 4096, false, 0, 0},
      {"offset exactly 127", 0, 1000, -127, 873, true, 0, 127},
      {"offset exactly -128", 0, 1000, 128, 1128, true, 0, -128},
      {"offset -129", 0, 1000, 129, 1129, false, 0, 0},
      {"gain 127.4 rounds to 127", 0, 21117, 0, 20480, true, 127, 0},
      {"gain -128.6 is refused", 0, 19837, 0, 20480, false, 0, 0},
      {"a half rounds away from zero", 0, 8193, 0, 8192, true, 1, 0},
      {"a negative half too", 0, 8191, 0, 8192, true, -1, 0},
      {"gain far out", 0, 30000, 0, 10, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qvxmod::OutputCalibration r = qvxmod::ComputeOutputCalibration(c.s1, c.s2, c.m1, c.m2);
    EXPECT_EQ(r.valid, c.valid);
    // For a refused case only the valid flag is compared, so the zeros in those rows are
    // placeholders and not expected results.
    if (!c.valid) continue;
    EXPECT_EQ(int(r.gain), c.gain);
    EXPECT_EQ(int(r.offset), c.offset);
  }
}

}  // namespace
