// The V-08's module object.
#include "v08_module.h"

#include "qvx_module/qvx_driver.h"

void CV08Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v08::Decode(image, *this);
}

void CV08Module::EncodeEeprom() {
  // v08::Encode leaves bits outside its fields alone, so old contents would otherwise survive
  // there.
  for (WORD& w : image) w = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v08::Encode(*this, image);
}

void CV08Module::OpenIoChannels() {
  for (WORD n = 0; n < v08::kChannels; ++n) {
    // DEVICE analog output, INDEXFIRST = INDEXLAST = n, FLAGS 0, READMODE 4, WRITEMODE 1.
    const WORD set[6] = {0x203, n, n, 0, 4, 1};
    // The size is in bytes: 12 for the six words.
    handle[n] = qvxw::mdd8_open_channel(slot, sizeof set, set);
  }
}

void CV08Module::SetRangeText() {
  const v08::Range* r = calibChannel < v08::kChannels ? v08::FindRange(range[calibChannel]) : nullptr;
  rangeText = r ? r->unitText : "";
}

void CV08Module::CalValueToCode(BYTE point, float value) {
  // 0 is no range code in the table, so an invalid channel yields code 0.
  PointCode(point) = v08::CalibrationCode(calibChannel < v08::kChannels ? range[calibChannel] : 0, value);
}

BYTE CV08Module::ComputeOutputCalibration() {
  const v08::Correction c = v08::ComputeCorrection(reference1, reference2, true1, true2);
  if (!c.valid) return 0;
  // Settings has gain and offset arrays too, so the scalars must be named by their class. On
  // failure they keep their values.
  CSlotModule::gain = c.gain;
  CSlotModule::offset = c.offset;
  return 1;
}

void CV08Module::WriteCalibrationWord() {
  const BYTE n = calibChannel & 1;
  // Through this reference the names mean the arrays of Settings.
  v08::Settings& decoded = *this;
  decoded.offset[n] = static_cast<signed char>(CSlotModule::offset);
  decoded.gain[n] = static_cast<signed char>(CSlotModule::gain);
  // Same layout as Encode: gain -2 and offset 5 give 0xFE05.
  const WORD word = WORD(BYTE(decoded.offset[n]) | WORD(BYTE(decoded.gain[n])) << 8);
  qvxw::qv8_write_eeprom_direct(slot, WORD(7 + n), word);
}
