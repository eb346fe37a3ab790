// The T-A01 family's test: ground pins, insulation between the input pins and against
// ground, every single-ended and differential input in each of its ranges against the
// adapter's DAC (the current inputs of the T-A01/F/i instead), and the noise of every
// differential input.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "chk/procedure.h"
#include "chk/statistics.h"
#include "orbw32.h"
#include "ta01.h"
#include "win32/sync.h"

namespace ain {
namespace {

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}, {"Tolerance", 0.01}, {"ADCDegression", 0.1}};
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

using Descriptor = std::array<WORD, 9>;

struct Ta01State : chk::ProcedureState {
  explicit Ta01State(TestParams* p) : ProcedureState(p), variant(p->variant) {
    AddModuleChannel(&hCHad);
    std::copy(std::begin(kRanges), std::end(kRanges), ranges);
  }
  DWORD hCHad = 0;
  WORD variant;
  Range ranges[8];
  int rangeCount = 8;

  double leak() const { return tst[0]; }       // milliamperes
  double tolerance() const { return tst[1]; }  // fraction of the full scale
  double adcDegression() const { return tst[2]; }  // codes
  bool currentInputs() const { return variant == kVariantCurrent; }
  bool f50() const { return variant == kVariantF50; }
  bool narrow() const { return variant == kVariantA02L || variant == kVariantA02Of5; }  // no channels 8, 9
  WORD flagsWord() const { return static_cast<WORD>(params->flags | params->reserved3 << 8); }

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

