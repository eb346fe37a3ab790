// Single macro commands sent to the current board: two hexadecimal bytes (code and format)
// and the command's parameter bytes, checked while they are typed and sent through the INS
// interpreter's MxCMD command, with the board's answer bytes listed.
#pragma once

#include <afxwin.h>

#include <vector>

class CMacroDialog : public CDialog {
 public:
  static constexpr UINT IDD = 163;
  enum : int { IDC_COMMANDS = 1094, IDC_MACRO = 1091, IDC_SEND = 1092, IDC_ANSWER = 1105, IDC_HISTORY = 1110,
               IDC_DELETE_LIST = 1170 };

  explicit CMacroDialog(CWnd* parent) : CDialog(IDD, parent) {}

  // The known commands of a board type, as list 1094 gets them (before it sorts them).
  static std::vector<const char*> CommandsOf(WORD type);

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnMacroChanged() { Run(FALSE); }
  afx_msg void OnCommandChosen();
  afx_msg void OnSend();
  afx_msg void OnDeleteList() { SetDlgItemText(IDC_HISTORY, ""); }
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // Checks the field's command, and with execute sends it.
  void Run(BOOL execute);
};
