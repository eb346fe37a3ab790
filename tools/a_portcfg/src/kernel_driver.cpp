// The kernel driver's service, control device and device descriptions.
#include "kernel_driver.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "krt1.h"
#include "path_dialog.h"
#include "win32/shutdown.h"

namespace portcfg {

namespace {

constexpr size_t kComNameChars = 16;

int Ask(const char* text, UINT icon = 0) { return ::MessageBoxA(::GetActiveWindow(), text, kMessageTitle, MB_YESNO | icon); }
void Show(const char* text) { ::MessageBoxA(::GetActiveWindow(), text, kMessageTitle, MB_OK); }

// Both start paths, in CheckKernelDriver and InstallKernelDriver, end here when StartServiceA
// fails. The caller carries on after either answer, with kDriverRuns clear.
void AskReboot() {
  if (Ask("Could not start driver!\nDo you want to reboot the system now?") == IDYES) RebootSystem();
}

// InstallKernelDriver uses this string both as the copy target and as the service's image path, so
// the two stay the same. With Windows in C:\Windows it is C:\Windows\SYSTEM32\DRIVERS\QVXCOM.SYS.
std::string DriverImagePath() {
  char windows[MAX_PATH] = "";
  ::GetWindowsDirectoryA(windows, sizeof windows);
  return std::string(windows) + "\\SYSTEM32\\DRIVERS\\QVXCOM.SYS";
}

bool Readable(const std::string& path) {
  // Opening for reading tests existence and access rights in one step.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

// The driver file: the installation's own, else one the user picks (empty: cancelled).
// Never a file of the current folder, which whatever dialog ran last has set.
std::string DriverSource() {
  char base[MAX_PATH] = "";
  GetKrt32Path(base);
  const std::string own = std::string(base) + "\\driver\\QVXCOM.SYS";
  if (Readable(own)) return own;
  // Only cancelling or picking a file of the right name leaves the loop; another name brings up a
  // fresh dialog. The comparison ignores case, so qvxcom.sys is accepted too.
  for (;;) {
    CPathDialog chooser;
    chooser.SetTitle("Search driver");
    chooser.SetFileName("QVXCOM.SYS");
    chooser.AddFilter("Specified file only", "QVXCOM.SYS", 1);
    chooser.AddFilter("All files (*.*)", "*.*", 0);
    if (chooser.DoModal() != IDOK) return "";
    if (chooser.GetFileName().CompareNoCase("QVXCOM.SYS") == 0) return static_cast<const char*>(chooser.GetPathName());
  }
}

}  // namespace

bool CheckKernelDriver(PortInterface& ifc) {
  // Clears what an earlier check found, so that each bit set below comes from this run. Other
  // bits, such as kDeviceKnown, stay as they are.
  ifc.state &= ~(kDriverKnowsDevice | kDriverOpen | kDriverRuns | kDriverServiceExists | kMayInstallDrivers);
  // Asking for the right to create services doubles as the test for kMayInstallDrivers. If it is
  // refused, the weaker open below still allows an existing service to be looked at.
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_ENUMERATE_SERVICE);
  if (manager)
    ifc.state |= kMayInstallDrivers;
  else
    manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) {
    Show("You do not have the appropriate rights\nto access the driver database!");
    return false;
  }
  SERVICE_STATUS status{};
  bool running = false;
  if (SC_HANDLE service = ::OpenServiceA(manager, kDriverServiceName, SERVICE_QUERY_STATUS)) {
    ifc.state |= kDriverServiceExists;
    running = ::QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    ::CloseServiceHandle(service);
  }
  // With no service there are three ways out: no right to install and a refused offer both return
  // false, while an accepted offer returns true whatever InstallKernelDriver reports, so the sheet
  // also opens after a cancelled file choice.
  if (!(ifc.state & kDriverServiceExists)) {
    if (!(ifc.state & kMayInstallDrivers)) {
      ::CloseServiceHandle(manager);
      Show("You do not have the required rights\nto install a driver!\n");
      return false;
    }
    if (Ask("QVXCOM driver is not present.\nInstall it now?") != IDYES) {
      ::CloseServiceHandle(manager);
      return false;
    }
    InstallKernelDriver(manager, ifc);
    ::CloseServiceHandle(manager);
    // OpenDriverDevice takes kDeviceKnown and the COM name from the record, so the configuration
    // is read before it is called.
    ReadDeviceConfig(ifc);
    OpenDriverDevice(ifc);
    return true;
  }
  if (running) {
    ifc.state |= kDriverRuns;
  } else {
    // The right to start is requested only when the driver is stopped, so an account without that
    // right still gets through while the driver is running.
    if (SC_HANDLE service = ::OpenServiceA(manager, kDriverServiceName, SERVICE_START | SERVICE_QUERY_STATUS)) {
      if (::StartServiceA(service, 0, nullptr)) ifc.state |= kDriverRuns;
      ::CloseServiceHandle(service);
    }
    if (!(ifc.state & kDriverRuns)) AskReboot();
  }
  ::CloseServiceHandle(manager);
  // Does nothing if the start failed, as kDriverRuns is then clear. The sheet opens all the same.
  OpenDriverDevice(ifc);
  return true;
}

