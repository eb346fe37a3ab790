// The V-39's ranges, links, EEPROM words, channels and calibration arithmetic.
#include "v39_module.h"

#include <algorithm>
#include <cmath>

#include "qvx_module/calibration.h"
#include "qvx_module/qvx_driver.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace v39 {

// Holds the module's knowledge of ranges and links, packs settings into the EEPROM image, and
// turns readings into physical values and references into correction factors. Channels are opened
// once per input, range and mode, and found again through handle tables. Calibration runs from
// opening its channel through two references to the factors and one EEPROM word. The range index
// ties all this together: 0 to 4 start at zero, 5 to 9 end at zero, 10 to 15 are symmetric. The
// text tables and ComputeInputCalibration depend on that order, so it must not change.
const Range kRangeTable[kRanges] = {
    {34, "0 ... 625 mV:", 0.625f, 4096, 16, 27, 0},
    {35, "0 ... 1,25 V:", 1.25f, 4096, 15, 26, 8},
    {36, "0 ... 2,5 V:", 2.5f, 4096, 14, 26, 0},
    {37, "0 ... 5 V:", 5.0f, 4096, 13, 25, 8},
    {38, "0 ... 10 V:", 10.0f, 4096, 12, 25, 0},
    {66, "-625 ... 0 mV:", 0.625f, 4096, 21, 30, 0},
    {67, "-1,25 ... 0 V:", 1.25f, 4096, 20, 29, 8},
    {68, "-2,5 ... 0 V:", 2.5f, 4096, 19, 29, 0},
    {69, "-5 ... 0 V:", 5.0f, 4096, 18, 28, 8},
    {70, "-10 ... 0 V:", 10.0f, 4096, 17, 28, 0},
    {97, "-312,5 ... 312,5 mV:", 0.3125f, 2048, 11, 24, 8},
    {98, "-625 ... 625 mV:", 0.625f, 2048, 10, 24, 0},
    {99, "-1,25 ... 1,25 V:", 1.25f, 2048, 9, 23, 8},
    {100, "-2,5 ... 2,5 V:", 2.5f, 2048, 8, 23, 0},
    {101, "-5 ... 5 V:", 5.0f, 2048, 7, 22, 8},
    {102, "-10 ... 10 V:", 10.0f, 2048, 6, 22, 0},
};

// The entry order is the order of the link boxes, and the code is what the EEPROM stores in four
// bits, so a code must not exceed 15. The "\xB1" literals are split because a hex escape would
// otherwise swallow the digits that follow.
const Link kLinkTable[kLinkEntries] = {
    {"Standard-Mux", 1},
    {"Mux \xB1" "35 V", 2},
    {"Mux \xB1" "70 V", 3},
    {"Y-Port Type: 4x20 mA", 8},
    {"Y-Port Type: 8x20 mA", 9},
    {"Y-Port Type: 8x10 V", 13},
    {"Y-Port Type: 8x20 V", 14},
    {"Y-Port Type: 8x40 V", 10},
    {"Y-Port Type: 8x100V", 15},
    {"Y-Port Type: Special", 11},
};

