// The procedure of chk_box244.
#pragma once

#include "chk/contract.h"

namespace box244 {

// The gateway box ORB-244: the radio module's firmware and the system installation file
// into the CPU module's flash (its network record first), the hardware information, the
// box's two host interfaces (boards 10 and 11) and a CAN loop-back on its CAN module.
DWORD GatewayUnitTest(TestParams* p);

// The system installation file the test writes into the flash, on the station's share.
inline constexpr char kSystemInsPath[] = "H:\\POST\\QA\\ProbeHost\\ORB-244\\Gw1Firmware.ins";

}  // namespace box244
