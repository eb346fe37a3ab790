// The V-09's own words of its 32-word EEPROM image (words 2 to 18: hardware version,
// supply jumpers, ranges, values after reset, corrections, DOUT-0 after reset), its range
// codes and the conversions between codes and the texts its dialogs show. Type id,
// revision and the reset flag (words 0 and 1) are the framework's common fields.
#pragma once

#include "qvx_module/value_text.h"
#include "win32/types.h"

class CString;

namespace v09 {

constexpr int kChannels = 4;  // AOUT-0 to AOUT-3
constexpr int kVersions = 6;  // "2U" to "4Ui"
constexpr BYTE kUnknownVersion = 6;

// The words 2 to 4 and the defaults of a hardware version.
struct Version {
  const char* text;
  WORD word2, word3, word4;
  WORD supplyDefault;  // word 5 when the version is picked
  WORD rangeDefault;   // words 6 to 9 when the version is picked
};
extern const Version kVersionTable[kVersions];
// Versions 3 to 5 have four outputs.
constexpr bool FourOutputs(int version) { return version >= 3 && version <= 5; }

struct Range {
  WORD code;
  float fullScale;      // V or mA
  int codesPerFullScale;
  int offset;           // of the offset-binary code: 2048 in bipolar ranges
  short min, max;       // the signed codes of the output
  const char* rangeText;  // the calibration's text
  const char* listText;   // the configuration's list entry
};
// The range of a code; null for a code outside the table.
const Range* FindRange(WORD code);
// The unit of a range code: "mA" for the current range, else "V".
const char* Unit(WORD code);

struct Settings {
  BYTE version = kUnknownVersion;
  DWORD dcdcConverter = 0, dcdcJumperB5 = 0, dcdcJumperB6 = 0;
  DWORD components[kChannels][4] = {};  // DA converter, jumper, resistors, jumper pair
  DWORD supplyJumper[4] = {};           // B5, B6, B15, B16
  BYTE amplifier[kChannels] = {};       // 0 "No", 1 "OP", 3 "INA 105"
  WORD range[kChannels] = {};
  WORD resetValue[kChannels] = {};      // offset binary, 0 to 4095
  signed char offset[kChannels] = {};
  signed char gain[kChannels] = {};
  DWORD doutResetValue = 0;
};

// The version of words 2 to 4: 0 to 5, or kUnknownVersion.
BYTE VersionOf(const WORD* image);
// Words 2 to 18 of `image` (32 words) into `s`.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 31 of `image`: words 2 to 4 the version's pattern (0 for an unknown
// one), the component fields not written back, words 19 to 31 cleared.
void Encode(const Settings& s, WORD* image);

// Display modes of the value fields: "Dec", "Hex", the physical unit.
enum Mode { kDecimal = qvxmod::kDecimal, kHexadecimal = qvxmod::kHexadecimal, kPhysical = qvxmod::kPhysical };
// An entered text as a code of `range` (signed, or offset binary with `offsetBinary`),
// limited to the range's span.
short CodeFromText(WORD range, int mode, const char* text, bool offsetBinary);
// A code as the text of `mode`; "" for an unknown mode, or for a physical value of an
// unknown range.
CString TextFromCode(WORD range, int mode, short code, bool offsetBinary);
// A calibration point: `value` in the range's unit as a signed code, rounded half away
// from zero and limited to 16 bits; 0 for an unknown range.
short CalibrationCode(WORD range, float value);

}  // namespace v09
