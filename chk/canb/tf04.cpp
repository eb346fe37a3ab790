// The T-F04 test: the ground pins of both channels and the insulation between their ground
// planes, the 5 V pins, the data pins' idle levels, a frame from channel 0 to channel 1 over
// the relay matrix, the transceiver lines and the terminators, by current (high-speed
// channel) or by voltage (fault-tolerant channel).
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "chk/matrix.h"
#include "chk/procedure.h"
#include "chk/selftest.h"
#include "orbw32.h"
#include "tf04.h"
#include "win32/sync.h"

namespace canb {
namespace {

// Tests one module in sections run in a fixed order: currents and levels measured over relay
// routes, then a frame between the channels, then the transceivers and terminators. TestTF04Module
// keeps one Tf04State for the run; the sections take it by reference and report through Fail, so a
// value out of limits does not end the run. CheckCanTransfer opens the two controllers that the
// later sections reconfigure without opening, so it has to come before them. Calls on the CAN
// channels go through Can, which waits out a busy module and reports what still fails.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The order matters: leak() reads tst[0] and tolerance() reads tst[1].
constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}, {"VTolerance", 0.01}};
constexpr WORD kModuleDriver = 0x803A;
constexpr WORD kBusy = 0xA4E0;
// Counts the repeats after the first call, so 101 calls in all and about 1 s of waiting.
constexpr int kBusyRepetitions = 100;
constexpr DWORD kCmdStart = 166, kCmdStop = 167;
// Shared by the transmit and the receive object; the frame reaches channel 1 only while both use
// the same identifier.
constexpr DWORD kIdentifier = 0x42;

// The 16-byte channel records of the module's driver.
constexpr WORD kKindController = 0x0401, kKindTransmit = 0x0D02, kKindReceive = 0x0D01, kKindTransceiver = 0;

constexpr int kGroundPins[] = {1, 21, 4, 24, 11, 31, 14, 34};
// Runs parallel to kGroundPins and must keep its length: entry i is another ground pin of the same
// channel, which takes the return current while pin i is driven.
constexpr int kGroundPartners[] = {21, 1, 1, 1, 31, 11, 11, 11};
struct FiveVoltPin {
  int pin, ground;
};
constexpr FiveVoltPin kFiveVoltPins[] = {{7, 1}, {27, 1}, {17, 31}, {37, 31}};
constexpr int kDataPins[] = {2, 22, 12, 32, 3, 23, 13, 33};
// No byte is 0, so a receive buffer left zeroed differs in all eight places. Neighbours are
// complements (0xCB and 0x34), so every bit position carries both a 0 and a 1.
constexpr BYTE kFrame[8] = {0xCB, 0x34, 0xCD, 0x32, 0xCF, 0x30, 0xD1, 0x2E};

// Both channels on one bus: CAN-H A3, A13, A23, A33, CAN-L A2, A12, A22, A32, and the
// grounds A1 with A11, A21 with A31, A4 with A14.
const std::vector<WORD> kSharedBus = {70, 91, 108, 453, 468, 483, 80, 477, 65, 463, 128, 113, 276, 501, 58};
// The terminator measured by voltage (A2 to INA1, A3 to INB1, the ground to R2 or R1) and
// by current (CAN-L on the DAC1 lines of both sides, CAN-H on the DAC2 lines, the ground to
// R1 and R2), by channel.
const std::vector<WORD> kVoltageRelays[2] = {{65, 80, 98, 144, 225}, {155, 230, 252}};
const std::vector<WORD> kCurrentRelays[2] = {{64, 81, 98, 176, 209, 242, 317, 351, 461, 479},
                                             {182, 219, 309, 242, 252, 340}};

struct Tf04State : chk::ProcedureState {
  explicit Tf04State(TestParams* p) : ProcedureState(p), variant(p->variant), version(p->version) {
    for (DWORD* h : {&hCHcan[0], &hCHcan[1], &hCHcanctrl[0], &hCHcanctrl[1]}) AddModuleChannel(h);
  }
  WORD variant, version;
  // Holds in turn a transmit or receive object and the transceiver line of each channel;
  // OpenRecord closes the old one when the use changes.
  DWORD hCHcan[2] = {0, 0};
  DWORD hCHcanctrl[2] = {0, 0};

