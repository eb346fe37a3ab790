// The procedures of chk_ser.
#pragma once

#include "chk/contract.h"

namespace ser {

// The four-channel serial module T-S04 (type 82): ground pins, leakage and idle drive of its
// signal pins, RS232 on its four channels, RS422 and RS485 on channels A and B, each
// through the adapter's relays.
DWORD TestTS04Module(TestParams* p);
// The eight-channel serial module T-S10 (type 88): the insulation of its channels from each
// other and from the bus; variant 0 RS232 on each channel, variant 1 RS422 on each and
// RS485 from each channel to a partner and back.
DWORD TestTS10Module(TestParams* p);
// The eight-channel serial module T-S01 (type 253): ground and supply pins, the signal
// pins' leakage and voltage limiters, the RTS levels and a single-byte echo per channel.
DWORD TestTS01Module(TestParams* p);

}  // namespace ser
