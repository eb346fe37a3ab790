// The V-03's configuration dialog (the EEPROM settings, with a bit button per line for its
// level after reset) and its input/output dialog (the 40 lines worked live).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "v03_module.h"

class CV03Config : public CConfigDialog {
 public:
  CV03Config(BYTE slot, CV03Module* module);

 protected:
  void FillControls() override;
  void CollectControls() override;
  afx_msg void OnBitButton(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  CV03Module* v03_;
};

class CV03InOut : public CInOutDialog {
 public:
  CV03InOut(BYTE slot, CV03Module* module);

 protected:
  // The controls from the decoded fields and one reading; nothing is written to the MDD.
  void SetUpChannels() override;
  // All 40 lines, whatever their group's direction.
  void ReadAll() override;

  afx_msg void OnOutputBit(UINT id);
  afx_msg void OnGroupEnable(UINT id);
  afx_msg void OnInterrupt(UINT id);
  afx_msg void OnReadMode();
  afx_msg void OnTrigger();
  afx_msg void OnSoftwareTrigger();
  DECLARE_MESSAGE_MAP()

 private:
  // Shows the group button's state as its caption.
  void ShowGroup(int g, bool enabled);
  void EnableTriggerControls(BOOL list, BOOL software);
  // After a write: a board error closes the dialog.
  void CheckWrite();

  CV03Module* v03_;
};