  DWORD OpenModule(Descriptor words) {
    BYTE desc[18];
    for (size_t i = 0; i < words.size(); ++i) {
      desc[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
      desc[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
    }
    DWORD code = orb_open_channel(moduleDevice, sizeof desc, desc, nullptr, nullptr, &hCHad);
    if (Failed(code)) hCHad = 0;
    return code;
  }
  DWORD OpenAdc(WORD selector) {
    BYTE desc[20];
    const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, 100};
    for (int i = 0; i < 10; ++i) {
      desc[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
      desc[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
    }
    DWORD code = orb_open_channel(adapterDevice, sizeof desc, desc, nullptr, nullptr, &hCHadc);
    if (Failed(code)) hCHadc = 0;
    return code;
  }

  // A write repeated `times` times; only the last one's result counts.
  DWORD WriteDacs(INT32 dac1, INT32 dac2, int times = 3) {
    BYTE block[8];
    for (int i = 0; i < 4; ++i) {
      block[i] = static_cast<BYTE>(static_cast<DWORD>(dac1) >> (8 * i));
      block[4 + i] = static_cast<BYTE>(static_cast<DWORD>(dac2) >> (8 * i));
    }
    DWORD code = 0;
    for (int i = 0; i < times; ++i) {
      DWORD length = sizeof block;
      code = orb_write_channel_block(hCHdac, &length, block);
      if (Failed(code) && i + 1 < times) ClearError();
    }
    return code;
  }
  DWORD SwitchRelays(const std::vector<WORD>& relays, int times = 3) {
    BYTE bytes[1024];
    size_t n = std::min<size_t>(relays.size(), 512);
    for (size_t i = 0; i < n; ++i) {
      bytes[2 * i] = static_cast<BYTE>(relays[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<BYTE>(relays[i] >> 8);
    }
    DWORD code = 0;
    for (int i = 0; i < times; ++i) {
      DWORD length = static_cast<DWORD>(2 * n);
      code = orb_write_channel_block(hCHcpsa, &length, bytes);
      if (Failed(code) && i + 1 < times) ClearError();
    }
    return code;
  }
  // Three readings; the third counts.
  DWORD ReadThree(DWORD handle, INT32* value) {
    for (int i = 0; i < 2; ++i)
      if (Failed(orb_read_channel_long(handle, value))) ClearError();
    return orb_read_channel_long(handle, value);
  }
  // A current from a reading of DAC1's sense resistor, nanoamperes.
  INT32 Nanoamps(INT32 reading) const {
    return static_cast<INT32>((static_cast<double>(reading) - AdcOffset) * 1000 / GroundResistance);
  }

  // A failed driver call inside a section: a failure of the section, one error.
  template <class... A>
  void FailCall(DWORD code, const char* format, A... args) {
    if (!TestFailed) Print("FAILED\n");
    ReportDriverError(code, format, args...);
    CountError();
  }
};

// T-A01/F/i: the two inputs of one channel (pins 4i+1 and 4i+3), joined by its shunt.
bool ArePinsPaired(int a, int b) {
  for (int i = 0; i < 10; ++i)
    if ((a == 4 * i + 1 && b == 4 * i + 3) || (a == 4 * i + 3 && b == 4 * i + 1)) return true;
  return false;
}

void PinTests(Ta01State& s) {
  using chk::PinName;
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(5000000, 0);

  s.BeginSection("testing connection of GND pins (at 5V)...");
  for (int pin = 2; pin <= 40; pin += 2) {
    double current = s.Milliamps(s.MeasureConnection({{PinName(pin), "DAC1"}}), true);
    s.CheckAbortRequest();
    if (current < 10 * s.leak()) s.Fail("A%d does not seem to have connection to GND\n", pin);
  }
  s.EndSection();

  s.BeginSection("testing insulation between input pins (at 5V)...");
  for (int a = 1; a <= 39; a += 2) {
    for (int b = 1; b <= 39; b += 2) {
      if (s.currentInputs() && (b == a || ArePinsPaired(a, b))) break;
      if (b == a) continue;
      s.CheckAbortRequest();
      double i1 = s.Milliamps(s.MeasureConnection({{PinName(a), "DAC1"}, {PinName(b), "DAC2"}}), true);
      if (i1 <= s.leak()) continue;
      s.CloseAdc();
      s.OpenAdapterAdc(10, 100);
      double i2 = std::fabs(s.Milliamps(s.ReadAdc(), true, true));
      if (i2 > s.leak()) s.Fail("detected current flow between A%d and A%d of %0.2f mA\n", a, b, i2);
      s.CloseAdc();
      s.OpenAdapterAdc(9, 100);
    }
  }
  s.EndSection();

  s.BeginSection("testing insulation of input pins against GND (at 5V)...");
  for (int pin = 1; pin <= 39; pin += 2) {
    s.CheckAbortRequest();
    double current = s.Milliamps(s.MeasureConnection({{PinName(pin), "DAC1"}}), true);
    if (current > s.leak()) s.Fail("A%d seems to have connection to GND (current flow %0.2f mA)\n", pin, current);
  }
  s.EndSection();
  s.CloseAdc();
}

// After its reference values the channel is reopened corrected. False when the open failed
// (reported, one error).
bool ReopenCorrected(Ta01State& s, Descriptor desc) {
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  desc[3] = 0;
  const DWORD code = s.OpenModule(desc);
  if (Failed(code)) {
    s.FailCall(code, "orb_open_channel(hCHad): %s\n");
    return false;
  }
  return true;
}

// Calibrates a channel's range from two DAC1 points measured by the adapter; the channel is
// open corrected afterwards. False when a call failed (reported, one error).
bool CalibrateVoltage(Ta01State& s, int channel, Descriptor desc, const Range& range) {
  s.Print("##pc");
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  desc[3] = 4;
  DWORD code = s.OpenModule(desc);
  if (Failed(code)) {
    s.FailCall(code, "(%d)orb_open_channel(hCHad): %s\n", channel);
    return false;
  }
  const INT32 points[2] = {50000, static_cast<INT32>(std::min<double>(0.75 * range.fullScale, kDacLimit))};
  const char* const refused[2] = {"(%d)orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): %s\n",
                                  "(%d)orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): %s\n"};
  for (int i = 0; i < 2; ++i) {
    code = s.WriteDacs(points[i], 0);
    if (Failed(code)) {
      s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
      return false;
    }
    Sleep(200);
    INT32 reference = 0;
    code = s.ReadThree(s.hCHadc, &reference);
    if (Failed(code)) {
      s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
      return false;
    }
    code = orb_channel_control(s.hCHad, static_cast<DWORD>(101 + i), 4, &reference);
    if (Failed(code)) {
      s.FailCall(code, refused[i], channel);
      return false;
    }
  }
  return ReopenCorrected(s, desc);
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
    DWORD code = s.WriteDacs(dac, 0);
    if (Failed(code)) return s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    INT32 utest = 0, uad = 0;
    code = s.ReadThree(s.hCHadc, &utest);
    if (Failed(code)) return s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
    code = s.ReadThree(s.hCHad, &uad);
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
    DWORD code = s.SwitchRelays(relays);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHcpsa): %s\n");
    code = s.OpenAdc(7);
    if (Failed(code)) {
      s.FailCall(code, "orb_open_channel(hCHadc): %s\n");
      break;
    }
    code = s.WriteDacs(0, 0);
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

// T-A01/F/i: a channel opened uncalibrated gets its two reference currents.
bool CalibrateCurrent(Ta01State& s, Descriptor desc) {
  s.Print("##pc");
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  desc[3] = 4;
  DWORD code = s.OpenModule(desc);
  if (Failed(code)) {
    s.FailCall(code, "orb_open_channel(hCHad): %s\n");
    return false;
  }
  code = s.WriteDacs(350000, 0);
  if (Failed(code)) {
    s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    return false;
  }
  Sleep(20);
  INT32 reading = 0;
  code = s.ReadThree(s.hCHadc, &reading);
  if (Failed(code)) {
    s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
    return false;
  }
  INT32 current = s.Nanoamps(reading);
  code = orb_channel_control(s.hCHad, 101, 4, &current);
  if (Failed(code)) {
    s.FailCall(code, "orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): %s\n");
    return false;
  }
  for (INT32 dac = 5000000; dac < kDacLimit; dac += 50000) {
    code = s.WriteDacs(dac, 0, 1);
    if (Failed(code)) {
      s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
      return false;
    }
    Sleep(20);
    code = orb_read_channel_long(s.hCHadc, &reading);
    if (Failed(code)) {
      s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
      return false;
    }
    current = s.Nanoamps(reading);
    if (current >= 18000000) break;
  }
  code = orb_channel_control(s.hCHad, 102, 4, &current);
  if (Failed(code)) {
    s.FailCall(code, "orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): %s\n");
    return false;
  }
  return ReopenCorrected(s, desc);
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
        s.RouteSet({{PinName(4 * k + 1), "DAC1"}, {PinName(4 * k + 3), "DAC2"}, {PinName(4 * k + 2), "RGND"}}));
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHcpsa): %s\n");
    code = s.WriteDacs(0, 0);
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
      code = s.WriteDacs(dac, 0);
      if (Failed(code)) {
        s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
        ended = true;
        break;
      }
      INT32 reading = 0;
      code = s.ReadThree(s.hCHadc, &reading);
      if (Failed(code)) {
        s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
        ended = true;
        break;
      }
      itest = s.Nanoamps(reading);
      code = s.ReadThree(s.hCHad, &iad);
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
void NoiseStatistics(Ta01State& s) {
  using chk::PinName;
  const bool print = (s.params->flags & chk::kFlagStatistics) != 0;
  s.BeginSection("AIN statistics");
  s.Print(print ? ":\n" : "...");
  const WORD range = s.variant == kVariantA02Of5 ? 101 : s.currentInputs() ? kCurrentRange : 102;
  std::vector<WORD> counts(65536);
  std::vector<chk::HistogramEntry> table;
  for (int k = 0; k < (s.narrow() ? 8 : 10); ++k) {
    std::fill(counts.begin(), counts.end(), 0);
    s.CheckAbortRequest();
    DWORD code = s.SwitchRelays(s.RouteSet({{PinName(4 * k + 1), "RGND"}, {PinName(4 * k + 3), "RGND"}}), 1);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHcpsa): %s\n");
    code = s.WriteDacs(0, 0, 1);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    const WORD c = static_cast<WORD>(k);
    code = s.OpenModule({kKindDifferential, c, c, 6, 1, range, 10000, 1, 1});
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_open_channel(hCHad): %s\n");
      throw chk::ProcedureEnded{chk::kResultDriverCall};
    }
    Sleep(20);
    INT16 sample = 0;
    if (Failed(orb_read_channel_short(s.hCHad, &sample))) s.ClearError();  // the first is read twice
    for (int i = 0; i < 1000; ++i) {
      code = orb_read_channel_short(s.hCHad, &sample);
      if (Failed(code)) {
        s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
        break;
      }
      ++counts[static_cast<WORD>(sample + 0x8000)];
    }
    table.clear();
    for (DWORD code16 = 0; code16 < counts.size(); ++code16)
      if (counts[code16]) table.push_back({code16, counts[code16]});
    if (print) s.Print("Channel %d:\n", k);
    double mean = 0;
    double sd = chk::AinStatistics(s.params, static_cast<DWORD>(table.size()), table.data(), &mean, print ? 1 : 0);
    if (!(sd > 0) || sd > s.adcDegression()) {
      s.Fail("DIFF ch %d out of tolerance\n", k);
      chk::AinStatistics(s.params, static_cast<DWORD>(table.size()), table.data(), &mean, s.flagsWord() ^ 1);
      s.Print("\n");
    }
    s.CloseQuietly(&s.hCHad);
  }
  s.EndSection();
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

  chk::FrameSetup setup;
  setup.tstFile = plan.tstFile;
  setup.keys = kKeys;
  setup.keyCount = 3;
  setup.moduleMdd = kModuleDriver;
  setup.moduleVersionLine = "T-A01 MDD: version %s; built %s\n";
  setup.setTimeout = true;
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  // A tolerance of 0 would make every sweep stand on its first point, a negative one fail
  // every range of a sound module.
  setup.acceptTst = [&](chk::ProcedureState& st) {
    if (st.tstRaw[1] > 0) return true;
    st.Print("Tolerance in %s must be above 0! Test aborted!\n", plan.tstFile);
    return false;
  };
  return chk::RunProcedure(s, setup, [&] {
    if (!(p->flags & chk::kFlagMddTest)) PinTests(s);
    if (!s.currentInputs()) {
      VoltageSection(s, false);
      VoltageSection(s, true);
    } else {
      s.BeginSection("testing functionality of DIFF-channels...");
      CurrentTest(s);
      s.EndSection();
    }
    NoiseStatistics(s);
  });
}

}  // namespace ain
