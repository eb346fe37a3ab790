// The box units ORB-243 and ORB-244 on the bench: the programs that the system installation
// file brings to a CPU module's flash, and the box's PC Card socket.
#pragma once

#include <cstdint>
#include <map>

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

}  // namespace bench
KRT_END_EXPORTS
