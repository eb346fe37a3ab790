// The T-S03 test: the module's register window, then its ground pins, current sources, input
// pins for leaks, output pins for their drive, the status bits of its input pins and the
// levels of its modem outputs through the adapter; then bytes between its two ESCC channels
// wired as a null-modem cable through the relay matrix, in RS232 and (T-S03/U) RS422, and
// the receive interrupts of channel B.
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "chk/matrix.h"
#include "chk/procedure.h"
#include "orbw32.h"
#include "ts03.h"
#include "win32/sync.h"

namespace ts03 {
namespace {

// Carries one Ts03State through the procedure: window base, channel handles, limits and expected
// status words pass from step to step in it. SetUpWindow has to come first, because raw register
// accesses add PortBase. The pin tests work with raw register words and the adapter's DACs and
// ADC; the communication tests mostly use driver channels, and Rs422 and Interrupts reuse the
// register channels opened by Rs232. A wrong level or byte is reported with Fail and the run goes
// on, whereas a failed port call in the window set-up throws. Driver codes count as failures by
// their low 16 bits alone.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The position of a key is its index in tst, which the limit accessors of Ts03State use:
// DINCurrent is tst[0] and CurrentSource tst[4]. Reordering the keys means changing the accessors
// too.
constexpr chk::TstKey kKeys[] = {
    {"DINCurrent", 0.1}, {"DOUTCurrent", 0.1}, {"LevelTrue"}, {"LevelFalse"}, {"CurrentSource", 0.1}};
constexpr WORD kModuleDriver = 0x8054;
constexpr DWORD kResultNoWindow = 15;  // the register window could not be set up

// Register offsets of channel A; channel B's are 0x40 above.
constexpr DWORD kControl = 0x02, kStatus = 0x04, kAux = 0x08, kDcdStatus = 0x20, kModemOut = 0x2A, kPointer = 0x3E;
constexpr DWORD kChannelB = 0x40;
// All three contain bit 11 (0x800), the bit DriversOn sets; 0x890 adds bits 7 and 4, and 0x8F0
// adds bits 7 to 4.
constexpr WORD kDriversOn = 0x800, kStatusPins = 0x890, kCtsPins = 0x8F0;

// Pins stand in pairs, channel A's first and channel B's ten higher, as in A1 and A11.
constexpr int kDinPins[] = {1, 11, 2, 12, 3, 13, 6, 16, 8, 18};
constexpr int kDoutPins[] = {4, 14, 5, 15, 7, 17};

// What the status word reads in the DIN test.
struct StatusExpectation {
  // These are whole words, compared for equality, so an unexpected change in another bit fails the
  // check as well.
  WORD allLo, dsrHi, riHi, clkioHi, ctsLo, ctsHi;
};
// Here bits 1 and 2 rest at 1 and fall when driven: 7 becomes 3 with Ri Hi and 5 with CLKio Hi. In
// the normal row they rest at 0 and rise, so 1 becomes 5 and 3. DSR Hi clears bit 0 in both rows.
constexpr StatusExpectation kInvertedStatus = {7, 6, 3, 5, 7, 1};  // production state "A3xooo"
constexpr StatusExpectation kNormalStatus = {1, 0, 5, 3, 1, 7};

// The ESCC's set-ups: (write register, value) in this order.
struct RegisterValue {
  int reg;
  BYTE value;
};
// The two set-ups differ only in register 11 and in their last entry, register 5 here and register
// 3 for the receiver. Neither list writes the other's last register, so a channel that changes
// role is not reset there.
const std::vector<RegisterValue> kTransmitter = {{4, 0x04},  {10, 0x00}, {11, 0x52}, {12, 0xC0},
                                                 {13, 0x00}, {14, 0x03}, {15, 0x00}, {5, 0x68}};
const std::vector<RegisterValue> kReceiver = {{4, 0x04},  {10, 0x00}, {11, 0x56}, {12, 0xC0},
                                              {13, 0x00}, {14, 0x03}, {15, 0x00}, {3, 0xC1}};
// Wraps the plain receiver set-up: register 1 is written ahead of it, and registers 9 and 0 follow
// once the receiver is configured.
std::vector<RegisterValue> InterruptReceiver() {
  std::vector<RegisterValue> r = {{1, 0x10}};
  r.insert(r.end(), kReceiver.begin(), kReceiver.end());
  r.push_back({9, 0x08});
  r.push_back({0, 0x38});
  return r;
}

// Channel A to channel B as a null-modem cable: RS232 (CTS-RTS, TxD-RxD both ways) and
// RS422 (both pairs, and A16-A10 through K2_3).
const std::vector<WORD> kRs232Relays = {26, 38, 57, 69};
const std::vector<WORD> kRs422Relays = {6, 23, 44, 59, 68, 90, 101, 121, 125};

constexpr WORD kLineKind = 0x401, kRegisterKind = 0xA02, kInterruptKind = 0xB01;
constexpr WORD kRs232 = 1, kRs422 = 2;
constexpr DWORD kCmdStart = 166, kCmdRun = 191;
constexpr int kInterruptBytes = 100;

// At file scope because the callback ignores its arguments and so has no way to reach the state;
// atomic so that it may count on another thread while Interrupts sends and sleeps.
std::atomic<uint16_t> InterruptCount{0};
void CALLBACK InterruptCountCallback(DWORD, void*, DWORD, void*) { InterruptCount.fetch_add(1); }

// Even positions give 0xAA and odd ones 0x55, so the first byte is 0xAA and neighbouring bytes are
// complements.
std::vector<BYTE> Alternating(int n) {
  std::vector<BYTE> out;
  for (int i = 0; i < n; ++i) out.push_back(i % 2 ? 0x55 : 0xAA);
  return out;
}
const std::vector<BYTE> kWalkingOne = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

struct Ts03State : chk::ProcedureState {
  // Hands the base the address of each module channel handle: 2 lines, 64 register channels and
  // the interrupt channel, 67 in all. A new handle has to be added here too.
  explicit Ts03State(TestParams* p) : ProcedureState(p), variant(p->variant) {
    for (DWORD& h : hMDDscc) AddModuleChannel(&h);
    for (int r = 0; r < 16; ++r)
      for (DWORD* h : {&hCHcom_rreg[0][r], &hCHcom_rreg[1][r], &hCHcom_wreg[0][r], &hCHcom_wreg[1][r]})
        AddModuleChannel(h);
    AddModuleChannel(&hCHcom_int);
  }
  WORD variant;
  StatusExpectation expect = kNormalStatus;
  DWORD hMDDscc[2] = {0, 0};
  // The first index is the channel (0 for A, 1 for B), the second the ESCC register number; Send
  // and Flush use register 8 for data. A handle of 0 means not open.
  DWORD hCHcom_wreg[2][16] = {};
  DWORD hCHcom_rreg[2][16] = {};
  DWORD hCHcom_int = 0;

