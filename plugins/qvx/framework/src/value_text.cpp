// Codes and the texts of the value fields.
#include "qvx_module/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "mfc/string.h"

namespace qvxmod {

// Converts between 16-bit codes and their decimal, hexadecimal or physical texts. CodeFromText
// parses, scales and limits its input, while TextFromCode formats a code as it is. Rounding takes
// two steps, adding a half away from zero and then truncating, so callers of this helper must
// truncate its result: -2.5 becomes -3.0.
float RoundHalfAway(float value) { return value >= 0 ? value + 0.5f : value - 0.5f; }

short RoundToShort(float counts) {
  const float rounded = std::trunc(RoundHalfAway(counts));
  if (!(rounded >= -32768.0f)) return -32768;  // a NaN as well
  if (rounded > 32767.0f) return 32767;
  return short(rounded);
}

short CodeFromText(const CodeScale* r, int mode, const char* text, bool offsetBinary) {
  // Without a scale both limits are 0, so typed values become 0 unless offsetBinary sets the range
  // 0 to 4095.
  int lo = r ? r->min : 0, hi = r ? r->max : 0;
  if (!text) text = "";
  if (mode == kDecimal || mode == kHexadecimal) {
    if (offsetBinary) lo = 0, hi = 4095;
    char* end = nullptr;
    int64_t value = 0;
    if (mode == kDecimal) {
      // The whole number, so that one beyond 16 bits is limited rather than wrapped.
      const long long read = std::strtoll(text, &end, 10);
      value = end == text ? 0 : read;
    } else {
      const unsigned long long read = std::strtoull(text, &end, 16);
      // The digits are a 16-bit pattern: FFFF is read as -1 and then limited like any signed code.
      value = end == text ? 0 : static_cast<short>(static_cast<WORD>(read));
    }
    return short(std::clamp<int64_t>(value, lo, hi));
  }
  if (mode != kPhysical) return 0;
  char* end = nullptr;
  const double read = std::strtod(text, &end);
  const float value = end == text ? 0.0f : float(read);
  float counts = 0;
  // With 2048 codes for a full scale of 10, the text 2.5 gives 512 counts. A full scale of 0 skips
  // the division.
  if (r && r->fullScale != 0) counts = std::trunc(RoundHalfAway(value * float(r->codesPerFullScale) / r->fullScale));
  if (!(counts >= float(lo))) counts = float(lo);  // a NaN as well
  if (counts > float(hi)) counts = float(hi);
  int result = int(counts);
  if (offsetBinary && r) result += r->offset;
  return short(result);
}

CString TextFromCode(const CodeScale* r, int mode, short value, bool offsetBinary) {
  CString text;
  if (mode == kDecimal) {
    text.Format("%hd", value);
  } else if (mode == kHexadecimal) {
    text.Format("%hX", value);
  } else if (mode == kPhysical) {
    if (!r || r->codesPerFullScale == 0) return text;
    // Undoes the offset that CodeFromText adds: with an offset of 2048, code 2560 stands for 512
    // counts.
    const int counts = offsetBinary ? short(value - r->offset) : value;
    text.Format("%.3f", double(r->fullScale * float(counts) / float(r->codesPerFullScale)));
  }
  return text;
}

}  // namespace qvxmod
