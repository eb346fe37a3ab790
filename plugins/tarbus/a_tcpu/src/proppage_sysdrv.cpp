// The System Driver page: the driver list, its menu, the INS file and the installation.
#include "proppage_sysdrv.h"

#include <utility>
#include <vector>

#include "a_qvx.h"
#include "cpu_module.h"
#include "flash_installer.h"
#include "krt1.h"
#include "orb_calls.h"
#include "sysdrv_wizard.h"
#include "tcpu_firmware.h"
#include "tcpu_resource.h"

namespace {

// Edits the module's table of system drivers in memory and brings it to an INS file or into the
// flash. ReadTable fills cpuModule->systemDrivers and the header texts; the list shows the used
// entries, and each list item carries its table index, so adding, editing, removing and moving
// work on the table and then rebuild the list. These edits reach the module only through
// OnInstall, which writes the INS file, checks it, installs it and reads the table back. The page
// needs cpuModule set before its window is created.
constexpr DWORD kFlashUnit = 3;
constexpr DWORD kInsCheck = 0x19;      // the interpreter's syntax check, errors shown
constexpr DWORD kSystemInstall = 2;    // a_instoflash: the system installation
constexpr DWORD kFirmwareStart = 0xFC0000;
constexpr DWORD kFirmwareEnd = 0xFDFFFF;
constexpr DWORD kFirmwareSize = 0x20000;
constexpr DWORD kUserInsBuffer = 10000;

constexpr char kFileError[] = "Installation file error.\r\nFile could not be opened!";
constexpr char kFlashReadError[] = "Error while reading the Flash-ROM!";

// The erase call takes the first and last address, the write call a start and a size, so both
// forms must describe one range: 0xFDFFFF - 0xFC0000 + 1 = 0x20000.
static_assert(kFirmwareEnd - kFirmwareStart + 1 == kFirmwareSize, "the firmware fills its flash range");

}  // namespace

// The result -1 asks the list box to carry on with its default handling of the key, so the arrow
// keys still move the selection. The page pointer is null until OnInitDialog sets it.
int CSysdrvListBox::VKeyToItem(UINT key, UINT) {
  if (key == VK_DELETE && page) page->RemoveDriver();
  return -1;
}

IMPLEMENT_DYNCREATE(CProppageSystemDriver, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageSystemDriver, CPropertyPage)
ON_LBN_DBLCLK(IDC_SYSDRV_LIST, OnEditDriver)
ON_BN_CLICKED(IDC_SYSDRV_CREATE_INS, OnCreateIns)
ON_BN_CLICKED(IDC_SYSDRV_INSTALL, OnInstall)
ON_BN_CLICKED(IDC_SYSDRV_ADD, OnAddDriver)
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_SYSDRV_ADD, OnAddDriver)
ON_COMMAND(ID_SYSDRV_REMOVE, OnRemoveDriver)
ON_COMMAND(ID_SYSDRV_EDIT, OnEditDriver)
ON_COMMAND(ID_SYSDRV_UP, OnMoveUp)
ON_COMMAND(ID_SYSDRV_DOWN, OnMoveDown)
ON_EN_CHANGE(IDC_SYSDRV_DESCRIPTION, OnDescriptionChange)
ON_EN_CHANGE(IDC_SYSDRV_USERNAME, OnUserNameChange)
END_MESSAGE_MAP()

CProppageSystemDriver::CProppageSystemDriver() : CPropertyPage(IDD_PROPPAGE_SYSDRV) {}

CProppageSystemDriver::~CProppageSystemDriver() = default;

void CProppageSystemDriver::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SYSDRV_CREATE_INS, createInsButton);
  DDX_Control(pDX, IDC_SYSDRV_VERSION, versionEdit);
  DDX_Control(pDX, IDC_SYSDRV_DATE, dateEdit);
  DDX_Control(pDX, IDC_SYSDRV_USERNAME, userNameEdit);
  DDX_Control(pDX, IDC_SYSDRV_DESCRIPTION, descriptionEdit);
  DDX_Control(pDX, IDC_SYSDRV_LIST, driverList);
}

BOOL CProppageSystemDriver::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  driverList.page = this;
  ReadTable();
  return TRUE;
}

bool CProppageSystemDriver::ReadTable() {
  WORD driverCode = 0;
  if (cpuModule->ReadSystemDriverIns(&driverCode) != 0) {
    // A nonzero driverCode means the flash could not be read; zero with a failed result means the
    // INS text was read but not understood.
    if (driverCode) cpuModule->ShowErrorText(kFlashReadError, driverCode);
    else AfxMessageBox("System-INS file with unknown syntax installed.", MB_ICONINFORMATION);
    // Marking each entry unused keeps the table and the empty list in step, so a later WriteIns
    // does not work from entries the user cannot see.
    for (SystemDriverEntry& e : cpuModule->systemDrivers) e.used = 0;
    RefreshList();
    return false;
  }
  RefreshList();
  versionEdit.SetWindowText(cpuModule->insVersion);
  dateEdit.SetWindowText(cpuModule->insDate);
  // Both copy themselves back into the header texts through their change handlers.
  const CString userName = cpuModule->insUserName;
  // The edits send their change message while SetWindowText is still running, and the handler then
  // writes into the member string. Passing a local copy keeps the source text from being
  // overwritten during the call.
  const CString description = cpuModule->insDescription;
  userNameEdit.SetWindowText(userName);
  descriptionEdit.SetWindowText(description);
  return true;
}

