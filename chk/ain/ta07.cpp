// The T-A07's test: four isolated differential inputs with a 24-bit converter each, and per
// channel a reference-voltage pin, a digital input and a ground pin (the T-A07/I also a
// current source), the module's two -12 V pins. The frame, the pin checks and the order of
// the checks; the inputs' accuracy and statistics follow them.
#include "ta07.h"
#include "ta07_limits.h"

#include <cmath>

#include "orbw32.h"
#include "procedures.h"
#include "win32/sync.h"

namespace ain {
namespace ta07 {

namespace {

constexpr WORD kModuleDriver = 0x8014;
// Variants 0 and 6 have no name here because nothing in these checks branches on them: they use
// the pins of kPins as they stand and get no resistor or current source check.
constexpr WORD kVariantT = 1, kVariantP = 2, kVariantI = 3, kVariantC = 4, kVariantV = 5, kVariantR = 7;

// Each row follows the field order of ChannelPins: channel 0 has its reference on A1, IN1 on A3,
// IN2 on A4, DIN on A6, ground on A7 and the current source on A8. Channel 3 breaks the rising
// pattern with its current source on A33, so a pin can't be worked out from its neighbours.
constexpr ChannelPins kPins[kChannels] = {
    {1, 3, 4, 6, 7, 8}, {11, 13, 14, 16, 17, 18}, {23, 25, 26, 28, 29, 30}, {34, 36, 37, 39, 40, 33}};
constexpr int kTInputs[2][kChannels] = {{3, 13, 25, 36}, {5, 15, 27, 38}};  // the T-A07/T's IN1, IN2
constexpr int kSupplyPins[] = {20, 21};
constexpr WORD kDin0HighRelays[] = {2, 16, 17, 208, 209, 242};  // channel 0's high connection as built
// Indexed by set, channel and position. A row has eight entries even where fewer relays are meant:
// channel 1 of set A names 214 three times and so has six distinct relays.
constexpr WORD kRelaySets[3][kChannels][8] = {
    {{1, 33, 62, 77, 80, 96, 190, 221}, {123, 124, 148, 149, 186, 214, 214, 214},
     {307, 351, 385, 403, 431, 445, 461, 461}, {278, 279, 313, 344, 506, 508, 508, 508}},
    {{0, 33, 48, 65, 177, 208, 208, 208}, {116, 122, 133, 134, 181, 182, 196, 202},
     {317, 337, 397, 401, 429, 429, 429, 429}, {281, 284, 312, 314, 345, 348, 504, 506}},
    {{0, 32, 48, 64, 1, 33, 49, 65}, {116, 117, 118, 122, 132, 133, 134, 138},
     {385, 397, 413, 429, 401, 417, 417, 417}, {280, 281, 282, 284, 504, 505, 506, 508}},
};

}  // namespace

// The channel indexes the tables unchecked and must be 0 to 3; a caller that counts inputs beyond
// that has to reduce the number first, as the /T sweep does with c % kChannels.
ChannelPins TA07ChannelPins(WORD variant, int channel) {
  ChannelPins p = kPins[channel];
  if (variant == kVariantT) {
    // For IN1 the table repeats the pins of kPins; what really changes for this variant is IN2, on
    // channel 0 from A4 to A5.
    p.in1 = kTInputs[0][channel];
    p.in2 = kTInputs[1][channel];
  } else if (variant == kVariantV) {
    // Both values are read from kPins and not from p, so the first assignment can't spoil the
    // second half of the swap.
    p.in1 = kPins[channel].in2;
    p.in2 = kPins[channel].in1;
  }
  return p;
}

// 'A' picks the first table, 'B' the second and 'C' the third. Neither the letter nor the channel
// is checked, so any other value reads outside the table.
std::vector<WORD> TA07RelaySet(char set, int channel) {
  const WORD* row = kRelaySets[set - 'A'][channel];
  return std::vector<WORD>(row, row + 8);
}

Ta07State::Ta07State(TestParams* p) : AinState(p), variant(p->variant) {
  AddModuleChannel(&hCHvolt);
  AddModuleChannel(&hCHda);
}

// Uses its own handle, so hCHadc can stay open on the current while this channel reads the
// voltage. adcWord is taken at the moment of the call; a check that wants another value must set
// it before opening.
DWORD Ta07State::OpenVoltage(WORD selector) {
  const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, adcWord};
  return OpenWords(adapterDevice, words, 10, &hCHvolt);
}

void GroundPins(Ta07State& s) {
  s.BeginSection("testing GND pins (at 5V)...");
  // DAC values are in microvolts: +2.5 V on one ground and -2.5 V on the other make up the 5 V
  // between them.
  s.SetAdapterDacs(2500000, -2500000);
  s.Switch({});
  s.OpenAdapterAdc(9, s.adcWord);
  Sleep(200);
  for (int i = 0; i < kChannels; ++i) {
    for (int j = 0; j < kChannels; ++j) {
      // Each pair is measured in both orders, and so with both polarities: 4 x 3 = 12
      // measurements.
      if (j == i) continue;
      s.CheckAbortRequest();
      const int a = s.Pins(i).gnd, b = s.Pins(j).gnd;
      s.Switch(s.RouteSet({{chk::PinName(a), "DAC1"}, {chk::PinName(b), "DAC2"}}));
      Sleep(100);
      const INT32 r = s.AdcReading(1);
      if (!AtMost(s.Milliamps(r, true), s.leak()))
        s.Fail("possible current flow between A%d and A%d or Tarbus-GND (%0.3fmA)\n", a, b, s.Milliamps(r, false));
    }
  }
  s.CloseAdc();
  s.SetAdapterDacs(0, 0);
  s.EndSection();
}

void ReferenceVoltages(Ta07State& s) {
  s.BeginSection("checking Vref (5V)...");
  // In microvolts, like the reading: a tolerance of 0.01 gives 50000, a window from 4.95 V to 5.05
  // V.
  const double band = s.tolerance() * 5000000;
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    const ChannelPins p = s.Pins(c);
    std::vector<WORD> relays;
    chk::ResetMatrix();
    s.Route(p.gnd, "RGND", chk::kRouteDirect, relays);
    s.Route(p.vref, "INA", chk::kRouteDirect, relays);
    // INA may land on either side of the matrix, and INB has to follow it: side 1 goes with INB2
    // and ADC selector 13, the other side with INB1 and selector 11. Input and selector must be
    // changed together.
    const bool side1 = s.RoutedInaSide() == 1;
    const char* inb = side1 ? "INB2" : "INB1";
    // When the ground pin finds no direct way to INB, RGND stands in for it, since the first route
    // above has already joined the two.
    if (!s.Route(p.gnd, inb, chk::kRouteDirect, relays)) s.Route("RGND", inb, chk::kRouteDirect, relays);
    s.Switch(relays);
    Sleep(100);
    s.OpenAdapterAdc(side1 ? 13 : 11, s.adcWord);
    Sleep(100);
    const double d = static_cast<double>(s.AdcReading(3)) - s.AdcOffset;
    if (!Within(d, 5000000 - band, 5000000 + band))
      s.Fail("Vref for channel %d is out of tolerance (%0.3fV)\n", c, d * 1e-6);
    s.CloseAdc();
  }
  s.EndSection();
}