bool InstallKernelDriver(SC_HANDLE manager, PortInterface& ifc) {
  // Holds the manager only when this function opened it. Each later exit closes this handle and
  // leaves one passed in by the caller open, because the caller closes it itself.
  SC_HANDLE own = nullptr;
  if (!manager) {
    own = manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager) {
      Show("You do not have the required rights\nto access the driver database!");
      return false;
    }
  }
  const std::string source = DriverSource();
  if (source.empty()) {
    if (own) ::CloseServiceHandle(own);
    return true;  // cancelled: no driver, no message
  }
  // The file is copied before the service is created and started, since starting loads the image
  // from this path. The FALSE given to CopyFileA lets it replace an older copy.
  const std::string image = DriverImagePath();
  char system[MAX_PATH] = "";
  ::GetSystemDirectoryA(system, sizeof system);
  ::CreateDirectoryA((std::string(system) + "\\DRIVERS").c_str(), nullptr);
  ::CopyFileA(source.c_str(), image.c_str(), FALSE);
  // Windows compares service names without regard to case, so this name and kDriverServiceName
  // mean the same service. SERVICE_AUTO_START has the driver started at every boot, and the handle
  // returned is used for the first start below.
  SC_HANDLE service = ::CreateServiceA(manager, "QVXCOM", "Quorva Communication driver", SERVICE_ALL_ACCESS,
                                       SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, image.c_str(),
                                       "Extended Base", nullptr, nullptr, nullptr, nullptr);
  if (!service) {
    Show("Could not install driver!");
    ifc.state &= ~kDriverServiceExists;
    if (own) ::CloseServiceHandle(own);
    return false;
  }
  ifc.state |= kDriverServiceExists;
  // A failed start still counts as installed and returns true: the service is registered for
  // automatic start, so the reboot offered gives the driver another chance.
  if (::StartServiceA(service, 0, nullptr)) {
    ifc.state |= kDriverRuns;
    Show("Driver successfully installed!");
  } else {
    ifc.state &= ~kDriverRuns;
    AskReboot();
  }
  ::CloseServiceHandle(service);
  if (own) ::CloseServiceHandle(own);
  return true;
}

namespace {

// A name of the record as the driver takes it: UTF-16 with its terminator.
std::u16string Wide(const char* text, size_t size) {
  std::u16string out;
  // Each byte is widened without a code page. The cast through uint8_t keeps 0xE4 at 0x00E4, where
  // a signed char would be extended to 0xFFE4. The size bound ends a name that fills its array
  // without a terminator.
  for (size_t i = 0; i < size && text[i]; ++i) out += char16_t(uint8_t(text[i]));
  return out;
}

SC_HANDLE OpenManager() {
  return ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_ENUMERATE_SERVICE);
}

}  // namespace

