// What the parts of the T-A06's test share: the module's pins on the adapter's connector,
// the run's state with its limits, and the checks in the order the frame runs them.
#pragma once

#include <vector>

#include "ain_channel.h"

namespace ain::ta06 {

constexpr int kChannels = 4;
constexpr WORD kKindDin = 0x0101, kKindSingle = 0x0201, kKindDifferential = 0x0202;
constexpr DWORD kNoFilter = 42000;

// The connector pins A<n> of one channel.
struct ChannelPins {
  int supply, inPlus, inMinus, gnd, din;
};
ChannelPins TA06ChannelPins(int channel);

struct Ta06State : AinState {
  explicit Ta06State(TestParams* p);
  WORD variant;
  DWORD hCHdin = 0;  // the module's digital input

  ChannelPins Pins(int c) const { return TA06ChannelPins(c); }

  // The limits of ta06.tst beyond leak(), tolerance() and adcDegression().
  double peakToPeak() const { return tst[3]; }
  INT32 levelTrueMax() const { return tstRaw[4]; }
  INT32 levelTrueMin() const { return tstRaw[5]; }
  INT32 levelFalseMin() const { return tstRaw[6]; }
  INT32 levelFalseMax() const { return tstRaw[7]; }

  // A connection set written three times, the last write counting.
  void Connect(const std::vector<WORD>& relays) { Switch(relays, 3); }
  // IN+, IN- and GND of channel c on RGND: the input shorted.
  std::vector<WORD> ShortedInput(int c);
};

// The accuracy channel of the voltage and current checks: kind 0x0202, sample mode 8, no
// filter, oversampling 60.
Descriptor AccuracyRecord(int channel);

// The pin checks of every variant.
void GroundPins(Ta06State& s);
void SupplyPins(Ta06State& s);
void TwelveVoltLine(Ta06State& s);
void DigitalInputs(Ta06State& s);
// The voltage input checks.
void FrequencyDependency(Ta06State& s);
void VoltageAccuracy(Ta06State& s);
void MillivoltRanges(Ta06State& s);
// The checks with the process calibrator on the PC's serial port.
void CurrentInputs(Ta06State& s);
void ThermocoupleInputs(Ta06State& s);
// The last prompt and the noise statistics of the shorted inputs.
void LastPrompt(Ta06State& s);
void InputStatistics(Ta06State& s);

}  // namespace ain::ta06
