// The mixed modules' faults of a bench file's "pins" block (T-M02, T-M01): the reference's
// value (internal point 4), inputs whose converter's raw words read saturated (0xF700 and
// above), an output's gain error. Kept with the module's ports beyond the register window,
// as the output faults are (bench/output_modes.h).
#pragma once

#include <cstdint>
#include <optional>

namespace bench {

struct Module;

void SetReferenceVolts(Module& m, double volts);
std::optional<double> ReferenceVolts(const Module& m);
void SetSaturatedInput(Module& m, uint16_t input);
bool SaturatedInput(const Module& m, uint16_t input);
void SetOutputGain(Module& m, uint16_t output, double fraction);
double OutputGain(const Module& m, uint16_t output);  // 1 + the output's error

}  // namespace bench
