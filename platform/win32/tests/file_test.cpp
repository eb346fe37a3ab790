/*
 * Drives the file calls of the Win32 layer through Windows paths and checks what they do to the
 * host files beneath. A test plants files with WriteHostFile, calls the API under a C: name, then
 * compares the return value, GetLastError and, where content matters, what ReadHostFile finds
 * under host(). The last error has to be read before another call can replace it. Open handles
 * matter as well: they decide whether a later open or delete of the same file succeeds.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "testing/home.h"

using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

namespace {

class FileTest : public krt::testing::HomeTest {
 protected:
  // host("d/f") is home() + "/drive_c/d/f", the file the API calls C:\d\f. Nothing is translated
  // here, so `rel` needs forward slashes and, on a case-sensitive host, the exact spelling.
  std::string host(const std::string& rel) const { return home() + "/drive_c/" + rel; }
};

// Runs the five dispositions against a file that exists and one that doesn't. CREATE_ALWAYS and
// OPEN_ALWAYS set ERROR_ALREADY_EXISTS along with a good handle, which is how a caller learns that
// the file was there before.
TEST_F(FileTest, CreateFileDispositions) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;       // GetLastError after the call
    const char* after; // content afterwards; nullptr: no file
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  int i = 0;
  for (const Case& c : cases) {
    // A separate name for each row, case0.dat to case9.dat, keeps a file left by one row from
    // upsetting the `exists` condition of another.
    std::string name = "case" + std::to_string(i++) + ".dat";
    if (c.exists) WriteHostFile(host(name), "old");
    // A value no row expects: where the table says ERROR_SUCCESS, the call must have cleared the
    // last error, not merely left it alone.
    SetLastError(12345);
    HANDLE h = CreateFileA(("C:\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD err = GetLastError();
    SCOPED_TRACE(name);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(err, c.error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    struct stat st;
    EXPECT_EQ(stat(host(name).c_str(), &st) == 0, c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(ReadHostFile(host(name)), c.after);
    }
  }
}

TEST_F(FileTest, CreateFileRefusals) {
  WriteHostFile(host("dir/file"), "x");
  WriteHostFile(host("ro"), "x");
  chmod(host("ro").c_str(), 0444);
  // The error tells which part of the request failed. A missing folder or an unknown drive is
  // ERROR_PATH_NOT_FOUND; a folder can't be opened as a file; CREATE_ALWAYS on the read-only file
  // is denied even with GENERIC_READ, since it would empty the file; TRUNCATE_EXISTING without
  // GENERIC_WRITE and a disposition of 0 are bad parameters although the file exists.
  struct Case {
    const char* name;
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {"C:\\nodir\\f", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\nodir\\f", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\dir", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\ro", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\ro", GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"C:\\dir\\file", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {"C:\\dir\\file", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
      {"Q:\\file", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    HANDLE h = CreateFileA(c.name, c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // The read-only file opens for reading, under any case of its name.
  HANDLE h = CreateFileA("c:\\RO", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

// Sharing is checked in both directions: the new handle's access against the share modes of those
// already open, and their access against the new handle's share mode.
TEST_F(FileTest, SharingModesBetweenHandles) {
  WriteHostFile(host("shared"), "x");
  auto open = [](DWORD access, DWORD share) {
    return CreateFileA("C:\\shared", access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  HANDLE reader = open(GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  HANDLE second = open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  CloseHandle(second);
  EXPECT_EQ(open(GENERIC_WRITE, FILE_SHARE_READ), INVALID_HANDLE_VALUE);  // reader refuses writers
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // Read access alone would suit `reader`; it is the share mode of 0 that clashes with the read
  // access `reader` already holds.
  EXPECT_EQ(open(GENERIC_READ, 0), INVALID_HANDLE_VALUE);  // would refuse the reader
  EXPECT_FALSE(DeleteFileA("C:\\shared"));                  // no FILE_SHARE_DELETE
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(CloseHandle(reader));
  HANDLE writer = open(GENERIC_WRITE, 0);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
  EXPECT_TRUE(DeleteFileA("C:\\shared"));
}

TEST_F(FileTest, ReadWriteSeekAndSize) {
  HANDLE h = CreateFileA("C:\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // Offset 6 is the w of "hello world"; the read asks for 16 bytes, gets the 11 - 6 = 5 that are
  // left and still succeeds.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  // From the end, 11 - 5 = 6. The next call would land at 6 - 100 = -94 and is refused.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 6u);  // unchanged by the failure
  // Positions past 4 GiB through the high part.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 0x10, &high, FILE_BEGIN), 0x10u);
  EXPECT_EQ(high, 1);
  // A low half of 0xFFFFFFFF looks like INVALID_SET_FILE_POINTER, so callers passing a high part
  // tell success by the last error. A successful seek must therefore clear it.
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  // Cuts the file at the current position, 5, which leaves "hello".
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 99;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 5u);
  EXPECT_EQ(sizeHigh, 0u);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadHostFile(host("rw.bin")), "hello");
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  // A handle opened for reading refuses writes.
  h = CreateFileA("C:\\rw.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle(nullptr, h, nullptr, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(h);
  EXPECT_TRUE(ReadFile(dup, buf, 5, &n, nullptr));  // the object lives while a handle does
  EXPECT_EQ(std::string(buf, n), "hello");
  CloseHandle(dup);
}

TEST_F(FileTest, DeleteOnClose) {
  HANDLE h = CreateFileA("C:\\tmp.del", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(GetFileAttributesA("C:\\tmp.del"), INVALID_FILE_ATTRIBUTES);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA("C:\\tmp.del"), INVALID_FILE_ATTRIBUTES);
}

// Names matching `pattern`, in the order the API gives them. A failed search gives the single
// element "error N" instead, so names and errors compare in one form: 2 is ERROR_FILE_NOT_FOUND, 3
// ERROR_PATH_NOT_FOUND.
std::vector<std::string> List(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
  do names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  // FindNextFileA returns FALSE at the end and on failure alike; the last error tells them apart
  // and must be read before FindClose.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST_F(FileTest, FindFilesByPattern) {
  for (const char* n : {"b.TXT", "a.txt", "noext", "Long File Name.text", "c.txt.bak"}) WriteHostFile(host("f/") + n, "12345");
  WriteHostFile(host("f/sub/x"), "");
  using V = std::vector<std::string>;
  // The order ignores case: "Long File Name.text" stands after c.txt.bak, where a byte order would
  // put it before a.txt.
  EXPECT_EQ(List("C:\\f\\*"), (V{".", "..", "a.txt", "b.TXT", "c.txt.bak", "Long File Name.text", "noext", "sub"}));
  EXPECT_EQ(List("C:\\f\\*.*"), List("C:\\f\\*"));
  EXPECT_EQ(List("c:/F/*.txt"), (V{"a.txt", "b.TXT"}));
  EXPECT_EQ(List("C:\\f\\*."), (V{".", "..", "noext", "sub"}));
  EXPECT_EQ(List("C:\\f\\?.txt"), (V{"a.txt", "b.TXT"}));
  EXPECT_EQ(List("C:\\f\\NOEXT"), (V{"noext"}));
  // A folder without a match gives error 2, a missing folder error 3. A path ending in a backslash
  // has no name to match and gives error 2.
  EXPECT_EQ(List("C:\\f\\*.none"), (V{"error 2"}));
  EXPECT_EQ(List("C:\\missing\\*"), (V{"error 3"}));
  EXPECT_EQ(List("C:\\f\\"), (V{"error 2"}));
  EXPECT_EQ(List("C:\\*"), (V{"f"}));  // a drive's root lists no dots

  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA("C:\\f\\long*", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Blanks dropped, upper case, six characters plus ~1, extension cut to three: "Long File
  // Name.text" becomes LONGFI~1.TEX.
  EXPECT_STREQ(fd.cAlternateFileName, "LONGFI~1.TEX");
  EXPECT_EQ(fd.nFileSizeLow, 5u);
  EXPECT_EQ(fd.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  FindClose(h);
  h = FindFirstFileA("C:\\f\\sub", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_STREQ(fd.cAlternateFileName, "");
  FindClose(h);
}

// A folder's names and kinds from the directory read: FindFirstFile's names and order,
// without the dots; a link is a link, whatever it leads to.
TEST_F(FileTest, ListFolderGivesNamesAndKinds) {
  for (const char* n : {"b.TXT", "a.txt", "noext"}) WriteHostFile(host("f/") + n, "");
  WriteHostFile(host("f/sub/x"), "");
  ASSERT_EQ(symlink("sub", host("f/to_sub").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", host("f/To_a").c_str()), 0);
  std::vector<w32::FolderEntry> entries;
  ASSERT_TRUE(w32::ListFolder("c:/F\\", &entries));
  std::string listed;
  // Writes @ after a link and / after a folder. to_sub gets @ alone although it leads to a folder,
  // so `folder` must be false for it.
  for (const w32::FolderEntry& e : entries) listed += e.name + (e.link ? "@" : "") + (e.folder ? "/" : "") + " ";
  EXPECT_EQ(listed, "a.txt b.TXT noext sub/ To_a@ to_sub@ ");
  std::vector<std::string> found;
  for (const std::string& n : List("C:\\f\\*"))
    if (n != "." && n != "..") found.push_back(n);
  ASSERT_EQ(found.size(), entries.size());
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], entries[i].name);
  // `entries` still holds six entries from the first call; failure must empty it.
  EXPECT_FALSE(w32::ListFolder("C:\\missing", &entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(FileTest, FoldersDeleteMoveCopy) {
  EXPECT_TRUE(CreateDirectoryA("C:\\d", nullptr));
  EXPECT_FALSE(CreateDirectoryA("c:\\D", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\no\\d", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  WriteHostFile(host("d/f"), "data");
  EXPECT_FALSE(RemoveDirectoryA("C:\\d"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryA("C:\\d\\f"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  EXPECT_FALSE(DeleteFileA("C:\\d"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA("C:\\d\\none"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  // Copies keep content and last-write time; bFailIfExists refuses an existing target.
  FILETIME ft = w32::FileTimeFromUnix(1000000000, 0);
  HANDLE h = CreateFileA("C:\\d\\f", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  EXPECT_TRUE(CopyFileA("C:\\d\\f", "C:\\d\\g", TRUE));
  EXPECT_EQ(ReadHostFile(host("d/g")), "data");
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExA("C:\\d\\g", GetFileExInfoStandard, &info));
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(info.nFileSizeLow, 4u);
  EXPECT_FALSE(CopyFileA("C:\\d\\f", "C:\\d\\g", TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_FALSE(CopyFileA("C:\\d\\none", "C:\\d\\h", FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  // Moves: an existing target needs MOVEFILE_REPLACE_EXISTING; a case-only rename works.
  WriteHostFile(host("d/f"), "new");
  EXPECT_FALSE(MoveFileA("C:\\d\\f", "C:\\d\\g"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA("C:\\d\\f", "C:\\d\\G", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadHostFile(host("d/g")), "new");
  EXPECT_TRUE(MoveFileA("C:\\d\\g", "C:\\d\\Gee.txt"));
  // Source and target are the same file here, so the check for an existing target must let it
  // through, and the host name has to change to GEE.TXT.
  EXPECT_TRUE(MoveFileA("C:\\d\\gee.txt", "C:\\d\\GEE.TXT"));
  EXPECT_EQ(ReadHostFile(host("d/GEE.TXT")), "new");
  EXPECT_FALSE(MoveFileA("C:\\d\\none", "C:\\d\\x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(MoveFileA("C:\\d", "C:\\e"));  // folders move too
  EXPECT_TRUE(DeleteFileA("C:\\e\\gee.txt"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\E"));
}

TEST_F(FileTest, AttributesAndTimes) {
  WriteHostFile(host("a.txt"), "x");
  EXPECT_EQ(GetFileAttributesA("C:\\a.txt"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("C:\\"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("C:\\none\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  WriteHostFile(host(".dotfile"), "");
  EXPECT_EQ(GetFileAttributesA("C:\\.dotfile") & FILE_ATTRIBUTE_HIDDEN, 0u);

  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("C:\\a.txt"), (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(DeleteFileA("C:\\a.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // NORMAL clears the read-only bit; without this the GENERIC_WRITE open below would be denied.
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\a.txt"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);

  // FILETIME counts 100 ns from 1601.
  FILETIME epoch = w32::FileTimeFromUnix(0, 0);
  // From 1601 to 1970 is 11644473600 seconds, times 10000000 units a second.
  EXPECT_EQ((static_cast<uint64_t>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ull);
  // The nanoseconds are a multiple of 100, so they fit a FILETIME exactly (1234567 units) and the
  // value can come back unchanged.
  FILETIME set = w32::FileTimeFromUnix(1234567890, 123456700), write, access;
  HANDLE h = CreateFileA("C:\\a.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(SetFileTime(h, nullptr, &set, &set));
  ASSERT_TRUE(GetFileTime(h, nullptr, &access, &write));
  EXPECT_EQ(write.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(write.dwHighDateTime, set.dwHighDateTime);
  EXPECT_EQ(access.dwLowDateTime, set.dwLowDateTime);
  CloseHandle(h);
}

TEST_F(FileTest, NamesAndCurrentDirectory) {
  // The current directory belongs to the whole process, so it is saved here and put back below;
  // later tests would otherwise start in this one's folder.
  std::string saved = w32::CurrentWindowsDirectory();
  ASSERT_TRUE(CreateDirectoryA("C:\\work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
  char buf[MAX_PATH];
  // C:\work has 7 characters. Success counts without the terminator; a buffer that is too small is
  // answered with 7 + 1 = 8.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 7u);
  EXPECT_STREQ(buf, "C:\\work");
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), 8u);  // too small: the size needed
  LPSTR part = nullptr;
  // Worked out from the text and the current directory, 7 + 1 + 3 + 1 + 8 = 20 characters; neither
  // sub nor file.txt exists.
  EXPECT_EQ(GetFullPathNameA("sub\\file.txt", sizeof buf, buf, &part), 20u);
  EXPECT_STREQ(buf, "C:\\work\\sub\\file.txt");
  EXPECT_STREQ(part, "file.txt");
  EXPECT_FALSE(RemoveDirectoryA("C:\\work"));  // in use as the current directory
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(SetCurrentDirectoryA(saved.c_str()));

  WriteHostFile(host("work/tool.exe"), "");
  // C:\other is missing and is passed over. TOOL has no extension, so .exe is added, and the
  // result keeps the caller's spelling, 7 + 1 + 8 = 16 characters, not that of tool.exe.
  EXPECT_EQ(SearchPathA("C:\\other;C:\\WORK", "TOOL", ".exe", sizeof buf, buf, &part), 16u);
  EXPECT_STREQ(buf, "C:\\WORK\\TOOL.exe");
  EXPECT_EQ(SearchPathA("C:\\other", "tool.exe", nullptr, sizeof buf, buf, &part), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FileTest, TempDrivesVolumes) {
  std::string tmp = home() + "/tmp";
  WriteHostFile(tmp + "/keep", "");
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the string getenv returned; afterwards `old` serves
  // just for its null test.
  std::string oldValue = old ? old : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  char buf[MAX_PATH];
  GetTempPathA(sizeof buf, buf);
  if (old) setenv("TMPDIR", oldValue.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(std::string(buf), w32::HostToWindows(tmp) + "\\");

  char name[MAX_PATH];
  // Three letters of the prefix count, so krtXYZ gives krt. A number of 0 asks the call to pick
  // one and create the file; the number picked is returned and stands in hex in the name.
  UINT u = GetTempFileNameA("C:\\", "krtXYZ", 0, name);
  ASSERT_NE(u, 0u);
  char expect[MAX_PATH];
  std::snprintf(expect, sizeof expect, "C:\\krt%X.TMP", u);
  EXPECT_STREQ(name, expect);
  EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // created
  EXPECT_EQ(GetTempFileNameA("C:\\", "k", 0x1234, name), 0x1234u);
  EXPECT_STREQ(name, "C:\\k1234.TMP");
  EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // named only

  // One bit for each letter, from A at bit 0: C is bit 2 and Z bit 25.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 25));
  // Two strings of 3 + 1 characters make 8. A further null ends the list, so 9 bytes are compared
  // below and a buffer of 4 is answered with 9.
  EXPECT_EQ(GetLogicalDriveStringsA(sizeof buf, buf), 8u);
  EXPECT_EQ(std::string(buf, 9), std::string("C:\\\0Z:\\\0", 9));
  EXPECT_EQ(GetLogicalDriveStringsA(4, buf), 9u);
  EXPECT_EQ(GetDriveTypeA("C:\\"), (UINT)DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("z:\\"), (UINT)DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("D:\\"), (UINT)DRIVE_NO_ROOT_DIR);

  DWORD serial = 0, serial2 = 0, maxLen = 0, flags = 0;
  char fs[16];
  ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, &maxLen, &flags, fs, sizeof fs));
  ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial2, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(serial, serial2);
  EXPECT_NE(serial, 0u);
  EXPECT_EQ(maxLen, 255u);
  EXPECT_STREQ(fs, "NTFS");
  ULARGE_INTEGER total;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", nullptr, &total, nullptr));
  EXPECT_GT(total.QuadPart, 0u);
  DWORD spc, bps, freeC, totalC;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeC, &totalC));
  EXPECT_EQ(bps, 512u);
  EXPECT_GT(totalC, 0u);

  // This call and the next take the buffer before its size, unlike GetTempPathA. C:\WINDOWS has 10
  // characters; \system32 adds 9.
  EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), 19u);
  EXPECT_EQ(GetFileAttributesA("c:\\windows\\system32"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
