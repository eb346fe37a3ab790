// The digital I/O module tests: ground pins, insulation, input thresholds, output levels,
// [interrupts, timers, watchdog] and the LED, for T-D02, T-D02/i, T-D01 and T-D03.

#include "td.h"
#include "win32/sync.h"

namespace dig {
namespace {

// Runs the digital I/O tests of the module family through one routine, RunMember, steered by a
// MemberTraits table. Pin tests come first, then input thresholds, output levels, the interrupt,
// timer and watchdog sections where the member has them, and the LED. DigState carries the handles
// and tolerances between the sections. hCHdio holds one channel at a time, so the input and output
// loops close a line before opening the next. Voltages are in microvolts and are scaled by 1e-6
// for printing.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The order is fixed: DigState reads tst[0] as the leak limit, tst[1] as LevelTrue and tst[2] as
// LevelFalse. keyCount in RunMember must match.
constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}, {"LevelTrue", 1.0}, {"LevelFalse", 1.0}};
constexpr WORD kModuleDriver = 0x8028;
constexpr WORD kTypeTd02 = 40;
constexpr WORD kTd02iVariantWord = 0x0101;

// A module line: part of a 16-line port (0..15, 20..35) or a single line.
struct Line {
  int channel;
  WORD first, last;
  bool port;
  WORD bit() const { return static_cast<WORD>(1u << (channel - first)); }
};
// Channels 16 to 18 and 36 to 38 open as single lines. For a port line, bit() counts from the
// port's first channel: channel 25 gives 25 - 20 = 5, mask 0x0020.
Line LineOf(int c) {
  if (c <= 15) return {c, 0, 15, true};
  if (c >= 20 && c <= 35) return {c, 20, 35, true};
  return {c, static_cast<WORD>(c), static_cast<WORD>(c), false};
}

// Channel c sits on pin A(c+1), so the gap at 19 leaves out the ground pin A20. A lastLowChannel
// of 18 gives 38 channels, 15 gives 32.
std::vector<int> Channels(const MemberTraits& t) {
  std::vector<int> out;
  for (int c = 0; c <= t.lastLowChannel; ++c) out.push_back(c);
  for (int c = 20; c <= 20 + t.lastLowChannel; ++c) out.push_back(c);
  return out;
}

void CloseLine(DigState& s, const Line& l) {
  DWORD code = orb_close_channel(&s.hCHdio);
  // Zeroed even when the close fails, so that the old handle is not used again.
  s.hCHdio = 0;
  if (!Failed(code)) return;
  if (s.traits.member == Member::TD02)
    s.ReportDriverError(code, "orb_close_channel(hCHdio[%d-%d]): %s\n", static_cast<int>(l.first), static_cast<int>(l.last));
  else
    s.ReportDriverError(code, "orb_close_channel(hCHdio): %s\n");
}

// Reads a line's level (nonzero = on); false on a failed read, which is reported.
bool ReadLine(DigState& s, const Line& l, int* level) {
  DWORD code;
  if (l.port) {
    WORD v = 0;
    code = orb_read_channel_ushort(s.hCHdio, &v);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_read_channel_ushort(hCHdio): %s\n");
      return false;
    }
    *level = v & l.bit();
  } else {
    BYTE v = 0;
    code = orb_read_channel_uchar(s.hCHdio, &v);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_read_channel_uchar(hCHdio): %s\n");
      return false;
    }
    *level = v;
  }
  return true;
}

// On a port the mask sets this line and clears the other 15: channel 22 writes 0x0004. A failed
// write is reported but not returned, so OutputTest goes on to judge the measured voltage.
void WriteLine(DigState& s, const Line& l, bool high) {
  if (l.port) {
    DWORD code = orb_write_channel_ushort(s.hCHdio, high ? l.bit() : 0);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_ushort(hCHdio): %s\n");
  } else {
    DWORD code = orb_write_channel_uchar(s.hCHdio, high ? 255 : 0);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_uchar(hCHdio): %s\n");
  }
}

// A DAC write that failed during a ramp (reported by SetAdapterDacs).
bool SetDacs(DigState& s, INT32 v) {
  // RunningResult is set to 0 for a moment to see whether this write fails. On success the earlier
  // result comes back, so a failure already found is not lost; on failure the new result stays.
  DWORD before = s.RunningResult;
  s.RunningResult = 0;
  s.SetAdapterDacs(v, 0);
  bool ok = s.RunningResult == 0;
  if (ok) s.RunningResult = before;
  return ok;
}

