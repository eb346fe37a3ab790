// The V-07/B's configuration dialog (the EEPROM settings, with a bit button per output for
// its level after reset) and its output dialog (the enable register and the 16 outputs
// switched live).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "v07_module.h"

class CV07Config : public CConfigDialog {
 public:
  CV07Config(BYTE slot, CV07Module* module);

 protected:
  void FillControls() override;
  void CollectControls() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CV07Module* v07_;
};

class CV07Output : public CInOutDialog {
 public:
  CV07Output(BYTE slot, CV07Module* module);

 protected:
  // The outputs and the enable register as the module has them; a board error closes the
  // dialog.
  void SetUpChannels() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowEnable(bool enabled);

  CV07Module* v07_;
};
