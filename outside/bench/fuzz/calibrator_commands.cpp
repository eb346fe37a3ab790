// Fuzz target: the lines the bench's process calibrator reads, as commands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "calibrator_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const bench::CalibratorCommand c = bench::ParseCalibratorCommand(line);
  if (c.kind != bench::CalibratorCommand::kBad && size > bench::kCalibratorLineMax) __builtin_trap();
  return 0;
}
