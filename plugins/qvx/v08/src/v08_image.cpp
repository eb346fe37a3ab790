// The V-08's EEPROM words, ranges and calibration arithmetic.
#include "v08_image.h"

#include <windows.h>

#include <cmath>

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace v08 {

// The scale holds full scale, codes per full scale, offset, lowest and highest signed code. A raw
// code is the signed code plus the offset: -2048 to 2047 becomes 0 to 4095. The order must match
// V08_RANGES in the resources, as the list index selects the entry.
const Range kRangeTable[kRanges] = {
    {0x0089, {20.0f, 4096, 0, 0, 4095}, "0 ... 20 mA", "mA (0 ... 20 mA)"},
    {0x2086, {2.5f, 4096, 0, 0, 4095}, "0 ... 2,5 V", "V (0 ... 2,5 V)"},
    {0x2884, {5.0f, 4096, 0, 0, 4095}, "0 ... 5 V", "V (0 ... 5 V)"},
    {0x2214, {10.0f, 4096, 0, 0, 4095}, "0 ... 10 V", "V (0 ... 10 V)"},
    {0x2046, {2.5f, 2048, 2048, -2048, 2047}, "-2,5 ... 2,5 V", "V (-2,5 ... 2,5 V)"},
    {0x2244, {5.0f, 2048, 2048, -2048, 2047}, "-5 ... 5 V", "V (-5 ... 5 V)"},
    {0x2248, {10.0f, 2048, 2048, -2048, 2047}, "-10 ... 10 V", "V (-10 ... 10 V)"},
};

const Range* FindRange(WORD code) {
  for (const Range& r : kRangeTable)
    if (r.code == code) return &r;
  return nullptr;
}

namespace {

// The five fields of an output in word 2: their first and last bits from the output's base.
constexpr BYTE kFieldBits[5][2] = {{0, 0}, {1, 2}, {3, 3}, {4, 4}, {5, 5}};

}  // namespace

// Output 1's fields in word 2 start at bit 8. Bits 6, 7, 14 and 15 belong to no field and are
// dropped.
void Decode(const WORD* image, Settings& s) {
  for (int n = 0; n < kChannels; ++n) {
    for (int f = 0; f < 5; ++f)
      s.hardware[n][f] = BYTE(BITxy(image[2], WORD(8 * n + kFieldBits[f][0]), WORD(8 * n + kFieldBits[f][1])));
    s.range[n] = image[3 + n];
    s.resetValue[n] = BITxy(image[5 + n], 0, 11);
    // Both bytes are two's complement: 0xFE05 gives offset 5 and gain -2.
    s.offset[n] = static_cast<signed char>(BITxy(image[7 + n], 0, 7));
    s.gain[n] = static_cast<signed char>(BITxy(image[7 + n], 8, 15));
  }
}

// Sets only the bits of its fields, so the caller clears the image first if no old bits may
// remain.
void Encode(const Settings& s, WORD* image) {
  for (int n = 0; n < kChannels; ++n) {
    for (int f = 0; f < 5; ++f)
      usxyBIT(&image[2], WORD(8 * n + kFieldBits[f][0]), WORD(8 * n + kFieldBits[f][1]), s.hardware[n][f]);
    image[3 + n] = s.range[n];
    usxyBIT(&image[5 + n], 0, 11, s.resetValue[n]);
    usxyBIT(&image[7 + n], 0, 7, BYTE(s.offset[n]));
    usxyBIT(&image[7 + n], 8, 15, BYTE(s.gain[n]));
  }
}

// 5 V gives 5 * 4096 / 10 = 2048 in 0 ... 10 V and 1024 in -10 ... 10 V.
short CalibrationCode(WORD range, float value) {
  const Range* r = FindRange(range);
  if (!r) return 0;
  return qvxmod::RoundToShort(value * float(r->scale.codesPerFullScale) / r->scale.fullScale);
}

Correction ComputeCorrection(short s1, short s2, short m1, short m2) {
  Correction c;
  // Equal codes would make ds or dm zero, and both are divisors below.
  if (s1 == s2 || m1 == m2) return c;
  const float ds = float(s2) - float(s1), dm = float(m2) - float(m1);
  // Written 0 and 4000, measured 10 and 3990: 4000 * 4096 / 3980 - 4096 = 20.58, stored as 21; the
  // offset is -10.
  const float gain = qvxmod::RoundHalfAway(ds * 4096.0f / dm - 4096.0f);
  const float offset = qvxmod::RoundHalfAway(float(s1) * dm / ds - float(m1));
  // Judged with the half added: 126.6 (127.1) does not fit, -127.4 (-127.9) does.
  if (!(gain >= -128.0f && gain <= 127.0f && offset >= -128.0f && offset <= 127.0f)) return c;
  // The range check comes first because converting a float that does not fit is undefined.
  c.gain = static_cast<signed char>(std::trunc(gain));
  c.offset = static_cast<signed char>(std::trunc(offset));
  c.valid = true;
  return c;
}

}  // namespace v08
