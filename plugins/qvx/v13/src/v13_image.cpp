// The V-13's words of the EEPROM image, through KRT1's bit-field functions.
#include "v13_image.h"

#include <windows.h>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

constexpr WORD kCodes[v13::kModes] = {0, 1, 3, 7};
constexpr BYTE kOutputEnable = 1;

}  // namespace

WORD v13::ModeCode(BYTE index) { return index < kModes ? kCodes[index] : kCodes[kOutputEnable]; }

BYTE v13::ModeIndex(WORD code) {
  for (BYTE i = 0; i < kModes; ++i)
    if (kCodes[i] == code) return i;
  return kOutputEnable;
}

void v13::Decode(const WORD* image, Settings& s) {
  s.operationMode = ModeIndex(BITxy(image[2], 0, 2));
  s.resetOutputs = BYTE(BITxy(image[3], 0, 7));
}

void v13::Encode(const Settings& s, WORD* image) {
  image[2] = 0;
  image[3] = 0;
  usxyBIT(&image[2], 0, 2, ModeCode(s.operationMode));
  usxyBIT(&image[3], 0, 7, s.resetOutputs);
}
