// The calibrator's answer lines (README.md), as fluke725 reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fluke725 {

struct Answer {
  enum Kind { kMalformed, kOk, kError, kLower } kind = kMalformed;
  int32_t value = 0;  // kError: the calibrator's code; kLower: the display's value
};

// The longest answer line, its "\r\n" included.
constexpr size_t kAnswerMax = 32;

// One answer line with its "\r\n": "OK", "ERR <code>" (1 to 9 digits) or "LOWER <value>"
// (an optional '-' and 1 to 10 digits within 32 bits). Anything else is malformed.
Answer ParseAnswer(const char* line, size_t size);

}  // namespace fluke725