  double dinLimit() const { return tst[0]; }   // milliamperes
  double doutLimit() const { return tst[1]; }  // milliamperes
  double levelTrue() const { return tst[2]; }  // microvolts
  double levelFalse() const { return tst[3]; }
  double sourceLimit() const { return tst[4]; }  // milliamperes

  // The module's registers in the board's I/O space; writes are not examined.
  void Write(DWORD offset, WORD value) { orb_write_io_word(boardHandle, PortBase + offset, value); }
  // False (reported) when the read failed.
  bool Read(DWORD offset, WORD* value) {
    DWORD code = orb_read_io_word(boardHandle, PortBase + offset, value);
    if (!Failed(code)) return true;
    ReportDriverError(code, "orb_read_io_word(): %s\n");
    return false;
  }
  void WriteBoth(DWORD offset, WORD value) {
    Write(offset, value);
    Write(offset + kChannelB, value);
  }
  // Connections set without a conversion.
  void Connect(chk::ConnectionSet set) { WriteRelays(RouteSet(set)); }

  // A module channel of the 34-word descriptor with words 0 to 11 as given.
  DWORD Open(DWORD* handle, std::initializer_list<WORD> words, OrbChannelCallback callback = nullptr) {
    // Words that are not given stay 0. The list may hold at most 34 words.
    WORD desc[34] = {};
    size_t i = 0;
    for (WORD w : words) desc[i++] = w;
    DWORD code = orb_open_channel(moduleDevice, sizeof desc, desc, callback, nullptr, handle);
    // A failed open leaves 0 in the handle, so no stale value looks like an open channel;
    // reporting the code is left to the caller.
    if (Failed(code)) *handle = 0;
    return code;
  }
};

// ---- The register window ----

// Enables the module's window at its slot's base, or takes over one already enabled. A
// failed port call ends the procedure with 15, the adapter's channels closed.
void SetUpWindow(Ts03State& s) {
  const WORD layer = s.ModuleLayer();
  // Throws and so never returns, which is why the steps below carry on without testing for failure
  // again.
  auto fail = [&](DWORD code, const char* call) {
    s.ReportDriverError(code, call);
    throw chk::ProcedureEnded{kResultNoWindow};
  };
  DWORD enable = 0;
  if (DWORD code = orb_read_port(s.board, s.adapterSlot, layer, 0x40, 4, 2, &enable); Failed(code))
    fail(code, "orb_read_port(): %s\n");
  if (enable & 0xFFFF) {
    // Cleared first, so that a read filling only part of the DWORD leaves no stale upper bits in
    // the base.
    s.PortBase = 0;
    if (DWORD code = orb_read_port(s.board, s.adapterSlot, layer, 0x42, 4, 2, &s.PortBase); Failed(code))
      fail(code, "orb_read_port(): %s\n");
    return;
  }
  // Slot 4 with layer 1 gives (0x40 | 0x05) * 256 = 0x4500.
  s.PortBase = static_cast<DWORD>(((s.adapterSlot * 16) | (s.adapterSlot + layer)) * 256);
  if (DWORD code = orb_write_port(s.board, s.adapterSlot, layer, 0x42, 4, 2, &s.PortBase); Failed(code))
    fail(code, "orb_write_port(): %s\n");
  // The enable is written after the base, so the window never opens at an address that has not
  // been set yet.
  const DWORD one = 1;
  if (DWORD code = orb_write_port(s.board, s.adapterSlot, layer, 0x40, 4, 2, &one); Failed(code))
    fail(code, "orb_write_port(): %s\n");
}

// ---- Pin tests ----

// Each pin alone on DAC1, the current DAC1 drives judged by `check`; then the DACs at 0 V,
// the relays open and hCHadc closed.
template <class F>
void PinCurrents(Ts03State& s, const char* heading, std::initializer_list<int> pins, INT32 dac1, F check) {
  s.BeginSection(heading);
  s.OpenAdapterAdc(9, 100);
  // With dac1 at 0 the DACs are not written, so the caller relies on them being at 0 already.
  // CurrentSources can, because GroundPins ends by setting them to 0.
  if (dac1) s.SetAdapterDacs(dac1, 0);
  for (int pin : pins) {
    s.CheckAbortRequest();
    check(pin, s.Milliamps(s.MeasureConnection({{chk::PinName(pin), "DAC1"}}), true));
  }
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.CloseAdc();
  s.EndSection();
}

// A grounded pin draws current from DAC1, so less than 1.0 mA means an open connection. This limit
// is fixed and does not come from the tolerance file.
void GroundPins(Ts03State& s) {
  PinCurrents(s, "testing connection of GND pins...", {9, 19}, 5000000, [&](int pin, double i) {
    if (i < 1.0) s.Fail("A%d does not seem to have connection to GND\n", pin);
  });
}

// The T-S03/C's current sources, at DAC1's 0 V.
void CurrentSources(Ts03State& s) {
  // The magnitude is judged, since the sign only tells which way the current flows through DAC1. A
  // reading of -2.0 mA counts as 2.0 mA.
  PinCurrents(s, "testing constant current pins...", {25, 35, 29, 39}, 0, [&](int pin, double i) {
    if (std::fabs(i) < s.sourceLimit()) s.Fail("current source at A%d is too low (I=%0.2fmA)\n", pin, std::fabs(i));
  });
}

void DinLeaks(Ts03State& s) {
  s.BeginSection("testing DIN pins for leaks...");
  for (DWORD offset : {kControl, kControl + kChannelB, kAux, kAux + kChannelB}) s.Write(offset, 0);
  s.SetAdapterDacs(3000000, 0);
  // The ADC stays open at the end of this section: DoutLeaks measures with it and closes it, so
  // the two must run in this order.
  s.OpenAdapterAdc(9, 100);
  // Ordered pairs are measured, 10 * 9 = 90 in all, so a leak between A1 and A12 is reported
  // twice, once from each side.
  for (int p : kDinPins)
    for (int q : kDinPins) {
      if (q == p) continue;
      s.CheckAbortRequest();
      const double i = s.Milliamps(s.MeasureConnection({{chk::PinName(p), "DAC1"}, {chk::PinName(q), "DAC2"}}), true);
      if (i > s.dinLimit()) s.Fail("A%d seems to have connection to GND or A%d(I=%0.2fmA)\n", p, q, i);
    }
  s.EndSection();
}

// Works the other way round from DinLeaks: the drivers are on and DAC1 is at 0, so a healthy
// output delivers current and too little of it is the failure. A dead driver therefore fails here
// as well as in DoutPins.
void DoutLeaks(Ts03State& s) {
  s.BeginSection("testing DOUT pins for leaks...");
  s.WriteBoth(kControl, kDriversOn);
  s.SetAdapterDacs(0, 0);
  for (int p : kDoutPins) {
    if (s.variant == 3 && (p == 5 || p == 15)) continue;
    s.CheckAbortRequest();
    // Each pin is measured against the ground of its own channel: A4 against A9, A14 against A19.
    const char* ground = p <= 10 ? "A9" : "A19";
    const double i = s.Milliamps(s.MeasureConnection({{chk::PinName(p), "DAC1"}, {ground, "DAC2"}}), true);
    if (i < s.doutLimit()) s.Fail("A%d seems to have connection to GND (I=%0.2fmA < %0.2fmA)\n", p, i, s.doutLimit());
  }
  s.CloseAdc();
  s.EndSection();
}

// One channel's status pins, DSR, Ri and CLKio (the last on the T-S03/R only).
void StatusPins(Ts03State& s, int channel) {
  // Shifts channel A's pin numbers to channel B's, so 2, 8 and 10 become 12, 18 and 20.
  const int b = 10 * channel;
  const DWORD status = kStatus + kChannelB * channel;
  const char* lo = channel == 0
                       ? "pins for DSR (A2), Ri (A8) and CLKio (A10) are Lo but hardware sees DSR=%d Ri=%d CLKio=%d\n"
                       : "pins for DSR (A12), Ri (A18) and CLKio (A20) are Lo but hardware sees DSR=%d Ri=%d CLKio=%d\n";
  const char* hi = channel == 0 ? "pin A%d is Hi and the rest of DSR (A2), Ri (A8) and CLKio (A10) are Lo but hardware "
                                  "sees DSR=%d Ri=%d CLKio=%d\n"
                                : "pin A%d is Hi and the rest of DSR (A12), Ri (A18) and CLKio (A20) are Lo but hardware "
                                  "sees DSR=%d Ri=%d CLKio=%d\n";
  auto bit = [](WORD v, int n) { return ((v ^ 1) >> n) & 1; };  // DSR reads inverted
  struct Pin {
    int pin;
    WORD hiExpected;
  };
  const Pin pins[] = {{2 + b, s.expect.dsrHi}, {8 + b, s.expect.riHi}, {10 + b, s.expect.clkioHi}};
  for (const Pin& p : pins) {
    if (p.pin == 10 + b && s.variant != 2) continue;
    s.CheckAbortRequest();
    s.Connect({{chk::PinName(p.pin), "DAC1"}, {chk::PinName(9 + b), "RGND"}});
    s.SetAdapterDacs(0, 0);
    WORD v = 0;
    // A read that failed has already been reported by Read, so its value is not judged and the
    // test goes on with the Hi level.
    if (s.Read(status, &v) && v != s.expect.allLo) s.Fail(lo, bit(v, 0), bit(v, 1), bit(v, 2));
    s.SetAdapterDacs(3000000, 0);
    if (s.Read(status, &v) && v != p.hiExpected) s.Fail(hi, p.pin, bit(v, 0), bit(v, 1), bit(v, 2));
  }
}

// One part of an input pin driven Lo and Hi with the channel's ground on RGND; false when a
// DAC write or a status read failed (the part ends).
bool DrivenLoHi(Ts03State& s, int pin, int ground, DWORD offset, WORD* lo, WORD* hi) {
  // Leaves the relays set and returns at the first failure, so lo and hi are both valid only when
  // the result is true.
  s.CheckAbortRequest();
  s.Connect({{chk::PinName(pin), "DAC1"}, {chk::PinName(ground), "RGND"}});
  if (DWORD code = s.WriteAdapterDacs(0, 0); Failed(code)) {
    s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
    return false;
  }
  if (!s.Read(offset, lo)) return false;
  if (DWORD code = s.WriteAdapterDacs(3000000, 0); Failed(code)) {
    s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
    return false;
  }
  return s.Read(offset, hi);
}

void DinPins(Ts03State& s) {
  s.BeginSection("testing DIN pins...");
  s.WriteBoth(kControl, kStatusPins);
  StatusPins(s, 0);
  StatusPins(s, 1);

  s.WriteBoth(kControl, kCtsPins);
  for (int channel = 0; channel < 2; ++channel) {
    const int cts = 6 + 10 * channel;
    WORD lo = 0, hi = 0;
    // The break skips channel B for this part only; the DCD part below still runs.
    if (!DrivenLoHi(s, cts, 9 + 10 * channel, kStatus + kChannelB * channel, &lo, &hi)) break;
    if (lo != s.expect.ctsLo) s.Fail("pin for CTS (A%d) is Lo but hardware sees CTS=1\n", cts);
    if (hi != s.expect.ctsHi) s.Fail("pin for CTS (A%d) is Hi but hardware sees CTS=0\n", cts);
  }

  s.WriteBoth(kPointer, 0);
  for (int channel = 0; channel < 2; ++channel) {
    const int dcd = 1 + 10 * channel;
    WORD lo = 0, hi = 0;
    if (!DrivenLoHi(s, dcd, 9 + 10 * channel, kDcdStatus + kChannelB * channel, &lo, &hi)) break;
    // Only bit 3 is looked at, unlike CTS above, where the whole word has to match; other bits of
    // this word may take any value.
    if (lo & 0x08) s.Fail("pin for DCD (A%d) is Lo but hardware sees DCD=1\n", dcd);
    if (!(hi & 0x08)) s.Fail("pin for DCD (A%d) is Hi but hardware sees DCD=0\n", dcd);
  }
  s.SetAdapterDacs(0, 0);
  // DoutPins does not write the control words itself, so it depends on the drivers being switched
  // on here.
  s.WriteBoth(kControl, kDriversOn);
  s.EndSection();
}

void DoutPins(Ts03State& s) {
  s.BeginSection("testing DOUT pins...");
  struct Channel {
    DWORD word;
    const char* ina;
    WORD selector;
    int ground;
  };
  // The adapter input and the ADC selector belong together: INA2 is read with selector 14, INA1
  // with 12. Change them as a pair.
  const Channel channels[] = {{kModemOut, "INA2", 14, 9}, {kModemOut + kChannelB, "INA1", 12, 19}};
  struct Output {
    int bit, pin;
    const char* name;
  };
  const Output outputs[] = {{1, 4, "RTS"}, {7, 7, "DTR"}};
  for (int channel = 0; channel < 2; ++channel) {
    const Channel& c = channels[channel];
    for (const Output& o : outputs) {
      s.CheckAbortRequest();
      const int pin = o.pin + 10 * channel;
      s.Connect({{chk::PinName(pin), c.ina}, {chk::PinName(c.ground), "RGND"}});
      s.OpenAdapterAdc(c.selector, 300);
      s.Write(c.word, 0);
      double v = s.ReadAdc();
      // Levels are in microvolts and scaled to volts for the text. A voltage between levelFalse
      // and levelTrue fails neither check, while an output stuck above levelTrue fails the Lo
      // check alone.
      if (v > s.levelFalse()) s.Fail("pin for %s (A%d) delivers %0.2fV but HW is set to Lo\n", o.name, pin, v * 1e-6);
      s.Write(c.word, static_cast<WORD>(1u << o.bit));
      v = s.ReadAdc();
      if (v < s.levelTrue()) s.Fail("pin for %s (A%d) delivers %0.2fV but HW is set to Hi\n", o.name, pin, v * 1e-6);
      s.Write(c.word, 0);
      s.CloseAdc();
    }
  }
  s.WriteBoth(kControl, 0);
  s.EndSection();
}

// ---- Communication ----

void OpenLines(Ts03State& s, WORD mode) {
  // The mode, kRs232 or kRs422, is word 8 of the descriptor, so changing it means closing and
  // reopening the lines. A failure on channel A is reported and channel B is still tried.
  for (int c = 0; c < 2; ++c)
    if (DWORD code = s.Open(&s.hMDDscc[c], {0, static_cast<WORD>(c), kLineKind, 1, 1, 1, 4, 1, mode}); Failed(code))
      s.ReportDriverError(code, "orb_open_channel(hMDDscc): %s\n");
}

// The register channels, each group in register order; a group's first failure leaves the
// rest of it unopened.
void OpenRegisters(Ts03State& s) {
  for (int write = 1; write >= 0; --write)
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 16; ++r) {
        DWORD* h = write ? &s.hCHcom_wreg[c][r] : &s.hCHcom_rreg[c][r];
        // Words 3 and 4 both hold the register number, so each channel covers exactly one
        // register; words 6 and 7 are what differs between writing and reading.
        const WORD reg = static_cast<WORD>(r);
        DWORD code = write ? s.Open(h, {0, static_cast<WORD>(c), kRegisterKind, reg, reg, 1, 4, 1, 1})
                           : s.Open(h, {0, static_cast<WORD>(c), kRegisterKind, reg, reg, 1, 1, 0, 1});
        if (Failed(code)) {
          s.ReportDriverError(code, "orb_open_channel(hMDDscc): %s\n");
          break;
        }
      }
}

void StartLines(Ts03State& s) {
  DWORD code = 0;
  for (int c = 0; c < 2; ++c) {
    orb_channel_control(s.hMDDscc[c], kCmdStart, 0, nullptr);
    code = orb_channel_control(s.hMDDscc[c], kCmdRun, 0, nullptr);
  }
  if (Failed(code)) s.ReportDriverError(code, "orb_channel_control(hCHcom_ctrl): %s\n");
}

// Bit 11 of both channels' control words, unless channel A's has it already.
void DriversOn(Ts03State& s) {
  WORD v = 0;
  orb_read_io_word(s.boardHandle, s.PortBase + kControl, &v);
  if (v & kDriversOn) return;
  // The OR keeps the other bits of the word: 0x0010 would become 0x0810.
  s.Write(kControl, static_cast<WORD>(v | kDriversOn));
  v = 0;
  orb_read_io_word(s.boardHandle, s.PortBase + kControl + kChannelB, &v);
  s.Write(kControl + kChannelB, static_cast<WORD>(v | kDriversOn));
}

// Writes the list front to back, each value through the channel opened for its register, so
// OpenRegisters has to have run before.
void SetUpChannel(Ts03State& s, int c, const std::vector<RegisterValue>& setup) {
  DWORD code = 0;
  for (const RegisterValue& rv : setup) code = orb_write_channel_uchar(s.hCHcom_wreg[c][rv.reg], rv.value);
  if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_uchar(hCHcom_wreg[%d]): %s\n", c);
}

// Reads and discards a fixed number of bytes, without asking whether any are waiting, so that Send
// does not compare against leftovers. A waitMs of 0 reads without a pause; 10 reads at 10 ms take
// about 100 ms.
void Flush(Ts03State& s, int d, int count, int waitMs) {
  for (int i = 0; i < count; ++i) {
    BYTE x = 0;
    if (DWORD code = orb_read_channel_uchar(s.hCHcom_rreg[d][8], &x); Failed(code)) {
      s.ReportDriverError(code, "orb_read_channel_uchar(hCHcom_rreg[%d][8]): %s\n", d);
      return;
    }
    if (waitMs) Sleep(static_cast<DWORD>(waitMs));
  }
}

void Send(Ts03State& s, int from, const std::vector<BYTE>& pattern) {
  const int to = 1 - from;
  for (BYTE b : pattern) {
    if (DWORD code = orb_write_channel_uchar(s.hCHcom_wreg[from][8], b); Failed(code)) {
      s.ReportDriverError(code, "orb_write_channel_uchar(hCHcom_wreg[%d][8]): %s\n", from);
      return;
    }
    // Gives the byte time to cross before the other channel is read; without the pause the read
    // could return old data. One byte is under way at a time, so a pattern of 18 takes at least
    // 180 ms.
    Sleep(10);
    BYTE x = 0;
    if (DWORD code = orb_read_channel_uchar(s.hCHcom_rreg[to][8], &x); Failed(code)) {
      s.ReportDriverError(code, "orb_read_channel_uchar(hCHcom_rreg[%d][8]): %s\n", to);
      return;
    }
    // A mismatch is reported and the pattern continues, whereas a driver error above ends this
    // pattern only.
    if (x != b)
      s.Fail("Error sending from ch. %d to ch. %d: TMT=%x RCV=%x\n", from, to, static_cast<unsigned>(b),
             static_cast<unsigned>(x));
  }
}

// Both directions: channel A to B, then B to A, each pattern after its receiver's flush.
struct Flushes {
  // For each receiver, the number of reads and the pause in milliseconds after each one.
  int toB, waitB, toA, waitA;
};
void BothWays(Ts03State& s, const std::vector<WORD>& relays, Flushes f) {
  SetUpChannel(s, 0, kTransmitter);
  SetUpChannel(s, 1, kReceiver);
  s.WriteRelays(relays);
  Flush(s, 1, f.toB, f.waitB);
  Send(s, 0, Alternating(10));
  Send(s, 0, kWalkingOne);
  // The roles swap while the relays stay as they are, because the wiring already carries both
  // directions.
  SetUpChannel(s, 1, kTransmitter);
  SetUpChannel(s, 0, kReceiver);
  Flush(s, 0, f.toA, f.waitA);
  Send(s, 1, Alternating(10));
  Send(s, 1, kWalkingOne);
}

void CloseLines(Ts03State& s) {
  for (DWORD& h : s.hMDDscc) s.CloseQuietly(&h);
}

void Rs232(Ts03State& s) {
  s.BeginSection("testing communication (RS232)...");
  // Opens the relays the pin tests left closed, before the lines are started.
  s.WriteRelays({});
  s.SetAdapterDacs(0, 0);
  OpenLines(s, kRs232);
  OpenRegisters(s);
  StartLines(s);
  DriversOn(s);
  BothWays(s, kRs232Relays, {8, 0, 10, 10});
  s.EndSection();
}

void Rs422(Ts03State& s) {
  s.BeginSection("testing communication (RS422)...");
  s.WriteRelays({});
  // Only the two line channels are reopened for the new mode; the register channels from Rs232
  // stay in use.
  CloseLines(s);
  OpenLines(s, kRs422);
  StartLines(s);
  BothWays(s, kRs422Relays, {10, 10, 8, 0});
  s.EndSection();
}

void Interrupts(Ts03State& s) {
  s.BeginSection("testing interrupts...");
  // Reset before the interrupt channel is opened, so that counts from an earlier run do not add to
  // this one.
  InterruptCount = 0;
  s.WriteRelays({});
  s.SetAdapterDacs(0, 0);
  CloseLines(s);
  OpenLines(s, kRs232);
  // Word 1 selects channel B, the receiver here, and this is the one channel opened with a
  // callback.
  if (DWORD code = s.Open(&s.hCHcom_int, {0, 1, kInterruptKind, 0, 0, 1, 0, 0, 0, 0, 0, 1}, &InterruptCountCallback);
      Failed(code))
    s.ReportDriverError(code, "orb_open_channel(hMDDscc): %s\n");
  StartLines(s);
  // Writes nothing if channel A's bit 11 is still set from Rs232.
  DriversOn(s);
  SetUpChannel(s, 0, kTransmitter);
  SetUpChannel(s, 1, InterruptReceiver());
  s.WriteRelays(kRs232Relays);
  Flush(s, 1, 8, 0);
  // Send still compares each byte, so a garbled line shows up in this section as byte errors too.
  Send(s, 0, Alternating(kInterruptBytes));
  // Lets late callbacks arrive before the count is read. Only a shortfall fails: 99 is an error,
  // more than 100 is not.
  Sleep(100);
  const int received = InterruptCount.load();
  if (received < kInterruptBytes) s.Fail("Received %d of %d interrupts\n", received, kInterruptBytes);
  s.EndSection();
}

const chk::FrameSetup kSetup = {
    "ts03.tst", kKeys, std::size(kKeys), kModuleDriver, "T-S03 MDD: version %s; built %s\n",
};

}  // namespace

