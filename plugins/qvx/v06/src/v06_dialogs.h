// The V-06/A's configuration dialog (the EEPROM settings with the jumper and network
// reminders) and its input dialog (the interrupt connections written live, the 16 inputs
// read once or every 500 ms).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "v06_module.h"

class CV06Config : public CConfigDialog {
 public:
  CV06Config(BYTE slot, CV06Module* module);

 protected:
  void FillControls() override;
  void CollectControls() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnJumper(UINT id);
  afx_msg void OnNetworkChange(UINT id);
  afx_msg void OnLeaveNetwork(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // An information box with the library's string, owned by the dialog, empty title.
  void Inform(UINT string);

  CV06Module* v06_;
  UINT network_[4] = {};  // the network edits as read, in ohms
};

class CV06Input : public CInOutDialog {
 public:
  CV06Input(BYTE slot, CV06Module* module);

 protected:
  // Value texts empty, the connections read and shown; no input is read yet.
  void SetUpChannels() override;
  // DIN-0 to DIN-15.
  void ReadAll() override;
  afx_msg void OnConnection(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  CV06Module* v06_;
};
