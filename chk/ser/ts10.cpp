// The T-S10 test: the insulation of its eight channels' grounds from each other and from the
// bus, then (variant 0) RS232 on each channel, or (variant 1) RS422 on each channel and
// RS485 from each channel to its partner and back, joined by the adapter's relays.
#include <cmath>
#include <vector>

#include "chk/matrix.h"
#include "chk/procedure.h"
#include "orbw32.h"
#include "procedures.h"
#include "serial_passes.h"

namespace ser {
namespace {

constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}};
constexpr WORD kModuleDriver = 0x8058;
// The ground of channel k is pin 5k+5, so A20 stands for channel 3.
constexpr int kGroundPins[] = {5, 10, 15, 20, 25, 30, 35, 40};
// Passed to OpenWords with a count of 10, which must match the length of this array.
constexpr WORD kSecondAdc[10] = {514, 0, 0, 0, 1, 0, 102, 10, 0, 100};

const std::vector<WORD> kRs232Relays[8] = {
    {49, 64, 81, 96},     {14, 14, 31, 31},     {118, 124, 138, 139}, {120, 121, 131, 132},
    {447, 461, 479, 493}, {385, 385, 400, 400}, {275, 277, 500, 502}, {280, 282, 505, 507}};
const std::vector<WORD> kRs422Relays[8] = {
    {49, 65, 80, 96},     {0, 16, 126, 127},    {123, 124, 134, 138}, {116, 121, 131, 136},
    {447, 463, 477, 493}, {272, 273, 413, 397}, {275, 276, 501, 502}, {280, 281, 506, 507}};
// Row l joins channel l to its partner in Rs485. The first two rows are equal because channels 0
// and 1 are each other's partners.
const std::vector<WORD> kRs485Relays[8] = {
    {0, 1, 79, 80, 81, 0, 0, 0},              {0, 1, 79, 80, 81, 0, 0, 0},
    {64, 70, 81, 91, 112, 118, 129, 139},     {65, 72, 80, 84, 113, 120, 128, 132},
    {65, 80, 112, 129, 287, 463, 477, 509},   {65, 80, 112, 129, 272, 287, 397, 509},
    {65, 80, 112, 129, 277, 287, 500, 509},   {65, 80, 112, 129, 282, 287, 505, 509}};

// Holds a second ADC handle beside the inherited one, so that the current can be measured at both
// ends of a pin pair.
struct Ts10State : chk::ProcedureState {
  explicit Ts10State(TestParams* p) : ProcedureState(p), variant(p->variant) {
    AddModuleChannel(&hCHadc2);
    for (DWORD& h : hCHcom) AddModuleChannel(&h);
  }
  WORD variant;
  DWORD hCHadc2 = 0;
  DWORD hCHcom[8] = {};
  ChannelRecord record{};

  double leak() const { return tst[0]; }

  // Returns the code instead of reporting it, because Rs485 puts the channel number in the message
  // and counts the error.
  DWORD Open(int ch) {
    SetRecordChannel(record, ch);
    return OpenRecord(*this, record, &hCHcom[ch]);
  }
};

// Puts 5 V on one ground pin through DAC1 and routes each other ground in turn to DAC2. Current
// leaving the first pin shows a leak; current arriving at the second tells whether it went there
// or to the bus.
void CheckChannelInsulation(Ts10State& s) {
  s.BeginSection("testing insulation (at 5V)...");
  s.OpenAdapterAdc(9, 100);
  if (DWORD code = chk::ProcedureState::OpenWords(s.adapterDevice, kSecondAdc, 10, &s.hCHadc2); code & 0xFFFF)
    s.ReportDriverError(code, "orb_open_channel(hCHadc): %s\n");
  s.SetAdapterDacs(5000000, 0);
  for (int g : kGroundPins) {
    for (int h : kGroundPins) {
      if (h == g) continue;
      s.CheckAbortRequest();
      s.WriteRelays(s.RouteSet({{chk::PinName(g), "DAC1"}, {chk::PinName(h), "DAC2"}}));
      const double i1 = s.Milliamps(s.ReadAdc(), true);
      // No leak from g in this pairing, so the second ADC need not be read.
      if (i1 <= s.leak()) continue;
      INT32 second = 0;
      if (DWORD code = orb_read_channel_long(s.hCHadc2, &second); code & 0xFFFF)
        s.ReportDriverError(code, "orb_read_channel_long(hCHadc2): %s\n");
      // Microvolts above the offset become volts, then amperes through the resistance, then
      // milliamps: 5000 over 10 ohms gives 0.5 mA.
      const double i2 = std::fabs(static_cast<double>(second) - s.AdcOffset) * 1e-6 / s.GroundResistance2 * 1000;
      if (i2 > s.leak()) s.Fail("A%d does not seem to be isolated from A%d (%0.2fmA)\n", g, h, i1);
      else s.Fail("A%d does not seem to be isolated from Tarbus (%0.2fmA)\n", g, i1);
      // One message for each pin g is enough. Two joined grounds still give two errors, since each
      // of them has its turn as g: A5 against A10, then A10 against A5.
      break;
    }
  }
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.CloseAdc();
  s.CloseQuietly(&s.hCHadc2);
  s.EndSection();
}

