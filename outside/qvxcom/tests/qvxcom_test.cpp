// The kernel driver QVXCOM through the service manager, CreateFile and DeviceIoControl: its
// devices from its service key's subkeys, the four control codes, a restart after a subkey
// changed, the start at boot, and a second process seeing the same devices.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "bench/bench_test.h"
#include "device_table.h"
#include "testing/home.h"
#include "testing/machine.h"
#include "win32/device_io.h"
#include "win32/dos_devices.h"
#include "win32/path.h"
#include "win32/services.h"

namespace {

// These follow the Windows CTL_CODE layout: device type 0x9C42, read access, buffered transfer.
// The function number is in bits 2 to 13, so 0x6004 gives 0x801 and 0x600C, 0x6010 and 0x6014 give
// 0x803 to 0x805. 0x802 is the gap that the first test uses as an unknown code.
constexpr DWORD kGetDevice = 0x9C426004, kRemoveDevice = 0x9C42600C, kGetVersion = 0x9C426010,
                kPrepareStop = 0x9C426014;
constexpr const char* kServiceKey = "System\\CurrentControlSet\\Services\\QvxCom";

// Fixture holding a service manager handle and, once Install has run, the driver's service. Tests
// add subkeys before they start the service, because the driver reads them at its start.
class QvxCom : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    // The bench has board 1 alone, yet devices naming boards 2 and 3 are expected to appear: the
    // board number of a device is taken from its subkey.
    UseBench(R"({"boards": [{"board": 1, "kind": "QVX-6", "connection": "local", "version": 1}]})");
    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    // Null when Install did not run or failed. The stop's result is ignored, since a test may have
    // stopped the service already.
    if (service_) {
      SERVICE_STATUS st;
      ControlService(service_, SERVICE_CONTROL_STOP, &st);
      CloseServiceHandle(service_);
    }
    CloseServiceHandle(manager_);
    machine_.End();
    BenchTest::TearDown();
  }

  // The driver's service with an image at C:\WINDOWS\SYSTEM32\DRIVERS\QVXCOM.SYS.
  void Install(const std::string& image, DWORD start = SERVICE_DEMAND_START) {
    // Creating the service does not check the image; a bad one shows up when the service is
    // started, which the boot test relies on.
    krt::testing::WriteHostFile(krt::testing::HomeDir() + "/drive_c/WINDOWS/SYSTEM32/DRIVERS/QVXCOM.SYS", image);
    service_ = CreateServiceA(manager_, "QVXCOM", "Quorva Communication driver", SERVICE_ALL_ACCESS,
                              SERVICE_KERNEL_DRIVER, start, SERVICE_ERROR_NORMAL,
                              "C:\\WINDOWS\\SYSTEM32\\DRIVERS\\QVXCOM.SYS", "Extended Base", nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(service_, nullptr);
  }
  static std::string OwnImage() { return krt::testing::ReadHostFile(krt::testing::BuildDir() + "/driver/QVXCOM.SYS"); }

  // A null `dos` leaves the DosDevices value out. A failed ASSERT here leaves this helper but not
  // the calling test.
  static void AddDevice(const std::string& subkey, const char* dos, DWORD board) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServiceKey) + "\\" + subkey).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (dos) RegSetValueExA(key, "DosDevices", 0, REG_SZ, reinterpret_cast<const BYTE*>(dos), DWORD(std::strlen(dos) + 1));
    RegSetValueExA(key, "QvxCardNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&board), sizeof board);
    RegCloseKey(key);
  }

  static HANDLE Open(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // An unknown name gives "". QueryDosDevice fills in a list of strings, of which the conversion
  // keeps the first, the current target.
  static std::string Target(const char* dos) {
    char target[256] = "";
    return QueryDosDeviceA(dos, target, sizeof target) ? target : "";
  }
  // Widens byte by byte, which is right for ASCII names.
  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  // GET_DEVICE for a COM name: the board and the key path of the description, or "" when
  // the driver does not know the name.
  static std::string Describe(HANDLE control, const std::string& dos, uint16_t* board = nullptr) {
    // The driver takes UTF-16 with its terminator, sized in bytes: "COM5" is (4 + 1) * 2 = 10.
    const std::u16string name = Wide(dos);
    uint8_t out[512] = {};
    DWORD got = 0;
    if (!DeviceIoControl(control, kGetDevice, const_cast<char16_t*>(name.c_str()), DWORD((name.size() + 1) * 2), out,
                         sizeof out, &got, nullptr))
      return "";
    EXPECT_EQ(got, 512u);
    if (board) *board = uint16_t(out[4] | out[5] << 8);
    uint32_t at = 0;
    // Bytes 30 to 33 hold the path's offset from the start of the record; 30 is not a multiple of
    // 4, hence the copy instead of a cast.
    std::memcpy(&at, out + 30, 4);
    std::string path;
    // Keeps the low byte of each UTF-16 unit and stops at the terminator or at the buffer's end,
    // so a bad offset yields an empty path instead of a read past `out`.
    for (uint32_t i = at; i + 1 < sizeof out && out[i]; i += 2) path += char(out[i]);
    return path;
  }

  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
  krt::testing::Machine machine_;
};

