// The settings of the board-side remote debugger: its kernel and communication program,
// kept in the registry under the board type's key, installed on the board when missing,
// started and stopped, with their state shown once a second.
#pragma once

#include <afxwin.h>

class CDebuggerDialog : public CDialog {
 public:
  static constexpr UINT IDD = 166;
  enum : int {
    IDC_KERNEL_STATE = 1119, IDC_INTERFACE_STATE = 1120, IDC_BAUD = 1055, IDC_INTERFACE = 1113, IDC_VERSION = 1116,
    IDC_QUARTZ = 1115, IDC_STACK = 1122, IDC_PATH = 1121, IDC_START = 1117, IDC_STOP = 1118,
    IDC_KERNEL_LABEL = 1144, IDC_INTERFACE_STATE_LABEL = 1139, IDC_INTERFACE_LABEL = 1140, IDC_QUARTZ_LABEL = 1141,
  };
  static constexpr UINT kMaxStack = 65520;
  // KRT1 gives back registry strings of at most this many characters.
  static constexpr int kMaxPath = 259;

  explicit CDebuggerDialog(CWnd* parent) : CDialog(IDD, parent) {}

  // The registry key of the board type's settings.
  static CString KeyOf(WORD type);
  // The texts of the kernel's and the interface program's states.
  static CString KernelStateText(WORD state, WORD error);
  static CString InterfaceStateText(WORD state, WORD error);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnStart();
  afx_msg void OnStop();
  afx_msg void OnPathKillFocus() { TakePath(); }
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowSettings();
  void ShowState();
  // Reads the fields into the board object; false (after the range message) when the
  // stack size is out of range. Quietly, such a stack size keeps the last valid one.
  bool TakeSettings(bool quietly = false);
  void TakePath();
  // Writes the settings under the board type's key and ends the dialog.
  void Save();

  UINT stack_ = 0;
};
