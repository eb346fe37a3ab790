// Reading EEPROM image files.
#include "eeprom_image.h"

namespace tmodule {

namespace {

constexpr size_t kHeaderBytes = 8;

DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

}  // namespace

ImageResult ParseEepromImage(const BYTE* data, size_t size, DWORD limit, EepromImage& image) {
  image = EepromImage();
  if (size < kHeaderBytes) return ImageResult::kIncomplete;
  image.area = U32(data);
  image.count = U32(data + 4);
  // Tested before the resize, so a bad count allocates nothing.
  if (image.count > limit) return ImageResult::kTooLarge;
  // Dividing the bytes left, rather than doubling the count, keeps a huge count from overflowing:
  // a size of 13 leaves 5 bytes, room for 2 words. Bytes beyond the words are ignored.
  if ((size - kHeaderBytes) / 2 < image.count) return ImageResult::kIncomplete;
  image.words.resize(image.count);
  for (DWORD i = 0; i < image.count; ++i)
    image.words[i] = WORD(data[kHeaderBytes + 2 * i] | data[kHeaderBytes + 2 * i + 1] << 8);
  return ImageResult::kOk;
}

}  // namespace tmodule
