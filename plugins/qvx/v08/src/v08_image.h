// The V-08's own words of its 32-word EEPROM image (words 2 to 8: the outputs' hardware
// fields, ranges, values after reset and corrections), its range codes, and the arithmetic
// of its output calibration. Type id, revision and the reset flag are the framework's
// common fields.
#pragma once

#include "qvx_module/value_text.h"
#include "win32/types.h"

namespace v08 {

constexpr int kChannels = 2;  // AOUT-0, AOUT-1
constexpr int kRanges = 7;

struct Range {
  WORD code;
  qvxmod::CodeScale scale;
  const char* listText;  // the configuration's range list
  const char* unitText;  // beside the calibration's value fields
};
// The ranges in the order of the range lists.
extern const Range kRangeTable[kRanges];
// The range of a code; null for a code outside the table.
const Range* FindRange(WORD code);
inline const qvxmod::CodeScale* ScaleOf(WORD code) {
  const Range* r = FindRange(code);
  return r ? &r->scale : nullptr;
}
constexpr WORD kCurrentRange = 0x0089;  // 0 ... 20 mA

struct Settings {
  BYTE hardware[kChannels][5] = {};  // word 2's five fields of each output
  WORD range[kChannels] = {};
  WORD resetValue[kChannels] = {};   // raw codes, 0 to 4095
  signed char offset[kChannels] = {};
  signed char gain[kChannels] = {};
  // Member by member (a byte compare would read the padding).
  bool operator==(const Settings&) const = default;
};

// Words 2 to 8 of `image` (32 words) into `s`.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 8 of `image`.
void Encode(const Settings& s, WORD* image);

// A calibration point: `value` in the range's unit as a signed code, rounded half away from
// zero and limited to 16 bits; 0 for a range outside the table.
short CalibrationCode(WORD range, float value);

struct Correction {
  bool valid = false;
  signed char gain = 0, offset = 0;
};
// s1, s2: the codes written; m1, m2: the codes measured for them. Each factor is judged
// with its half added away from zero, then truncated.
Correction ComputeCorrection(short s1, short s2, short m1, short m2);

}  // namespace v08
