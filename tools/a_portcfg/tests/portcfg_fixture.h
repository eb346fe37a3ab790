// The assistant through its entry on benches and machines built for each test: the entry
// as KRT32 calls it on a started board, the wizard, and the modeless sheet of a device
// that the running driver knows.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <afx.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "krt1.h"
#include "mfc/propsheet.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/machine.h"
#include "testing/plain_user.h"
#include "testing/ui_driver.h"
#include "win32/dos_devices.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/services.h"
#include "win32/sysinfo_testing.h"
#include "win32/tone.h"
#include "win32/registry_tree.h"
#include "win32/device_io.h"
#include "bench/bench.h"

extern "C" HWND WINAPI a_portcfg_start(WORD board, WORD boardType, WORD slot, WORD subSlot);

namespace {

using krt::testing::UiDriver;

constexpr const char* kWizardCaption = "Properties for Quorva Communication wizard - General";
constexpr const char* kInstallNow = "QVXCOM driver is not present.\nInstall it now?";
constexpr const char* kCouldNotStart = "Could not start driver!\nDo you want to reboot the system now?";
constexpr int kGeneralPage = 131;
constexpr int kDriverPage = 3;  // the Driver page's index in the modeless sheet

// Board 1: a QVX-6 with a J-Port serial module (V-32, variant 7: a J-S11, revision 1, on an
// ESCC 85130 at 18.43 MHz) in slot 2 and a V-34 in slot 1; board 2: a QVX-8 with a V-48
// in slot 3.
const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-6", "connection": "local", "version": 1, "serial": 600001,
   "quorinfo": {"address": 832, "interrupt": 7, "identifier": 106},
   "modules": [{"slot": 1, "layer": 0, "kind": "V-34", "version": 1, "serial": 34001},
               {"slot": 2, "layer": 0, "kind": "V-32", "version": 7, "serial": 32001,
                "eeprom": {"words": {"2": 1, "3": "0x1843", "8": 1, "9": 1}}}]},
  {"board": 2, "kind": "QVX-8", "connection": "local", "version": 2, "serial": 800002,
   "quorinfo": {"address": 896, "interrupt": 11, "identifier": 108},
   "modules": [{"slot": 3, "layer": 0, "kind": "V-48", "version": 2, "serial": 48001,
                "eeprom": {"words": {"2": "0x0301", "4": "0x0737"}}}]}
]})";

std::vector<std::pair<DWORD, DWORD>> g_tones;
void RecordTone(DWORD frequency, DWORD duration) { g_tones.emplace_back(frequency, duration); }

