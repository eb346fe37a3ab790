// The T-A07's converter on a test adapter as its driver's channels see it (model_ta07.cpp
// holds the rest of the module): the noise of a conversion at the oversampling of the
// channel's record, and the faults of the bench file that live with the module's volatile
// state (its ports beyond the register window), so that every process on the bench sees
// them.
#pragma once

#include <cstdint>

#include "bench/pins.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Module;

// A reading the model gave for channel `channel` of a T-A07 on an adapter, converted with
// the oversampling of its record: the converter's noise (its `noise` or `noisyChannels`,
// else about 400 codes at oversampling 1, shrinking with the square root of the
// oversampling; 0 counts as 1) added to its code and value, within the converter's 24 bits.
void TA07Oversample(const Module& m, uint16_t channel, uint16_t oversampling, AnalogReading* reading);

// A channel that never has a value: every read of it answers 43232.
bool TA07SilentChannel(const Module& m, uint16_t channel);

// Faults (bench file, the "pins" block), by channel 0..3 unless said: the reference at its
// own voltage ("vrefVolts"), a Vref, -12 V or Ic pin with no connection inside the module
// ("openPins"; false for another pin), R1 of a T-A07/P or /R at its own value ("r1Ohms"), a
// T-A07/I's current source limited to its own current ("sourceMilliamps"), a silent
// channel 0..7 ("silentChannels").
void SetTA07VrefVolts(Module& m, uint16_t channel, double volts);
bool SetTA07OpenPin(Module& m, int pin);
void SetTA07R1Ohms(Module& m, uint16_t channel, double ohms);
void SetTA07SourceMilliamps(Module& m, uint16_t channel, double milliamps);
void SetTA07SilentChannel(Module& m, uint16_t channel);

}  // namespace bench
KRT_END_EXPORTS
