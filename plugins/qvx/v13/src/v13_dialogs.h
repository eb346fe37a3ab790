// The V-13's configuration dialog (the EEPROM settings: operation mode and a bit button per
// relay for its level after reset) and its output dialog (the relays and the operation mode
// switched live).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "v13_module.h"

class CV13Config : public CConfigDialog {
 public:
  CV13Config(BYTE slot, CV13Module* module);

 protected:
  void FillControls() override;
  void CollectControls() override;
  // Its boxes are not task-modal.
  void FileMessage(const CString& text) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CV13Module* v13_;
};

class CV13Output : public CInOutDialog {
 public:
  CV13Output(BYTE slot, CV13Module* module);

 protected:
  // The mode and the levels after reset of the EEPROM, not the relays' present states;
  // nothing is written.
  void SetUpChannels() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CV13Module* v13_;
};
