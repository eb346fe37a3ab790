// The T-A06's converter on a test adapter as its driver's channels see it (model_ta06.cpp
// holds the rest of the module): the noise of a reading at the bandwidth of the channel
// record's filter and a filter's drift, the forms of its raw data, and the faults of the
// bench file that live with the module's volatile state (its ports beyond the register
// window), so that every process on the bench sees them.
#pragma once

#include <cstdint>
#include <optional>

#include "bench/pins.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Module;

constexpr uint16_t kTA06Type = 21;

// A reading the model gave for channel `channel` (of kind `kind`) of a T-A06 on an adapter, taken with the
// filter frequency `filterHz` of its record: the converter's noise (its `noiseCodes` or
// `noisyChannels`, else the variant's own, at the no-filter rate 42000 Hz; F of 1..42000 Hz
// scales it by the square root of F / 42000) and the channel's `filterDrift` (codes, at
// filters above 1 kHz) added to its value and code.
void TA06Filter(const Module& m, uint16_t kind, uint16_t channel, uint32_t filterHz, AnalogReading* reading);

// The raw data of a channel (flags 2) for a converter code: sample mode 4 an offset code (0 V
// at mid-scale) in bits 4..27, other modes the 24-bit two's complement.
uint32_t TA06RawData(int32_t code, uint32_t sampleMode);

// A thermocouple channel (kind 0x0201) of the T-A06/T reads through the calibrations of its
// voltage channel c and its PT100 channel c + 4 (kind 0x0202).
constexpr uint16_t kTA06ThermocoupleVariant = 1;

// Faults (bench file, the "pins" block): a channel's 5V pin at its own voltage
// ("supplyVolts"), a filter's drift in codes ("filterDrift").
void SetTA06SupplyVolts(Module& m, uint16_t channel, double volts);
void SetTA06FilterDrift(Module& m, uint16_t channel, int32_t codes);

}  // namespace bench
KRT_END_EXPORTS
