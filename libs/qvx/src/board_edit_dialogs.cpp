// The memory-line, memory-dump and task-byte editors.
#include "board_edit_dialogs.h"

#include <commdlg.h>

bool ParseHex(const CString& text, DWORD& value) {
  CString t = text;
  t.Trim();
  if (t.IsEmpty() || t.GetLength() > 8 || t.SpanIncluding("0123456789abcdefABCDEF").GetLength() != t.GetLength())
    return false;
  DWORD v = 0;
  for (int i = 0; i < t.GetLength(); ++i) {
    const char c = t[i];
    v = v << 4 | DWORD(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  value = v;
  return true;
}

void CMemoryEditDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MEMORY, memory);
  DDX_Text(pDX, IDC_START, start);
}

BEGIN_MESSAGE_MAP(CSaveMemoryDialog, CDialog)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

void CSaveMemoryDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_START, startText);
  DDX_Text(pDX, IDC_STOP, stopText);
  DDX_Text(pDX, IDC_LINE_SIZE, lineSize);
  DDV_MinMaxInt(pDX, lineSize, 1, 65535);
  DDX_Check(pDX, IDC_SAVE_ADDRESS, saveAddress);
  DDX_Text(pDX, IDC_FILE, fileName);
}

void CSaveMemoryDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  DWORD first = 0, last = 0;
  // A range that is not hexadecimal is refused rather than dumped from a guess.
  if (!ParseHex(startText, first) || !ParseHex(stopText, last)) {
    AfxMessageBox("Error! Wrong input.", MB_OK | MB_ICONSTOP);
    return;
  }
  if (last < first) {
    AfxMessageBox("Stop address must be larger than start address!");
    return;
  }
  start = first;
  stop = last;
  EndDialog(IDOK);
}

void CSaveMemoryDialog::OnBrowse() {
  char name[MAX_PATH] = "*.*";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = "All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.Flags = OFN_HIDEREADONLY;
  SetDlgItemText(IDC_FILE, GetOpenFileNameA(&ofn) ? name : "");
}

BOOL CTaskParamDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SendDlgItemMessage(IDC_VALUE, EM_LIMITTEXT, 2);
  return TRUE;
}

void CTaskParamDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_VALUE, text);
  DDV_MaxChars(pDX, text, 2);
}

void CTaskParamDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  DWORD v = 0;
  if (!ParseHex(text, v)) {
    AfxMessageBox("Error! Wrong input.", MB_OK | MB_ICONSTOP);
    return;
  }
  value = WORD(v);
  EndDialog(IDOK);
}
