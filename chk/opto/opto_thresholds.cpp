// Section 5 of the opto module test: the switching thresholds of every input. The voltage
// across an input rises in 100 mV steps until the input switches on, goes on in 50 mV
// steps to the variant's upper voltage, then falls in 100 mV steps until the input
// switches off; both points are judged against LevelFalse and LevelTrue. Every point of
// the rising part goes to the host as a graph row (voltage, current, logic state).
//
// Each ramp also ends where DAC1 would leave the DACs' range, so that an input that never
// switches (shorted, clamped) ends its channel. A driver failure marks the channel it
// happened in (which skips or ends that channel's ramps) and leaves the running result
// at 6 for the procedure's end.
#include <string>

#include "opto.h"
#include "orbw32.h"

namespace opto {
namespace {

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr INT32 kDacLimit = 10000000;

const char* const kBar = "|-----------------------------------------------------|\n";

void RampHeader(OptoState& s, const char* what) {
  s.Print("%s", what);
  s.Print("%s", kBar);
  s.Print("| Input voltage    | Input current    | Digital input |\n");
  s.Print("%s", kBar);
}

// One input channel's ramps and verdicts.
class InputChannel {
 public:
  InputChannel(OptoState& s, int c, bool details, double lt, double lf, double upper)
      : s_(s), c_(c), details_(details), lt_(lt), lf_(lf), upper_(upper) {}

  void Run() {
    if (!Route()) return Close();
    bool accepted = false, bounded = false;
    Rising(&accepted, &bounded);
    if (failed_) return Close();
    if (v_ >= lt_ || bounded) {
      s_.Print("FAILED: ");
      s_.Print("input channel %d did not switch on until %0.1f V\n", c_, lt_);
      s_.CountError();
    } else if (accepted) {
      Falling();
    }
    Close();
  }

 private:
  void Report(DWORD code, const char* format) {
    s_.ReportDriverError(code, format);
    failed_ = true;
  }

  // Steps 1 to 6 of a channel: the module channel, the graph's start, the routes, the
  // relays and the voltage's ADC channel. False when a failure skips the ramps.
  bool Route() {
    s_.OpenTd12(c_, 257);
    s_.Print("##g#channel %d\n#[V]\t[mA]\t[0|1]\n", c_);
    failed_ = false;
    s_.CheckAbortRequest();
    const std::string a = chk::PinName(2 * c_ + 1), b = chk::PinName(2 * c_ + 2);
    chk::ResetMatrix();
    std::vector<WORD> relays;
    auto route = [&](chk::MatrixCoord* x, chk::MatrixCoord* y, int mode) {
      WORD n[4];
      WORD count = chk::RouteConnection(x, y, n, mode);
      relays.insert(relays.end(), n, n + count);
      return count;
    };
    chk::MatrixCoord dac1, dac2, first, second, ina, inb;
    chk::NodeToCoord("DAC1", &dac1);
    chk::NodeToCoord("DAC2", &dac2);
    chk::NodeToCoord(a.c_str(), &first);
    chk::NodeToCoord(b.c_str(), &second);
    route(&first, &dac1, chk::kRouteDirect);
    route(&second, &dac2, chk::kRouteDirect);
    chk::NodeToCoord("INA", &ina);
    chk::NodeToCoord(a.c_str(), &first);
    if (!route(&ina, &first, chk::kRouteBridge)) s_.Print("could not route INA for channel %d!\n", c_);
    const bool side1 = ina.side == 1;
    differential_ = s_.variant == 0 || s_.variant == 3;
    if (differential_) {
      chk::NodeToCoord(side1 ? "INB2" : "INB1", &inb);
      chk::NodeToCoord(b.c_str(), &second);
      if (!route(&inb, &second, chk::kRouteBridge)) s_.Print("could not route INB for channel %d!\n", c_);
    }
    const WORD selector = side1 ? (differential_ ? 13 : 14) : (differential_ ? 11 : 12);
    s_.Print("\n");
    s_.Print(">>>channel %2d\n", c_);
    if (!s_.WriteRelays(relays)) failed_ = true;
    const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, 100};
    DWORD code = chk::ProcedureState::OpenWords(s_.adapterDevice, words, 10, &s_.hCHadc_v);
    if (Failed(code)) Report(code, "orb_open_channel(hCHadc_v): %s\n");
    return !failed_;
  }

  void Close() {
    s_.CloseTd12();
    chk::ProcedureState::CloseQuietly(&s_.hCHadc_v);
  }

  bool WriteDacs() {
    DWORD code = s_.WriteAdapterDacs(dac1_, dac2_);
    if (Failed(code)) Report(code, "orb_write_channel_block(hCHdac): %s\n");
    return !Failed(code);
  }
  void ReadState() {
    BYTE b = 0;
    DWORD code = orb_read_channel_uchar(s_.hCHtd12, &b);
    if (Failed(code)) Report(code, "orb_read_channel_uchar(hCHtd12): %s\n");
    else state_ = b & 1;
  }
  // `n` conversions of an ADC handle, the last one examined; false after its failure.
  bool Read(DWORD handle, int n, const char* format, INT32* v) {
    for (int k = 1; k < n; ++k)
      if (Failed(orb_read_channel_long(handle, v))) s_.ClearError();
    DWORD code = orb_read_channel_long(handle, v);
    if (Failed(code)) Report(code, format);
    return !Failed(code);
  }
  void ReadCurrent() {
    INT32 v = 0;
    if (Read(s_.hCHadc, 4, "orb_read_channel_long(hCHadc): %s\n", &v)) i_ = s_.Milliamps(v, true);
  }
  void ReadVolts(int n) {
    INT32 v = 0;
    if (Read(s_.hCHadc_v, n, "orb_read_channel_long(hCHadc_v): %s\n", &v))
      v_ = differential_ ? (v - s_.AdcOffset) * 1e-6 : v * 2 * 1e-6;
  }
  void Graph() { s_.Print("##g%f\t%f\t%d\n", v_, i_, state_); }
  // One point of a ramp: the DACs written, the logic state, the current and the voltage
  // (`voltReads` conversions, the last one counts).
  void Point(int voltReads) {
    s_.CheckAbortRequest();
    WriteDacs();
    ReadState();
    ReadCurrent();
    ReadVolts(voltReads);
  }
  // A row of the table, with two decimals from 10 V on, else three.
  void Row(const char* twoDecimals, const char* threeDecimals) {
    s_.Print(v_ >= 10 ? twoDecimals : threeDecimals, v_, i_, state_);
  }

