// a_helpdesk: its application object and its export.
#include <afxwin.h>

#include "a_helpdesk.h"
#include "helpdesk_dialogs.h"
#include "helpdesk_state.h"

namespace {

CWinApp theApp("a_helpdesk");

}  // namespace

KRT_API DWORD WINAPI MakeHelpdeskFile() {
  // Makes MFC use this module's state, and so its application object and dialogs, instead of the
  // caller's.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  helpdesk::RunState& run = helpdesk::Run();
  CHelpdeskOptionsDialog options;
  if (options.DoModal() != IDOK) return 0;
  run.reportName = options.m_fileName;
  // Starts suspended because run.options and run.progress are filled in further down; the progress
  // dialog resumes it.
  run.worker = AfxBeginThread(&helpdesk::HelpdeskThread, &run.options, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!run.worker) {
    // The options dialog's OnOK has already opened the report file.
    run.reportFile.Close();
    return 0;
  }
  // Keeps the thread object alive after the thread ends: OnHelpdeskDone still waits on its handle
  // and then deletes it.
  run.worker->m_bAutoDelete = FALSE;
  auto* progress = new CHelpdeskProgressDialog;
  progress->m_reportName = run.reportName;
  DWORD word = 0;
  if (options.m_libraries == 1) word |= kHelpdeskLibraries;
  if (options.m_system == 1) word |= kHelpdeskSystem;
  if (options.m_registry == 1) word |= kHelpdeskRegistry;
  if (options.m_boards == 1) word |= kHelpdeskBoards;
  if (options.m_zip == 1) word |= kHelpdeskZip;
  if (options.m_network == 1) word |= kHelpdeskNetworkDrives;
  run.options = word;
  run.progress = progress;
  progress->DoModal();
  run.progress = nullptr;
  delete progress;
  return 0;
}
