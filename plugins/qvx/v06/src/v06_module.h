// The V-06/A's module object: the framework's CSlotModule with the isolated-input module's
// decoded configuration and its two MDD channels (the 16 inputs as a word, the interrupt
// connection register). No result is checked here; callers ask EndAccess after each group.
#pragma once

#include "qvx_module/slot_module.h"
#include "v06_image.h"

class CV06Module : public CSlotModule, public v06::Settings {
 public:
  CV06Module() = default;

  WORD networkChanged = 0;  // a network edit changed since the last reminder
  DWORD hDin = 0;
  DWORD hControl = 0;

  void DecodeEeprom() override;
  // Words 0 to 15 rebuilt from the decoded fields; words 16 to 31 as read or loaded.
  void EncodeEeprom() override;

  // hDin, then hControl, handles stored as the driver returns them.
  void OpenChannels();
  void WriteIrqLinks();
  void ReadIrqLinks();
  WORD ReadDin();

  bool MainTexts(CString* model, CString* description, CString* ending) const override;
  CConfigDialog* NewConfigDialog() override;
  // The input dialog once the channels are open and the connections read without an error.
  bool OpenOwnInOut(CWnd* mainDialog) override;
  CInOutDialog* NewInOutDialog() override { return nullptr; }
};
