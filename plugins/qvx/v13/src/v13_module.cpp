// The V-13's module object.
#include "v13_module.h"

#include "qvx_module/qvx_driver.h"
#include "v13_dialogs.h"

namespace {

// The framework's handle table: the control channel at 4, byte channel n at 5 + n; the
// trigger, which no dialog uses, at 0.
constexpr int kTriggerHandle = 0, kControlHandle = 4, kFirstDoutHandle = 5;
// These words go to the driver as the first of the six settings words, so they pick the kind of
// channel.
constexpr WORD kDout = 0x102, kTriggerDevice = 0x301, kControl = 0x401;

DWORD Open(BYTE slot, WORD device, WORD index, WORD readMode, WORD writeMode) {
  const WORD set[6] = {device, index, index, 0, readMode, writeMode};
  return qvxw::mdd8_open_channel(slot, sizeof set, set);
}

}  // namespace

CV13Module::CV13Module() : CSlotModule(kFirstDoutHandle + v13::kRelays) {}

// The base class decodes first; then v13::Decode reads the same image into the v13::Settings part
// of this object.
void CV13Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v13::Decode(image, *this);
}

void CV13Module::EncodeEeprom() {
  // Clearing drops bits that no decoded field holds: 0x1234 in word 9 comes back as 0. It wipes
  // word 0 too, hence the rebuild right after.
  for (WORD& w : image) w = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v13::Encode(*this, image);
}

void CV13Module::OpenChannels() {
  // DOUT-0 lands in handle 5 and DOUT-7 in handle 12, the last of the 13 the constructor asks for.
  for (WORD n = 0; n < v13::kRelays; ++n) handle[size_t(kFirstDoutHandle + n)] = Open(slot, kDout, n, 4, 1);
  handle[kControlHandle] = Open(slot, kControl, 0, 0, 0);
  handle[kTriggerHandle] = Open(slot, kTriggerDevice, 0, 0, 0);
}

CConfigDialog* CV13Module::NewConfigDialog() { return new CV13Config(slot, this); }

CInOutDialog* CV13Module::NewInOutDialog() {
  OpenChannels();
  if (EndAccess() == 1) return nullptr;
  return new CV13Output(slot, this);
}
