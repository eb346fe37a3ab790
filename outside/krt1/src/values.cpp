// KRT1: bit fields, sizes with units, converter values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "krt1.h"

namespace {

// Moves bit fields out of and into integers, writes byte counts with units, and turns converter
// codes into text and back. The bit calls share FieldOf and Mask, which make a shift and width
// from two bit numbers. Both converter calls look up the range in one table and rescale its 12-bit
// span to the requested resolution, so they agree on counts and full scale. Nothing is kept
// between calls.
struct Field {
  unsigned shift, width;
};
Field FieldOf(WORD first, WORD last, unsigned bits) {
  unsigned lo = first < last ? first : last, hi = first < last ? last : first;
  // A field wholly outside the type gets width 0: extraction then yields 0 and insertion changes
  // nothing. One that is partly outside is clipped, so bits 20 and 12 of a WORD give shift 12,
  // width 4.
  if (lo >= bits) return {0, 0};
  if (hi >= bits) hi = bits - 1;
  return {lo, hi - lo + 1};
}
// Width 64 is split off because shifting a 64-bit value by 64 is undefined.
uint64_t Mask(unsigned width) { return width >= 64 ? ~0ull : (1ull << width) - 1; }

template <class T>
T Extract(T value, WORD first, WORD last) {
  Field f = FieldOf(first, last, sizeof(T) * 8);
  // Bits 4..7 of 0xABCD: shifted down by 4 and masked with 0xF, this gives 0xC.
  return static_cast<T>((static_cast<uint64_t>(value) >> f.shift) & Mask(f.width));
}

template <class T>
WORD Insert(T* target, WORD first, WORD last, uint64_t value) {
  if (!target) return 1;
  Field f = FieldOf(first, last, sizeof(T) * 8);
  // The mask also cuts a value that is too wide, so neighbouring bits survive: 0x1F put into bits
  // 4..7 of 0 gives 0xF0.
  uint64_t m = Mask(f.width) << f.shift;
  *target = static_cast<T>((static_cast<uint64_t>(*target) & ~m) | ((value << f.shift) & m));
  return 0;
}

// Range codes of the converters: full scale, its unit, and codes per full scale (12 bits).
struct Range {
  WORD code;
  double fullScale;
  const char* unit;
  int counts;  // codes for the full scale
  int low, high;  // span of codes
};
const Range kRanges[] = {
    {34, 0.625, "V", 4096, 0, 4095},    {35, 1.25, "V", 4096, 0, 4095},     {36, 2.5, "V", 4096, 0, 4095},
    {37, 5.0, "V", 4096, 0, 4095},      {38, 10.0, "V", 4096, 0, 4095},     {66, 0.625, "V", 4096, -4095, 0},
    {67, 1.25, "V", 4096, -4095, 0},    {68, 2.5, "V", 4096, -4095, 0},     {69, 5.0, "V", 4096, -4095, 0},
    {70, 10.0, "V", 4096, -4095, 0},    {97, 0.3125, "V", 2048, -2048, 2047}, {98, 0.625, "V", 2048, -2048, 2047},
    {99, 1.25, "V", 2048, -2048, 2047}, {100, 2.5, "V", 2048, -2048, 2047}, {101, 5.0, "V", 2048, -2048, 2047},
    {102, 10.0, "V", 2048, -2048, 2047}, {129, 20.0, "mA", 4096, 0, 4095},
};

const Range* FindRange(WORD code) {
  for (const auto& r : kRanges)
    if (r.code == code) return &r;
  return nullptr;
}

// A resolution other than 12 bits scales the codes.
struct Scaled {
  int counts, low, high, bits;
};
Scaled Scale(const Range& r, WORD bits) {
  // A resolution outside 8 to 24 bits is treated as 12.
  int b = bits >= 8 && bits <= 24 ? bits : 12;
  int f = b - 12;
  auto s = [f](int v) { return f >= 0 ? v * (1 << f) : v / (1 << -f); };
  // The end code is scaled as a count, one more than the code, and then reduced again: 4095 at 16
  // bits becomes 4096 * 16 - 1 = 65535, at 10 bits 4096 / 4 - 1 = 1023.
  int high = r.high > 0 ? s(r.high + 1) - 1 : 0;
  // A bipolar low end scales directly, -2048 to -32768 at 16 bits. A purely negative range mirrors
  // the rule for the high end, -4095 to -65535.
  int low = r.low < 0 ? (r.high > 0 ? s(r.low) : -(s(-r.low + 1) - 1)) : 0;
  return {s(r.counts), low, high, b};
}

}  // namespace

