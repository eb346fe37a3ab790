// The T-A06's checks with the process calibrator on the PC's serial port: the current
// inputs of the T-A06/I, calibrated with the calibrator's current source and then swept
// with the adapter's DACs, and the thermocouple inputs of the T-A06/T, calibrated with a
// resistor pair and the calibrator's type K source and then swept with that source.
#include <cstdlib>
#include <string>

#include "orbw32.h"
#include "ta06.h"
#include "win32/module.h"
#include "win32/sync.h"

namespace ain::ta06 {

namespace {

// The calibrator's library, bound by name at first use: without it every call fails as
// with no calibrator open.
constexpr WORD kNotInitialised = 4;
WORD FlukeInit(const char* port) {
  static const w32::LazyProc<WORD(const char*)> f("fluke725", "fluke725_init");
  return f ? f(port) : kNotInitialised;
}
WORD FlukeSelectSource(INT32 function, INT32 type) {
  static const w32::LazyProc<WORD(INT32, INT32)> f("fluke725", "fluke725_select_source");
  return f ? f(function, type) : kNotInitialised;
}
WORD FlukeSetSource(INT32 value) {
  static const w32::LazyProc<WORD(INT32)> f("fluke725", "fluke725_set_source");
  return f ? f(value) : kNotInitialised;
}
WORD FlukeReadLower(INT32* value) {
  static const w32::LazyProc<WORD(INT32*)> f("fluke725", "fluke725_read_lower");
  return f ? f(value) : kNotInitialised;
}
WORD FlukeExit() {
  static const w32::LazyProc<WORD()> f("fluke725", "fluke725_exit");
  return f ? f() : kNotInitialised;
}

std::string PortName(const Ta06State& s) {
  const BYTE port = s.params->calibratorPort;
  return port >= 1 && port <= 4 ? "COM" + std::to_string(port) : std::string();
}

// A calibrator call's failure: "Error in fluke725_<call>: <code>" (with "##o" in front in
// the thermocouple check). True when the call failed.
bool CalibratorFailed(Ta06State& s, const char* prefix, const char* call, WORD code) {
  if (code == 0) return false;
  s.Print("%sError in fluke725_%s: %d\n", prefix, call, static_cast<int>(code));
  return true;
}

}  // namespace

void CurrentInputs(Ta06State& s) {
  s.BeginSection("checking AIN...");
  s.Print("##oConnect A4-A6, A14-A16, A24-A26, A34-A36 before continuing");
  s.OpenAdapterAdc(9, 100);
  s.Connect({});
  s.SetAdapterDacs(0, 0);
  INT32 zero = 0;
  DWORD code = s.ReadTimes(s.hCHadc, &zero, 4);
  if (Failed(code)) s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
  else s.AdcOffset = zero;
  const std::string port = PortName(s);
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    const ChannelPins p = s.Pins(c);
    // DAC1 on IN+, DAC2 on IN-, GND tapped onto the line DAC2 was routed to.
    std::vector<WORD> relays;
    chk::ResetMatrix();
    s.Route(p.inPlus, "DAC1", chk::kRouteDirect, relays);
    chk::MatrixCoord inMinus, dac2, gnd;
    chk::NodeToCoord(chk::PinName(p.inMinus).c_str(), &inMinus);
    chk::NodeToCoord("DAC2", &dac2);
    chk::NodeToCoord(chk::PinName(p.gnd).c_str(), &gnd);
    WORD route[4];
    WORD n = chk::RouteConnection(&inMinus, &dac2, route, chk::kRouteDirect);
    relays.insert(relays.end(), route, route + n);
    n = chk::RouteConnection(&dac2, &gnd, route, chk::kRouteTap);
    relays.insert(relays.end(), route, route + n);
    s.Connect(relays);

    Descriptor record = AccuracyRecord(c);
    if (Failed(s.OpenModule(record))) {
      s.Print("##pc(%d)", c);
      s.ClearError();
      s.CloseQuietly(&s.hCHad);
      record[kRecordFlagsWord] = 4;
      code = s.OpenModule(record);
      if (Failed(code)) {
        s.FailCall(code, "orb_open_channel(hCHad): %s\n");
        s.CloseQuietly(&s.hCHad);
        continue;
      }
      s.Connect({});
      s.Print("##oConnect mA+ (Fluke) to A%d and mA- (Fluke) to A%d before continuing", p.inPlus, p.inMinus);
      Sleep(20);
      CalibratorFailed(s, "", "init", FlukeInit(port.c_str()));
      CalibratorFailed(s, "", "select_source", FlukeSelectSource(0, 0));
      CalibratorFailed(s, "", "set_source", FlukeSetSource(0));
      INT32 value = 0;
      CalibratorFailed(s, "", "read_lower", FlukeReadLower(&value));
      Sleep(500);
      code = orb_channel_control(s.hCHad, 101, 4, &value);
      if (Failed(code)) {
        s.FailCall(code, "orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): %s\n");
        s.CloseQuietly(&s.hCHad);
        continue;
      }
      CalibratorFailed(s, "", "select_source", FlukeSelectSource(0, 0));
      CalibratorFailed(s, "", "set_source", FlukeSetSource(19000000));
      Sleep(3000);
      value = 0;
      CalibratorFailed(s, "", "read_lower", FlukeReadLower(&value));
      code = orb_channel_control(s.hCHad, 102, 4, &value);
      if (Failed(code)) {
        s.FailCall(code, "orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): %s\n");
        FlukeSetSource(0);
        FlukeExit();
        s.CloseQuietly(&s.hCHad);
        continue;
      }
      FlukeSetSource(0);
      FlukeExit();
      s.ClearError();
      s.CloseQuietly(&s.hCHad);
      record[kRecordFlagsWord] = 0;
      s.Connect(relays);
      code = s.OpenModule(record);
      if (Failed(code)) {
        s.FailCall(code, "orb_open_channel(hCHad): %s\n");
        s.CloseQuietly(&s.hCHad);
        continue;
      }
    }
    // The sweep: DAC1 = v, DAC2 = -v until the test current passes 20 mA, or where the DACs
    // would pass 10 V (an input that carries nothing would otherwise be swept for ever).
    INT32 m = 0, reading = 0;
    INT32 current = 0;
    for (INT32 v = 0;; v += 100000) {
      s.CheckAbortRequest();
      if (v > 10000000) {
        s.Fail("AIN %d out of tolerance (Itest=%0.3fmA|Ita06=%0.3fmA)\n", c, current * 1e-6, m * 1e-6);
        break;
      }
      code = s.WriteDacs(v, -v, 2);
      if (Failed(code)) {
        s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
        break;
      }
      Sleep(20);
      code = s.ReadTimes(s.hCHad, &m, 7);
      if (Failed(code)) {
        s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
        break;
      }
      code = s.ReadTimes(s.hCHadc, &reading, 3);
      if (Failed(code)) {
        s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
        break;
      }
      current = static_cast<INT32>((static_cast<double>(reading) - s.AdcOffset) * 1000 / s.GroundResistance);
      const double tol = std::abs(static_cast<double>(m)) * s.tolerance() + 90000;
      if (current < m - tol || current > m + tol)
        s.Fail("AIN %d out of tolerance (Itest=%0.3fmA|Ita06=%0.3fmA)\n", c, current * 1e-6, m * 1e-6);
      if (current > 20000000) break;
    }
    s.CloseQuietly(&s.hCHad);
  }
  s.StopMeasuring();
  s.EndSection();
}

