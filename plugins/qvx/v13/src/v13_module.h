// The V-13's module object: the framework's CSlotModule with the relay module's decoded
// words and its channels in the framework's handle table: DOUT-n is byte channel n, the
// operation mode (CONTROL 0) the control channel, and the trigger (TRIGGER 0) is kept
// open beside them. No result is checked here; callers ask EndAccess after each group.
#pragma once

#include "qvx_module/slot_module.h"
#include "v13_image.h"

class CV13Module : public CSlotModule, public v13::Settings {
 public:
  CV13Module();

  void DecodeEeprom() override;
  // The whole image rebuilt from the decoded fields.
  void EncodeEeprom() override;

  // DOUT-0 to DOUT-7, then the control channel, then the trigger; handles stored as
  // returned.
  void OpenChannels();

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;
};
