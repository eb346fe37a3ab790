// The T-A01 family's test: ground pins, insulation between the input pins and against
// ground, every single-ended and differential input in each of its ranges against the
// adapter's DAC (the current inputs of the T-A01/F/i instead), and the noise of every
// differential input.
#include <algorithm>
#include <vector>

#include "ain_channel.h"
#include "orbw32.h"
#include "procedures.h"

namespace ain {
namespace {

constexpr WORD kModuleDriver = 0x8024;
constexpr WORD kKindSingle = 513, kKindDifferential = 514;
constexpr WORD kCurrentRange = 129;
constexpr INT32 kDacLimit = 10000000;       // the DACs' full scale, microvolts
constexpr INT32 kCurrentStop = 10000000;    // the current sweep's goal, nanoamperes
constexpr INT32 kCurrentStep = 100000;
constexpr WORD kVariantF50 = 13, kVariantCurrent = 9, kVariantA02L = 7, kVariantA02Of5 = 8;

struct Range {
  INT32 fullScale;  // microvolts
  WORD code;        // of the module's driver
};

constexpr Range kRanges[8] = {{10000000, 102}, {5000000, 101}, {2500000, 100}, {2000000, 103},
                              {1250000, 99},   {1000000, 104}, {500000, 105},  {250000, 106}};

struct Ta01State : AinState {
  explicit Ta01State(TestParams* p) : AinState(p), variant(p->variant) {
    std::copy(std::begin(kRanges), std::end(kRanges), ranges);
  }
  WORD variant;
  Range ranges[8];
  int rangeCount = 8;

  bool currentInputs() const { return variant == kVariantCurrent; }
  bool f50() const { return variant == kVariantF50; }
  bool narrow() const { return variant == kVariantA02L || variant == kVariantA02Of5; }  // no channels 8, 9

