// The opto I/O modules' faults of a bench file's "pins" block (T-D04 to T-D09): a reverse
// diode missing or present against the module's revision class, an output that switches off
// late, outputs that conduct in configuration time. Kept with the module's ports beyond
// the register window, as the mixed modules' faults are (mixed_faults.h).
#pragma once

#include <cstdint>

namespace bench {

struct Module;

void SetOptoReverseDiode(Module& m, uint16_t channel, bool present);
void SetOptoSlowOutput(Module& m, uint16_t channel, uint32_t ms);
void SetOptoConfigOutput(Module& m, uint16_t channel);

}  // namespace bench
