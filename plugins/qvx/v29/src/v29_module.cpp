// The V-29's module object.
#include "v29_module.h"

#include "qvx_module/module_dialogs.h"
#include "qvx_module/qvx_driver.h"

// Ties the decoded V-29 settings to the framework's module object and opens its two output
// channels. In both directions CSlotModule converts its common fields first and the V-29's own
// words follow.
void CV29Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v29::Decode(image, *this);
}

void CV29Module::EncodeEeprom() {
  // Clearing must come before the encoders, which fill in their words afterwards; what no encoder
  // sets, such as words 7 to 31, ends up 0.
  for (int w = 1; w < qvxmod::kEepromWords; ++w) image[w] = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v29::Encode(*this, image);
}

void CV29Module::OpenIoChannels() {
  for (WORD n = 0; n < v29::kChannels; ++n) {
    // DEVICE analog output, INDEXFIRST = INDEXLAST = n, FLAGS 0, READMODE 4, WRITEMODE 1.
    const WORD set[6] = {0x203, n, n, 0, 4, 1};
    handle[n] = qvxw::mdd8_open_channel(slot, sizeof set, set);
  }
}

bool CV29Module::OpenOwnInOut(CWnd* mainDialog) {
  if (CInOutDialog* dialog = NewInOutDialog()) dialog->MakeOrDelete(mainDialog);
  return true;
}