void PinTests(DigState& s) {
  s.GroundPinCheck("testing connection of A20 and A40 to GND (at 5V)...", {20, 40}, s.leak(), 100, true);

  s.BeginSection("testing insulation between pins (at 5V)...");
  for (int n = 1; n <= 39; ++n) {
    if (n == 20) continue;
    for (int partner = 1; partner <= 39; ++partner) {
      s.CheckAbortRequest();
      // A20 is ground, so A21 stands in for it; for n = 21 that is the pin itself, and p moves on
      // to 22.
      int p = partner == 20 ? 21 : partner;
      if (p == n) p = n + 1;
      double i1 = s.Milliamps(s.MeasureConnection({{chk::PinName(n), "DAC1"}, {chk::PinName(p), "DAC2"}}), true);
      // Current at DAC1 alone can also flow to ground, which the next section judges. A leak
      // between the two pins must show at the second DAC as well.
      if (i1 <= s.leak()) continue;
      double i2 = s.SecondDacMilliamps();
      if (i2 > s.leak()) s.Fail("detected current flow between A%d and A%d of %0.3f mA\n", n, p, i2);
    }
  }
  s.EndSection();

  s.BeginSection("testing insulation against GND (at 5V)...");
  for (int y = 1; y <= 39; ++y) {
    if (y == 20) continue;
    s.CheckAbortRequest();
    double i = s.Milliamps(s.MeasureConnection({{chk::PinName(y), "DAC1"}}), true);
    if (i > s.leak()) s.Fail("detected current flow between pin A%d and GND of %0.3f mA\n", y, i);
  }
  s.EndSection();
  s.CloseAdc(true);
}

void InputTest(DigState& s) {
  const MemberTraits& t = s.traits;
  s.BeginSection("testing functionality of input channels...");
  s.OpenAdapterAdc(7, 100);
  s.SetAdapterDacs(0, 0);
  const INT32 levelTrue = static_cast<INT32>(s.levelTrue()), levelFalse = static_cast<INT32>(s.levelFalse());
  bool ended = false;
  for (int c : Channels(t)) {
    s.CheckAbortRequest();
    Line l = LineOf(c);
    DWORD code = s.OpenModule(&s.hCHdio, {259, l.first, l.last, 1, 0, 1, 1});
    if (Failed(code)) {
      if (t.member == Member::TD02)
        s.ReportDriverError(code, "orb_open_channel(hCHdio[%d-%d]): %s\n", static_cast<int>(l.first), static_cast<int>(l.last));
      else
        s.ReportDriverError(code, "orb_open_channel(hCHdio): %s\n");
      if (t.stopOnChannelFailure) {
        s.CountError();
        ended = true;
        break;
      }
    }
    s.WriteRelays(s.RouteSet({{chk::PinName(c + 1), "DAC1"}}));

    INT32 v = 0;
    // Ramps up from 0 V in 50 mV steps until the line reads on, to at most 0.5 V past LevelTrue.
    // With LevelTrue at 2000000, switching on at 1.95 V passes and at 2.00 V fails.
    for (; v <= levelTrue + 500000; v += 50000) {
      s.CheckAbortRequest();
      int level = 0;
      bool dac = SetDacs(s, v);
      bool ok = dac && ReadLine(s, l, &level);
      if (!ok && t.stopOnChannelFailure) {
        if (dac) s.CountError();  // a failed read counts; a failed DAC write only ends the ramp
        break;
      }
      if (ok && level) break;
    }
    if (v >= levelTrue) {
      s.Fail("input channel %2d did not switch on until %0.1f V\n", c, levelTrue * 1e-6);
    } else {
      // Ramps down in 25 mV steps from the switch-on voltage, to 0.1 V below LevelFalse. With
      // LevelFalse at 800000, switching off at 0.825 V passes and at 0.8 V fails. A line that
      // switched on below this range skips the ramp and fails the check after it.
      if (v >= levelFalse - 100000) {
        do {
          s.CheckAbortRequest();
          int level = 1;
          bool ok = SetDacs(s, v) && ReadLine(s, l, &level);
          if (!ok && t.stopOnChannelFailure) break;
          if (ok && !level) break;
          v -= 25000;
        } while (v >= levelFalse - 100000);
      }
      if (v <= levelFalse) s.Fail("input channel %2d did not switch off before %0.1f V\n", c, v * 1e-6);
    }
    CloseLine(s, l);
  }
  // A section ended early prints a separator in place of EndSection; its error is already counted.
  if (!ended) s.EndSection();
  else chk::PrintSeparator(s.params);
  s.CloseAdc();
}

