// The clean-boot wizard (ORB-16) and the Windows CE update wizard (ORB-P14): their pages,
// which reach the boards' boot monitors over the serial link of wince_link.h.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "wince_link.h"

// Declares the pages of two serial-link wizards, which the exported functions create, connect and
// delete. Each page holds a plain pointer to its sheet, through which it switches the wizard
// buttons. The clean-boot start page reaches the following page directly to hand over the open
// port, whereas the update pages pass the port and the job through one shared CWinceUpdateContext.
// The pointers start as null and must be filled in before the sheet is shown.
class CProppageCleanBootReset;

class CProppageCleanBootStart : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageCleanBootStart)

 public:
  CProppageCleanBootStart();
  ~CProppageCleanBootStart() override;

  CStatic introText;
  CComboBox portList;
  CPropertySheet* sheet = nullptr;
  CProppageCleanBootReset* resetPage = nullptr;
  // Empty until a port is picked; only a non-empty name enables Next.
  CString portName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardNext() override;
  afx_msg void OnSelchangeComboPort();
  DECLARE_MESSAGE_MAP()
};

class CProppageCleanBootReset : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageCleanBootReset)

 public:
  CProppageCleanBootReset();
  ~CProppageCleanBootReset() override;

  CButton startButton;
  CStatic statusText;
  CProgressCtrl progress;
  CPropertySheet* sheet = nullptr;
  // Opened by the start page's OnWizardNext and closed here on success, on leaving the page or on
  // cancelling.
  HANDLE port = nullptr;
  uint16_t state = 0;  // 0 idle, 1 started, 3 handshaking, 4 stopped
  uint8_t answer[100] = {};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnKillActive() override;
  afx_msg void OnButtonStart();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void Stop();
};

class CProppageWinceUpdateStart : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageWinceUpdateStart)

 public:
  CProppageWinceUpdateStart();
  ~CProppageWinceUpdateStart() override;
  void UpdateWizardButtons();

  CButton browseButton;
  CEdit imageEdit;
  CStatic introText;
  CComboBox portList;
  // 1 when only the flash file system is to be erased; OnWizardNext copies it into the context.
  int eraseOnly = 0;
  CPropertySheet* sheet = nullptr;
  CWinceUpdateContext* context = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardNext() override;
  afx_msg void OnSelchangeComboPort();
  afx_msg void OnButtonBrowse();
  afx_msg void OnCheckEraseFlash();
  DECLARE_MESSAGE_MAP()
};

class CProppageWinceUpdateReset : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageWinceUpdateReset)

 public:
  CProppageWinceUpdateReset();
  ~CProppageWinceUpdateReset() override;

  CButton startButton;
  CStatic statusText;
  CProgressCtrl progress;
  CPropertySheet* sheet = nullptr;
  CWinceUpdateContext* context = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnButtonStart();
  DECLARE_MESSAGE_MAP()
};

class CProppageWinceUpdateUpdate : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageWinceUpdateUpdate)

 public:
  CProppageWinceUpdateUpdate();
  ~CProppageWinceUpdateUpdate() override;

  CStatic timeText;
  CButton startButton;
  CStatic statusText;
  CProgressCtrl progress;
  CPropertySheet* sheet = nullptr;
  CWinceUpdateContext* context = nullptr;
  // Flash address of the next block; less the header's ImageStart() it gives the bytes written so
  // far.
  uint32_t nextAddress = 0;
  CTime startTime;
  CTime nowTime;
  // Taken from the context when the page becomes active; it picks the branch in OnTimer.
  int eraseOnly = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnButtonStart();
  DECLARE_MESSAGE_MAP()

 private:
  void SetStatus(const char* text);
  // Only frees the image. The job ends because the caller returns without arming the timer again.
  void StopJob();
  // One tick in state 2; false when the job stops.
  bool WriteBlock();
};
