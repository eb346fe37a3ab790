// A module's register window: 256 bytes of registers at the base that its port 0x42 holds.
// ORBW32's port calls reach them at the window's addresses, the CPU connection's I/O calls
// while the module's port 0x40 (the window enable) is nonzero. What a register does is the
// module model's (bench/pins.h); a module whose model has no register handler has no window.
#pragma once

#include <cstdint>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

constexpr uint32_t kPortWindowEnable = 0x40, kPortWindowBase = 0x42;
constexpr uint32_t kWindowBytes = 256;
// Where a model keeps its registers' values: module port kRegisterPorts + offset.
constexpr uint32_t kRegisterPorts = 0x100;

// The window's base: port 0x42 as written, else where the slot's window lies.
uint32_t WindowBase(const Module& m);
// Port 0x40 as written, else the model's value after reset (0 without a model).
uint32_t WindowEnable(const Module& m);
bool HasRegisterWindow(const Module& m);
// Whether `address` lies in the module's window (of a module that has one); *offset gets
// its offset there.
bool InWindow(const Module& m, uint32_t address, uint16_t* offset);
// A read or write of a byte (width 1) or a word (width 2) at an offset of the window;
// false when the module has no window. After a write the caller settles the stations'
// inputs (the registers may drive pins).
bool ReadRegister(const Module& m, uint16_t offset, int width, uint16_t* value);
bool WriteRegister(Module& m, uint16_t offset, int width, uint16_t value);
// A read with the board it happens on: registers that read the module's pins (bench/slots.h)
// see the board's slot; a read of a module in a slot is a reading of that slot.
bool ReadRegisterOnBoard(const Board& board, const Module& m, uint16_t offset, int width, uint16_t* value);

// Plain registers for the models: a word at an even offset, its bytes at its two offsets.
uint16_t StoredRegister(const Module& m, uint16_t offset, int width);
void StoreRegister(Module& m, uint16_t offset, int width, uint16_t value);

// After a write of the module's analog output `index`: its model's part in it.
void NoteOutputWritten(Module& m, uint16_t index);

}  // namespace bench
KRT_END_EXPORTS
