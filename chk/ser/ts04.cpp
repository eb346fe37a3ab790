// The T-S04 test: ground pins, leakage and idle drive of the signal pins, then RS232 on the
// four channels, RS422 on channels A and B and RS485 between them, each channel joined to
// itself (or to the other) by the adapter's relays.
#include <cmath>
#include <vector>

#include "chk/procedure.h"
#include "orbw32.h"
#include "procedures.h"
#include "serial_passes.h"

namespace ser {
namespace {

// The order gives the indexes used by leak(), inputCurrent() and outputCurrent().
constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}, {"DINCurrent", 0.1}, {"DOUTCurrent", 0.1}};
constexpr WORD kModuleDriver = 0x8052;

constexpr int kInputPins[] = {11, 14, 16, 19, 21, 22, 23, 26, 28, 31, 32, 33, 36, 38};
// Pins below 20 come first, so CheckLeakage has to change the DAC level only once on its way
// through the list.
constexpr int kOutputPins[] = {12, 13, 17, 18, 24, 25, 27, 34, 35, 37};

// One row for each channel; the channel count that Rs232 passes to RunLoopTest must not exceed the
// number of rows.
const std::vector<WORD> kRs232Relays[4] = {
    {118, 124, 138, 139}, {120, 121, 131, 132}, {429, 461, 415, 447}, {277, 279, 502, 504}};
const std::vector<WORD> kRs422Relays[2] = {{134, 138, 123, 124}, {116, 121, 131, 136}};
const std::vector<WORD> kRs485Relays = {116, 134, 136, 123, 148, 155, 230, 232};

// All four channels share one record: FillRecord sets it up for a section, and Open changes only
// the channel in it before each call.
struct Ts04State : chk::ProcedureState {
  explicit Ts04State(TestParams* p) : ProcedureState(p) {
    for (DWORD& h : hCHcom) AddModuleChannel(&h);
  }
  DWORD hCHcom[4] = {};
  ChannelRecord record{};

  double leak() const { return tst[0]; }
  double inputCurrent() const { return tst[1]; }
  double outputCurrent() const { return tst[2]; }

  // Needs a record already filled for the section. A failure is reported and the section goes on.
  void Open(int ch, const char* format) {
    SetRecordChannel(record, ch);
    if (DWORD code = OpenRecord(*this, record, &hCHcom[ch]); code & 0xFFFF) ReportDriverError(code, format);
  }
};

// Closes nothing itself, unlike the T-S01 test; CheckLeakage sets the DACs and closes the ADC at
// its end.
void GroundPins(Ts04State& s) {
  s.GroundPinCheck("testing connection of GND pins...", {10, 15, 20, 29, 39}, s.leak(), 100, true);
}

// Input pins and the output pins below 20 are measured at 3 V and may draw no more than the input
// limit. The output pins from 24 on are measured at 0 V, where their own idle drive must supply
// the current.
void CheckLeakage(Ts04State& s) {
  s.BeginSection("testing I/O pins for leaks...");
  s.SetAdapterDacs(3000000, 0);
  auto fail = [&](int pin, double current) { s.Fail("A%d seems to have connection to GND (I=%0.2fmA)\n", pin, current); };
  for (int pin : kInputPins) {
    s.CheckAbortRequest();
    const double current = s.Milliamps(s.MeasureConnection({{chk::PinName(pin), "DAC1"}}), true);
    if (current > s.inputCurrent()) fail(pin, current);
  }
  bool threeVolts = true;
  for (int pin : kOutputPins) {
    s.CheckAbortRequest();
    // The flag makes the DACs change only when the group does: pins 12 to 18 keep the 3 V, and pin
    // 24 brings the switch to 0 V.
    if (pin >= 21 && threeVolts) {
      s.SetAdapterDacs(0, 0);
      threeVolts = false;
    } else if (pin < 20 && !threeVolts) {
      s.SetAdapterDacs(3000000, 0);
      threeVolts = true;
    }
    const INT32 reading = s.MeasureConnection({{chk::PinName(pin), "DAC1"}});
    // The sign is dropped, so current flowing in either direction is compared by its size.
    const double current = s.Milliamps(std::abs(reading), true);
    // The rule turns round at 0 V: too little current is the fault. A dead driver on channel C is
    // therefore reported at A24, A25 and A27, with the same text as a leak.
    if (threeVolts ? current > s.inputCurrent() : current < s.outputCurrent()) fail(pin, current);
  }
  s.SetAdapterDacs(0, 0);
  s.CloseAdc();
  s.EndSection();
}

void Rs232(Ts04State& s) {
  RunLoopTest(s, s.record, s.hCHcom,
              {"testing RS232 communication...", &kTs04Rs232, kRs232Relays, 4, &kTs04Rs232Passes, true, false, true});
  s.EndSection();
}

// Only channels A and B take part, hence two rows and a count of 2.
void Rs422(Ts04State& s) {
  RunLoopTest(s, s.record, s.hCHcom,
              {"testing RS422 communication...", &kTs04Rs422, kRs422Relays, 2, &kTs04Rs422Passes, true, false, false});
  s.EndSection();
}

// Uses channels 0 and 1 as one pair. The relays are open whenever the drive changes sides, so the
// two are joined only after one has been set to send and the other to listen.
void Rs485(Ts04State& s) {
  s.BeginSection("testing RS485 communication...");
  s.WriteRelays({});
  FillRecord(s.record, kTs04Rs485);
  s.Open(0, "orb_open_channel(hMDDcom...[0]): %s\n");
  s.Open(1, "orb_open_channel(hMDDcom...[1]): %s\n");
  // A to B, the queues emptied before every pass.
  Control(s, s.hCHcom[0], kDriveOn, 0, false);
  Control(s, s.hCHcom[1], kDriveOff, 1, false);
  s.WriteRelays(kRs485Relays);
  RunTransferPasses(s, s.hCHcom[0], s.hCHcom[1], 0xCB, kTs04Rs485Passes, 0, 1, true);
  s.WriteRelays({});
  // B to A, the queues emptied once.
  Control(s, s.hCHcom[1], kDriveOn, 1, false);
  Control(s, s.hCHcom[0], kDriveOff, 0, false);
  s.WriteRelays(kRs485Relays);
  // This direction purges just once, so bytes left from the first transfer must go before its
  // first pass.
  Control(s, s.hCHcom[0], kPurgeReceive, 0, true);
  Control(s, s.hCHcom[1], kPurgeTransmit, 1, true);
  RunTransferPasses(s, s.hCHcom[1], s.hCHcom[0], 0xCB, kTs04Rs485Passes, 1, 0);
  s.WriteRelays({});
  s.WriteRelays({});
  s.EndSection();
}

const chk::FrameSetup kSetup = [] {
  chk::FrameSetup f{"ts04.tst", kKeys, std::size(kKeys), kModuleDriver, "T-S04 MDD: version %s; built %s\n"};
  f.readAdcOffset = true;
  return f;
}();

}  // namespace

// Both pin checks come before any serial channel is opened, so the pins are measured in their idle
// state.
DWORD TestTS04Module(TestParams* p) {
  Ts04State s(p);
  return chk::RunProcedure(s, kSetup, [&] {
    GroundPins(s);
    CheckLeakage(s);
    Rs232(s);
    Rs422(s);
    Rs485(s);
  });
}

}  // namespace ser
