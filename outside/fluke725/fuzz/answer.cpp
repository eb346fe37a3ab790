// Fuzz target: the lines fluke725 reads from the calibrator, as answers.
#include <cstddef>
#include <cstdint>

#include "../src/answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fluke725::Answer a = fluke725::ParseAnswer(reinterpret_cast<const char*>(data), size);
  if (a.kind != fluke725::Answer::kMalformed && (size < 4 || size > fluke725::kAnswerMax)) __builtin_trap();
  return 0;
}
