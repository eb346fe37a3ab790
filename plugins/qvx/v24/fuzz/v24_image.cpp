// Feeds the V-24's EEPROM words: any 32 words (shorter inputs padded with 0) decode and
// encode into words 2 to 22 with no stray bits, and decode back to the same settings. The
// same bytes as a typed text give a count within -2048 to 2047 in every display mode, and
// as two pairs of counts a correction or none (always none for an equal pair).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mfc/string.h"
#include "v24_image.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v24::Settings s;
  v24::Decode(image, s);
  WORD back[32] = {};
  v24::Encode(s, back);
  for (int w = 2; w <= 3; ++w) Check(back[w] == image[w]);
  Check(back[4] == (image[4] & 0x0FFF));
  for (int w = 5; w <= 14; ++w) Check(back[w] == image[w]);
  for (int w = 15; w <= 21; ++w) Check(back[w] == 0);
  Check(back[22] == image[22]);
  for (int w = 23; w < 32; ++w) Check(back[w] == 0);
  v24::Settings again;
  v24::Decode(back, again);
  Check(s == again);

  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode <= 3; ++mode) {
    const short count = qvxmod::CodeFromText(&v24::kScale, mode, text.c_str(), false);
    Check(count >= -2048 && count <= 2047 && (mode < 3 || count == 0));
    (void)qvxmod::TextFromCode(&v24::kScale, mode, count, false);
  }
  short counts[4] = {};
  std::memcpy(counts, image, sizeof counts);
  const v24::Correction c = v24::ComputeCorrection(counts[0], counts[1], counts[2], counts[3]);
  if (counts[0] == counts[1] || counts[2] == counts[3]) Check(!c.valid);
  return 0;
}
