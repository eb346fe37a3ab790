// The T-A06's voltage inputs against the adapter's DACs and ADC: the drift between two
// filter frequencies, the +-10 V and +-5 V sweeps, and the millivolt sweeps between two DACs
// trimmed to 2.5 V. A channel that will not open corrected is calibrated first.
#include <cstdlib>
#include <functional>

#include "orbw32.h"
#include "ta06.h"
#include "win32/sync.h"

namespace ain::ta06 {

namespace {

std::string Pin(int pin) { return chk::PinName(pin); }

// The accuracy channel opened corrected, calibrated on demand with the references
// `reference` takes. False when the channel is not to be swept.
bool OpenAccuracyChannel(Ta06State& s, int c, const std::function<bool(int point, INT32* value)>& reference) {
  const Descriptor record = AccuracyRecord(c);
  if (!Failed(s.OpenModule(record))) return true;
  return CalibrateOnDemand(s, record, c, false, reference, kRecordFlagsWord, true);
}

// A reference of the calibration: the DACs set, a wait, four ADC reads. False after a failed
// read (reported, one error; *adcFailed set: the check ends).
bool ReferenceReading(Ta06State& s, INT32 dac1, INT32 dac2, DWORD waitMs, INT32* reading, bool* adcFailed) {
  s.SetAdapterDacs(dac1, dac2);
  Sleep(waitMs);
  const DWORD code = s.ReadTimes(s.hCHadc, reading, 4);
  if (!Failed(code)) return true;
  s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
  *adcFailed = true;
  return false;
}

// One point of a sweep: the DACs written, a wait, seven module reads (m) and `adcReads`
// ADC reads. False after a failed call (reported, one error: the channel ends).
bool SweepPoint(Ta06State& s, INT32 dac1, INT32 dac2, DWORD waitMs, int adcReads, INT32* m, INT32* reading) {
  DWORD code = s.WriteDacs(dac1, dac2, 1);
  if (Failed(code)) {
    s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    return false;
  }
  Sleep(waitMs);
  code = s.ReadTimes(s.hCHad, m, 7);
  if (Failed(code)) {
    s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
    return false;
  }
  code = s.ReadTimes(s.hCHadc, reading, adcReads);
  if (Failed(code)) {
    s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
    return false;
  }
  return true;
}

// The end of an input check: ADC and module channel closed, DACs at 0, all relays open.
void EndInputCheck(Ta06State& s) {
  s.StopMeasuring();
  s.EndSection();
}

// One reading of the frequency channel with filter `filter`: two reads, the second
// counting, its 24 bits sign-extended. False after a failed call (reported, one error).
bool FilterReading(Ta06State& s, int c, DWORD filter, INT32* value) {
  DWORD code = s.OpenModule(ChannelRecord(kKindDifferential, c, 2, 8, 60, filter));
  if (Failed(code)) {
    s.FailCall(code, "orb_open_channel(%d): %s\n", c);
    return false;
  }
  code = s.ReadTimes(s.hCHad, value, 2);
  if (Failed(code)) {
    s.FailCall(code, "orb_read_channel_long(%d): %s\n", c);
    s.CloseQuietly(&s.hCHad);
    return false;
  }
  if (*value & 0x800000) *value = static_cast<INT32>(static_cast<DWORD>(*value) | 0xFF000000u);
  code = orb_close_channel(&s.hCHad);
  if (Failed(code)) {
    s.FailCall(code, "orb_close_channel(%d): %s\n", c);
    s.CloseQuietly(&s.hCHad);
    return false;
  }
  s.hCHad = 0;
  return true;
}

}  // namespace

void FrequencyDependency(Ta06State& s) {
  s.BeginSection("frequency dependency...");
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    s.Connect(s.ShortedInput(c));
    INT32 slow = 0, fast = 0;
    if (!FilterReading(s, c, 99, &slow)) continue;
    s.CheckAbortRequest();
    if (!FilterReading(s, c, 33333, &fast)) continue;
    const int drift = std::abs(fast - slow);
    if (drift * 0.001 > s.peakToPeak()) s.Fail("AIN %d out of tolerance (drift=%d)\n", c, drift);
  }
  s.EndSection();
}

void VoltageAccuracy(Ta06State& s) {
  const bool tenVolts = s.variant == 5;
  const INT32 end = tenVolts ? 10000000 : 5000000, step = tenVolts ? 200000 : 100000;
  const INT32 reference = tenVolts ? 6000000 : 4000000;
  const DWORD referenceWait = tenVolts ? 20 : 1000;
  s.BeginSection("checking AIN...");
  s.OpenAdapterAdc(7, 100);
  bool adcFailed = false;
  for (int c = 0; c < kChannels && !adcFailed; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    const ChannelPins p = s.Pins(c);
    s.Connect(s.RouteSet({{Pin(p.inPlus), "DAC1"}, {Pin(p.inMinus), "DAC2"}, {Pin(p.gnd), "RGND"}}));
    const bool opened = OpenAccuracyChannel(s, c, [&](int point, INT32* value) {
      return ReferenceReading(s, point == 0 ? -reference : reference, 0, referenceWait, value, &adcFailed);
    });
    if (!opened) continue;
    for (INT32 v = -end; v <= end; v += step) {
      s.CheckAbortRequest();
      INT32 m = 0, reading = 0;
      if (!SweepPoint(s, v, 0, 20, 3, &m, &reading)) break;
      const double tol = std::abs(static_cast<double>(m)) * s.tolerance() + 50000;
      if (reading < m - tol || reading > m + tol)
        s.Fail("AIN %d out of tolerance (Vtest=%0.3f|Vta06=%0.3f)\n", c, reading * 1e-6, m * 1e-6);
    }
    s.CloseQuietly(&s.hCHad);
  }
  EndInputCheck(s);
}

