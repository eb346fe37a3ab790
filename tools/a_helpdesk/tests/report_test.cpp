// The report's sections on a bench built here: every connection kind, an ORB-238, an
// ORB-1536 and QVX-8 boards, the Linux system facts and a registry key; line by line.
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "a_qvx.h"
#include "helpdesk_fixture.h"
#include "qvxw32.h"
#include "win32/module.h"
#include "win32/registry.h"

namespace helpdesk_test {
namespace {

using krt::testing::ReadHostFile;

// One board for each connection kind from 0 to 7. Numbers are decimal here, while the report shows
// some of them in hexadecimal. Board 6 has no serial number of its own, and board 7 has a
// connection kind that the report leaves out.
const char* const kBench = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "configuredType": 16, "serial": 70001, "version": "C3", "connection": 0,
   "quorinfo": {"address": 768, "interrupt": 10, "dma": 3, "pollCount": 32, "busType": 1,
                "controlAddress": 784, "identifier": 238},
   "chip": {"production": {"version": 4, "date": "2021-03-09", "state": "Passed"}},
   "modules": [{"slot": 3, "kind": "ORB-P11"}]},
  {"board": 1, "kind": "QVX-8", "connection": 1,
   "quorinfo": {"port": 2, "speed": 115200, "pcParam": 3, "rtParam": 4, "blockSize": 512}},
  {"board": 2, "kind": "ORB-1536", "serial": 70002, "version": "B2", "connection": 2,
   "quorinfo": {"server": "lab-server", "connectionNumber": 3},
   "chip": {"production": {"version": 4, "date": "2022-01-12", "state": "Checked"}}},
  {"board": 3, "kind": "QVX-8", "connection": 3, "quorinfo": {"address": 896, "interrupt": 11, "identifier": 108}},
  {"board": 4, "kind": "QVX-8", "connection": 4, "quorinfo": {"server": "far-away", "connectionNumber": 9}},
  {"board": 5, "kind": "QVX-8", "connection": 5, "quorinfo": {"port": 1, "speed": 9600}},
  {"board": 6, "kind": "ORB-240", "configuredType": 32, "version": "A1", "connection": 6,
   "chip": {"production": {"version": 4, "date": "2020-05-06", "state": "Passed"}}},
  {"board": 7, "kind": "QVX-8", "connection": 7}
]})";

class ReportTest : public HelpdeskTest {
 protected:
  void SetUp() override {
    HelpdeskTest::SetUp();
    UseBench(kBench);
    StartOrbw32();
  }
  // A report with these sections, as raw text.
  std::string Report(std::vector<int> ticks) {
    // Each call writes to the same path, so a second report in one test takes the place of the
    // first.
    Run({"D:\\report.txt", ticks});
    return ReadHostFile(D("report.txt"));
  }
  // A_QVX's text of a board, as the report stores it (text mode).
  static std::string ModuleText(WORD board, WORD type) {
    // The first call has no buffer and only asks for the size; the second fills a string of that
    // size. No text and a failed read both give an empty string.
    DWORD size = 0;
    a_qvx_get_board_info_string(board, type, &size, nullptr);
    std::string text(size, '\0');
    if (size == 0 || a_qvx_get_board_info_string(board, type, &size, text.data()) != 0) return {};
    // The size may count the terminator, so the string is cut at the first zero.
    text.resize(std::strlen(text.c_str()));
    // Every line, those A_QVX ends in CR LF as those it ends in LF, ends in one CR LF.
    std::string stored;
    for (size_t i = 0; i < text.size(); ++i) {
      // Drops a CR that stands before an LF, since the LF alone brings both back: "a\r\nb\n"
      // becomes "a\r\nb\r\n". A CR elsewhere is kept.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      stored += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
    }
    return stored;
  }
};

