// Feeds the V-34's EEPROM words: any six words (shorter inputs padded with 0) decode into
// fields that encode into words 2 to 5 with no stray bits, NW1 as a BCD word of its value,
// and decode back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qvx_module/bcd_word.h"
#include "v34_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[v34::kImageWords] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v34::Settings s;
  v34::Decode(image, s);
  if (s.dcdc > 15 || s.jumpers > 0x3F || s.links > 15 || s.nw1 > 16665) std::abort();
  WORD back[v34::kImageWords] = {};
  v34::Encode(s, back);
  if ((back[2] & 0xFFF0) || (back[3] & 0xFFC0) || (back[4] & 0xF000)) std::abort();
  if ((back[2] ^ image[2]) & 0x000F || (back[3] ^ image[3]) & 0x003F || (back[4] ^ image[4]) & 0x0FFF) std::abort();
  if (back[5] != qvxmod::EncodeBcdWord(s.nw1)) std::abort();
  // Decimal digits come back as they were.
  bool decimal = true;
  for (int d = 0; d < 16; d += 4) decimal = decimal && ((image[5] >> d) & 15) <= 9;
  if (decimal && back[5] != image[5]) std::abort();
  v34::Settings again;
  v34::Decode(back, again);
  if (again.dcdc != s.dcdc || again.jumpers != s.jumpers || again.leds != s.leds || again.links != s.links) std::abort();
  return 0;
}
