// The V-34's words of the EEPROM image, through KRT1's bit-field functions.
#include "v34_image.h"

#include <windows.h>

#include "qvx_module/bcd_word.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

void v34::Decode(const WORD* image, Settings& s) {
  s.dcdc = BYTE(BITxy(image[2], 0, 3));
  s.jumpers = BYTE(BITxy(image[3], 0, 5));
  s.leds = BYTE(BITxy(image[4], 0, 7));
  s.links = BYTE(BITxy(image[4], 8, 11));
  s.nw1 = qvxmod::DecodeBcdWord(image[5]);
}

void v34::Encode(const Settings& s, WORD* image) {
  for (int w = 2; w <= 5; ++w) image[w] = 0;
  usxyBIT(&image[2], 0, 3, s.dcdc);
  usxyBIT(&image[3], 0, 5, s.jumpers);
  usxyBIT(&image[4], 0, 7, s.leds);
  usxyBIT(&image[4], 8, 11, s.links);
  image[5] = qvxmod::EncodeBcdWord(s.nw1);
}
