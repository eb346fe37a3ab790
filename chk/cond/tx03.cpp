// The T-X03 test: its ground pins, the levels of its fourteen address outputs, every input
// channel against the adapter's DAC1 from 0 to 4.4 V, the input's noise with its pins on
// ground, and every output channel against the adapter's measuring input from 5 V down to
// -4.9 V.
#include <array>
#include <vector>

#include "chk/procedure.h"
#include "chk/statistics.h"
#include "orbw32.h"
#include "tx03.h"
#include "win32/sync.h"

namespace cond {
namespace {

// Runs five sections in a fixed order on one shared Tx03State, which holds the module channel, the
// adapter's converters and the tolerances. A section routes its pins through the relays, opens the
// channels it needs, compares readings with limits and counts what lies outside. A counted error
// lets the run go on, while EndWith throws and ends the whole procedure. The ground pin section
// relies on the ADC and the 5 V that the lambda in TestTX03Module sets up just before it; the
// later sections set up what they use themselves.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The position of a key is its index in tst and tstRaw, so the order here must match the accessors
// of Tx03State: Leak is 0, ADCDegression is 4.
constexpr chk::TstKey kKeys[] = {
    {"Leak", 0.1}, {"Tolerance", 0.01}, {"LevelTrue", 1}, {"LevelFalse", 1}, {"ADCDegression", 0.1}};
constexpr WORD kModuleDriver = 0x802E;
constexpr WORD kKindInput = 514, kKindOutput = 515;
constexpr WORD kRange = 101;
constexpr WORD kConversion = 100;
constexpr int kChannels = 64;
constexpr int kNoiseSamples = 3000;
constexpr int kGroundPins[] = {2, 5, 6, 26};

// An address output: its pin, the port (offset from PortBase) and bit that drive it.
struct AddressPin {
  int pin;
  DWORD port;
  int bit;
  bool lowActive;  // A19, A20: low when 1 is written
};
// Rows that share a port are told apart by their bit: A7 to A12 are bits 0 to 5 of offset 4, A13
// to A18 the same bits of offset 8. A19 and A20 have a port each and inverted levels.
constexpr AddressPin kAddressPins[] = {
    {7, 4, 0, false},  {8, 4, 1, false},  {9, 4, 2, false},  {10, 4, 3, false}, {11, 4, 4, false},
    {12, 4, 5, false}, {13, 8, 0, false}, {14, 8, 1, false}, {15, 8, 2, false}, {16, 8, 3, false},
    {17, 8, 4, false}, {18, 8, 5, false}, {19, 6, 0, true},  {20, 10, 0, true},
};

using Descriptor = std::array<WORD, 9>;

Descriptor InputChannel(int ch, WORD mode) {
  const WORD c = static_cast<WORD>(ch);
  return {kKindInput, c, c, kRange, 1, 3, mode, 1, 0};
}
Descriptor OutputChannel(int ch) {
  const WORD c = static_cast<WORD>(ch);
  return {kKindOutput, c, c, kRange, 1, 0, 4, 4, 1};
}
constexpr Descriptor kNoiseChannel = {kKindInput, 4, 4, kRange, 1, 0, 6, 1, 0};

// The module channel's handle is registered with the base class by address, so hCHx03 must stay a
// member that lives as long as the state. The sections open one module channel at a time in it and
// close it before the next.
struct Tx03State : chk::ProcedureState {
  explicit Tx03State(TestParams* p) : ProcedureState(p) { AddModuleChannel(&hCHx03); }
  DWORD hCHx03 = 0;

  double leak() const { return tst[0]; }           // milliamperes
  // The tolerance is a fraction of 5 V: a value of 0.01 in tst[1] gives 0.05 V to either side, at
  // every level of a sweep.
  double window() const { return 5 * tst[1]; }     // volts either side
  INT32 levelTrue() const { return tstRaw[2]; }    // microvolts
  INT32 levelFalse() const { return tstRaw[3]; }   // microvolts
  double adcDegression() const { return tst[4]; }  // codes