void SupplyPins(Ta07State& s) {
  s.BeginSection("testing -12V pins...");
  const double band = s.tolerance() * 12000000;
  for (int pin : kSupplyPins) {
    s.CheckAbortRequest();
    // The ADC measures the pin against DAC1 and not against ground: with DAC1 at -6 V, a pin at
    // -12 V shows as a difference of 6 V.
    s.SetAdapterDacs(-6000000, 0);
    s.Switch(s.RouteSet({{chk::PinName(pin), "INB1"}, {"INA1", "DAC1"}}));
    s.OpenAdapterAdc(11, s.adcWord);
    // 0.7 V is added before judging, so a difference of 5.3 V after the zero correction counts as
    // exactly 6 V.
    const double v = static_cast<double>(s.AdcReading(1)) - s.AdcOffset + 700000;
    if (!Within(v, 6000000 - band, 6000000 + band))
      s.Fail("-12V at pin %d is out of tolerance (%0.3fV)\n", pin, (v - 10000000) * 1e-6);
    s.CloseAdc();
  }
  s.Switch({});
  s.SetAdapterDacs(0, 0);
  s.EndSection();
}

namespace {

// Four reads of the current channel and four of the voltage channel: false after a failed
// read (reported, the check ends with one error).
bool CurrentAndVoltage(Ta07State& s, double* amps, double* volts) {
  INT32 r = 0;
  DWORD code = s.ReadTimes(s.hCHadc, &r, 4);
  // The voltage is read only after a good current reading, so code holds the first failure. The
  // callers may use amps and volts only when the result is true.
  if (!Failed(code)) {
    *amps = std::fabs(s.Amps(r));
    code = s.ReadTimes(s.hCHvolt, &r, 4);
    *volts = (static_cast<double>(r) - s.AdcOffset) * 1e-6;
  }
  if (!Failed(code)) return true;
  s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
  return false;
}

void OpenVoltageChannel(Ta07State& s, WORD selector) {
  const DWORD code = s.OpenVoltage(selector);
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHadc): %s\n");
}

// Both ways out of the resistor loops end here. After a failed read the loop is left with hCHvolt
// still open, so this close is needed besides the one at the end of each pass.
void EndResistorCheck(Ta07State& s) {
  s.CloseQuietly(&s.hCHvolt);
  s.CloseAdc();
  s.EndSection();
}

}  // namespace