namespace {

// The millivolt range (half the sweep) and step of channel c, in microvolts.
struct MillivoltRange {
  INT32 range, step;
};
MillivoltRange RangeOf(WORD variant, int c) {
  if (variant == 9) return {4000, 1000};
  if (variant == 8) {
    static const MillivoltRange kRanges[kChannels] = {{5000, 1000}, {5000, 1000}, {10000, 2000}, {50000, 5000}};
    return kRanges[c];
  }
  return {50000, 5000};
}

// A DAC trimmed to 2.5 V against the ADC's reading of it; each step moves it by 50 uV. A
// DAC that does not get there within 2000 steps (100 mV) fails the check (false).
constexpr int kTrimSteps = 2000;
bool TrimDac(Ta06State& s, int dac, INT32* mid1, INT32* mid2) {
  INT32& mid = dac == 0 ? *mid1 : *mid2;
  s.OpenAdapterAdc(dac == 0 ? 7 : 8, 100);
  s.SetAdapterDacs(*mid1, *mid2);
  Sleep(200);
  INT32 reading = 0;
  DWORD code = s.ReadTimes(s.hCHadc, &reading, 2);
  bool trimmed = true;
  for (int steps = 0; !Failed(code); ++steps) {
    const INT32 d = reading - s.AdcOffset;
    if (std::abs(d) >= 2499900 && std::abs(d) <= 2500100) break;
    if (steps == kTrimSteps) {
      s.BeginSection("checking AIN...");
      s.Fail("DAC%d could not be trimmed to 2.5V (%0.6fV)\n", dac + 1, d * 1e-6);
      trimmed = false;
      break;
    }
    if (d > 2500000) mid -= 50;
    else if (d < 2500000) mid += 50;
    s.SetAdapterDacs(*mid1, *mid2);
    code = s.ReadTimes(s.hCHadc, &reading, 4);
  }
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
    s.CountError();
  }
  s.CloseAdc();
  return trimmed;
}

}  // namespace

void MillivoltRanges(Ta06State& s) {
  INT32 mid1 = 2500000, mid2 = 2500000;
  if (!TrimDac(s, 0, &mid1, &mid2) || !TrimDac(s, 1, &mid1, &mid2)) {
    EndInputCheck(s);
    return;
  }
  s.BeginSection("checking AIN...");
  bool adcFailed = false;
  for (int c = 0; c < kChannels && !adcFailed; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    const ChannelPins p = s.Pins(c);
    const MillivoltRange mv = RangeOf(s.variant, c);
    std::vector<WORD> relays;
    chk::ResetMatrix();
    s.Route(p.inPlus, "DAC1", chk::kRouteDirect, relays);
    s.Route(p.inMinus, "DAC2", chk::kRouteDirect, relays);
    s.Route(p.gnd, "RGND", chk::kRouteDirect, relays);
    s.Route(p.inPlus, "INA", chk::kRouteTap, relays);
    const bool side1 = s.RoutedInaSide() == 1;
    s.Route(p.inMinus, side1 ? "INB2" : "INB1", chk::kRouteTap, relays);
    s.Connect(relays);
    s.OpenAdapterAdc(side1 ? 13 : 11, 100);
    // The ADC's microvolts in the module's unit for these ranges, tenths of a microvolt.
    auto tenths = [&](INT32 reading) { return (reading - s.AdcOffset) * 10; };
    const bool opened = OpenAccuracyChannel(s, c, [&](int point, INT32* value) {
      const INT32 half = point == 0 ? mv.range / 2 : -mv.range / 2;
      INT32 reading = 0;
      if (!ReferenceReading(s, mid1 + half, mid2 - half, 200, &reading, &adcFailed)) return false;
      *value = tenths(reading);
      return true;
    });
    if (opened) {
      for (INT32 v = -mv.range; v <= mv.range; v += mv.step) {
        s.CheckAbortRequest();
        INT32 m = 0, reading = 0;
        if (!SweepPoint(s, mid1 + v / 2, mid2 - v / 2, 200, 4, &m, &reading)) break;
        const INT32 applied = tenths(reading);
        if (std::abs(static_cast<double>(applied) - m) > 10.0 * mv.step)
          s.Fail("AIN %d out of tolerance (Vtest=%0.3f|Vta06=%0.3f)\n", c, applied * 1e-6, m * 1e-6);
      }
    }
    s.CloseQuietly(&s.hCHad);
    s.CloseAdc();
  }
  EndInputCheck(s);
}

}  // namespace ain::ta06
