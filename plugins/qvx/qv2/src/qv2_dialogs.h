// The four modeless dialogs of A_QV2 over the lab board's channels. Each constructor creates
// its window without a parent; the final message closes the dialog's channels, clears its
// open flag and deletes the object. Esc ends a dialog as "E&xit" does; Enter does nothing.
#pragma once

#include <afxwin.h>

namespace qv2 {

class CDoutDialog : public CDialog {
 public:
  CDoutDialog();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override;
  afx_msg void OnBit(UINT id);
  afx_msg void OnEnable();
  afx_msg void OnExit() { DestroyWindow(); }
  afx_msg void OnClose() { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()
};

class CDinDialog : public CDialog {
 public:
  CDinDialog();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnRead();
  afx_msg void OnAuto();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnExit();
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the inputs and shows them; true when a driver error was reported.
  bool ReadAndShow();
  CString bits_[16];
};

class CAoutDialog : public CDialog {
 public:
  CAoutDialog();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // WM_HSCROLL of the track bars, taken here: the class library's scroll handler would take
  // them for scroll bars.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  afx_msg void OnClose() { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()

 private:
  WORD RangeCode(int n);
  void FormatValue(int n);
  void Reopen(int n);
  void WriteOutputs();
  // Track bar n's position and range.
  int Position(int n);
  void SetPosition(int n, int position);
  void SetSliderRange(int n, int low, int high);
};

class CAinDialog : public CDialog {
 public:
  CAinDialog();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override { OnExit(); }
  void PostNcDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnExit();
  afx_msg void OnClose() { OnExit(); }
  DECLARE_MESSAGE_MAP()

 private:
  void ReadInputs();
  void ShowRow(int n, bool show);
  void OnAuto();
  DWORD period_ = 1000;
  // The input settings: mode (10 single-ended, 11 differential), range code, display format.
  WORD mode_[16] = {}, range_[16] = {}, format_[16] = {};
};

}  // namespace qv2
