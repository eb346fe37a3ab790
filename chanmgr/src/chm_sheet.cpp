/*
 * Runs the channel manager's main window, a property sheet whose three pages work on one shared
 * CChmModel, and handles loading and saving of its configuration. ChmShowConfig picks the page
 * order, shows the sheet and reads the configuration again unless it was closed with OK. The File
 * page copies its edit fields into the model through StoreEdits, which has to run before a save or
 * a change of configuration so that typed text is not lost. Reading a configuration closes the
 * open channels first.
 */
#include "chm_sheet.h"

#include "chf_file.h"
#include "chm_channel.h"
#include "chm_dialogs.h"
#include "chm_insfile.h"
#include "chm_paths.h"

namespace {

// Pairs of description and pattern separated by "|"; the doubled bar ends the list.
constexpr char kFilter[] = "Quorva Channel File (*.chf)|*.chf||";

// Makes the installation's chf folder the current folder while it lives (the current
// folder stays where the folder is missing) and restores the one before.
class InChfFolder {
 public:
  InChfFolder() {
    const DWORD n = ::GetCurrentDirectoryA(sizeof previous_, previous_);
    // A result as large as the buffer means the path did not fit. The empty string then tells the
    // destructor to restore nothing.
    if (n == 0 || n >= sizeof previous_) previous_[0] = '\0';
    ::SetCurrentDirectoryA(ChmGetPath(kChmPathConfig, kChmPathSettings) + "chf");
  }
  ~InChfFolder() {
    if (previous_[0]) ::SetCurrentDirectoryA(previous_);
  }
  InChfFolder(const InChfFolder&) = delete;
  InChfFolder& operator=(const InChfFolder&) = delete;

 private:
  char previous_[MAX_PATH];
};

// Re-reads a configuration: the open channels are closed first.
int ReadConfig(CChmModel& model, const CString& name) {
  // Has to come first, while the model still lists the channels that are open.
  ChmCloseAllChannels(model);
  return ChmReadConfig(model, name);
}

// Valid only for pages that a CSheetView hosts, since the cast is unchecked.
CSheetView* SheetOf(CWnd* page) { return static_cast<CSheetView*>(page->GetParent()); }

}  // namespace

// Replaces the extension or adds one. Only a dot after the first character of the file name
// counts: "plant.txt" gives "plant.chf", and "C:\a.b\plant" gives "C:\a.b\plant.chf" because its
// dot belongs to the folder.
CString ChmChfName(const CString& chosen) {
  const int nameStart = chosen.ReverseFind('\\') + 1;
  const int dot = chosen.ReverseFind('.');
  CString name = chosen;
  if (dot > nameStart) name = chosen.Left(dot);
  return name + ".chf";
}

void ChmCloseAllChannels(CChmModel& model) {
  for (INT_PTR i = 0; i < model.m_channels.GetSize(); ++i) {
    CHM_CHANNEL_INFO& channel = model.m_channels.ElementAt(i);
    if (channel.status == CHM_STATUS_OPEN) ChmCloseChannel(model, channel);
  }
}

