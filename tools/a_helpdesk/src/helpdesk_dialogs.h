// The options dialog (file name and sections) and the progress dialog of a report run.
#pragma once

#include <afxwin.h>

class CHelpdeskOptionsDialog : public CDialog {
 public:
  CHelpdeskOptionsDialog();

  CString m_fileName;
  BOOL m_system = FALSE;
  BOOL m_libraries = FALSE;
  BOOL m_registry = FALSE;
  BOOL m_zip = FALSE;
  BOOL m_boards = FALSE;
  BOOL m_network = FALSE;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnLibrariesClicked();
  afx_msg void OnBrowse();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

class CHelpdeskProgressDialog : public CDialog {
 public:
  CHelpdeskProgressDialog();

  CString m_reportName;
  int m_stop = 0;

 protected:
  BOOL OnInitDialog() override;
  // Escape acts as Stop: ending the dialog would leave the worker writing to it.
  void OnCancel() override;
  void OnOK() override {}
  afx_msg void OnStop();
  afx_msg void OnClose();
  afx_msg LRESULT OnHelpdeskDone(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
