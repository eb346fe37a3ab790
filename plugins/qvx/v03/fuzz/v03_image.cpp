// Feeds the V-03's EEPROM words: any 32 words (shorter inputs padded with 0) decode into
// flags of 0 or 1 that encode into words 2 to 5 with the fixed field and no stray bits, and
// decode back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "v03_image.h"

namespace {

bool Flags(const v03::Settings& s) {
  auto flag = [](DWORD v) { return v == 0 || v == 1; };
  for (DWORD v : s.outputEnable) if (!flag(v)) return false;
  for (DWORD v : s.intOff) if (!flag(v)) return false;
  for (DWORD v : s.resetLevel) if (!flag(v)) return false;
  return flag(s.externalTrigger) && flag(s.positiveEdge);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v03::Settings s;
  v03::Decode(image, s);
  if (!Flags(s)) std::abort();
  WORD back[32] = {};
  v03::Encode(s, back);
  if ((back[2] & 0xE0C0) != 0x4000 || (back[5] & 0xFF00) != 0) std::abort();
  // The meaningful bits come back as they were.
  const WORD meaningful[6] = {0, 0, 0x1F3F, 0xFFFF, 0xFFFF, 0x00FF};
  for (int w = 2; w <= 5; ++w)
    if ((back[w] & meaningful[w]) != (image[w] & meaningful[w])) std::abort();
  v03::Settings again;
  v03::Decode(back, again);
  if (!(s == again)) std::abort();
  return 0;
}
