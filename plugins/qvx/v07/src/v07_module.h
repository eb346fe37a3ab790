// The V-07/B's module object: the framework's CSlotModule with the isolated-output
// module's decoded words and its channels in the framework's handle table: the output-
// enable register (CONTROL 0) is the control channel, DOUT-k byte channel k. No result is
// checked here; callers ask EndAccess after each group.
#pragma once

#include "qvx_module/slot_module.h"
#include "v07_image.h"

class CV07Module : public CSlotModule, public v07::Settings {
 public:
  CV07Module();

  void DecodeEeprom() override;
  // The whole image rebuilt from the decoded fields.
  void EncodeEeprom() override;

  // The enable register first, then DOUT-0 to DOUT-15; handles stored as returned.
  void OpenChannels();
  // 1 to the enable register when `flag` is 1, else 0.
  void WriteEnable(DWORD flag);
  // 1 when the enable register reads the byte 1.
  DWORD ReadEnable();

  CConfigDialog* NewConfigDialog() override;
  // The output button opens its channels, not the EEPROM, before the output dialog.
  bool OpenOwnInOut(CWnd* mainDialog) override;
  CInOutDialog* NewInOutDialog() override;
};
