// The file dialog over GetOpenFileName and GetSaveFileName. The filter is MFC's form:
// pairs of description and pattern separated by '|', ended by "||".
#pragma once

#include <commdlg.h>
#include <windows.h>

#include <string>

#include "mfc/dialog.h"
#include "mfc/string.h"

KRT_BEGIN_EXPORTS

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  ~CFileDialog() override;

  OPENFILENAME m_ofn;

  // IDOK or IDCANCEL.
  INT_PTR DoModal() override;

  // The chosen file: its whole path, its name with and without extension, its extension.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileTitle() const;
  CString GetFileExt() const;

 protected:
  BOOL m_bOpenFileDialog;
  std::string m_strFilter;  // the filter with '\0' for every '|'
  CString m_strDefExt;
  char m_szFileName[MAX_PATH];
  char m_szFileTitle[MAX_PATH];
};

KRT_END_EXPORTS
