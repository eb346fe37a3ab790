// Readings of the test adapter's ADC at (slot, adapterLayer) of a board, with the module that
// sits on the adapter (bench/adapter.h: AdapterReadLong, AdapterReadRaw). The station's nets
// are solved only for a reading that needs them, and a board of the bench solves them once
// from a read until its next change (bench/pins.h: SolveStation).
#pragma once

#include <cstdint>
#include <vector>

#include "bench/adapter.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

Code StationReadLong(const Board& board, uint16_t slot, uint16_t adapterLayer, const std::vector<uint16_t>& words,
                     int32_t* value);
Code StationReadRaw(const Board& board, uint16_t slot, uint16_t adapterLayer, const std::vector<uint16_t>& words,
                    bool wide, uint32_t* value);

// Said by a change of a board (Bench::ChangeVolatile) that sets only DAC values of its
// adapters: the board keeps what its stations' solutions are made of, and a reading after
// the change derives the solution at the new values instead of solving the station again.
void MarkDacOnlyChange();

}  // namespace bench
KRT_END_EXPORTS
