// The V-06/A's words of the EEPROM image, through KRT1's bit-field functions.
#include "v06_image.h"

#include <windows.h>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

void v06::Decode(const WORD* image, Settings& s) {
  s.din0IrqE = BITxy(image[2], 0, 0) == 1 ? 0 : 1;
  s.din1IrqB = BITxy(image[2], 1, 1) == 1 ? 0 : 1;
  s.jumperB3Pins12 = BITxy(image[3], 0, 0);
  s.jumperB3Pins34 = BITxy(image[3], 1, 1);
  for (int i = 0; i < 4; ++i) s.networkBcd[i] = image[7 - i];
}

void v06::Encode(const Settings& s, WORD* image) {
  for (int w = 2; w <= 15; ++w) image[w] = 0;
  usxyBIT(&image[2], 0, 0, s.din0IrqE == 1 ? 0 : 1);
  usxyBIT(&image[2], 1, 1, s.din1IrqB == 1 ? 0 : 1);
  usxyBIT(&image[3], 0, 0, s.jumperB3Pins12 ? 1 : 0);
  usxyBIT(&image[3], 1, 1, s.jumperB3Pins34 ? 1 : 0);
  for (int i = 0; i < 4; ++i) image[7 - i] = s.networkBcd[i];
}
