// TestRelayModule: the test of the relay module T-D10 (type 16; variant 0 T-D10/NO, 1
// T-D10/NC) above the test adapter: insulation between all pins at 10 V, the contacts of
// each relay at 5 V with every relay off and with each on alone, and the watchdog that
// drops the relays when it is not triggered in time.
#include "relay.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "chk/insulation.h"
#include "chk/procedure.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace relay {
namespace {

// Tests the module in three sections that share one RelayState: pin insulation, the relay contacts
// and the watchdog. Sections set the adapter's voltages, route them to pins and judge the currents
// against the leak limit. TestRelayModule fills the table of pins joined at rest before the
// insulation section looks pairs up in it. RelayTest opens the relay channel and leaves it open,
// because WatchdogTest switches relay 0 through the same handle and closes it at its end, so these
// two must run in that order.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr DWORD kWatchdogExpired = 0x11E0;
constexpr WORD kWatchdogMs = 1600;
constexpr int kWatchdogCycles = 10;

const chk::TstKey kKeys[] = {{"Leak", 0.1}};

// Watchdog time-outs the driver reported (its thread) since the cycles began.
std::atomic<DWORD> g_timeouts{0};

void CALLBACK InterruptCountCallback(DWORD, void*, DWORD, void*) { g_timeouts.fetch_add(1); }

struct RelayState : chk::ProcedureState {
  explicit RelayState(TestParams* p) : ProcedureState(p), RelayListB(chk::kRelayCount, chk::kNoRelay) {
    // The member initialisers have run before this body, so both handles are 0 when their
    // addresses are registered.
    AddModuleChannel(&hCHrel);
    AddModuleChannel(&hCHwd);
  }
  DWORD hCHrel = 0, hCHwd = 0;
  std::vector<WORD> RelayListB;  // list B of the relay test
  // Indexed by pin number minus 1; holds the 1-based number of the pin joined to it while the
  // relays are off, or 0 for none.
  WORD RestPartnerTable[40] = {};
  bool breaking = false;         // variant 1: contact B opens when the relay is on
  double leak() const { return tst[0]; }

