// The packed-decimal word in which the converter and isolated-input modules keep a
// resistance in ohms in their EEPROM: thousands in bits 12-15, hundreds in 8-11, tens in
// 4-7, units in 0-3.
#pragma once

#include "win32/types.h"

namespace qvxmod {

// 0 to 9999 as four packed digits (1234 -> 0x1234); 10000 gives 0xA000. A thousands digit
// above 15 is cut to the field's four bits, as KRT1's bit-field write cuts it.
WORD EncodeBcdWord(WORD value);
// The reverse, digits not checked: 0xA000 -> 10000, 0xFFFF -> 16665.
WORD DecodeBcdWord(WORD word);

}  // namespace qvxmod
