// The process token's shutdown privilege and the machine's reboot it allows; device control
// on handles that name no driver's device.
#include <windows.h>

#include <gtest/gtest.h>

#include "testing/home.h"
#include "win32/device_io.h"
#include "win32/dos_devices.h"
#include "win32/services.h"
#include "win32/shutdown.h"

namespace {

// Checks that a reboot needs the shutdown privilege enabled in the process token, and what device
// control answers on a plain file. COM9 serves as the marker: it is defined first, must survive
// the refused exits and must be gone after the accepted reboot. Adjust returns just success or
// failure and leaves the reason in the last error, which the test reads straight afterwards.
class Shutdown : public krt::testing::HomeTest {
 protected:
  // Enables or disables the shutdown privilege through a token opened with `access`.
  static BOOL Adjust(DWORD access, bool enable) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), access, &token)) return FALSE;
    TOKEN_PRIVILEGES p{};
    p.PrivilegeCount = 1;
    p.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    BOOL ok = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &p.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr);
    CloseHandle(token);
    return ok;
  }
  static bool Com9Defined() {
    char target[64];
    return QueryDosDeviceA("COM9", target, sizeof target) != 0;
  }
};

TEST_F(Shutdown, RebootNeedsTheEnabledPrivilegeAndClearsTheMachinesDosDevices) {
  // Booting now keeps a pending boot from emptying the device table after COM9 has been defined.
  w32::BootIfNeeded();
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM9", "\\Device\\Serial8"));
  LUID luid{};
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &luid));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SUCH_PRIVILEGE));

  EXPECT_FALSE(Adjust(TOKEN_QUERY, true));  // not opened for adjusting
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(Adjust(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, false));
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
  EXPECT_TRUE(Com9Defined());

  ASSERT_TRUE(Adjust(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, true));
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN, 0));  // the host is never shut down
  EXPECT_TRUE(Com9Defined());
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_FALSE(Com9Defined());
  // The token belongs to the test process, so a privilege left enabled would carry over to later
  // tests in it.
  ASSERT_TRUE(Adjust(TOKEN_ADJUST_PRIVILEGES, false));
}

TEST_F(Shutdown, DeviceControlOnAFileIsNoFunction) {
  HANDLE file = CreateFileA("C:\\x.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Starting from 7 shows that the failed call itself sets the count to 0.
  DWORD got = 7;
  EXPECT_FALSE(DeviceIoControl(file, 0x9C426010, nullptr, 0, nullptr, 0, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  EXPECT_EQ(got, 0u);
  CloseHandle(file);
  EXPECT_FALSE(DeviceIoControl(file, 0x9C426010, nullptr, 0, nullptr, 0, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
