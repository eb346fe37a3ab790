// The V-07/B's words of the EEPROM image, through KRT1's bit-field functions.
#include "v07_image.h"

#include <windows.h>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

void v07::Decode(const WORD* image, Settings& s) {
  s.enableAfterReset = BITxy(image[2], 0, 0);
  s.optocoupler = BYTE(BITxy(image[2], 3, 5));
  s.resetLevels = image[3];
}

void v07::Encode(const Settings& s, WORD* image) {
  image[2] = 0;
  usxyBIT(&image[2], 0, 0, s.enableAfterReset ? 1 : 0);
  usxyBIT(&image[2], 3, 5, s.optocoupler);
  image[3] = s.resetLevels;
}
