// The V-34's module object: the framework's CSlotModule with the converter module's decoded
// configuration and its three MDD channels (DIN-0 to DIN-3, the eight LEDs as one byte, the
// interrupt links). No result is checked here; callers ask EndAccess after each group.
#pragma once

#include "qvx_module/slot_module.h"
#include "v34_image.h"

class CV34Module : public CSlotModule, public v34::Settings {
 public:
  CV34Module() = default;

  DWORD hDin = 0;
  DWORD hLed = 0;
  DWORD hLink = 0;

  void DecodeEeprom() override;
  // Words 0 to 5 rebuilt from the decoded fields; the rest of the 32-word image, which the
  // module does not have, cleared.
  void EncodeEeprom() override;

  // DIN, LED and link channel in that order, handles stored as the driver returns them.
  void OpenChannels();
  BYTE ReadDin();
  BYTE ReadLeds();
  void WriteLeds(BYTE value);
  BYTE ReadLinks();
  void WriteLinks(BYTE value);

  bool MainTexts(CString* model, CString* description, CString* ending) const override;
  CConfigDialog* NewConfigDialog() override;
  // The input/output dialog once its channels are open without an error.
  bool OpenOwnInOut(CWnd* mainDialog) override;
  CInOutDialog* NewInOutDialog() override { return nullptr; }
};
