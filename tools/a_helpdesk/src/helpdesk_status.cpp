// The cancel flag and the status line, shared by the worker and the progress dialog.
#include <windows.h>

#include "helpdesk_ids.h"
#include "helpdesk_state.h"

namespace helpdesk {

std::atomic<DWORD> CancelRequested{0};
std::atomic<HWND> StatusWindow{nullptr};

void SetStatus(const CString& text) {
  if (HWND window = StatusWindow.load()) ::SetDlgItemTextA(window, IDC_HELPDESK_STATUS, text);
}

}  // namespace helpdesk
