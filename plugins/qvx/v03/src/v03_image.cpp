// The V-03's words of the EEPROM image, through KRT1's bit-field functions.
#include "v03_image.h"

#include <windows.h>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

void v03::Decode(const WORD* image, Settings& s) {
  // The same number as first and last bit picks out a single bit, so each field becomes 0 or 1.
  for (int g = 0; g < kGroups; ++g) s.outputEnable[g] = BITxy(image[2], WORD(g), WORD(g));
  s.externalTrigger = BITxy(image[2], 5, 5);
  for (int i = 0; i < kInterrupts; ++i) s.intOff[i] = BITxy(image[2], WORD(8 + i), WORD(8 + i));
  s.positiveEdge = BITxy(image[2], 12, 12);
  for (int n = 0; n < kLines; ++n) {
    // Sixteen lines to a word, starting at word 3: DIO-20 is word 4 bit 4, DIO-39 is word 5 bit 7.
    const int word = 3 + n / 16, bit = n % 16;
    s.resetLevel[n] = BITxy(image[word], WORD(bit), WORD(bit));
  }
}

void v03::Encode(const Settings& s, WORD* image) {
  // Bits that no field below covers, such as 6 and 7 of word 2, end as 0 because of this.
  for (int w = 2; w <= 5; ++w) image[w] = 0;
  for (int g = 0; g < kGroups; ++g) usxyBIT(&image[2], WORD(g), WORD(g), s.outputEnable[g] ? 1 : 0);
  usxyBIT(&image[2], 5, 5, s.externalTrigger ? 1 : 0);
  for (int i = 0; i < kInterrupts; ++i) usxyBIT(&image[2], WORD(8 + i), WORD(8 + i), s.intOff[i] ? 1 : 0);
  usxyBIT(&image[2], 12, 12, s.positiveEdge ? 1 : 0);
  // The value 2 in a field starting at bit 13 is 0x4000.
  usxyBIT(&image[2], 13, 15, 2);
  for (int n = 0; n < kLines; ++n) {
    const int word = 3 + n / 16, bit = n % 16;
    usxyBIT(&image[word], WORD(bit), WORD(bit), s.resetLevel[n] ? 1 : 0);
  }
}
