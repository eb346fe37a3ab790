// The packed-decimal word, through KRT1's bit-field functions.
#include "qvx_module/bcd_word.h"

#include <windows.h>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

// Packs a number into four decimal digits, one per four-bit field with the units lowest, and
// unpacks it again: 1234 becomes 0x1234. Above 9999 the thousands no longer form a single digit.
WORD qvxmod::EncodeBcdWord(WORD value) {
  const WORD thousands = WORD(value / 1000);
  WORD rest = WORD(value - 1000 * thousands);
  const WORD hundreds = WORD(rest / 100);
  rest = WORD(rest - 100 * hundreds);
  const WORD tens = WORD(rest / 10), units = WORD(rest - 10 * tens);
  WORD word = 0;
  usxyBIT(&word, 0, 3, units);
  usxyBIT(&word, 4, 7, tens);
  usxyBIT(&word, 8, 11, hundreds);
  usxyBIT(&word, 12, 15, thousands);
  return word;
}

// Digits are weighted, not checked: 0x0250 gives 250, but 0x000A gives 10.
WORD qvxmod::DecodeBcdWord(WORD word) {
  return WORD(1000 * BITxy(word, 12, 15) + 100 * BITxy(word, 8, 11) + 10 * BITxy(word, 4, 7) + BITxy(word, 0, 3));
}
