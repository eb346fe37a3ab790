// A CPU module's own I/O devices on its I/O bus, beside the module windows that the CPU
// connection's I/O calls reach: the ORB-P11's and ORB-P12's parallel port (0x378-0x37A)
// and 16550-style serial port (0x3F8-0x3FE), which decode once the chipset writes through
// index port 0x22 enabled them, and the ORB-P12's Ethernet controller at 0x300
// (bench/eth_controller.h). Their registers are volatile state of the module (its ports),
// so that its pins on a test adapter follow them in every process.
//
// Parallel port: data (0x378) bits 0-7 drive A25, A27, ..., A39 (0 or 5 V); status (0x379)
// bits 3-7 read A26, A38, A36, A32, A34 (bit 7 inverted); control (0x37A) bits 0-3 drive
// A23, A24, A28, A30 (bits 0, 1, 3 inverted). Serial port: its line is the module's port
// "COM" on the wires (ORB-P11 TxD A5, RxD A3; ORB-P12 TxD A8, RxD A6); modem control bits
// drive their pins to +6 V (set) or -6 V; modem status bits read their pins (ORB-P11 CTS
// A6, DSR A2, RI A8, DCD A1; ORB-P12 CTS A9); line status bit 0 while a character waits.
#pragma once

#include <cstdint>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

// The ORB-P14's registers on its memory bus (bench/cpu_io.h's memory part): the processor's
// peripherals from 0x40000000 (GPIO at 0x40E00000, the serial port at 0x40100000, whose line
// is the module's port "COM": TxD A8, RxD A6) and the FPGA's GPIO at 0x040000C0.
bool CpuMemoryDecodes(const Module& cpu, uint32_t address);
void CpuMemoryRead(const Board& board, Module& cpu, uint32_t address, uint32_t length, uint8_t* out);
void CpuMemoryWrite(const Board& board, Module& cpu, uint32_t address, uint32_t length, const uint8_t* in);

// A fault of the bench file: the ORB-P14's termination between its Ethernet pairs.
void SetTerminationOhms(Module& m, double ohms);

// Whether one of the CPU module's own devices decodes the I/O address (durable state: the
// chipset's indexed registers).
bool CpuIoDecodes(const Module& cpu, uint32_t address);
// A byte (width 1) or word of a device; inside a change of the module's volatile state.
uint16_t CpuIoRead(const Board& board, Module& cpu, uint32_t address, int width);
void CpuIoWrite(const Board& board, Module& cpu, uint32_t address, int width, uint16_t value);

}  // namespace bench
KRT_END_EXPORTS
