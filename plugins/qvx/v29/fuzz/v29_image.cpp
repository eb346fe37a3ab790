// Feeds the V-29's EEPROM words: any 32 words (shorter inputs padded with 0) decode and
// encode into words 2 to 6 with no stray bits, and decode back to the same settings. The
// same bytes as a typed text give a count within the 16-bit span in every display mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mfc/string.h"
#include "v29_image.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Same(const v29::Settings& a, const v29::Settings& b) {
  return a.jumperB1 == b.jumperB1 && a.jumperB2 == b.jumperB2 && a.jumperB3 == b.jumperB3 &&
         a.jumperB4 == b.jumperB4 && a.outputAfterReset[0] == b.outputAfterReset[0] &&
         a.outputAfterReset[1] == b.outputAfterReset[1] && std::memcmp(a.word5, b.word5, 2) == 0 &&
         std::memcmp(a.word6, b.word6, 2) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v29::Settings s;
  v29::Decode(image, s);
  Check(s.jumperB1 <= 1 && s.jumperB4 <= 1 && s.jumperB2 <= 3 && s.jumperB3 <= 3);
  WORD back[32] = {};
  v29::Encode(s, back);
  Check(back[2] == (image[2] & 0x003F));
  for (int w = 3; w <= 6; ++w) Check(back[w] == image[w]);
  for (int w = 7; w < 32; ++w) Check(back[w] == 0);
  v29::Settings again;
  v29::Decode(back, again);
  Check(Same(s, again));

  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode <= 3; ++mode) {
    const short code = qvxmod::CodeFromText(&v29::kScale, mode, text.c_str(), false);
    if (mode == 3) Check(code == 0);
    (void)qvxmod::TextFromCode(&v29::kScale, mode, code, false);
  }
  return 0;
}
