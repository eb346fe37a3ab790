// Feeds the V-06/A's EEPROM words: any 32 words (shorter inputs padded with 0) decode into
// flags of 0 or 1 and network words that encode into words 2 to 15 with no stray bits,
// words 16 to 31 untouched, and decode back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "v06_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v06::Settings s;
  v06::Decode(image, s);
  for (DWORD v : {s.din0IrqE, s.din1IrqB, s.jumperB3Pins12, s.jumperB3Pins34})
    if (v > 1) std::abort();
  WORD back[32];
  std::memcpy(back, image, sizeof back);
  v06::Encode(s, back);
  if ((back[2] & ~0x3u) || (back[3] & ~0x3u) || back[2] != (image[2] & 3) || back[3] != (image[3] & 3)) std::abort();
  for (int w = 4; w <= 7; ++w)
    if (back[w] != image[w]) std::abort();
  for (int w = 8; w <= 15; ++w)
    if (back[w] != 0) std::abort();
  if (std::memcmp(back + 16, image + 16, 16 * sizeof(WORD)) != 0) std::abort();
  v06::Settings again;
  v06::Decode(back, again);
  if (!(s == again)) std::abort();
  return 0;
}
