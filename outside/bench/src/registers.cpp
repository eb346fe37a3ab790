// Module register windows (bench/registers.h).
#include "bench/registers.h"

#include "bench/bench.h"
#include "bench/slots.h"
#include "model.h"

namespace bench {

uint32_t WindowBase(const Module& m) {
  if (auto it = m.ports.find(kPortWindowBase); it != m.ports.end()) return it->second;
  // Without a stored base, the slot and layer give it: slot 3, layer 0 gives 0x33 x 256 = 0x3300,
  // and layer 1 gives 0x3400.
  return static_cast<uint32_t>(((m.slot * 16) | (m.slot + m.layer)) * 256);
}

// A value stored in the module's ports wins over its model's; a module without a model gives 0.
uint32_t WindowEnable(const Module& m) {
  if (auto it = m.ports.find(kPortWindowEnable); it != m.ports.end()) return it->second;
  const ModuleModel* model = ModelOf(m);
  return model ? model->windowEnable : 0;
}

bool HasRegisterWindow(const Module& m) {
  const ModuleModel* model = ModelOf(m);
  return model && model->readRegister && model->writeRegister;
}

bool InWindow(const Module& m, uint32_t address, uint16_t* offset) {
  if (!HasRegisterWindow(m)) return false;
  const uint32_t base = WindowBase(m);
  // The lower bound is tested first so that the unsigned difference cannot wrap; comparing the
  // difference also avoids an overflow of base + kWindowBytes.
  if (address < base || address - base >= kWindowBytes) return false;
  *offset = static_cast<uint16_t>(address - base);
  return true;
}

bool ReadRegister(const Module& m, uint16_t offset, int width, uint16_t* value) {
  const ModuleModel* model = ModelOf(m);
  if (!model || !model->readRegister || offset >= kWindowBytes) return false;
  *value = model->readRegister(m, offset, width);
  return true;
}

namespace {
// The board whose register is being read on this thread. Model callbacks receive only the module,
// so one that needs the board, such as SlotRegisterRead, asks RegisterBoard().
thread_local const Board* t_registerBoard = nullptr;
}  // namespace

const Board* RegisterBoard() { return t_registerBoard; }

bool ReadRegisterOnBoard(const Board& board, const Module& m, uint16_t offset, int width, uint16_t* value) {
  // Noted before the read, so that a reading which moves the probe already sees it on its new pin.
  if (m.layer == 0 && !m.adapter) NoteSlotReading(board.number, m.slot);
  // The earlier board is put back afterwards, so a read nested inside a model's callback does not
  // lose the outer one.
  const Board* previous = t_registerBoard;
  t_registerBoard = &board;
  const bool read = ReadRegister(m, offset, width, value);
  t_registerBoard = previous;
  return read;
}

bool WriteRegister(Module& m, uint16_t offset, int width, uint16_t value) {
  const ModuleModel* model = ModelOf(m);
  if (!model || !model->writeRegister || offset >= kWindowBytes) return false;
  model->writeRegister(m, offset, width, width == 1 ? static_cast<uint16_t>(value & 0xFF) : value);
  return true;
}

// Registers are kept as 16-bit words under their even offsets, with the odd byte on top. If the
// word at 6 is 0x1234, byte 6 reads 0x34 and byte 7 reads 0x12. A word never stored reads 0.
uint16_t StoredRegister(const Module& m, uint16_t offset, int width) {
  auto it = m.ports.find(kRegisterPorts + (offset & ~1u));
  const uint16_t word = it == m.ports.end() ? 0 : static_cast<uint16_t>(it->second);
  if (width != 1) return word;
  return static_cast<uint16_t>((offset & 1) ? word >> 8 : word & 0xFF);
}

void StoreRegister(Module& m, uint16_t offset, int width, uint16_t value) {
  const uint16_t even = static_cast<uint16_t>(offset & ~1u);
  uint16_t word = value;
  if (width == 1) {
    // A byte write must keep the other half of its word: 0xAB written to the odd byte of 0x1234
    // gives 0xAB34.
    const uint16_t old = StoredRegister(m, even, 2);
    word = (offset & 1) ? static_cast<uint16_t>((old & 0x00FF) | (value & 0xFF) << 8)
                        : static_cast<uint16_t>((old & 0xFF00) | (value & 0xFF));
  }
  m.ports[kRegisterPorts + even] = word;
}

void NoteOutputWritten(Module& m, uint16_t index) {
  if (const ModuleModel* model = ModelOf(m); model && model->outputWritten) model->outputWritten(m, index);
}

}  // namespace bench
