// The older family's counter modules V-47 (type 0x2F: three 16-bit counters) and V-51
// (type 0x33: counter 0 only), as their driver program 1062 works them.
//
// Each counter has a 16-bit count, a running flag, a load register and a freeze latch. A
// counter's channel opening configures it from its parameter set (word 6 the mode word with
// the cascade bits, word 7 the count input, word 11 the time base) and clears it; Autostart
// (mode word bit 5) starts it at once. While it runs its count moves on the bench clock from
// the time it started: the counter modes count the rising edges of the pulses at their
// count input (bench key `pulses`), up (1), down (2), up on the pair's first and down on its
// second line (3), or up or down by the level of the pair's second line, low up (4); the
// timer (5) counts its time base down; an encoder (6; 7 on counters 0 and 1 together)
// follows the position a test sets; the measuring modes (9 frequency, 10 pulse width, 11
// period, 12 speed) latch the measured rate or time in time-base units at a freeze. A
// cascade (0x2000 counters 0-1, 0x4000 counters 1-2, 0x8000 counters 0-1-2 in the lowest
// counter's mode word) chains its counters into one 32- or 48-bit count; the mode 7 form
// (low three bits of the mode word 7) makes counter 0 count the encoder's backward and
// counter 1 its forward steps.
//
// Commands (CONTROL 4): bits 5-7 select counters 0, 1, 2; bits 0-4 start, stop, load (load
// register to count), freeze (count to latch) and reset (count 0). A command on a counter
// of a chain acts on the whole chain. Reads of a counter channel give the latches, writes
// fill the load registers, 16 bits per counter from the channel's first counter up.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Module;

constexpr uint16_t kV47Type = 0x2F, kV51Type = 0x33;

// Whether the module is a V-47 or V-51, and how many counters it has (3 or 1; 0 for another).
bool IsQvxCounterModule(const Module& m);
uint16_t QvxCounters(const Module& m);

// The channel of counters first..last opened with the parameter set `words` at `nowUs`.
void ConfigureQvxCounter(Module& m, uint16_t first, uint16_t last, const std::vector<uint16_t>& words, uint64_t nowUs);
// A command byte at `nowUs`.
void QvxCounterCommand(Module& m, uint8_t command, uint64_t nowUs);
// The status byte of counter k (bit 0 running).
uint8_t QvxCounterStatus(const Module& m, uint16_t k);
// The latches of counters first..last, the first in the low 16 bits.
uint64_t QvxCounterLatches(const Module& m, uint16_t first, uint16_t last);
// Fills the load registers of counters first..last, the first from the low 16 bits.
void LoadQvxCounterRegisters(Module& m, uint16_t first, uint16_t last, uint64_t value);
// The count of counter k now (what a freeze would latch in a counter mode).
uint16_t QvxCounterCount(const Module& m, uint16_t k, uint64_t nowUs);
// The position of the encoder at counter k's input, in steps (a test moves it).
void SetQvxEncoderPosition(Module& m, uint16_t k, int32_t steps);

}  // namespace bench
KRT_END_EXPORTS