namespace {

// The input dialog's range texts by column (codes 1, 2, 3, 13, 11 / 14 / 10 / 15).
const char* const kInputRangeTexts[4][kRanges] = {
    {"0 ... 625 mV", "0 ... 1,25 V", "0 ... 2,5 V", "0 ... 5 V", "0 ...10 V", "-625 ... 0 mV", "-1,25 ... 0 V",
     "-2,5 ... 0 V", "-5 ... 0 V", "-10 ... 0 V", "-312,5 ... 312,5 mV", "-625 ... 625 mV", "-1,25 ... 1,25 V",
     "-2,5 ... 2,5 V", "-5 ... 5 V", "-10 ... 10 V"},
    {"0 ... 1,25 V", "0 ... 2,5 V", "0 ... 5 V", "0 ... 10 V", "0 ...20 V", "-1,25 ... 0 mV", "-2,5 ... 0 V",
     "-5 ... 0 V", "-10 ... 0 V", "-20 ... 0 V", "-625 ... 625 mV", "-1,25... 1,25 V", "-2,5 ... 2,5 V",
     "-5 ... 5 V", "-10 ... 10 V", "-20 ... 20 V"},
    {"0 ... 2,5 V", "0 ... 5 V", "0 ... 10 V", "0 ... 20 V", "0 ... 40 V", "-2,5 ... 0 V", "-5 ... 0 V",
     "-10 ... 0 V", "-20 ... 0 V", "-40 ... 0 V", "-1,25 ... 1,25 V", "-2,5 ... 2,5 V", "-5 ... 5 V",
     "-10 ... 10 V", "-20 ... 20 V", "-40 ... 40 V"},
    {"0 ... 6,25 V", "0 ... 12,5 V", "0 ... 25 V", "0 ... 50 V", "0 ... 100 V", "-6,25 ... 0 V", "-12,5 ... 0 V",
     "-25 ... 0 V", "-50 ... 0 V", "-100 ... 0 V", "-3,125 ... 3,125 V", "-6,25 ... 6,25 V", "-12,5 ... 12,5 V",
     "-25 ... 25 V", "-50 ... 50 V", "-100 ... 100 V"},
};

// The calibration's unit texts by column (codes 1, 2, 3, 11, 13 / 14 / 10 / 15).
const char* const kUnitRangeTexts[4][kRanges] = {
    {"0 ... 0.625 V", "0 ... 1.25 V", "0 ... 2.5 V", "0 ... 5 V", "0 ...10 V", "-0.625 ... 0 V", "-1.25 ... 0 V",
     "-2.5 ... 0 V", "-5 ... 0 V", "-10 ... 0 V", "-0.3125 ... 0.3125 V", "-0.625 ... 0.625 V", "-1.25 ... 1.25 V",
     "-2.5 ... 2.5 V", "-5 ... 5 V", "-10 ... 10 V"},
    {"0 ... 1.25 V", "0 ... 2.5 V", "0 ... 5 V", "0 ... 10 V", "0 ...20 V", "-1.25 ... 0 V", "-2.5 ... 0 V",
     "-5 ... 0 V", "-10 ... 0 V", "-20 ... 0 V", "-0.625 ... 0.625 V", "-1.25... 1.25 V", "-2.5 ... 2.5 V",
     "-5 ... 5 V", "-10 ... 10 V", "-20 ... 20 V"},
    {"0 ... 2.5 V", "0 ... 5 V", "0 ... 10 V", "0 ... 20 V", "0 ... 40 V", "-2.5 ... 0 V", "-5 ... 0 V",
     "-10 ... 0 V", "-20 ... 0 V", "-40 ... 0 V", "-1.25 ... 1.25 V", "-2.5 ... 2,5 V", "-5 ... 5 V",
     "-10 ... 10 V", "-20 ... 20 V", "-40 ... 40 V"},
    {"0 ... 6.25 V", "0 ... 12.5 V", "0 ... 25 V", "0 ... 50 V", "0 ... 100 V", "-6.25 ... 0 V", "-12.5 ... 0 V",
     "-25 ... 0 V", "-50 ... 0 V", "-100 ... 0 V", "-3.125 ... 3.125 V", "-6.25 ... 6.25 V", "-12.5 ... 12.5 V",
     "-25 ... 25 V", "-50 ... 50 V", "-100 ... 100 V"},
};

constexpr WORD kSingleEnded = 513, kDifferential = 514;
constexpr WORD kReadMode = 1;
constexpr WORD kUncorrected = 4;
constexpr WORD kOpenChannelsWord = 2;
// Lies outside the limits of both gain and offset, so CalibrationValid rejects it.
constexpr int kInvalidFactor = 99;

}  // namespace

// Ratio between the quantity at the terminal and the voltage the range table describes.
// FormatValue multiplies by it and ReferenceToRaw divides by it. For the current links it also
// changes the unit: 2.5 V times 8 reads as 20 mA.
float LinkFactor(int code) {
  switch (code) {
    case 8: case 9: return 8.0f;
    case 10: return 4.0f;
    case 14: return 2.0f;
    case 15: return 10.0f;
    default: return 1.0f;
  }
}

int RangeColumn(int code) {
  switch (code) {
    case 14: return 1;
    case 10: return 2;
    case 15: return 3;
    default: return 0;
  }
}

bool IsCurrentLink(int code) { return code == 8 || code == 9; }

// The masks wrap an index beyond the tables instead of reading past their end.
const char* InputRangeText(int column, int range) { return kInputRangeTexts[column & 3][range & 15]; }

CString UnitText(int code, int range) {
  if (IsCurrentLink(code)) return "mA (0 ... 20 mA)";
  return CString("V (") + kUnitRangeTexts[RangeColumn(code)][range & 15] + ")";
}