  double leak() const { return tst[0]; }       // milliamperes; volts in the voltage method
  double tolerance() const { return tst[1]; }  // a fraction

  // For variant 0 and those above 3 both this and FaultTolerant are false, so callers need a third
  // path that measures without judging.
  bool HighSpeed(int ch) const { return variant == 1 || (variant == 3 && ch == 0); }
  bool FaultTolerant(int ch) const { return variant == 2 || (variant == 3 && ch == 1); }

  // A call on the module's CAN channels, repeated every 10 ms while the module answers busy
  // (at most 100 times). A failure is reported with the call's line; false then.
  template <class F, class... A>
  bool Can(F call, const char* format, A... args) {
    // Only the low 16 bits tell busy or failed; the upper half of the code is ignored in both
    // comparisons.
    DWORD code = call();
    for (int i = 0; i < kBusyRepetitions && (code & 0xFFFF) == kBusy; ++i) {
      Sleep(10);
      code = call();
      CheckAbortRequest();
    }
    // Goes on to the report below: kBusy has a nonzero low word, so a timeout gives this line and
    // then the driver's line.
    if ((code & 0xFFFF) == kBusy) Print("timeout accessing module\n");
    if (!Failed(code)) return true;
    // The arguments fill the leading placeholders of the format; its last %s is left for the
    // driver's error text.
    ReportDriverError(code, format, args...);
    return false;
  }

