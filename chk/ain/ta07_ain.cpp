// The T-A07's input accuracy: DAC1 swept over each input's range against the adapter's
// own measure of what it applied; a channel that will not open corrected (or, where the
// operator agrees, every channel) is calibrated first with two reference points.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "orbw32.h"
#include "ta07.h"
#include "ta07_limits.h"
#include "win32/sync.h"

namespace ain::ta07 {

namespace {

constexpr WORD kVariantS = 0, kVariantT = 1, kVariantP = 2, kVariantC = 4, kVariantV = 5, kVariantF = 6,
               kVariantR = 7;
constexpr DWORD kUncorrected = 4;
constexpr DWORD kModeWait = 8, kModeEvery = 4;

// Reference values and currents truncated to an i32 saturate, so that a nonsense block of
// the adapter's calibration gives a failing value, not an undefined one.
INT32 SaturatedI32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<INT32>(std::clamp(std::trunc(v), static_cast<double>(std::numeric_limits<INT32>::min()),
                                       static_cast<double>(std::numeric_limits<INT32>::max())));
}

void SetFlags(Descriptor& d, DWORD flags) {
  d[6] = static_cast<WORD>(flags & 0xFFFF);
  d[7] = static_cast<WORD>(flags >> 16);
}

// An ADC reading of the sweeps: false after a failed read (reported, one error).
bool SweepAdc(Ta07State& s, int reads, INT32* value) {
  const DWORD code = s.ReadTimes(s.hCHadc, value, reads);
  if (!Failed(code)) return true;
  s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
  return false;
}

// A module reading after the not-ready wait: false when it failed (reported, one error;
// the tries running out as "Timeout").
bool ModuleReading(Ta07State& s, INT32* t, DWORD waitMs) {
  const DWORD code = NotReadyWait(s, [&] { return orb_read_channel_long(s.hCHad, t); }, waitMs);
  if (!Failed(code)) return true;
  if (NotReady(code)) {
    s.ClearError();
    if (!s.TestFailed) s.Print("FAILED\n");
    s.Print("orb_read_channel_long(hCHad): Timeout\n");
    s.RunningResult = chk::kResultDriverCall;
    s.CountError();
  } else {
    s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
  }
  return false;
}

struct Calibration {
  DWORD waitMs;
  INT32 points[2];
  // The reference at DAC1 = point: false after a failure (reported, one error).
  std::function<bool(INT32* reference)> reference;
  const char* refused[2];  // the controls' failure lines (with the channel first where "%d")
  bool channelInRefusal = false;
};

// The common calibration of channel c with record d: the channel reopened uncorrected, the
// two points' references passed with controls 101 and 102, then reopened in normal mode.
// A failed step is reported with one error.
enum class Calibrated { kYes, kNotOpened, kFailed };
Calibrated Calibrate(Ta07State& s, Descriptor d, int c, const Calibration& cal) {
  s.Print("##pc(%d)", c);
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  SetFlags(d, (static_cast<DWORD>(d[6]) | static_cast<DWORD>(d[7]) << 16) | kUncorrected);
  DWORD code = s.OpenModule(d);
  if (Failed(code)) {
    s.FailCall(code, "orb_open_channel(hCHad): %s\n");
    return Calibrated::kNotOpened;
  }
  for (int point = 0; point < 2; ++point) {
    s.SetAdapterDacs(cal.points[point], 0);
    Sleep(cal.waitMs);
    INT32 value = 0;
    if (!cal.reference(&value)) return Calibrated::kFailed;
    code = orb_channel_control(s.hCHad, static_cast<DWORD>(101 + point), 4, &value);
    if (Failed(code)) {
      if (cal.channelInRefusal) s.FailCall(code, cal.refused[point], c);
      else s.FailCall(code, cal.refused[point]);
      return Calibrated::kFailed;
    }
  }
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  SetFlags(d, (static_cast<DWORD>(d[6]) | static_cast<DWORD>(d[7]) << 16) & ~kUncorrected);
  code = s.OpenModule(d);
  if (Failed(code)) {
    s.FailCall(code, "orb_open_channel(hCHad): %s\n");
    return Calibrated::kFailed;
  }
  return Calibrated::kYes;
}

const char* const kRefused[2] = {"orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): %s\n",
                                 "orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): %s\n"};
const char* const kRefusedOfChannel[2] = {"Ch. %d: orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): %s\n",
                                          "CH. %d: orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): %s\n"};

// The operator's answer to the recalibration question (variants /S, /P, /F, /R).
int AskCalibration(Ta07State& s) {
  const int answer = s.Print("##yThis test needs to recalibrate the module\nUser calibrations may get lost!\nCalibrate?");
  if (answer == 0) s.Print("##pContinuing without calibration. This may cause false errors.");
  return answer;
}

bool WriteDac(Ta07State& s, INT32 v, int times) {
  const DWORD code = s.WriteDacs(v, 0, times);
  if (!Failed(code)) return true;
  s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
  return false;
}

// /S and /F: relay set A, the first step's reading dropped.
void SweepSF(Ta07State& s, int answer) {
  const bool f = s.variant == kVariantF;
  const INT32 start = f ? 10000 : 250000, end = f ? 500000 : 1700000, step = f ? 10000 : 50000;
  const double window = (f ? 700000 : 5000000) * s.tolerance();
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    s.Switch(TA07RelaySet('A', c));
    const Descriptor d = ChannelRecord(kKindAnalog, c, kUncorrected, f ? kModeEvery : kModeWait, f ? 60 : 16);
    Calibration cal{300, {f ? 10000 : 250000, f ? 450000 : 1700000}, nullptr, {kRefused[0], kRefused[1]}};
    cal.reference = [&](INT32* reference) {
      INT32 reading = 0;
      if (!SweepAdc(s, 3, &reading)) return false;
      *reference = f ? reading - s.AdcOffset : SaturatedI32(2.0 * reading);
      return true;
    };
    DWORD code = s.OpenModule(d);
    if (answer != 0 || Failed(code)) {
      if (Failed(code)) s.ClearError();
      const Calibrated done = Calibrate(s, d, c, cal);
      if (done == Calibrated::kNotOpened) continue;  // only this channel is skipped
      if (done == Calibrated::kFailed) return;
    }
    for (INT32 v = start; v <= end; v += step) {
      s.CheckAbortRequest();
      if (!WriteDac(s, v, 3)) break;
      INT32 t = 0;
      if (v == start) {
        // The conversion under way belongs to the previous input: dropped. Its wait running
        // out is no failure; the reading that follows decides.
        code = NotReadyWait(s, [&] { return orb_read_channel_long(s.hCHad, &t); }, 11);
        if (NotReady(code)) {
          s.ClearError();
        } else if (Failed(code)) {
          s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
          break;
        }
      }
      if (!ModuleReading(s, &t, 11)) break;
      INT32 reading = 0;
      if (!SweepAdc(s, 3, &reading)) break;
      double x = static_cast<double>(reading) - s.AdcOffset;
      if (!f) x *= 2;
      else if (answer == 0) x = SaturatedI32(x * 2.56978 + 16514);
      if (!Agrees(x, t, window))
        s.Fail("AIN %d out of tolerance (Vtest=%0.3f|Vta07=%0.3f)\n", c, x * 1e-6, t * 1e-6);
    }
    s.CloseQuietly(&s.hCHad);
  }
}

