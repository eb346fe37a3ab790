// The V-29's own words of its 32-word EEPROM image (words 2 to 6: jumpers, the outputs'
// counts after reset, two pairs of bytes that only travel through the image) and the scale
// of its two outputs. Type id, revision and the reset flag are the framework's common fields.
#pragma once

#include "qvx_module/value_text.h"
#include "win32/types.h"

namespace v29 {

constexpr int kChannels = 2;  // AOUT-0, AOUT-1

// 16-bit counts, 3276.8 per volt: -32768 is -10 V.
inline constexpr qvxmod::CodeScale kScale = {10.0f, 32768, 0, -32768, 32767};

struct Settings {
  BYTE jumperB1 = 0, jumperB2 = 0, jumperB3 = 0, jumperB4 = 0;
  short outputAfterReset[2] = {};
  signed char word5[2] = {}, word6[2] = {};  // low byte, high byte
};

// Words 2 to 6 of `image` (32 words) into `s`.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 6 of `image`.
void Encode(const Settings& s, WORD* image);

}  // namespace v29