namespace {

// The thermocouple check's records: the thermocouple input, its PT100 channel c + 4 and
// its voltage channel, both uncorrected for their calibration.
Descriptor ThermocoupleRecord(int c) { return ChannelRecord(kKindSingle, c, 0, 4, 8, 50, 6); }
Descriptor Pt100Record(int c) { return ChannelRecord(kKindDifferential, c + kChannels, 4, 4, 8, 50, 14); }
Descriptor VoltageRecord(int c) { return ChannelRecord(kKindDifferential, c, 4, 4, 8, 50, 0); }

// The operator's wiring for the calibrator's V and COM and the PT100 of channel c; false
// when the operator cancelled.
bool ConnectThermocouple(Ta06State& s, const ChannelPins& p) {
  return s.Print("##cVerbinden Sie Buchse V (Fluke 725) mit A%d und Buchse COM (Fluke 725) mit A%d. Schliessen Sie "
                 "einen PT100 zwischen A%d und A%d an.",
                 p.inMinus, p.gnd, p.inPlus, p.gnd) != 0;
}

// A failed calibrator call of the thermocouple check: its "##o" line, the calibrator closed.
void ThermocoupleCall(Ta06State& s, const char* call, WORD code) {
  if (CalibratorFailed(s, "##o", call, code)) FlukeExit();
}

// The operator's abort request in the sweep: the channels closed, the calibrator too.
struct SweepAborted {};

enum class Step { kNext, kEnd };

// A reference value sent with control 101 or 102; false after a refusal (reported, one error).
bool SendReference(Ta06State& s, int point, INT32 value, const char* prefix) {
  const DWORD code = orb_channel_control(s.hCHad, static_cast<DWORD>(101 + point), 4, &value);
  if (!Failed(code)) return true;
  const std::string format = std::string(prefix) + (point == 0 ? "orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): %s\n"
                                                               : "orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): %s\n");
  s.FailCall(code, format.c_str());
  return false;
}

// The module's channel closed and opened again with `record`; false after a failure
// (reported with "##o", one error).
bool Reopen(Ta06State& s, const Descriptor& record) {
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  const DWORD code = s.OpenModule(record);
  if (!Failed(code)) return true;
  s.FailCall(code, "##oorb_open_channel(hCHad): %s\n");
  return false;
}

// Calibration of channel c: the PT100 channel with two resistors, then the voltage channel
// with the calibrator's type K source at 25 and 1000 degrees. kNext: this channel is done
// with (calibrated, or lost); kEnd: the operator ended the check.
Step CalibrateThermocouple(Ta06State& s, int c, const ChannelPins& p, bool* calibrated) {
  *calibrated = false;
  DWORD code = s.OpenModule(Pt100Record(c));
  if (Failed(code)) {
    s.FailCall(code, "orb_open_channel(hCHad): %s\n");
    return Step::kNext;
  }
  const INT32 low = s.Print("##iSchliessen sie einen Widerstand (ca. 110 Ohm) an A%d gegen A%d an.\n", p.inPlus, p.gnd);
  if (!SendReference(s, 0, low, "")) return Step::kNext;
  const INT32 high = s.Print("##iSchliessen sie einen Widerstand (ca. 250 Ohm) an A%d gegen A%d an.\n", p.inPlus, p.gnd);
  if (high != 0 && !SendReference(s, 1, high, "##o")) return Step::kNext;
  if (!Reopen(s, VoltageRecord(c))) return Step::kNext;
  if (!ConnectThermocouple(s, p)) return Step::kEnd;
  const INT32 sources[2] = {2500, 100000}, references[2] = {95, 40371};
  for (int point = 0; point < 2; ++point) {
    ThermocoupleCall(s, "select_source", FlukeSelectSource(4, 1));
    Sleep(1000);
    ThermocoupleCall(s, "set_source", FlukeSetSource(sources[point]));
    Sleep(4000);
    if (!SendReference(s, point, references[point], point == 0 ? "" : "##o")) return Step::kNext;
  }
  if (!Reopen(s, ThermocoupleRecord(c))) return Step::kNext;
  *calibrated = true;
  return Step::kNext;
}

// The sweep of channel c from 10 to 1210 degrees. kEnd: the check ends (the operator, or a
// calibrator whose read-back does not match).
Step SweepThermocouple(Ta06State& s, int c, const ChannelPins& p) {
  if (!ConnectThermocouple(s, p)) return Step::kEnd;
  Sleep(200);
  ThermocoupleCall(s, "select_source", FlukeSelectSource(4, 1));
  Sleep(1000);
  const double tol = s.tolerance() * 100;
  for (INT32 v = 1000; v <= 130000; v += 10000) {
    if (chk::ReadTestStatus(s.params) == chk::kStatusAbortRequested) throw SweepAborted{};
    ThermocoupleCall(s, "set_source", FlukeSetSource(v));
    Sleep(200);
    INT32 rb = 0;
    const WORD readCode = FlukeReadLower(&rb);
    if (rb / 100 != v) {
      // The calibrator does not source what was set: the thermocouple inputs cannot be
      // measured, which the run's result says (a call to the test equipment failed).
      s.Print("##oError in fluke725_read_lower: %d\n", static_cast<int>(readCode));
      FlukeExit();
      s.RunningResult = chk::kResultDriverCall;
      return Step::kEnd;
    }
    INT32 m = 0;
    DWORD code = s.ReadTimes(s.hCHad, &m, 5);
    if (!Failed(code)) {
      Sleep(2000);
      code = s.ReadTimes(s.hCHad, &m, 2);
    }
    if (Failed(code)) {
      s.FailCall(code, "##oorb_read_channel_long(hCHad): %s\n");
      s.CloseQuietly(&s.hCHad);
      return Step::kNext;
    }
    const double t = rb * 0.0001, measured = m * 0.0001;
    if (t < measured - tol || t > measured + tol)
      s.Fail("AIN %d out of tolerance (Ttest=%0.3f|Tta06=%0.3f)\n", c, v * 0.01, m * 0.0001);
  }
  return Step::kNext;
}

}  // namespace

