// Feeds the V-08's EEPROM words: any 32 words (shorter inputs padded with 0) decode and
// encode into words 2 to 8 with no stray bits, and decode back to the same settings. The
// same bytes as a typed text give a code within its range's span in every display mode and
// form, and as two pairs of codes a correction that fits its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mfc/string.h"
#include "v08_image.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v08::Settings s;
  v08::Decode(image, s);
  WORD back[32] = {};
  v08::Encode(s, back);
  Check(back[2] == (image[2] & 0x3F3F));
  for (int w : {3, 4, 7, 8}) Check(back[w] == image[w]);
  for (int w : {5, 6}) Check(back[w] == (image[w] & 0x0FFF));
  for (int w = 9; w < 32; ++w) Check(back[w] == 0);
  v08::Settings again;
  v08::Decode(back, again);
  Check(s == again);

  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < v08::kChannels; ++n) {
    const qvxmod::CodeScale* r = v08::ScaleOf(s.range[n]);
    for (int mode = 0; mode <= 2; ++mode)
      for (bool raw : {false, true}) {
        const short code = qvxmod::CodeFromText(r, mode, text.c_str(), raw);
        const int lo = mode < 2 && raw ? 0 : r ? r->min : 0;
        const int hi = mode < 2 && raw ? 4095 : r ? r->max : 0;
        const int shift = mode == 2 && raw && r ? r->offset : 0;
        Check(code >= lo + shift && code <= hi + shift);
        (void)qvxmod::TextFromCode(r, mode, code, raw);
      }
  }
  short codes[4] = {};
  std::memcpy(codes, image, sizeof codes);
  const v08::Correction c = v08::ComputeCorrection(codes[0], codes[1], codes[2], codes[3]);
  if (codes[0] == codes[1] || codes[2] == codes[3]) Check(!c.valid);
  return 0;
}
