// The production test of the CPU module ORB-P14 (type 14) above a test adapter: its network
// record in EEPROM area 40, the 3.3 V and ground pins, the Ethernet transformer and its
// termination, the processor's and the FPGA's I/O lines on the connector pins and the
// processor's serial port, through the module's registers on the CPU connection's memory
// calls. The adapter's driver loads through a connection to the CPU at slot 7, which the
// test ends before it returns.
#pragma once

#include "chk/contract.h"

namespace cpu {

// The registers of one I/O line.
struct GpioRegisterSet {
  DWORD level, direction, set, clear, function;
  DWORD bit, functionMask, functionValue, writeEnable;
};
// 1 with the registers of processor line n (0..84) or FPGA line n (0..12), else 0.
int GetCpuGpioRegisters(SHORT n, GpioRegisterSet* r);
int GetFpgaGpioRegisters(SHORT n, GpioRegisterSet* r);
// The line behind each connector pin (index = pin number), -1 for none.
extern const SHORT CpuGpioPinTable[41];
extern const SHORT FpgaGpioPinTable[41];

DWORD TestOrbP14Module(TestParams* p);

}  // namespace cpu
