// The file-version section over trees built on the test's drives: our deliverables' three
// fields, files without or with a damaged record, a folder named like a listed file, a
// symbolic-link loop, a FIFO, network and pseudo file systems, one line per place.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "helpdesk_fixture.h"

namespace helpdesk_test {
namespace {

using krt::testing::WriteHostFile;

// Lays out a tree on the test's drives, runs the helpdesk report and compares its file version
// section with the expected lines. SetUp places a real library next to files whose record is
// absent or broken, and mounts some folders as other file system types. FileVersions passes the
// ticked options to the run and cuts the section out of the report on drive C. Both tests share
// the tree and differ only in the network option.
class SearchTest : public HelpdeskTest {
 protected:
  void SetUp() override {
    HelpdeskTest::SetUp();
    UseBench(R"({"boards": []})");
    namespace fs = std::filesystem;
    fs::create_directories(D("quorva/bin"));
    fs::copy_file(krt::testing::BuildDir() + "/bin/orbw32.so", D("quorva/bin/orbw32.so"));
    // The literal is split because E is a hex digit and would otherwise join the \x7f escape. Past
    // the seven bytes every header field reads as all ones, so offsets point far outside the file.
    WriteHostFile(D("quorva/bin/quorinfo.so"), std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(200, '\xff'));
    WriteHostFile(D("quorva/bin/qvxw32.dll"), "MZ, not ours");
    WriteHostFile(D("quorva/bin/notes.txt"), "not sought");
    fs::create_directories(D("krt32.exe"));
    fs::create_directories(D("fifo"));
    ASSERT_EQ(mkfifo(D("fifo/krt32.exe").c_str(), 0666), 0);
    // The link leads back to the drive's root, so a walk that followed it would meet every file
    // again below loop.
    ASSERT_EQ(symlink(".", D("loop").c_str()), 0);
    WriteHostFile(D("proc/mtd04.sys"), "x");
    Drives().Mount(D("proc"), "proc");
    WriteHostFile(D("share/mta01.sys"), "x");
    Drives().Mount(D("share"), "nfs");
    WriteHostFile(D("two/ORBW32.DLL"), "x");
    WriteHostFile(Drives().Root('N') + "/mtd02.sys", "x");
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\two"));
  }
  std::vector<std::string> FileVersions(std::vector<int> ticks) {
    Run({"C:\\report.txt", ticks});
    return Section(Lines(krt::testing::ReadHostFile(Drives().Root('C') + "/report.txt")),
                   "***** F I L E   V E R S I O N *****");
  }
};

TEST_F(SearchTest, EveryDriveButTheNetworksOnes) {
  const std::string stars(35, '*');
  const std::vector<std::string> expected = {
      stars, "***** F I L E   V E R S I O N *****", stars,
      "D:\\fifo\\krt32.exe [Date: DATE]  ",
      "D:\\krt32.exe [Date: DATE]  ",
      "D:\\quorva\\bin\\orbw32.so [Date: DATE] [Version: 00030051 00000005] [QUORVA Version: 3.Q.005]",
      "D:\\quorva\\bin\\quorinfo.so [Date: DATE]  ",
      "D:\\quorva\\bin\\qvxw32.dll [Date: DATE]  ",
      "D:\\two\\ORBW32.DLL [Date: DATE]  ",
      "", std::string(106, '=')};
  EXPECT_EQ(FileVersions({kLibraries}), expected);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // SetUp made this the current directory.
  EXPECT_STREQ(cwd, "D:\\two");  // put back after the walk
}

TEST_F(SearchTest, NetworkDrivesWhenAsked) {
  const std::vector<std::string> lines = FileVersions({kLibraries, kNetwork});
  // Three heading lines, eight files and two closing lines; the assertion also keeps the indexes
  // below in range. The file under proc stays out even here.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[8], "D:\\share\\mta01.sys [Date: DATE]  ");
  EXPECT_EQ(lines[9], "D:\\two\\ORBW32.DLL [Date: DATE]  ");
  EXPECT_EQ(lines[10], "N:\\mtd02.sys [Date: DATE]  ");
}

}  // namespace
}  // namespace helpdesk_test