  void WriteRelayByte(BYTE value) {
    DWORD code = orb_write_channel_uchar(hCHrel, value);
    if (Failed(code)) ReportDriverError(code, "orb_write_channel_uchar(hCHrel): %s\n");
  }
  // Opens the ADC on a selector, makes `conversions` conversions and closes it: the last.
  INT32 Convert(WORD selector, int conversions) {
    OpenAdapterAdc(selector, 100);
    INT32 v = 0;
    for (int i = 0; i < conversions; ++i) v = ReadAdc();
    CloseAdc();
    return v;
  }
  // The DAC2 current of a selector-10 reading, made positive first.
  double SecondMilliamps(INT32 reading) const {
    // Microvolts over ohms, scaled to milliamps: with no offset, a reading of -1000000 across 100
    // ohms gives 10 mA. A magnitude below the offset comes out slightly negative and so counts as
    // no current.
    return (std::abs(static_cast<double>(reading)) - AdcOffset) * 1e-6 / GroundResistance2 * 1000;
  }
};

DWORD OpenModule(RelayState& s, DWORD* handle, std::initializer_list<WORD> words, OrbChannelCallback callback,
                 void* user) {
  // Callers may pass up to seven words; a shorter list leaves the rest zero, and the driver is
  // given all 14 bytes either way.
  WORD desc[7] = {};
  size_t i = 0;
  for (WORD w : words) desc[i++] = w;
  return orb_open_channel(s.moduleDevice, sizeof desc, desc, callback, user, handle);
}

void InsulationTest(RelayState& s) {
  s.BeginSection("testing insulation between pins (at 10V)...");
  s.OpenAdapterAdc(9, 100);
  // Plus and minus 5 V, in microvolts, make up the 10 V of the heading.
  s.SetAdapterDacs(5000000, -5000000);
  chk::PinPairInsulation spec;
  spec.limitMilliamps = s.leak();
  spec.conversions = 3;
  spec.partners = [&s](int a, int i) { return s.RestPartnerTable[a - 1] == i; };
  chk::CheckPinPairInsulation(s, spec);
  s.EndSection();
  s.CloseAdc();
}

void RelayTest(RelayState& s) {
  const double L = s.leak();
  s.BeginSection("testing relais functionality  (at 5V)...");
  DWORD code = OpenModule(s, &s.hCHrel, {258, 0, 7, 0, 1, 1, 0}, nullptr, nullptr);
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHrel): %s\n");
  for (int k = 0; k < 7; ++k) {
    // Each step switches one relay on alone, then all the others without it: k = 2 writes 0x04,
    // then 0xFB. A failed first write skips the second, and either failure is reported once and
    // ends only this exercise.
    const BYTE mask = static_cast<BYTE>(1 << k);
    code = orb_write_channel_uchar(s.hCHrel, mask);
    if (!Failed(code)) {
      Sleep(10);
      code = orb_write_channel_uchar(s.hCHrel, static_cast<BYTE>(~mask));
    }
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_write_channel_uchar(hCHrel): %s\n");
      break;
    }
    Sleep(10);
  }
  s.SetAdapterDacs(5000000, 5000000);
  for (int k = 0; k < 8; ++k) {
    s.CheckAbortRequest();
    const int p = 5 * k;
    const std::string c = chk::PinName(p + 3), bc = chk::PinName(p + 4), b = chk::PinName(p + 5);
    // Both lists feed A_C from DAC1 and B_C from DAC2 and differ only in the grounded A contact:
    // A_NO in listA, A_NC in listB. For k = 2 the pins are 11 A_NC, 12 A_NO, 13 A_C, 14 B_C and 15
    // the B contact. Separate DACs let selector 9 read contact A and selector 10 contact B under
    // one routing.
    const std::vector<WORD> listA = s.RouteSet({{c, "DAC1"}, {bc, "DAC2"}, {b, "RGND"}, {chk::PinName(p + 2), "RGND"}});
    const std::vector<WORD> listB = s.RouteSet({{c, "DAC1"}, {bc, "DAC2"}, {b, "RGND"}, {chk::PinName(p + 1), "RGND"}});

    // Every relay off.
    s.WriteRelaysFrom(s.RelayListB, listB);
    s.WriteRelayByte(0);
    Sleep(100);
    double ib = s.Milliamps(s.Convert(9, 3), true);
    s.WriteRelays(listA);
    double ia = s.Milliamps(s.Convert(9, 1), true);
    double ic = s.SecondMilliamps(s.Convert(10, 3));
    // A contact that should be closed must carry at least L + 0.3 mA, an open one at most L; with
    // a leak limit of 0.1 that is 0.4 and 0.1 mA.
    if (ib < L + 0.3) s.Fail("pins A_C and A_NC of non-active channel %d are not connected\n", k);
    if (ia > L) s.Fail("pins A_C and A_NO of non-active channel %d are connected\n", k);
    if (!s.breaking && ic > L) s.Fail("pins B_C and B_NO of non-active channel %d are connected\n", k);
    if (s.breaking && ic < L + 0.3) s.Fail("pins B_C and B_NC of non-active channel %d are not connected\n", k);

    // Relay k on alone.
    s.WriteRelayByte(static_cast<BYTE>(1 << k));
    s.WriteRelaysFrom(s.RelayListB, listB);
    ib = s.Milliamps(s.Convert(9, 3), true);
    s.WriteRelays(listA);
    ia = s.Milliamps(s.Convert(9, 3), true);
    ic = s.SecondMilliamps(s.Convert(10, 1));
    if (ib > L) s.Fail("pins A_C and A_NC of active channel %d are connected\n", k);
    if (ia < L + 0.3) s.Fail("pins A_C and A_NO of active channel %d are not connected\n", k);
    if (!s.breaking && ic < L + 0.3) s.Fail("pins B_C and B_NO of active channel %d are not connected\n", k);
    if (s.breaking && ic > L) s.Fail("pins B_C and B_NC of active channel %d are connected\n", k);
  }
  s.WriteRelayByte(0);
  s.CloseAdc();
  s.EndSection();
}

// Contact B of channel 0 in one state of the watchdog test: [0] before the cycles, [1] with
// the relay just on, [2] after the watchdog ran out.
void CheckContactB(RelayState& s, int check, INT32 reading) {
  const double L = s.leak(), i1 = s.Milliamps(reading, true);
  // Contact B follows the relay on variant 0 and opposes it on variant 1: NO is expected closed
  // only in check 1, NC only in checks 0 and 2.
  const bool closedExpected = (check == 1) != s.breaking;
  // The limits depend on the check. With L = 0.1, a closed contact fails below 0.4 mA in check 1
  // and below 0.1 mA in the others; an open one fails above 0.1 mA in check 1 and above 0.4 mA in
  // the others.
  if (closedExpected && i1 < (check == 1 ? L + 0.3 : L)) {
    static const char* const kOpen[] = {
        "[0]pins B_C and B_NC of inactive channel 0 are not connected (%0.2fmA)\n",
        "[1]pins B_C and B_NO of active channel 0 are not connected (%0.2fmA)\n",
        "[2]pins B_C and B_NC of WD triggered channel 0 are not connected (%0.2fmA)\n"};
    s.Fail(kOpen[check], i1);
  } else if (!closedExpected && i1 > (check == 1 ? L : L + 0.3)) {
    static const char* const kClosed[] = {
        "[0]pins B_C and B_NO of inactive channel 0 are connected (%0.2fmA)\n",
        "[1]pins B_C and B_NC of active channel 0 are connected (%0.2fmA)\n",
        "[2]pins B_C and B_NO of WD triggered channel 0 are connected (%0.2fmA)\n"};
    s.Fail(kClosed[check], i1);
  }
}

