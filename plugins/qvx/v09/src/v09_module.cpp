// The V-09's module object.
#include "v09_module.h"

#include "qvx_module/qvx_driver.h"
#include "v09_dialogs.h"

// Joins the framework's module object to the V-09's fields: decoding and encoding run the
// framework's part first, then the V-09's on the same image. The hardware version decides how many
// outputs are opened, and calibChannel selects the output that the calibration methods work on.
void CV09Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v09::Decode(image, *this);
}

void CV09Module::EncodeEeprom() {
  for (int w = 1; w < qvxmod::kEepromWords; ++w) image[w] = 0;
  CSlotModule::EncodeEeprom();
  // This clears words 2 to 31 once more, so nothing the framework's step puts there would remain.
  v09::Encode(*this, image);
}

void CV09Module::OpenOutputChannels() {
  auto open = [&](WORD device, WORD n) {
    const WORD set[6] = {device, n, n, 0, 4, 1};
    return qvxw::mdd8_open_channel(slot, sizeof set, set);
  };
  const WORD outputs = v09::FourOutputs(version) ? 4 : 2;
  for (WORD n = 0; n < outputs; ++n) handle[n] = open(0x203, n);
  handle[4] = open(0x102, 0);
}

void CV09Module::SetRangeText() {
  if (calibChannel > 3) return;
  if (const v09::Range* r = v09::FindRange(range[calibChannel])) rangeText = r->rangeText;
}

void CV09Module::CalValueToCode(BYTE point, float value) {
  const WORD code = calibChannel <= 3 ? range[calibChannel] : 0;
  PointCode(point) = v09::CalibrationCode(code, value);
}

void CV09Module::WriteCalibrationWord() {
  const BYTE n = calibChannel & 3;
  // Both bases have an offset and a gain; this reference selects the per-output arrays.
  v09::Settings& decoded = *this;
  decoded.offset[n] = static_cast<signed char>(CSlotModule::offset);
  decoded.gain[n] = static_cast<signed char>(CSlotModule::gain);
  // Offset -1 and gain 2 pack to 0x02FF.
  const WORD word = WORD(BYTE(decoded.offset[n]) | WORD(BYTE(decoded.gain[n])) << 8);
  qvxw::qv8_write_eeprom_direct(slot, WORD(14 + n), word);
}
