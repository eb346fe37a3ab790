// Fuzz target: EEPROM image files as the EEPROM pages read them, against the limits of both
// pages (the largest image and the user area).
#include <cstddef>
#include <cstdint>

#include "eeprom_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (DWORD limit : {DWORD(5000), DWORD(1000), DWORD(0)}) {
    tmodule::EepromImage image;
    if (tmodule::ParseEepromImage(data, size, limit, image) == tmodule::ImageResult::kOk &&
        (image.words.size() != image.count || image.count > limit))
      __builtin_trap();
  }
  return 0;
}
