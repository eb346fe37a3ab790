// The Onboard programs page: the interface's board-side programs into the board's flash,
// installed now through qvxcomld, or saved as an INS file; and qvxcomld's starter service.
#include <windows.h>

#include <string>

#include "path_dialog.h"
#include "portcfg_pages.h"
#include "qvxw32.h"
#include "win32/process.h"
#include "win32/services.h"

namespace portcfg {

namespace {

constexpr int kFlash = 1004, kAutoload = 1005, kInstallNow = 1006, kSaveIns = 1007, kRemoveService = 1039;
constexpr const char* kStarterService = "QvxComLd";
constexpr const char* kLocalServerKey = "CLSID\\{98B8F0DD-5A1F-11D3-AC3E-00500437F65B}\\LocalServer32";
// How long the registering program may take before the page goes on without it.
constexpr DWORD kRegistrationWaitMs = 30000;

// Starts a program with one option, its window titled "QVXCOMLD"; its process, or null.
HANDLE StartProgram(const std::string& path, const char* option) {
  // The quotes keep a path with spaces together as the first argument. CreateProcessA takes the
  // command line and the title through non-const pointers, hence the local copies.
  std::string line = "\"" + path + "\" " + option;
  char title[] = "QVXCOMLD";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.lpTitle = title;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return nullptr;
  ::CloseHandle(process.hThread);
  // The caller owns this handle and has to close it; closing it does not end the program.
  return process.hProcess;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPPageRTProg, CPropertyPage)
ON_BN_CLICKED(kFlash, OnFlash)
ON_BN_CLICKED(kInstallNow, OnInstallNow)
ON_BN_CLICKED(kSaveIns, OnSaveIns)
ON_BN_CLICKED(kAutoload, OnAutoload)
ON_BN_CLICKED(kRemoveService, OnRemoveService)
END_MESSAGE_MAP()

CPPageRTProg::CPPageRTProg(PortInterface& ifc) : CPropertyPage(IDD_PAGE_RTPROG), m_ifc(ifc) {}

BOOL CPPageRTProg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Only a board with a flash for programs (EEPROM word 27, bits 8 to 11) can keep them.
  if (((qv8_read_eeprom_copy(0, 27) >> 8) & 0xF) != 4) ::EnableWindow(::GetDlgItem(m_hWnd, kFlash), FALSE);
  m_autoload = m_ifc.autoload != 0;
  ::CheckDlgButton(m_hWnd, kAutoload, m_autoload ? BST_CHECKED : BST_UNCHECKED);
  // Loading at startup relies on the starter service, so the user is offered its installation only
  // if the flag is set. Otherwise the call just finds out whether the service exists and sets the
  // remove button.
  CheckStarterService(m_autoload);
  return TRUE;
}

BOOL CPPageRTProg::OnSetActive() {
  // As the wizard's last page it offers Back and Finish.
  if (m_ifc.state & kWizard)
    GetParent()->SendMessage(UM_INSTALL_DEVICE, PORTCFG_SET_WIZARD_BUTTONS, PSWIZB_BACK | PSWIZB_FINISH);
  return CPropertyPage::OnSetActive();
}

BOOL CPPageRTProg::OnWizardFinish() {
  // SendMessage waits for the sheet, so the installation request has been handled before the base
  // class finishes the wizard.
  GetParent()->SendMessage(UM_INSTALL_DEVICE, PORTCFG_INSTALL_DEVICE, 0);
  return CPropertyPage::OnWizardFinish();
}

// Looks the service up afresh on each call, asking for no more than query rights, so it also works
// for accounts that may not change services. With ask false it shows no message.
bool CPPageRTProg::CheckStarterService(bool ask) {
  m_servicePresent = false;
  if (SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE)) {
    if (SC_HANDLE service = ::OpenServiceA(manager, kStarterService, SERVICE_QUERY_STATUS)) {
      m_servicePresent = true;
      ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
  }
  if (!m_servicePresent && ask &&
      MessageBox("The service 'QVXCOMLD.EXE' is not\ninstalled. Do you want to install it now?", "Quorva", MB_YESNO) ==
          IDYES) {
    CString path;
    // If the program is not found, nothing is started and the service stays marked as absent.
    if (FindProgramFile("QVXCOMLD.EXE", path)) {
      // The program registers and installs the service. It is waited for, within a bound,
      // so that an installation asked for next finds the service it has just registered.
      if (HANDLE process = StartProgram(static_cast<LPCSTR>(path), "/Service")) {
        ::WaitForSingleObject(process, kRegistrationWaitMs);
        ::CloseHandle(process);
      }
      m_servicePresent = true;
    }
  }
  // The button follows the result, provided the page already has a window.
  if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, kRemoveService), m_servicePresent);
  return m_servicePresent;
}

