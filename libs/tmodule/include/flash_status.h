// The modal "Status" dialog behind which the flash page's workers run: a status text, a
// progress bar and Stop. The worker reports through it from its own thread and ends by
// posting kDone with its result (0 success, 1 failed or stopped, 2 failed with errorText).
#pragma once

#include <afxwin.h>

#include <atomic>

#include "win32/types.h"

class CDialogFlashStatus : public CDialog {
 public:
  static constexpr UINT kDone = WM_USER + 5;

  CDialogFlashStatus(CWnd* parent = nullptr);
  ~CDialogFlashStatus() override;

  // Called by the worker, on its thread: each sends its message to the control and
  // returns once the dialog's thread has handled it.
  void SetStatus(const char* text);
  void StepProgress();
  void SetProgressRange(WORD upper);
  void SetProgressPos(int position);
  void Finish(DWORD result);

  CWinThread* worker = nullptr;
  // Written by the dialog's thread, read by the worker between its steps.
  std::atomic<DWORD> stopRequested{0};
  // Set before the dialog resumes its worker: a worker resumed without it (the dialog
  // never came up) returns before it touches the flash.
  std::atomic<bool> watching{false};
  DWORD stepCount = 0;
  CString title;
  CString errorText;
  DWORD showStop = 1;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnStop();
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg LRESULT OnDone(WPARAM result, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void RequestStop();
  HWND Control(int id) const;
  bool closing_ = false;
};
