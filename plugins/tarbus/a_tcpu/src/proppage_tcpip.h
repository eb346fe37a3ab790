// The "TCP/IP Configuration" tab of the CPU module's sheet (ORB-P12, ORB-P14): the IP
// address and subnet mask of the module's IP configuration record, shown and applied.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>

class CCpuModule;

class CProppageTcpipConfig : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageTcpipConfig)

 public:
  CProppageTcpipConfig();

  CButton applyButton;
  CIPAddressCtrl maskControl;
  CIPAddressCtrl ipControl;
  CCpuModule* cpuModule = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnApplyButton();
  DECLARE_MESSAGE_MAP()
};
