// The pin-pair insulation routine (see chk/insulation.h).
#include "chk/insulation.h"

#include <cmath>
#include <vector>

namespace chk {

// Takes each pair in both orders, so both polarities are tested, unless `partners` excludes it.
// The caller must have opened the ADC on selector 9 and set the DACs.
void CheckPinPairInsulation(ProcedureState& s, const PinPairInsulation& spec) {
  std::vector<bool> groundReported(static_cast<size_t>(spec.pins) + 1, false);
  for (int a = 1; a <= spec.pins; ++a) {
    for (int i = 1; i <= spec.pins; ++i) {
      if (i == a || (spec.partners && spec.partners(a, i))) continue;
      s.CheckAbortRequest();
      s.WriteRelays(s.RouteSet({{PinName(a), "DAC1"}, {PinName(i), "DAC2"}}));
      INT32 reading = 0;
      // Only the last conversion counts.
      for (int n = 0; n < spec.conversions; ++n) reading = s.ReadAdc();
      const double i1 = s.Milliamps(reading, true);
      if (i1 <= spec.limitMilliamps) continue;
      s.CloseAdc();
      // Selector 10 reads across DAC2's sense resistor: current over the limit there flowed from
      // pin to pin; otherwise it is put down to ground, once per pin `a`.
      s.OpenAdapterAdc(10, 100);
      const double i2 = std::fabs(s.Milliamps(s.ReadAdc(), true, true));
      if (i2 > spec.limitMilliamps) {
        s.Fail("detected current flow between A%d and A%d of %0.2f mA\n", a, i, i2);
      } else if (!groundReported[static_cast<size_t>(a)]) {
        s.Fail("detected current flow between A%d and GND of %0.2f mA\n", a, i1);
        groundReported[static_cast<size_t>(a)] = true;
      }
      s.CloseAdc();
      // The next pair's first reading needs selector 9 again.
      s.OpenAdapterAdc(9, 100);
    }
  }
}

void PairedPinInsulationSection(ProcedureState& s, double leakMilliamps, bool reportClose) {
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(5000000, -5000000);
  s.BeginSection("testing insulation between pins (at 10V)...");
  PinPairInsulation spec;
  spec.limitMilliamps = leakMilliamps;
  // Pins 1 and 2 both give 1 and are skipped as partners; 3 gives 2, so 2 against 3 is tested.
  spec.partners = [](int i, int j) { return (i + 1) / 2 == (j + 1) / 2; };
  CheckPinPairInsulation(s, spec);
  s.EndSection();
  s.CloseAdc(reportClose);
}

}  // namespace chk
