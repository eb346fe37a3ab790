// The opto-isolated I/O modules T-D04 to T-D09 (types 24 to 29) on a test adapter, and the
// carrier's configuration time that switches every module's outputs off.
//
// A board enters configuration time when its CPU connection writes 4 to I/O address 0x40a
// and leaves it at orb_reset_board; meanwhile the outputs of its modules carry no current.
// An opto output that the bench file makes slow ("slowOutputs") keeps conducting for its
// milliseconds after it was switched off.
#pragma once

#include <cstdint>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

void EnterConfigurationTime(Board& board);
void EndConfigurationTime(Board& board);
bool InConfigurationTime(const Module& m);

// After a write of the module's digital outputs: a slow output switched off by it goes on
// conducting for its time. `before` is what the module drove before the write.
void OptoOutputsWritten(Module& m, uint64_t before);

}  // namespace bench
KRT_END_EXPORTS