DWORD TestTS03Module(TestParams* p) {
  Ts03State s(p);
  // A copy, because the hook below captures this run's state and kSetup is constant.
  chk::FrameSetup setup = kSetup;
  setup.afterTstRead = [&](chk::ProcedureState&) {
    // strnlen keeps the read inside the field even when the text fills it without a terminator.
    // The match is exact, so "A3xooo " with a trailing space selects the normal row.
    s.expect = std::string(p->productionState, strnlen(p->productionState, sizeof p->productionState)) == "A3xooo"
                   ? kInvertedStatus
                   : kNormalStatus;
  };
  return chk::RunProcedure(s, setup, [&] {
    SetUpWindow(s);
    s.ReadAdcOffset();
    // An MDD-TEST run skips the pin tests, so Rs232 must not rely on anything they leave behind;
    // it sets the relays, DACs and drivers itself.
    if (!(p->flags & chk::kFlagMddTest)) {
      GroundPins(s);
      if (s.variant == 3) CurrentSources(s);
      DinLeaks(s);
      DoutLeaks(s);
      DinPins(s);
      DoutPins(s);
    }
    Rs232(s);
    if (s.variant == 1) Rs422(s);
    Interrupts(s);
    // Switches the drivers off before the relays open; a run ended early by an exception does not
    // reach this.
    s.WriteBoth(kControl, 0);
    s.WriteRelays({});
  });
}

}  // namespace ts03