void ResistorR1(Ta07State& s) {
  const bool r25k = s.variant == kVariantR;
  s.BeginSection(r25k ? "checking R1 (25k)..." : "checking R1 (2k5)...");
  s.Switch({});
  s.SetAdapterDacs(0, 0);
  Sleep(200);
  // Must precede both kinds of ADC opening below, which pass it on. It is not set back:
  // InputAccuracy later opens its ADC with 300 as well.
  s.adcWord = 300;
  s.OpenAdapterAdc(9, s.adcWord);
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    const ChannelPins p = s.Pins(c);
    std::vector<WORD> relays;
    chk::ResetMatrix();
    s.Route(p.in1, "DAC1", chk::kRouteDirect, relays);
    s.Route(p.gnd, "RGND", chk::kRouteDirect, relays);
    // The measuring inputs are tapped onto connections that already exist, so the routes to DAC1
    // and RGND have to be made first.
    s.Route(p.in1, "INA", chk::kRouteTap, relays);
    const bool side1 = s.RoutedInaSide() == 1;
    s.Route(p.gnd, side1 ? "INB2" : "INB1", chk::kRouteTap, relays);
    OpenVoltageChannel(s, side1 ? 13 : 11);
    s.Switch(relays);
    Sleep(20);
    double amps = 0, volts = 0;
    if (!CurrentAndVoltage(s, &amps, &volts)) break;
    const double k = c == 2 ? 135 : 270;
    // With DAC1 at 0 V the formula takes 5 V as driving the loop: 5 / amps is the whole
    // resistance, from which the part seen at the input and the fixed k are taken off. At 1.8 mA
    // and 0.01 V with k = 270 this is 2777.8 - 275.6, about 2502 Ohm, inside the 2k5 window.
    const double r = 5 / amps - (volts / amps + k);
    const bool inside = r25k ? Within(r, 23000, 30500) : Within(r, 2300, 2750);
    if (!inside) s.Fail("R1 at ch %d out of tolerance (%0.2f Ohm)\n", c, r);
    s.CloseQuietly(&s.hCHvolt);
  }
  EndResistorCheck(s);
}

void CurrentSources(Ta07State& s) {
  s.BeginSection("checking Ic...");
  // The same record layout as in OpenVoltage, with selector 9 and the last word 300 written out,
  // so that adcWord keeps its value for the checks that follow.
  const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, 9, 0, 300};
  DWORD code = chk::ProcedureState::OpenWords(s.adapterDevice, words, 10, &s.hCHadc);
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHadc): %s\n");
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    s.Switch(s.RouteSet({{chk::PinName(s.Pins(c).ic), "DAC1"}}));
    INT32 r = 0;
    code = s.ReadTimes(s.hCHadc, &r, 4);
    if (Failed(code)) {
      s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
      break;
    }
    // The sign is dropped, so the direction of the current doesn't matter. The window of 3 to 5 mA
    // is fixed and does not follow the tolerance.
    const double milliamps = std::fabs(s.Amps(r) * 1000);
    if (!Within(milliamps, 3, 5))
      s.Fail("Current source (4mA) for ch. %d out of tolerance (%0.3fmA)\n", c, milliamps);
  }
  s.CloseAdc();
  s.EndSection();
}

void ResistorsR2R3(Ta07State& s) {
  struct Resistor {
    const char* name;
    bool second;      // on IN2 (R2), else on IN1 (R3)
    DWORD waitMs;
    double correction;  // volts, where INB finds no route
    double high;
  };
  // The upper limit differs per resistor while the lower one, 150 Ohm, is shared by both. The
  // corrections count only when neither route to INB succeeds.
  static const Resistor kResistors[2] = {{"R3", false, 20, 0.87, 260}, {"R2", true, 200, 0.857, 250}};
  s.BeginSection("checking R2 and R3 (200 Ohm)...");
  s.Switch({});
  s.SetAdapterDacs(5000000, 0);
  Sleep(20);
  s.adcWord = 300;
  s.OpenAdapterAdc(9, s.adcWord);
  // A break leaves only the loop over the two resistors; this flag stops the loop over the
  // channels too.
  bool ended = false;
  for (int c = 0; c < kChannels && !ended; ++c) {
    for (const Resistor& res : kResistors) {
      s.CheckAbortRequest();
      const ChannelPins p = s.Pins(c);
      const std::string input = chk::PinName(res.second ? p.in2 : p.in1);
      std::vector<WORD> relays;
      chk::ResetMatrix();
      s.Route(input.c_str(), "DAC1", chk::kRouteDirect, relays);
      s.Route(p.gnd, "RGND", chk::kRouteDirect, relays);
      s.Route("INA", input.c_str(), chk::kRouteDirect, relays);
      const bool side1 = s.RoutedInaSide() == 1;
      const char* inb = side1 ? "INB2" : "INB1";
      // A direct route is tried first, then a tap. If both fail, selector 14 or 12 replaces 13 or
      // 11 and the correction is subtracted: for R3, 4.87 V at 20 mA gives (4.87 - 0.87) / 0.02 =
      // 200 Ohm.
      const bool routed = s.Route(p.gnd, inb, chk::kRouteDirect, relays) || s.Route(p.gnd, inb, chk::kRouteTap, relays);
      const WORD selector = routed ? (side1 ? 13 : 11) : (side1 ? 14 : 12);
      const double correction = routed ? 0 : res.correction;
      OpenVoltageChannel(s, selector);
      s.Switch(relays, 3);
      Sleep(res.waitMs);
      double amps = 0, volts = 0;
      if (!CurrentAndVoltage(s, &amps, &volts)) {
        ended = true;
        break;
      }
      const double r = (volts - correction) / amps;
      if (!Within(r, 150, res.high)) s.Fail("%s at ch %d out of tolerance (%0.2f Ohm)\n", res.name, c, r);
      s.CloseQuietly(&s.hCHvolt);
    }
  }
  EndResistorCheck(s);
}

