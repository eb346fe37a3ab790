// The "WLAN Configuration" tab of the CPU module's sheet: the WLAN configuration record
// (EEPROM area 41) shown, saved and reset to its default, and the Set Key dialog that takes
// one WEP key typed twice.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>

#include "tcpu/wlan_config_record.h"

class CCpuModule;

class CProppageWlanConfig : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageWlanConfig)

 public:
  static constexpr int kKeys = 4;

  CProppageWlanConfig();

  CIPAddressCtrl maskControl;
  CIPAddressCtrl ipControl;
  CString ssid = "ORB-244";
  int modeIndex = 0;
  int channelIndex = 10;
  int authenticationIndex = 0;
  int wepIndex = 0;
  int keyIndex = 0;
  CString keyText[kKeys];  // hexadecimal digits, keys 1 to 4
  CButton resetButton;
  CButton saveButton;
  tcpu::WlanConfigRecord record;
  int keyChanged[kKeys] = {};  // the key was set on this page since the last WEP change
  CCpuModule* cpuModule = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSetKey1();
  afx_msg void OnSetKey2();
  afx_msg void OnSetKey3();
  afx_msg void OnSetKey4();
  afx_msg void OnResetButton();
  afx_msg void OnSave();
  afx_msg void OnWepChange();
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the record (creating the area with the default record where it must), shows it.
  void LoadRecord();
  void SetKey(int key);
  void EnableSetButtons(bool enable);
};

class CSetKeyDialog : public CDialog {
 public:
  explicit CSetKeyDialog(CWnd* parent = nullptr);

  CString key;
  CString repetition;
  int wepIndex = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
};
