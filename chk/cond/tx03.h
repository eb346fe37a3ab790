// The procedure of chk_cond.
#pragma once

#include "chk/contract.h"

namespace cond {

// The signal-conditioning interface T-X03 (type 46) above the test adapter: ground pins,
// the fourteen address outputs, the 64 input channels (an uncalibrated one calibrated on
// the way), the input's noise and the 64 output channels.
DWORD TestTX03Module(TestParams* p);

}  // namespace cond
