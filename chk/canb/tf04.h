// The procedure of chk_canb.
#pragma once

#include "chk/contract.h"

namespace canb {

// The CAN module T-F04 (type 58) above the test adapter: its ground pins and the separation
// of its two channels' ground planes, its 5 V pins, the idle levels of its data pins, a
// frame from channel 0 to channel 1, its transceiver lines and its switchable terminators.
DWORD TestTF04Module(TestParams* p);

}  // namespace canb