  // Opens a CAN record of the module's driver; a handle still held is closed first.
  DWORD OpenRecord(DWORD* handle, WORD kind, int ch, WORD last) {
    CloseQuietly(handle);
    const bool controller = kind == kKindController;
    // The identifier goes in as low word, then high word: 0x42 becomes 0x42 and 0. Only controller
    // records leave it out, so transceiver records carry it too.
    const WORD words[8] = {kind,
                           static_cast<WORD>(controller ? 100 : 0),
                           static_cast<WORD>(controller ? 100 : 0),
                           static_cast<WORD>(ch),
                           static_cast<WORD>(controller ? 0 : kIdentifier & 0xFFFF),
                           static_cast<WORD>(controller ? 0 : kIdentifier >> 16),
                           0,
                           last};
    return OpenWords(moduleDevice, words, 8, handle);
  }
  bool OpenController(int ch, const char* format) {
    return Can([&] { return OpenRecord(&hCHcanctrl[ch], kKindController, ch, 0); }, format);
  }
  template <class... A>
  bool OpenObject(int ch, WORD kind, const char* format, A... args) {
    return Can([&] { return OpenRecord(&hCHcan[ch], kind, ch, 1000); }, format, args...);
  }
  // The bus configuration: 5000 ns quanta, segments 16 and 3 (10 kbit/s), 29-bit identifiers,
  // the terminator on or off.
  DWORD WriteConfig(int ch, bool terminator) {
    // One bit is 1 + 16 + 3 = 20 quanta of 5000 ns, that is 100 µs. The whole block is written
    // even when only the terminator changes.
    const WORD words[7] = {5000, 16, 3, 2, 1, static_cast<WORD>(terminator ? 1 : 0), 29};
    BYTE block[14];
    for (int i = 0; i < 7; ++i) {
      // Low byte first: 5000 is 0x1388 and goes out as 0x88, 0x13.
      block[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
      block[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
    }
    DWORD length = sizeof block;
    return orb_write_channel_block(hCHcanctrl[ch], &length, block);
  }
  template <class... A>
  bool Configure(int ch, bool terminator, const char* format, A... args) {
    return Can([&] { return WriteConfig(ch, terminator); }, format, args...);
  }
  template <class... A>
  bool Control(int ch, DWORD command, const char* format, A... args) {
    return Can([&] { return orb_channel_control(hCHcanctrl[ch], command, 0, nullptr); }, format, args...);
  }

  // Three conversions, the third kept (its failure reported); false when it failed.
  bool ReadThird(INT32* value) {
    // The codes of the first two conversions are dropped. On failure *value stays untouched, so a
    // caller that ignores the result must set it beforehand.
    INT32 v = 0;
    orb_read_channel_long(hCHadc, &v);
    orb_read_channel_long(hCHadc, &v);
    DWORD code = orb_read_channel_long(hCHadc, &v);
    if (Failed(code)) {
      ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
      return false;
    }
    *value = v;
    return true;
  }
  // A relay list written three times; only the third result counts.
  bool WriteThrice(const std::vector<WORD>& relays) {
    WriteRelays(relays, nullptr);
    WriteRelays(relays, nullptr);
    return WriteRelays(relays);
  }
  DWORD WriteDacsThrice(INT32 dac1) {
    WriteAdapterDacs(dac1, 0);
    WriteAdapterDacs(dac1, 0);
    return WriteAdapterDacs(dac1, 0);
  }
};

// A current in milliamperes between a reading and the zero.
double Current(const Tf04State& s, INT32 reading, INT32 zero) {
  return s.Milliamps(std::abs(reading - zero), false);
}

// Drives each ground pin from DAC1 with its partner on RGND and wants at least ten times the leak
// current; between the planes it allows no more than the leak itself. With a leak of 0.8 mA, a pin
// needs 8 mA and the planes may pass 0.8 mA.
void GroundPins(Tf04State& s) {
  s.BeginSection("testing connection of GND pins...");
  s.OpenAdapterAdc(9, 100);
  s.WriteRelays({});
  s.SetAdapterDacs(0, 0);
  Sleep(100);
  // Taken with the DACs at 0 and no relay closed; the pin readings below are judged by their
  // distance from it.
  INT32 zero = 0;
  s.ReadThird(&zero);
  s.SetAdapterDacs(5000000, 0);
  for (size_t i = 0; i < std::size(kGroundPins); ++i) {
    s.CheckAbortRequest();
    s.WriteThrice(s.RouteSet({{chk::PinName(kGroundPins[i]), "DAC1"}, {chk::PinName(kGroundPartners[i]), "RGND"}}));
    // Stands in when the read below fails, so that the comparison still has a value.
    INT32 r = s.lastAdc;
    s.ReadThird(&r);
    if (10 * s.leak() > Current(s, r, zero)) s.Fail("A%d does not seem to have connection to GND\n", kGroundPins[i]);
  }
  // The two channels' ground planes: DAC1 on channel 1's, channel 0's to ground.
  s.WriteRelays({});
  // The zero is measured afresh for the planes, which needs DAC1 back at 0 and the pin routes open
  // first.
  s.SetAdapterDacs(0, 0);
  Sleep(100);
  s.ReadThird(&zero);
  s.SetAdapterDacs(5000000, 0);
  s.WriteThrice(s.RouteSet({{"A1", "RGND"}, {"A11", "DAC1"}}));
  // A failed read leaves the zero here, so the current is 0 and no plane fault is added to the
  // driver's line.
  INT32 r = zero;
  s.ReadThird(&r);
  const double current = Current(s, r, zero);
  if (current > s.leak()) s.Fail("current flow between GND planes detected (%0.2fmA)\n", current);
  s.SetAdapterDacs(0, 0);
  s.EndSection();
}

void CheckCanPowerPins(Tf04State& s) {
  s.BeginSection("testing 5V pins...");
  s.CloseAdc();
  // The DAC stays closed from here until CheckTermination opens it again; the sections between do
  // not drive it.
  s.CloseQuietly(&s.hCHdac);
  const double t = s.tolerance();
  for (const FiveVoltPin& f : kFiveVoltPins) {
    s.CheckAbortRequest();
    std::vector<WORD> relays = s.RouteSet({{chk::PinName(f.pin), "INA"}, {chk::PinName(f.ground), "RGND"}});
    s.OpenAdapterAdc(s.InaSelector(), 100);
    s.WriteRelays(relays);
    const double v = s.ReadAdc() * 1e-6;
    // The tolerance is a fraction of 5 V: 0.05 accepts 4.75 V to 5.25 V, both ends included.
    if (v < 5 * (1 - t) || v > 5 * (1 + t)) s.Fail("A%d does not deliver 5V (%fV)\n", f.pin, v);
    s.CloseAdc();
  }
  s.CloseAdc();
  s.WriteRelays({});
  s.EndSection();
}

void CheckCanDataPins(Tf04State& s) {
  s.BeginSection("testing data pins...");
  const double t = s.tolerance();
  for (int pin : kDataPins) {
    s.CheckAbortRequest();
    std::vector<WORD> relays = s.RouteSet({{"A1", "RGND"}, {"A11", "RGND"}, {chk::PinName(pin), "INA"}});
    s.OpenAdapterAdc(s.InaSelector(), 100);
    s.WriteRelays(relays);
    const double v = s.ReadAdc() * 1e-6;
    // The pin number gives channel and line: 22 % 20 = 2 is channel 0 and 22 % 10 = 2 is CAN-L,
    // while 33 % 20 = 13 is channel 1 and 33 % 10 = 3 is CAN-H.
    const int ch = pin % 20 > 10 ? 1 : 0;
    const bool low = pin % 10 == 2;  // CAN-L
    if (s.HighSpeed(ch)) {
      if (v > 2.5 * (1 + t) || v < 2.5 * (1 - t)) s.Fail("A%d does not deliver 2.5V (%fV)\n", pin, v);
    } else if (s.FaultTolerant(ch) && low) {
      if (v < 5 * (1 - t) || v > 5 * (1 + t)) s.Fail("A%d does not deliver 5.0V (%fV)\n", pin, v);
    } else if (s.FaultTolerant(ch)) {
      // A fraction of 0 V would leave no margin, so the band is taken from 5 V: a tolerance of
      // 0.05 allows 0.25 V either way.
      if (v > 5 * t || v < -5 * t) s.Fail("A%d does not deliver 0V (%fV)\n", pin, v);
    }
    s.CloseAdc();
  }
  s.EndSection();
}

void CheckCanTransfer(Tf04State& s) {
  s.BeginSection("testing communication...");
  s.ClearError();
  chk::ResetMatrix();
  s.WriteRelays(kSharedBus);
  // Variants 1 and 2 have two channels of the same kind and run with both terminators on; variant
  // 3 and the rest run with them off.
  const bool terminator = s.variant == 1 || s.variant == 2;
  if (s.OpenController(0, "orb_open_channel(hCHcanctrl[0]): %s\n"))
    s.Configure(0, terminator, "orb_write_channel_block(hCHcanctrl[0]): %s\n");
  if (s.OpenController(1, "orb_open_channel(hCHcanctrl[1]): %s\n"))
    s.Configure(1, terminator, "orb_write_channel_block(hCHcanctrl[1]): %s\n");
  s.OpenObject(0, kKindTransmit, "orb_open_channel(hCHcan[0]): %s\n");
  s.Control(0, kCmdStart, "orb_channel_control(hCHcanctrl[0],CMD_START,0,NULL): %s\n");
  Sleep(100);
  // Zeroed so that a frame that never arrives shows up as eight wrong bytes, not as stray memory.
  BYTE received[8] = {};
  Sleep(100);
  // The receiver is opened and started before the frame is written, because a CAN sender needs
  // another node on the bus to acknowledge it.
  s.OpenObject(1, kKindReceive, "orb_open_channel(hCHcan[1]): %s\n");
  s.Control(1, kCmdStart, "orb_channel_control(hCHcanctrl[1],CMD_START,0,NULL): %s\n");
  Sleep(100);
  s.Can(
      [&] {
        // Copy and length are made anew in each attempt, so a repeat after busy starts from the
        // same values.
        BYTE frame[8];
        std::copy(std::begin(kFrame), std::end(kFrame), frame);
        DWORD length = sizeof frame;
        return orb_write_channel_block(s.hCHcan[0], &length, frame);
      },
      "orb_write_channel_block(hCHcan[0]): %s\n");
  // Ample for the frame: 29 identifier bits and 8 data bytes make about 128 bits before stuffing,
  // some 13 ms at 10 kbit/s.
  Sleep(500);
  s.Can(
      [&] {
        DWORD length = sizeof received;
        return orb_read_channel_block(s.hCHcan[1], &length, received);
      },
      "orb_read_channel_block(hCHcan[1]): %s\n");
  // Runs even when the write or the read failed, and counts one error for each differing byte.
  for (size_t i = 0; i < 8; ++i)
    if (received[i] != kFrame[i])
      s.Fail("communication error (TMT=%x/RCV=%x)\n", static_cast<unsigned>(kFrame[i]), static_cast<unsigned>(received[i]));
  s.Control(0, kCmdStop, "orb_channel_control(hCHcanctrl[0],CMD_STOP,0,NULL): %s\n");
  Sleep(100);
  s.Control(1, kCmdStop, "orb_channel_control(hCHcanctrl[1],CMD_STOP,0,NULL): %s\n");
  Sleep(100);
  // Replaces the transmit object on channel 0 by a receive object and cycles the controller once;
  // both controllers end up stopped but still open for the sections that follow.
  s.OpenObject(0, kKindReceive, "orb_open_channel(hCHcan[0]): %s\n");
  s.Control(0, kCmdStart, "orb_channel_control(hCHcanctrl[0],CMD_START,0,NULL): %s\n");
  Sleep(100);
  s.Control(0, kCmdStop, "orb_channel_control(hCHcanctrl[0],CMD_STOP,0,NULL): %s\n");
  Sleep(100);
  s.EndSection();
}

void CheckCanTransceiver(Tf04State& s) {
  s.BeginSection("testing transceiver...");
  s.WriteRelays({});
  for (int ch = 0; ch < 2; ++ch) {
    // Both controllers are stopped and their terminators switched off before the transceiver
    // records take over the hCHcan handles.
    s.Control(ch, kCmdStop, "orb_channel_control(hCHcanctrl[%d],CMD_STOP,0,NULL): %s\n", ch);
    s.Configure(ch, false, "orb_write_channel_block(hCHcanctrl[%d]): %s\n", ch);
  }
  for (int ch = 0; ch < 2; ++ch) s.OpenObject(ch, kKindTransceiver, "orb_open_channel(hCHcan[%d]): %s\n", ch);
  const int lines = s.variant == 1 ? 2 : 1;
  for (int ch = 0; ch < lines; ++ch) {
    s.CheckAbortRequest();
    // Bit 0 is the opposite of the 1 expected, so a failed read is reported as RX=0 and cannot
    // pass.
    BYTE rx = 0xFE;
    s.Can([&] { return orb_write_channel_uchar(s.hCHcan[ch], 1); }, "orb_write_channel_uchar(hCHcan[%d],%x): %s\n", ch,
          1u);
    Sleep(500);
    s.Can([&] { return orb_read_channel_uchar(s.hCHcan[ch], &rx); }, "orb_read_channel_uchar(hCHcan[%d],%p): %s\n", ch,
          static_cast<void*>(&rx));
    if (rx != 1) s.Fail("transeiver error (RX=%d, TX=%d)\n", rx & 1, 1);
    // Preset the other way round for the 0 expected: a failed read shows RX=1.
    rx = 0xFF;
    s.Can([&] { return orb_write_channel_uchar(s.hCHcan[ch], 0); }, "orb_write_channel_uchar(hCHcan[%d],%x): %s\n", ch,
          0u);
    Sleep(500);
    s.Can([&] { return orb_read_channel_uchar(s.hCHcan[ch], &rx); }, "orb_read_channel_uchar(hCHcan[%d],%p): %s\n", ch,
          static_cast<void*>(&rx));
    if (rx != 0) s.Fail("transceiver error on channel %d (RX=%d, TX=%d)\n", ch, rx & 1, 0);
  }
  s.EndSection();
}

// One channel's terminator; false when a driver failure ended the step.
bool TerminationPass(Tf04State& s, int ch) {
  // Adds an error to the total beyond the line already reported, and ends the step.
  auto counted = [&] {
    s.CountError();
    return false;
  };
  s.CheckAbortRequest();
  if (!s.Configure(ch, false, "orb_write_channel_block(hCHcanctrl[%d]): %s\n", ch)) return counted();
  // Off and then on, so that the first reading has the terminator freshly switched on whatever the
  // sections before left.
  if (!s.Configure(ch, true, "(%d)orb_write_channel_block(hCHcanctrl[%d]): %s\n", 2076, ch)) return counted();
  // DAC1 goes to 0 before the ADC is reopened and the relays change; only the high-speed branch
  // raises it again.
  if (DWORD code = s.WriteDacsThrice(0); Failed(code)) {
    s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
    return counted();
  }
  const bool voltage = s.FaultTolerant(ch);
  s.CloseAdc();
  if (!s.OpenAdapterAdc(voltage ? 11 : 9, 300)) return counted();
  chk::ResetMatrix();
  double minimum = 0, maximum = 0;
  bool judged = true;
  if (voltage) {
    // The letter is in the low byte and the number in the high byte: B4 is 0x0442 and counts as
    // older, A5 is newer by its number and C1 by its letter.
    const int letter = s.version & 0xFF, number = s.version >> 8;
    const bool newer = letter > 'B' || number > 4;
    // These are multiples of the leak value, not volts: with 0.8 the older modules must show 0.16
    // V to 0.8 V, the newer ones 0.8 V to 1.6 V.
    minimum = newer ? 1.0 : 0.2;
    maximum = newer ? 2.0 : 1.0;
  } else if (s.HighSpeed(ch)) {
    minimum = 1.5;
    maximum = 7.2;
    if (DWORD code = s.WriteDacsThrice(2500000); Failed(code)) {
      s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
      return false;
    }
  } else {
    judged = false;  // variant 0 and beyond 3: measured at 0 V, not judged
  }
  if (!s.WriteThrice(voltage ? kVoltageRelays[ch] : kCurrentRelays[ch])) return counted();
  INT32 on = 0, off = 0;
  if (!s.ReadThird(&on)) return false;
  // Nothing but the terminator may change between the two readings, as their difference is taken
  // as its effect.
  if (!s.Configure(ch, false, "orb_write_channel_block(hCHcanctrl[%d]): %s\n", ch)) return counted();
  if (!s.ReadThird(&off)) return counted();
  if (!judged) return true;
  // Converted to double before subtracting, so two far-apart INT32 readings cannot overflow; an
  // offset common to both drops out.
  const double d = std::abs(static_cast<double>(off) - on);
  const double lower = minimum * s.leak(), upper = maximum * s.leak();
  if (voltage) {
    const double v = d * 1e-6;
    if (v < lower) s.Fail("voltage difference (Rbus=on/Rbus=off) is too low on ch. %d (%0.3fV|%0.3fV)\n", ch, v, lower);
    if (v > upper) s.Fail("voltage difference (Rbus=on/Rbus=off) is too high on ch. %d (%0.3fV|%0.3fV)\n", ch, v, upper);
  } else {
    // Microvolts to volts, divided by the resistance, then to milliamperes: 20000 over 10 ohms is
    // 2 mA, inside the 1.2 mA to 5.76 mA that a leak of 0.8 gives.
    const double i = d * 1e-6 / s.GroundResistance * 1000;
    if (i < lower) s.Fail("current difference (Rbus=on/Rbus=off) is too low on ch. %d (%0.3fmA|%0.3fmA)\n", ch, i, lower);
    if (i > upper) s.Fail("current difference (Rbus=on/Rbus=off) is too high on ch. %d (%0.3fmA|%0.3fmA)\n", ch, i, upper);
  }
  // Also true after a limit was missed, so the other channel is still measured.
  return true;
}

void CheckTermination(Tf04State& s) {
  s.BeginSection("testing termination resistors...");
  s.CloseQuietly(&s.hCHdac);  // still open from the set-up in an MDD-TEST run
  if (DWORD code = chk::ProcedureState::OpenWords(s.adapterDevice, chk::kAdapterDacChannel.words, 10, &s.hCHdac);
      Failed(code)) {
    s.ReportDriverError(code, "orb_open_channel(hCHdac): %s\n");
    s.CountError();
  } else {
    // The pass runs in the loop condition, so a driver failure on channel 0 skips channel 1.
    for (int ch = 0; ch < 2 && TerminationPass(s, ch); ++ch) {
    }
  }
  s.EndSection();
}

const chk::FrameSetup kSetup = {
    "tf04.tst", kKeys, std::size(kKeys), kModuleDriver, "T-F04  MDD: version %s; built %s\n",
};

}  // namespace

DWORD TestTF04Module(TestParams* p) {
  Tf04State s(p);
  return chk::RunProcedure(s, kSetup, [&] {
    // An MDD-TEST run leaves out the three pin sections but keeps the transfer, on whose
    // controllers the rest depends.
    if (!(p->flags & chk::kFlagMddTest)) {
      GroundPins(s);
      CheckCanPowerPins(s);
      CheckCanDataPins(s);
    }
    CheckCanTransfer(s);
    // Variant 2 has only fault-tolerant channels; its controllers go from the transfer straight to
    // the terminators.
    if (s.variant != 2) CheckCanTransceiver(s);
    CheckTermination(s);
  });
}

}  // namespace canb