// RunLoopTest receives the heading, so there is no BeginSection here, but the section is ended
// here.
void Rs232(Ts10State& s) {
  RunLoopTest(s, s.record, s.hCHcom,
              {"testing RS232 communication...", &kTs10Rs232, kRs232Relays, 8, &kTs10Rs232Passes, false, false, true});
  s.EndSection();
}

void Rs422(Ts10State& s) {
  RunLoopTest(s, s.record, s.hCHcom,
              {"testing RS422 communication...", &kTs10Rs422, kRs422Relays, 8, &kTs10Rs422Passes, true, true, true});
  // Rs485 opens the same eight channels again with a different record, so the handles must be
  // released first.
  for (DWORD& h : s.hCHcom) s.CloseQuietly(&h);
  s.EndSection();
}

// Empties both queues of a channel (191, then 190).
void Purge(Ts10State& s, int ch) {
  Control(s, s.hCHcom[ch], kPurgeTransmit, ch, true);
  Control(s, s.hCHcom[ch], kPurgeReceive, ch, true);
}

// Opens all eight channels before the first transfer and keeps them open. Each channel then sends
// to its partner and the partner sends back, which makes sixteen transfers in all.
void Rs485(Ts10State& s) {
  s.BeginSection("testing RS485 communication...");
  s.WriteRelays({});
  FillRecord(s.record, kTs10Rs485);
  for (int ch = 0; ch < 8; ++ch) {
    if (DWORD code = s.Open(ch); code & 0xFFFF) {
      s.ReportDriverError(code, "orb_open_channel(hMDDcom...[%d]): %s\n", ch);
      ++s.ErrorCount;
    }
    Purge(s, ch);
  }
  for (int l = 0; l < 8; ++l) {
    // Channel 0 works with channel 1 and every other channel with channel 0. The pair 0 and 1 thus
    // runs twice, and A to B appears in both rounds.
    const int p = l == 0 ? 1 : 0;
    s.CheckAbortRequest();
    s.WriteRelays(kRs485Relays[l]);
    Purge(s, p);
    Purge(s, l);
    ControlAt(s, s.hCHcom[l], kDriveOn, l, 978, true);
    ControlAt(s, s.hCHcom[p], kDriveOff, p, 989, true);
    // Purged a second time to drop whatever reached the queues while the drivers were being
    // switched.
    Purge(s, p);
    Purge(s, l);
    // The first byte depends on the channel, 0xCB for channel 0 and 0xD2 for channel 7, while the
    // way back starts at 0xCB each time. Later bytes are the previous one XOR the pass: 0xCB,
    // 0xCB, 0xCA, 0xC8.
    RunTransferPasses(s, s.hCHcom[l], s.hCHcom[p], static_cast<BYTE>(0xCB + l), kTs10Rs485Passes, l, p);
    s.WriteRelays(kRs485Relays[l]);
    Purge(s, l);
    Purge(s, p);
    ControlAt(s, s.hCHcom[p], kDriveOn, p, 1109, false);
    ControlAt(s, s.hCHcom[l], kDriveOff, l, 1119, false);
    Purge(s, l);
    Purge(s, p);
    RunTransferPasses(s, s.hCHcom[p], s.hCHcom[l], 0xCB, kTs10Rs485Passes, p, l);
    // Separates the pair before the next row is joined, then both queues are emptied for the next
    // round.
    s.WriteRelays({});
    Purge(s, l);
    Purge(s, p);
  }
  s.WriteRelays({});
  s.EndSection();
}

// CheckChannelInsulation divides by the second ground resistance and subtracts the ADC offset, so
// both must be requested here.
const chk::FrameSetup kSetup = [] {
  chk::FrameSetup f{"ts10.tst", kKeys, std::size(kKeys), kModuleDriver, "T-S10 MDD: version %s; built %s\n"};
  f.groundResistance2 = true;
  f.readAdcOffset = true;
  return f;
}();

}  // namespace

// The insulation check runs for every variant. A variant other than 0 or 1 ends after it without a
// communication test.
DWORD TestTS10Module(TestParams* p) {
  Ts10State s(p);
  return chk::RunProcedure(s, kSetup, [&] {
    CheckChannelInsulation(s);
    if (s.variant == 0) {
      Rs232(s);
    } else if (s.variant == 1) {
      Rs422(s);
      Rs485(s);
    }
  });
}

}  // namespace ser
