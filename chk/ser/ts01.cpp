// The T-S01 test: ground and supply pins, the signal pins' leakage and voltage limiters,
// the RTS outputs' two levels and a single-byte echo on each channel through the adapter's
// loop-back relays. The module's transmit drivers are switched by bit 15 of its register
// word at the port base + 4, reached through the board's CPU connection.
#include <array>
#include <vector>

#include "chk/procedure.h"
#include "orbw32.h"
#include "procedures.h"
#include "win32/sync.h"

namespace ser {
namespace {

// Only the low 16 bits of a driver code decide: 0x00010000 counts as success, 0x00010404 as a
// failure.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The order fixes the indexes of tst that the accessors of Ts01State read, so a key inserted in
// the middle would shift the limits behind it.
constexpr chk::TstKey kKeys[] = {
    {"Leak", 0.1}, {"DINCurrent", 0.1}, {"DOUTCurrent", 0.1}, {"VccVoltage", 0.1}, {"VccTolerance", 0.01}};
constexpr WORD kModuleDriver = 0x81FD;
constexpr WORD kDriversOn = 0x8000;
constexpr DWORD kRts = 122, kRtsLow = 8, kRtsHigh = 4;
// The record is kept as bytes and not as a struct because a 32-bit field starts at offset 10,
// which is not a multiple of four.
constexpr size_t kRecordSize = 57;

// One row for each channel, indexed by channel number; the rows differ in length because some
// loops need one relay and others two.
const std::vector<WORD> kLoopRelays[8] = {{80, 48}, {14}, {138, 139}, {131, 132}, {477, 445}, {385}, {276, 278}, {281, 283}};

// Pins of channel k: Vcc 5k+1, RxD 5k+2, RTS 5k+3, TxD 5k+4, ground 5k+5.
int ChannelPin(int k, int offset) { return 5 * k + offset; }

// One handle, rcCOM, serves all eight channels in turn, so each must be closed before the next is
// opened. The constructor registers its address with AddModuleChannel. The record must be built by
// BuildRecord before the first OpenChannel, and ReadPortBase must have succeeded before
// SwitchDrivers has any effect.
struct Ts01State : chk::ProcedureState {
  explicit Ts01State(TestParams* p) : ProcedureState(p) { AddModuleChannel(&rcCOM); }
  DWORD rcCOM = 0;
  bool portBaseKnown = false;
  std::array<BYTE, kRecordSize> record{};

  double leak() const { return tst[0]; }
  double inputCurrent() const { return tst[1]; }
  double outputCurrent() const { return tst[2]; }
  double vccVolts() const { return tst[3]; }
  double vccTolerance() const { return tst[4]; }

  // Stores the low byte first whatever the alignment of the offset: 0x0802 becomes the bytes 02
  // 08.
  void Put16(size_t at, WORD v) {
    record[at] = static_cast<BYTE>(v & 0xFF);
    record[at + 1] = static_cast<BYTE>(v >> 8);
  }
  void Put32(size_t at, DWORD v) {
    for (size_t i = 0; i < 4; ++i) record[at + i] = static_cast<BYTE>(v >> (8 * i));
  }
  // Leaves bytes 6 to 9 at zero; OpenChannel writes the channel number there. CheckRtsLevels calls
  // this once, and CheckSerialEcho reuses the same record.
  void BuildRecord() {
    record.fill(0);
    Put16(0, 1);
    Put16(2, 0x0802);
    Put16(4, 7);
    Put32(10, 1);
    Put16(14, 1);
    Put16(16, 1);
    Put16(18, 1);
    Put32(20, 9600);
    Put16(24, 8);
    Put16(26, 1);
    Put16(28, 2);
  }
  // Opens rcCOM on channel ch; false (reported, result 6) when it failed.
  bool OpenChannel(int ch) {
    Put16(6, static_cast<WORD>(ch));
    Put16(8, static_cast<WORD>(ch));
    DWORD code = orb_open_channel(moduleDevice, kRecordSize, record.data(), nullptr, nullptr, &rcCOM);
    if (!Failed(code)) return true;
    // Cleared so that no later step works with a value left behind by the failed call.
    rcCOM = 0;
    ReportDriverError(code, "orb_open_channel(rcCOM): %s\n");
    return false;
  }

