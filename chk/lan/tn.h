// The procedures of chk_lan.
#pragma once

#include "chk/contract.h"

namespace lan {

// The Ethernet modules T-N02 (type 81) and T-N03 (type 80) above the test adapter, with an
// Ethernet module at adapter slot + 1 as the partner of the packet test: the transformer
// and the insulation of the port pins, the controller's loop-back, the frame exchange with
// the partner and the MAC address. The two differ only in their tolerance file.
DWORD TestTN02Module(TestParams* p);
DWORD TestTN03Module(TestParams* p);

}  // namespace lan