void OutputTest(DigState& s) {
  const MemberTraits& t = s.traits;
  s.BeginSection("testing functionality of output channels...");
  s.SetAdapterDacs(0, 0);
  const INT32 levelTrue = static_cast<INT32>(s.levelTrue()), levelFalse = static_cast<INT32>(s.levelFalse());
  bool ended = false;
  for (int c : Channels(t)) {
    s.CheckAbortRequest();
    Line l = LineOf(c);
    DWORD code = s.OpenModule(&s.hCHdio, {259, l.first, l.last, 1, 0, 1, 1});
    if (Failed(code)) {
      if (t.member == Member::TD02)
        s.ReportDriverError(code, "orb_open_channel(hCHdio[%d-%d]): %s\n", static_cast<int>(l.first), static_cast<int>(l.last));
      else if (t.member == Member::TD01)
        s.ReportDriverError(code, "channel %d -> orb_open_channel(hCHdio): %s\n", c);
      else
        s.ReportDriverError(code, "orb_open_channel(hCHdio): %s\n");
      if (t.stopOnChannelFailure) {
        s.CountError();
        ended = true;
        break;
      }
    }
    code = orb_channel_control(s.hCHdio, 171, 0, nullptr);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_channel_control(hCHdio): %s\n");
      if (t.stopOnChannelFailure) {
        s.CountError();
        // This exit skips the close at the end of the loop, so the line is closed here.
        CloseLine(s, l);
        ended = true;
        break;
      }
    }
    s.WriteRelays(s.RouteSet({{chk::PinName(c + 1), "INA"}}));
    // The selector follows from the route just made, so the ADC is opened after the relays are set
    // and closed again before the next channel.
    s.OpenAdapterAdc(s.InaSelector(), 100);
    WriteLine(s, l, false);
    INT32 r = s.ReadAdc();
    if (r > levelFalse) s.Fail("voltage at Lo output channel %2d too high (%0.1f V)\n", c, r * 1e-6);
    WriteLine(s, l, true);
    r = s.ReadAdc();
    if (r < levelTrue) s.Fail("voltage at Hi output channel %2d too low (%0.1f V)\n", c, r * 1e-6);
    CloseLine(s, l);
    s.CloseAdc();
  }
  if (!ended) s.EndSection();
  else chk::PrintSeparator(s.params);
}

void LedTest(DigState& s) {
  s.BeginSection("testing LED...");
  DWORD code = s.OpenModule(&s.hCHdio, {1026, 0, 0, 1, 0, 1, 1});
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_open_channel(hCHdio): %s\n");
    s.CountError();
  }
  s.Print("##oPlease watch LED");
  // Fifty writes 100 ms apart alternate 0 and 1 for about five seconds, while the operator
  // watches. The readback checks what the driver returns, the operator's answer checks the LED
  // itself.
  for (int i = 0; i < 50; ++i) {
    BYTE written = static_cast<BYTE>(i & 1), read = 0;
    code = orb_write_channel_uchar(s.hCHdio, written);
    if (!Failed(code)) code = orb_read_channel_uchar(s.hCHdio, &read);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_write_channel(hCHdio): %s\n");
      s.CountError();
      if (s.traits.stopLedOnFailure) break;
    } else if (read != written) {
      s.Fail("reading back LED status gave wrong result: %x\n", static_cast<unsigned>(read));
    }
    Sleep(100);
  }
  int answer = s.Print("##yDid the LED blink?");
  if ((answer & 0xFFFF) == 0) s.Fail("LED did not react\n");
  s.EndSection();
}

// Per procedure: the interrupts its callbacks counted in this run.
std::atomic<DWORD> g_td02Interrupts{0}, g_td01Interrupts{0};

// Counts a callback only when bit 0 of its first data byte is set. OpenModule passes no user
// pointer to the driver, so the count lives in a global, atomic because callbacks may arrive on
// another thread.
void CALLBACK Td02Interrupt(DWORD, void*, DWORD, void* data) {
  if (data && (static_cast<const BYTE*>(data)[0] & 1)) g_td02Interrupts.fetch_add(1);
}
void CALLBACK Td02Watchdog(DWORD, void*, DWORD, void*) { g_td02Interrupts.fetch_add(1); }
void CALLBACK Td01Interrupt(DWORD, void*, DWORD, void* data) {
  if (data && (static_cast<const BYTE*>(data)[0] & 1)) g_td01Interrupts.fetch_add(1);
}
void CALLBACK Td01Watchdog(DWORD, void*, DWORD, void*) { g_td01Interrupts.fetch_add(1); }