// Returns FALSE both for a cancelled dialog and for a failed write; chosen, which may be null,
// tells the two apart.
BOOL ChmSaveAs(CChmModel& model, BOOL* chosen) {
  InChfFolder folder;
  CFileDialog dialog(FALSE, nullptr, "*.chf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
  const BOOL ok = dialog.DoModal() == IDOK;
  if (chosen) *chosen = ok;
  if (!ok) return FALSE;
  const CString name = ChmChfName(dialog.GetPathName());
  // A configuration keeps its name when it could not be saved under the new one.
  if (ChmWriteConfig(model, name) != 0) return FALSE;
  model.m_configName = name;
  return TRUE;
}

CString ChmSheetCaption(const CString& configName) { return "Quorva Channel Manager [" + configName + "]"; }

// ---------------------------------------------------------------- File page

BEGIN_MESSAGE_MAP(CPageFile, CPropertyPage)
ON_EN_KILLFOCUS(IDC_FILE_USER, OnUserLeft)
ON_EN_KILLFOCUS(IDC_FILE_DESCRIPTION, OnDescriptionLeft)
ON_BN_CLICKED(IDC_FILE_NEW, OnNew)
ON_BN_CLICKED(IDC_FILE_OPEN, OnOpen)
ON_BN_CLICKED(IDC_FILE_SAVE, OnSave)
ON_BN_CLICKED(IDC_FILE_SAVE_AS, OnSaveAs)
ON_BN_CLICKED(IDC_FILE_CREATE_INS, OnCreateInsFile)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPageFile::CPageFile(CChmModel& model) : CPropertyPage(IDD), m_model(model) {}

void CPageFile::ShowFields() {
  SetDlgItemText(IDC_FILE_CONFIG_NAME, m_model.m_configName);
  SetDlgItemText(IDC_FILE_DATE, m_model.m_date);
  SetDlgItemText(IDC_FILE_USER, m_model.m_user);
  SetDlgItemText(IDC_FILE_DESCRIPTION, m_model.m_description);
}

void CPageFile::UpdateCaption() { SheetOf(this)->SetTitle(ChmSheetCaption(m_model.m_configName)); }

BOOL CPageFile::OnSetActive() {
  ShowFields();
  return CPropertyPage::OnSetActive();
}

BOOL CPageFile::OnKillActive() {
  StoreEdits();
  return CPropertyPage::OnKillActive();
}

void CPageFile::StoreEdits() {
  // A page's window is created when the page is first shown. If the sheet opened on another page
  // there are no fields yet, and the model's texts must stay as they are.
  if (!m_hWnd) return;
  OnUserLeft();
  OnDescriptionLeft();
}

void CPageFile::OnUserLeft() { GetDlgItemText(IDC_FILE_USER, m_model.m_user); }

void CPageFile::OnDescriptionLeft() {
  CString text;
  GetDlgItemText(IDC_FILE_DESCRIPTION, text);
  // Keeps the description on one line. Each character is replaced separately, so a line break (CR
  // and LF) becomes two spaces.
  text.Replace('\n', ' ');
  text.Replace('\r', ' ');
  m_model.m_description = text;
}

// Either answer lets the caller carry on; No means the changes are dropped by the read that
// follows.
void CPageFile::AskToSave() {
  if (!m_model.m_modified) return;
  if (AfxMessageBox("This configuration has been changed.\r\nDo you want to save changes?",
                    MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
    OnSave();
}

void CPageFile::OnNew() {
  StoreEdits();
  AskToSave();
  ReadConfig(m_model, "");
  UpdateCaption();
  ShowFields();
}

void CPageFile::OnOpen() {
  StoreEdits();
  AskToSave();
  CString chosen;
  {
    // The block ends the folder's lifetime before the file is read, so the former current folder
    // is back by then. The chosen name is a full path and does not depend on it.
    InChfFolder folder;
    CFileDialog dialog(TRUE, nullptr, "*.chf", OFN_HIDEREADONLY, kFilter);
    if (dialog.DoModal() != IDOK) return;
    chosen = dialog.GetPathName();
  }
  ReadConfig(m_model, chosen);
  UpdateCaption();
  ShowFields();
}

void CPageFile::OnSave() {
  StoreEdits();
  // A configuration without a name has no file yet, so the user is asked for one.
  if (m_model.m_configName.IsEmpty())
    OnSaveAs();
  else
    ChmWriteConfig(m_model, m_model.m_configName);
  ShowFields();
}

void CPageFile::OnSaveAs() {
  StoreEdits();
  ChmSaveAs(m_model);
  UpdateCaption();
  ShowFields();
}

void CPageFile::OnCreateInsFile() {
  StoreEdits();
  if (m_model.m_configName.IsEmpty()) {
    AfxMessageBox("No configuration loaded!", MB_ICONSTOP);
    return;
  }
  CInsFileDialog dialog(m_model.m_configName, this);
  if (dialog.DoModal() == IDOK) ChmCreateInsFile(m_model, dialog.m_fileName, dialog.m_task);
  ShowFields();
}

void CPageFile::OnHelp() { ChmShowHelp("maindlg_file.htm"); }

// ---------------------------------------------------------------- the sheet

CSheetView::CSheetView(CChmModel& model, LPCSTR caption)
    : CPropertySheet(caption, nullptr, 0),
      m_pageFile(model),
      m_pageModview(model),
      m_pageChaview(model),
      m_model(model) {}

BOOL CSheetView::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDOK) {
    m_pageFile.StoreEdits();
    BOOL saved = FALSE;
    if (!m_model.m_configName.IsEmpty()) {
      saved = ChmWriteConfig(m_model, m_model.m_configName) == 0;
    } else {
      // A cancelled save dialog closes the sheet with the configuration kept unsaved.
      BOOL chosen = FALSE;
      saved = ChmSaveAs(m_model, &chosen) || !chosen;
    }
    // Returning TRUE marks the command as handled, so the sheet does not see OK and stays open
    // after a failed write.
    if (!saved) return TRUE;
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

int ChmShowConfig(CChmModel& model, int mode) {
  CSheetView sheet(model, ChmSheetCaption(model.m_configName));
  CPropertyPage* file = &sheet.m_pageFile;
  CPropertyPage* modview = &sheet.m_pageModview;
  CPropertyPage* chaview = &sheet.m_pageChaview;
  CPropertyPage* order[3] = {file, modview, chaview};
  // The first page added is the one shown first: 16 starts with the module view, 32 with the
  // channel view, any other mode with the File page.
  if (mode == 16) {
    order[0] = modview, order[1] = chaview, order[2] = file;
  } else if (mode == 32) {
    order[0] = chaview, order[1] = modview, order[2] = file;
  }
  for (CPropertyPage* page : order) sheet.AddPage(page);
  // Makes both views fill themselves from the model when they are first shown.
  model.m_refreshList = model.m_refreshTree = 1;
  // Leaving without OK discards the edits by reading the configuration again under its current
  // name, which also closes the open channels.
  if (sheet.DoModal() != IDOK) ReadConfig(model, model.m_configName);
  return 0;
}
