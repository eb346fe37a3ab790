// The V-29's module object: the framework's module with the V-29's decoded words and its
// two output channels (AOUT-0 in handle 0, AOUT-1 in handle 1).
#pragma once

#include "qvx_module/slot_module.h"
#include "v29_image.h"

class CV29Module : public CSlotModule, public v29::Settings {
 public:
  CV29Module() : CSlotModule(v29::kChannels) {}

  void DecodeEeprom() override;
  // Words 1 to 31 rebuilt from the decoded fields; word 0 its type id, revision and bits
  // 13-15 (1), bit 12 kept.
  void EncodeEeprom() override;

  // AOUT-0, then AOUT-1; the handles stored as the driver returns them.
  void OpenIoChannels();

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;
  // The output button reads no EEPROM: it opens the channels and the output dialog.
  bool OpenOwnInOut(CWnd* mainDialog) override;
};
