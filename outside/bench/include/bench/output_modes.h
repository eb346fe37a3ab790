// What the driver of an analog-output module sets in the module when it opens an output:
// the range the output drives (and the mode it was opened in), which decides on which of
// its pins the module drives it (the T-O05: its bipolar, unipolar or current pin, or the
// unipolar pin following the reference inputs). And the output faults of the bench file
// that concern those modes. Both are kept with the module's volatile state (its ports
// beyond the register window), so that every process on the bench sees them.
#pragma once

#include <cstdint>
#include <optional>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Module;

struct OutputMode {
  uint16_t range = 0;  // the range code the output was opened with
  uint16_t mode = 0;   // the mode word of its record (3: following its reference inputs)
};

// An output's mode as its driver set it when it opened the output; none before.
void NoteOutputMode(Module& m, uint16_t output, OutputMode mode);
std::optional<OutputMode> OutputModeOf(const Module& m, uint16_t output);

// Faults (bench file, the "pins" block): an output that does not follow its reference
// inputs ("referenceIgnored"), a buffered output whose driver never calls back
// ("silentBuffers").
enum OutputFault : uint32_t { kReferenceIgnored = 1, kSilentBuffer = 2 };
void SetOutputFault(Module& m, uint16_t output, OutputFault fault);
bool HasOutputFault(const Module& m, uint16_t output, OutputFault fault);

}  // namespace bench
KRT_END_EXPORTS