// Inputs n and n + 8 fall into the same group, so a differential pair never spans two links: 13 &
// 7 is 5, which is group B, as is input 5 itself.
int GroupOf(int input) { return (input & 7) < 4 ? kGroupA : kGroupB; }

}  // namespace v39

using namespace v39;

CV39Module::CV39Module() : CSlotModule(0) {}

void CV39Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  amplification = BYTE(BITxy(image[1], 8, 11));
  converter = BYTE(BITxy(image[5], 0, 3));
  ad526 = BYTE(BITxy(image[5], 4, 7));
  linkA = BYTE(BITxy(image[5], 8, 11));
  linkB = BYTE(BITxy(image[5], 12, 15));
  for (int r = 0; r < kRanges; ++r) {
    const Range& range = kRangeTable[r];
    // Each settle time is one byte, and two ranges can share a word: range 1 uses bits 8 to 15 of
    // word 26, range 2 bits 0 to 7.
    settle[r] = BYTE(BITxy(image[range.settleWord], range.settleFirstBit, WORD(range.settleFirstBit + 7)));
  }
}

void CV39Module::EncodeEeprom() {
  // In place: every bit that carries no field goes back as it was read.
  for (int r = 0; r < kRanges; ++r) {
    const Range& range = kRangeTable[r];
    usxyBIT(&image[range.settleWord], range.settleFirstBit, WORD(range.settleFirstBit + 7), settle[r]);
  }
  usxyBIT(&image[5], 0, 3, converter);
  usxyBIT(&image[5], 4, 7, ad526);
  usxyBIT(&image[5], 8, 11, linkA);
  usxyBIT(&image[5], 12, 15, linkB);
  usxyBIT(&image[1], 8, 11, amplification);
  // The base class comes last here and first in DecodeEeprom, so the fields are already in the
  // image when it runs.
  CSlotModule::EncodeEeprom();
}

BYTE CV39Module::GetLinkCode(BYTE input) const { return GroupOf(input) == kGroupA ? linkA : linkB; }

void CV39Module::OpenChannel(BYTE input, BYTE range, BYTE mode) {
  qvxw::qv8_read_par_word(slot, kOpenChannelsWord);
  if ((mode == 0 || mode == 1) && input < kInputs && range < kRanges) {
    DWORD& h = mode == 0 ? singleHandles[input][range] : diffHandles[input][range];
    // A handle other than zero means this combination is already open and is used again. Modes
    // other than 0 and 1 and indices beyond the tables open nothing.
    if (h == 0) {
      const WORD set[6] = {mode == 0 ? kSingleEnded : kDifferential, input, input, 0, kReadMode,
                           kRangeTable[range].code};
      // The size is given in bytes, so six words make 12.
      h = qvxw::mdd8_open_channel(slot, sizeof set, set);
    }
  }
  qvxw::qv8_read_par_word(slot, kOpenChannelsWord);
}

// Walks all 16 x 16 combinations in both modes, because changing a range or pairing leaves the
// earlier channel open.
void CV39Module::CloseAllChannels() {
  for (int input = 0; input < kInputs; ++input)
    for (int range = 0; range < kRanges; ++range)
      for (DWORD* table : {&singleHandles[input][range], &diffHandles[input][range]}) {
        if (*table != 0) qvxw::mdd8_close_channel(table);
        EndAccess();
      }
}

// Opens nothing itself: OpenChannel must have run for the same input, range and mode. Any mode but
// 0 reads the differential table. An index out of range gives 0, which looks like a real reading
// of zero.
short CV39Module::ReadInput(BYTE input, BYTE range, BYTE mode) {
  if (input >= kInputs || range >= kRanges) return 0;
  return qvxw::mdd8_read_channel_short(mode == 0 ? singleHandles[input][range] : diffHandles[input][range]);
}

CString CV39Module::FormatValue(BYTE input, short raw) const {
  CString text;
  if (input >= kInputs) return text;
  switch (displayMode[input]) {
    case 0: text.Format("%hd", raw); break;
    // Negative readings appear in two's complement, -1 as FFFF.
    case 1: text.Format("%hX", raw); break;
    case 2: {
      const Range& r = kRangeTable[rangeIndex[input] & 15];
      // Raw 2048 in range 4 is 2048 * 10 / 4096 = 5 V at the converter; with link code 14 the
      // factor 2 makes it 10.000.
      const float value = float(raw) * r.fullScale / float(r.counts) * LinkFactor(GetLinkCode(input));
      text.Format("%.3f", double(value));
      break;
    }
    default: break;
  }
  return text;
}

