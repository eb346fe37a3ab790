// The "OS" tab of the CPU module's sheet: the running operating system, loading a Zox image
// or starting the ROM Zox, and the sheet's OS-dependent pages brought in line after each
// read of the OS.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

class CCpuModule;
class CPropsheetOrb;

class CProppageOs : public CPropertyPage {
 public:
  CProppageOs();
  ~CProppageOs() override;

  // Reads the OS and adjusts the texts, the buttons and the sheet's pages; a failed read
  // shows its box and changes nothing.
  void RefreshOsInfo();

  CEdit typeEdit;
  CEdit versionEdit;
  CEdit dateEdit;
  CButton loadZoxButton;
  CButton romZoxButton;
  CCpuModule* cpuModule = nullptr;
  CPropsheetOrb* sheet = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnLoadZox();
  afx_msg void OnRomZox();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};
