// The T-M02 tests: after the shared sections (internal points, ground pins, insulation,
// digital lines), the T-M02/u's inputs swept over its four voltage ranges and its outputs
// driving a current and swept over the same ranges; the T-M02/i's inputs fed a rising
// current and its outputs driving a falling series of currents; both inputs' noise. A
// channel without calibration for a range is calibrated on the way.
#include <algorithm>
#include <cmath>

#include "mixed_sections.h"
#include "orbw32.h"
#include "procedures.h"
#include "win32/sync.h"

namespace mixed {
namespace {

// Only the low 16 bits of a driver code decide: 0x00010000 counts as success, 0x00010005 as a
// failure.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr WORD kKindInput = 514, kKindOutput = 515, kCurrentRange = 129;

const MixedVariant kTM02u = {MixedVariant::TM02u, "tm02u.tst", false, false, 3, true, true, 102, 2048, true, 100, 4, 10,
                             "voltage at Lo DOUT channel %2d too high (%0.1f V)\n",
                             "voltage at Hi DOUT channel %2d too low (%0.1f V)\n", false};
const MixedVariant kTM02i = {MixedVariant::TM02i, "tm02i.tst", false, false, 1, false, false, kCurrentRange, 2048, false,
                             10, 0, 1, "voltage at Lo DOUT channel %2d too high (%0.1f V)\n",
                             "voltage at Hi DOUT channel %2d too low (%0.1f V)\n", false};

struct VoltageRange {
  INT32 lower, upper;
  WORD code;
};
// Limits are in microvolts; code goes into the channel descriptor to select the range. Both
// voltage sections walk the table in this order, and a range that can be neither opened nor
// calibrated drops the ones after it for that channel.
constexpr VoltageRange kVoltageRanges[] = {
    {0, 5000000, 37}, {0, 10000000, 38}, {-5000000, 5000000, 101}, {-10000000, 10000000, 102}};

// The first calibration point of a range: 75 % of its lower end, or 0.5 V from 0.
INT32 FirstPoint(const VoltageRange& r) { return r.lower == 0 ? 500000 : static_cast<INT32>(0.75 * r.lower); }

INT32 OffsetCorrected(const MixedState& s, INT32 reading) { return reading - s.AdcOffset; }
// Turns an adapter reading in microvolts across GroundResistance (in ohms) into nanoamperes, the
// unit the current channels read and write: with 100 ohms and no offset, 1000000 gives 10000000,
// that is 10 mA.
INT32 Nanoamperes(const MixedState& s, INT32 reading) {
  return static_cast<INT32>((reading - s.AdcOffset) * 1000 / s.GroundResistance);
}

// One input swept over one range (each point approached from its mirror value, or from 0
// in the ranges from 0); the first failure ends the sweep.
void SweepInputRange(MixedState& s, int k, const VoltageRange& r, INT32 step) {
  // The sweep stays within 8 V either way, so the 10 V ranges run from -8 V or 0 up to 8 V while
  // the 5 V ranges keep their own ends. The upper end itself is not measured.
  const INT32 lo = std::max(r.lower, -8000000), hi = std::min(r.upper, 8000000);
  for (INT32 v = lo; v < hi; v += step) {
    s.CheckAbortRequest();
    INT32 uad = 0, raw = 0;
    if (!MeasureInputPoint(s, r.lower != 0 ? -v : 0, v, &uad, &raw)) return;
    const INT32 utest = raw - s.AdcOffset;
    // The channel may agree with the adapter's reading either with or without the offset taken
    // off. With raw 3.02 V, an offset of 0.03 V and a step of 0.05 V, 2.94 V to 3.07 V passes.
    const bool inWindow = (utest - step <= uad && uad <= utest + step) || (raw - step <= uad && uad <= raw + step);
    if (!inWindow) {
      s.Fail("ch %d out of tolerance @ %0.1f..%0.1fV (Utest=%0.3fV / Uad=%0.3fV)\n", k, r.lower * 1e-6, r.upper * 1e-6,
             utest * 1e-6, uad * 1e-6);
      return;
    }
  }
}

void CheckAinVoltageRanges(MixedState& s) {
  s.BeginSection("testing functionality of AIN channels...");
  for (int k = 0; k < kInputs; ++k) {
    s.CheckAbortRequest();
    if (!RouteInputToDac(s, k)) break;
    for (const VoltageRange& r : kVoltageRanges) {
      const std::vector<WORD> words = s.Descriptor(kKindInput, static_cast<WORD>(k), 0, 1, 0, r.code);
      // The calibration points are 0.5 V and 3.75 V for 0..5 V, and -7.5 V and 7.5 V for the
      // widest range. A failure here gives up this input's remaining ranges, but the next input is
      // still tested.
      if (!OpenSweptInput(s, words, k, {FirstPoint(r), static_cast<INT32>(0.75 * r.upper), 200, 3, 1, OffsetCorrected, false}))
        break;
      // One number serves as both the spacing of the points and the allowed deviation: a tolerance
      // of 0.01 in a 5 V range gives 50 mV for each, so 100 points from 0. It must not truncate to
      // 0, or the sweep would never advance.
      SweepInputRange(s, k, r, static_cast<INT32>(r.upper * s.tolerance()));
      s.CloseQuietly(&s.hCHad);
    }
    s.CloseAdc();
  }
  s.EndSection();
  // Closed once more for the early exits: a failed open skips the close of the channel inside the
  // loop, and a failed routing skips that of the adapter's ADC.
  s.CloseQuietly(&s.hCHad);
  s.CloseAdc();
}

// DAC1 is raised on one pin of the input while DAC2 holds the other at 0. The current measured by
// the adapter over GroundResistance is the reference for what the input reports.
void CheckAinCurrent(MixedState& s) {
  s.BeginSection("testing functionality of AIN channels...");
  if (!s.OpenAdapterAdc(9, 100)) s.CountError();
  // The permitted deviation in mA, the tolerance taken of 20 mA: 0.01 allows 0.2 mA.
  const double window = s.tolerance() * 20;
  bool ended = false;  // a failed calibration ends the section
  for (int k = 0; k < kInputs && !ended; ++k) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    s.WriteRelays(s.RouteSet({{chk::PinName(kAinPins[2 * k]), "DAC1"}, {chk::PinName(kAinPins[2 * k + 1]), "DAC2"}}));
    const std::vector<WORD> words = s.Descriptor(kKindInput, static_cast<WORD>(k), 0, 1, 0, kCurrentRange);
    // Calibration is tried only when the plain open fails. The loop below reads through hCHad, so
    // it relies on a successful calibration leaving that channel open.
    if (Failed(s.Open(words, &s.hCHad)) && !CalibrateInput(s, words, k, {200000, 6000000, 20, 3, 1, Nanoamperes, true})) {
      ended = true;
      break;
    }
    double current = (0 - s.AdcOffset) * 0.001 / s.GroundResistance;
    // DAC1 climbs in 0.1 V steps. The input is done once the last accepted current reaches 15 mA,
    // or after the point at 7.4 V, which makes at most 75 points; a point above 15 mA is therefore
    // still judged before the loop ends.
    for (INT32 x = 0; current < 15;) {
      s.CheckAbortRequest();
      s.WriteAdapterDacs(x, 0);
      s.WriteAdapterDacs(x, 0);
      // The same value is written three times, and only the result of this last write is judged.
      DWORD code = s.WriteAdapterDacs(x, 0);
      if (Failed(code)) {
        s.CountedFailure(code, "orb_write_channel_block(hCHdac): %s\n");
        break;
      }
      // The first point of the first input is read more often: the adapter twice and the channel
      // four times, with only the last values kept. Later points take one round of each.
      const bool first = k == 0 && x == 0;
      INT32 raw = 0;
      if (!s.ReadAdcTimes(3, &raw) || (first && !s.ReadAdcTimes(3, &raw))) {
        s.CountError();
        break;
      }
      INT32 a = 0;
      for (int n = 0; n < (first ? 4 : 1); ++n) code = orb_read_channel_long(s.hCHad, &a);
      if (Failed(code)) {
        s.CountedFailure(code, "orb_read_channel_long(hCHad): %s\n");
        break;
      }
      // Microvolts times 0.001 over ohms gives mA, the same unit as iad, which is scaled down from
      // nanoamperes.
      const double itest = (raw - s.AdcOffset) * 0.001 / s.GroundResistance;
      const double iad = a * 1e-6;
      if (iad - window > itest || itest > iad + window) {
        s.Fail("ch %d out of tolerance (Itest=%0.3fmA / Iad=%0.3fmA)\n", k, itest, iad);
        break;
      }
      x += 100000;
      if (x >= 7500000) break;
      current = itest;
    }
    s.CloseQuietly(&s.hCHad);
  }
  s.EndSection();
  s.CloseQuietly(&s.hCHad);
  s.CloseAdc();
  s.CloseQuietly(&s.hCHda);
}

// One output swept over one range against the adapter's measuring input.
void SweepOutputRange(MixedState& s, int k, const VoltageRange& r, INT32 step) {
  // A range that goes below 0 starts one step above its lower end, and every range stops one step
  // short of its upper end, all within 7.5 V. With 50 mV steps the range of -5..5 V runs from
  // -4.95 V to 4.95 V, and 0..10 V from 0 to 7.5 V.
  const INT32 lo = std::max(r.lower < 0 ? r.lower + step : r.lower, -7500000);
  const INT32 hi = std::min(r.upper - step, 7500000);
  for (INT32 v = lo; v <= hi; v += step) {
    s.CheckAbortRequest();
    DWORD code = orb_write_channel_long(s.hCHda, v);
    // A failed write is reported but does not end the sweep; the point is still measured and
    // judged.
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_long(hCHda): %s\n");
    Sleep(10);
    INT32 raw = 0;
    if (!s.ReadAdcTimes(3, &raw)) return s.CountError();
    const INT32 utest = raw - s.AdcOffset;
    Sleep(10);
    INT32 uda = 0;
    // The first read-back is discarded, code included; the second one is judged.
    orb_read_channel_long(s.hCHda, &uda);
    code = orb_read_channel_long(s.hCHda, &uda);
    if (Failed(code)) return s.CountedFailure(code, "orb_read_channel_long(hCHda): %s\n");
    // The adapter's reading is held against the value written, then against the channel's
    // read-back, and only the second mismatch ends the sweep. At 2.00 V with a 50 mV step, 2.10 V
    // measured and 2.08 V read back gives the first text and carries on to the next point.
    if (utest < v - step || utest > v + step)
      s.Fail("AOUT ch %d out of tolerance @ %0.1f..%0.1fV (Utest=%0.3fV / Uda=%0.3fV)\n", k, r.lower * 1e-6,
             r.upper * 1e-6, utest * 1e-6, v * 1e-6);
    if (utest < uda - step || utest > uda + step) {
      s.Fail("AIN of AOUT ch %d out of tolerance @ %0.1f..%0.1fV (Utest=%0.3fV / Uad=%0.3fV)\n", k, r.lower * 1e-6,
             r.upper * 1e-6, utest * 1e-6, uda * 1e-6);
      return;
    }
  }
}

void CheckAoutVoltageRanges(MixedState& s) {
  s.BeginSection("testing AOUT channels (voltage)...");
  for (int k = 0; k < kOutputs; ++k) {
    s.CheckAbortRequest();
    s.WriteRelays(s.RouteSet({{chk::PinName(kAoutPins[2 * k]), "INA"}}));
    if (!s.OpenAdapterAdc(s.InaSelector(), 100)) s.CountError();
    for (const VoltageRange& r : kVoltageRanges) {
      s.CheckAbortRequest();
      // The previous range still holds the handle here, also after the continue below, so it has
      // to be released before the same output is opened with another range code.
      s.CloseQuietly(&s.hCHda);
      const std::vector<WORD> words = s.Descriptor(kKindOutput, static_cast<WORD>(k), 1, 1, 1, r.code);
      // An output that cannot be calibrated loses its remaining ranges; the closes after the loop
      // still run and the next output follows.
      if (Failed(s.Open(words, &s.hCHda)) &&
          !CalibrateOutput(s, words, k, {FirstPoint(r), static_cast<INT32>(0.75 * r.upper), 200, 1, 1, nullptr, false}))
        break;
      DWORD code = orb_write_channel_long(s.hCHda, 0);
      if (Failed(code)) {
        s.CountedFailure(code, "orb_write_channel_long(hCHda): %s\n");
        continue;
      }
      SweepOutputRange(s, k, r, static_cast<INT32>(r.upper * s.tolerance()));
    }
    s.CloseAdc();
    s.CloseQuietly(&s.hCHda);
  }
  s.EndSection();
}

// Each output drives its current through the adapter between DAC1 and DAC2, both held at 0. Unlike
// the voltage outputs, a channel that does not open is not calibrated: the failure is counted and
// the section ends.
void CheckAoutCurrent(MixedState& s) {
  s.BeginSection("testing AOUT channels...");
  s.SetAdapterDacs(0, 0);
  if (!s.OpenAdapterAdc(9, 100)) s.CountError();
  const double window = s.tolerance() * 20;
  for (int k = 0; k < kOutputs; ++k) {
    s.CheckAbortRequest();
    s.WriteRelays(s.RouteSet({{chk::PinName(kAoutPins[2 * k]), "DAC1"}, {chk::PinName(kAoutPins[2 * k + 1]), "DAC2"}}));
    s.CloseQuietly(&s.hCHda);
    DWORD code = s.Open(s.Descriptor(kKindOutput, static_cast<WORD>(k), 5, 4, 1, kCurrentRange), &s.hCHda);
    if (Failed(code)) {
      s.CountedFailure(code, "orb_open_channel(hCHda): %s\n");
      break;
    }
    auto write = [&](INT32 value) {
      DWORD c = orb_write_channel_long(s.hCHda, value);
      if (Failed(c)) s.ReportDriverError(c, "orb_write_channel_long(hCHda): %s\n");
    };
    write(0);
    // Values are in nanoamperes: 24 points from 12 mA down to 0.5 mA in steps of 0.5 mA.
    for (INT32 c = 12000000; c >= 500000; c -= 500000) {
      s.CheckAbortRequest();
      write(c);
      Sleep(10);
      INT32 raw = 0;
      if (!s.ReadAdcTimes(3, &raw)) {
        s.CountError();
        break;
      }
      // The sign is dropped, so the direction of the current through the adapter is not checked,
      // only its size.
      const double itest = std::fabs(static_cast<double>(raw) - s.AdcOffset) * 0.001 / s.GroundResistance;
      const double ida = c * 1e-6;
      if (ida - window > itest || itest > ida + window) {
        s.Fail("AOUT ch %d out of tolerance (Itest=%0.3fmA / Ida=%0.3fmA)\n", k, itest, ida);
        break;
      }
    }
    // Reached after a failed point too, so the output is set back to 0 before its channel is
    // closed.
    write(0);
    s.CloseQuietly(&s.hCHda);
  }
  s.CloseQuietly(&s.hCHda);
  s.EndSection();
}

}  // namespace

// The state and the setup must be given the same variant. The sections run inside
// RunMixedProcedure and share s, each one closing the channels it opened so that the next can open
// its own.
DWORD TestTM02uModule(TestParams* p) {
  MixedState s(p, kTM02u);
  return RunMixedProcedure(s, MixedSetup(kTM02u, 0x802c, "T-M02 MDD: version %s; built %s\n"), [&] {
    CheckAinVoltageRanges(s);
    CheckAinNoise(s);
    CheckAoutDrive(s);
    CheckAoutVoltageRanges(s);
  });
}

DWORD TestTM02iModule(TestParams* p) {
  MixedState s(p, kTM02i);
  return RunMixedProcedure(s, MixedSetup(kTM02i, 0x802d, "T-M02 MDD: version %s; built %s\n"), [&] {
    CheckAinCurrent(s);
    CheckAinNoise(s);
    CheckAoutCurrent(s);
  });
}

}  // namespace mixed
