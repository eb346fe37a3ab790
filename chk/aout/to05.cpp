// The T-O05 test of variants 0 to 3: the ground pins; each output in each range driving a
// current into the adapter; each output swept over each range against the adapter's
// measuring input (an output without calibration for a range calibrated on the way); the
// current outputs (variants 0 and 2); each output following its reference inputs; the LED
// (from version letter 'E'); and, when the operator starts it, an endurance run of the
// bipolar outputs until the host's STOP.
#include <array>
#include <cmath>
#include <vector>

#include "chk/selftest.h"
#include "chk/tolerance.h"
#include "orbw32.h"
#include "to05.h"
#include "win32/sync.h"

namespace aout {
namespace {

constexpr chk::TstKey kKeys[] = {
    {"Leak", 0.1}, {"Tolerance", 0.01}, {"MaxTestVoltage", 1}, {"MinTestVoltage", 1}, {"TestCurrent", 1}};
constexpr const char* kTstFile = "to05.tst";
constexpr WORD kModuleDriver = 0x8032;
constexpr WORD kConversion = 200;
constexpr WORD kKindOutput = 515, kKindLed = 1026;
constexpr WORD kCurrentRange = 129, kUserRange = 165, kFirstReference = 145;
constexpr WORD kModeVoltage = 1, kModeUncorrected = 5, kModeReference = 3;

using Descriptor = std::array<WORD, 7>;

Descriptor OutputChannel(int ch, WORD mode, WORD range) {
  const WORD c = static_cast<WORD>(ch);
  return {kKindOutput, c, c, mode, 4, 1, range};
}

struct To05State : AoutState {
  using AoutState::AoutState;
  WORD referenceCode = 0;  // of the last reference channel tried (the LED's record keeps it)

  double leak() const { return tst[0]; }       // milliamperes
  double tolerance() const { return tst[1]; }  // fraction of a full scale
  INT32 maxTestVoltage() const { return tstRaw[2]; }
  INT32 minTestVoltage() const { return tstRaw[3]; }
  double testCurrent() const { return tstRaw[4]; }  // milliamperes

