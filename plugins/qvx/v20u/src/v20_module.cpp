// The V-20/U's module object.
#include "v20_module.h"

#include "qvx_module/qvx_driver.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

// DOUT-25 lands at index 30, the last of the 31 entries that the constructor passes to
// CSlotModule.
constexpr BYTE kAout = 4, kFirstDout = 5;
constexpr WORD kSampling = 50;      // word 6 of the inputs' sets
constexpr WORD kInputRange = 101;   // -5 ... 5 V
constexpr WORD kUnipolarRange = 37; // 0 ... 5 V

DWORD Open(BYTE slot, WORD device, WORD index, WORD flags, WORD readMode, WORD writeMode, WORD word6, WORD word7) {
  const WORD set[8] = {device, index, index, flags, readMode, writeMode, word6, word7};
  return qvxw::mdd8_open_channel(slot, sizeof set, set);
}

}  // namespace

void CV20Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v20::Decode(image, *this);
}

// v20::Encode clears words 2 to 31 before filling them, so it runs last and leaves the framework's
// words 0 and 1 alone.
void CV20Module::EncodeEeprom() {
  for (WORD& w : image) w = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v20::Encode(*this, image);
}

void CV20Module::OpenIoChannels() {
  for (WORD n = 0; n < v20::kInputs; ++n) handle[n] = Open(slot, 0x201, n, 0, 1, 0, kSampling, kInputRange);
  handle[kAout] = Open(slot, 0x203, 0, 0, 1, 1, 0, v20::ChannelRange(aoutRange));
  for (BYTE n : v20::kDoutNumbers) handle[kFirstDout + n] = Open(slot, 0x102, n, 0, 4, 1, 0, 0);
}

// Both inputs are closed first, because the differential AIN-0 replaces the two single-ended ones.
// In difference mode handle 1 gets no new channel.
void CV20Module::SetInputMode(BYTE differential) {
  for (int n : {0, 1})
    if (handle[size_t(n)] != 0) qvxw::mdd8_close_channel(&handle[size_t(n)]);
  if (differential) {
    handle[0] = Open(slot, 0x202, 0, 0, 1, 0, kSampling, kInputRange);
  } else {
    handle[0] = Open(slot, 0x201, 0, 0, 1, 0, kSampling, kInputRange);
    handle[1] = Open(slot, 0x201, 1, 0, 1, 0, kSampling, kInputRange);
  }
}

void CV20Module::OpenCalibChannel() {
  const WORD device = calibDifferential ? 0x202 : 0x201;
  // calBipolar picks the range here and the scale in CalValueToCode, so codes read and codes
  // entered are comparable. The selection must be set before this call.
  calibHandle = Open(slot, device, calibChannel, 4, 1, 0, kSampling, calBipolar ? kInputRange : kUnipolarRange);
}

void CV20Module::CalValueToCode(BYTE point, float volts) {
  const short code = v20::CalibrationCode(calBipolar != 0, volts);
  switch (point) {
    case 1: true1 = code; break;
    case 2: true2 = code; break;
    case 3: reference1 = code; break;
    case 4: reference2 = code; break;
    default: break;
  }
}

void CV20Module::ReadCalibrationPoint(BYTE point) {
  const short code = qvxw::mdd8_read_channel_short(calibHandle);
  (point == 1 ? reference1 : reference2) = code;
}

// On failure the previous gain and offset stay. The qualified names are needed because Settings
// has arrays called gain and offset as well.
BYTE CV20Module::ComputeCalibration() {
  const v20::Correction c = v20::ComputeCorrection(true1, true2, reference1, reference2);
  if (!c.valid) return 0;
  CSlotModule::gain = c.gain;
  CSlotModule::offset = c.offset;
  return 1;
}

// AIN-2 single-ended gives word 10; the differential AIN-0 gives 4 for -5 ... 5 V and 6 for 0 ...
// 5 V.
int CV20Module::CalibrationWord() const {
  if (!calibDifferential) return 8 + (calibChannel & 3);
  return calBipolar ? 4 : 6;
}

void CV20Module::WriteCalibrationWord() {
  const int word = CalibrationWord();
  // Never -1 here, as CalibrationWord yields only words of the pair table.
  const int k = v20::PairOfWord(word);
  // The decoded pair is updated along with the EEPROM, so a later EncodeEeprom keeps the new
  // correction and does not bring back the old one.
  v20::Settings& decoded = *this;
  decoded.offset[k] = static_cast<signed char>(CSlotModule::offset);
  decoded.gain[k] = static_cast<signed char>(CSlotModule::gain);
  WORD value = 0;
  usxyBIT(&value, 0, 7, BYTE(decoded.offset[k]));
  usxyBIT(&value, 8, 15, BYTE(decoded.gain[k]));
  qvxw::qv8_write_eeprom_direct(slot, WORD(word), value);
}
