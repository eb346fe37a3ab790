// The installation-flags dialog: composes and decodes the flags word of an MxINST line with
// one drop-down list per bit field, and shows the word in hexadecimal.
#pragma once

#include <afxwin.h>

class CInsFlagsDialog : public CDialog {
 public:
  static constexpr UINT IDD = 174;
  static constexpr int kFlagsField = 1162;
  static constexpr int kShowFlags = 1167;
  static constexpr int kFirstList = 1154;
  static constexpr int kLists = 7;

  explicit CInsFlagsDialog(DWORD initial, CWnd* parent = nullptr);

  // The composed word after OK; the initial value after Cancel.
  DWORD value;
  DWORD initialValue;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnListChanged(UINT id);
  afx_msg void OnFlagsKillFocus();
  DECLARE_MESSAGE_MAP()

 private:
  void Decode(DWORD word);
  DWORD Compose() const;
  void ShowWord(DWORD word);
  void ReadFlagsField();
};
