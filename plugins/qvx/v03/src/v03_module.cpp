// The V-03's module object.
#include "v03_module.h"

#include "qvx_module/qvx_driver.h"
#include "v03_dialogs.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

const w32::LazyProc<decltype(::mdd8_trigger_channel)> TriggerChannel("qvxw32.dll", "mdd8_trigger_channel");

constexpr WORD kControl = 0x401, kTriggerDevice = 0x301, kLine = 0x103;
constexpr WORD kReadDirect = 1, kReadLatched = 2, kWriteDirect = 1;

DWORD Open(BYTE slot, WORD device, WORD index, WORD readMode, WORD writeMode) {
  // The index stands twice in the set, and each call opens one channel. The driver gets the size
  // in bytes, 12 for these six words.
  const WORD set[6] = {device, index, index, 0, readMode, writeMode};
  return qvxw::mdd8_open_channel(slot, sizeof set, set);
}

}  // namespace

void CV03Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  // The object is itself a Settings, so the fields the dialogs use are filled in place.
  v03::Decode(image, *this);
}

void CV03Module::EncodeEeprom() {
  // Clearing all 32 words first keeps stray bits of the old image, such as those in words 6 to 31,
  // from being written back.
  for (WORD& w : image) w = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v03::Encode(*this, image);
}

void CV03Module::OpenChannels() {
  hControlEnable = Open(slot, kControl, 0, 0, 0);
  hControlInt = Open(slot, kControl, 1, 0, 0);
  hControlTrigger = Open(slot, kControl, 2, 0, 0);
  hTrigger = Open(slot, kTriggerDevice, 0, 0, 0);
  // Two handles per line, so that changing the read mode needs no reopening; with the four above
  // this makes 84.
  for (WORD n = 0; n < v03::kLines; ++n) {
    hDioLatched[n] = Open(slot, kLine, n, kReadLatched, kWriteDirect);
    hDioDirect[n] = Open(slot, kLine, n, kReadDirect, kWriteDirect);
  }
}

void CV03Module::WriteOutputEnable() {
  BYTE value = 0;
  // Bit g stands for group g: groups 0 and 3 enabled give 0x09.
  for (int g = 0; g < v03::kGroups; ++g)
    if (outputEnable[g] == 1) value |= BYTE(1u << g);
  qvxw::mdd8_write_channel_byte(hControlEnable, value);
}

void CV03Module::WriteInterruptControl() {
  BYTE value = 0;
  // Here bit k is INT-k, the reverse of the EEPROM's order: INT-2 off gives 0x04.
  for (int k = 0; k < v03::kInterrupts; ++k)
    if (IntOff(k) == 1) value |= BYTE(1u << k);
  qvxw::mdd8_write_channel_byte(hControlInt, value);
}

void CV03Module::WriteTriggerControl() {
  // External positive sends 3 and external negative 2; with the internal trigger the stored edge
  // is left out and 0 is sent.
  const BYTE value = externalTrigger == 0 ? 0 : positiveEdge == 1 ? 3 : 2;
  qvxw::mdd8_write_channel_byte(hControlTrigger, value);
}

DWORD CV03Module::LineHandle(int n) const {
  const int line = n % 256;
  if (line >= v03::kLines) return 0;  // no such line: the driver refuses handle 0
  return readMode == 0 ? hDioDirect[line] : hDioLatched[line];
}

void CV03Module::WriteDioBit(int n, BYTE value) { qvxw::mdd8_write_channel_byte(LineHandle(n), value); }

BYTE CV03Module::ReadDioBit(int n) { return qvxw::mdd8_read_channel_byte(LineHandle(n)); }

void CV03Module::TriggerSoftware() { TriggerChannel(hTrigger); }

CConfigDialog* CV03Module::NewConfigDialog() { return new CV03Config(slot, this); }

CInOutDialog* CV03Module::NewInOutDialog() {
  OpenChannels();
  // One check covers all 84 openings, before any dialog can use a handle.
  if (EndAccess() == 1) return nullptr;
  // The dialog starts with "direct" selected, so the mode has to start there as well.
  readMode = 0;
  return new CV03InOut(slot, this);
}
