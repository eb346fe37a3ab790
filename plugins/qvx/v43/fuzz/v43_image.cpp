// Feeds the V-43's EEPROM words: any 32 words (shorter inputs padded with 0) decode, encode
// into words 2 to 31 keeping every bit the plug-in knows, word 24's high byte and words 25
// to 31 cleared, and decode back to the same settings; the codes' texts and the calibration
// arithmetic take any of the words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mfc/string.h"
#include "v43_image.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v43::Settings s;
  v43::Decode(image, s);
  Check(s.inputRange <= 0x1FF);
  for (BYTE v : s.reserved) Check(v <= 15);
  WORD back[32] = {};
  back[0] = image[0];
  back[1] = image[1];
  v43::Encode(s, back);
  Check(back[0] == image[0] && back[1] == image[1]);
  Check(back[2] == (image[2] & 0x0FFF) && back[3] == (image[3] & 0x01FF) && back[24] == (image[24] & 0x00FF));
  for (int w = 4; w < 24; ++w) Check(back[w] == image[w]);
  for (int w = 25; w < 32; ++w) Check(back[w] == 0);
  v43::Settings again;
  v43::Decode(back, again);
  Check(std::memcmp(s.reserved, again.reserved, sizeof s.reserved) == 0 && s.inputRange == again.inputRange &&
        std::memcmp(s.gain, again.gain, sizeof s.gain) == 0 && std::memcmp(s.offset, again.offset, sizeof s.offset) == 0 &&
        std::memcmp(s.settleTime, again.settleTime, sizeof s.settleTime) == 0 && s.reserved24 == again.reserved24);

  for (int mode = 0; mode <= 3; ++mode) (void)v43::TextFromCode(s.inputRange, mode, short(image[5]));
  float volts = 0;
  std::memcpy(&volts, &image[6], sizeof volts);
  (void)v43::CalibrationCode(s.inputRange, volts);
  const v43::Correction c =
      v43::ComputeCorrection(s.inputRange, short(image[8]), short(image[9]), short(image[10]), short(image[11]));
  Check(c.valid || (c.gain == 0 && c.offset == 0));
  return 0;
}
