/*
 * Checks the path rules between Windows and host names: making a path absolute, mapping drives to
 * host folders and back, finding files whatever their letter case, and matching wildcards. C:
 * stands for drive_c below the test's home folder and Z: for the host's root; other drives and
 * network paths have no mapping. Windows strings are in code page 1252 and host names in UTF-8, so
 * non-ASCII names change bytes on the way. Relative paths depend on one current directory for the
 * whole process, which the fixture saves and restores.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "testing/home.h"

namespace {

// Tests that move the current Windows directory put it back, so that later tests see
// the process's starting directory.
class PathTest : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    saved_ = w32::CurrentWindowsDirectory();
  }
  void TearDown() override { ASSERT_TRUE(w32::SetCurrentWindowsDirectory(saved_)); }
  std::string driveC() const { return home() + "/drive_c"; }

 private:
  std::string saved_;
};

TEST_F(PathTest, FullPathsAgainstCurrentDirectory) {
  // Writing a file creates C:\work\sub, which must exist before it can become the current
  // directory.
  krt::testing::WriteHostFile(driveC() + "/work/sub/keep", "");
  ASSERT_TRUE(w32::SetCurrentWindowsDirectory("c:/work\\sub"));
  EXPECT_EQ(w32::CurrentWindowsDirectory(), "C:\\work\\sub");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\a\\b", "C:\\a\\b"},
      {"c:/a//b", "C:\\a\\b"},
      {"\\x", "C:\\x"},
      {"/x/y", "C:\\x\\y"},
      {"x\\y", "C:\\work\\sub\\x\\y"},
      {"..", "C:\\work"},
      {"..\\..\\..\\q", "C:\\q"},
      {"C:rel", "C:\\work\\sub\\rel"},
      {"C:", "C:\\work\\sub"},
      {"Z:rel", "Z:\\rel"},
      {"z:", "Z:\\"},
      {"a\\.\\b\\..\\c", "C:\\work\\sub\\a\\c"},
      {"C:\\a\\", "C:\\a\\"},
      {"C:\\", "C:\\"},
      {"file.", "C:\\work\\sub\\file"},
      {"file. . ", "C:\\work\\sub\\file"},
      {"dir.\\f", "C:\\work\\sub\\dir\\f"},
      {"a...\\f", "C:\\work\\sub\\a...\\f"},
      {"\\\\server\\share\\f", ""},
  };
  // From C:\work\sub, three ".." steps stop at the root, so "..\..\..\q" gives C:\q. "C:rel"
  // starts from the current directory because C: is the current drive, while "Z:rel" starts from
  // the root of Z:. Trailing dots and blanks go from the last name, and one trailing dot goes from
  // a folder name, but "a..." inside a path stays. A network path gives an empty string.
  for (const Case& c : cases) EXPECT_EQ(w32::FullWindowsPath(c.in), c.out) << c.in;
}

TEST_F(PathTest, DrivesMapToHostFolders) {
  EXPECT_EQ(w32::WindowsToHost("Z:\\"), "/");
  EXPECT_EQ(w32::WindowsToHost("C:\\"), driveC());
  EXPECT_EQ(w32::WindowsToHost("c:\\new\\file.txt"), driveC() + "/new/file.txt");
  EXPECT_EQ(w32::WindowsToHost("D:\\x"), "");
  EXPECT_EQ(w32::WindowsToHost("\\\\server\\share"), "");
  ASSERT_TRUE(w32::SetCurrentWindowsDirectory("C:\\"));
  EXPECT_EQ(w32::WindowsToHost("\\x"), driveC() + "/x");  // the current directory's drive
  EXPECT_EQ(w32::WindowsToHost("y"), driveC() + "/y");
}

TEST_F(PathTest, ComponentsMatchCaseInsensitivelyWhenExactNameMissing) {
  // These files need a host file system that tells abc from ABC.
  krt::testing::WriteHostFile(driveC() + "/Data/Sub/File.TXT", "x");
  krt::testing::WriteHostFile(driveC() + "/both/abc", "lower");
  krt::testing::WriteHostFile(driveC() + "/both/ABC", "upper");
  krt::testing::WriteHostFile(driveC() + "/both/\xC3\x89t\xC3\xA9", "host names are UTF-8");
  struct Case {
    const char* win;
    std::string host;
  } cases[] = {
      {"C:\\DATA\\sub\\file.txt", "/Data/Sub/File.TXT"},
      {"c:\\Data\\Sub\\File.TXT", "/Data/Sub/File.TXT"},
      {"C:\\data\\NEW\\x", "/Data/NEW/x"},   // missing part kept as written
      {"C:\\both\\abc", "/both/abc"},        // exact name wins
      {"C:\\both\\ABC", "/both/ABC"},
      {"C:\\both\\Abc", "/both/ABC"},        // several matches: the first in byte order
      {"C:\\both\\\xE9T\xC9", "/both/\xC3\x89t\xC3\xA9"},
      {"C:\\new\\\xE9", "/new/\xC3\xA9"},
      {"C:\\DATA\\..\\Data\\.\\SUB", "/Data/Sub"},
  };
  // Each part is looked up by itself, exact name first. "Abc" matches both files without being
  // either, and ABC wins because 'A' (0x41) sorts before 'a' (0x61). The byte 0xE9 is an e with
  // acute in code page 1252 and becomes C3 A9 on the host, even in a name that does not exist yet.
  for (const Case& c : cases) EXPECT_EQ(w32::WindowsToHost(c.win), driveC() + c.host) << c.win;
}

TEST_F(PathTest, HostPathsToWindows) {
  struct Case {
    std::string host;
    const char* win;
  } cases[] = {
      {"/a/b", "Z:\\a\\b"},
      {"/", "Z:\\"},
      {"/a/./b/../c/", "Z:\\a\\c"},
      {"/caf\xC3\xA9", "Z:\\caf\xE9"},
      {home() + "/drive_c", "C:\\"},
      {home() + "/drive_c/x/y", "C:\\x\\y"},
      {home() + "/drive_cx/y", ""},  // not under drive_c: stays on Z:
  };
  for (const Case& c : cases) {
    // An empty win field means the host path itself behind "Z:", with its slashes turned. This
    // catches a prefix test that takes drive_cx for a path inside drive_c.
    std::string expect = *c.win ? c.win : "Z:" + c.host;
    for (char& ch : expect)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(w32::HostToWindows(c.host), expect) << c.host;
  }
  // Both directions agree for existing paths.
  krt::testing::WriteHostFile(driveC() + "/Round/Trip.dat", "");
  EXPECT_EQ(w32::WindowsToHost(w32::HostToWindows(driveC() + "/Round/Trip.dat")), driveC() + "/Round/Trip.dat");
  // Coming back from the host gives the spelling stored on disk, not the one asked for.
  EXPECT_EQ(w32::HostToWindows(w32::WindowsToHost("c:\\round\\trip.dat")), "C:\\Round\\Trip.dat");
}

TEST_F(PathTest, CurrentDirectoryRefusesMissingAndFiles) {
  krt::testing::WriteHostFile(driveC() + "/file", "");
  EXPECT_FALSE(w32::SetCurrentWindowsDirectory("C:\\missing"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A file in the place of a folder has its own error code, different from that of a missing name.
  EXPECT_FALSE(w32::SetCurrentWindowsDirectory("C:\\file"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  EXPECT_FALSE(w32::SetCurrentWindowsDirectory("Q:\\"));
}

TEST(Wildcards, MatchAsFindFirstFile) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "abc", true},          {"*", "a.b.c", true},          {"*.*", "abc", true},
      {"*.*", "a.b", true},        {"*.txt", "a.txt", true},      {"*.TXT", "a.txt", true},
      {"*.txt", "a.b.txt", true},  {"*.txt", ".txt", true},       {"*.txt", "a.txt.bak", false},
      {"*.txt", "atxt", false},    {"*txt", "a.txt", true},       {"*.", "abc", true},
      {"*.", "a.b", false},        {"x.", "x", true},             {"x.*", "x", true},
      {"x.*", "x.y", true},        {"x.*", "xy", false},          {"?", "a", true},
      {"?", "ab", false},          {"???", "ab", true},           {"???.txt", "ab.txt", true},
      {"???.txt", "abcd.txt", false}, {"a?c", "abc", true},       {"a?c", "a.c", false},
      {"a*", "abc.def", true},     {"*a", "xya", true},           {"*a", "xyab", false},
      {"a*b", "a.b", true},        {"ab*.t?t", "abc.txt", true},  {"ab*.t?t", "abc.tt", false},
      {"ab?", "ab", true},         {"data??.ins", "data1.ins", true}, {"abc", "ABC", true},
      {"\xE9*", "\xC9t\xE9", true}, {"abc", "abd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(w32::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(Names, FoldAs1252) {
  // The last pair, 0x9A and 0x8A, is s with caron, a letter that code page 1252 has and Latin-1
  // lacks.
  EXPECT_TRUE(w32::NamesEqualNoCase("K\xE4se\x9A", "k\xC4SE\x8A"));
  // These two differ by 0x20, just as the letter pairs around them do, so folding by that bit
  // alone would make them equal.
  EXPECT_FALSE(w32::NamesEqualNoCase("\xF7", "\xD7"));  // division and multiplication signs
  EXPECT_FALSE(w32::NamesEqualNoCase("ab", "abc"));
}

}  // namespace
