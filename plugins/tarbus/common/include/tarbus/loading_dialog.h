// The modal dialog that shows while a module's driver loads (template 4002, "Loading
// MDD..."), or any other dialog of that kind ("Processing Query"), run on a worker thread
// of its own while the UI thread works, and ended by the UI thread when the work is done.
//
// Ending is a handshake, so that an end asked before the worker has made the dialog's
// window is not lost: the UI thread marks the end as asked; the dialog ends itself as soon
// as it finds the mark while initialising; a dialog that is up is told to end; then the UI
// thread waits until the worker has left DoModal.
//
// A progress dialog with an "Abort" button (IDCANCEL) reports it through `aborted`: the flag
// is set as the button ends the dialog, and by the worker when DoModal gives anything but
// 1, so the UI thread sees it at its next check; the UI thread then ends nothing.
#pragma once

#include <afxwin.h>

#include <atomic>
#include <mutex>

#include "tarbus/frame_ids.h"

class CModuleInfo;

class CLoadingDialog : public CDialog {
 public:
  explicit CLoadingDialog(UINT templateId = IDD_LOADING_MDD, CWnd* parent = nullptr);

  // Asks the dialog to end: at once when its window is up, else when it initialises.
  void AskEnd();
  // The worker has left DoModal (the user ended the dialog, or it was told to).
  bool Ended();
  // Called by the worker once DoModal returned.
  void NoteEnded(INT_PTR result);

  std::atomic<bool>* aborted = nullptr;

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg LRESULT OnEndAsked(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  std::mutex mutex_;
  bool endAsked_ = false;
  bool ended_ = false;
  HWND window_ = nullptr;  // set once the window is up, until it has gone
};

// The worker's procedure: the dialog's DoModal; 0 when its modal loop ended.
UINT AFX_CDECL LoadingDlgThreadProc(LPVOID dialog);

// Starts the worker that shows `dialog` modally (normal priority, default stack); its
// thread object is kept for EndLoadingDialog. Null when the thread could not start.
CWinThread* BeginLoadingDialog(CLoadingDialog* dialog);
// From the thread that began it: waits 500 ms, ends the dialog, waits 100 ms and until the
// worker has left DoModal, then frees the thread object; a dialog the user already ended
// is only waited for. The dialog object stays the caller's.
void EndLoadingDialog(CLoadingDialog* dialog, CWinThread* worker);

namespace tarbus {
// A page's start: under the page's wait cursor, the module's driver loaded with the
// "Loading MDD..." dialog (LoadMdd); a failure is shown with the driver's box. True when
// it loaded.
bool LoadDriver(CCmdTarget* page, CModuleInfo* context);
}  // namespace tarbus
