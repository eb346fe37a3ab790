// The V-24's module object.
#include "v24_module.h"

#include "qvx_module/qvx_driver.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

// The driver gets the six words in this order, with their length in bytes (12).
DWORD Open(BYTE slot, WORD device, WORD first, WORD last, WORD flags, WORD readMode, WORD writeMode) {
  const WORD set[6] = {device, first, last, flags, readMode, writeMode};
  return qvxw::mdd8_open_channel(slot, sizeof set, set);
}

}  // namespace

void CV24Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v24::Decode(image, *this);
}

// The clearing has to come first: Encode expects empty words, and clearing later would wipe the
// fields already set.
void CV24Module::EncodeEeprom() {
  for (int w = 0; w <= 23; ++w) image[w] = 0;
  // Word 0 is never written to the module; its type id bits stay 0.
  usxyBIT(&image[0], 8, 11, revision);
  // The value 1 in bits 13 to 15 is 0x2000.
  usxyBIT(&image[0], 13, 15, 1);
  CSlotModule::EncodeEeprom();
  v24::Encode(*this, image);
}

void CV24Module::OpenDataChannels(WORD flags) {
  handle[kAinBlock] = Open(slot, 0x201, 0, 7, flags, 1, 0);
  handle[kAout] = Open(slot, 0x203, 0, 0, flags, 4, 1);
}

void CV24Module::OpenIoChannels() {
  OpenDataChannels(0);
  for (WORD i = 0; i < 2; ++i) handle[kTrigger + i] = Open(slot, 0x301, i, i, 0, 0, 0);
  // READMODE and WRITEMODE 0 for the controls, which take neither.
  for (WORD i = 0; i < 3; ++i) handle[kControl + i] = Open(slot, 0x401, i, i, 0, 0, 0);
}

// Only these two channels depend on the correction, chosen by flags 0 (on) or 4 (off) at opening,
// so they are closed and opened again; triggers and controls stay open.
void CV24Module::SetValueCorrection(BOOL on) {
  for (BYTE h : {kAinBlock, kAout}) qvxw::mdd8_close_channel(&handle[h]);
  OpenDataChannels(on ? 0 : 4);
}

// 16 is the block's length in bytes, so `values` must have room for eight shorts.
void CV24Module::ReadInputBlock(short* values) { qvxw::mdd8_read_channel_block(handle[kAinBlock], 16, values); }

WORD CV24Module::Trigger(WORD i) { return qvxw::mdd8_trigger_channel(Handle(kTrigger + i)); }

WORD CV24Module::WriteOutput(short count) { return qvxw::mdd8_write_channel_short(handle[kAout], count); }

// `index` must be 0 to 2, the control handles that OpenIoChannels fills.
WORD CV24Module::WriteSerialByte(WORD index, BYTE value) {
  return qvxw::mdd8_write_channel_byte(Handle(kControl + index), value);
}

// Flags 4 open the input uncorrected; otherwise the new factors would be computed from values the
// old ones had already changed.
void CV24Module::OpenInputCalibChannel() { calibHandle = Open(slot, 0x201, calibChannel, calibChannel, 4, 1, 1); }

void CV24Module::MeasureInput(BYTE point) { (point == 1 ? true1 : true2) = qvxmod::MeasureMean(calibHandle); }

void CV24Module::CalValueToCode(BYTE point, float volts) { PointCode(point) = v24::CalibrationCode(volts); }

// Serves both calibrations. On failure the previous gain and offset stay; on success they wait
// here until WriteCalibrationWord stores them.
BYTE CV24Module::ComputeOutputCalibration() {
  const v24::Correction c = v24::ComputeCorrection(reference1, reference2, true1, true2);
  if (!c.valid) return 0;
  CSlotModule::gain = c.gain;
  CSlotModule::offset = c.offset;
  return 1;
}

// Offset in the low byte, gain in the high byte, as Decode reads them: offset -10 and gain -87
// make 0xA9F6. The decoded fields are updated too, so a later EncodeEeprom keeps the new factors.
void CV24Module::WriteCalibrationWord() {
  const auto gainByte = static_cast<signed char>(CSlotModule::gain);
  const auto offsetByte = static_cast<signed char>(CSlotModule::offset);
  const WORD word = WORD(BYTE(offsetByte) | WORD(BYTE(gainByte)) << 8);
  if (calKind == kOutput) {
    aoutOffset = offsetByte;
    aoutGain = gainByte;
    qvxw::qv8_write_eeprom_direct(slot, 22, word);
  } else {
    // The mask keeps the index within the eight inputs; input 3 goes to word 10.
    const BYTE n = calibChannel & 7;
    ainOffset[n] = offsetByte;
    ainGain[n] = gainByte;
    qvxw::qv8_write_eeprom_direct(slot, WORD(7 + n), word);
  }
}