void DigitalInputs(Ta07State& s) {
  s.BeginSection("testing DINs...");
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    const ChannelPins p = s.Pins(c);
    // High and low differ in the DAC the input is joined to: DAC1 will carry 5 V and DAC2 stays at
    // 0 V. The level is therefore changed by switching relays, not by writing the DACs.
    const std::vector<WORD> high = c == 0 ? std::vector<WORD>(std::begin(kDin0HighRelays), std::end(kDin0HighRelays))
                                          : s.RouteSet({{chk::PinName(p.gnd), "RGND"}, {chk::PinName(p.din), "DAC1"}});
    const std::vector<WORD> low = s.RouteSet({{chk::PinName(p.gnd), "RGND"}, {chk::PinName(p.din), "DAC2"}});
    s.Switch(high);
    const Descriptor record = ChannelRecord(kKindDin, c, 0, 0, 0);
    const DWORD opened = chk::ProcedureState::OpenWords(s.moduleDevice, record.data(), record.size(), &s.hCHda);
    if (Failed(opened)) s.ReportDriverError(opened, "orb_open_channel(hCHad): %s\n");
    s.SetAdapterDacs(5000000, 0);
    // Nothing is read or judged during these 100 changes. They end on high, so the low level
    // judged next is a fresh change of the input.
    for (int i = 0; i < 100; ++i) {
      s.Switch(low);
      Sleep(1);
      s.Switch(high);
      Sleep(1);
    }
    BYTE level = 0;
    auto read = [&] {
      const DWORD code = orb_read_channel_uchar(s.hCHda, &level);
      if (Failed(code)) s.ReportDriverError(code, "orb_read_channel_uchar(hCHda): %s\n");
    };
    s.Switch(low);
    read();
    if (level != 0) s.Fail("DIN %d reads Hi on Lo input\n", c);
    s.Switch(high);
    Sleep(10);
    read();
    if (level != 1) s.Fail("DIN %d reads Lo on Hi input\n", c);
    s.SetAdapterDacs(0, 0);
    s.CloseQuietly(&s.hCHda);
  }
  s.SetAdapterDacs(0, 0);
  s.Switch({});
  s.EndSection();
}

namespace {

// The three checks common to all variants come first because ResistorR1 and ResistorsR2R3 change
// adcWord; run earlier, they would alter how the common checks open the ADC.
void PinChecks(Ta07State& s) {
  GroundPins(s);
  ReferenceVoltages(s);
  SupplyPins(s);
  if (s.variant == kVariantP || s.variant == kVariantR) ResistorR1(s);
  else if (s.variant == kVariantI) CurrentSources(s);
  else if (s.variant == kVariantC) ResistorsR2R3(s);
}

}  // namespace

}  // namespace ta07

DWORD TestTA07(TestParams* p) {
  ta07::Ta07State s(p);
  // A tolerance of 0 is the file's to give: every window is then 0 and the fixed steps of
  // the sweeps still end.
  chk::FrameSetup setup = AinSetup("ta07.tst", ta07::kModuleDriver, "T-A07 MDD: version %s; built %s\n");
  setup.acceptTst = nullptr;
  setup.groundResistance2 = false;
  return chk::RunProcedure(s, setup, [&] {
    // With this flag the pin checks are left out, and adcWord then enters the later checks with
    // its initial 100 for every variant.
    if (!(p->flags & chk::kFlagMddTest)) ta07::PinChecks(s);
    ta07::DigitalInputs(s);
    if (s.variant != ta07::kVariantI) ta07::InputAccuracy(s);
    ta07::InputStatistics(s);
    s.Switch({});
  });
}

}  // namespace ain
