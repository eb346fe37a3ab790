// What the T-O05 procedures share (to05.h).
#include <iterator>

#include "to05.h"

namespace aout {

// All zero until FillAoutRanges has run, so that call must come before any use of the table.
AoutRange AoutRanges[kAoutRangeCount];

// Limits are in microvolts. The last value is 2 for the ranges that go below 0 and 1 for those
// starting at 0.
void FillAoutRanges() {
  AoutRanges[0] = {-10000000, 10000000, 102, 2};
  AoutRanges[1] = {0, 10000000, 38, 1};
  AoutRanges[2] = {-5000000, 5000000, 101, 2};
  AoutRanges[3] = {0, 5000000, 37, 1};
  AoutRanges[4] = {-2500000, 2500000, 100, 2};
  AoutRanges[5] = {0, 2500000, 36, 1};
}

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

namespace {

// Four pins to each block of ten, the first being that block's return pin. GroundPins derives the
// return pin from the position in this list, so grouping and order must be kept.
constexpr int kGroundPinList[] = {1, 3, 5, 7, 11, 13, 15, 17, 21, 23, 25, 27, 31, 33, 35, 37};

// A17, A27 and A37 are no ground pins from version letter 'C' on.
bool LateGroundPin(int pin) { return pin == 17 || pin == 27 || pin == 37; }

}  // namespace

void GroundPins(AoutState& s, double leakMilliamps, bool subtractOffset) {
  s.BeginSection("testing connection of GND pins (at 5V)...");
  const bool late = VersionLetter(s.params) >= 'C';
  for (int n = 0; n < static_cast<int>(std::size(kGroundPinList)); ++n) {
    s.CheckAbortRequest();
    const int pin = kGroundPinList[n];
    // Entry 5 is A13: 5 / 4 is 1, so it is measured against A11. The return pin is skipped because
    // it would only be measured against itself.
    const int returnPin = 10 * (n / 4) + 1;
    if ((late && LateGroundPin(pin)) || pin == returnPin) continue;
    const INT32 reading = s.MeasureConnection({{chk::PinName(pin), "DAC1"}, {chk::PinName(returnPin), "RGND"}});
    // A good connection must carry at least ten times the leak limit: with a limit of 1 mA,
    // anything below 10 mA fails the pin.
    if (s.Milliamps(reading, subtractOffset) < 10 * leakMilliamps) s.Fail("A%d does not seem to have connection to GND\n", pin);
  }
  s.CloseAdc();
  s.EndSection();
}

// Reports at most one failure per call. The current is judged first, so the voltage limits apply
// only from the target up to 0.5 mA above it: for 10 mA, 9.9 did not deliver, 10.6 jumped, and
// 10.3 goes on to the voltage checks. Only the lower voltage limit is scaled by the range.
void JudgeDrive(AoutState& s, int ch, const AoutRange& r, double milliamps, INT32 value, double target,
                INT32 maxTestVoltage, INT32 minTestVoltage) {
  const double lo = r.lowest * 1e-6, hi = r.highest * 1e-6;
  if (milliamps < target)
    s.Fail("ch %d @ range %0.1f..%0.1fV did not deliver %0.1fmA\n", ch, lo, hi, target);
  else if (milliamps > target + 0.5)
    s.Fail("ch %d @ range %0.1f..%0.1fV current jumped to %0.1fmA (expected %0.1fmA)\n", ch, lo, hi, milliamps, target);
  else if (value > maxTestVoltage)
    s.Fail("voltage at ch %d (@ range %0.1f..%0.1fV) is too high (%0.2fV @ %0.1fmA)\n", ch, lo, hi, value * 1e-6, target);
  else if (value < minTestVoltage / RangeFactor(r))
    s.Fail("voltage at ch %d (@ range %0.1f..%0.1fV) is too low (%0.2fV @ %0.1fmA)\n", ch, lo, hi, value * 1e-6, target);
}

}  // namespace aout