// ---------------------------------------------------------------- calibration

void CV39Module::OpenCalibChannel() {
  // Differs from OpenChannel's words only in the fourth, kUncorrected instead of 0. The factors
  // computed later replace the stored ones rather than add to them, so the readings must not
  // already contain a correction.
  const WORD set[6] = {calibDifferential ? kDifferential : kSingleEnded, calibChannel, calibChannel, kUncorrected,
                       kReadMode, kRangeTable[calibRange & 15].code};
  // Overwrites the handle, so an earlier calibration channel has to be closed before; the
  // selection page does that whenever it is entered.
  calibHandle = qvxw::mdd8_open_channel(slot, sizeof set, set);
}

void CV39Module::MeasureReference(int which) {
  const short mean = qvxmod::MeasureMean(calibHandle);
  (which == 1 ? reference1 : reference2) = mean;
}

// The inverse of FormatValue, for the range under calibration. With link code 14 and range 4, 5 V
// becomes 2.5 V at the converter and 2.5 * 4096 / 10 = 1024 counts.
void CV39Module::ReferenceToRaw(BYTE which, float value) {
  const Range& r = kRangeTable[calibRange & 15];
  const float divided = value / LinkFactor(GetLinkCode(calibChannel));
  float raw = divided * float(r.counts) / r.fullScale;
  // Half a count away from zero makes the truncation below round to the nearest count for both
  // signs.
  raw = divided >= 0 ? raw + 0.5f : raw - 0.5f;
  // A reference beyond what 16 bits hold stays at their limit, so the result judges it.
  if (std::isnan(raw)) raw = 0;
  // Without the limits the conversion to short would be undefined for large values. A NaN passes
  // through clamp unchanged, which is why it is replaced first.
  raw = std::clamp(raw, -32768.0f, 32767.0f);
  (which == 1 ? true1 : true2) = short(std::trunc(raw));
}

void CV39Module::ComputeInputCalibration() {
  const float a = true1, b = true2, m1 = reference1, m2 = reference2;
  // Equal measurements would also divide by zero below.
  if (reference1 == reference2) {  // no slope to correct: the result is invalid
    gain = offset = kInvalidFactor;
    return;
  }
  // Gain is the missing slope in steps of 1/2048. For true 12 and 4032 against measured 10 and
  // 4010, 2048 * (4020 - 4000) / 4000 gives 10.24. In a range from zero the offset is then 2 -
  // 10.24 * 10 / 2048 = 1.95, and the two are stored as 10 and 1.
  const float g = 2048.0f * ((b - a) - (m2 - m1)) / (m2 - m1);
  float o;
  // In symmetric ranges the gain acts from the lower end, -2048, where it contributes nothing.
  // Ranges from zero pivot at 0. Ranges ending at zero also pivot at 0, but their offset counts
  // with the opposite sign.
  if (calibRange >= 10) o = (a - m1) - g * (m1 + 2048.0f) / 2048.0f;
  else if (calibRange <= 4) o = (a - m1) - g * m1 / 2048.0f;
  else o = m1 * (1.0f + g / 2048.0f) - a;
  // Limits the value before the cast, since a float too large for int has no defined conversion.
  // The fraction is dropped towards zero.
  auto whole = [](float v) { return int(std::trunc(std::clamp(v, -1e9f, 1e9f))); };
  gain = whole(g);
  offset = whole(o);
}

// A measured span clearly longer than the true one needs a negative gain and fails: 4010 counts
// for a true 4000 give -5.
bool CV39Module::CalibrationValid() const { return gain >= 0 && gain <= 31 && offset >= -32 && offset <= 31; }

void CV39Module::WriteInputCalibration() {
  WORD word = 0;
  usxyBIT(&word, 0, 7, WORD(BYTE(gain)));
  // A negative offset is stored as a two's complement byte: gain 10 and offset -3 make the word
  // 0xFD0A.
  usxyBIT(&word, 8, 15, WORD(BYTE(offset)));
  const BYTE address = kRangeTable[calibRange & 15].calibrationWord;
  // The image has to follow, because EncodeEeprom leaves words without a field as they are and
  // would otherwise keep the old factors there.
  image[address] = word;
  qvxw::qv8_write_eeprom_direct(slot, address, word);
  EndAccess();
}
