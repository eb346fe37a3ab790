// The procedures of chk_anio: the T-M02/u (type 44) and T-M02/i (type 45) above the test
// adapter.
#pragma once

#include "chk/contract.h"

namespace mixed {

DWORD TestTM02uModule(TestParams* p);
DWORD TestTM02iModule(TestParams* p);

}  // namespace mixed