// Every line gets its CR LF, the last one too, so an empty string in a list stands for a blank
// line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The section has two parts, the board blocks and then the module texts, each closed by a
// separator and two blank lines. Both are built into one string and compared in one piece with the
// raw report, line ends included.
TEST_F(ReportTest, BoardsOfEveryConnectionKind) {
  const std::string text = Report({kBoards});
  const std::string stars23(23, '*'), sep(106, '=');
  // Address, poll count and control address are expected in hexadecimal: 768 as 0x300, 32 as 0x20
  // and 784 as 0x310. Interrupt, DMA, bus type and identifier stay decimal. A version such as C3
  // is shown as C.3, and fields the bench does not give for a local or serial connection come out
  // as zero.
  const std::vector<std::string> blocks = {
      stars23, "***** B O A R D S *****", stars23, "",
      "BOARD NO. 000 (ORB-238):", "-------------", "Board Number:     0", "Board Type:       0x238",
      "Serial Number:    70001", "Board Version:    C.3", "Production State: Passed", "Production Date:  2021-03-09",
      "Connection Type:  local", "Board Address:    0x300", "Board Interrupt:  10", "Board DMA:        3",
      "Poll Count:       0x20", "Bus Type:         1", "Control Address:  0x310", "Identifier:       238", "",
      // QVX-8: no carrier information, never the board's before it
      "BOARD NO. 001 ():", "-------------", "Board Number:     1", "Board Type:       0x65535",
      "Serial Number:    0", "Board Version:    ", "Production State: ", "Production Date:  ",
      "Connection Type:  serial", "Serial Port:      2", "Serial Speed:     115200", "Serial PC-Param:  3",
      "Serial RT-Param:  4", "Serial Blocksize: 512", "",
      "BOARD NO. 002 (ORB-1536):", "-------------", "Board Number:     2", "Board Type:       0x1536",
      "Serial Number:    70002", "Board Version:    B.2", "Production State: Checked", "Production Date:  2022-01-12",
      "Connection Type:  remote", "Server Name:      lab-server", "Connection No.:   3", "",
      "BOARD NO. 003 ():", "-------------", "Board Number:     3", "Board Type:       0x65535",
      "Serial Number:    0", "Board Version:    ", "Production State: ", "Production Date:  ",
      "Connection Type:  local", "Board Address:    0x380", "Board Interrupt:  11", "Board DMA:        0",
      "Poll Count:       0x0", "Bus Type:         0", "Control Address:  0x0", "Identifier:       108", "",
      "BOARD NO. 004 ():", "-------------", "Board Number:     4", "Board Type:       0x65535",
      "Serial Number:    0", "Board Version:    ", "Production State: ", "Production Date:  ",
      "Connection Type:  remote", "Server Name:      far-away", "Connection No.:   9", "",
      "BOARD NO. 005 ():", "-------------", "Board Number:     5", "Board Type:       0x65535",
      "Serial Number:    0", "Board Version:    ", "Production State: ", "Production Date:  ",
      "Connection Type:  serial", "Serial Port:      1", "Serial Speed:     9600", "Serial PC-Param:  0",
      "Serial RT-Param:  0", "Serial Blocksize: 512", "",
      "BOARD NO. 006 (ORB-240):", "-------------", "Board Number:     6", "Board Type:       0x240",
      "Serial Number:    500006", "Board Version:    A.1", "Production State: Passed", "Production Date:  2020-05-06",
      "Connection Type:  TCP/IP", "",
      // board 7 (connection kind 7) is left out of both parts
      "", sep, "", ""};
  std::string expected = Joined(blocks);
  const std::string stars36(36, '*');
  // The type is the number passed to A_QVX for the module text, and the name is what the report
  // puts in parentheses. The name is empty for the same boards as in the blocks above.
  struct Modules {
    WORD board, type;
    const char* name;
  } modules[] = {{0, 16, "ORB-238"}, {1, 8, ""}, {2, 1536, "ORB-1536"}, {3, 8, ""}, {4, 8, ""}, {5, 8, ""},
                 {6, 32, "ORB-240"}};
  std::vector<std::string> texts;
  // The expected text comes from A_QVX itself, so the comparison shows that the report carries it
  // over in full, not that the text is right.
  for (const Modules& m : modules) texts.push_back(ModuleText(m.board, m.type));
  // These three checks make sure that the comparison below works on real text: board 0 must list
  // its module, a QVX-8 must have some text, and board 6 must have none.
  EXPECT_NE(texts[0].find("ORB-P11"), std::string::npos) << texts[0];  // the Tarbus tree
  EXPECT_FALSE(texts[1].empty());
  EXPECT_TRUE(texts[6].empty());  // type 32 is no type the module text serves
  for (size_t i = 0; i < std::size(modules); ++i) {
    char heading[64];
    std::snprintf(heading, sizeof heading, "***** MODULES ON BOARD NO. %.03u *****", unsigned(modules[i].board));
    // For board 6, whose text is empty, the line of the name is followed by two blank lines.
    expected += stars36 + "\r\n" + heading + "\r\n" + stars36 + "\r\n(" + modules[i].name + ")\r\n\r\n" + texts[i] + "\r\n";
  }
  expected += sep + "\r\n\r\n\r\n";
  // The head of the report is framed with equals signs, so the first run of 23 stars is the frame
  // of the boards title.
  const size_t start = text.find(stars23);
  ASSERT_NE(start, std::string::npos) << text;
  EXPECT_EQ(text.substr(start, expected.size()), expected);
  // The 22 characters are the length of the closing phrase, which must follow at once, with
  // nothing between it and the last separator.
  EXPECT_EQ(text.substr(start + expected.size(), 22), "FILE CREATION FINISHED");
}

