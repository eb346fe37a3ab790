// The V-20/U's words of the EEPROM image, through KRT1's bit-field functions, its codes and
// texts, and its calibration arithmetic.
#include "v20_image.h"

#include <windows.h>

#include <cmath>

#include "mfc/string.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace v20 {

// The numbers jump from 15 to 20. They index Settings::doutReset and, through kFirstDout, the
// module's handles, so the table holds real DOUT numbers and not positions. DOUT-0 and DOUT-1 are
// absent, so OpenIoChannels opens no channel for them.
const BYTE kDoutNumbers[kDoutChannels] = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};

namespace {

// Row 0 must stay the -5 ... 5 V range, because InputScale returns its scale for the inputs. The
// list positions must match the order in which ConfigInit fills the AOUT range list.
const AoutRange kAoutRanges[] = {
    {1, {5.0f, 2048, 2048, -2048, 2047}, 0, 101},
    {2, {5.0f, 4096, 0, 0, 4095}, 1, 37},
    {8, {10.0f, 4096, 0, 0, 4095}, 2, 38},
};

// Word 2's reserved fields: first and last bit.
constexpr WORD kReservedBits[8][2] = {{2, 2}, {3, 3}, {4, 5}, {6, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}};
// Word 7 holds no pair. Each word that CalibrationWord can return (4, 6 and 8 to 11) must be in
// this table.
constexpr int kPairWords[kPairs] = {4, 5, 6, 8, 9, 10, 11, 12};

}  // namespace

int PairWord(int k) { return k >= 0 && k < kPairs ? kPairWords[k] : -1; }

// Word 9 gives entry 4; word 7 gives -1.
int PairOfWord(int word) {
  for (int k = 0; k < kPairs; ++k)
    if (kPairWords[k] == word) return k;
  return -1;
}

// Entries of doutReset without an output (2 to 9, 16 to 19) are left as they were.
void Decode(const WORD* image, Settings& s) {
  s.panelConnected = BYTE(BITxy(image[2], 0, 0));
  for (int f = 0; f < 8; ++f) s.reserved[f] = BYTE(BITxy(image[2], kReservedBits[f][0], kReservedBits[f][1]));
  s.jumperB1 = BYTE(BITxy(image[3], 0, 0));
  s.aoutRange = BYTE(BITxy(image[3], 5, 8));
  s.jumperB3 = BYTE(BITxy(image[3], 9, 9));
  for (int k = 0; k < kPairs; ++k) {
    // The cast restores the sign: a word of 0x05FE gives offset -2 and gain 5.
    s.offset[k] = static_cast<signed char>(BITxy(image[kPairWords[k]], 0, 7));
    s.gain[k] = static_cast<signed char>(BITxy(image[kPairWords[k]], 8, 15));
  }
  s.aoutResetValue = BITxy(image[13], 0, 11);
  // The low byte carries DOUT-10 to DOUT-15 and the high byte DOUT-20 to DOUT-25, so bit 9 is
  // DOUT-21.
  for (int k = 0; k < 6; ++k) {
    s.doutReset[10 + k] = BYTE(BITxy(image[14], WORD(k), WORD(k)));
    s.doutReset[20 + k] = BYTE(BITxy(image[14], WORD(8 + k), WORD(8 + k)));
  }
  for (int p = 0; p < kPanels; ++p) s.panelType[p] = BYTE(BITxy(image[15], WORD(2 * p), WORD(2 * p + 1)));
  // With a panel connected these are panel 0's type bits.
  s.doutReset[0] = BYTE(BITxy(image[15], 0, 0));
  s.doutReset[1] = BYTE(BITxy(image[15], 1, 1));
  for (int a = 0; a < kAddresses; ++a) {
    // Eight two-bit types fit in a word: address 21 is in word 18, bits 10 and 11.
    const WORD first = WORD(2 * (a % 8));
    s.converterType[a] = BYTE(BITxy(image[16 + a / 8], first, WORD(first + 1)));
  }
}

