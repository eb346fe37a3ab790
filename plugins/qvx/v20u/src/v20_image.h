// The V-20/U's own words of its 32-word EEPROM image (words 2 to 23: panels, jumpers, the
// output's range, the input corrections, values after reset and the converter types), its
// output ranges, the channels' codes and texts, and the arithmetic of its input
// calibration. Type id, revision and the reset flag are the framework's common fields.
#pragma once

#include "qvx_module/value_text.h"
#include "win32/types.h"

class CString;

namespace v20 {

constexpr int kInputs = 4;          // AIN-0 to AIN-3
constexpr int kPairs = 8;           // correction pairs in words 4, 5, 6, 8 to 12
constexpr int kPanels = 4;
constexpr int kAddresses = 64;      // converter positions of the four panels
constexpr int kDoutEntries = 26;    // doutReset by DOUT number
constexpr int kDoutChannels = 12;   // DOUT-10 to DOUT-15, DOUT-20 to DOUT-25
extern const BYTE kDoutNumbers[kDoutChannels];

struct Settings {
  BYTE panelConnected = 0;
  BYTE reserved[8] = {};            // word 2 bits 2, 3, 4-5, 6-7, 8, 9, 10, 11
  BYTE jumperB1 = 0;
  BYTE aoutRange = 0;
  BYTE jumperB3 = 0;
  signed char offset[kPairs] = {};  // words 4, 5, 6, 8, 9, 10, 11, 12, bits 0-7
  signed char gain[kPairs] = {};    // the same words, bits 8-15
  WORD aoutResetValue = 0;          // offset binary, 0 to 4095
  BYTE doutReset[kDoutEntries] = {};
  BYTE panelType[kPanels] = {};
  BYTE converterType[kAddresses] = {};
  // Member by member (a byte compare would read the padding).
  bool operator==(const Settings&) const = default;
};

// The correction pair's EEPROM word of entry k (4, 5, 6, 8, ..., 12), and the reverse (-1).
int PairWord(int k);
int PairOfWord(int word);

// Words 2 to 23 of `image` into `s`.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 31 of `image`, rebuilt whole: words 7 and 24 to 31 are 0, word 15
// bits 0 and 1 the values after reset of DOUT-0 and DOUT-1 when no panel is connected.
void Encode(const Settings& s, WORD* image);

// AOUT-0's range codes (word 3 bits 5-8): 1 -5 ... 5 V, 2 0 ... 5 V, 8 0 ... 10 V.
struct AoutRange {
  BYTE code;
  qvxmod::CodeScale scale;
  int listPosition;
  WORD channelRange;  // word 7 of the channel's parameter set
};
// The range of a code; null for any other code.
const AoutRange* FindAoutRange(BYTE code);
// The range code at a position of the configuration's list; 0 for none.
BYTE AoutRangeAt(int position);
// Word 7 of AOUT-0's parameter set: 101, 37, 38, or 0 for an unknown range.
WORD ChannelRange(BYTE code);
// The inputs' scale, the -5 ... 5 V of range code 1.
const qvxmod::CodeScale& InputScale();

// The conversions of the dialogs (range code, display mode, code, offset-binary form).
short CodeFromText(BYTE range, int mode, const char* text, bool offsetBinary);
CString TextFromCode(BYTE range, int mode, short code, bool offsetBinary);

// A calibration point: `volts` in codes of the selection (2048 or 4096 per 5 V), rounded
// half away from zero and limited to 16 bits.
short CalibrationCode(bool bipolar, float volts);
// Gain and offset of a calibration from the entered codes t1, t2 and the codes read r1,
// r2: invalid when the reads are equal or a rounded factor lies outside a signed byte.
struct Correction {
  bool valid = false;
  signed char gain = 0, offset = 0;
};
Correction ComputeCorrection(short t1, short t2, short r1, short r2);

}  // namespace v20