// A lab board's FPGA lines, which A_QVX ends in CR LF, end in one CR LF in the report as
// every other line.
TEST_F(ReportTest, FpgaLinesEndInOneLineEnd) {
  // Takes the place of the bench from SetUp for this test.
  UseBench(R"({"boards": [{"board": 0, "kind": "QVX-2", "connection": 0}]})");
  const std::string text = Report({kBoards});
  // Works on the raw text, because the check is about the very characters that Lines splits at and
  // removes.
  const size_t fpga = text.find("IC14: Version ");
  ASSERT_NE(fpga, std::string::npos) << text;
  const size_t end = text.find('\n', fpga);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text[end - 1], '\r');
  EXPECT_NE(text[end - 2], '\r') << text.substr(fpga, end - fpga);
  // Covers the whole report: text mode turns an LF into CR LF, so a line handed over with its own
  // CR LF would end in CR CR LF.
  EXPECT_EQ(text.find("\r\r"), std::string::npos);
}

TEST_F(ReportTest, WithoutOrbw32EveryBoardTypeIs65535) {
  // A_QVX binds each ORBW32 function at its first use and keeps what it found while it stays
  // loaded: a first report, with ORBW32 there, binds those the report uses, so that the
  // absence declared below does not outlive this test in A_QVX.
  Report({kBoards});
  // Holds for the second report only. It is lifted before the checks, so that whatever runs next
  // finds the library again.
  w32::SetAbsentLibrariesForTesting({"orbw32"});
  const std::vector<std::string> lines = Lines(Report({kBoards}));
  w32::SetAbsentLibrariesForTesting({});
  size_t blocks = 0;
  for (const std::string& l : lines) {
    // A search backwards from position 0 can only match at the start, so this tests for a prefix.
    if (l.rfind("BOARD NO. ", 0) == 0) {
      ++blocks;
      // The last four characters show that the name in the parentheses is empty, even for the ORB
      // boards that have one in a normal report.
      EXPECT_EQ(l.substr(l.size() - 4), " ():");
    }
    if (l.rfind("Board Type:", 0) == 0) {
      EXPECT_EQ(l, "Board Type:       0x65535");
    }
  }
  // Seven of the eight boards, as board 7 is left out. The count also keeps the test from passing
  // when no board line was found at all.
  EXPECT_EQ(blocks, 7u);
}

