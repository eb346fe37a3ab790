// The fixed-name chooser's rules and the program search's folders and drives.
#include "path_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "testing/drives.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "win32/path.h"

namespace {

using portcfg::CPathDialog;

// IsAccepted upper-cases its argument in place, so a literal has to be copied into a writable
// buffer first. The text must fit in 256 bytes with its zero.
bool Accepts(const CPathDialog& d, const char* text) {
  char buffer[256];
  std::strcpy(buffer, text);
  return d.IsAccepted(buffer);
}

TEST(PathDialog, AcceptsOnlyItsNamesInAnyCase) {
  CPathDialog single;
  single.SetFileName("qvxcom.sys");
  EXPECT_TRUE(Accepts(single, "QVXCOM.SYS"));
  EXPECT_TRUE(Accepts(single, "QvxCom.Sys"));
  EXPECT_TRUE(Accepts(single, ""));
  EXPECT_FALSE(Accepts(single, "OTHER.SYS"));
  char text[] = "qvxcom.sys";
  single.IsAccepted(text);
  EXPECT_STREQ(text, "QVXCOM.SYS");  // upper-cased in place

  CPathDialog multiple;
  // With several names set, a selection passes when each quoted name is among them; it may be a
  // part of the list, but one foreign name refuses it.
  multiple.SetFileName("\"SERLOOP.EXE\" \"TICKGEN.EXE\" \"SERLOAD.EXE\"");
  EXPECT_TRUE(Accepts(multiple, "\"serloop.exe\" \"tickgen.exe\""));
  EXPECT_TRUE(Accepts(multiple, "\"TICKGEN.EXE\""));
  EXPECT_FALSE(Accepts(multiple, "\"SERLOOP.EXE\" \"OTHER.EXE\""));
}

TEST(PathDialog, FilterBufferHoldsAtMost1024Bytes) {
  CPathDialog d;
  const std::string description(500, 'd');
  // Two pairs of a 500-byte description and a one-byte pattern use 1006 bytes; 17 more
  // bytes and the list's final zero byte fill the buffer exactly.
  EXPECT_TRUE(d.AddFilter(description.c_str(), "*", 1));
  // The last argument decides between starting the list over (1) and adding to it (0).
  EXPECT_TRUE(d.AddFilter(description.c_str(), "*", 0));
  // Needs 16 + 2 bytes for the pair and 1 for the end: 1006 + 18 + 1 = 1025, one too many. The
  // refusal must leave the list as it was, since the next call, one byte shorter, fits exactly.
  EXPECT_FALSE(d.AddFilter(std::string(15, 'x').c_str(), "*", 0));
  EXPECT_TRUE(d.AddFilter(std::string(14, 'x').c_str(), "*", 0));
  EXPECT_FALSE(d.AddFilter("", "", 0));
  // A reset starts over.
  EXPECT_TRUE(d.AddFilter("Specified file only", "QVXCOM.SYS", 1));
  // Compared as memory because the zeros inside would end a string comparison. The 33rd byte is
  // the literal's own terminator, lying just past the list's end where the earlier 500-byte
  // description stood, so it also shows that the old text was cleared.
  EXPECT_EQ(std::memcmp(d.m_ofn.lpstrFilter, "Specified file only\0QVXCOM.SYS\0\0", 33), 0);
}

TEST(PathDialog, FolderOfTheChosenPath) {
  CPathDialog d;
  // Puts a path where the file dialog leaves the user's choice, so no window is needed.
  std::strcpy(d.m_ofn.lpstrFile, "D:\\INSTALL\\DRIVERS\\QVXCOM.SYS");
  CString folder;
  d.GetFolder(folder);
  EXPECT_EQ(std::string(folder), "D:\\INSTALL\\DRIVERS");
}

class ProgramSearch : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // Must follow the base SetUp, which prepares the home the drives are placed on; the optional
    // delays the map's construction until then. D serves as a local hard disk, N as a drive that
    // is not one.
    map_.emplace("D", 'N');  // on the test's own home
  }
  void TearDown() override { map_.reset(); }
  std::string Root(char drive) const { return map_->Root(drive); }
  std::optional<krt::testing::DriveMap> map_;
};

TEST_F(ProgramSearch, StartsInTheDriversFolderBesideBin) {
  krt::testing::WriteHostFile(Root('D') + "/INSTALL/drivers/SERLOOP.EXE", "x");
  // OTHER gets a BIN folder but no drivers folder beside it, so the search is expected to start in
  // BIN itself.
  krt::testing::WriteHostFile(Root('D') + "/OTHER/BIN/x", "x");
  EXPECT_EQ(std::string(portcfg::ProgramSearchStart("D:\\INSTALL\\BIN")), "D:\\INSTALL\\drivers");
  EXPECT_EQ(std::string(portcfg::ProgramSearchStart("D:\\OTHER\\BIN")), "D:\\OTHER\\BIN");
  EXPECT_EQ(std::string(portcfg::ProgramSearchStart("D:\\INSTALL\\drivers")), "D:\\INSTALL\\drivers");
}

TEST_F(ProgramSearch, LocalHardDisksAndTheSystemFolderCopy) {
  EXPECT_TRUE(portcfg::IsOnLocalHardDisk("C:\\x"));
  EXPECT_TRUE(portcfg::IsOnLocalHardDisk("d:\\x"));
  EXPECT_FALSE(portcfg::IsOnLocalHardDisk("N:\\x"));
  // A share path and a bare name have no drive letter and count as not local.
  EXPECT_FALSE(portcfg::IsOnLocalHardDisk("\\\\server\\share\\x"));
  EXPECT_FALSE(portcfg::IsOnLocalHardDisk("x"));

  krt::testing::WriteHostFile(Root('N') + "/progs/SERLOOP.EXE", "program");
  CString path = "N:\\progs\\SERLOOP.EXE";
  // On success `path` is changed to the copy's location; on failure, as with MISSING.EXE below, it
  // keeps the source path.
  ASSERT_TRUE(portcfg::CopyToSystemFolder("SERLOOP.EXE", path));
  EXPECT_EQ(std::string(path), "C:\\WINDOWS\\SYSTEM32\\SERLOOP.EXE");
  EXPECT_EQ(krt::testing::ReadHostFile(home() + "/drive_c/WINDOWS/SYSTEM32/SERLOOP.EXE"), "program");
  CString missing = "N:\\progs\\MISSING.EXE";
  EXPECT_FALSE(portcfg::CopyToSystemFolder("MISSING.EXE", missing));
  EXPECT_EQ(std::string(missing), "N:\\progs\\MISSING.EXE");
}

}  // namespace
