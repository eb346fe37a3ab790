// The procedure of chk_mixed: the T-M01/B10 (type 112, variant 0) above the test adapter.
#pragma once

#include "chk/contract.h"

namespace mixed {

DWORD TestTM01Module(TestParams* p);

}  // namespace mixed