  DWORD Open(const Descriptor& words) { return OpenWords(moduleDevice, words.data(), words.size(), &hCHda); }
  void WriteOutput(INT32 value) {
    DWORD code = orb_write_channel_long(hCHda, value);
    if (Failed(code)) ReportDriverError(code, "orb_write_channel_long(hCHda): %s\n");
  }
  // Three conversions, the third kept.
  DWORD ReadThree(INT32* value) {
    orb_read_channel_long(hCHadc, value);
    orb_read_channel_long(hCHadc, value);
    return orb_read_channel_long(hCHadc, value);
  }
};

// The current an ADC reading of DAC1's sense resistor stands for, its sign dropped.
double DriveMilliamps(const To05State& s, INT32 reading) {
  return std::fabs(static_cast<double>(reading) - s.AdcOffset) * 1e-6 / s.GroundResistance * 1000;
}

void OutputDrive(To05State& s) {
  s.BeginSection("testing UNIOUT/BIPOUT channels (current)...");
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  if (!s.SelectAdc(9, kConversion)) s.CountError();
  for (const AoutRange& r : AoutRanges) {
    const double target = s.testCurrent() / RangeFactor(r);
    for (int ch = 0; ch < 4; ++ch) {
      s.CheckAbortRequest();
      DWORD code = s.Open(OutputChannel(ch, kModeUncorrected, r.code));
      if (Failed(code)) {
        s.CountedFailure(code, "orb_open_channel(hCHda): %s\n");
        break;
      }
      s.WriteRelays(s.RouteSet({{chk::PinName(VoltagePin(ch, r)), "DAC1"}, {chk::PinName(ReturnPin(ch)), "DAC2"}}));
      s.WriteOutput(0);
      INT32 v = 0;
      double current = 0;
      if (r.highest >= 0) {
        for (;;) {
          s.CheckAbortRequest();
          s.WriteOutput(v);
          INT32 reading = 0;
          code = orb_read_channel_long(s.hCHadc, &reading);
          if (Failed(code)) {
            s.CountedFailure(code, "orb_read_channel_long(hCHadc): %s\n");
            break;
          }
          current = DriveMilliamps(s, reading);
          if (current > target) break;
          v += 50000;
          if (v > r.highest) break;
        }
      }
      JudgeDrive(s, ch, r, current, v, target, s.maxTestVoltage(), s.minTestVoltage());
      s.WriteOutput(0);
      s.CloseQuietly(&s.hCHda);
    }
  }
  s.CloseOutputAndAdc();
  s.SetAdapterDacs(0, 0);
  s.EndSection();
}

// An output that has no calibration for the range: "##pc", then the calibration at 75 % of
// the range's ends (the adapter's readings as the values measured) and the corrected
// opening. False after a failure (reported and counted): the range ends.
bool CalibrateOutput(To05State& s, int ch, const AoutRange& r) {
  s.Print("##pc");
  s.ClearError();
  s.CloseQuietly(&s.hCHda);
  auto failure = [&](DWORD code, const char* format) {
    s.CountedFailure(code, format);
    return false;
  };
  DWORD code = s.Open(OutputChannel(ch, kModeUncorrected, r.code));
  if (Failed(code)) return failure(code, "orb_open_channel(hCHad): %s\n");
  struct Point {
    INT32 reference;
    DWORD refControl, actControl;
    const char *refText, *actText;
  };
  const Point points[2] = {
      {r.lowest == 0 ? 500000 : static_cast<INT32>(r.lowest * 0.75), 101, 103,
       "orb_channel_control(hCHda, CTRL_CALIB_REFVAL1): %s\n", "orb_channel_control(hCHda, CTRL_CALIB_ACTVAL1): %s\n"},
      {static_cast<INT32>(r.highest * 0.75), 102, 104, "orb_channel_control(hCHda, CTRL_CALIB_REFVAL2): %s\n",
       "orb_channel_control(hCHda, CTRL_CALIB_ACTVAL2): %s\n"},
  };
  for (const Point& point : points) {
    INT32 reference = point.reference;
    code = orb_channel_control(s.hCHda, point.refControl, 4, &reference);
    if (Failed(code)) return failure(code, point.refText);
    Sleep(200);
    INT32 reading = 0;
    code = s.ReadThree(&reading);
    if (Failed(code)) return failure(code, "orb_read_channel_long(hCHadc): %s\n");
    INT32 actual = reading - s.AdcOffset;
    code = orb_channel_control(s.hCHda, point.actControl, 4, &actual);
    if (Failed(code)) return failure(code, point.actText);
  }
  s.ClearError();
  s.CloseQuietly(&s.hCHda);
  code = s.Open(OutputChannel(ch, kModeVoltage, r.code));
  if (Failed(code)) return failure(code, "orb_open_channel(hCHda): %s\n");
  return true;
}

// The output from the range's lowest to its highest value in steps of four windows; the
// first value outside its window, or a failed reading, ends the sweep.
void SweepVoltage(To05State& s, int ch, const AoutRange& r) {
  const double w = r.highest * s.tolerance();
  for (INT32 v = r.lowest; v <= r.highest;) {
    s.CheckAbortRequest();
    orb_write_channel_long(s.hCHda, v);
    Sleep(10);
    s.WriteOutput(v);
    INT32 reading = 0;
    DWORD code = s.ReadThree(&reading);
    if (Failed(code)) return s.CountedFailure(code, "orb_read_channel_long(hCHadc): %s\n");
    const INT32 utest = reading - s.AdcOffset;
    if (v - w > utest || utest > v + w) {
      s.Fail("voltage at ch %d (@ range %0.1f..%0.1fV) is out of tolerance (Utest=%0.3f / Uda=%0.3f)\n", ch,
             r.lowest * 1e-6, r.highest * 1e-6, utest * 1e-6, v * 1e-6);
      return;
    }
    v += static_cast<INT32>(4 * w);
  }
}

void OutputVoltages(To05State& s) {
  s.BeginSection("testing UNIOUT/BIPOUT channels (voltage)...");
  for (const AoutRange& r : AoutRanges) {
    for (int ch = 0; ch < 4; ++ch) {
      s.CheckAbortRequest();
      const std::vector<WORD> relays =
          s.RouteSet({{chk::PinName(VoltagePin(ch, r)), "INA"}, {chk::PinName(ReturnPin(ch)), "RGND"}});
      s.WriteRelays(relays, nullptr);
      s.WriteRelays(relays, nullptr);
      s.WriteRelays(relays);
      if (!s.SelectAdc(s.InaSelector(), kConversion)) s.CountError();
      s.CloseQuietly(&s.hCHda);
      if (Failed(s.Open(OutputChannel(ch, kModeVoltage, r.code))) && !CalibrateOutput(s, ch, r)) {
        s.CloseAdc();
        break;
      }
      s.WriteOutput(0);
      SweepVoltage(s, ch, r);
      s.WriteOutput(0);
      s.CloseOutputAndAdc();
    }
  }
  s.CloseOutputAndAdc();
  s.EndSection();
}

void CurrentOutputs(To05State& s) {
  s.BeginSection("testing IOUT channels...");
  s.WriteRelays({});
  s.SetAdapterDacs(0, 0);
  if (!s.SelectAdc(10, kConversion)) s.CountError();
  const double w = s.tolerance() * 20;  // milliamperes
  for (int ch = 0; ch < 4; ++ch) {
    s.WriteRelays(s.RouteSet({{chk::PinName(CurrentPin(ch)), "DAC1"}, {chk::PinName(ReturnPin(ch)), "DAC2"}}));
    DWORD code = s.Open(OutputChannel(ch, kModeUncorrected, kCurrentRange));
    if (Failed(code)) {
      s.CountedFailure(code, "orb_open_channel(hCHda): %s\n");
      break;
    }
    for (INT32 v = 0; v < 10000000; v += 500000) {  // nanoamperes
      s.WriteOutput(v);
      INT32 reading = 0;
      code = orb_read_channel_long(s.hCHadc, &reading);
      if (Failed(code)) {
        s.CountedFailure(code, "orb_read_channel_long(hCHadc,&lADCData): %s\n");
        break;
      }
      const double itest = (static_cast<double>(reading) - s.AdcOffset) * 0.001 / s.GroundResistance2;
      const double ida = v * 1e-6;
      if (ida - w <= itest && itest <= ida + w) continue;
      s.Fail("current at ch %d (@ range 0..20mA) is out of tolerance (Itest=%0.3f / Ida=%0.3f)\n", ch, itest, ida);
      break;
    }
    s.WriteOutput(0);
    s.CloseQuietly(&s.hCHda);
  }
  s.CloseOutputAndAdc();
  s.EndSection();
}

WORD ReferenceCode(const TestParams* p, int ch) {
  const int variant = p->variant, letter = VersionLetter(p);
  const bool common = ((variant == 1 || variant == 3) && letter >= 'D') || ((variant == 0 || variant == 2) && letter >= 'C');
  return common ? kUserRange : static_cast<WORD>(kFirstReference + ch);
}

// One reading of the adapter's ADC opened on `selector`; at 0 V after a wait, the second
// reading kept. False after a failure (reported, counted).
bool ReadReference(To05State& s, WORD selector, INT32 v, INT32* value) {
  if (!s.SelectAdc(selector, kConversion)) {
    s.CountError();
    return false;
  }
  DWORD code = orb_read_channel_long(s.hCHadc, value);
  if (!Failed(code) && v == 0) {
    Sleep(100);
    code = orb_read_channel_long(s.hCHadc, value);
  }
  if (Failed(code)) {
    s.CountedFailure(code, "orb_read_channel_long(hCHadc): %s\n");
    return false;
  }
  return true;
}

// The relays of pin p to DAC1, pin p1 to DAC2, pin x to INA and pin y to the INB line of
// the side that x's route to INA took (with `references`, also p to INA1 and p1 to INB1);
// *selector the ADC selector of that INA/INB pair.
std::vector<WORD> ReferenceRoutes(To05State& s, int p, int p1, int x, int y, WORD* selector, bool references = false) {
  const std::string P = chk::PinName(p), P1 = chk::PinName(p1), X = chk::PinName(x), Y = chk::PinName(y);
  s.RouteSet({{P, "DAC1"}, {P1, "DAC2"}, {X, "INA"}});  // where X's route ends decides the INB line
  const bool second = s.RoutedInaSide() == 1;
  *selector = second ? 13 : 11;
  const std::string inb = second ? "INB2" : "INB1";
  if (references) return s.RouteSet({{P, "DAC1"}, {P1, "DAC2"}, {X, "INA"}, {Y, inb}, {P, "INA1"}, {P1, "INB1"}});
  return s.RouteSet({{P, "DAC1"}, {P1, "DAC2"}, {X, "INA"}, {Y, inb}});
}

void ReferenceInputs(To05State& s) {
  s.BeginSection("testing reference inputs...");
  // The set-up's DAC channel is closed before it is opened again, so that no handle is lost.
  s.CloseQuietly(&s.hCHdac);
  DWORD code = chk::ProcedureState::OpenWords(s.adapterDevice, chk::kAdapterDacChannel.words, 10, &s.hCHdac);
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHdac): %s\n");
  const double w = s.tolerance() * 5000000;
  std::vector<WORD> listB(16, chk::kNoRelay);
  for (int ch = 0; ch < 4; ++ch) {
    s.CheckAbortRequest();
    s.referenceCode = ReferenceCode(s.params, ch);
    code = s.Open(OutputChannel(ch, kModeReference, s.referenceCode));
    if (Failed(code)) {
      s.CountedFailure(code, "orb_open_channel(hCHda): %s\n");
      break;
    }
    code = orb_write_channel_ushort(s.hCHda, 0xFFFF);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_ushort(hCHda): %s\n");
    const int p = ReferencePin(ch), p1 = ReferencePin2(ch);
    WORD s1 = 0, s2 = 11;
    std::vector<WORD> listA, relaysB;
    if (ch == 0) {
      listA = ReferenceRoutes(s, p, p1, UnipolarPin(ch), ReturnPin(ch), &s1, true);
    } else {
      listA = ReferenceRoutes(s, p, p1, UnipolarPin(ch), ReturnPin(ch), &s1);
      relaysB = ReferenceRoutes(s, p, p1, p, p1, &s2);
    }
    for (INT32 v = 0; v <= 5000000;) {
      s.CheckAbortRequest();
      if (!s.WriteRelays(listA)) break;
      code = s.WriteAdapterDacs(v, 0);
      if (Failed(code)) {
        s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
        break;
      }
      INT32 uaout = 0, uref = 0;
      if (!ReadReference(s, s1, v, &uaout)) break;
      if (ch > 0 && !s.WriteRelaysFrom(listB, relaysB)) break;
      if (!ReadReference(s, s2, v, &uref)) break;
      s.CloseAdc();
      if (uref - w > uaout || uaout > uref + w) {
        s.Fail("voltage at ch %d is out of tolerance (Uref=%0.3fV/Uaout=%0.3fV/Udac=%0.3fV)\n", ch, uref * 1e-6,
               uaout * 1e-6, v * 1e-6);
        break;
      }
      v += 100000;
    }
    code = orb_write_channel_ushort(s.hCHda, 0);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_ushort(hCHda): %s\n");
    s.CloseOutputAndAdc();
  }
  s.CloseOutputAndAdc();
  s.EndSection();
}

void Led(To05State& s) {
  if (VersionLetter(s.params) < 'E') return;
  s.BeginSection("testing LED...");
  const Descriptor led = {kKindLed, 0, 0, 0, 1, 1, s.referenceCode};
  DWORD code = s.Open(led);
  if (Failed(code)) {
    s.CountedFailure(code, "orb_open_channel(hCHda): %s\n");
  } else {
    s.Print("##oPlease watch LED");
    for (int i = 0; i < 50; ++i) {
      const BYTE state = i % 2 ? 1 : 0;
      code = orb_write_channel_uchar(s.hCHda, state);
      if (Failed(code)) s.CountedFailure(code, "orb_write_channel(hCHda): %s\n");
      BYTE r = 0;
      code = orb_read_channel_uchar(s.hCHda, &r);
      if (Failed(code)) s.CountedFailure(code, "orb_write_channel(hCHda): %s\n");
      else if (r != state) s.Fail("reading back LED status gave wrong result: %x\n", static_cast<unsigned>(r));
      Sleep(100);
    }
    if ((s.Print("##yDid the LED blink?") & 0xFFFF) == 0) s.Fail("LED did not react\n");
  }
  s.CloseQuietly(&s.hCHda);
  s.EndSection();
}

// The endurance run: passes over the bipolar outputs, each swept from 0 V to 7.5 V against
// the adapter's measuring input, until the host's STOP (the status word 1, here no abort),
// a driver failure (which sets that word itself) or a pass with a value out of tolerance.
void Endurance(To05State& s) {
  if (s.Print("##yStart endurance test?") == 0) return;
  s.Print("endurance test of outputs (press 'STOP' to end)...");
  DWORD n = 0;
  s.TestFailed = false;
  s.CloseOutputAndAdc();
  const INT32 step = static_cast<INT32>(s.tolerance() * 10000000);
  const double w = s.tolerance() * 10000000;
  auto stopRequested = [&] { return chk::ReadTestStatus(s.params) == chk::kStatusAbortRequested; };
  auto endRun = [&] { chk::WriteTestStatus(s.params, chk::kStatusAbortRequested); };
  // One pass; false when the run ends.
  auto pass = [&]() -> bool {
    for (int ch = 0; ch < 4; ++ch) {
      if (stopRequested()) {
        s.EndProcedure();
        return false;
      }
      DWORD code = s.Open(OutputChannel(ch, kModeVoltage, 102));
      if (Failed(code)) {
        s.CountedFailure(code, "orb_open_channel(hCHda): %s\n");
        endRun();
        return false;
      }
      const std::vector<WORD> relays =
          s.RouteSet({{chk::PinName(BipolarPin(ch)), "INA"}, {chk::PinName(ReturnPin(ch)), "RGND"}});
      const WORD selector = s.InaSelector();
      if (!s.WriteRelays(relays)) {
        endRun();
        return false;
      }
      code = orb_write_channel_long(s.hCHda, 0);
      if (Failed(code)) {
        s.ReportDriverError(code, "orb_write_channel_long(hCHda): %s\n");
        endRun();
        return false;
      }
      if (!s.SelectAdc(selector, kConversion)) {
        endRun();
        return false;
      }
      for (INT32 v = 0; v <= 7500000; v += step) {
        ++n;
        if (stopRequested()) {
          s.EndProcedure();
          return false;
        }
        orb_write_channel_long(s.hCHda, v);
        Sleep(10);
        code = orb_write_channel_long(s.hCHda, v);
        INT32 reading = 0;
        if (!Failed(code)) {
          orb_read_channel_long(s.hCHadc, &reading);
          code = orb_read_channel_long(s.hCHadc, &reading);
          if (Failed(code)) s.ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
        } else {
          s.ReportDriverError(code, "orb_write_channel_long(hCHda): %s\n");
        }
        if (Failed(code)) {
          endRun();
          s.EndProcedure();
          return false;
        }
        if (v - w > reading || reading > v + w)
          s.Fail("voltage at ch %d is out of tolerance (Utest=%0.3f / Uda=%0.3f)\n", ch, reading * 1e-6, v * 1e-6);
        if (n % 1000 == 0) s.Print(".");
        else if (n % 500 == 0) s.Print("+");
      }
      code = orb_write_channel_long(s.hCHda, 0);
      if (Failed(code)) {
        s.ReportDriverError(code, "orb_write_channel_long(hCHda): %s\n");
        endRun();
        return false;
      }
      s.CloseOutputAndAdc();
    }
    return true;
  };
  while (!stopRequested() && !s.TestFailed && pass()) {
  }
  s.CloseOutputAndAdc();
  if (!s.TestFailed) s.Print("OK\n");
  s.Print("Did %lu output tests\n", n);
  chk::PrintSeparator(s.params);
}

}  // namespace

DWORD TestTO05Module(TestParams* p) {
  FillAoutRanges();
  To05State s(p);
  chk::FrameSetup setup;
  setup.tstFile = kTstFile;
  setup.keys = kKeys;
  setup.keyCount = std::size(kKeys);
  setup.moduleMdd = kModuleDriver;
  setup.moduleVersionLine = "T-O05 MDD: version %s; built %s\n";
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  setup.acceptTst = chk::ToleranceAboveZero(1, kTstFile);
  return chk::RunProcedure(s, setup, [&] {
    s.OpenAdapterAdc(9, kConversion);
    s.SetAdapterDacs(5000000, 0);
    GroundPins(s, s.leak(), true);
    OutputDrive(s);
    OutputVoltages(s);
    if (p->variant == 0 || p->variant == 2) CurrentOutputs(s);
    ReferenceInputs(s);
    Led(s);
    Endurance(s);
  });
}

}  // namespace aout