class PortCfgEntry : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(BenchText());
    g_tones.clear();
    w32::SetToneListener(RecordTone);
    // The installation whose driver folder holds the kernel driver.
    install_ = home() + "/install";
    krt::testing::WriteHostFile(install_ + "/driver/QVXCOM.SYS", "installation's driver");
    ASSERT_EQ(SetKrt32Path(w32::HostToWindows(install_).c_str()), 0);
  }
  void TearDown() override {
    qv8_exit();
    w32::SetToneListener(nullptr);
    w32::SetPlatformIdForTesting(0);
    machine_.End();
    BenchTest::TearDown();
  }

  // The bench of the test's machine; its boards' types in types_.
  virtual const char* BenchText() const { return kBench; }

  // The entry on a board of the bench (by default 1, a QVX-6, or 2, a QVX-8) as KRT32 calls
  // it once the board runs.
  HWND Start(WORD board, WORD slot, WORD index) {
    const WORD type = types_.count(board) ? types_.at(board) : 6;
    EXPECT_EQ(type == 8 ? qv8_start(board, 0, 0, 0, 0, nullptr, 50) : qv6_start(board, 0, 0, 0, 0, nullptr, 50), 0);
    if (afterStart_) afterStart_();
    return start_(board, type, slot, index);
  }

  // Runs the entry; `onWizard` sees the wizard's General page, which is then cancelled.
  // Whether the wizard came.
  bool StartWizard(WORD board, WORD slot, WORD index, const std::function<void(HWND sheet, HWND page)>& onWizard) {
    bool shown = false;
    ui_.When([] { return Visible(kWizardCaption) != nullptr; },
             [&] {
               HWND sheet = Visible(kWizardCaption);
               HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
               if (page && UiDriver::Visible(page)) {
                 shown = true;
                 onWizard(sheet, page);
               }
               ui_.ClickButton(sheet, IDCANCEL);
             });
    EXPECT_EQ(Start(board, slot, index), nullptr);  // a wizard leaves KRT32 no window
    return shown;
  }

  // The wizard is up with its General page shown (its controls exist).
  static bool WizardShown() {
    HWND sheet = Visible(kWizardCaption);
    HWND page = sheet ? reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    return page && UiDriver::Visible(page);
  }
  static HWND Visible(const std::string& caption) {
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT))
      if (::IsWindowVisible(w) && UiDriver::Text(w) == caption) return w;
    return nullptr;
  }
  static std::string Item(HWND page, int id) { return UiDriver::Text(::GetDlgItem(page, id)); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_.Boxes()) out.push_back(b.text);
    return out;
  }

  static bool ServiceExists() {
    SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? ::OpenServiceA(manager, "QvxCom", SERVICE_QUERY_STATUS) : nullptr;
    if (service) ::CloseServiceHandle(service);
    if (manager) ::CloseServiceHandle(manager);
    return service != nullptr;
  }
  std::string DriverImage() const {
    return krt::testing::ReadHostFile(home() + "/drive_c/WINDOWS/SYSTEM32/DRIVERS/QVXCOM.SYS");
  }

  std::map<WORD, WORD> types_ = {{1, 6}, {2, 8}};
  std::function<void()> afterStart_;  // between the board's start and the entry
  std::string install_;
  w32::LazyProc<decltype(a_portcfg_start)> start_{"A_PORTCFG", "a_portcfg_start"};
  krt::testing::BoxResponder boxes_;
  krt::testing::FileDialogResponder files_;
  krt::testing::Machine machine_;
  UiDriver ui_;
};
// ---------------------------------------------------------------- a device the driver knows

constexpr const char* kServices = "System\\CurrentControlSet\\Services\\QvxCom";

