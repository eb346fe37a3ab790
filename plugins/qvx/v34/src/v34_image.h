// The V-34's own words of its 6-word EEPROM image (words 2 to 5): DC/DC converter, jumpers
// J1, LEDs, interrupt links and the resistance network NW1. Type id, revision and the reset
// flag (words 0 and 1) are the framework's common fields.
#pragma once

#include "win32/types.h"

namespace v34 {

constexpr int kImageWords = 6;

struct Settings {
  BYTE dcdc = 0;     // index into "No", "2 Watt (DIL-24)", "3 Watt (DIL-24)", "4 Watt", "6 Watt"
  BYTE jumpers = 0;  // bit k: pins 2k+1 and 2k+2 of J1 connected
  BYTE leds = 0;     // bit i: LED-i
  BYTE links = 0;    // bit 0 DIN-0 with IRQ-B, 1 DIN-1 with IRQ-E, 2 DIN-2 with IRQ-C, 3 DIN-3 with IRQ-D
  WORD nw1 = 0;      // ohms
};

// Words 2 to 5 of `image` into `s`; other bits are not looked at, the BCD digits not checked.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 5 of `image`, those words rebuilt whole; NW1 as its BCD word.
void Encode(const Settings& s, WORD* image);

}  // namespace v34
