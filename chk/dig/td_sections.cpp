// The interrupt, timer and watchdog sections of the T-D02 family and the T-D01, and the
// checks that a module without them has its driver refuse them.
#include "td.h"
#include "win32/sync.h"

namespace dig {
namespace {

// Exercises interrupts, timers and the watchdog through the adapter's relays, DACs and ADC, or
// checks that the driver refuses these functions. InterruptTimerWatchdogSections picks the path
// for each function from the variant, the revision and the run flags. The interrupt and watchdog
// tests provoke events and compare them with one shared counter raised by the driver's callbacks.
// hCHdio is reused for differently configured channels, so a test closes it before opening its
// own.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr DWORD kNoCallbackSupport = 3847, kNoDevice = 5600, kWatchdogExpired = 4576;
// Goes into the watchdog descriptor as milliseconds. WatchdogTest sleeps 600 ms per pass, so this
// must stay well below that for the watchdog to run out.
constexpr WORD kWatchdogMs = 260;

DWORD OpenInterrupts(DigState& s, OrbChannelCallback form) {
  return s.OpenModule(&s.hCHdio, {257, 0, 3, 1, 0, 1, 0, 0, 0, 0, 0, 1}, form);
}
DWORD OpenTimer(DigState& s, WORD t) { return s.OpenModule(&s.hCHdio, {1281, t, t, 13, 32, 1, 1}); }
DWORD OpenWatchdog(DigState& s, WORD words9, OrbChannelCallback form) {
  return s.OpenModule(&s.hCHwd, {1283, 0, 0, 1, 0, 0, 1, kWatchdogMs, 0, words9, 0, 0}, form);
}

// The relays switch A1 between DAC1, at 4 V, and RGND. Even passes drive it high, so 1002 writes
// give 501 rises and 1000 writes give 500, against 500 required. The count is not cleared here;
// the procedure's entry function must have zeroed it.
void InterruptTest(DigState& s, std::atomic<DWORD>& count, OrbChannelCallback form) {
  const MemberTraits& t = s.traits;
  s.CloseQuietly(&s.hCHdio);
  s.BeginSection("testing interrupts...");
  s.SetAdapterDacs(0, 0);
  std::vector<WORD> high = s.RouteSet({{"A1", "DAC1"}, {"A20", "RGND"}});
  std::vector<WORD> low = s.RouteSet({{"A1", "RGND"}, {"A20", "RGND"}});
  // A1 is grounded before DAC1 gets its voltage and the channel opens, so the first write of the
  // loop is a real rise.
  s.WriteRelays(low);
  s.SetAdapterDacs(4000000, 0);
  DWORD code = OpenInterrupts(s, form);
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_open_channel(hCHdio): %s\n");
    s.CountError();
  }
  for (int i = 0; i < t.interruptWrites; ++i) {
    s.CheckAbortRequest();
    s.WriteRelays(i % 2 == 0 ? high : low);
    if (t.interruptPauseMs) Sleep(static_cast<DWORD>(t.interruptPauseMs));
  }
  Sleep(static_cast<DWORD>(t.interruptWaitMs));
  int counted = static_cast<int>(count.load());
  if (counted < t.interruptsRequired) s.Fail("missed %d of %d interrupts\n", t.interruptsRequired - counted, t.interruptsRequired);
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.CloseQuietly(&s.hCHdio);
  s.EndSection();
}

// Passes when the low word of code equals expected. An open that succeeds is a failure too: code 0
// against 5600 prints heading and detail. The handle is closed in either case, since the open may
// have succeeded.
void RefusalCheck(DigState& s, DWORD code, DWORD expected, const char* heading, const char* detail, DWORD* handle) {
  if ((code & 0xFFFF) != expected) {
    s.Print("%s", heading);
    s.Print(detail, static_cast<unsigned>(code));
    ++s.ErrorCount;
    chk::PrintSeparator(s.params);
  }
  s.ClearError();
  s.CloseQuietly(handle);
}

void TimerTest(DigState& s) {
  const MemberTraits& t = s.traits;
  s.CloseQuietly(&s.hCHdio);
  s.BeginSection("testing timer...");
  for (WORD timer = 0; timer < 3; ++timer) {
    s.CheckAbortRequest();
    DWORD code = OpenTimer(s, timer);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_open_channel(hCHdio): %s\n");
      s.CountError();
      break;
    }
    DWORD gate = 1;
    code = orb_channel_control(s.hCHdio, 122, 4, &gate);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_channel_control(hCHdio, CTRL_TD02_SET_GATE,4,1): %s\n");
      s.CountError();
      break;
    }
    code = orb_write_channel_ushort(s.hCHdio, 0xFFFF);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_write_channel(hCHdio,%04x): %s\n", 0xffff);
      s.CountError();
      break;
    }
    WORD value = 0, previous = 0;
    for (int n = 0; n < t.timerReads; ++n) {
      code = orb_read_channel_ushort(s.hCHdio, &value);
      if (Failed(code)) {
        s.ReportDriverError(code, "orb_read_channel(hCHdio,%p): %s\n", static_cast<void*>(&value));
        s.CountError();
        // Leaves the reading loop only; the gate is still switched off below before the next
        // timer.
        break;
      }
      if (t.timerGraph) s.Print("##g%d\t%d\n", n, static_cast<int>(value));
      // previous starts at 0, so the first reading cannot trigger this. A later reading below the
      // one before it is taken as a finished count: 0x1200 after 0x3400 becomes 0, which ends the
      // loop without a failure.
      if (value < previous) value = 0;  // it counted down past its load
      previous = value;
      if (value == 0) break;
    }
    if (value != 0) s.Fail("timer %d didn't count to zero (%04x)\n", static_cast<int>(timer), static_cast<unsigned>(value));
    gate = 0;
    code = orb_channel_control(s.hCHdio, 122, 4, &gate);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_channel_control(hCHdio, CTRL_TD02_SET_GATE,4,1): %s\n");
      s.CountError();
      break;
    }
    s.CloseQuietly(&s.hCHdio);
  }
  // Closes the channel that the early exits above leave open.
  s.CloseQuietly(&s.hCHdio);
  s.EndSection();
}

