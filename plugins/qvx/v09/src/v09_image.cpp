// The V-09's words of the EEPROM image, through KRT1's bit-field functions, and its
// conversions between codes and texts.
#include "v09_image.h"

#include <windows.h>

#include "mfc/string.h"
#include "qvx_module/value_text.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace v09 {

// Holds the version and range tables and converts the EEPROM words into Settings and back. Decode
// reads each field by its bits and finds the version by comparing words 2 to 4 with the table,
// while Encode takes those three words whole from the version's row and ignores the decoded
// component fields. The text and calibration conversions find a range by its code and scale with
// that row.
const Version kVersionTable[kVersions] = {
    {"2U", 0x0000, 0x0B0B, 0x0000, 0x000F, 0x6044},  {"2i", 0x0000, 0x1F1F, 0x0000, 0x000F, 0x0089},
    {"2Ui", 0x0007, 0x3F3F, 0x0000, 0x0000, 0x6244}, {"4U", 0x0000, 0x0B0B, 0x0B0B, 0x000F, 0x6044},
    {"4i", 0x0000, 0x1F1F, 0x1F1F, 0x000F, 0x0089},  {"4Ui", 0x0007, 0x3F3F, 0x3F3F, 0x0000, 0x6244},
};

namespace {

// Unipolar rows count 4096 codes from 0. Bipolar rows count 2048 on each side, and the offset 2048
// moves -2048 to 2047 onto 0 to 4095. Several codes share one span, so only the code identifies a
// row.
const Range kRanges[] = {
    {0x0089, 20.0f, 4096, 0, 0, 4095, "mA (0 ... 20 mA)", "20 mA"},
    {0x6014, 10.0f, 4096, 0, 0, 4095, "V (0 ... 10 V)", "0 ... 10 V"},
    {0x6214, 10.0f, 4096, 0, 0, 4095, "V (0 ... 10 V)", "0 ... 10 V"},
    {0x60F4, 5.0f, 4096, 0, 0, 4095, "V (0 ... 5 V)", "0 ... 5 V"},
    {0x6884, 5.0f, 4096, 0, 0, 4095, "V (0 ... 5 V)", "0 ... 5 V"},
    {0x6086, 2.5f, 4096, 0, 0, 4095, "V (0 ... 2.5 V)", "0 ... 2,5 V"},
    {0x6044, 5.0f, 2048, 2048, -2048, 2047, "V (-5 ... 5 V)", "-5 ... 5 V"},
    {0x6244, 5.0f, 2048, 2048, -2048, 2047, "V (-5 ...  5 V)", "-5 ... 5 V"},
    {0x6046, 2.5f, 2048, 2048, -2048, 2047, "V (-2.5 ... 2.5 V)", "-2,5 ... 2,5 V"},
    {0x6248, 10.0f, 2048, 2048, -2048, 2047, "V (-10 ... 10 V)", "-10 ... 10 V"},
};

// The word and first bit of output n's component group.
WORD GroupWord(int n) { return WORD(3 + n / 2); }
// AOUT-3 lies in word 4 from bit 8, AOUT-2 in the same word from bit 0.
WORD GroupBit(int n) { return WORD(n % 2 ? 8 : 0); }

}  // namespace

const Range* FindRange(WORD code) {
  for (const Range& r : kRanges)
    if (r.code == code) return &r;
  return nullptr;
}

const char* Unit(WORD code) { return code == 0x0089 ? "mA" : "V"; }

BYTE VersionOf(const WORD* image) {
  for (int v = 0; v < kVersions; ++v) {
    const Version& p = kVersionTable[v];
    // All three words must match; a single differing component bit gives kUnknownVersion.
    if (image[2] == p.word2 && image[3] == p.word3 && image[4] == p.word4) return BYTE(v);
  }
  return kUnknownVersion;
}

