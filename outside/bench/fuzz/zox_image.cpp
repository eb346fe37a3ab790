// Fuzz target: the version line the driver reads from an older-family Zox image.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/bench.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto version = bench::ZoxImageVersion(std::string_view(reinterpret_cast<const char*>(data), size));
  if (version && (version->size() < 2 || version->size() > 17 || (*version)[0] != ' ')) __builtin_trap();
  return 0;
}
