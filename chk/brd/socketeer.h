// The unit test of the socket carrier ORB-238 (variant 0 monochrome, 1 RGB LEDs).
#pragma once

#include "chk/contract.h"

namespace brd {

// 12 V supply, LEDs, dial switch (boards of version A/2 and older), slots 2 to 5.
DWORD SocketeerUnitTest(TestParams* p);

}  // namespace brd
