// The procedures of chk_box243.
#pragma once

#include "chk/contract.h"

namespace box243 {

// The boxes with a radio card (ORB-244-1, ORB-244-2): the I/O slot's pins (adapter or
// digital test module by the box's version), the radio card's identity and the LEDs.
DWORD BoxRadioTest(TestParams* p);
// The boxes with a memory-card socket and LAN (ORB-243-660, ORB-243-COM, ORB-244-OEM): the
// I/O slot's pins, card detection and identity, the LEDs and the LAN as board 10.
DWORD BoxCardTest(TestParams* p);

}  // namespace box243
