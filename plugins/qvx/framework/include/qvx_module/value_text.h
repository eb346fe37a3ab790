// The value fields of the analog module dialogs: a 12-bit code of an output or input range
// shown as a decimal or hexadecimal code or in the range's unit, and a typed text read back
// as a code of that range. A code is signed (what the channels take) or offset binary (the
// values after reset in the EEPROM, 0 to 4095 in every range).
#pragma once

#include "win32/types.h"

class CString;

namespace qvxmod {

// Display modes of the value fields: "Dec", "Hex", the physical unit.
enum ValueMode { kDecimal = 0, kHexadecimal = 1, kPhysical = 2 };

// A range's scale: its full scale (V or mA), the codes per full scale, the offset of its
// offset-binary code and the span of its signed code.
struct CodeScale {
  float fullScale;
  int codesPerFullScale;
  int offset;
  short min, max;
};

// An entered text as a code of `scale` (null: a range the module does not know, span 0 to
// 0), limited to its span: in "Dec" and "Hex" to 0 ... 4095 for an offset-binary code; in
// the unit to the signed span, then shifted by the offset. A decimal number is read whole
// and limited, a hexadecimal one as 16 bits ("FFF" 4095, "1000" 4096, above 7FFF negative);
// a text without a number gives 0.
short CodeFromText(const CodeScale* scale, int mode, const char* text, bool offsetBinary);
// A code as the text of `mode`: "%hd", "%hX", or the value in the unit with three
// decimals; "" for an unknown mode, or for the unit of an unknown range.
CString TextFromCode(const CodeScale* scale, int mode, short code, bool offsetBinary);

// Half away from zero in single precision, not yet truncated: the value the calibrations
// judge before it becomes an integer.
float RoundHalfAway(float value);
// `counts` rounded half away from zero and limited to 16 bits (a NaN gives the minimum).
short RoundToShort(float counts);

}  // namespace qvxmod
