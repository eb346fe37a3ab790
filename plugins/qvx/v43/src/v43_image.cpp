// The V-43's words of the EEPROM image, through KRT1's bit-field functions, its texts and
// its calibration arithmetic.
#include "v43_image.h"

#include <windows.h>

#include <cmath>

#include "mfc/string.h"
#include "qvx_module/value_text.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace v43 {

namespace {

// Each row holds the code stored in word 3, full scale in volts, whether the range is bipolar, the
// position in the dialog's list and the unit text. Codes must stay below 512 to fit the nine bits
// they are stored in.
const InputRange kRanges[] = {
    {263, 5.0f, false, 0, "V (0 ... 5 V)"},
    {281, 10.0f, false, 1, "V (0 ... 10 V)"},
    {305, 5.0f, true, 2, "V (-5 ... 5 V)"},
    {228, 10.0f, true, 3, "V (-10 ... 10 V)"},
};

// First and last bit, both inclusive, of the three four-bit fields in word 2.
constexpr WORD kReservedBits[3][2] = {{0, 3}, {4, 7}, {8, 11}};

}  // namespace

// Each pair has its offset in the even word and its gain in the next: pair 3 is in words 10 and
// 11. An unknown range code is kept as it is, so it survives a later Encode.
void Decode(const WORD* image, Settings& s) {
  for (int f = 0; f < 3; ++f) s.reserved[f] = BYTE(BITxy(image[2], kReservedBits[f][0], kReservedBits[f][1]));
  s.inputRange = BITxy(image[3], 0, 8);
  for (int n = 0; n < kPairs; ++n) {
    s.gain[n] = short(image[5 + 2 * n]);
    s.offset[n] = short(image[4 + 2 * n]);
  }
  for (int r = 0; r < kSettles; ++r) s.settleTime[r] = image[20 + r];
  s.reserved24 = BYTE(BITxy(image[24], 0, 7));
}

void Encode(const Settings& s, WORD* image) {
  // Words 0 and 1 stay the caller's. The rest start from 0, so bits outside the known fields come
  // out cleared.
  for (int w = 2; w < 32; ++w) image[w] = 0;
  for (int f = 0; f < 3; ++f) usxyBIT(&image[2], kReservedBits[f][0], kReservedBits[f][1], s.reserved[f]);
  usxyBIT(&image[3], 0, 8, s.inputRange);
  for (int n = 0; n < kPairs; ++n) {
    image[5 + 2 * n] = WORD(s.gain[n]);
    image[4 + 2 * n] = WORD(s.offset[n]);
  }
  for (int r = 0; r < kSettles; ++r) image[20 + r] = s.settleTime[r];
  usxyBIT(&image[24], 0, 7, s.reserved24);
}

// The result points into the static table and must not be freed; it is null for an unknown code.
const InputRange* FindInputRange(WORD code) {
  for (const InputRange& r : kRanges)
    if (r.code == code) return &r;
  return nullptr;
}

WORD InputRangeAt(int position) {
  for (const InputRange& r : kRanges)
    if (r.listPosition == position) return r.code;
  // 0 is no range's code, so callers can test it as "none".
  return 0;
}

// Code 16384 in the 10 V range reads "5.000", and -1 in hexadecimal reads "FFFF". An unknown range
// gives "0.000", an unknown mode an empty text.
CString TextFromCode(WORD range, int mode, short code) {
  CString text;
  if (mode == qvxmod::kDecimal) {
    text.Format("%hd", code);
  } else if (mode == qvxmod::kHexadecimal) {
    text.Format("%hX", code);
  } else if (mode == qvxmod::kPhysical) {
    const InputRange* r = FindInputRange(range);
    const float fullScale = r ? r->fullScale : 0.0f;
    text.Format("%.3f", double(fullScale * float(code) / 32768.0f));
  }
  return text;
}

short CalibrationCode(WORD range, float volts) {
  const InputRange* r = FindInputRange(range);
  // In floating point and limited: the range's full scale itself is 32768, one past a short.
  return r ? qvxmod::RoundToShort(volts * 32768.0f / r->fullScale) : 0;
}

Correction ComputeCorrection(WORD range, short t1, short t2, short r1, short r2) {
  Correction c;
  // Equal readings would divide by zero below; the result stays invalid with both factors 0.
  if (r1 == r2) return c;
  const float T1 = t1, T2 = t2, R1 = r1, R2 = r2;
  // The gain is how far the slope (t2 - t1) / (r2 - r1) departs from 1, in units of 1/32768. With
  // t 10 and 8210 and r 0 and 8192, it is 8 * 32768 / 8192 = 32.
  const float gain = (T2 - T1 - R2 + R1) * 32768.0f / (R2 - R1);
  const InputRange* r = FindInputRange(range);
  float offset = 0.0f;
  // In a bipolar range the gain acts from the bottom code -32768, otherwise from 0. The example
  // above gives an offset of 10 - 32 = -22 when bipolar and 10 when unipolar.
  if (r && r->bipolar) offset = (T1 - R1) - (R1 + 32768.0f) * gain / 32768.0f;
  else if (r) offset = (T1 - R1) - R1 * gain / 32768.0f;
  const float g = qvxmod::RoundHalfAway(gain), o = qvxmod::RoundHalfAway(offset);
  // Judged as rounded, before truncation.
  if (!(g >= -32767.0f && g <= 32768.0f && o >= -32767.0f && o <= 32768.0f)) return c;
  c.gain = short(WORD(int(std::trunc(g))));
  c.offset = short(WORD(int(std::trunc(o))));
  c.valid = true;
  return c;
}

}  // namespace v43
