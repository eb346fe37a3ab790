// The V-24's own words of its EEPROM image (words 2 to 22: eleven hardware fields, the
// trigger and interrupt mode, the output's value after reset, the corrections), its lists'
// values, the scale of its 12-bit counts and the arithmetic of its calibrations. Type id,
// revision and the reset flag are the framework's common fields.
#pragma once

#include "qvx_module/value_text.h"
#include "win32/types.h"

namespace v24 {

constexpr int kChannels = 8;  // AIN-0 to AIN-7

// Signed 12-bit counts, 2048 per 5 V.
inline constexpr qvxmod::CodeScale kScale = {5.0f, 2048, 0, -2048, 2047};

// The mode list's modes, by entry, and the interrupt list's lines.
inline constexpr BYTE kModes[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15};
inline constexpr BYTE kInterrupts[4] = {0, 5, 6, 7};
// The entry of a value in a list, or -1.
template <size_t N>
int EntryOf(const BYTE (&list)[N], int value) {
  for (size_t i = 0; i < N; ++i)
    if (list[i] == value) return int(i);
  return -1;
}

struct Settings {
  BYTE hardware[11] = {};  // the 4-bit fields of words 2 to 4
  BYTE mode = 0, interruptLine = 0;
  short outputAfterReset = 0;
  signed char ainOffset[kChannels] = {}, aoutOffset = 0;
  signed char ainGain[kChannels] = {}, aoutGain = 0;
  // Member by member (a byte compare would read the padding).
  bool operator==(const Settings&) const = default;
};

// Words 2 to 22 of `image` into `s`.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 22 of `image` (the caller clears them first).
void Encode(const Settings& s, WORD* image);

// Volts as counts, rounded half away from zero and limited to 16 bits.
short CalibrationCode(float volts);

struct Correction {
  bool valid = false;
  signed char gain = 0, offset = 0;
};
// ref1, ref2: the references; true1, true2: what the channel gave for them (the inputs'
// means, the output's measured values). Each factor is judged before it is rounded.
Correction ComputeCorrection(short ref1, short ref2, short true1, short true2);

}  // namespace v24