TEST_F(QvxCom, DevicesFromTheSubkeysAndTheFourCodes) {
  // The device's number comes from the subkey and not from the COM name: Device0 with COM7 must
  // become \Device\QvxCom0.
  AddDevice("Device5", "COM5", 3);
  AddDevice("Device0", "COM7", 1);
  AddDevice("DeviceX", "COM8", 1);  // no number in its name: no device
  Install(OwnImage());
  EXPECT_EQ(Open("\\\\.\\QvxCom"), INVALID_HANDLE_VALUE);  // not started yet
  ASSERT_TRUE(StartServiceA(service_, 0, nullptr)) << GetLastError();
  SERVICE_STATUS st{};
  ASSERT_TRUE(QueryServiceStatus(service_, &st));
  EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_RUNNING));

  EXPECT_EQ(Target("COM5"), "\\Device\\QvxCom5");
  EXPECT_EQ(Target("COM7"), "\\Device\\QvxCom0");
  EXPECT_EQ(Target("COM8"), "");
  HKEY map = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map), ERROR_SUCCESS);
  char value[16] = "";
  DWORD size = sizeof value;
  // SERIALCOMM maps the other way round from the DOS names: the value's name is the device, its
  // data the COM name.
  EXPECT_EQ(RegQueryValueExA(map, "\\Device\\QvxCom5", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(value, "COM5");
  RegCloseKey(map);

  HANDLE port = Open("\\\\.\\COM5");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  CloseHandle(port);

  HANDLE control = Open("\\\\.\\QvxCom");
  ASSERT_NE(control, INVALID_HANDLE_VALUE);
  char version[64] = "x";
  DWORD got = 0;
  ASSERT_TRUE(DeviceIoControl(control, kGetVersion, nullptr, 0, version, sizeof version, &got, nullptr));
  EXPECT_STREQ(version, "QVXCOM 1.00");
  // The text is 11 characters and needs 12 bytes with its terminator, so a buffer of 10 must be
  // refused, not filled with a cut text.
  EXPECT_FALSE(DeviceIoControl(control, kGetVersion, nullptr, 0, version, 10, &got, nullptr));

  uint16_t board = 0;
  EXPECT_EQ(Describe(control, "COM5", &board),
            "\\REGISTRY\\MACHINE\\System\\CurrentControlSet\\Services\\QvxCom\\Device5");
  EXPECT_EQ(board, 3);
  // Lower case on purpose: the driver's name lookup ignores case.
  EXPECT_EQ(Describe(control, "com7", &board),
            "\\REGISTRY\\MACHINE\\System\\CurrentControlSet\\Services\\QvxCom\\Device0");
  EXPECT_EQ(board, 1);
  EXPECT_EQ(Describe(control, "COM8"), "");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  const std::u16string device5 = Wide("Device5");
  // Removal goes by subkey name, not COM name; 16 bytes are the 7 characters and the terminator.
  // The repeat further down fails because the device is already gone.
  EXPECT_TRUE(DeviceIoControl(control, kRemoveDevice, const_cast<char16_t*>(device5.c_str()), 16, nullptr, 0, &got,
                              nullptr));
  EXPECT_EQ(Describe(control, "COM5"), "");
  EXPECT_EQ(Target("COM5"), "");
  EXPECT_EQ(Open("\\\\.\\COM5\\x"), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeviceIoControl(control, kRemoveDevice, const_cast<char16_t*>(device5.c_str()), 16, nullptr, 0, &got,
                               nullptr));

  uint32_t one = 1, two = 2;
  EXPECT_FALSE(DeviceIoControl(control, kPrepareStop, &two, 4, nullptr, 0, &got, nullptr));
  EXPECT_TRUE(DeviceIoControl(control, kPrepareStop, &one, 4, nullptr, 0, &got, nullptr));
  // The same input 1 was accepted just before, so the failure that follows comes from the injected
  // fault, which one call uses up.
  bench::Fault refuse;
  refuse.call = "qvxcomPrepareStop";
  refuse.code = 1;
  B().Inject(refuse);
  EXPECT_FALSE(DeviceIoControl(control, kPrepareStop, &one, 4, nullptr, 0, &got, nullptr));
  EXPECT_TRUE(DeviceIoControl(control, kPrepareStop, &one, 4, nullptr, 0, &got, nullptr));  // one refusal
  EXPECT_FALSE(DeviceIoControl(control, 0x9C426008, nullptr, 0, nullptr, 0, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  CloseHandle(control);

  // Stopped, the driver takes its devices, their names and entries with it.
  ASSERT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(Target("COM7"), "");
  EXPECT_EQ(Open("\\\\.\\QvxCom"), INVALID_HANDLE_VALUE);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map), ERROR_SUCCESS);
  // The earlier query set `size` to the length of "COM5" with its terminator, so it must be the
  // full buffer again.
  size = sizeof value;
  EXPECT_NE(RegQueryValueExA(map, "\\Device\\QvxCom0", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
            ERROR_SUCCESS);
  RegCloseKey(map);
}

TEST_F(QvxCom, ARestartReadsTheChangedSubkeysAndASecondProcessSeesThem) {
  AddDevice("Device1", "COM4", 1);
  Install(OwnImage());
  ASSERT_TRUE(StartServiceA(service_, 0, nullptr));
  EXPECT_FALSE(StartServiceA(service_, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_ALREADY_RUNNING));
  AddDevice("Device2", "COM6", 2);
  // This handle stays open across the stop and start below, and must then reach the restarted
  // driver.
  HANDLE control = Open("\\\\.\\QvxCom");
  EXPECT_EQ(Describe(control, "COM6"), "");  // not before the driver restarts
  SERVICE_STATUS st;
  ASSERT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &st));
  ASSERT_TRUE(StartServiceA(service_, 0, nullptr));
  EXPECT_NE(Describe(control, "COM6"), "");
  CloseHandle(control);

  // The child reports through its exit status alone, since a gtest failure recorded there would
  // not reach the parent. It must leave by _exit: running on into TearDown would stop the service
  // the parent still uses.
  const pid_t child = fork();
  if (child == 0) {
    HANDLE other = Open("\\\\.\\QvxCom");
    uint16_t board = 0;
    // The order matters: Describe fills `board` before it is compared, and is not called on an
    // invalid handle.
    const bool seen = other != INVALID_HANDLE_VALUE && Describe(other, "COM6", &board).size() > 0 && board == 2 &&
                      Describe(other, "COM4").size() > 0;
    _exit(seen ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(QvxCom, OnlyADriverImageOfOursStartsAndTheBootStartsIt) {
  Install("MZ not a driver image of ours", SERVICE_AUTO_START);
  EXPECT_FALSE(StartServiceA(service_, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
  SERVICE_STATUS st{};
  ASSERT_TRUE(QueryServiceStatus(service_, &st));
  EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_STOPPED));

  AddDevice("Device3", "COM3", 1);
  krt::testing::WriteHostFile(krt::testing::HomeDir() + "/drive_c/WINDOWS/SYSTEM32/DRIVERS/QVXCOM.SYS", OwnImage());
  // No StartService call follows, so a running state can only come from SERVICE_AUTO_START. The
  // service handle is used across the reboot.
  krt::testing::Machine::Reboot();
  ASSERT_TRUE(QueryServiceStatus(service_, &st));
  EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(Target("COM3"), "\\Device\\QvxCom3");
  // COM9 is a plain name with no subkey behind it, so nothing recreates it at boot, while the
  // driver makes COM3 again from Device3.
  DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM9", "\\Device\\Serial0");
  krt::testing::Machine::Reboot();  // the driver stops and starts again; other names go
  EXPECT_EQ(Target("COM3"), "\\Device\\QvxCom3");
  EXPECT_EQ(Target("COM9"), "");
}

TEST(QvxComDeviceTable, NumbersAndLines) {
  uint32_t n = 0;
  EXPECT_TRUE(qvxcom::DeviceNumber("device12", n));
  EXPECT_EQ(n, 12u);
  // The last name's 12345678901 exceeds the 32-bit maximum of 4294967295; the others lack digits,
  // have trailing text or a wrong prefix.
  for (const char* bad : {"Device", "DeviceX", "Device1a", "Port1", "Device12345678901"})
    EXPECT_FALSE(qvxcom::DeviceNumber(bad, n)) << bad;
  // A device line holds number, subkey, COM name and board. "broken" lacks the fields and 70000
  // exceeds a 16-bit board number (65535); both lines are dropped without losing Device5.
  const qvxcom::DeviceTable t = qvxcom::Parse("QvxCom\nV 1\n5 Device5 COM5 3\nbroken\n6 Device6 COM6 70000\n");
  ASSERT_EQ(t.devices.size(), 1u);
  EXPECT_EQ(t.devices[0], (qvxcom::Device{5, "Device5", "COM5", 3}));
  EXPECT_EQ(qvxcom::Parse(qvxcom::Serialize(t)).devices, t.devices);
}

}  // namespace
