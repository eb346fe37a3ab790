// The V-06/A's own words of its 32-word EEPROM image (words 2 to 7): the interrupt
// connections of DIN-0 and DIN-1, the halves of jumper B3 and the four resistance networks.
// Type id, revision and the reset flag (words 0 and 1) are the framework's common fields.
#pragma once

#include "win32/types.h"

namespace v06 {

struct Settings {
  DWORD din0IrqE = 0;        // 1 = DIN-0 connected with IRQ-E (word 2 bit 0 clear)
  DWORD din1IrqB = 0;        // 1 = DIN-1 connected with IRQ-B (word 2 bit 1 clear)
  DWORD jumperB3Pins12 = 0;  // 1 = jumper B3 1-2 set (DIN-2 with IRQ-A)
  DWORD jumperB3Pins34 = 0;  // 1 = jumper B3 3-4 set (DIN-3 with IRQ-C)
  WORD networkBcd[4] = {};   // NW 1 to NW 4 in ohms, each a BCD word (words 7, 6, 5, 4)
  // Member by member (a byte compare would read the padding).
  bool operator==(const Settings&) const = default;
};

// Words 2 to 7 of `image` into `s`; other bits are not looked at.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 15 of `image`, those words rebuilt whole (8 to 15 cleared); words 16
// to 31 keep what they hold.
void Encode(const Settings& s, WORD* image);

}  // namespace v06
