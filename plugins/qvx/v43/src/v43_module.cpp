// The V-43's module object.
#include "v43_module.h"

#include "qvx_module/qvx_driver.h"

namespace {

// Puts the V-43's operations on driver channels and EEPROM words. OpenInputChannels fills the
// handle table that ReadInput indexes, so it has to run before a read. A calibration depends on
// its order: OpenCalibChannel, then the entered values and the reads of both points, then
// ComputeCalibration and, after a result of 1, WriteCalibrationPair. The result stays in the base
// class's gain and offset until that last step copies it into the decoded arrays.
constexpr int kLatchHandles = 64;
constexpr WORD kDirect = 1, kLatch = 2, kCalibrationOversampling = 128;

DWORD Open(BYTE slot, WORD input, WORD flags, WORD readMode, WORD oversampling) {
  const WORD set[6] = {0x202, input, input, flags, readMode, oversampling};
  return qvxw::mdd8_open_channel(slot, sizeof set, set);
}

}  // namespace

void CV43Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v43::Decode(image, *this);
}

void CV43Module::EncodeEeprom() {
  for (WORD& w : image) w = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v43::Encode(*this, image);
}

void CV43Module::OpenInputChannels() {
  for (WORD n = 0; n < v43::kInputs; ++n) {
    for (WORD k = 0; k < 8; ++k) handle[8 * n + k] = Open(slot, n, 0, kDirect, WORD(1u << k));
    handle[kLatchHandles + n] = Open(slot, n, 0, kLatch, kCalibrationOversampling);
  }
}

short CV43Module::ReadInput(BYTE n, BYTE mode) {
  if (mode != v43::kLatchMode) return ReadChannelShort(BYTE(8 * n + mode));
  ReadChannelShort(BYTE(kLatchHandles + n));  // answers the latch before
  return ReadChannelShort(BYTE(kLatchHandles + n));
}

void CV43Module::SetRangeText() {
  if (const v43::InputRange* r = v43::FindInputRange(inputRange)) rangeText = r->text;
}

void CV43Module::OpenCalibChannel() { calibHandle = Open(slot, calibChannel, 4, kDirect, kCalibrationOversampling); }

void CV43Module::CalValueToCode(BYTE point, float volts) {
  (point == 1 ? true1 : true2) = v43::CalibrationCode(inputRange, volts);
}

void CV43Module::ReadCalibrationPoint(BYTE point) {
  (point == 1 ? reference1 : reference2) = qvxw::mdd8_read_channel_short(calibHandle);
}

BYTE CV43Module::ComputeCalibration() {
  const v43::Correction c = v43::ComputeCorrection(inputRange, true1, true2, reference1, reference2);
  if (!c.valid) return 0;
  CSlotModule::gain = c.gain;
  CSlotModule::offset = c.offset;
  return 1;
}

void CV43Module::WriteCalibrationPair() {
  const int n = calibChannel & 3;
  // Both bases have a gain and an offset; this reference picks the arrays of Settings. Filling
  // them as well as the module's words keeps a later EncodeEeprom from bringing the old pair back.
  v43::Settings& decoded = *this;
  decoded.gain[n] = short(CSlotModule::gain);
  decoded.offset[n] = short(CSlotModule::offset);
  qvxw::qv8_write_eeprom_direct(slot, WORD(4 + 2 * n), WORD(decoded.offset[n]));
  qvxw::qv8_write_eeprom_direct(slot, WORD(5 + 2 * n), WORD(decoded.gain[n]));
}
