// QVXW32: the lab board QVX-2's own I/O (lab_board.cpp).
#pragma once

#include <optional>
#include <vector>

#include "driver.h"

namespace qvxw32 {

// Whether a channel of this device at this task is one of the lab board's own.
bool IsLabBoardChannel(const Board& bd, uint16_t task, uint16_t device);
// At opening: 0, or the refusal of an index or range the board's hardware lacks.
Code DescribeLabChannel(const Board& bd, uint16_t task, const Channel& ch, uint16_t* diag);
// The converter counts of a lab-board analog input channel, one per input.
std::optional<std::vector<int32_t>> LabInputCounts(const Board& bd, const Channel& ch);
// What a read of a lab-board digital, control or analog-output channel answers.
std::optional<uint32_t> LabChannelRead(DWORD handle);
// What a write does on the board.
void LabChannelWrite(DWORD handle, uint32_t value);

}  // namespace qvxw32