void Decode(const WORD* image, Settings& s) {
  s.version = VersionOf(image);
  s.dcdcConverter = BITxy(image[2], 0, 0);
  s.dcdcJumperB5 = BITxy(image[2], 1, 1);
  s.dcdcJumperB6 = BITxy(image[2], 2, 2);
  for (int n = 0; n < kChannels; ++n) {
    const WORD w = image[GroupWord(n)], b = GroupBit(n);
    s.components[n][0] = BITxy(w, b, b);
    // The amplifier takes two bits: a group byte of 0x1F gives converter 1, amplifier 3, jumper 1,
    // resistors 1 and jumper pair 0.
    s.amplifier[n] = BYTE(BITxy(w, WORD(b + 1), WORD(b + 2)));
    s.components[n][1] = BITxy(w, WORD(b + 3), WORD(b + 3));
    s.components[n][2] = BITxy(w, WORD(b + 4), WORD(b + 4));
    s.components[n][3] = BITxy(w, WORD(b + 5), WORD(b + 5));
  }
  for (int j = 0; j < 4; ++j) s.supplyJumper[j] = BITxy(image[5], WORD(j), WORD(j));
  for (int n = 0; n < kChannels; ++n) {
    s.range[n] = image[6 + n];
    s.resetValue[n] = BITxy(image[10 + n], 0, 11);
    // The cast restores the sign: a low byte of 0xFF becomes -1, not 255.
    s.offset[n] = static_cast<signed char>(BITxy(image[14 + n], 0, 7));
    s.gain[n] = static_cast<signed char>(BITxy(image[14 + n], 8, 15));
  }
  s.doutResetValue = BITxy(image[18], 0, 0);
}

void Encode(const Settings& s, WORD* image) {
  for (int w = 2; w < 32; ++w) image[w] = 0;
  // An unknown version leaves words 2 to 4 at 0, which matches no row and so decodes as unknown
  // again.
  if (s.version < kVersions) {
    const Version& p = kVersionTable[s.version];
    image[2] = p.word2;
    image[3] = p.word3;
    image[4] = p.word4;
  }
  for (int j = 0; j < 4; ++j) usxyBIT(&image[5], WORD(j), WORD(j), s.supplyJumper[j] ? 1 : 0);
  for (int n = 0; n < kChannels; ++n) {
    image[6 + n] = s.range[n];
    usxyBIT(&image[10 + n], 0, 11, WORD(s.resetValue[n] & 0x0FFF));
    // Through BYTE, -1 is passed as 0x00FF instead of being sign-extended to 0xFFFF.
    usxyBIT(&image[14 + n], 0, 7, BYTE(s.offset[n]));
    usxyBIT(&image[14 + n], 8, 15, BYTE(s.gain[n]));
  }
  usxyBIT(&image[18], 0, 0, s.doutResetValue ? 1 : 0);
}

namespace {
// The shared conversions' view of a range.
bool ScaleOf(WORD code, qvxmod::CodeScale* scale) {
  const Range* r = FindRange(code);
  if (r) *scale = {r->fullScale, r->codesPerFullScale, r->offset, r->min, r->max};
  return r != nullptr;
}
}  // namespace

short CodeFromText(WORD code, int mode, const char* text, bool offsetBinary) {
  qvxmod::CodeScale scale;
  return qvxmod::CodeFromText(ScaleOf(code, &scale) ? &scale : nullptr, mode, text, offsetBinary);
}

CString TextFromCode(WORD code, int mode, short value, bool offsetBinary) {
  qvxmod::CodeScale scale;
  return qvxmod::TextFromCode(ScaleOf(code, &scale) ? &scale : nullptr, mode, value, offsetBinary);
}

short CalibrationCode(WORD code, float value) {
  const Range* r = FindRange(code);
  // In a -5 to 5 V range 2.5 V gives 2.5 * 2048 / 5 = 1024. The row's min and max are not applied
  // here.
  return r ? qvxmod::RoundToShort(value * float(r->codesPerFullScale) / r->fullScale) : 0;
}

}  // namespace v09
