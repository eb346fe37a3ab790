// Small modal editors of board memory and task bytes. Several libraries compile them in,
// each with the dialog on its own resource, so the template id is given at construction.
#pragma once

#include <afxwin.h>

// Overwrites the bytes of one memory line: the start address (read-only) and the bytes
// as hexadecimal text separated by blanks.
class CMemoryEditDialog : public CDialog {
 public:
  enum : int { IDC_MEMORY = 1146, IDC_START = 1147 };

  explicit CMemoryEditDialog(UINT idd, CWnd* parent = nullptr) : CDialog(idd, parent) {}

  CString memory;
  CString start;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// Asks for the range, line size and file of a memory dump.
class CSaveMemoryDialog : public CDialog {
 public:
  enum : int { IDC_START = 1152, IDC_STOP = 1153, IDC_FILE = 1154, IDC_LINE_SIZE = 1172, IDC_SAVE_ADDRESS = 1173,
               IDC_BROWSE = 1174 };

  explicit CSaveMemoryDialog(UINT idd, CWnd* parent = nullptr) : CDialog(idd, parent) {}

  CString startText, stopText, fileName;
  int lineSize = 1;
  int saveAddress = 0;
  // The range read from the texts when OK ended the dialog.
  DWORD start = 0, stop = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()
};

// Asks for a new value of one task byte, at most two hexadecimal digits.
class CTaskParamDialog : public CDialog {
 public:
  enum : int { IDC_VALUE = 1149 };

  explicit CTaskParamDialog(UINT idd, CWnd* parent = nullptr) : CDialog(idd, parent) {}

  CString text;
  WORD value = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
};

// Reads text as one unsigned hexadecimal number (digits only, at most 8); false otherwise.
bool ParseHex(const CString& text, DWORD& value);