// Three writes of a relay set (the first two unreported), three ADC readings (the third
// counts).
void WriteThrice(DigState& s, const std::vector<WORD>& relays) {
  s.WriteRelays(relays, nullptr);
  s.WriteRelays(relays, nullptr);
  s.WriteRelays(relays);
}
INT32 ReadThrice(DigState& s) {
  INT32 v = 0;
  if (Failed(orb_read_channel_long(s.hCHadc, &v))) s.ClearError();
  if (Failed(orb_read_channel_long(s.hCHadc, &v))) s.ClearError();
  return s.ReadAdc();
}

void WritePort(DigState& s) {
  DWORD code = orb_write_channel_uchar(s.hCHdio, 255);
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_write_channel_uchar(hCHdio,%x): %s\n", 255);
    s.CountError();
  }
}

void WatchdogTest(DigState& s, std::atomic<DWORD>& count, OrbChannelCallback form) {
  const MemberTraits& t = s.traits;
  const double levelTrue = s.levelTrue();
  s.CloseQuietly(&s.hCHdio);
  s.CloseQuietly(&s.hCHadc);
  s.BeginSection("testing watchdog...");
  DWORD code = s.OpenModule(&s.hCHdio, {258, 0, 3, 1, 0, 1, 1});
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_open_channel(hCHdio): %s\n");
    s.CountError();
  }
  WritePort(s);
  std::vector<WORD> sense = s.RouteSet({{"A1", "INA"}});
  int side = s.RoutedInaSide();
  WriteThrice(s, sense);
  s.OpenAdapterAdc(side == 0 ? 12 : 14, 100);
  INT32 r = ReadThrice(s);
  if (r < levelTrue) s.Fail("voltage on Hi pin too low: %0.2fV\n", r * 1e-6);

  // Connecting A1 to RGND for a moment drains a charge left on the pin: an output still driven
  // rises again when the load goes, a tri-state one stays low.
  std::vector<WORD> load = s.RouteSet({{"A1", "INA"}, {"A1", "RGND"}});
  // Interrupts counted earlier share this counter, so it is cleared before the watchdog can call
  // back.
  count = 0;
  code = OpenWatchdog(s, t.watchdogWords9, form);
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_open_channel(hCHwd): %s\n");
    s.CountError();
  } else {
    int passes = 0;
    for (int i = 0; i < 10; ++i) {
      WritePort(s);
      code = orb_trigger_channel(s.hCHwd);
      // The previous pass let the watchdog run out, so from the second pass on a trigger may
      // answer that it has expired; on the first pass the same code is an error.
      if (Failed(code) && (code & 0xFFFF) == kWatchdogExpired && i > 0) {
        s.ClearError();
        orb_channel_control(s.hCHwd, 166, 0, nullptr);
      } else if (Failed(code)) {
        s.ReportDriverError(code, "orb_trigger_channel(hCHwd): %s\n");
        s.CountError();
      }
      Sleep(600);
      WriteThrice(s, load);
      WriteThrice(s, sense);
      r = ReadThrice(s);
      if (r >= levelTrue) {
        s.Fail("voltage on Tri-State pin too high: %0.2fV\n", r * 1e-6);
        break;
      }
      // Counts the passes in which the output was released. If the third pass fails, two timeouts
      // are expected; ten passes with eight callbacks give "missed 2 of 10".
      ++passes;
    }
    Sleep(static_cast<DWORD>(t.watchdogWaitMs));
    int counted = static_cast<int>(count.load());
    if (counted < passes) s.Fail("missed %d of %d watchdog timeouts\n", passes - counted, passes);
  }
  s.ClearError();
  s.CloseQuietly(&s.hCHdio);
  s.CloseQuietly(&s.hCHwd);
  s.CloseQuietly(&s.hCHadc);
  s.EndSection();
}

}  // namespace