  DWORD OpenModule(const Descriptor& words) { return OpenWords(moduleDevice, words.data(), words.size(), &hCHx03); }
  // A word to one of the module's ports (PortBase OR offset); a failure ends the procedure.
  void WritePort(DWORD offset, WORD word) {
    DWORD value = word;
    // The OR equals an addition only while PortBase has the bits of the offset clear.
    DWORD code = orb_write_port(board, adapterSlot, ModuleLayer(), PortBase | offset, 1, 2, &value);
    if (Failed(code)) EndWith(code, "orb_write_port(): %s\n");
  }
  WORD ReadPort(DWORD offset) {
    DWORD value = 0;
    DWORD code = orb_read_port(board, adapterSlot, ModuleLayer(), PortBase | offset, 1, 2, &value);
    // EndWith does not return, so the value below is handed out only after a successful read.
    if (Failed(code)) EndWith(code, "orb_read_port(): %s\n");
    return static_cast<WORD>(value);
  }
  // The ADC on another selector; a failed opening ends the procedure when `ends`.
  void SelectAdc(WORD selector, bool ends = false) {
    // All selectors share the one handle hCHadc, so the old channel is closed before the next is
    // opened. With `ends` false a failed opening lets the section go on.
    CloseAdc();
    if (!OpenAdapterAdc(selector, kConversion) && ends) throw chk::ProcedureEnded{chk::kResultDriverCall};
  }
  // A failure that ends the procedure at once with result 6.
  [[noreturn]] void EndWith(DWORD code, const char* format) {
    ReportDriverError(code, format);
    throw chk::ProcedureEnded{chk::kResultDriverCall};
  }
  // A failed driver call that counts as an error of the section.
  void CountedFailure(DWORD code, const char* format) {
    ReportDriverError(code, format);
    CountError();
  }
  // Three conversions, the third kept.
  DWORD ReadThree(INT32* value) {
    orb_read_channel_long(hCHadc, value);
    orb_read_channel_long(hCHadc, value);
    return orb_read_channel_long(hCHadc, value);
  }
};

void GroundPins(Tx03State& s) {
  s.BeginSection("testing connection of GND pins (at 5V)...");
  for (int pin : kGroundPins) {
    s.CheckAbortRequest();
    double current = s.Milliamps(s.MeasureConnection({{chk::PinName(pin), "DAC1"}}), false);
    // The DACs were set to 5 V before the section. A connected pin must draw at least ten times
    // the leakage limit, so that leakage alone cannot pass for a ground connection.
    if (current < 10 * s.leak()) s.Fail("A%d does not seem to have connection to GND\n", pin);
  }
  s.EndSection();
}

void AddressPins(Tx03State& s) {
  s.BeginSection("testing functionality of address pins...");
  s.SetAdapterDacs(0, 0);
  // Writes to offset 4 replace the whole word. The high byte found here is therefore written back
  // with each of them, so that only the address bits change.
  const WORD high = static_cast<WORD>(s.ReadPort(4) & 0xFF00);  // H in the high byte
  for (const AddressPin& a : kAddressPins) {
    s.CheckAbortRequest();
    s.WriteRelays(s.RouteSet({{chk::PinName(a.pin), "INA"}}));
    s.SelectAdc(s.InaSelector());
    const WORD bit = static_cast<WORD>(1u << a.bit);
    // The two words that drive the pin low and high. A9 (offset 4, bit 2) gets the kept high byte
    // alone, then the same with 0x0004; A16 (offset 8, bit 3) gets 0, then 0x0008; A19 is inverted
    // and gets 1, then 0. The other address bits of the port are 0 in both words.
    const WORD low = a.lowActive ? 1 : a.port == 4 ? high : 0;
    const WORD on = a.lowActive ? 0 : a.port == 4 ? static_cast<WORD>(high | bit) : bit;
    s.WritePort(a.port, low);
    // The low level is measured first, the high level after it, on the same relay route. Both are
    // checked, so a pin stuck at either level fails exactly one of the two comparisons.
    INT32 reading = s.ReadAdc();
    if (reading > s.levelFalse()) s.Fail("voltage at Lo pin A%2d too high (%0.1f V)\n", a.pin, reading * 1e-6);
    s.WritePort(a.port, on);
    reading = s.ReadAdc();
    if (reading < s.levelTrue()) s.Fail("voltage at Hi pin A%2d too low (%0.1f V)\n", a.pin, reading * 1e-6);
    s.CloseAdc(true);
  }
  s.EndSection();
}

// A channel that did not open is calibrated on DAC1 at 50 mV and 3.75 V (the adapter's raw
// readings as references) and opened corrected. False after a failure (reported, counted):
// the section then ends.
bool CalibrateInput(Tx03State& s, int ch) {
  // Works through the adapter's ADC and the DAC1 route that InputChannels has already set up; it
  // must not be called without them.
  s.Print("##pc");
  s.ClearError();
  s.CloseQuietly(&s.hCHx03);
  auto failure = [&](DWORD code, const char* format) {
    s.CountedFailure(code, format);
    return false;
  };
  DWORD code = s.OpenModule(InputChannel(ch, 4));
  if (Failed(code)) return failure(code, "orb_open_channel(hCHad): %s\n");
  const INT32 points[2] = {50000, 3750000};
  const char* const refused[2] = {"orb_channel_control(hCHx03, CTRL_CALIB_REFVAL1): %s\n",
                                  "orb_channel_control(hCHx03, CTRL_CALIB_REFVAL2): %s\n"};
  for (int i = 0; i < 2; ++i) {
    s.SetAdapterDacs(points[i], 0);
    // Lets the new DAC level settle before the reference is read.
    Sleep(20);
    INT32 reference = 0;
    code = s.ReadThree(&reference);
    if (Failed(code)) return failure(code, "orb_read_channel_long(hCHadc): %s\n");
    // The control code follows the point: 101 takes the reading at 50 mV, 102 the one at 3.75 V.
    // The measured value is passed, not the nominal one, so an error of the DAC does not enter the
    // calibration.
    code = orb_channel_control(s.hCHx03, static_cast<DWORD>(101 + i), 4, &reference);
    if (Failed(code)) return failure(code, refused[i]);
  }
  s.ClearError();
  // The channel must be closed here because hCHx03 is about to take the handle of the new opening.
  s.CloseQuietly(&s.hCHx03);
  code = s.OpenModule(InputChannel(ch, 0));
  if (Failed(code)) return failure(code, "orb_open_channel(hCHx03): %s\n");
  return true;
}

// DAC1 from 0 V up to 4.4 V against the channel's reading; the first point outside the
// window, or a failed call, ends the channel's sweep.
void SweepInput(Tx03State& s) {
  const double w = s.window();
  // 45 points: 0, 0.1 and so on to 4.4 V, since 4.5 V itself is excluded.
  for (INT32 dac = 0; dac < 4500000; dac += 100000) {
    s.CheckAbortRequest();
    DWORD code = s.WriteAdapterDacs(dac, 0);
    if (Failed(code)) return s.CountedFailure(code, "orb_write_channel_block(hCHdac): %s\n");
    INT32 reading = 0, value = 0;
    code = orb_read_channel_long(s.hCHadc, &reading);
    if (Failed(code)) return s.CountedFailure(code, "orb_read_channel_long(hCHadc): %s\n");
    code = orb_read_channel_long(s.hCHx03, &value);
    if (Failed(code)) return s.CountedFailure(code, "orb_read_channel_long(hCHad): %s\n");
    // Both sides are brought from microvolts to volts; the adapter's own offset is taken off its
    // reading first. With a window of 0.05 V, a channel reading of 1.02 V accepts an adapter value
    // from 0.97 to 1.07 V.
    const double utest = (reading - s.AdcOffset) * 1e-6, uad = value * 1e-6;
    if (uad - w <= utest && utest <= uad + w) continue;
    s.Fail("AIN out of tolerance (Utest=%0.3fV / Uad=%0.3fV)\n", utest, uad);
    return;
  }
}

void InputChannels(Tx03State& s) {
  s.BeginSection("testing functionality of AIN channel...");
  s.CheckAbortRequest();
  // A4 sits on DAC2, which each DAC write of this section keeps at 0 V, while DAC1 moves A1.
  s.WriteRelays(s.RouteSet({{"A1", "DAC1"}, {"DAC2", "A4"}}));
  s.SelectAdc(7, true);
  s.SetAdapterDacs(0, 0);
  for (int ch = 0; ch < kChannels; ++ch) {
    // CalibrateInput runs only when the opening failed. If it returns true the channel is open and
    // is swept like the others; if false, the loop ends and the remaining channels stay untested.
    if (Failed(s.OpenModule(InputChannel(ch, 4))) && !CalibrateInput(s, ch)) break;
    SweepInput(s);
    s.CloseQuietly(&s.hCHx03);
  }
  s.EndSection();
  // After a refused calibration the channel can still be open here; after a full loop it is
  // already closed, and the call changes nothing.
  s.CloseQuietly(&s.hCHx03);
  s.CloseAdc();
}

void Noise(Tx03State& s) {
  const bool print = (s.params->flags & chk::kFlagStatistics) != 0;
  s.BeginSection("AIN statistics");
  s.Print(print ? ":\n" : "...");
  // The counters are shared through the state, so they are cleared before sampling; old counts
  // would distort the spread.
  for (WORD& counter : s.AdcCodeCounts) {
    s.CheckAbortRequest();
    counter = 0;
  }
  s.WriteRelays(s.RouteSet({{"A1", "RGND"}, {"A4", "RGND"}, {"A6", "RGND"}}));
  s.SetAdapterDacs(0, 0);
  DWORD code = s.OpenModule(kNoiseChannel);
  if (Failed(code)) s.EndWith(code, "orb_open_channel(hCHx03): %s\n");
  Sleep(10);
  WORD sample = 0;
  code = orb_read_channel_ushort(s.hCHx03, &sample);  // the first is discarded
  if (Failed(code)) s.CountedFailure(code, "orb_read_channel_ushort(hCHx03): %s\n");
  for (int i = 0; i < kNoiseSamples; ++i) {
    s.CheckAbortRequest();
    code = orb_read_channel_ushort(s.hCHx03, &sample);
    if (Failed(code)) {
      s.CountedFailure(code, "orb_read_channel_ushort(hCHx03): %s\n");
      break;
    }
    // 14-bit two's complement to an offset code
    const WORD value = sample < 8192 ? static_cast<WORD>(sample + 8192) : static_cast<WORD>(sample - 8192);
    // A counter is a WORD and can hold all 3000 samples, even if they fall on one code.
    ++s.AdcCodeCounts[value];
  }
  std::vector<chk::HistogramEntry> table;
  for (DWORD c = 0; c < s.AdcCodeCounts.size(); ++c) {
    s.CheckAbortRequest();
    // Keeps only the codes that occurred, in ascending order, so n below is the number of
    // different codes and not of samples.
    if (s.AdcCodeCounts[c]) table.push_back({c, s.AdcCodeCounts[c]});
  }
  double mean = 0;
  const DWORD n = static_cast<DWORD>(table.size());
  const double sd = chk::AinStatistics(s.params, n, table.data(), &mean, print ? 1 : 0);
  // A spread of zero fails as well as one that is too large: a live input has some noise, and 3000
  // equal samples point to one that does not convert.
  if (sd <= 0 || sd > s.adcDegression()) {
    s.Fail("AIN out of tolerance\n");
    // The last argument flips bit 0 of the flags: flags of 0 give 1, flags of 1 give 0, and any
    // other bit that is set keeps it nonzero.
    chk::AinStatistics(s.params, n, table.data(), &mean, s.params->flags ^ 1);
    s.Print("\n");
  }
  s.EndSection();
  s.CloseQuietly(&s.hCHx03);
  s.CloseAdc();
}

void OutputChannels(Tx03State& s) {
  s.BeginSection("testing AOUT channel...");
  s.SetAdapterDacs(0, 0);
  s.CheckAbortRequest();
  s.WriteRelays(s.RouteSet({{"A3", "INA"}, {"A6", "RGND"}}));
  s.SelectAdc(s.InaSelector());
  const double w = s.window();
  for (int ch = 0; ch < kChannels; ++ch) {
    DWORD code = s.OpenModule(OutputChannel(ch));
    if (Failed(code)) s.EndWith(code, "orb_open_channel(hCHx03): %s\n");
    code = orb_write_channel_long(s.hCHx03, 0);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_long(hCHx03): %s\n");
    // 100 points from 5.0 V down to -4.9 V, since -5.0 V is excluded.
    for (INT32 uda = 5000000; uda > -5000000; uda -= 100000) {
      s.CheckAbortRequest();
      code = orb_write_channel_long(s.hCHx03, uda);
      // A failed write is only reported; the comparison below counts an error if the output is
      // then at the wrong level.
      if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_long(hCHx03): %s\n");
      INT32 reading = 0;
      code = orb_read_channel_long(s.hCHadc, &reading);
      if (Failed(code)) {
        s.CountedFailure(code, "orb_read_channel_long(hCHadc): %s\n");
        break;
      }
      const double utest = reading * 1e-6, target = uda * 1e-6;
      if (target - w <= utest && utest <= target + w) continue;
      s.Fail("AOUT out of tolerance (Utest=%0.3fV / Uda=%0.3fV)\n", utest, target);
      // Leaves only this channel's sweep; the next channel is still tested.
      break;
    }
    // Reached after a full sweep and after a break alike, so the output goes back to 0 V before
    // its channel is closed.
    code = orb_write_channel_long(s.hCHx03, 0);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_channel_long(hCHda): %s\n");
    s.CloseQuietly(&s.hCHx03);
  }
  s.CloseQuietly(&s.hCHx03);
  s.CloseAdc();
  s.EndSection();
}

}  // namespace

DWORD TestTX03Module(TestParams* p) {
  Tx03State s(p);
  chk::FrameSetup setup;
  setup.tstFile = "tx03.tst";
  setup.keys = kKeys;
  setup.keyCount = std::size(kKeys);
  setup.moduleMdd = kModuleDriver;
  setup.moduleVersionLine = "T-X03   MDD: version %s; built %s\n";
  setup.readPortBase = true;
  setup.setTimeout = true;
  setup.statisticsBuffer = true;
  setup.readAdcOffset = true;
  // The lambda works on s by reference, and the sections run inside RunProcedure, where a
  // ProcedureEnded thrown by one of them skips those after it.
  return chk::RunProcedure(s, setup, [&] {
    s.OpenAdapterAdc(9, kConversion);
    s.SetAdapterDacs(5000000, 0);
    GroundPins(s);
    AddressPins(s);
    InputChannels(s);
    Noise(s);
    OutputChannels(s);
  });
}

}  // namespace cond
