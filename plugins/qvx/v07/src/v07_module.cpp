// The V-07/B's module object.
#include "v07_module.h"

#include "qvx_module/module_dialogs.h"
#include "qvx_module/qvx_driver.h"
#include "v07_dialogs.h"

namespace {

// The framework's handle table: the control channel at 4, byte channel k at 5 + k.
constexpr int kEnableHandle = 4, kFirstDoutHandle = 5;
constexpr WORD kControl = 0x401, kDout = 0x102;

}  // namespace

// 5 + 16 = 21 entries, so DOUT-15's handle at index 20 is the last.
CV07Module::CV07Module() : CSlotModule(kFirstDoutHandle + v07::kOutputs) {}

void CV07Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v07::Decode(image, *this);
}

void CV07Module::EncodeEeprom() {
  // Clearing has to come first, since the steps below write into the same image. v07::Encode fills
  // only words 2 and 3.
  for (WORD& w : image) w = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v07::Encode(*this, image);
}

void CV07Module::OpenChannels() {
  const WORD enable[6] = {kControl, 0, 0, 0, 0, 0};
  // The size is passed in bytes, 12 for the six words.
  handle[kEnableHandle] = qvxw::mdd8_open_channel(slot, sizeof enable, enable);
  for (WORD k = 0; k < v07::kOutputs; ++k) {
    const WORD set[6] = {kDout, k, k, 0, 4, 1};
    handle[size_t(kFirstDoutHandle + k)] = qvxw::mdd8_open_channel(slot, sizeof set, set);
  }
}

void CV07Module::WriteEnable(DWORD flag) { WriteControlByte(flag == 1 ? 1 : 0); }

// Any byte other than 1 counts as disabled.
DWORD CV07Module::ReadEnable() { return qvxw::mdd8_read_channel_byte(handle[kEnableHandle]) == 1 ? 1 : 0; }

CConfigDialog* CV07Module::NewConfigDialog() { return new CV07Config(slot, this); }

bool CV07Module::OpenOwnInOut(CWnd* mainDialog) {
  OpenChannels();
  // The error check comes before the dialog is made because its SetUpChannels reads through these
  // handles. After an error no dialog appears, yet the result is still true.
  if (EndAccess() != 1) NewInOutDialog()->MakeOrDelete(mainDialog);
  return true;
}

CInOutDialog* CV07Module::NewInOutDialog() { return new CV07Output(slot, this); }
