// Feeds the V-20/U's EEPROM words: any 32 words (shorter inputs padded with 0) decode into
// flags of 0 or 1 and two-bit types, and encode into words 2 to 31 keeping every bit the
// plug-in knows, words 7 and 24 to 31 cleared, and decode back to the same settings. The
// same bytes as a typed text give a code within its range's span in every display mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mfc/string.h"
#include "v20_image.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v20::Settings s;
  v20::Decode(image, s);
  Check(s.panelConnected <= 1 && s.jumperB1 <= 1 && s.jumperB3 <= 1 && s.aoutRange <= 15 && s.aoutResetValue <= 4095);
  for (BYTE v : s.doutReset) Check(v <= 1);
  for (BYTE v : s.panelType) Check(v <= 3);
  for (BYTE v : s.converterType) Check(v <= 3);
  WORD back[32] = {};
  back[0] = image[0];
  back[1] = image[1];
  v20::Encode(s, back);
  Check(back[0] == image[0] && back[1] == image[1] && back[7] == 0);
  for (int w = 24; w < 32; ++w) Check(back[w] == 0);
  const WORD meaningful[24] = {0,      0,      0x0FFD, 0x03E1, 0xFFFF, 0xFFFF, 0xFFFF, 0,
                               0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0FFF, 0x3F3F, 0x00FF,
                               0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (int w = 2; w < 24; ++w) Check(back[w] == (image[w] & meaningful[w]));
  v20::Settings again;
  v20::Decode(back, again);
  Check(s == again);

  const std::string text(reinterpret_cast<const char*>(data), size);
  const v20::AoutRange* r = v20::FindAoutRange(s.aoutRange);
  for (int mode = 0; mode <= 2; ++mode)
    for (bool offsetBinary : {false, true}) {
      const short code = v20::CodeFromText(s.aoutRange, mode, text.c_str(), offsetBinary);
      const int lo = mode < 2 && offsetBinary ? 0 : r ? r->scale.min : 0;
      const int hi = mode < 2 && offsetBinary ? 4095 : r ? r->scale.max : 0;
      const int shift = mode == 2 && offsetBinary && r ? r->scale.offset : 0;
      Check(code >= lo + shift && code <= hi + shift);
      (void)v20::TextFromCode(s.aoutRange, mode, code, offsetBinary);
    }
  const v20::Correction c = v20::ComputeCorrection(short(image[4]), short(image[5]), short(image[6]), short(image[8]));
  Check(c.valid || (c.gain == 0 && c.offset == 0));
  return 0;
}
