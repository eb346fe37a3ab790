// What the parts of the T-A07's test share: the module's pins on the adapter's connector,
// the run's state and the measuring steps of its checks.
#pragma once

#include <vector>

#include "ain_channel.h"
#include "win32/sync.h"

namespace ain::ta07 {

constexpr int kChannels = 4;
constexpr WORD kKindDin = 0x0101, kKindAnalog = 0x0202;

// The connector pins A<n> of one channel.
struct ChannelPins {
  int vref, in1, in2, din, gnd, ic;
};
// Channel c's pins with IN1 and IN2 as the variant uses them.
ChannelPins TA07ChannelPins(WORD variant, int channel);

struct Ta07State : AinState {
  explicit Ta07State(TestParams* p);
  WORD variant;
  WORD adcWord = 100;  // the ADC record's last word: 300 once a resistor check ran
  DWORD hCHvolt = 0;   // a second ADC channel: the voltage beside hCHadc's current
  DWORD hCHda = 0;     // the module's digital input

  ChannelPins Pins(int c) const { return TA07ChannelPins(variant, c); }

  // A second ADC channel on `selector` with the current last word.
  DWORD OpenVoltage(WORD selector);
  // A current of a sense-resistor reading, amperes, the zero reading subtracted.
  double Amps(INT32 reading) const { return (static_cast<double>(reading) - AdcOffset) * 1e-6 / GroundResistance; }
};

// Rows of the fixed relay lists A, B and C: eight relays of channel c, written as they stand.
std::vector<WORD> TA07RelaySet(char set, int channel);

// A module read that has no value yet (43232, 44256).
inline bool NotReady(DWORD code) { return (code & 0xFFFF) == 43232 || (code & 0xFFFF) == 44256; }
// `read` repeated while it has no value yet, at most 1000 times, each after an abort poll,
// the error cleared and a wait of waitMs; the last read's code.
template <class Read>
DWORD NotReadyWait(Ta07State& s, Read read, DWORD waitMs);

// The checks of the pins: grounds, references, -12 V, the variant's resistors or current
// sources, the digital inputs.
void GroundPins(Ta07State& s);
void ReferenceVoltages(Ta07State& s);
void SupplyPins(Ta07State& s);
void ResistorR1(Ta07State& s);
void CurrentSources(Ta07State& s);
void ResistorsR2R3(Ta07State& s);
void DigitalInputs(Ta07State& s);
// The inputs' accuracy (none for the T-A07/I) and their noise statistics.
void InputAccuracy(Ta07State& s);
void InputStatistics(Ta07State& s);

template <class Read>
DWORD NotReadyWait(Ta07State& s, Read read, DWORD waitMs) {
  DWORD code = read();
  for (int tries = 0; NotReady(code) && tries < 1000; ++tries) {
    s.CheckAbortRequest();
    s.ClearError();
    Sleep(waitMs);
    code = read();
  }
  return code;
}

}  // namespace ain::ta07
