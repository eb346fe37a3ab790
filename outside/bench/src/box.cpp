// The box units on the bench (see bench/box.h).
#include "bench/box.h"

namespace bench {

std::map<uint16_t, Task> StartTasks(const Cpu& cpu) {
  std::map<uint16_t, Task> tasks;
  for (const auto& [number, t] : cpu.resident)
    if (t.file != kInsTaskFile || !cpu.systemIns.empty()) tasks.emplace(number, t);
  return tasks;
}

uint32_t InsProgramVersion(const Cpu& cpu, uint16_t program) {
  for (const auto& [number, t] : cpu.tasks)
    if (t.file == kInsTaskFile && t.program == program)
      return static_cast<uint32_t>(t.version) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(t.revision)) << 16;
  return 0;
}

}  // namespace bench
