// What the CPU-module tests share: the keys of their tolerance files (orbp11.tst, orbp14.tst)
// and the test of the 3.3 V pin.
#pragma once

#include "chk/procedure.h"

namespace cpu {

// Leak and DINCurrent (x 0.1 mA), LevelTrue, LevelFalse, RS232True, RS232False (microvolts).
extern const chk::TstKey kCpuKeys[6];
enum CpuKey { kLeak, kDinCurrent, kLevelTrue, kLevelFalse, kRs232True, kRs232False };

// "testing 3.3V pin...": A21 through INA1 on selector 12 with conversion word 300; its size
// must lie within 3.0 to 3.5 V. hCHadc is closed afterwards.
void SupplyPinTest(chk::ProcedureState& s);

}  // namespace cpu