void ThermocoupleInputs(Ta06State& s) {
  s.BeginSection("checking AIN...");
  const std::string port = PortName(s);
  if (CalibratorFailed(s, "", "init", FlukeInit(port.c_str()))) FlukeExit();
  try {
    for (int c = 0; c < kChannels; ++c) {
      FlukeSetSource(0);
      const ChannelPins p = s.Pins(c);
      if (Failed(s.OpenModule(ThermocoupleRecord(c)))) {
        s.Print("##pc(%d)", c);
        s.ClearError();
        s.CloseQuietly(&s.hCHad);
        bool calibrated = false;
        if (CalibrateThermocouple(s, c, p, &calibrated) == Step::kEnd) break;
        if (!calibrated) {
          s.CloseQuietly(&s.hCHad);
          continue;
        }
      }
      if (SweepThermocouple(s, c, p) == Step::kEnd) break;
      s.ClearError();
      s.CloseQuietly(&s.hCHad);
    }
  } catch (const SweepAborted&) {
    s.CloseQuietly(&s.hCHad);
    s.CloseAdc();
    chk::WriteTestStatus(s.params, chk::kStatusAborted);
    s.Print("##oTest aborted on user request!\n");
    FlukeExit();
    throw chk::ProcedureEnded{s.RunningResult};
  }
  FlukeSetSource(0);
  s.CloseQuietly(&s.hCHad);
  s.SetAdapterDacs(0, 0);
  s.Switch({});
  FlukeExit();
  s.EndSection();
}

}  // namespace ain::ta06
