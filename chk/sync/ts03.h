// The procedure of chk_sync.
#pragma once

#include "chk/contract.h"

namespace ts03 {

// The serial module T-S03 (type 84) above the test adapter: its register window, its
// ground, current-source, input and output pins, then bytes between its two ESCC channels
// (RS232, and RS422 on the T-S03/U) and the receive interrupts of channel B.
DWORD TestTS03Module(TestParams* p);

}  // namespace ts03
