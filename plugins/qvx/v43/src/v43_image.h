// The V-43's own words of its 32-word EEPROM image (words 2 to 24: reserved fields, the
// input range, eight correction pairs and the settle times), its input ranges, the input
// codes' texts and the arithmetic of its calibration. Type id, revision and the reset flag
// are the framework's common fields.
#pragma once

#include "win32/types.h"

class CString;

namespace v43 {

constexpr int kInputs = 4;   // AIN-0 to AIN-3
constexpr int kPairs = 8;    // words 4 + 2n (offset) and 5 + 2n (gain)
constexpr int kSettles = 4;  // words 20 to 23
constexpr int kReadModes = 9;  // "Direct", "Direct oversampling 2" ... 128, "Latch"
constexpr int kLatchMode = 8;

struct Settings {
  BYTE reserved[3] = {};      // word 2 bits 0-3, 4-7, 8-11
  WORD inputRange = 0;        // word 3 bits 0-8
  short gain[kPairs] = {};    // words 5, 7, ..., 19
  short offset[kPairs] = {};  // words 4, 6, ..., 18
  WORD settleTime[kSettles] = {};
  BYTE reserved24 = 0;        // word 24 bits 0-7
};

// Words 2 to 24 of `image` into `s`.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 31 of `image`, rebuilt whole: word 24's high byte and words 25 to 31
// are 0.
void Encode(const Settings& s, WORD* image);

// The input ranges: 263 0 ... 5 V, 281 0 ... 10 V, 305 -5 ... 5 V, 228 -10 ... 10 V.
struct InputRange {
  WORD code;
  float fullScale;
  bool bipolar;
  int listPosition;
  const char* text;  // the calibration's range text
};
// The range of a code; null for any other code.
const InputRange* FindInputRange(WORD code);
// The range code at a position of the configuration's list; 0 for none.
WORD InputRangeAt(int position);

// An input code as the text of a display mode: "%hd", "%hX", or the volts of the range
// (32768 codes per full scale; 0.000 for an unknown range); "" for another mode.
CString TextFromCode(WORD range, int mode, short code);

// A calibration point: `volts` in codes of the range, rounded half away from zero and
// limited to 16 bits; 0 for an unknown range.
short CalibrationCode(WORD range, float volts);
// Gain and offset of a calibration in `range` from the entered codes t1, t2 and the codes
// read r1, r2: invalid when the reads are equal or a rounded factor lies outside -32767 to
// 32768 (a gain or offset of 32768 is stored as the word 0x8000).
struct Correction {
  bool valid = false;
  short gain = 0, offset = 0;
};
Correction ComputeCorrection(WORD range, short t1, short t2, short r1, short r2);

}  // namespace v43
