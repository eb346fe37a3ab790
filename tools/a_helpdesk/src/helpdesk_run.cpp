// The run's state and the worker that writes the report and packs it.
#include <afxwin.h>

#include "helpdesk_dialogs.h"
#include "helpdesk_ids.h"
#include "helpdesk_sections.h"
#include "helpdesk_state.h"

namespace helpdesk {

// One state, built at the first call and shared by the dialogs' thread and the worker.
RunState& Run() {
  static RunState state;
  return state;
}

CString ArchivePath(const CString& reportPath) {
  // The extension of the file name only: a dot in a folder's name is no extension.
  int sep = reportPath.ReverseFind('\\');
  // "C:\a.b\report" has its last dot at 4 and its last backslash at 6, so it becomes
  // "C:\a.b\report.zip"; "C:\a.b\report.txt" gives the same.
  int dot = reportPath.ReverseFind('.');
  return (dot > sep ? reportPath.Left(dot) : reportPath) + ".zip";
}

UINT AFX_CDECL HelpdeskThread(LPVOID param) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const DWORD options = *static_cast<DWORD*>(param);
  RunState& run = Run();
  // Clears a stop left over from an earlier run.
  CancelRequested = 0;
  HWND dialog = run.progress ? run.progress->m_hWnd : nullptr;
  const CString path = run.reportPath;
  // Posted, not sent: the handler waits for this thread to end, so the thread must not wait for
  // the handler.
  auto done = [&](WPARAM failed) { ::PostMessageA(dialog, WM_HELPDESK_DONE, failed, 0); };
  auto cancelled = [&] {
    if (!CancelRequested) return false;
    // Windows does not delete a file that is still open here, so closing comes first.
    run.reportFile.Close();
    ::DeleteFileA(path);
    done(1);
    return true;
  };
  WriteHeader(run.reportFile, CTime::GetCurrentTime());
  if (cancelled()) return 1;
  if (options & kHelpdeskBoards) WriteBoardSection(run.reportFile);
  if (cancelled()) return 1;
  if (options & kHelpdeskSystem) WriteSystemSection(run.reportFile);
  if (cancelled()) return 1;
  if (options & kHelpdeskLibraries) WriteFileVersionSection(run.reportFile, options);
  if (cancelled()) return 1;
  if (options & kHelpdeskRegistry) WriteRegistrySection(run.reportFile);
  if (cancelled()) return 1;
  WriteEndLines(run.reportFile, CTime::GetCurrentTime());
  if (cancelled()) return 1;
  // Brings the buffered text to disk before the file is packed.
  run.reportFile.Close();
  if (options & kHelpdeskZip) {
    const CString archive = ArchivePath(path);
    auto zipFile = Bind<DWORD(WINAPI*)(const char*, const char*, DWORD)>("zip32.dll", "ZipFile");
    if (!zipFile || zipFile(archive, path, 2) != 0) {
      AfxMessageBox("Error creating zip file!", MB_ICONSTOP);
      done(1);
      return 1;
    }
  }
  // The file is closed by now, so this check does without cancelled(), which would close it again.
  if (CancelRequested) {
    ::DeleteFileA(path);
    done(1);
    return 1;
  }
  done(0);
  return 0;
}

}  // namespace helpdesk

