// chk_relay's procedure.
#pragma once

#include "chk/contract.h"

namespace relay {

// The T-D10 relay module test (type 16, variants 0 and 1).
DWORD TestRelayModule(TestParams* p);

}  // namespace relay