WORD WINAPI BITxy(WORD value, WORD first, WORD last) { return Extract<WORD>(value, first, last); }
WORD WINAPI usBITxy(WORD value, WORD first, WORD last) { return Extract<WORD>(value, first, last); }
DWORD WINAPI ulBITxy(DWORD value, WORD first, WORD last) { return Extract<DWORD>(value, first, last); }
WORD WINAPI ucxyBIT(BYTE* target, WORD first, WORD last, BYTE value) { return Insert(target, first, last, value); }
WORD WINAPI usxyBIT(WORD* target, WORD first, WORD last, WORD value) { return Insert(target, first, last, value); }
WORD WINAPI ulxyBIT(DWORD* target, WORD first, WORD last, DWORD value) { return Insert(target, first, last, value); }

WORD WINAPI GetDataSizeUnit(double bytes, char* text) {
  if (!text) return 1;
  if (bytes < 1024.0) std::snprintf(text, 32, "%.0f Bytes", bytes);
  else if (bytes < 1048576.0) std::snprintf(text, 32, "%.2f KB", bytes / 1024.0);
  else if (bytes < 1073741824.0) std::snprintf(text, 32, "%.2f MB", bytes / 1048576.0);
  else std::snprintf(text, 32, "%.2f GB", bytes / 1073741824.0);
  return 0;
}

WORD WINAPI ADValueToString(char* text, int value, WORD format, WORD range, WORD bits) {
  if (!text) return 1;
  const Range* r = FindRange(range);
  if (!r) {
    std::strcpy(text, "---");
    return 1;
  }
  Scaled s = Scale(*r, bits);
  switch (format) {
    case 0: std::snprintf(text, 32, "%d", value); break;
    case 1: {
      size_t digits = static_cast<size_t>(s.bits + 3) / 4;
      char hex[16];
      // The mask shows a negative code as two's complement of the chosen width: -1 at 12 bits is
      // "FFF". Zeros are then added up to the width's full digit count, so 5 becomes "005".
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(value) & static_cast<unsigned>((1u << s.bits) - 1));
      std::string padded(digits > std::strlen(hex) ? digits - std::strlen(hex) : 0, '0');
      std::strcpy(text, (padded + hex).c_str());
      break;
    }
    // Code 1024 in range 36 gives 1024 * 2.5 / 4096, "0.625 V". The value is not clamped to the
    // span here.
    default: std::snprintf(text, 32, "%.3f %s", value * r->fullScale / s.counts, r->unit); break;
  }
  return 0;
}

int WINAPI StringToDAValue(const char* text, WORD format, WORD range, WORD bits) {
  const Range* r = FindRange(range);
  // This 0 is also a valid code, so the caller cannot tell an unknown range from it.
  if (!r || !text) return 0;
  Scaled s = Scale(*r, bits);
  long long code = 0;
  if (format == 0) {
    code = std::strtoll(text, nullptr, 10);
  } else if (format == 1) {
    code = static_cast<long long>(std::strtoull(text, nullptr, 16) & ((1ull << s.bits) - 1));
    // At 12 bits "800" is 2048 and becomes -2048; ranges without negative codes keep the positive
    // value.
    if (s.low < 0 && code >= (1ll << (s.bits - 1))) code -= 1ll << s.bits;  // two's complement
  } else {
    std::string t = text;
    for (char& c : t)
      if (c == ',') c = '.';  // a decimal comma is taken too
    // Limited before it is rounded: a value beyond 64 bits would not round to a code.
    const double v = std::strtod(t.c_str(), nullptr) * s.counts / r->fullScale;
    // The negated comparison also sends a NaN to the low end. In range 36, "1.25" gives 2048,
    // while "2.5" would give 4096 and is held at 4095.
    code = !(v > static_cast<double>(s.low)) ? s.low : v >= static_cast<double>(s.high) ? s.high : std::llround(v);
  }
  // Needed for the decimal and hexadecimal formats, whose codes have not been limited yet.
  if (code < s.low) code = s.low;
  if (code > s.high) code = s.high;
  return static_cast<int>(code);
}