void OpenDriverDevice(PortInterface& ifc) {
  if (!(ifc.state & kDriverRuns)) return;
  HANDLE driver = ::CreateFileA(kDriverControlDevice, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (driver == INVALID_HANDLE_VALUE) return;
  ifc.driver = driver;
  ifc.state |= kDriverOpen;
  DWORD got = 0;
  std::memset(ifc.driverVersion, 0, sizeof ifc.driverVersion);
  // A failed version request is not fatal: the text is left empty and the device stays open.
  if (!::DeviceIoControl(driver, IOCTL_QVXCOM_GET_VERSION, nullptr, 0, ifc.driverVersion, sizeof ifc.driverVersion,
                         &got, nullptr))
    std::memset(ifc.driverVersion, 0, sizeof ifc.driverVersion);
  // Ends the text even if the driver filled the whole buffer.
  ifc.driverVersion[sizeof ifc.driverVersion - 1] = 0;
  if (!(ifc.state & kDeviceKnown)) return;
  std::u16string name = Wide(ifc.comName, std::min(kComNameChars, sizeof ifc.comName));
  uint8_t description[kDeviceDescriptionBytes] = {};
  // The length covers the terminator, which data() of a string guarantees: COM3 has 4 characters,
  // so (4 + 1) * 2 = 10 bytes are sent.
  if (!::DeviceIoControl(driver, IOCTL_QVXCOM_GET_DEVICE, name.data(), DWORD((name.size() + 1) * sizeof(char16_t)),
                         description, sizeof description, &got, nullptr))
    return;
  ifc.state |= kDriverKnowsDevice;
  // An answer alone is not enough: the bit set above is taken back unless DescriptionNamesDevice
  // accepts the description for this device name and board.
  if (!DescriptionNamesDevice(description, sizeof description, ifc.deviceName, ifc.board))
    ifc.state &= ~kDriverKnowsDevice;
}

bool RemoveDeviceFromDriver(PortInterface& ifc) {
  // Compares with the whole mask because both bits are required; a plain test for non-zero would
  // pass with just one of them.
  if ((ifc.state & (kDriverKnowsDevice | kDeviceKnown)) != (kDriverKnowsDevice | kDeviceKnown)) return false;
  // The driver is asked about a device by its COM name, but removes it by its device name.
  std::u16string name = Wide(ifc.deviceName, sizeof ifc.deviceName);
  DWORD got = 0;
  const bool removed = ::DeviceIoControl(ifc.driver, IOCTL_QVXCOM_REMOVE_DEVICE, name.data(),
                                         DWORD((name.size() + 1) * sizeof(char16_t)), nullptr, 0, &got, nullptr);
  // With kDriverKnowsDevice gone, a second call returns false at the test above.
  ifc.state = (ifc.state & ~kDriverKnowsDevice) | kDeviceRemoved;
  return removed;
}

bool StopKernelDriver(SC_HANDLE service, PortInterface& ifc) {
  if (ifc.state & kDriverOpen) {
    uint32_t one = 1;
    DWORD got = 0;
    // The request needs the open handle, so it comes before the close, and the close comes before
    // the stop, because a driver cannot unload while a handle to its device is open. After a
    // refusal the handle and kDriverOpen remain as they were.
    if (!::DeviceIoControl(ifc.driver, IOCTL_QVXCOM_PREPARE_STOP, &one, sizeof one, nullptr, 0, &got, nullptr))
      return false;
    ::CloseHandle(ifc.driver);
    ifc.driver = INVALID_HANDLE_VALUE;
    ifc.state &= ~kDriverOpen;
  }
  SERVICE_STATUS status{};
  return ::ControlService(service, SERVICE_CONTROL_STOP, &status) != FALSE;
}

bool RemoveKernelDriver(PortInterface& ifc) {
  SC_HANDLE manager = OpenManager();
  SC_HANDLE service = manager ? ::OpenServiceA(manager, kDriverServiceName, SERVICE_ALL_ACCESS) : nullptr;
  bool removed = false;
  if (service && StopKernelDriver(service, ifc)) {
    // Deletion only marks the service; its entry disappears once the last handle to it is closed,
    // so the closes below are part of the removal.
    removed = ::DeleteService(service) != FALSE;
    if (removed) {
      // Clearing kMayInstallDrivers as well makes the Driver page disable its button for removing
      // the driver.
      ifc.state &= ~(kDriverKnowsDevice | kDriverRuns | kDriverServiceExists | kMayInstallDrivers);
      ifc.state |= kDeviceRemoved;
    }
  }
  if (service) ::CloseServiceHandle(service);
  if (manager) ::CloseServiceHandle(manager);
  return removed;
}

bool RestartKernelDriver(PortInterface& ifc) {
  SC_HANDLE manager = OpenManager();
  SC_HANDLE service = manager ? ::OpenServiceA(manager, kDriverServiceName, SERVICE_ALL_ACCESS) : nullptr;
  bool started = false;
  if (service && StopKernelDriver(service, ifc)) {
    ::CloseServiceHandle(service);
    service = ::OpenServiceA(manager, kDriverServiceName, SERVICE_ALL_ACCESS);
    started = service && ::StartServiceA(service, 0, nullptr);
  }
  if (service) ::CloseServiceHandle(service);
  if (manager) ::CloseServiceHandle(manager);
  if (!started) return false;
  // Opens the device directly and not through OpenDriverDevice, so the version text and
  // kDriverKnowsDevice keep their values from before the restart. The result is true once the
  // service has started, even if this open fails.
  HANDLE driver = ::CreateFileA(kDriverControlDevice, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (driver != INVALID_HANDLE_VALUE) {
    ifc.driver = driver;
    ifc.state |= kDriverOpen;
  }
  return true;
}

bool RebootSystem() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges reports success even when the account lacks the privilege and tells the
  // difference only through the last error, so that is tested too, before CloseHandle can change
  // it.
  const bool enabled = ::LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                       ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                       ::GetLastError() == ERROR_SUCCESS;
  ::CloseHandle(token);
  if (!enabled) return false;
  // Without a force flag, running programs are asked to end and may refuse; true means that the
  // shutdown was begun.
  return ::ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
}

}  // namespace portcfg
