// The production tests of the CPU modules ORB-P11 (type 11) and ORB-P12 (type 12) above a
// test adapter: the 3.3 V pin, the ground pins, the insulation of the data pins, RAM,
// FLASH, the parallel and the serial port, and on the ORB-P12 its Ethernet port
// (chk/cpu/eth.h). One design; the ORB-P12 runs its first four sections by the host's step
// selector unless the all-steps marker is set.
#pragma once

#include "chk/contract.h"

namespace cpu {

DWORD TestOrbP11Module(TestParams* p);
DWORD TestOrbP12Module(TestParams* p);

}  // namespace cpu