void CProppageSystemDriver::RefreshList() {
  driverList.ResetContent();
  for (int i = 0; i < CCpuModule::kSystemDriverCount; ++i) {
    const SystemDriverEntry& e = cpuModule->systemDrivers[i];
    // Unused entries and kinds outside 1 to 6 are skipped, so list position and table index can
    // differ. With entries 0 and 2 used, the list has items 0 and 1, whose data are 0 and 2.
    if (!e.used || e.kind < 1 || e.kind > 6) continue;
    const int at = driverList.AddString(e.description);
    driverList.SetItemData(at, DWORD_PTR(i));
  }
  // Each rebuild selects the first item again; on an empty list nothing is selected and
  // SelectedEntry gives -1.
  driverList.SetCurSel(0);
}

int CProppageSystemDriver::SelectedEntry() {
  const int at = driverList.GetCurSel();
  return at == LB_ERR ? -1 : int(driverList.GetItemData(at));
}

void CProppageSystemDriver::OnAddDriver() {
  // A full table is refused before the wizard opens.
  if (tcpu::FirstFreeEntry(cpuModule->systemDrivers) < 0) {
    CString s;
    s.Format("Error!\r\nOnly %u system drivers possible!", unsigned(CCpuModule::kSystemDriverCount));
    AfxMessageBox(s);
    return;
  }
  // The -1 stands where OnEditDriver passes the index of an existing entry.
  tcpu::RunDriverWizard(this, cpuModule, -1);
  RefreshList();
}

void CProppageSystemDriver::OnEditDriver() {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  tcpu::RunDriverWizard(this, cpuModule, entry);
  RefreshList();
}

void CProppageSystemDriver::RemoveDriver() {
  const int entry = SelectedEntry();
  if (entry < 0) {
    AfxMessageBox("Please select a driver!");
    return;
  }
  // Just the flag is cleared; the other entries keep their indexes, and the list leaves this one
  // out.
  cpuModule->systemDrivers[entry].used = 0;
  RefreshList();
}

void CProppageSystemDriver::OnRemoveDriver() { RemoveDriver(); }

void CProppageSystemDriver::Move(int step) {
  const int at = driverList.GetCurSel();
  if (at == LB_ERR) {
    AfxMessageBox("Please select a driver!");
    return;
  }
  const int other = at + step;
  if (other < 0 || other >= driverList.GetCount()) return;
  // The neighbours in the list are swapped in the table, whatever unused entries lie between them.
  // With items holding indexes 0 and 2, moving the second up exchanges entries 0 and 2.
  std::swap(cpuModule->systemDrivers[driverList.GetItemData(at)], cpuModule->systemDrivers[driverList.GetItemData(other)]);
  RefreshList();
}

void CProppageSystemDriver::OnMoveUp() { Move(-1); }

void CProppageSystemDriver::OnMoveDown() { Move(1); }

void CProppageSystemDriver::OnContextMenu(CWnd* window, CPoint point) {
  // The message also arrives for right clicks on other controls of the page, which get no menu.
  if (!window || window->GetSafeHwnd() != driverList.GetSafeHwnd()) return;
  CPoint client = point;
  driverList.ScreenToClient(&client);
  const DWORD hit = DWORD(driverList.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y)));
  const int count = driverList.GetCount();
  // The low word is the nearest item, the high word is nonzero when the point lies outside the
  // list's client area. The comparison with count covers the empty list.
  const bool onItem = HIWORD(hit) == 0 && int(LOWORD(hit)) < count;
  CMenu menu;
  menu.CreatePopupMenu();
  if (onItem) {
    const int item = int(LOWORD(hit));
    // A right click does not select an item by itself, and the menu's commands act on the
    // selection, so the item under the mouse is selected first.
    driverList.SetCurSel(item);
    const SystemDriverEntry& e = cpuModule->systemDrivers[driverList.GetItemData(item)];
    if (e.kind != SystemDriverEntry::kMessageMdd) menu.AppendMenu(MF_STRING, ID_SYSDRV_EDIT, "Edit driver");
    menu.AppendMenu(MF_STRING, ID_SYSDRV_REMOVE, "Remove driver");
    if (item > 0 && count > 1) menu.AppendMenu(MF_STRING, ID_SYSDRV_UP, "Move up");
    if (item < count - 1 && count > 1) menu.AppendMenu(MF_STRING, ID_SYSDRV_DOWN, "Move down");
  } else {
    menu.AppendMenu(MF_STRING, ID_SYSDRV_ADD, "Add driver");
  }
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

