// The flash page's status dialog: runs its worker and shows how it ended.
#include "flash_status.h"

#include "flash_resource.h"
#include "user/cc_progress.h"

// The worker must be handed over suspended: OnInitDialog resumes it, a stop by the user only
// raises stopRequested, and Finish posts kDone, on which OnDone waits for the thread, reports and
// closes.
BEGIN_MESSAGE_MAP(CDialogFlashStatus, CDialog)
  ON_BN_CLICKED(IDOK, OnStop)
  ON_WM_SYSCOMMAND()
  ON_MESSAGE(CDialogFlashStatus::kDone, OnDone)
END_MESSAGE_MAP()

CDialogFlashStatus::CDialogFlashStatus(CWnd* parent) : CDialog(IDD_FLASH_STATUS, parent) {}

CDialogFlashStatus::~CDialogFlashStatus() = default;

HWND CDialogFlashStatus::Control(int id) const { return ::GetDlgItem(m_hWnd, id); }

void CDialogFlashStatus::SetStatus(const char* text) {
  ::SendMessageA(Control(IDC_FLASH_STATUS_TEXT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void CDialogFlashStatus::StepProgress() { ::SendMessageA(Control(IDC_FLASH_STATUS_PROGRESS), PBM_STEPIT, 0, 0); }

void CDialogFlashStatus::SetProgressRange(WORD upper) {
  ::SendMessageA(Control(IDC_FLASH_STATUS_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, upper));
}

void CDialogFlashStatus::SetProgressPos(int position) {
  ::SendMessageA(Control(IDC_FLASH_STATUS_PROGRESS), PBM_SETPOS, WPARAM(position), 0);
}

// Posted, not sent: OnDone waits for the worker thread to end, so a worker blocked in a send of
// kDone would never get there. Result 0 means success, 2 shows errorText, other values the general
// failure text.
void CDialogFlashStatus::Finish(DWORD result) { ::PostMessageA(m_hWnd, kDone, WPARAM(result), 0); }

BOOL CDialogFlashStatus::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(title);
  ::SendMessageA(Control(IDC_FLASH_STATUS_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, WORD(stepCount)));
  ::SendMessageA(Control(IDC_FLASH_STATUS_PROGRESS), PBM_SETSTEP, 1, 0);
  // Cleared before the worker resumes, so a stop left from an earlier run cannot end this one.
  stopRequested = 0;
  watching = true;
  if (worker) {
    // Otherwise MFC would delete the thread object when the thread ends, while OnDone still needs
    // its handle and deletes it itself.
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
  }
  if (!showStop) {
    ::ShowWindow(Control(IDOK), SW_HIDE);
    ::EnableWindow(Control(IDOK), FALSE);
  }
  return TRUE;
}

// Stop asks the worker to end between its steps; the dialog closes when the worker is done.
void CDialogFlashStatus::RequestStop() {
  SetWindowText("Please wait ...");
  stopRequested = 1;
}

// None of these handlers calls the base class, which would close the dialog while the worker still
// runs.
void CDialogFlashStatus::OnStop() { RequestStop(); }
void CDialogFlashStatus::OnOK() { RequestStop(); }
void CDialogFlashStatus::OnCancel() { RequestStop(); }

void CDialogFlashStatus::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits of the command id internally, so they are masked off before
  // comparing.
  if ((id & 0xFFF0) == SC_CLOSE) {
    RequestStop();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

LRESULT CDialogFlashStatus::OnDone(WPARAM result, LPARAM) {
  // The worker's end may still need this thread (a message it sends while it winds up):
  // the wait serves incoming sends.
  if (worker) {
    HANDLE thread = worker->m_hThread;
    // WAIT_OBJECT_0 + 1 means a sent message is pending; the peek delivers it without removing
    // posted ones. The loop ends once the thread handle is signalled.
    while (::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
  if (result == 0)
    AfxMessageBox("Process was finished successfully!", MB_ICONINFORMATION | MB_OK);
  else if (result == 2)
    AfxMessageBox(errorText, MB_ICONSTOP | MB_OK);
  else
    AfxMessageBox("Process was not finished correctly!", MB_ICONINFORMATION | MB_OK);
  delete worker;
  worker = nullptr;
  EndDialog(IDOK);
  return 0;
}
