// The V-24's EEPROM words and calibration arithmetic.
#include "v24_image.h"

#include <windows.h>

#include <cmath>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace v24 {

// Four fields share a word, lowest bits first: field 6 is bits 8 to 11 of word 3. Values are not
// checked against the lists, so a mode missing from kModes is kept as it is.
void Decode(const WORD* image, Settings& s) {
  for (int f = 0; f < 11; ++f) s.hardware[f] = BYTE(BITxy(image[2 + f / 4], WORD(4 * (f % 4)), WORD(4 * (f % 4) + 3)));
  s.mode = BYTE(BITxy(image[5], 0, 7));
  s.interruptLine = BYTE(BITxy(image[5], 8, 15));
  s.outputAfterReset = short(image[6]);
  for (int n = 0; n < kChannels; ++n) {
    // The cast restores the sign: byte 0xFF becomes -1.
    s.ainOffset[n] = static_cast<signed char>(BITxy(image[7 + n], 0, 7));
    s.ainGain[n] = static_cast<signed char>(BITxy(image[7 + n], 8, 15));
  }
  s.aoutOffset = static_cast<signed char>(BITxy(image[22], 0, 7));
  s.aoutGain = static_cast<signed char>(BITxy(image[22], 8, 15));
}

void Encode(const Settings& s, WORD* image) {
  for (int f = 0; f < 11; ++f) usxyBIT(&image[2 + f / 4], WORD(4 * (f % 4)), WORD(4 * (f % 4) + 3), s.hardware[f]);
  usxyBIT(&image[5], 0, 7, s.mode);
  usxyBIT(&image[5], 8, 15, s.interruptLine);
  image[6] = WORD(s.outputAfterReset);
  for (int n = 0; n < kChannels; ++n) {
    // BYTE keeps a negative factor to its eight bits, so -1 goes in as 0xFF.
    usxyBIT(&image[7 + n], 0, 7, BYTE(s.ainOffset[n]));
    usxyBIT(&image[7 + n], 8, 15, BYTE(s.ainGain[n]));
  }
  usxyBIT(&image[22], 0, 7, BYTE(s.aoutOffset));
  usxyBIT(&image[22], 8, 15, BYTE(s.aoutGain));
}

// 409.6 is 2048 / 5: 2.5 V gives 1024. 5 V gives 2048, one more than kScale's maximum.
short CalibrationCode(float volts) { return qvxmod::RoundToShort(volts * 409.6f); }

// References 0 and 1000 measured as 10 and 1000 give gain 4096000 / 990 - 4224 = -86.6, stored as
// -87, and offset 0 - 10 = -10.
Correction ComputeCorrection(short ref1, short ref2, short true1, short true2) {
  Correction c;
  // Either difference is a divisor below, so equal points leave the correction invalid.
  if (true1 == true2 || ref1 == ref2) return c;
  const float dRef = float(ref2) - float(ref1), dTrue = float(true2) - float(true1);
  // 4224: an ideal channel, whose values equal the references, gives -128.
  const float gain = dRef * 4096.0f / dTrue - 4224.0f;
  const float offset = float(ref1) * dTrue / dRef - float(true1);
  // A factor of 127.3 is refused, although it would round to 127.
  if (!(offset >= -128.0f && offset <= 127.0f && gain >= -128.0f && gain <= 127.0f)) return c;
  c.gain = static_cast<signed char>(std::trunc(qvxmod::RoundHalfAway(gain)));
  c.offset = static_cast<signed char>(std::trunc(qvxmod::RoundHalfAway(offset)));
  c.valid = true;
  return c;
}

}  // namespace v24
