// The serial interfaces of the older family's boards as lines of the wires (bench/wires.h).
// A QVX-6's J-Port links A to F each have the serial port "S": link A and B are slot 1's
// interfaces 0 and 1, C and D slot 2's, E and F slot 3's. A V-32 or V-33 module (types 0x20,
// 0x21) has the serial ports "A" and "B", a V-48 (0x30) "A" to "H", its interfaces 0 to 7.
//
// The serial driver's device of an interface (outside/qvxcom) is that line, served to the
// opening process on a pseudo-terminal as the PC's serial ports are, with the settings the
// port applies. The line carries bytes only while the interface's board-side programs run:
// SERLOOP (program 0x600) at the device's communication task and the interface library
// (program 0x520) whose parameter block 0 names this slot and interface index (bytes 8 and
// 9 of its parameter area); until then what the port writes goes nowhere and nothing
// arrives. The port's modem lines travel with the port's peer: RTS and DTR set on the port
// drive the line's outputs, a break set on it sends a break; CTS, DSR and DCD are the line's
// inputs, RING is what a test puts on it, and each break that arrives counts.
#pragma once

#include <cstdint>
#include <string>

#include "win32/export.h"
#include "win32/types.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;

// The wires' address of an interface's line ("3/C/S", "1/4/A"); empty for an interface
// without one.
std::string InterfaceLineAddress(const Board& board, uint16_t slot, uint16_t index);
// Whether the board's programs make the interface's line carry bytes (see above).
bool InterfaceLineCarries(const Board& board, uint16_t task, uint16_t slot, uint16_t index);

// Opens the line of an interface of the process's bench as a serial port (CreateFile's
// access and flags): its handle, INVALID_HANDLE_VALUE with the error set, or null when the
// interface has no line on the bench.
HANDLE OpenInterfaceLine(uint16_t board, uint16_t slot, uint16_t index, uint16_t task, DWORD access, DWORD flags);

// RING on a line, as the far end puts it there (this process).
void SetLineRing(const std::string& address, bool on);

}  // namespace bench
KRT_END_EXPORTS
