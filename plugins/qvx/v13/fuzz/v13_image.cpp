// Feeds the V-13's EEPROM words: any 32 words (shorter inputs padded with 0) decode into a
// mode of the list and levels that encode into words 2 and 3 with a defined mode code and
// no stray bits, and decode back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "v13_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v13::Settings s;
  v13::Decode(image, s);
  if (s.operationMode >= v13::kModes || s.resetOutputs != (image[3] & 0xFF)) std::abort();
  WORD back[32] = {};
  v13::Encode(s, back);
  const WORD code = back[2];
  if ((code != 0 && code != 1 && code != 3 && code != 7) || back[3] != (image[3] & 0xFF)) std::abort();
  // A defined code comes back as it was, any other as "Output enable".
  const WORD given = image[2] & 7;
  if (code != ((given == 0 || given == 3 || given == 7) ? given : 1)) std::abort();
  v13::Settings again;
  v13::Decode(back, again);
  if (again.operationMode != s.operationMode || again.resetOutputs != s.resetOutputs) std::abort();
  return 0;
}
