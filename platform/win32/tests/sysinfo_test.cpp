// The Windows version, system information and error texts of the Linux host; drive kinds
// and the current drive under a test's drive map.
#include <windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "testing/drives.h"
#include "testing/home.h"

namespace {

TEST(SysInfoTest, VersionFromTheKernelsRelease) {
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  unsigned major = 0, minor = 0, build = 0;
  // Reads up to three numbers and stops at the first mismatch: "6.8.0-45-generic" gives 6, 8 and
  // 0. A part that is absent stays 0.
  std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
  OSVERSIONINFOA info;
  // The size tells the call which structure it was given, so it must be set first.
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(info.dwMajorVersion, major);
  EXPECT_EQ(info.dwMinorVersion, minor);
  EXPECT_EQ(info.dwBuildNumber, build);
  EXPECT_EQ(std::string(info.szCSDVersion), "Linux " + std::string(u.release));
  OSVERSIONINFOEXA ex;
  ex.dwOSVersionInfoSize = sizeof ex;
  EXPECT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
  // Matches neither the plain structure (148 bytes) nor the extended one (156), so the call is
  // refused.
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&info));
}

TEST(SysInfoTest, SystemInformationOfTheHost) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
#if defined(__x86_64__)
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(si.dwProcessorType, DWORD(PROCESSOR_AMD_X8664));
  EXPECT_GE(si.wProcessorLevel, 6);  // every x86-64 family
#endif
  // Counts the processors online now, not all that are configured.
  EXPECT_EQ(si.dwNumberOfProcessors, DWORD(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(si.dwPageSize, DWORD(sysconf(_SC_PAGESIZE)));
}

TEST(SysInfoTest, SystemTextsOfErrorCodes) {
  char text[1024];
  struct Case {
    DWORD code;
    DWORD flags;
    const char* text;
  } cases[] = {
      {ERROR_PATH_NOT_FOUND, 0, "The system cannot find the path specified.\r\n"},
      {ERROR_ACCESS_DENIED, FORMAT_MESSAGE_IGNORE_INSERTS, "Access is denied.\r\n"},
      {ERROR_SHARING_VIOLATION, 0, "The process cannot access the file because it is being used by another process.\r\n"},
      {ERROR_FILE_NOT_FOUND, FORMAT_MESSAGE_MAX_WIDTH_MASK, "The system cannot find the file specified."},
  };
  for (const Case& c : cases) {
    // The width mask removes the line break at the end, as the last case shows. The returned
    // length leaves out the terminating null.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | c.flags, nullptr, c.code, 0, text, sizeof text, nullptr);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(n, std::string(c.text).size());
  }
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 4711, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
  // The text has 19 characters with its line break and needs 20 bytes with the null, so 10 are too
  // few.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

class DriveTest : public krt::testing::HomeTest {};

TEST_F(DriveTest, DriveKindsUnderATestsMap) {
  // D: gets a folder of its own that Root gives, while N: is reported as a network drive.
  krt::testing::DriveMap drives("D", 'N');
  const std::string d = drives.Root('D');
  mkdir((d + "/proc").c_str(), 0777);
  mkdir((d + "/share").c_str(), 0777);
  mkdir((d + "/plain").c_str(), 0777);
  drives.Mount(d + "/proc", "proc");
  drives.Mount(d + "/share", "fuse.sshfs");
  struct Case {
    const char* root;
    UINT type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED},         {"d:", DRIVE_FIXED},          {"N:\\", DRIVE_REMOTE},
      {"Z:\\", DRIVE_NO_ROOT_DIR},   {"D:\\proc\\", DRIVE_UNKNOWN}, {"D:\\share\\", DRIVE_REMOTE},
      {"D:\\plain\\", DRIVE_NO_ROOT_DIR}, {"D:\\proc", DRIVE_NO_ROOT_DIR}, {"D:\\missing\\", DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
  // Bit 0 stands for A:, so C:, D: and N: are bits 2, 3 and 13.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 13));
  char strings[64];
  // Three roots of three characters, each with its null, make 12; the extra null that closes the
  // list is not counted.
  EXPECT_EQ(GetLogicalDriveStringsA(sizeof strings, strings), 12u);
  // Compared with explicit lengths, since a plain string would end at the first null.
  EXPECT_EQ(std::string(strings, 12), std::string("C:\\\0D:\\\0N:\\\0", 12));

  // Drives count from 1 for A:, so 4 is D:.
  EXPECT_EQ(_chdrive(4), 0);
  EXPECT_EQ(_getdrive(), 4);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  EXPECT_STREQ(cwd, "D:\\");
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\plain"));
  EXPECT_EQ(_chdrive(4), 0);  // already there: the folder stays
  GetCurrentDirectoryA(MAX_PATH, cwd);
  EXPECT_STREQ(cwd, "D:\\plain");
  EXPECT_EQ(_chdrive(26), -1);  // Z: is unmapped
  EXPECT_EQ(_chdrive(0), -1);
  // The two refused changes above left D: current.
  EXPECT_EQ(_getdrive(), 4);
}

TEST_F(DriveTest, TheHostsPseudoFileSystemsAreOfUnknownKind) {
  struct stat st;
  if (stat("/proc/self", &st) != 0) GTEST_SKIP() << "no /proc";
  // Without a test's own map Z: stands for the host's root folder, so this is the host's /proc.
  EXPECT_EQ(GetDriveTypeA("Z:\\proc\\"), UINT(DRIVE_UNKNOWN));
  EXPECT_EQ(GetDriveTypeA("Z:\\"), UINT(DRIVE_FIXED));
}

TEST_F(DriveTest, SymbolicLinksAreReparsePoints) {
  const std::string c = home() + "/drive_c";
  krt::testing::WriteHostFile(c + "/dir/file.txt", "x");
  // The targets are relative to the folder holding the link, so they resolve wherever the test's
  // home lies.
  ASSERT_EQ(symlink("dir", (c + "/linkdir").c_str()), 0);
  ASSERT_EQ(symlink("dir/file.txt", (c + "/linkfile").c_str()), 0);
  ASSERT_EQ(symlink("gone", (c + "/dangling").c_str()), 0);
  struct Case {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},  // with the link's own mode
      {"dir", FILE_ATTRIBUTE_DIRECTORY},
      {"linkdir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"linkfile", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
  };
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA("C:\\*", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  size_t i = 0;
  do {
    std::string name = fd.cFileName;
    // In a do-while, continue jumps to the condition, so FindNextFileA still moves on to the next
    // entry.
    if (name == "." || name == "..") continue;
    ASSERT_LT(i, std::size(cases));
    // Entries are matched by position, so the table must list the names in the order the search
    // returns them.
    EXPECT_EQ(name, cases[i].name);
    // The archive bit is compared only where the table expects it. For "dangling" only the
    // directory and reparse bits count.
    DWORD mask = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | (cases[i].attributes & FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(fd.dwFileAttributes & mask, cases[i].attributes) << name;
    ++i;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  // Catches a listing that ended early, which the loop alone would accept.
  EXPECT_EQ(i, std::size(cases));
}

}  // namespace