class PortCfgSheet : public PortCfgEntry {
 protected:
  // The running driver, with the interface 1/2/index's device subkey.
  void SetUp() override {
    PortCfgEntry::SetUp();
    krt::testing::WriteHostFile(home() + "/drive_c/WINDOWS/SYSTEM32/DRIVERS/QVXCOM.SYS",
                                krt::testing::ReadHostFile(krt::testing::BuildDir() + "/driver/QVXCOM.SYS"));
    WriteDevices();
    SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = ::CreateServiceA(manager, "QVXCOM", "Quorva Communication driver", SERVICE_ALL_ACCESS,
                                         SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                         "C:\\WINDOWS\\SYSTEM32\\DRIVERS\\QVXCOM.SYS", "Extended Base", nullptr,
                                         nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(::StartServiceA(service, 0, nullptr));
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
  }
  void TearDown() override {
    for (HWND w : {sheet_, other_})
      if (w && ::IsWindow(w)) ::DestroyWindow(w);
    PortCfgEntry::TearDown();
  }

  // The device subkeys the driver finds at its start: by default the interface 1/2/0's.
  virtual void WriteDevices() { WriteDevice("Device0", "COM5", 0); }

  static void WriteDevice(const std::string& subkey, const char* com, DWORD index, DWORD board = 1, DWORD slot = 2) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\" + subkey).c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto dword = [&](const char* name, DWORD v) {
      ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    };
    auto text = [&](const char* name, const char* v) {
      ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v), DWORD(std::strlen(v) + 1));
    };
    dword("QvxCardNumber", board);
    dword("QvxComLd", 0);
    dword("QvxSerLoop", 0x20);
    text("Config", "Quorva");
    dword("ConfigVersion", 1);
    text("DosDevices", com);
    dword("IfcKey", board * 0x10000 + slot * 0x100 + index);
    ::RegCloseKey(key);
    // Its communication program, as an installation leaves it.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\" + subkey + "\\QvxProg0").c_str(), 0,
                                nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    text("ProgName", "SERLOOP.EXE");
    dword("ProgNr", 0x600);
    dword("TaskNr", 0x20);
    ::RegCloseKey(key);
  }

  // Does the running driver know this COM name, and under which subkey?
  static std::string DriverKnows(const char* com) {
    HANDLE control = ::CreateFileA("\\\\.\\QvxCom", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (control == INVALID_HANDLE_VALUE) return "no driver";
    std::u16string name(com, com + std::strlen(com));
    uint8_t out[512] = {};
    DWORD got = 0;
    const bool known = ::DeviceIoControl(control, 0x9C426004, name.data(), DWORD((name.size() + 1) * 2), out,
                                         sizeof out, &got, nullptr);
    ::CloseHandle(control);
    if (!known) return "";
    std::string path;
    for (uint32_t i = out[30] | out[31] << 8; i + 1 < sizeof out && out[i]; i += 2) path += char(out[i]);
    return path.substr(path.rfind('\\') + 1);
  }

  static HWND Page(HWND sheet) { return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static void Select(HWND sheet, int page) {
    ::SendMessageA(sheet, PSM_SETCURSEL, page, 0);
    UiDriver::RunUntilIdle();
  }
  // Chooses another COM name on the General page (an unsaved change once the page is left).
  static void ChooseCom(HWND sheet, const char* com) {
    HWND list = ::GetDlgItem(Page(sheet), 1000);
    ::SendMessageA(list, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(com));
  }
  std::string Enabling(HWND sheet) {
    Select(sheet, kDriverPage);
    std::string out;
    for (int id : {1007, 1008, 1009}) out += UiDriver::Enabled(::GetDlgItem(Page(sheet), id)) ? '1' : '0';
    return out;
  }
  HWND OpenSheet(WORD index = 0, WORD board = 1, WORD slot = 2) {
    HWND sheet = Start(board, slot, index);
    if (sheet) {
      UiDriver::RunUntilIdle();
      (index ? other_ : sheet_) = sheet;
    }
    return sheet;
  }

  HWND sheet_ = nullptr, other_ = nullptr;
};

// ---------------------------------------------------------------- the board-side programs

constexpr UINT kWriteIns = 0x7A55;
constexpr int kTasklist = 1;  // the Tasklist page's index in the sheet

// A board's five programs, in the check's order.
inline std::vector<std::string> FiveFiles(int type) {
  const std::string t = std::to_string(type);
  return {"SERLOOP.EXE", "SVCREQ.EXE", "TICKGEN.EXE", "QV" + t + "P0520.LIB", "QV" + t + "P0500.LIB"};
}

inline std::string Shipped(const std::string& name) {
  return krt::testing::ReadHostFile(krt::testing::BuildDir() + "/driver/" + name);
}

inline void SetProgramFolder(const std::string& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorva\\KRT32\\COMCONF", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExA(key, "SERLOOPPATH", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD(folder.size() + 1));
  ::RegCloseKey(key);
}

class Tasklist : public PortCfgSheet {
 protected:
  void SetUp() override {
    PortCfgSheet::SetUp();
    // C:\progs holds the board's five programs as the installation ships them.
    for (const std::string& f : FiveFiles(6)) krt::testing::WriteHostFile(Programs(f), Shipped(f));
    SetProgramFolder("C:\\progs\\");
  }
  std::string Programs(const std::string& name = "") const { return home() + "/drive_c/progs/" + name; }

  static HWND TasklistPage(HWND sheet) {
    Select(sheet, kTasklist);
    return Page(sheet);
  }
  static LRESULT Ins(HWND sheet, WPARAM command, CString* name = nullptr) {
    return ::SendMessageA(TasklistPage(sheet), kWriteIns, command, reinterpret_cast<LPARAM>(name));
  }
  static std::string Boxes(HWND page) {
    std::string out;
    for (int id : {1032, 1033, 1034, 1035, 1036})
      out += ::SendMessageA(::GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED ? '1' : '0';
    return out;
  }
  static std::string Tasks(HWND page) {
    std::string out;
    for (int id : {1001, 1014, 1013, 1012, 1011, 1020}) out += Item(page, id) + " ";
    return out;
  }
  // Installs a program file of the folder on the started board.
  static void Run(const std::string& file, WORD program, WORD task) {
    ASSERT_EQ(qv8_transfer_and_install(("C:\\progs\\" + file).c_str(), 0, task, program, 0, 0x908, 0), 0) << file;
  }
};

}  // namespace