// /P and /R: relay set B puts IN1 on DAC2 and GND on DAC1, the module reads R = 510 - V x 435.
void SweepPR(Ta07State& s, int answer) {
  const double window = s.tolerance() * 10000000;
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(-500000, 0);
    s.Switch(TA07RelaySet('B', c));
    const Descriptor d = ChannelRecord(kKindAnalog, c, 0, kModeWait, 16);
    Calibration cal{300, {0, 1400000}, nullptr, {kRefusedOfChannel[0], kRefusedOfChannel[1]}, true};
    cal.reference = [&](INT32* reference) {
      INT32 reading = 0;
      if (!SweepAdc(s, 1, &reading)) return false;
      *reference = SaturatedI32((510 - reading * 1e-6 * 435) * 10000);
      return true;
    };
    const DWORD code = s.OpenModule(d);
    if (answer != 0 || Failed(code)) {
      if (Failed(code)) s.ClearError();
      if (Calibrate(s, d, c, cal) != Calibrated::kYes) return;
    }
    for (INT32 v = -500000; v <= 1500000; v += 100000) {
      s.CheckAbortRequest();
      if (!WriteDac(s, v, 1)) break;
      Sleep(20);
      INT32 t = 0, reading = 0;
      if (!ModuleReading(s, &t, 11) || !SweepAdc(s, 1, &reading)) break;
      const double volts = reading * 1e-6, r = 510 - volts * 435, m = t * 0.0001;
      if (!Agrees(r, m, window)) s.Fail("AIN %d out of tolerance (Vtest=%0.3f|ta07=%0.3f)\n", c, volts, m);
    }
    s.CloseQuietly(&s.hCHad);
  }
}