const MemberTraits kTd02 = {Member::TD02, 18, 34, false, 2, true, true, true, 1002, 3, 2000, 500, 10000, true, 4, 2000};
const MemberTraits kTd01 = {Member::TD01, 18, 34, true, 2, true, false, true, 1000, 0, 1500, 500, 1000, false, 0, 1000};
// With timerSections false the zeros after it are not read. The 14-byte descriptor holds seven
// words, as many as the input, output and LED channels pass.
const MemberTraits kTd03 = {Member::TD03, 15, 14, false, 1, false, false, false, 0, 0, 0, 0, 0, false, 0, 0};

// T-D01: the module identifies as a T-D02/i while it is tested (the entry gives it its
// identity back afterwards).
void IdentifyAsTd02i(chk::ProcedureState& s) {
  // Each word is written low byte first: 40 becomes 28 00 in hex. A failed write still marks the
  // identity as changed, and the second word is written even if the first failed.
  const WORD words[2][2] = {{12, kTypeTd02}, {14, kTd02iVariantWord}};
  for (const auto& w : words) {
    BYTE bytes[2] = {static_cast<BYTE>(w[1] & 0xFF), static_cast<BYTE>(w[1] >> 8)};
    DWORD code = orb_write_eeprom(s.board, s.adapterSlot, s.ModuleLayer(), w[0], 2, bytes);
    chk::NoteIdentityChanged();
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_write_eeprom(...): %s\n");
      s.RunningResult = chk::kResultEeprom;
    }
  }
}

DWORD RunMember(TestParams* p, const MemberTraits& t) {
  chk::FrameSetup setup;
  setup.tstFile = "td11.tst";
  setup.keys = kKeys;
  setup.keyCount = 3;
  setup.moduleMdd = kModuleDriver;
  setup.moduleVersionLine = "T-D11 MDD: version %s; built %s\n";
  setup.selftestAttempts = t.selftestAttempts;
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  if (t.member == Member::TD01) setup.afterTstRead = IdentifyAsTd02i;
  DigState s(p, t);
  return chk::RunProcedure(s, setup, [&] {
    bool mddRun = (p->flags & chk::kFlagMddTest) != 0;
    // In an MDD run T-D02 and T-D03 skip the pin tests; T-D01 runs them regardless.
    if (!mddRun || t.pinTestsInMddRun) PinTests(s);
    InputTest(s);
    OutputTest(s);
    if (t.timerSections) {
      bool td01 = t.member == Member::TD01;
      InterruptTimerWatchdogSections(s, td01 ? g_td01Interrupts : g_td02Interrupts, td01 ? Td01Interrupt : Td02Interrupt,
                                     td01 ? Td01Watchdog : Td02Watchdog);
    }
    LedTest(s);
  });
}

}  // namespace

// Packs the words low byte first: 260 (0x0104) becomes 04 01. The buffer holds 17 words; further
// ones are dropped and unset ones stay 0. The driver is given the member's own size, 34 or 14
// bytes. A failed open zeroes the handle, so no stale value remains.
DWORD DigState::OpenModule(DWORD* handle, std::initializer_list<WORD> words, OrbChannelCallback callback) {
  BYTE desc[34] = {};
  size_t i = 0;
  for (WORD w : words) {
    if (2 * i + 1 >= sizeof desc) break;
    desc[2 * i] = static_cast<BYTE>(w & 0xFF);
    desc[2 * i + 1] = static_cast<BYTE>(w >> 8);
    ++i;
  }
  DWORD code = orb_open_channel(moduleDevice, traits.descriptorSize, desc, callback, nullptr, handle);
  if (Failed(code)) *handle = 0;
  return code;
}

DWORD TestTD02Module(TestParams* p) {
  // The counter outlives a run and InterruptTest does not clear it, so old counts would hide
  // missed interrupts.
  g_td02Interrupts = 0;
  return RunMember(p, kTd02);
}
DWORD TestTD01Module(TestParams* p) {
  g_td01Interrupts = 0;
  return RunMember(p, kTd01);
}
DWORD TestTD03Module(TestParams* p) { return RunMember(p, kTd03); }

}  // namespace dig
