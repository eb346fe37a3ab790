/*
 * Lets the user choose the report's contents and then watches over the worker that writes it.
 * Accepting the options opens the report file in the shared RunState, so the worker receives it
 * open. The progress dialog resumes the suspended worker once its own window exists. Stopping
 * merely sets CancelRequested; the dialog stays up until the worker answers with WM_HELPDESK_DONE,
 * whose handler waits for the thread and frees it.
 */
#include "helpdesk_dialogs.h"

#include <commdlg.h>

#include "helpdesk_ids.h"
#include "helpdesk_state.h"
#include "krt1.h"

// ---------------------------------------------------------------- options

BEGIN_MESSAGE_MAP(CHelpdeskOptionsDialog, CDialog)
ON_BN_CLICKED(IDC_HELPDESK_LIBRARIES, OnLibrariesClicked)
ON_BN_CLICKED(IDC_HELPDESK_BROWSE, OnBrowse)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CHelpdeskOptionsDialog::CHelpdeskOptionsDialog() : CDialog(IDD_HELPDESK_OPTIONS, nullptr) {}

void CHelpdeskOptionsDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_HELPDESK_FILE_NAME, m_fileName);
  DDX_Check(pDX, IDC_HELPDESK_SYSTEM, m_system);
  DDX_Check(pDX, IDC_HELPDESK_LIBRARIES, m_libraries);
  DDX_Check(pDX, IDC_HELPDESK_REGISTRY, m_registry);
  DDX_Check(pDX, IDC_HELPDESK_ZIP, m_zip);
  DDX_Check(pDX, IDC_HELPDESK_BOARDS, m_boards);
  DDX_Check(pDX, IDC_HELPDESK_NETWORK, m_network);
}

BOOL CHelpdeskOptionsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_HELPDESK_INSTRUCTION,
                 "Please select the information you want to add to the helpdesk file and click 'create'. Please send "
                 "the created file to QUORVA.");
  GetDlgItem(IDC_HELPDESK_NETWORK)->EnableWindow(FALSE);
  // Set after the base call, which fills the controls from the still empty members. The time is
  // written with dashes because a Windows file name cannot hold colons.
  SetDlgItemText(IDC_HELPDESK_FILE_NAME, "HelpdeskFile_" + CTime::GetCurrentTime().Format("%Y-%m-%d_%H-%M-%S"));
  return TRUE;
}

void CHelpdeskOptionsDialog::OnLibrariesClicked() {
  GetDlgItem(IDC_HELPDESK_NETWORK)->EnableWindow(IsDlgButtonChecked(IDC_HELPDESK_LIBRARIES) == BST_CHECKED);
}

void CHelpdeskOptionsDialog::OnBrowse() {
  // Fetches the ticks first; otherwise the UpdateData(FALSE) at the end would put the old member
  // values back over them.
  UpdateData(TRUE);
  char name[MAX_PATH] = "*.txt";
  // Pairs of text and pattern; the written zero and the literal's own zero together end the list.
  static const char kFilter[] = "QUORVA Helpdesk Files (*.txt) \0*.txt\0";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = "Select QUORVA Helpdesk File ...";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameA(&ofn)) m_fileName = name;
  UpdateData(FALSE);
}

void CHelpdeskOptionsDialog::OnHelp() { ShowHelpFile("krt32.chm", "krt32_help_helpdeskfile.htm", 0); }

void CHelpdeskOptionsDialog::OnOK() {
  UpdateData(TRUE);
  if (m_fileName.Find('.') < 0) m_fileName += ".txt";
  CFileException error;
  // modeCreate empties an existing file. On failure the dialog stays open, so another name can be
  // tried.
  if (!helpdesk::Run().reportFile.Open(m_fileName, CFile::modeCreate | CFile::modeWrite | CFile::typeText, &error)) {
    char text[1024] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error.m_lOsError), 0,
                   text, sizeof text, nullptr);
    AfxMessageBox("Unable to open file!\nError: " + CString(text), MB_ICONSTOP);
    return;
  }
  // The full path, so that later deleting and packing do not depend on the current directory,
  // whose drive the file search changes.
  helpdesk::Run().reportPath = helpdesk::Run().reportFile.GetFilePath();
  // "Check also network drives" counts only with "Libraries and drivers".
  if (!GetDlgItem(IDC_HELPDESK_NETWORK)->IsWindowEnabled()) {
    CheckDlgButton(IDC_HELPDESK_NETWORK, BST_UNCHECKED);
    m_network = FALSE;
  }
  UpdateData(FALSE);
  EndDialog(IDOK);
}

// ---------------------------------------------------------------- progress

BEGIN_MESSAGE_MAP(CHelpdeskProgressDialog, CDialog)
ON_BN_CLICKED(IDC_HELPDESK_STOP, OnStop)
ON_WM_CLOSE()
ON_MESSAGE(WM_HELPDESK_DONE, OnHelpdeskDone)
END_MESSAGE_MAP()

CHelpdeskProgressDialog::CHelpdeskProgressDialog() : CDialog(IDD_HELPDESK_PROGRESS, nullptr) {}

BOOL CHelpdeskProgressDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stop = 0;
  // Set before the worker is resumed, as the worker reports its steps from the start and reads
  // this dialog's window handle.
  helpdesk::StatusWindow = m_hWnd;
  helpdesk::Run().worker->ResumeThread();
  return TRUE;
}

void CHelpdeskProgressDialog::OnStop() {
  m_stop = 1;
  SetWindowText("Cancel Helpdesk File");
  SetDlgItemText(IDC_HELPDESK_WAIT_TEXT, "Canceling helpdesk file creation.\nPlease wait ...");
  SetDlgItemText(IDC_HELPDESK_STATUS, "Helpdesk file creation is beeing aborted ...");
  helpdesk::CancelRequested = 1;
}

void CHelpdeskProgressDialog::OnClose() { OnStop(); }

void CHelpdeskProgressDialog::OnCancel() { OnStop(); }

LRESULT CHelpdeskProgressDialog::OnHelpdeskDone(WPARAM wParam, LPARAM) {
  helpdesk::RunState& run = helpdesk::Run();
  // The worker has posted its last message; what it still sends on its way out is served.
  HANDLE thread = run.worker->m_hThread;
  // WAIT_OBJECT_0 + 1 means a sent message is waiting, WAIT_OBJECT_0 that the thread has ended.
  // The peek delivers sent messages without removing posted ones; without it a worker inside
  // SendMessage and this wait would block each other.
  while (::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  // Nonzero after a cancellation as well as after a failed ZIP, so both show the same message.
  if (wParam != 0) {
    AfxMessageBox("Helpdesk File was not created correctly!", MB_ICONSTOP);
  } else {
    CString text;
    text.Format("The helpdesk file was successfully created at:\n%s", run.reportPath.GetString());
    AfxMessageBox(text, MB_ICONINFORMATION);
  }
  // Allowed only after the wait above, since the object does not delete itself.
  delete run.worker;
  run.worker = nullptr;
  helpdesk::StatusWindow = nullptr;
  EndDialog(IDOK);
  return 0;
}