// /T: channels 0-3 on IN2, channels 4-7 on IN1 of channel c - 4 (uncorrected until calibrated).
void SweepT(Ta07State& s) {
  const double window = s.tolerance() * 5000000;
  for (int pass = 0; pass < 2; ++pass) {
    for (int c = 4 * pass; c < 4 * pass + 4; ++c) {
      s.CheckAbortRequest();
      s.Print("##p%d", c);
      s.SetAdapterDacs(0, 0);
      const ChannelPins p = s.Pins(c % kChannels);
      s.Switch(s.RouteSet({{chk::PinName(pass ? p.in1 : p.in2), "DAC1"}, {chk::PinName(p.gnd), "DAC2"}}));
      const Descriptor d = ChannelRecord(kKindAnalog, c, pass ? kUncorrected : 0, kModeWait, 4);
      Calibration cal{200, {10000, 4500000}, nullptr, {kRefused[0], kRefused[1]}};
      cal.reference = [&](INT32* reference) {
        INT32 ignored = 0;
        for (int i = 0; i < 3; ++i) orb_read_channel_long(s.hCHad, &ignored);
        s.ClearError();
        return SweepAdc(s, 4, reference);
      };
      if (Failed(s.OpenModule(d))) {
        s.ClearError();
        if (Calibrate(s, d, c, cal) != Calibrated::kYes) break;  // ends this pass
      }
      for (INT32 v = 0; v <= 4500000; v += 250000) {
        s.CheckAbortRequest();
        if (!WriteDac(s, v, 1)) break;
        Sleep(20);
        INT32 t = 0;
        DWORD code = orb_read_channel_long(s.hCHad, &t);
        if (v == 0) {
          code = orb_read_channel_long(s.hCHad, &t);
          Sleep(10);
          code = orb_read_channel_long(s.hCHad, &t);
          Sleep(10);
          code = orb_read_channel_long(s.hCHad, &t);
        }
        if (NotReady(code)) {
          if (!ModuleReading(s, &t, 11)) break;
        } else if (Failed(code)) {
          s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
          break;
        }
        INT32 reading = 0;
        if (!SweepAdc(s, 1, &reading)) break;
        const double x = reading * 1e-6, tv = t * 1e-6;
        if (pass == 0 && !Agrees(reading, t, window)) {
          s.Fail("AIN %d out of tolerance (Vtest=%0.3f|Vta07=%0.3f)\n", c, x, tv);
        } else if (pass == 1) {
          const double e = x * 0.786763 + 0.985052;
          if (!Agrees(e, tv, s.tolerance() * 25)) s.Fail("AIN %d out of tolerance (Vtest=%0.3f|Vta07=%0.3f)\n", c, e, tv);
        }
      }
      s.CloseQuietly(&s.hCHad);
    }
  }
}

