// The process calibrator's command lines (outside/fluke725/README.md), as the bench's
// calibrator reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

struct CalibratorCommand {
  enum Kind { kBad, kRemote, kLocal, kFunction, kSource, kLower } kind = kBad;
  int32_t a = 0, b = 0;  // kFunction: the function's two codes; kSource: a = the value
};

// One line without its line end: REMOTE, LOCAL, FUNC <a>,<b>, SOURCE <value>, LOWER?
// (decimal numbers, a sign only on SOURCE's value, at most 10 digits, within 32 bits).
// Anything else is kBad.
CalibratorCommand ParseCalibratorCommand(const std::string& line);

// The longest line the calibrator takes; a longer one is answered "ERR 1" and dropped.
constexpr size_t kCalibratorLineMax = 64;

}  // namespace bench
