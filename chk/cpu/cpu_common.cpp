// What the CPU-module tests share (see cpu_common.h).
#include "cpu_common.h"

#include <cmath>

namespace cpu {

// Holds the tolerance keys shared by the CPU tests, in the order of the CpuKey enumerators, and
// checks the 3.3 V pin with an ADC channel opened for that reading alone.
const chk::TstKey kCpuKeys[6] = {{"Leak", 0.1},      {"DINCurrent", 0.1}, {"LevelTrue", 1.0},
                                 {"LevelFalse", 1.0}, {"RS232True", 1.0},  {"RS232False", 1.0}};

void SupplyPinTest(chk::ProcedureState& s) {
  s.BeginSection("testing 3.3V pin...");
  s.WriteRelays(s.RouteSet({{"A21", "INA1"}}));
  s.CloseAdc();
  s.OpenAdapterAdc(12, 300);
  const double volts = std::abs(s.ReadAdc()) * 1e-6;
  if (volts < 3.0 || volts > 3.5) s.Fail("voltage at pin A21 is not 3.3V (%0.2fV)\n", volts);
  s.EndSection();
  s.CloseAdc();
}

}  // namespace cpu
