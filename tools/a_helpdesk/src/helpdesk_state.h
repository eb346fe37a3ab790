// The state of the one support-report run: the report file, the name as entered, the
// options word, the worker and the progress dialog, and the cancel flag that the UI
// thread sets and the worker tests between steps and at every folder it searches.
#pragma once

#include <afxwin.h>

#include <atomic>

// HelpdeskOptions: the sections and steps of a run.
enum HelpdeskOption : DWORD {
  kHelpdeskSystem = 0x01,
  kHelpdeskLibraries = 0x02,
  kHelpdeskRegistry = 0x04,
  kHelpdeskZip = 0x08,
  kHelpdeskBoards = 0x10,
  kHelpdeskNetworkDrives = 0x20,
};

// Posted by the worker to the progress dialog: wParam 0 the file was created, 1 not.
constexpr UINT WM_HELPDESK_DONE = WM_USER + 5;

class CHelpdeskProgressDialog;

namespace helpdesk {

struct RunState {
  CStdioFile reportFile;
  CString reportName;
  CString reportPath;  // the full path, as the open file reported it
  DWORD options = 0;
  CWinThread* worker = nullptr;
  CHelpdeskProgressDialog* progress = nullptr;
};
RunState& Run();

extern std::atomic<DWORD> CancelRequested;

// The progress dialog while it is up (null otherwise), whose status edit shows each step.
extern std::atomic<HWND> StatusWindow;
// Shows a step in the progress dialog's status edit (a message sent to the dialog's
// thread); nothing while no dialog is up.
void SetStatus(const CString& text);

// The worker: writes the report, packs it when asked, posts WM_HELPDESK_DONE once.
UINT AFX_CDECL HelpdeskThread(LPVOID options);

// An export of an outside library, bound by name at each use (the library stays loaded);
// null when the library or the export is missing.
template <class Fn>
Fn Bind(const char* library, const char* name) {
  HMODULE module = ::LoadLibraryA(library);
  return module ? reinterpret_cast<Fn>(::GetProcAddress(module, name)) : nullptr;
}

// The archive's path for a report's full path: the file name's extension replaced by
// ".zip" (appended when the name has none).
CString ArchivePath(const CString& reportPath);

}  // namespace helpdesk