TEST_F(ReportTest, NoConfiguredBoard) {
  UseBench(R"({"boards": []})");
  const std::vector<std::string> lines = Lines(Report({kBoards}));
  const std::string stars(23, '*'), sep(106, '=');
  // Both parts end in their separator even with no board to list, hence two separators with only
  // blank lines between them.
  const std::vector<std::string> expected = {stars, "***** B O A R D S *****", stars, "", "", sep, "", "", sep, "", "",
                                             "FILE CREATION FINISHED"};
  ASSERT_GE(lines.size(), 20u);
  // Skips the ten lines of the head: the three-line title frame, a blank line, the start time, two
  // blank lines, a separator and two more blank lines.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 10 + ptrdiff_t(expected.size())), expected);
}

TEST_F(ReportTest, SystemSectionOfThisLinux) {
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  unsigned major = 0, minor = 0, build = 0;
  // Takes the leading numbers of the kernel release: "6.1.0-13-amd64" gives 6, 1 and 0. Parts that
  // are not there stay zero.
  std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
  // Family, model and stepping as the kernel shows them.
  std::ifstream cpuinfo("/proc/cpuinfo");
  unsigned family = 0, model = 0, stepping = 0;
  // Stops at the blank line that ends the first processor's entry, so later processors do not
  // overwrite its values.
  for (std::string line; std::getline(cpuinfo, line) && line != "";) {
    // The key ends at the tab, so "model name" is not taken for "model".
    std::string key = line.substr(0, line.find('\t'));
    unsigned value = unsigned(std::atoi(line.substr(line.find(':') + 1).c_str()));
    if (key == "cpu family") family = value;
    if (key == "model") model = value;
    if (key == "stepping") stepping = value;
  }
  // A listed file in the Windows folder is found there.
  krt::testing::WriteHostFile(Drives().Root('C') + "/WINDOWS/system32/drivers/qvxdrv.sys", "not a program");
  const std::vector<std::string> lines = Lines(Report({kSystem}));
  const std::string sep(106, '=');
  // Puts a title between two rows of stars of its own length.
  auto framed = [](const std::string& t) { return std::vector<std::string>{std::string(t.size(), '*'), t, std::string(t.size(), '*')}; };
  std::vector<std::string> expected;
  auto add = [&](std::vector<std::string> more) { expected.insert(expected.end(), more.begin(), more.end()); };
  add(framed("***** W I N D O W S   V E R S I O N *****"));
  // Lines replaces dates in the report, so a date inside the kernel release has to be replaced
  // here in the same way, or the test would fail on such kernels.
  add({"Major:       " + std::to_string(major), "Minor:       " + std::to_string(minor),
       "Build:       " + std::to_string(build), "PlattformID: 2",
       std::regex_replace("Linux " + std::string(u.release), std::regex(R"(\b\d\d\d\d-\d\d-\d\d\b)"), "DATE"), "",
       "", sep, "", ""});
  add(framed("***** S Y S T E M   I N F O R M A T I O N *****"));
  // The revision holds the model above the low eight bits and the stepping in them: model 85 with
  // stepping 7 gives 85 * 256 + 7 = 21767.
  add({"Processor Architecture: 9", "Number Of Processors:   " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)),
       "Processor Type:         8664", "Processor Level:        " + std::to_string(family),
       "Processor Revision:     " + std::to_string(model << 8 | stepping), "", "", sep, "", ""});
  add(framed("***** Q U O R V A   S Y S T E M   F I L E S *****"));
  // Only the file written above is expected in the list, with its path and date and two spaces at
  // the end.
  add({"C:\\WINDOWS\\system32\\drivers\\qvxdrv.sys [Date: DATE]  ", "", "", sep, "", "", "FILE CREATION FINISHED"});
  // The slice below needs this many lines; with fewer it would run past the end of the list.
  ASSERT_GE(lines.size(), 10 + expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 10 + ptrdiff_t(expected.size())), expected);
}

}  // namespace
}  // namespace helpdesk_test
