// Feeds the V-07/B's EEPROM words: any 32 words (shorter inputs padded with 0) decode into
// settings that encode into words 2 and 3 with no stray bits, and decode back to the same
// settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "v07_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v07::Settings s;
  v07::Decode(image, s);
  if (s.enableAfterReset > 1 || s.optocoupler > 7) std::abort();
  WORD back[32] = {};
  v07::Encode(s, back);
  // Bits 0 and 3-5 of word 2 and all of word 3 come back as they were, nothing else.
  if (back[2] != (image[2] & 0x0039) || back[3] != image[3]) std::abort();
  v07::Settings again;
  v07::Decode(back, again);
  if (again.enableAfterReset != s.enableAfterReset || again.optocoupler != s.optocoupler ||
      again.resetLevels != s.resetLevels)
    std::abort();
  return 0;
}
