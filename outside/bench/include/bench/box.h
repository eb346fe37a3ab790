// The box units ORB-243 and ORB-244 on the bench: the programs that the system installation
// file brings to a CPU module's flash, and the box's PC Card socket.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "bench/bench.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

// A program of the system INS (a CPU's bench file key "insTasks"): a task whose file is this
// name, kept among the CPU's resident programs, runs only while the CPU's flash holds a
// system INS (Cpu::systemIns). Its version word is its version (major) and revision
// (letter) in the high 16 bits.
inline constexpr char kInsTaskFile[] = "(system INS)";

// The programs a CPU module runs after a reset or Zox start: its resident ones, those of
// the system INS only while its flash holds one.
std::map<uint16_t, Task> StartTasks(const Cpu& cpu);
// The version word of a running program of the system INS; 0 when none runs.
uint32_t InsProgramVersion(const Cpu& cpu, uint16_t program);

// The PC Card socket of a box (board key "card": { "inserted", "cis": { "at", "text" } }):
// the card's attribute memory holds its CIS at the even addresses, CIS byte n at address 2n;
// the text lies from CIS byte `at` on, the other CIS bytes are 0. Whether a card is in the
// socket is volatile state of the box's controller (slot 12), which the operator changes.
struct PcCard {
  bool inserted = false;
  uint16_t at = 0;
  std::string text;
};
// The socket of a board of the process's bench; nullptr for a board without one.
const PcCard* PcCardOf(uint16_t board);
bool CardInserted(const Board& board);
// The operator takes the card out or puts it in; false when the board has no socket.
bool SetCardInserted(uint16_t board, bool inserted, std::string* error);

// The box's PC Card controller on the CPU connection (index port 0x3E0, 82365SL registers):
// register 1 (interface status) shows the card-detect lines (bits 2 and 3) while a card is
// in; memory window 0 (registers 0x10 to 0x15, enabled by bit 0 of register 6) maps the
// card's memory (attribute memory with the register-select bit 6 of 0x15) onto the host
// addresses it names. nullopt where the controller does not decode the access.
constexpr uint32_t kPcCardIndexPort = 0x3E0;
std::optional<uint8_t> PcCardRegister(const Board& board, const Cpu& cpu, uint32_t port, uint32_t reg);
// Reads `length` bytes at a host address inside window 0; false when the window does not
// hold the whole range.
bool PcCardRead(const Board& board, const Cpu& cpu, uint32_t address, uint32_t length, uint8_t* out);

}  // namespace bench
KRT_END_EXPORTS
