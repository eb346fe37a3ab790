// EEPROM image files of the EEPROM pages: the whole EEPROM or the user area, as words.
#pragma once

#include <cstddef>
#include <vector>

#include "win32/types.h"

namespace tmodule {

// An EEPROM image file: u32 area (0 the whole EEPROM, 11 the user area), u32 word count,
// then the words, little-endian.
struct EepromImage {
  static constexpr DWORD kWholeEeprom = 0;
  static constexpr DWORD kUserArea = 11;
  DWORD area = 0;
  DWORD count = 0;
  std::vector<WORD> words;
};

enum class ImageResult {
  kOk,
  kTooLarge,    // the count exceeds the limit; no word was read
  kIncomplete,  // the file ends before its header or its words
};

// Reads an image from the bytes of a file: the header, then (when the count is at most
// `limit`) that many words.
ImageResult ParseEepromImage(const BYTE* data, size_t size, DWORD limit, EepromImage& image);

}  // namespace tmodule