  // The module's base, read after the ADC offset; unknown after a failure.
  void ReadPortBase() {
    PortBase = 0;
    DWORD code = orb_read_port(board, adapterSlot, ModuleLayer(), 66, 4, 2, &PortBase);
    portBaseKnown = !Failed(code);
    if (portBaseKnown) return;
    ReportDriverError(code, "orb_read_port(): %s\n");
    // Set after the report, so this result stands even if the report sets one of its own.
    RunningResult = chk::kResultEeprom;
  }
  // Bit 15 of the module's register word, read, changed and written back. With the base
  // unknown the word is not touched: the address would be the CPU's own I/O, not the module's.
  void SwitchDrivers(bool on) {
    if (!portBaseKnown) return;
    const DWORD address = PortBase + 4;
    WORD word = 0;
    // A failed read returns before the write; otherwise a word made from zero would overwrite the
    // other 15 bits.
    if (DWORD code = orb_read_io_word(boardHandle, address, &word); Failed(code)) {
      ReportDriverError(code, "orb_read_io_word(): %s\n");
      RunningResult = chk::kResultEeprom;
      return;
    }
    // Only bit 15 changes: 0x0123 becomes 0x8123 for on, and 0x8123 becomes 0x0123 for off.
    word = on ? static_cast<WORD>(word | kDriversOn) : static_cast<WORD>(word & ~kDriversOn);
    if (DWORD code = orb_write_io_word(boardHandle, address, word); Failed(code)) {
      ReportDriverError(code, "orb_write_io_word(): %s\n");
      RunningResult = chk::kResultEeprom;
    }
  }
  double Current() { return Milliamps(ReadAdc(), true); }
};

// The pins are ChannelPin(k, 5) for k from 0 to 7. The ADC is closed afterwards because VccPins
// opens it anew with another selector for each pin.
void GroundPins(Ts01State& s) {
  s.GroundPinCheck("testing connection of GND pins...", {5, 10, 15, 20, 25, 30, 35, 40}, s.leak(), 100, true);
  s.CloseAdc();
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
}

// Channel k's supply is on pin 5k+1, so channel 3 is reported as A16. A failure to open or close
// the ADC ends the loop, but the closing steps below it still run.
void VccPins(Ts01State& s) {
  s.BeginSection("testing Vcc pins...");
  const double nominal = s.vccVolts(), t = s.vccTolerance();
  for (int k = 0; k < 8; ++k) {
    const int pin = ChannelPin(k, 1);
    s.CheckAbortRequest();
    s.WriteRelays(s.RouteSet({{chk::PinName(pin), "INA"}}));
    if (!s.OpenAdapterAdc(s.InaSelector(), 100)) break;
    // The reading is in microvolts: 4500000 above the offset gives 4.5 V.
    const double v = (static_cast<double>(s.ReadAdc()) - s.AdcOffset) * 1e-6;
    // The tolerance is a fraction of the nominal value, and the limits themselves pass. With 5 V
    // and 0.05 the range is 4.75 to 5.25 V, so 4.5 V fails.
    if (v < nominal - nominal * t || v > nominal + nominal * t) s.Fail("Vcc at pin A%d out of tolerance (%0.3fV)\n", pin, v);
    if (DWORD code = orb_close_channel(&s.hCHadc); Failed(code)) {
      s.hCHadc = 0;
      s.ReportDriverError(code, "orb_close_channel(hCHadc): %s\n");
      break;
    }
    // Cleared here as on the failure path, so that the handle just closed is not kept for the
    // CloseAdc after the loop.
    s.hCHadc = 0;
  }
  s.CloseAdc();
  s.WriteRelays({});
  s.EndSection();
}

// Measures each pin twice over the same route. At 5 V the current must stay within the group's
// limit, which finds leaks; at 8 V the voltage limiter must conduct, so too little current is the
// fault.
void CheckLimiterPins(Ts01State& s) {
  s.BeginSection("testing I/O pins for leaks...");
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(5000000, 0);
  struct Group {
    int offset;
    double limit;
    const char* name;
  } const groups[] = {{2, s.inputCurrent(), "RxD"}, {3, s.outputCurrent(), "RTS"}, {4, s.outputCurrent(), "TxD"}};
  // Declared outside both loops, so the extra reading happens once in the section and not once for
  // each group.
  bool first = true;
  for (const Group& g : groups) {
    for (int k = 0; k < 8; ++k) {
      const int pin = ChannelPin(k, g.offset);
      s.CheckAbortRequest();
      const std::vector<WORD> relays = s.RouteSet({{chk::PinName(pin), "DAC1"}});
      const double n = static_cast<double>(relays.size());
      s.WriteRelays(relays);
      if (first) s.ReadAdc();  // the very first reading after the routes is made twice
      first = false;
      double current = s.Current();
      if (current > g.limit) s.Fail("current at A%d (%s) too high (%0.3fmA)\n", pin, g.name, current);
      s.SetAdapterDacs(8000000, 0);
      current = s.Current();
      // The minimum falls with the number of relays in the route. With a limit of 1 mA it is 0.5
      // mA over one relay and 0.25 mA over two, so 0.4 mA fails the first and passes the second.
      if (current < g.limit / (2 * n))
        s.Fail("current at A%d (%s) too low (%0.3fmA) -> voltage limiter not working\n", pin, g.name, current);
      // Back to 5 V before the next pin is routed, since its first measurement is judged at that
      // level.
      s.SetAdapterDacs(5000000, 0);
    }
  }
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.CloseAdc();
  s.EndSection();
}

// The DAC stays at 5 V while RTS is switched. On the low level the pin may draw no more than the
// leak limit; on the high level it must draw at least half the output current. Channel 1 is
// measured at pin A8.
void CheckRtsLevels(Ts01State& s) {
  s.BeginSection("testing RTS pins...");
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(5000000, 0);
  s.BuildRecord();
  for (int ch = 0; ch < 8; ++ch) {
    s.CheckAbortRequest();
    if (!s.OpenChannel(ch)) break;
    const int pin = ChannelPin(ch, 3);
    s.WriteRelays(s.RouteSet({{chk::PinName(pin), "DAC1"}}));
    s.SwitchDrivers(false);
    DWORD level = kRtsLow;
    orb_channel_control(s.rcCOM, kRts, 4, &level);
    double current = s.Current();
    if (current > s.leak()) s.Fail("current at A%d on Lo level too high (%0.3fmA)\n", pin, current);
    level = kRtsHigh;
    orb_channel_control(s.rcCOM, kRts, 4, &level);
    current = s.Current();
    if (current < s.outputCurrent() * 0.5) s.Fail("current at A%d on Hi level too low (%0.3fmA)\n", pin, current);
    s.CloseQuietly(&s.rcCOM);
  }
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.CloseAdc();
  s.CloseQuietly(&s.rcCOM);
  s.EndSection();
}

// One byte out and back; false when the sequence ends (no echo or a wrong one).
bool Echo(Ts01State& s, int ch, BYTE sent) {
  // The length goes in as the number of bytes wanted and comes back as the number moved, so it is
  // set to 1 again before every read.
  DWORD length = 1;
  if (DWORD code = orb_write_channel_block(s.rcCOM, &length, &sent); Failed(code))
    s.ReportDriverError(code, "orb_write_channel_block(hCHcom): %s\n");
  Sleep(10);
  BYTE received = 0;
  bool arrived = false;
  // Up to 100 reads with 10 ms between them, so a silent channel is given up after about one
  // second.
  for (int i = 0; i < 100 && !arrived; ++i) {
    length = 1;
    if (DWORD code = orb_read_channel_block(s.rcCOM, &length, &received); Failed(code)) {
      s.ReportDriverError(code, "orb_read_channel_block(hCHcom): %s\n");
      // A failed read counts as nothing received, so the loop tries again instead of judging a
      // byte that never came.
      length = 0;
    }
    arrived = length > 0;
    if (!arrived) Sleep(10);
  }
  if (!arrived) {
    s.Print("Ch. %d: communication error (RCV timeout)\n", ch);
    s.CountError();
    return false;
  }
  if (received != sent) {
    s.Fail("Ch. %d: communication error (TMT=%x - RCV=%x)\n", ch, static_cast<unsigned>(sent), static_cast<unsigned>(received));
    return false;
  }
  return true;
}

// Sends ten times 0x55, ten times 0xAA and then 0xCB to 0xD4. A bad echo ends only its own
// sequence, so a dead channel gives three errors and eight dead channels give 24.
void CheckSerialEcho(Ts01State& s) {
  s.BeginSection("testing communication...");
  for (int ch = 0; ch < 8; ++ch) {
    s.CheckAbortRequest();
    if (!s.OpenChannel(ch)) break;
    s.SwitchDrivers(true);
    s.WriteRelays(kLoopRelays[ch]);
    for (int sequence = 0; sequence < 3; ++sequence)
      for (int i = 0; i < 10; ++i) {
        const BYTE byte = sequence == 0 ? 0x55 : sequence == 1 ? 0xAA : static_cast<BYTE>(0xCB + i);
        if (!Echo(s, ch, byte)) break;
      }
    s.CloseQuietly(&s.rcCOM);
  }
  s.CloseQuietly(&s.rcCOM);
  s.WriteRelays({});
  // Comes after the relays have opened, and leaves the module with its drivers off, as the run
  // began.
  s.SwitchDrivers(false);
  s.EndSection();
}

// The lambda lets one more field be set while kSetup stays const. VccPins subtracts the offset
// requested here.
const chk::FrameSetup kSetup = [] {
  chk::FrameSetup f{"ts01.tst", kKeys, std::size(kKeys), kModuleDriver, "T-S01 MDD: version %s; built %s\n"};
  f.readAdcOffset = true;
  return f;
}();

}  // namespace

// The port base must be read before the first SwitchDrivers, which puts the drivers off before the
// pins are measured. CheckRtsLevels has to precede CheckSerialEcho, which uses the record it
// built.
DWORD TestTS01Module(TestParams* p) {
  Ts01State s(p);
  return chk::RunProcedure(s, kSetup, [&] {
    s.ReadPortBase();
    s.SwitchDrivers(false);
    GroundPins(s);
    VccPins(s);
    CheckLimiterPins(s);
    CheckRtsLevels(s);
    CheckSerialEcho(s);
  });
}

}  // namespace ser
