// The T-A07 test's judgements of a measured value: a value exactly at a band's edge passes.
#pragma once

#include <cmath>

namespace ain::ta07 {

// Not above `limit` (a ground current against Leak).
inline bool AtMost(double value, double limit) { return value <= limit; }
// From `low` to `high`, both ends inside (a reference, a -12 V pin, a resistor, a source).
inline bool Within(double value, double low, double high) { return value >= low && value <= high; }
// A module's reading `t` within `window` of the test value `x` (a point of a sweep).
inline bool Agrees(double x, double t, double window) { return std::fabs(x - t) <= window; }

}  // namespace ain::ta07
