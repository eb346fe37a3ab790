// The ranges of the analog-output modules' outputs (T-M02 types 44 and 45, T-M01, T-O05
// as type 50 or 60): which ranges a module has, and what an output holds on each.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/bench.h"

namespace orbw32 {

// An output range: what a written value is limited to (millionths of the range's unit, or
// on the user range the 16-bit word) and what the output drives per unit held (µV, nA).
struct OutputRange {
  int64_t min = 0, max = 0;
  double driven = 1.0;
};

// The range code an output descriptor carries: byte 12 of the 14-byte form, byte 14 of the
// 30-byte form that starts with the format word 1 and of the 34-byte form that starts with
// 0 (the T-O05's buffered outputs); 0 for other forms.
uint16_t OutputRangeCode(const std::vector<uint16_t>& words);
// The mode an output descriptor of the 14-byte form carries (word 3), 0 for other forms.
uint16_t OutputRangeMode(const std::vector<uint16_t>& words);
// The same for an analog input's descriptor of the mixed modules (kind 0x0202).
uint16_t InputRangeCode(const std::vector<uint16_t>& words);

// Whether the module's outputs are opened with range codes.
bool HasOutputRanges(const bench::Module& m);

// The range `code` of the module's outputs opened in `mode`; none when the module lacks it.
// The T-O05's reference mode (3) takes the reference codes 145 + output and 165.
std::optional<OutputRange> ModuleOutputRange(const bench::Module& m, uint16_t code, uint16_t mode = 0);

}  // namespace orbw32