// /C: the current into IN1 (R3 to ground) against DAC1's current, twice, in nA.
void SweepC(Ta07State& s) {
  const double window = s.tolerance() * 20000000;
  auto current = [&](INT32 reading) { return SaturatedI32((reading - static_cast<double>(s.AdcOffset)) * 1000 / s.GroundResistance * 2); };
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    const ChannelPins p = s.Pins(c);
    s.Switch(s.RouteSet({{chk::PinName(p.in1), "DAC1"}, {chk::PinName(p.gnd), "RGND"}}));
    const Descriptor d = ChannelRecord(kKindAnalog, c, 0, kModeEvery, 60);
    Calibration cal{500, {150000, 5000000}, nullptr, {kRefused[0], kRefused[1]}};
    cal.reference = [&](INT32* reference) {
      INT32 reading = 0;
      if (!SweepAdc(s, 4, &reading)) return false;
      *reference = current(reading);
      Sleep(200);
      return true;
    };
    if (Failed(s.OpenModule(d))) {
      s.ClearError();
      if (Calibrate(s, d, c, cal) != Calibrated::kYes) return;
    }
    for (INT32 v = 0; v <= 6000000; v += 200000) {
      s.CheckAbortRequest();
      if (!WriteDac(s, v, 1)) break;
      Sleep(50);
      INT32 t = 0, reading = 0;
      if (!ModuleReading(s, &t, 1) || !SweepAdc(s, 5, &reading)) break;
      const INT32 i = current(reading);
      if (!Agrees(i, t, window))
        s.Fail("AIN %d out of tolerance (Itest=%0.3fmA|Ita07=%0.3fmA)\n", c, i * 1e-6, t * 1e-6);
    }
    s.CloseQuietly(&s.hCHad);
  }
}

// /V: IN1 on DAC1, IN2 on DAC2, over +-9.5 V.
void SweepV(Ta07State& s) {
  const double window = s.tolerance() * 10000000;
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    const ChannelPins p = s.Pins(c);
    s.Switch(s.RouteSet({{chk::PinName(p.in1), "DAC1"}, {chk::PinName(p.in2), "DAC2"}, {"RGND", chk::PinName(p.gnd)}}));
    const Descriptor d = ChannelRecord(kKindAnalog, c, 0, kModeEvery, 60);
    Calibration cal{20, {-7000000, 7000000}, nullptr, {kRefused[0], kRefused[1]}};
    cal.reference = [&](INT32* reference) { return SweepAdc(s, 4, reference); };
    if (Failed(s.OpenModule(d))) {
      s.ClearError();
      if (Calibrate(s, d, c, cal) != Calibrated::kYes) return;
    }
    for (INT32 v = -9500000; v <= 9500000; v += 200000) {
      s.CheckAbortRequest();
      if (!WriteDac(s, v, 1)) break;
      Sleep(20);
      INT32 t = 0, reading = 0;
      const DWORD code = orb_read_channel_long(s.hCHad, &t);
      if (Failed(code)) {
        s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
        break;
      }
      if (!SweepAdc(s, 3, &reading)) break;
      if (!Agrees(reading, t, window))
        s.Fail("AIN %d out of tolerance (Vtest=%0.3f|Vta07=%0.3f)\n", c, reading * 1e-6, t * 1e-6);
    }
    s.CloseQuietly(&s.hCHad);
  }
}

}  // namespace

void InputAccuracy(Ta07State& s) {
  s.BeginSection("checking AIN...");
  s.OpenAdapterAdc(s.variant == kVariantC ? 9 : 7, s.adcWord);
  const bool asks = s.variant == kVariantS || s.variant == kVariantP || s.variant == kVariantF || s.variant == kVariantR;
  int answer = 0;
  if (asks) answer = AskCalibration(s);
  switch (s.variant) {
    case kVariantS:
    case kVariantF: SweepSF(s, answer); break;
    case kVariantP:
    case kVariantR: SweepPR(s, answer); break;
    case kVariantT: SweepT(s); break;
    case kVariantC: SweepC(s); break;
    case kVariantV: SweepV(s); break;
    default: break;
  }
  s.StopMeasuring();
  if (asks && answer == 1) {
    const WORD word = 0;
    const DWORD code = orb_write_eeprom(s.board, s.adapterSlot, s.ModuleLayer(), 80, 2, &word);
    if (Failed(code))
      s.ReportDriverError(code, "orb_write_eeprom(%d,%d,%d,%d,%d): %s\n", static_cast<int>(s.board),
                          static_cast<int>(s.adapterSlot), static_cast<int>(s.ModuleLayer()), 80, 0);
  }
  s.EndSection();
}

}  // namespace ain::ta07
