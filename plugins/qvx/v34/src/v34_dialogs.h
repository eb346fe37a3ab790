// The V-34's configuration dialog (the EEPROM settings, the LEDs with bit buttons) and its
// input/output dialog (LEDs and interrupt links written live, the inputs read once or every
// 100 ms with timer 1).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "v34_module.h"

class CV34Config : public CConfigDialog {
 public:
  CV34Config(BYTE slot, CV34Module* module);

 protected:
  void FillControls() override;
  void CollectControls() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnDcdc();
  afx_msg void OnJumper(UINT id);
  afx_msg void OnLed(UINT id);
  afx_msg void OnLeaveNetwork();
  DECLARE_MESSAGE_MAP()

 private:
  // An information box with the library's string and an empty title.
  void Inform(UINT string);

  CV34Module* v34_;
  UINT nw1_ = 0;  // the network field as typed
};

class CV34InOut : public CInOutDialog {
 public:
  CV34InOut(BYTE slot, CV34Module* module);

 protected:
  // LEDs and links read and shown; the inputs wait for the first reading.
  void SetUpChannels() override;
  // DIN-0 to DIN-3.
  void ReadAll() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnLed(UINT id);
  afx_msg void OnLink(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // After a driver call: a board error closes the dialog.
  void CloseOnError();

  CV34Module* v34_;
};
