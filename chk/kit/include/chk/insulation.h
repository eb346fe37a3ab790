// The insulation between a module's connector pins, pin pair by pin pair: the outer pin on
// DAC1, the inner on DAC2 (the caller has set their voltages and opened the ADC on the DAC1
// current, selector 9). A pair whose DAC1 current passes the limit is read again on the
// DAC2 current (selector 10): when that passes the limit too the current flows between the
// two pins, else to ground, which is reported once per pin. Each report is a failed check.
#pragma once

#include <functional>

#include "chk/procedure.h"

namespace chk {

struct PinPairInsulation {
  int pins = 40;                // pins 1..pins
  double limitMilliamps = 0;
  int conversions = 1;          // ADC conversions per pair; the last one counts
  // Pairs left out (the pins that the module joins while at rest); a pin is never paired
  // with itself.
  std::function<bool(int outer, int inner)> partners;
};

// The checks of the pairs, in the order outer 1..pins, inner 1..pins. The ADC is open on
// selector 9 again at the end.
void CheckPinPairInsulation(ProcedureState& s, const PinPairInsulation& spec);

// The insulation section of a module whose channels are the pin pairs (2k-1, 2k): the ADC on
// the DAC1 current, 10 V between DAC1 and DAC2, heading, every ordered pair of pins that are
// not partners, "OK" or the failures, the separator; hCHadc closed at its end (a failed
// close reported when `reportClose`).
void PairedPinInsulationSection(ProcedureState& s, double leakMilliamps, bool reportClose);

}  // namespace chk
