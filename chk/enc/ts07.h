// The procedure of chk_enc.
#pragma once

#include "chk/contract.h"

namespace enc {

// The SSI encoder interface modules T-S07, T-S08 and T-S07/M (type 68) above the test
// adapter: ground pins, the insulation of the DATA pins, the DATA inputs through the
// module's port bits and, on a T-S07 from version letter 'D' on, the DATA outputs.
DWORD TestTS07Module(TestParams* p);

}  // namespace enc
