// The loading dialog, its worker and the end handshake.
#include "tarbus/loading_dialog.h"

#include "module_info.h"

namespace {

// Tells a dialog that is up to end itself on its own thread.
constexpr UINT kEndAsked = WM_APP + 0x4D0;

}  // namespace

BEGIN_MESSAGE_MAP(CLoadingDialog, CDialog)
ON_MESSAGE(kEndAsked, OnEndAsked)
END_MESSAGE_MAP()

CLoadingDialog::CLoadingDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

// Whichever side takes the lock second sees what the other left: with the window up the request is
// posted, before that the flag makes OnInitDialog end the dialog.
void CLoadingDialog::AskEnd() {
  HWND window;
  {
    std::lock_guard lock(mutex_);
    endAsked_ = true;
    window = window_;
  }
  if (window) ::PostMessageA(window, kEndAsked, 0, 0);
}

BOOL CLoadingDialog::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  std::lock_guard lock(mutex_);
  if (endAsked_) {
    EndDialog(1);
  } else {
    window_ = m_hWnd;
  }
  return result;
}

void CLoadingDialog::OnCancel() {
  if (aborted) aborted->store(true);
  CDialog::OnCancel();
}

bool CLoadingDialog::Ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

// A requested end gives 1; a cancel (2) or a failed creation (-1) sets the abort flag. Clearing
// the window keeps a late AskEnd from posting to a dead handle.
void CLoadingDialog::NoteEnded(INT_PTR result) {
  if (result != 1 && aborted) aborted->store(true);
  std::lock_guard lock(mutex_);
  ended_ = true;
  window_ = nullptr;
}

LRESULT CLoadingDialog::OnEndAsked(WPARAM, LPARAM) {
  EndDialog(1);
  return 0;
}

UINT AFX_CDECL LoadingDlgThreadProc(LPVOID dialog) {
  auto* d = static_cast<CLoadingDialog*>(dialog);
  d->NoteEnded(d->DoModal());
  return 0;
}

CWinThread* BeginLoadingDialog(CLoadingDialog* dialog) {
  // Created suspended so that auto-delete is off before the thread can end and free its own
  // object.
  CWinThread* worker = AfxBeginThread(&LoadingDlgThreadProc, dialog, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!worker) return nullptr;
  worker->m_bAutoDelete = FALSE;  // kept until the UI thread has waited for it
  worker->ResumeThread();
  return worker;
}

void EndLoadingDialog(CLoadingDialog* dialog, CWinThread* worker) {
  if (!dialog->Ended()) {
    ::Sleep(500);
    dialog->AskEnd();
    ::Sleep(100);
  }
  if (!worker) return;
  // Messages sent to this thread's windows meanwhile are served; posted ones wait.
  HANDLE thread = worker->m_hThread;
  for (;;) {
    // A plain wait could deadlock, as the dialog's thread may send a message to a window of this
    // thread and block until it is served. WAIT_OBJECT_0 means that the thread has ended, one more
    // that a sent message is waiting.
    DWORD woke = ::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
    if (woke != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  delete worker;
}

namespace tarbus {

// LoadMdd takes over the dialog: its DialogScope deletes it and clears the pointer on every path,
// so nothing is freed here.
bool LoadDriver(CCmdTarget* page, CModuleInfo* context) {
  page->BeginWaitCursor();
  context->loadingDialog = new CLoadingDialog;
  const int loaded = context->LoadMdd();
  page->EndWaitCursor();
  if (loaded) context->ShowError(WORD(loaded));
  return loaded == 0;
}

}  // namespace tarbus
