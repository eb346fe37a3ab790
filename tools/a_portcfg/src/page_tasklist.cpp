// The Tasklist page: the interface's board-side programs, their folder, whether they run on
// the board, and the program subkeys and INS file that install them.
#include <windows.h>

#include <cstring>
#include <string>

#include "path_dialog.h"
#include "port_registry.h"
#include "portcfg_pages.h"
#include "qvxw32.h"
#include "win32/crt.h"
#include "win32/format.h"

namespace portcfg {

namespace {

constexpr const char* kTitle = "Quorva communication";
constexpr const char* kFolderValue = "SERLOOPPATH";
constexpr uint32_t kSerLoopVersion = 0x4231;  // the characters 1 and B: version 1.B

// The five rows: name text, task text, presence box.
constexpr int kSerLoopName = 1002, kSerLoopTask = 1001, kSerLoopPresent = 1032;
constexpr int kTickGenName = 1010, kTickGenTask = 1009, kTickGenPresent = 1033;
constexpr int kSvcReqName = 1003, kSvcReqTask = 1004, kSvcReqPresent = 1034;
constexpr int kP0500Name = 1014, kP0500Task = 1013, kP0500Present = 1035;
constexpr int kP0520Name = 1012, kP0520Task = 1011, kP0520Present = 1036;
constexpr int kInterrupt = 1020, kFolder = 1016, kBrowse = 1000;

std::string ReadFolderSetting() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kComConfKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char value[260] = "";
  // Leaves the last byte of the zeroed buffer unused, so a value stored without a terminator still
  // ends.
  DWORD type = 0, size = sizeof value - 1;
  const bool ok = ::RegQueryValueExA(key, kFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_SZ;
  ::RegCloseKey(key);
  // A stored text is taken even if it is empty; the current directory serves only when the value
  // is absent, unreadable or of another type.
  if (ok) return std::string(value, strnlen(value, sizeof value));
  char current[MAX_PATH] = "";
  ::GetCurrentDirectoryA(sizeof current, current);
  return current;
}

void WriteFolderSetting(const std::string& folder) {
  HKEY key = nullptr;
  // Creates the key if it does not exist yet. If that fails, the function returns without a
  // message and the stored folder stays as it was. The length written includes the terminator, as
  // REG_SZ expects.
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kComConfKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  ::RegSetValueExA(key, kFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD(folder.size() + 1));
  ::RegCloseKey(key);
}

bool EqualNoCase(const char* a, const char* b) { return _stricmp(a, b) == 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CPPageZOXCom, CPropertyPage)
ON_BN_CLICKED(kBrowse, OnBrowse)
ON_EN_CHANGE(kFolder, OnFolderChange)
ON_EN_KILLFOCUS(kFolder, OnFolderKillFocus)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPPageZOXCom::CPPageZOXCom(PortInterface& ifc)
    : CPropertyPage(IDD_PAGE_TASKLIST), m_ifc(ifc), m_tasks(DefaultTaskList(ifc)) {
  // Runs before the page has a window, so the record's program name and task number are settled
  // even if the page is not shown. A version message then has no owner window.
  CheckCommTasks();
}

BOOL CPPageZOXCom::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_folder = ReadFolderSetting();
  // Any other version is raised or lowered to 1 and counts as a change, which lets the Driver page
  // offer installation for a device the driver already knows.
  if (m_ifc.configVersion != 1) {
    m_ifc.configVersion = 1;
    m_ifc.state |= kChanged;
  }
  // Read before ShowTexts, which displays file names, task numbers and the interrupt from this
  // list.
  m_tasks = ReadTaskList(m_ifc);
  ShowTexts();
  return TRUE;
}

void CPPageZOXCom::ShowTexts() {
  if (!m_hWnd) return;
  auto set = [&](int id, const std::string& text) { ::SetDlgItemTextA(m_hWnd, id, text.c_str()); };
  set(kSerLoopName, "SERLOOP.EXE");
  set(kSerLoopTask, w32::Format("0x%03X", unsigned(m_ifc.commTask)));
  set(kTickGenName, "TICKGEN.EXE");
  set(kTickGenTask, "0x031");
  set(kSvcReqName, "SVCREQ.EXE");
  set(kSvcReqTask, "0x030");
  set(kP0500Name, m_tasks.p0500File);
  set(kP0500Task, w32::Format("0x%03X", unsigned(m_tasks.p0500Task)));
  set(kP0520Name, m_tasks.p0520File);
  set(kP0520Task, w32::Format("0x%03X", unsigned(m_tasks.p0520Task)));
  set(kInterrupt, w32::Format("0x%02X", unsigned(m_tasks.interruptNumber)));
  // Setting the text of an edit control sends EN_CHANGE at once, which would run OnFolderChange in
  // the middle of the update. The flag makes that handler return.
  m_settingFolder = true;
  set(kFolder, m_folder);
  m_settingFolder = false;
}

std::string CPPageZOXCom::EditedFolder() const {
  // While the window exists, the edit control holds the current folder; before and after that,
  // m_folder does.
  if (!m_hWnd || !::IsWindow(m_hWnd)) return m_folder;
  HWND edit = ::GetDlgItem(m_hWnd, kFolder);
  // Room for the terminator is added and then cut off again by the returned count: for a text of 6
  // characters the buffer has 7, GetWindowTextA returns 6, and the string ends up with 6.
  std::string text(size_t(::GetWindowTextLengthA(edit)) + 1, '\0');
  text.resize(size_t(::GetWindowTextA(edit, text.data(), int(text.size()))));
  return text;
}

void CPPageZOXCom::ShowPresence(const std::string& folder, bool* all) {
  const struct {
    std::string name;
    int box;
  } rows[] = {{"SERLOOP.EXE", kSerLoopPresent}, {"TICKGEN.EXE", kTickGenPresent}, {"SVCREQ.EXE", kSvcReqPresent},
              {m_tasks.p0500File, kP0500Present}, {m_tasks.p0520File, kP0520Present}};
  bool every = true;
  // The loop goes on after a missing file, because each row's box has to be brought up to date.
  for (const auto& row : rows) {
    const bool present = ProgramFilePresent(folder, row.name);
    every = every && present;
    if (m_hWnd) ::CheckDlgButton(m_hWnd, row.box, present ? BST_CHECKED : BST_UNCHECKED);
  }
  // May be null, as when OnFolderChange wants only the boxes updated.
  if (all) *all = every;
}

bool CPPageZOXCom::RefreshPresence() {
  // The folder gets its final backslash here and is written back to the edit control, so the
  // field, m_folder and the check below agree.
  m_folder = WithFinalBackslash(EditedFolder());
  if (m_hWnd) {
    m_settingFolder = true;
    ::SetDlgItemTextA(m_hWnd, kFolder, m_folder.c_str());
    m_settingFolder = false;
  }
  bool all = false;
  ShowPresence(m_folder, &all);
  return all;
}

// Puts the record in order first, then asks the board. True means that all four programs were
// found and SERLOOP has the expected version; any earlier return leaves kProgramsRunning clear.
bool CPPageZOXCom::CheckCommTasks() {
  PortInterface& ifc = m_ifc;
  // Only a stored configuration is judged. The error bit, whether set here or before, causes name
  // and number to be reset together, and it stays set, so the Driver page can offer installation.
  if ((ifc.state & kConfigPresent) && (!EqualNoCase(ifc.commProgramName, "SERLOOP.EXE") || ifc.commProgram != kSerLoopProgram))
    ifc.state |= kParameterError;
  if (ifc.state & kParameterError) {
    std::strcpy(ifc.commProgramName, "SERLOOP.EXE");
    ifc.commProgram = kSerLoopProgram;
  }
  // Zero stands for no task number yet. A free one is sought from 0x20 to 0x3F; if there is none
  // the value stays 0 and the next call tries again.
  if (ifc.commTask == 0) {
    uint16_t task = 0;
    ifc.commTask = FindFreeTaskNumber(ifc, 0x20, 0x3F, &task) ? task : 0;
  }
  ifc.state &= ~kProgramsRunning;
  for (const uint32_t program : {kSerLoopProgram, kInterruptLibrary, kInterfaceLibrary, kTickGenProgram}) {
    WORD found = 0;
    const WORD task = qv8_get_task_number(WORD(program), &found);
    // The found flag decides, not the task number returned.
    if (!found) return false;
    if (program == kSerLoopProgram) {
      DWORD version = 0;
      qv8_get_task_info(task, 4, &version);
      // The version is in the upper half: 0x42310000 shifted right by 16 gives 0x4231, which
      // matches.
      if ((version >> 16) != kSerLoopVersion) {
        ::MessageBoxA(m_hWnd && ::IsWindow(m_hWnd) ? m_hWnd : nullptr,
                      "Unsupported version of\n'SERLOOP.EXE' used!\nPlease use Version 1.B", "QVXCOM", MB_OK);
        return false;
      }
    }
  }
  ifc.state |= kProgramsRunning;
  return true;
}

BOOL CPPageZOXCom::OnSetActive() {
  if (m_ifc.state & kWizard) {
    CWnd* sheet = GetParent();
    sheet->SendMessage(UM_INSTALL_DEVICE, PORTCFG_SET_WIZARD_BUTTONS, PSWIZB_BACK | PSWIZB_NEXT);
    sheet->PostMessage(UM_INSTALL_DEVICE, PORTCFG_SET_TITLE,
                       reinterpret_cast<LPARAM>("Quorva Communication wizard - find onboard programs"));
  }
  // This may assign a new task number, so the task text is written again afterwards.
  CheckCommTasks();
  RefreshPresence();
  ::SetDlgItemTextA(m_hWnd, kSerLoopTask, w32::Format("0x%03X", unsigned(m_ifc.commTask)).c_str());
  return CPropertyPage::OnSetActive();
}

void CPPageZOXCom::SaveFolder() {
  // Used both on leaving the page and on closing it, so the folder typed last is stored either
  // way.
  m_folder = EditedFolder();
  WriteFolderSetting(m_folder);
}

BOOL CPPageZOXCom::OnKillActive() {
  SaveFolder();
  return CPropertyPage::OnKillActive();
}

void CPPageZOXCom::OnClose() {
  SaveFolder();
  CPropertyPage::OnClose();
}

LRESULT CPPageZOXCom::OnWizardNext() {
  if (RefreshPresence()) return CPropertyPage::OnWizardNext();
  MessageBox("Not all onboard programs could be found!\nPlease choose directories and look at\ncheck marks behind "
             "program names!",
             kTitle, MB_OK);
  // Returning -1 keeps the wizard on this page.
  return -1;
}

void CPPageZOXCom::OnBrowse() {
  // The same five names are needed in two forms: separated by semicolons as a filter pattern, and
  // each in quotes, separated by spaces, as the file name field expects for several files.
  const std::string names = "SERLOOP.EXE;TICKGEN.EXE;SVCREQ.EXE;" + m_tasks.p0520File + ";" + m_tasks.p0500File;
  std::string quoted;
  for (const std::string& n : {std::string("SERLOOP.EXE"), std::string("TICKGEN.EXE"), std::string("SVCREQ.EXE"),
                               m_tasks.p0520File, m_tasks.p0500File})
    quoted += (quoted.empty() ? "\"" : " \"") + n + "\"";
  CPathDialog chooser;
  chooser.SetTitle("Select path");
  const std::string start = EditedFolder();
  chooser.SetInitialFolder(start.c_str());
  chooser.SetFileName(quoted.c_str());
  chooser.AddFilter("Specified files only", names.c_str(), 1);
  chooser.AddFilter("All files (*.*)", "*.*", 0);
  // Without this flag the dialog would not accept several quoted names at once.
  chooser.m_ofn.Flags |= OFN_ALLOWMULTISELECT;
  if (chooser.DoModal() != IDOK) return;
  CString folder;
  chooser.GetFolder(folder);
  // The order matters: ShowTexts puts the new folder into the edit control, and RefreshPresence
  // reads it back from there. Without ShowTexts the old text would overwrite the choice.
  m_folder = static_cast<LPCSTR>(folder);
  ShowTexts();
  RefreshPresence();
}

void CPPageZOXCom::OnFolderChange() {
  if (m_settingFolder) return;
  // Runs with each edit, so it only updates the boxes. The final backslash is added to a copy,
  // leaving the text being typed and m_folder alone.
  ShowPresence(WithFinalBackslash(EditedFolder()), nullptr);
}

void CPPageZOXCom::OnFolderKillFocus() {
  // This is only a warning; the folder is kept as entered.
  if (IsOnLocalHardDisk(EditedFolder().c_str())) return;
  MessageBox("Onboard program path is not on a local harddisk.\nQVXCOMLD service or 'Install communication tasks "
             "now'\nmay cause problems! You should copy the onboard\nprograms to your local harddisk and change this "
             "path!\n",
             kTitle, MB_OK);
}

// The name comes in as a plain file name and goes out as a full path. The programs are checked
// before CREATE_ALWAYS empties an existing file, so a missing program leaves that file untouched.
bool CPPageZOXCom::WriteInsFile(CString& name, bool reset) {
  const std::string folder = WithFinalBackslash(EditedFolder());
  for (const std::string& file : ProgramFiles(m_tasks))
    if (!ProgramFilePresent(folder, file)) {
      MessageBox(("Not all of the required\nonboard programs are present\nin the directory\n'" + folder + "'").c_str(),
                 kTitle, MB_OK);
      return false;
    }
  // The full path goes back to the sheet, however long the folder.
  name = (folder + static_cast<LPCSTR>(name)).c_str();
  HANDLE file = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string text;
  for (const std::string& line : InsFileLines(m_ifc, m_tasks, reset)) text += line + "\r\n";
  DWORD written = 0;
  // A short write counts as a failure, even if the call itself succeeds.
  const bool ok = ::WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  ::CloseHandle(file);
  return ok;
}

// Carries out the sheet's requests; the result means success or failure. For the two INS commands
// the second parameter is a pointer to the caller's CString, which WriteInsFile changes in place.
LRESULT CPPageZOXCom::WriteIns(WPARAM command, LPARAM name) {
  switch (command) {
    case PORTCFG_WRITE_PROGRAM_KEYS:
      return WriteProgramKeys(m_ifc, m_tasks);
    case PORTCFG_CHECK_TASKS:
      return CheckCommTasks();
    case PORTCFG_WRITE_INS_RESET:
    case PORTCFG_WRITE_INS:
      if (!name) return FALSE;
      return WriteInsFile(*reinterpret_cast<CString*>(name), command == PORTCFG_WRITE_INS_RESET);
    default:
      return FALSE;
  }
}

LRESULT CPPageZOXCom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken out before the message map sees it; other messages go on to the base class.
  if (message == UM_WRITE_INS) return WriteIns(wParam, lParam);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

}  // namespace portcfg