  // Descriptor words 7 and 8 by the module's version letter.
  std::pair<WORD, WORD> VersionWords() const {
    char letter = static_cast<char>(params->version & 0xFF);
    if (letter > 'E') return {16, 10};
    if (letter == 'E' && variant == 1) return {8, 1};
    return {1, 1};
  }
  Descriptor ChannelDescriptor(WORD kind, int channel, WORD range, WORD w6) const {
    auto [w7, w8] = VersionWords();
    WORD c = static_cast<WORD>(channel);
    return {kind, c, c, 0, 1, range, w6, w7, w8};
  }
  // A current from a reading of DAC1's sense resistor, nanoamperes.
  INT32 Nanoamps(INT32 reading) const {
    return static_cast<INT32>((static_cast<double>(reading) - AdcOffset) * 1000 / GroundResistance);
  }
};

// T-A01/F/i: the two inputs of one channel (pins 4i+1 and 4i+3), joined by its shunt.
bool ArePinsPaired(int a, int b) {
  for (int i = 0; i < 10; ++i)
    if ((a == 4 * i + 1 && b == 4 * i + 3) || (a == 4 * i + 3 && b == 4 * i + 1)) return true;
  return false;
}

void PinSections(Ta01State& s) {
  PinPlan plan;
  for (int pin = 2; pin <= 40; pin += 2) plan.groundPins.push_back(pin);
  plan.abortAfterGroundReading = true;
  for (int pin = 1; pin <= 39; pin += 2) plan.inputPins.push_back(pin);
  // The current inputs' row ends at the pin itself or at its channel's other input.
  if (s.currentInputs()) plan.rowEnds = [](int a, int b) { return b == a || ArePinsPaired(a, b); };
  PinTests(s, plan);
}

// Calibrates a channel's range from two DAC1 points measured by the adapter.
bool CalibrateVoltage(Ta01State& s, int channel, const Descriptor& desc, const Range& range) {
  const INT32 points[2] = {50000, static_cast<INT32>(std::min<double>(0.75 * range.fullScale, kDacLimit))};
  return CalibrateOnDemand(s, desc, channel, true, [&](int point, INT32* reference) {
    return MeasureDacPoint(s, points[point], 3, 200, 3, reference);
  });
}

// One range: DAC1 from -FS to below FS (within the DACs' reach) against the channel's
// reading; the first point outside the window ends the range.
void SweepRange(Ta01State& s, int channel, const Range& range) {
  const double fs = range.fullScale;
  const double window = fs * s.tolerance();
  INT32 step = static_cast<INT32>(s.f50() ? fs * s.tolerance() * 0.2 : fs * s.tolerance());
  step = std::max<INT32>(step, 1);
  const INT32 start = std::max(-range.fullScale, -kDacLimit), end = std::min(range.fullScale, kDacLimit);
  for (INT32 dac = start; dac < end; dac += step) {
    s.CheckAbortRequest();
    DWORD code = s.WriteDacs(dac, 0, 3);
    if (Failed(code)) return s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    INT32 utest = 0, uad = 0;
    code = s.ReadTimes(s.hCHadc, &utest, 3);
    if (Failed(code)) return s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
    code = s.ReadTimes(s.hCHad, &uad, 3);
    if (Failed(code)) return s.FailCall(code, "(%d)orb_read_channel_long(hCHad): %s\n", channel);
    if (uad >= utest - window && uad <= utest + window) continue;
    s.Fail("ch %d out of tolerance @ +-%0.2fV (Udac=%0.3fV / Utest=%0.3fV / Uad=%0.3f)\n", channel, fs * 1e-6,
           dac * 1e-6, utest * 1e-6, uad * 1e-6);
    return;
  }
}

// The single-ended (pins in order A1, A3 ... A39: channels 0, 10, 1, 11 ...) or the
// differential channels, each in every range of the variant.
void VoltageSection(Ta01State& s, bool differential) {
  using chk::PinName;
  s.BeginSection(differential ? "testing functionality of DIFF-channels..." : "testing functionality of SE-channels...");
  std::vector<int> channels;
  if (differential) {
    for (int k = 0; k < (s.narrow() ? 8 : 10); ++k) channels.push_back(k);
  } else {
    for (int pin = 1; pin <= 39; pin += 2) channels.push_back(pin % 4 == 1 ? (pin - 1) / 4 : (pin - 3) / 4 + 10);
  }
  const WORD w6 = s.f50() ? 40000 : 30000;
  for (int ch : channels) {
    s.CheckAbortRequest();
    std::vector<WORD> relays;
    if (differential)
      relays = s.RouteSet({{PinName(4 * ch + 1), "DAC1"}, {PinName(4 * ch + 3), "DAC2"}, {PinName(4 * ch + 2), "RGND"}});
    else
      relays = s.RouteSet({{PinName(ch < 10 ? 4 * ch + 1 : 4 * (ch - 10) + 3), "DAC1"}});
    DWORD code = s.SwitchRelays(relays, 3);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHcpsa): %s\n");
    code = s.OpenAdc(7);
    if (Failed(code)) {
      s.FailCall(code, "orb_open_channel(hCHadc): %s\n");
      break;
    }
    code = s.WriteDacs(0, 0, 3);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    for (int r = 0; r < s.rangeCount; ++r) {
      if (s.narrow() && ch % 10 >= 8) continue;
      s.CheckAbortRequest();
      const Range& range = s.ranges[r];
      Descriptor desc = s.ChannelDescriptor(differential ? kKindDifferential : kKindSingle, ch, range.code, w6);
      code = s.OpenModule(desc);
      if (Failed(code) && !CalibrateVoltage(s, ch, desc, range)) {
        s.CloseQuietly(&s.hCHad);
        continue;
      }
      SweepRange(s, ch, range);
      s.CloseQuietly(&s.hCHad);
    }
    s.CloseAdc();
  }
  s.EndSection();
}

// T-A01/F/i: a channel opened uncalibrated gets its two reference currents: 350 mV on
// DAC1, then DAC1 raised from 5 V until the current reaches 18 mA.
bool CalibrateCurrent(Ta01State& s, const Descriptor& desc) {
  return CalibrateOnDemand(s, desc, 0, false, [&](int point, INT32* current) {
    INT32 reading = 0;
    if (point == 0) {
      if (!MeasureDacPoint(s, 350000, 3, 20, 3, &reading)) return false;
      *current = s.Nanoamps(reading);
      return true;
    }
    for (INT32 dac = 5000000; dac < kDacLimit; dac += 50000) {
      if (!MeasureDacPoint(s, dac, 1, 20, 1, &reading)) return false;
      *current = s.Nanoamps(reading);
      if (*current >= 18000000) break;
    }
    return true;
  });
}

// T-A01/F/i: each channel's current from 0 up to 10 mA against the current DAC1 drives
// (DAC1 sense resistor). The sweep also ends where DAC1 would pass its full scale: a
// channel that never reaches 10 mA there fails.
void CurrentTest(Ta01State& s) {
  using chk::PinName;
  s.CloseAdc();
  DWORD code = s.OpenAdc(9);
  if (Failed(code)) s.FailCall(code, "orb_open_channel(hCHadc): %s\n");
  const double window = s.tolerance() * 20000000;
  for (int k = 0; k < 10; ++k) {
    s.CheckAbortRequest();
    code = s.SwitchRelays(
        s.RouteSet({{PinName(4 * k + 1), "DAC1"}, {PinName(4 * k + 3), "DAC2"}, {PinName(4 * k + 2), "RGND"}}), 3);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHcpsa): %s\n");
    code = s.WriteDacs(0, 0, 3);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    Descriptor desc = s.ChannelDescriptor(kKindDifferential, k, kCurrentRange, 50000);
    code = s.OpenModule(desc);
    if (Failed(code) && !CalibrateCurrent(s, desc)) {
      s.CloseQuietly(&s.hCHad);
      continue;
    }
    INT32 itest = 0, iad = 0;
    bool ended = false;  // by a failure already reported
    for (INT32 dac = 0;; dac += kCurrentStep) {
      s.CheckAbortRequest();
      code = s.WriteDacs(dac, 0, 3);
      if (Failed(code)) {
        s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
        ended = true;
        break;
      }
      INT32 reading = 0;
      code = s.ReadTimes(s.hCHadc, &reading, 3);
      if (Failed(code)) {
        s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
        ended = true;
        break;
      }
      itest = s.Nanoamps(reading);
      code = s.ReadTimes(s.hCHad, &iad, 3);
      if (Failed(code)) {
        s.FailCall(code, "(%d)orb_read_channel_long(hCHad): %s\n", k);
        ended = true;
        break;
      }
      if (iad < itest - window || iad > itest + window) break;
      if (iad >= kCurrentStop || dac + kCurrentStep > kDacLimit) break;
    }
    if (!ended && (iad < itest - window || iad > itest + window || iad < kCurrentStop))
      s.Fail("ch %d out of tolerance (Itest=%0.3fmA / Iad=%0.3f)\n", k, itest * 1e-6, iad * 1e-6);
    s.CloseQuietly(&s.hCHad);
  }
  code = s.WriteDacs(0, 0, 1);
  if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
}