// Drops two conversions and returns the third. Unlike Convert it leaves the ADC alone, so the
// caller must have opened it.
INT32 ReadThrice(RelayState& s) {
  s.ReadAdc();
  s.ReadAdc();
  return s.ReadAdc();
}

void WatchdogTest(RelayState& s) {
  s.BeginSection("testing watchdog...");
  // A4 and A5 are B_C and the B contact of channel 0, so DAC1 now drives contact B and selector 9
  // reads it.
  s.WriteRelays(s.RouteSet({{"A4", "DAC1"}, {"RGND", "A5"}}));
  s.WriteRelayByte(0);
  s.SetAdapterDacs(2000000, 0);
  s.OpenAdapterAdc(9, 100);
  CheckContactB(s, 0, ReadThrice(s));
  DWORD code = OpenModule(s, &s.hCHwd, {1283, 0, 0, 1, 0, 1, kWatchdogMs}, &InterruptCountCallback,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(s.hCHrel)));
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHwd): %s\n");
  g_timeouts = 0;
  orb_channel_control(s.hCHwd, 166, 0, nullptr);
  for (int cycle = 0; cycle < kWatchdogCycles; ++cycle) {
    s.CheckAbortRequest();
    code = orb_trigger_channel(s.hCHwd);
    // From cycle 1 on this code is expected, since the cycle before let the watchdog run out; the
    // error is cleared and control 166 issued again. In cycle 0 nothing has been left to expire,
    // so the same code is reported as an error.
    if (Failed(code) && (code & 0xFFFF) == kWatchdogExpired && cycle >= 1) {
      orb_clear_error();
      orb_channel_control(s.hCHwd, 166, 0, nullptr);
    } else if (Failed(code)) {
      s.ReportDriverError(code, "orb_trigger_channel(hCHwd): %s\n");
      s.CountError();  // a failed check without "FAILED"
    }
    s.WriteRelayByte(1);
    CheckContactB(s, 1, ReadThrice(s));
    // Outlasts the 1600 ms time-out by 200 ms without a trigger. No write has switched the relay
    // off by then, so a rest-state reading in check 2 shows that the watchdog dropped it.
    Sleep(1800);
    CheckContactB(s, 2, ReadThrice(s));
    s.WriteRelayByte(0);
  }
  // The count rises on the driver's thread, so a late report gets a second to arrive before it is
  // read. Eight time-outs would print "missed 2 of 10".
  Sleep(1000);
  const DWORD timeouts = g_timeouts.load();
  if (timeouts < kWatchdogCycles)
    s.Fail("missed %d of %d watchdog timeouts\n", kWatchdogCycles - static_cast<int>(timeouts), kWatchdogCycles);
  s.CloseQuietly(&s.hCHrel);
  s.CloseQuietly(&s.hCHwd);
  s.CloseAdc();
  s.EndSection();
}

}  // namespace

DWORD TestRelayModule(TestParams* p) {
  RelayState s(p);
  s.breaking = p->variant == 1;
  for (int k = 0; k < 8; ++k) {
    // Entries are made in both directions, so a pair is recognised whichever pin comes first: k =
    // 1 links pins 6 and 8, and on variant 1 also 9 and 10.
    s.RestPartnerTable[5 * k] = static_cast<WORD>(5 * k + 3);
    s.RestPartnerTable[5 * k + 2] = static_cast<WORD>(5 * k + 1);
    if (s.breaking) {
      s.RestPartnerTable[5 * k + 3] = static_cast<WORD>(5 * k + 5);
      s.RestPartnerTable[5 * k + 4] = static_cast<WORD>(5 * k + 4);
    }
  }
  chk::FrameSetup setup;
  setup.tstFile = "td10.tst";
  setup.keys = kKeys;
  setup.keyCount = 1;
  setup.moduleMdd = 0x8010;
  setup.moduleVersionLine = "T-D10 MDD: version %s; built %s\n";
  // SecondMilliamps needs both the second ground resistance and the ADC offset.
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  return chk::RunProcedure(s, setup, [&] {
    if (!(p->flags & chk::kFlagMddTest)) InsulationTest(s);
    RelayTest(s);
    WatchdogTest(s);
  });
}

}  // namespace relay
