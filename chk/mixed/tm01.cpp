// The T-M01/B10 test: the mixed modules' shared sections in the T-M01's form (30-byte
// descriptors, one digital channel of 18 lines), its inputs swept over -10 V..9.9 V against
// the adapter's DAC, their noise, its outputs' drive and their sweep over -10 V..10 V.
#include "tm01.h"

#include "mixed_sections.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace mixed {
namespace {

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr WORD kKindInput = 514, kKindOutput = 515, kRange = 102;
constexpr INT32 kFullScale = 10000000;
constexpr INT32 kOutputWindow = 40000, kReadBackWindow = 50000;

const MixedVariant kTM01 = {MixedVariant::TM01, "tm01b10.tst", true, true, 3, true, true, kRange, 8192, false, 100, 4, 10,
                            "voltage at Lo DOUT channel %2d too high (%0.3f V)\n",
                            "voltage at Hi DOUT channel %2d too low (%0.3f V)\n", true};

INT32 OffsetCorrected(const MixedState& s, INT32 reading) { return reading - s.AdcOffset; }

// Input k swept from -10 V in steps of 100 mV; ends at its first failure.
void SweepInput(MixedState& s, int k) {
  const double window = s.tolerance() * kFullScale;
  for (INT32 v = -kFullScale; v < kFullScale; v += 100000) {
    s.CheckAbortRequest();
    INT32 uad = 0, raw = 0;
    if (!MeasureInputPoint(s, std::nullopt, v, &uad, &raw)) return;
    const INT32 utest = raw - s.AdcOffset;
    if (utest - window > uad || uad > utest + window) {
      s.Fail("ch %d out of tolerance (Utest=%0.3fV / Uad=%0.3fV)\n", k, utest * 1e-6, uad * 1e-6);
      return;
    }
  }
}

void CheckAinFullRange(MixedState& s) {
  s.BeginSection("testing functionality of AIN channels...");
  for (int k = 0; k < kInputs; ++k) {
    s.CheckAbortRequest();
    if (!RouteInputToDac(s, k)) break;
    const std::vector<WORD> words = s.Descriptor(kKindInput, static_cast<WORD>(k), 0, 1, 0, kRange);
    if (!OpenSweptInput(s, words, k, {-7500000, 7500000, 200, 3, 1, OffsetCorrected, false})) break;
    SweepInput(s, k);
    s.CloseQuietly(&s.hCHad);
    s.CloseAdc();
  }
  s.EndSection();
  s.CloseQuietly(&s.hCHad);
  s.CloseAdc();
}

// Output k swept from -10 V to 10 V in steps of 500 mV against the adapter's measuring
// input and its own reading.
void SweepOutput(MixedState& s, int k) {
  for (INT32 v = -kFullScale; v <= kFullScale; v += 500000) {
    s.CheckAbortRequest();
    DWORD code = orb_write_channel_long(s.hCHda, v);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_long(hCHda): %s\n");
    Sleep(50);
    INT32 raw = 0;
    if (!s.ReadAdcTimes(3, &raw)) return s.CountError();
    Sleep(10);
    INT32 uda = 0;
    code = orb_read_channel_long(s.hCHda, &uda);
    if (Failed(code)) return s.CountedFailure(code, "orb_read_channel_long(hCHda): %s\n");
    const INT32 utest = raw - s.AdcOffset;
    if (utest < v - kOutputWindow || utest > v + kOutputWindow)
      s.Fail("AOUT ch %d out of tolerance (Utest=%0.3fV / Uda=%0.3fV)\n", k, utest * 1e-6, v * 1e-6);
    if (utest < uda - kReadBackWindow || utest > uda + kReadBackWindow) {
      s.Fail("AIN of AOUT ch %d out of tolerance (Utest=%0.3fV / Uad=%0.3fV)\n", k, utest * 1e-6, uda * 1e-6);
      return;
    }
  }
}

void CheckAoutFullRange(MixedState& s) {
  s.BeginSection("testing AOUT channels (voltage)...");
  for (int k = 0; k < kOutputs; ++k) {
    s.CheckAbortRequest();
    s.WriteRelaysTimes(s.RouteSet({{chk::PinName(kAoutPins[2 * k]), "INA"}}), 3);
    if (!s.OpenAdapterAdc(s.InaSelector(), 100)) s.CountError();
    s.CheckAbortRequest();
    const std::vector<WORD> words = s.Descriptor(kKindOutput, static_cast<WORD>(k), 1, 1, 1, kRange, 10000);
    s.CloseQuietly(&s.hCHda);
    if (Failed(s.Open(words, &s.hCHda)) &&
        !CalibrateOutput(s, words, k, {-7500000, 7500000, 200, 3, 3, nullptr, false}))
      break;
    DWORD code = orb_write_channel_long(s.hCHda, 0);
    if (Failed(code)) {
      s.CountedFailure(code, "orb_write_channel_long(hCHda): %s\n");
      break;
    }
    SweepOutput(s, k);
    s.CloseAdc();
    s.CloseQuietly(&s.hCHda);
  }
  s.CloseAdc();
  s.CloseQuietly(&s.hCHda);
  s.EndSection();
}

}  // namespace

DWORD TestTM01Module(TestParams* p) {
  MixedState s(p, kTM01);
  bool passed = false;
  const DWORD result = RunMixedProcedure(s, MixedSetup(kTM01, 0x8070, "T-M01 MDD: version %s; built %s\n"), [&] {
    CheckAinFullRange(s);
    CheckAinNoise(s);
    CheckAoutDrive(s);
    CheckAoutFullRange(s);
    passed = s.ErrorCount == 0;
  });
  if (passed) Sleep(100);  // after "test completed, no errors found"
  return result;
}

}  // namespace mixed