// The noise of every differential input with both its pins on the adapter's ground.
void Noise(Ta01State& s) {
  using chk::PinName;
  const WORD range = s.variant == kVariantA02Of5 ? 101 : s.currentInputs() ? kCurrentRange : 102;
  NoisePlan plan;
  plan.channels = s.narrow() ? 8 : 10;
  plan.relays = [&](int k) { return s.RouteSet({{PinName(4 * k + 1), "RGND"}, {PinName(4 * k + 3), "RGND"}}); };
  plan.descriptor = [&](int k) {
    const WORD c = static_cast<WORD>(k);
    return Descriptor{kKindDifferential, c, c, 6, 1, range, 10000, 1, 1};
  };
  plan.waitMs = 20;
  plan.samples = 1000;
  plan.signedSamples = true;
  plan.failure = "DIFF ch %d out of tolerance\n";
  NoiseStatistics(s, plan);
}

struct VariantPlan {
  const char* tstFile;
  int ranges;
  Range changed[4];
  int changedCount;
};

VariantPlan PlanOf(WORD variant) {
  switch (variant) {
    case 4: return {"ta04.tst", 3, {}, 0};
    case 5:
    case 6: return {"ta03.tst", 3, {}, 0};
    case kVariantA02L: return {"ta02.tst", 2, {{10000000, 102}, {2500000, 100}}, 2};
    case kVariantA02Of5: return {"ta02.tst", 2, {{5000000, 101}, {2500000, 100}}, 2};
    case kVariantCurrent: return {"ta01.tst", 0, {}, 0};
    case kVariantF50: return {"ta01.tst", 4, {{50000000, 108}, {25000000, 109}, {10000000, 102}, {5000000, 101}}, 4};
    default: return {"ta01.tst", 8, {}, 0};
  }
}

}  // namespace

DWORD TestTA01Module(TestParams* p) {
  Ta01State s(p);
  const VariantPlan plan = PlanOf(s.variant);
  s.rangeCount = plan.ranges;
  for (int i = 0; i < plan.changedCount; ++i) s.ranges[i] = plan.changed[i];
  return chk::RunProcedure(s, AinSetup(plan.tstFile, kModuleDriver, "T-A01 MDD: version %s; built %s\n"), [&] {
    if (!(p->flags & chk::kFlagMddTest)) PinSections(s);
    if (!s.currentInputs()) {
      VoltageSection(s, false);
      VoltageSection(s, true);
    } else {
      s.BeginSection("testing functionality of DIFF-channels...");
      CurrentTest(s);
      s.EndSection();
    }
    Noise(s);
  });
}

}  // namespace ain