  void Rising(bool* accepted, bool* bounded) {
    bool first = true;
    for (;;) {
      if (v_ >= lt_) return;
      Point(1);
      Graph();
      if (first) RampHeader(s_, "The input voltage will be increased untill the logic switches\n");
      first = false;
      if (details_)
        Row("|      %0.2f V     |      %0.3f mA    |        %d      |\n",
            "|      %0.3f V     |      %0.3f mA    |        %d      |\n");
      bool done = false;
      if (state_ == 1) {
        Row("|    Von=%0.2f V   |      %0.3f mA    |        %d      |\n",
            "|    Von=%0.3f V   |      %0.3f mA    |        %d      |\n");
        if (v_ >= lf_) {
          Overshoot();
          *accepted = true;
        } else {
          s_.Print("FAILED: ");
          s_.Print("input channel %2d did switch on before %0.1f V\n", c_, lf_);
          s_.CountError();
          failed_ = true;  // the channel's failure mark: no further verdict
        }
        done = true;
      }
      if (dac1_ + 50000 > kDacLimit) {
        if (!done) *bounded = true;
        return;
      }
      dac1_ += 50000;
      dac2_ -= 50000;
      if (done || failed_) return;
    }
  }

  // From the switch-on point to the upper voltage in 50 mV steps with graph rows, then the
  // voltage at the switch-on setting again.
  void Overshoot() {
    const INT32 kept1 = dac1_, kept2 = dac2_;
    while (v_ < upper_ && dac1_ + 25000 <= kDacLimit && !failed_) {
      dac1_ += 25000;
      dac2_ -= 25000;
      WriteDacs();
      ReadCurrent();
      ReadVolts(4);
      Graph();
    }
    dac1_ = kept1;
    dac2_ = kept2;
    WriteDacs();
    ReadVolts(4);
    s_.Print("%s", kBar);
    s_.Print("Threshold voltage (rising edge)= %0.3f V  ...OK\n", v_);
    s_.Print("\n");
  }

  void Falling() {
    bool first = true, off = false, bounded = false;
    while (v_ > lf_) {
      Point(4);
      if (first) RampHeader(s_, "The input voltage will be decreased untill the logic switches\n");
      first = false;
      if (details_)
        Row("|      %0.2f V     |     %0.3f mA     |       %d       |\n",
            "|      %0.3f V     |     %0.3f mA     |       %d       |\n");
      if (state_ == 0) {
        Row("|   Voff=%0.2f V   |     %0.3f mA     |       %d       |\n",
            "|   Voff=%0.3f V   |     %0.3f mA     |       %d       |\n");
        off = true;
      }
      if (!off && dac1_ - 50000 < -kDacLimit) {
        bounded = true;
        break;
      }
      dac1_ -= 50000;
      dac2_ += 50000;
      if (off || failed_) break;
    }
    if (failed_) return;
    if (v_ > lf_ && !bounded) {
      s_.Print("%s", kBar);
      s_.Print("Threshold voltage (falling edge) = %0.3f V  ...OK\n", v_);
    } else {
      s_.Print("------------------------------------------------------\n");
      s_.Print("FAILED: ");
      s_.Print("input channel %2d did not switch off until %0.1f V\n", c_, lf_);
      s_.CountError();
    }
  }

  OptoState& s_;
  const int c_;
  const bool details_;
  const double lt_, lf_, upper_;
  bool differential_ = true;
  bool failed_ = false;
  INT32 dac1_ = 0, dac2_ = 0;
  double v_ = 0, i_ = 0;
  int state_ = 0;
};

}  // namespace

void InputThresholds(OptoState& s) {
  s.Print("testing thresholds of input channels:\n");
  s.TestFailed = false;
  const bool details =
      s.Print("##yShow all test details?\nAll voltage and current values during the threshold test will be shown!") == 1;
  INT32 levelFalse = s.Raw(kLevelFalse);
  if ((s.version & 0xFF) == 65) levelFalse -= 500000;  // version letter A
  const double lt = s.Raw(kLevelTrue) * 1e-6, lf = levelFalse * 1e-6;
  const double upper = s.variant == 0 ? 6.0 : 12.0;
  s.CloseAdc();  // the output section's handle: one ADC handle of a name at a time
  s.OpenAdapterAdc(9, 100);
  for (int c = 0; c < kChannels; ++c)
    if (s.IsInput(c)) InputChannel(s, c, details, lt, lf, upper).Run();
  if (s.TestFailed) s.RunningResult = 9;
  chk::PrintSeparator(s.params);
}

}  // namespace opto
