// The settings sheet: the Zox image to load after a reset, the reset time-out and the
// base board's module driver, with the pages that fit the current board's type.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include <cstdint>

class CProppageSettingsZox : public CPropertyPage {
 public:
  enum { IDD = 106 };
  CProppageSettingsZox();
  // The caption of the page's tab.
  void SetCaption(const CString& text);

  int radioChoice = -1;  // 0 "Do not autoload", 1 "ROM", 2 "RAM:"
  CString fileText;
  CString setting;       // in and out
  WORD boardType = 0;

 protected:
  CString caption_;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()
};

class CProppageSettingsTimeout : public CPropertyPage {
 public:
  enum { IDD = 246 };
  CProppageSettingsTimeout();
  // The caption of the page's tab.
  void SetCaption(const CString& text);

  UINT value = 0;    // the edited value, 0.1 s
  UINT setting = 0;  // in and out

 protected:
  CString caption_;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CProppageSettingsQvxMdd : public CPropertyPage {
 public:
  enum { IDD = 247 };
  CProppageSettingsQvxMdd();
  // The caption of the page's tab.
  void SetCaption(const CString& text);

  int useMdd = 0;
  UINT taskNumber = 0;

 protected:
  CString caption_;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CPropsheetSettings : public CPropertySheet {
 public:
  CPropsheetSettings();
};