// This runs at each keystroke and also when ReadTable fills the field, so the member string
// follows the edit without a separate save step.
void CProppageSystemDriver::OnDescriptionChange() { descriptionEdit.GetWindowText(cpuModule->insDescription); }

void CProppageSystemDriver::OnUserNameChange() { userNameEdit.GetWindowText(cpuModule->insUserName); }

bool CProppageSystemDriver::WriteIns(const CString& path) {
  CStdioFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
    MessageBox(kFileError, "ERROR", MB_ICONEXCLAMATION);
    return false;
  }
  CString text;
  cpuModule->WriteSystemDriverIns(text);
  try {
    file.WriteString(text);
    // Close is inside the try block because buffered text may reach the disk only here, and a full
    // disk then throws.
    file.Close();
  } catch (CException* e) {
    e->Delete();
    // Abort closes the file without throwing, which Close could do again at this point.
    file.Abort();
    MessageBox(kFileError, "ERROR", MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void CProppageSystemDriver::OnCreateIns() {
  CFileDialog dialog(FALSE, nullptr, "*.ins", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                     "Quorva installation files (*.ins) |*.ins||", this);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  CString name = dialog.GetFileName();
  const CString folder = path.Left(path.GetLength() - name.GetLength());
  // The name is cut at its first dot and gets the fixed extension: "abc.v2" and "abc.ins" become
  // "abc.v2" cut to "abc.ins" and "abc.ins". Dots in the folder do not matter, since just the file
  // name is searched.
  const int dot = name.Find('.');
  if (dot >= 0) name = name.Left(dot);
  const CString target = folder + name + ".ins";
  if (!WriteIns(target)) return;
  // The version and date fields are renewed only when the written file passes the syntax check.
  if (a_qvx_install(target, kInsCheck) == 0) {
    versionEdit.SetWindowText(cpuModule->insVersion);
    dateEdit.SetWindowText(cpuModule->insDate);
  }
}

void CProppageSystemDriver::OnInstall() {
  CWaitCursor wait;
  CCpuModule& m = *cpuModule;
  std::vector<char> userIns(kUserInsBuffer);
  // Goes in as the buffer's size; afterwards it is taken as the length of the user installation
  // found.
  DWORD length = kUserInsBuffer;
  // Whether a user installation would be lost cannot be told when the read failed.
  const WORD read = a_get_user_ins(m.cpuHandle, m.board, m.slot, m.layer, kFlashUnit, &length, userIns.data());
  // Code 1 goes on to the length test below; higher codes end here, before anything is written.
  if (read > 1) {
    m.ShowErrorText(kFlashReadError, read);
    return;
  }
  if (length > 0 &&
      AfxMessageBox("Warning!\r\n\r\n"
                    "This procedure will delete your flash user installation sector.\r\n"
                    "After installtion you have to reprogramm this sector!\r\n\r\n"
                    "Do you want to continue?",
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
    return;
  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);
  const CString path = CString(base) + "\\driver\\CoreDrivers.ins";
  // The INS file is written before the first flash access, so a file error leaves the flash
  // untouched.
  if (!WriteIns(path)) return;
  const int entry = SelectedEntry();
  // The firmware is written when the selected list entry is a WLAN host driver; other entries of
  // the table are not looked at.
  if (entry >= 0 && m.systemDrivers[entry].kind == SystemDriverEntry::kWlanHost) {
    // Flash has to be erased before it can be written anew, so a failed erase ends the
    // installation.
    if (WORD code = orbcall::Call(orbcall::orb_erase_flash, m.cpuHandle, WORD(m.slot), WORD(m.layer), WORD(kFlashUnit),
                                  kFirmwareStart, kFirmwareEnd)) {
      m.ShowErrorText("Error while erasing the Flash-ROM for the WLAN firmware!", code);
      return;
    }
    if (WORD code = orbcall::Call(orbcall::orb_write_flash, m.cpuHandle, WORD(m.slot), WORD(m.layer), WORD(kFlashUnit),
                                  kFirmwareStart, kFirmwareSize,
                                  static_cast<const void*>(tcpu_firmware_wlan_firmware_bin))) {
      m.ShowErrorText("Error while writing the WLAN firmware into the Flash-ROM!", code);
      return;
    }
  }
  // A file with a syntax error stops here and its drivers do not reach the flash.
  if (WORD code = WORD(a_qvx_install(path, kInsCheck))) {
    m.ShowErrorText("Error while driver installation!", code);
    return;
  }
  if (WORD code = a_instoflash(path, m.cpuHandle, m.board, m.slot, m.layer, kFlashUnit, kSystemInstall, nullptr)) {
    m.ShowErrorText("Error while writing driver into the flash!", code);
    return;
  }
  // Reading the table back shows what the flash now holds. The success box depends on it; when the
  // read fails, ReadTable has shown its own box.
  if (ReadTable())
    AfxMessageBox("The driver has been successfully written into the Flash-ROM!\nPlease reset the carrier board to make "
                  "the changes take effect.",
                  MB_ICONINFORMATION);
}
