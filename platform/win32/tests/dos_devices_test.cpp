// DOS device names: the machine's table as a sequence of calls and their results, and the
// drive letters' answers by kind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testing/drives.h"
#include "testing/home.h"
#include "win32/dos_devices.h"
#include "win32/path.h"
#include "win32/short_path.h"

namespace {

// The targets of a name as a list, or the error of the query.
struct Answer {
  // In the order of the answer, latest definition first; empty when the query failed.
  std::vector<std::string> targets;
  DWORD error = ERROR_SUCCESS;
  bool operator==(const Answer&) const = default;
};

Answer Query(const char* name, DWORD size = 1024) {
  // One byte more than the call is told about, filled with a mark that shows a write past the end.
  std::vector<char> buffer(size + 1, '\x7f');
  SetLastError(0);
  DWORD n = QueryDosDeviceA(name, buffer.data(), size);
  Answer a;
  if (!n) {
    a.error = GetLastError();
    return a;
  }
  // The count includes two NULs: the one that ends the last target and the one that ends the list.
  EXPECT_EQ(buffer[n - 1], 0);
  EXPECT_EQ(buffer[n - 2], 0);
  EXPECT_EQ(buffer[n], '\x7f');  // nothing written past the count
  // Steps from string to string and stops at the empty one, which is the end of the list.
  for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) a.targets.push_back(p);
  return a;
}

class DosDevices : public krt::testing::HomeTest {};

TEST_F(DosDevices, DefineQueryAndRemove) {
  struct Step {
    DWORD flags;
    const char* name;
    const char* target;
    BOOL ok;
    DWORD error;
    Answer after;  // QueryDosDevice("COM5") then
  } steps[] = {
      {DDD_RAW_TARGET_PATH, "COM5", "\\Device\\QvxCom0", TRUE, 0, {{"\\Device\\QvxCom0"}}},
      {0, "com5", "C:\\ports\\five", TRUE, 0, {{"\\??\\C:\\ports\\five", "\\Device\\QvxCom0"}}},
      {DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH | DDD_EXACT_MATCH_ON_REMOVE, "COM5", "\\Device\\QvxCom", FALSE,
       ERROR_FILE_NOT_FOUND, {{"\\??\\C:\\ports\\five", "\\Device\\QvxCom0"}}},
      {DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH, "COM5", "\\Device\\QvxCom", TRUE, 0, {{"\\??\\C:\\ports\\five"}}},
      {DDD_RAW_TARGET_PATH, "COM5", nullptr, FALSE, ERROR_INVALID_PARAMETER, {{"\\??\\C:\\ports\\five"}}},
      {DDD_RAW_TARGET_PATH, "A\\B", "\\Device\\X", FALSE, ERROR_INVALID_PARAMETER, {{"\\??\\C:\\ports\\five"}}},
      {DDD_REMOVE_DEFINITION, "COM5", nullptr, TRUE, 0, {{}, ERROR_FILE_NOT_FOUND}},
      {DDD_REMOVE_DEFINITION, "COM5", nullptr, FALSE, ERROR_FILE_NOT_FOUND, {{}, ERROR_FILE_NOT_FOUND}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.name) + " " + (s.target ? s.target : "(null)"));
    SetLastError(0);
    EXPECT_EQ(DefineDosDeviceA(s.flags, s.name, s.target), s.ok);
    // The error is compared only after a failure, since a successful call need not set it.
    if (!s.ok) {
      EXPECT_EQ(GetLastError(), s.error);
    }
    EXPECT_EQ(Query("COM5"), s.after);
  }
}

TEST_F(DosDevices, BufferSizesAndTheList) {
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM5", "\\Device\\QvxCom0"));
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "Com5", "\\Device\\QvxCom1"));
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "LPT9", "\\Device\\Null"));
  // Both targets have 15 characters: 2 * 15, a NUL for each and one for the list make 33. One byte
  // less fails outright and gives no partial list.
  const size_t need = std::strlen("\\Device\\QvxCom0") * 2 + 3;
  EXPECT_EQ(Query("COM5", static_cast<DWORD>(need)), (Answer{{"\\Device\\QvxCom1", "\\Device\\QvxCom0"}}));
  EXPECT_EQ(Query("COM5", static_cast<DWORD>(need - 1)), (Answer{{}, ERROR_INSUFFICIENT_BUFFER}));
  EXPECT_EQ(Query("COM6"), (Answer{{}, ERROR_FILE_NOT_FOUND}));
  Answer all = Query(nullptr);
  ASSERT_GE(all.targets.size(), 2u);
  EXPECT_EQ(all.targets[0], "LPT9");  // each name once, the latest defined first
  // The two definitions share one entry, which shows the spelling of the later one.
  EXPECT_EQ(all.targets[1], "Com5");
}