bool CPPageRTProg::RemoveStarterService() {
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  // Requests just the two rights used below. Case does not matter in service names, so this is the
  // same service as kStarterService. A null handle covers both a refused manager and a service
  // that cannot be opened.
  SC_HANDLE service = manager ? ::OpenServiceA(manager, "qvxcomld", SERVICE_STOP | DELETE) : nullptr;
  if (!service) {
    if (manager) ::CloseServiceHandle(manager);
    MessageBox("You do not have the required rights\nto access the driver database!", kMessageTitle, MB_OK);
    return false;
  }
  // The outcome of the stop is not examined, because stopping fails for a service that is not
  // running, and that one is to be deleted as well.
  SERVICE_STATUS status{};
  ::ControlService(service, SERVICE_CONTROL_STOP, &status);
  ::DeleteService(service);
  ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
  HKEY key = nullptr;
  // The program is also registered as a COM server. The unnamed value of its LocalServer32 key
  // holds the path of the program, which is then started to undo that registration.
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, kLocalServerKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char program[260] = "";
    // One byte less than the zeroed buffer is offered, so the text ends with a zero even if the
    // registry value was stored without one.
    DWORD type = 0, size = sizeof program - 1;
    const bool found = ::RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(program), &size) ==
                           ERROR_SUCCESS &&
                       type == REG_SZ;
    ::RegCloseKey(key);
    if (found) {
      // Unlike the registration in CheckStarterService, this run is not waited for; its handle is
      // closed at once.
      if (HANDLE process = StartProgram(program, "/UnRegServer")) ::CloseHandle(process);
      m_servicePresent = false;
      ::EnableWindow(::GetDlgItem(m_hWnd, kRemoveService), FALSE);
    }
  }
  return true;
}

void CPPageRTProg::OnFlash() { GetParent()->SendMessage(UM_INSTALL_DEVICE, PORTCFG_PROGRAM_FLASH, 0); }

void CPPageRTProg::OnInstallNow() {
  // The service is checked first, so that it can be in place when the sheet handles the request.
  // The request is sent whatever the user answers.
  CheckStarterService(true);
  GetParent()->SendMessage(UM_INSTALL_DEVICE, PORTCFG_INSTALL_NOW, 0);
}

void CPPageRTProg::OnSaveIns() { GetParent()->SendMessage(UM_INSTALL_DEVICE, PORTCFG_SAVE_INS, 0); }

void CPPageRTProg::OnAutoload() {
  m_autoload = ::IsDlgButtonChecked(m_hWnd, kAutoload) == BST_CHECKED;
  m_ifc.autoload = m_autoload ? 1 : 0;
  // Without a device name there is no subkey to write to, and the flag stays in the record alone.
  if (m_ifc.deviceName[0]) {
    bool written = false;
    if (m_ifc.state & kRegistryWritable) {
      HKEY key = nullptr;
      // Opens the device's subkey or creates it if it is absent. A registry that is not writable,
      // a failed open and a failed write all leave written false and lead to the same message.
      if (::RegCreateKeyExA(m_ifc.serviceKey, m_ifc.deviceName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
        // Copied into a DWORD because a REG_DWORD value has to be exactly four bytes.
        const DWORD value = m_ifc.autoload;
        written = ::RegSetValueExA(key, "QvxComLd", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof value) == ERROR_SUCCESS;
        ::RegCloseKey(key);
      }
    }
    if (!written) MessageBox("Error setting autoload flag", kMessageTitle, MB_OK);
  }
  if (m_autoload) CheckStarterService(true);
}

void CPPageRTProg::OnRemoveService() {
  // Nothing is asked or removed unless the last check found the service or had it installed.
  if (!m_servicePresent) return;
  if (MessageBox("Do you really want to\nremove QVXCOMLD starter service?", "Quorva", MB_YESNO) == IDYES)
    RemoveStarterService();
}

}  // namespace portcfg
