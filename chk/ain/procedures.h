// The procedures of chk_ain.
#pragma once

#include "chk/contract.h"

namespace ain {

// The T-A01 family (type 36) above the test adapter: ground pins, insulation, every input
// in every range, the current inputs of the T-A01/F/i, the noise of the differential inputs.
DWORD TestTA01Module(TestParams* p);

// The T-A05 (type 32) above the test adapter: range switches, ground pins, insulation, its
// four isolated inputs over +-7.5 V, their noise.
DWORD TestTA05Module(TestParams* p);

// The T-A06 (type 21, variants /S /T /R /2R /I /C /V /F /R /4) above the test adapter: its
// ground, 5 V and digital-input pins, the variant's inputs against the adapter's DACs (the
// current and thermocouple inputs with the process calibrator), their noise.
DWORD TestTA06(TestParams* p);

// The T-A07 (type 20, variants /S /T /P /I /C /V /F /R) above the test adapter: its ground,
// reference, -12 V and digital-input pins, the variant's resistors or current sources, the
// accuracy of its inputs (calibrated where needed) and their noise.
DWORD TestTA07(TestParams* p);

}  // namespace ain