// Variant 1 gets the three tests, but at revision A the interrupt test alone. Other variants get
// the refusal checks if the revision is not A. At revision A an MDD run prints that timer and
// watchdog are not supported.
void InterruptTimerWatchdogSections(DigState& s, std::atomic<DWORD>& count, OrbChannelCallback interruptForm,
                                    OrbChannelCallback watchdogForm) {
  const WORD variant = s.params->variant;
  const bool revisionA = (s.params->version & 0xFF) == 'A';
  const WORD flags = s.flagsWord();
  const bool mddRun = (flags & chk::kFlagMddTest) != 0;
  // The whole flags word must equal the MDD flag, so another bit in flags or reserved3 turns the
  // refusal checks off, while mddRun needs just that one bit.
  const bool refusals = variant != 1 && !revisionA && flags == chk::kFlagMddTest;

  if (variant == 1) {
    InterruptTest(s, count, interruptForm);
  } else if (!revisionA && flags == chk::kFlagMddTest) {
    RefusalCheck(s, OpenInterrupts(s, interruptForm), kNoCallbackSupport, "testing Callback...FAILED\n",
                 "MDD gave Error Code %xh on unsupported callback\n", &s.hCHdio);
  }

  if (variant == 1 && !revisionA) {
    TimerTest(s);
  } else if (mddRun && revisionA) {
    s.Print("Timer not supported for Rev. A\n");
    chk::PrintSeparator(s.params);
  } else if (refusals) {
    RefusalCheck(s, OpenTimer(s, 0), kNoDevice, "testing DEVICE_TIMER...FAILED\n",
                 "MDD gave Error Code %xh on unsupported device DEVICE_TIMER\n", &s.hCHdio);
  }

  if (variant == 1 && !revisionA) {
    WatchdogTest(s, count, watchdogForm);
  } else if (mddRun && revisionA) {
    s.Print("Watchdog not supported for Rev. A\n");
    chk::PrintSeparator(s.params);
  } else if (refusals) {
    RefusalCheck(s, OpenWatchdog(s, 4, watchdogForm), kNoDevice, "testing DEVICE_WATCHDOG...FAILED\n",
                 "MDD gave Error Code %xh on unsupported device DEVICE_WATCHDOG\n", &s.hCHwd);
  }
}

}  // namespace dig
