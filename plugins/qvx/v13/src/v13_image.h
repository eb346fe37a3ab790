// The V-13's own words of its 32-word EEPROM image (words 2 and 3): the operation mode and
// the relays' levels after a hardware reset. Type id, revision and the reset flag (words 0
// and 1) are the framework's common fields.
#pragma once

#include "win32/types.h"

namespace v13 {

constexpr int kRelays = 8;
constexpr int kModes = 4;  // "Output disable" ... "Output, Watchdog, NMI enable"

struct Settings {
  BYTE operationMode = 0;  // index into the mode list
  BYTE resetOutputs = 0;   // bit n: DOUT-n after a hardware reset
};

// The EEPROM code of a mode index (outside 0 to 3: "Output enable"), and the index of a
// code (one the module does not define: "Output enable").
WORD ModeCode(BYTE index);
BYTE ModeIndex(WORD code);

// Words 2 and 3 of `image` (32 words) into `s`; other bits are not looked at.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 and 3 of `image`, those words rebuilt whole, unused bits 0.
void Encode(const Settings& s, WORD* image);

}  // namespace v13
