// The Ethernet controller of the network modules T-N02 (type 81) and T-N03 (type 80), on
// the CPU connection's I/O calls at the module's register window, and its port "ETH" on
// the wires (bench/wires.h): TX+ A1, TX- A2, RX+ A3, RX- A4.
//
// Registers (16-bit, byte offsets of the window): 0 the data port (a write appends a word
// to the frame being sent; a read gives the receive status, the receive length in bytes,
// then the received words), 10 the index register, 12 the index data register, 16 the
// attach register. Index registers: 0x0020 reads 0x0300; 0x0104, 0x0112 and 0x0118 read
// what was written with their own low bits (0x05, 0x13, 0x19) in place of its low six;
// 0x0124 reads 0x0104 while a received frame waits (0x0004 otherwise); 0x0134 reads 0x1294
// while the port's link is up (0x0014 otherwise); 0x0138 reads 0x0118 once the transmit
// command 0x00C0 (0x0144) and a length (0x0146) were written (0x0018 otherwise); then the
// words written to the data port go out as one broadcast frame of that length.
//
// Its state and faults are kept with the module's volatile state (its ports), so that
// every process on the bench sees them. Faults (bench file, the "pins" block):
// `registerValues` an index register that reads another value; `openWindings` an open
// transformer winding ("TX": A1-A2, "RX": A3-A4).
#pragma once

#include <cstdint>
#include <string>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

// Whether the module carries the controller (a register read then changes its state).
bool IsEthController(const Module& m);
// A word (or byte) of the window; reads go through a change of the module's volatile state.
uint16_t EthControllerRead(const Board& board, Module& m, uint16_t offset, int width);
void EthControllerWrite(const Board& board, Module& m, uint16_t offset, int width, uint16_t value);

// Faults of the bench file.
void SetEthRegisterValue(Module& m, uint16_t index, uint16_t value);
constexpr uint32_t kOpenTxWinding = 1, kOpenRxWinding = 2;
void SetOpenWindings(Module& m, uint32_t windings);
uint32_t OpenWindings(const Module& m);

// The MAC address that the module's driver (channel kind 1025) reads and writes: six bytes
// of the module's EEPROM image from this offset.
constexpr uint32_t kMacEepromOffset = 0x0FF0;
bool HasMacChannel(const Module& m);

}  // namespace bench
KRT_END_EXPORTS
