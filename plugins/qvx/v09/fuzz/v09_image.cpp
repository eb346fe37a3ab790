// Feeds the V-09's EEPROM words: any 32 words (shorter inputs padded with 0) decode into a
// version of 0 to 6 and flags of 0 or 1, encode into words 2 to 31 with the version's
// pattern, no stray bits and words 19 to 31 clear, and decode back to what encodes alike. The
// same bytes as a typed text give a code within its range's span in every display mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mfc/string.h"
#include "v09_image.h"

namespace {

bool Flags(const v09::Settings& s) {
  auto flag = [](DWORD v) { return v == 0 || v == 1; };
  for (const auto& group : s.components)
    for (DWORD v : group) if (!flag(v)) return false;
  for (DWORD v : s.supplyJumper) if (!flag(v)) return false;
  return flag(s.dcdcConverter) && flag(s.dcdcJumperB5) && flag(s.dcdcJumperB6) && flag(s.doutResetValue);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WORD image[32] = {};
  if (size) std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  v09::Settings s;
  v09::Decode(image, s);
  Check(s.version <= v09::kUnknownVersion && Flags(s));
  for (BYTE a : s.amplifier) Check(a <= 3);
  WORD back[32] = {};
  back[0] = image[0];
  v09::Encode(s, back);
  Check(back[0] == image[0]);
  for (int w = 19; w < 32; ++w) Check(back[w] == 0);
  if (s.version == v09::kUnknownVersion) Check(back[2] == 0 && back[3] == 0 && back[4] == 0);
  else for (int w = 2; w <= 4; ++w) Check(back[w] == image[w]);
  // The words the plug-in edits come back as they were, the bits it ignores as 0.
  const WORD meaningful[19] = {0, 0, 0, 0, 0, 0x000F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF,
                               0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0001};
  for (int w = 5; w <= 18; ++w) Check(back[w] == (image[w] & meaningful[w]));
  v09::Settings again;
  v09::Decode(back, again);
  Check(again.version == s.version);
  WORD twice[32] = {};
  twice[0] = back[0];
  v09::Encode(again, twice);
  Check(std::memcmp(back, twice, sizeof back) == 0);

  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < v09::kChannels; ++n) {
    const v09::Range* r = v09::FindRange(s.range[n]);
    for (int mode = 0; mode <= 2; ++mode)
      for (bool offsetBinary : {false, true}) {
        const short code = v09::CodeFromText(s.range[n], mode, text.c_str(), offsetBinary);
        const int lo = mode < 2 && offsetBinary ? 0 : r ? r->min : 0;
        const int hi = mode < 2 && offsetBinary ? 4095 : r ? r->max : 0;
        const int shift = mode == 2 && offsetBinary && r ? r->offset : 0;
        Check(code >= lo + shift && code <= hi + shift);
        (void)v09::TextFromCode(s.range[n], mode, code, offsetBinary);
      }
  }
  return 0;
}
