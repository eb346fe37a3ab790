// The V-29's EEPROM words.
#include "v29_image.h"

#include <windows.h>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace v29 {

// Translates between words 2 to 6 of the EEPROM image and Settings, Decode in one direction and
// Encode in the other. Word 2 packs the jumpers into bits 0 to 5, with B4 in bit 1 ahead of B2:
// 0x002A gives B1 0, B4 1, B2 2 and B3 2. Encode names no other bits of word 2, so
// CV29Module::EncodeEeprom zeroes the words first.
void Decode(const WORD* image, Settings& s) {
  s.jumperB1 = BYTE(BITxy(image[2], 0, 0));
  s.jumperB4 = BYTE(BITxy(image[2], 1, 1));
  s.jumperB2 = BYTE(BITxy(image[2], 2, 3));
  s.jumperB3 = BYTE(BITxy(image[2], 4, 5));
  s.outputAfterReset[0] = short(image[3]);
  s.outputAfterReset[1] = short(image[4]);
  s.word5[0] = static_cast<signed char>(BITxy(image[5], 0, 7));
  s.word5[1] = static_cast<signed char>(BITxy(image[5], 8, 15));
  s.word6[0] = static_cast<signed char>(BITxy(image[6], 0, 7));
  s.word6[1] = static_cast<signed char>(BITxy(image[6], 8, 15));
}

void Encode(const Settings& s, WORD* image) {
  usxyBIT(&image[2], 0, 0, s.jumperB1);
  usxyBIT(&image[2], 2, 3, s.jumperB2);
  usxyBIT(&image[2], 4, 5, s.jumperB3);
  usxyBIT(&image[2], 1, 1, s.jumperB4);
  image[3] = WORD(s.outputAfterReset[0]);
  image[4] = WORD(s.outputAfterReset[1]);
  // The BYTE cast stops sign extension: -1 is passed as 0xFF and not as a value wider than the
  // 8-bit field.
  usxyBIT(&image[5], 0, 7, BYTE(s.word5[0]));
  usxyBIT(&image[5], 8, 15, BYTE(s.word5[1]));
  usxyBIT(&image[6], 0, 7, BYTE(s.word6[0]));
  usxyBIT(&image[6], 8, 15, BYTE(s.word6[1]));
}

}  // namespace v29
