// The V-07/B's own words of its 32-word EEPROM image (words 2 and 3): outputs enabled
// after a hardware reset, the optocoupler variant and the outputs' levels after reset.
// Type id, revision and the reset flag (words 0 and 1) are the framework's common fields.
#pragma once

#include "win32/types.h"

namespace v07 {

constexpr int kOutputs = 16;

// The optocoupler variants.
enum : BYTE { kTlp521 = 0, kTlp627 = 1 };

struct Settings {
  DWORD enableAfterReset = 0;  // the outputs enabled after a hardware reset
  BYTE optocoupler = kTlp521;  // word 2 bits 3-5 as they stand (a foreign file may hold more)
  WORD resetLevels = 0;        // bit k: DOUT-k after a hardware reset
};

// Words 2 and 3 of `image` (32 words) into `s`; other bits are not looked at.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 and 3 of `image`, those words rebuilt whole, unused bits 0.
void Encode(const Settings& s, WORD* image);

}  // namespace v07