// Words 0 and 1 are not touched; the caller fills them.
void Encode(const Settings& s, WORD* image) {
  for (int w = 2; w < 32; ++w) image[w] = 0;
  usxyBIT(&image[2], 0, 0, s.panelConnected);
  for (int f = 0; f < 8; ++f) usxyBIT(&image[2], kReservedBits[f][0], kReservedBits[f][1], s.reserved[f]);
  usxyBIT(&image[3], 0, 0, s.jumperB1);
  usxyBIT(&image[3], 5, 8, s.aoutRange);
  usxyBIT(&image[3], 9, 9, s.jumperB3);
  for (int k = 0; k < kPairs; ++k) {
    usxyBIT(&image[kPairWords[k]], 0, 7, BYTE(s.offset[k]));
    usxyBIT(&image[kPairWords[k]], 8, 15, BYTE(s.gain[k]));
  }
  usxyBIT(&image[13], 0, 11, s.aoutResetValue);
  for (int k = 0; k < 6; ++k) {
    usxyBIT(&image[14], WORD(k), WORD(k), s.doutReset[10 + k]);
    usxyBIT(&image[14], WORD(8 + k), WORD(8 + k), s.doutReset[20 + k]);
  }
  for (int p = 0; p < kPanels; ++p) usxyBIT(&image[15], WORD(2 * p), WORD(2 * p + 1), s.panelType[p]);
  // This must follow the panel types, since it overwrites panel 0's two bits. With a panel
  // connected, the values of DOUT-0 and DOUT-1 are not stored.
  if (!s.panelConnected) {
    usxyBIT(&image[15], 0, 0, s.doutReset[0]);
    usxyBIT(&image[15], 1, 1, s.doutReset[1]);
  }
  for (int a = 0; a < kAddresses; ++a) {
    const WORD first = WORD(2 * (a % 8));
    usxyBIT(&image[16 + a / 8], first, WORD(first + 1), s.converterType[a]);
  }
}

const AoutRange* FindAoutRange(BYTE code) {
  for (const AoutRange& r : kAoutRanges)
    if (r.code == code) return &r;
  return nullptr;
}

BYTE AoutRangeAt(int position) {
  for (const AoutRange& r : kAoutRanges)
    if (r.listPosition == position) return r.code;
  return 0;
}

WORD ChannelRange(BYTE code) {
  const AoutRange* r = FindAoutRange(code);
  return r ? r->channelRange : 0;
}

const qvxmod::CodeScale& InputScale() { return kAoutRanges[0].scale; }

namespace {
const qvxmod::CodeScale* ScaleOf(BYTE range) {
  const AoutRange* r = FindAoutRange(range);
  return r ? &r->scale : nullptr;
}
}  // namespace

short CodeFromText(BYTE range, int mode, const char* text, bool offsetBinary) {
  return qvxmod::CodeFromText(ScaleOf(range), mode, text, offsetBinary);
}

CString TextFromCode(BYTE range, int mode, short code, bool offsetBinary) {
  return qvxmod::TextFromCode(ScaleOf(range), mode, code, offsetBinary);
}

// 2.5 V becomes 1024 when bipolar and 2048 when unipolar.
short CalibrationCode(bool bipolar, float volts) {
  return qvxmod::RoundToShort(volts * (bipolar ? 2048.0f : 4096.0f) / 5.0f);
}

// The factors fit (read + offset) * (1 + gain / 4096). Entered codes 0 and 2000 with reads -10 and
// 1970 give dT 2000 and dR 1980, hence gain 41 (from 41.37) and offset 10.
Correction ComputeCorrection(short t1, short t2, short r1, short r2) {
  Correction c;
  if (r1 == r2) return c;
  const float dT = float(t2) - float(t1), dR = float(r2) - float(r1);
  const float gain = qvxmod::RoundHalfAway(4096.0f * dT / dR - 4096.0f);
  // Equal entered codes make dT zero, so this is infinite or not a number. The negated range test
  // below rejects both.
  const float offset = qvxmod::RoundHalfAway(float(t1) * dR / dT - float(r1));
  // Judged as rounded, before truncation; equal references give no finite offset.
  if (!(gain >= -128.0f && gain <= 127.0f && offset >= -128.0f && offset <= 127.0f)) return c;
  c.gain = static_cast<signed char>(std::trunc(gain));
  c.offset = static_cast<signed char>(std::trunc(offset));
  c.valid = true;
  return c;
}

}  // namespace v20
