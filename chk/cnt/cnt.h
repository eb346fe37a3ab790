// chk_cnt's procedure.
#pragma once

#include "chk/contract.h"

namespace cnt {

// The T-C01 counter module test (type 54, variants 0..3).
DWORD TestCounterModule(TestParams* p);

}  // namespace cnt