// Another process of the machine sees the same table.
TEST_F(DosDevices, TheTableBelongsToTheMachine) {
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM7", "\\Device\\QvxCom3"));
  // The table is kept in a file of the home, with a tab between name and target; that is how it
  // reaches beyond this process.
  EXPECT_TRUE(krt::testing::ReadHostFile(home() + "/dosdevices").find("COM7\t\\Device\\QvxCom3") != std::string::npos);
  w32::ClearDosDevices();
  EXPECT_EQ(Query("COM7"), (Answer{{}, ERROR_FILE_NOT_FOUND}));
}

TEST_F(DosDevices, DriveLettersByTheirKind) {
  // With this map D: answers as a local volume and N: as a network drive, while Q: stays unknown
  // until it is defined below.
  krt::testing::DriveMap drives("D", 'N');
  EXPECT_EQ(Query("C:"), (Answer{{"\\Device\\HarddiskVolume3"}}));
  EXPECT_EQ(Query("d:"), (Answer{{"\\Device\\HarddiskVolume4"}}));
  EXPECT_EQ(Query("N:"), (Answer{{"\\Device\\LanmanRedirector\\;N:0"}}));
  EXPECT_EQ(Query("Q:"), (Answer{{}, ERROR_FILE_NOT_FOUND}));
  ASSERT_TRUE(DefineDosDeviceA(0, "Q:", "C:\\sub"));
  EXPECT_EQ(Query("Q:"), (Answer{{"\\??\\C:\\sub"}}));
  Answer all = Query(nullptr);
  for (const char* d : {"Q:", "C:", "D:", "N:"})
    EXPECT_NE(std::find(all.targets.begin(), all.targets.end(), d), all.targets.end()) << d;
}

// A registered drive is the drive letter's entry in the table: paths through it resolve
// inside its folder, ".." above its root included; registering it again adds no entry; C:
// and a folder that does not exist are refused.
TEST_F(DosDevices, ARegisteredDriveResolvesInsideItsFolder) {
  const std::string share = home() + "/installation/share";
  krt::testing::WriteHostFile(share + "/POST/QA/a.ins", "x");
  // Before the drive is registered its paths have no host file, and the answer is an empty string.
  EXPECT_EQ(w32::WindowsToHost("H:\\POST\\QA\\a.ins"), "");
  ASSERT_TRUE(w32::RegisterDrive('h', share));
  EXPECT_EQ(Query("H:"), (Answer{{"\\??\\" + w32::HostToWindows(share)}}));
  // The result has the case found on disk, not that of the request.
  EXPECT_EQ(w32::WindowsToHost("H:\\post\\qa\\A.INS"), share + "/POST/QA/a.ins");
  EXPECT_EQ(w32::WindowsToHost("H:\\..\\x"), share + "/x");
  // The first ".." undoes POST; the other two are already at the root and stay there, so x lands
  // in the folder itself.
  EXPECT_EQ(w32::WindowsToHost("H:\\POST\\..\\..\\..\\x"), share + "/x");
  ASSERT_TRUE(w32::RegisterDrive('H', share));
  EXPECT_EQ(Query("H:").targets.size(), 1u);
  EXPECT_FALSE(w32::RegisterDrive('C', share));
  EXPECT_FALSE(w32::RegisterDrive('K', share + "/missing"));
  // Belongs to the call just before, the one with the missing folder.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Names with blanks and more than eight letters come back as they are, with no 8.3 form.
TEST_F(DosDevices, ShortPathIsTheLongPath) {
  krt::testing::WriteHostFile(home() + "/drive_c/Program Files/Long Name Folder/qvxcomld", "x");
  char out[MAX_PATH];
  const char* path = "C:\\Program Files\\Long Name Folder\\qvxcomld";
  EXPECT_EQ(GetShortPathNameA(path, out, sizeof out), std::strlen(path));
  EXPECT_STREQ(out, path);
  // With too small a buffer the result is the size needed, NUL included, so it is one more than
  // the length returned on success.
  EXPECT_EQ(GetShortPathNameA(path, out, 5), std::strlen(path) + 1);
  SetLastError(0);
  EXPECT_EQ(GetShortPathNameA("C:\\none\\at all", out, sizeof out), 0u);
  EXPECT_TRUE(GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND);
}

}  // namespace
