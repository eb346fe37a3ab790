// Start-up: the board scan and its messages, the board names and list texts, the command
// line and the user level at start, the notice dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell_fixture.h"
// (after the fixture: win32/file.h and win32/registry.h spell DELETE differently)
#include "krt1.h"
#include "shell_resource.h"
#include "testing/installation.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

using Texts = std::vector<std::string>;

// Board 7 has a connection value that keeps it out of the list. Boards 17 and 18 fail in different
// ways: 17 does not react, while 18 reacts but fails its first request for board information, so
// neither gets a real type.
constexpr char kOneOfEach[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238"},
  {"board": 1, "kind": "QVX-8", "connection": 1},
  {"board": 2, "kind": "QVX-2", "connection": 3},
  {"board": 3, "kind": "QVX-6", "connection": 2},
  {"board": 4, "kind": "QVX-7", "connection": 4},
  {"board": 5, "kind": "ORB-1536", "connection": "tcpip"},
  {"board": 6, "kind": "ORB-240", "configuredType": 16, "connection": 5},
  {"board": 7, "kind": "ORB-241", "connection": 7},
  {"board": 8, "kind": "ORB-242", "chip": {"variant": 0}},
  {"board": 9, "kind": "ORB-242", "chip": {"variant": 1}},
  {"board": 10, "kind": "ORB-242", "chip": {"variant": 2}},
  {"board": 11, "kind": "ORB-242", "chip": {"variant": 5}},
  {"board": 12, "kind": "ORB-243"},
  {"board": 13, "kind": "ORB-244"},
  {"board": 14, "kind": "ORB-768"},
  {"board": 15, "kind": "ORB-1024"},
  {"board": 16, "kind": "ORB-241", "configuredType": 32},
  {"board": 17, "kind": "ORB-238", "configuredType": 16, "reacting": false},
  {"board": 18, "kind": "ORB-238", "configuredType": 32,
   "faults": [{"call": "orb_get_board_info", "code": "0x0C05", "count": 1}]}]})";

TEST_F(ShellTest, ScanListsEveryBoardTypeAndConnectionKind) {
  UseBench(kOneOfEach);
  ASSERT_TRUE(Start());
  // The failing board information is shown with ORBW32's text; nothing else is said.
  ASSERT_EQ(boxes.Count(), 1u);
  // A search from the end limited to position 0 is a test for a prefix. The rest of the text is
  // the library's own, so the next line just checks that something follows.
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("ERROR (0xc05):\n", 0), 0u) << boxes.Boxes()[0].text;
  EXPECT_GT(boxes.Boxes()[0].text.size(), std::string("ERROR (0xc05):\n").size());
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));

  // The ORB-242 suffix comes from the chip variant: 0, 1 and 2 give /3, /4 and /6, and the unknown
  // 5 gives /x. Board 16 keeps its name ORB-241 although a type is configured for it.
  EXPECT_EQ(BoardListTexts(), (Texts{
                                  "Board 0: ORB-238 [local]",
                                  "Board 1: QVX-8 [serial]",
                                  "Board 2: QVX-2 [local]",
                                  "Board 3: QVX-6 [remote server]",
                                  "Board 4: QVX-7 [remote server]",
                                  "Board 5: ORB-1536 [TCP/IP Ethernet]",
                                  "Board 6: ORB-240 [serial]",
                                  "Board 8: ORB-242/3 [local]",
                                  "Board 9: ORB-242/4 [local]",
                                  "Board 10: ORB-242/6 [local]",
                                  "Board 11: ORB-242/x [local]",
                                  "Board 12: ORB-243 [local]",
                                  "Board 13: ORB-244 [local]",
                                  "Board 14: ORB-768 [local]",
                                  "Board 15: ORB-1024 [local]",
                                  "Board 16: ORB-241 [local]",
                                  "Board 17: Tarbus board (unknown) [local]",
                                  "Board 18: Tarbus board (unknown) [local]",
                              }));
  const CKrt32App& app = App();
  // The bench has 19 boards, 0 to 18, and board 7 is left out.
  EXPECT_EQ(app.listedBoards, 18);
  struct {
    int board, present, reacting, type, kind;
  } const rows[] = {
      {0, 1, 1, 238, 0},     {1, 1, 1, 8, 1},  {5, 1, 1, 1536, 6}, {6, 1, 1, 240, 5},
      {7, 0, 0, 0, 0},       {16, 1, 1, 241, 0},
      {17, 1, 0, 0xFFFF, 0},  // does not react: no message
      {18, 1, 1, 0xFFFF, 0},  // another error: shown, still reacting
      {19, 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.board);
    const BoardEntry& e = app.boards[row.board];
    EXPECT_EQ(e.present, row.present);
    EXPECT_EQ(e.reacting, row.reacting);
    EXPECT_EQ(e.boardType, row.type);
    // The connection kind is compared for present boards alone; the rows for 7 and 19 check that
    // the other fields stay 0.
    if (row.present) {
      EXPECT_EQ(e.connectionKind, row.kind);
    }
  }
  // Version texts for the versions box.
  EXPECT_FALSE(app.qvxLibVersionText.IsEmpty());
  EXPECT_FALSE(app.orbLibVersionText.IsEmpty());
  EXPECT_NE(app.qvxLibVersion, 0u);
}

TEST_F(ShellTest, BoardTypeNames) {
  UseBench(R"({"boards": [{"board": 3, "kind": "ORB-242", "chip": {"variant": 2}}]})");
  ASSERT_TRUE(Start());
  // For 0xFFFF the last argument decides between an unknown Tarbus board and an unknown board.
  // Type 242 also needs the board number, as the suffix comes from that board's chip: variant 2 on
  // board 3 gives /6.
  struct {
    DWORD type;
    int board;
    BYTE tarbus;
    const char* name;
  } const names[] = {
      {2, 0, 0, "QVX-2"},       {6, 0, 0, "QVX-6"},         {7, 0, 0, "QVX-7"},       {8, 0, 0, "QVX-8"},
      {16, 0, 1, "ORB-16"},     {32, 0, 1, "ORB-P14"},      {238, 0, 0, "ORB-238"},   {240, 0, 0, "ORB-240"},
      {241, 0, 0, "ORB-241"},   {242, 3, 0, "ORB-242/6"},   {242, 4, 0, "ORB-242/x"},  // board 4 is not there
      {243, 0, 0, "ORB-243"},   {244, 0, 0, "ORB-244"},     {768, 0, 0, "ORB-768"},   {1024, 0, 0, "ORB-1024"},
      {1536, 0, 0, "ORB-1536"}, {0xFFFF, 0, 1, "Tarbus board (unknown)"},             {0xFFFF, 0, 0, "Unknown board"},
      {1280, 0, 0, "Unknown board"},
  };
  for (const auto& n : names)
    EXPECT_STREQ(App().GetBoardTypeName(n.type, n.board, n.tarbus), n.name) << n.type << " board " << n.board;
}

// The scan's messages when a library is missing or no board is configured.
class ScanMessages : public ShellTest {
 protected:
  // The list of absent libraries belongs to the process and not to this object, so it is emptied
  // here; otherwise later tests would still find drivers missing.
  void TearDown() override {
    w32::SetAbsentLibrariesForTesting({});
    ShellTest::TearDown();
  }
  // Points the library search at an installation that holds only these of the driver
  // libraries; the others count as not installed even when an earlier test loaded them.
  void OnlyLibraries(const std::vector<std::string>& names) {
    // The names are used twice: each named library is put into the installation, and each of the
    // three drivers that is not named is declared absent. With {"orbw32"}, quorinfo and qvxw32 are
    // absent.
    krt::testing::Installation install("partial");
    std::vector<std::string> absent;
    for (const char* driver : {"quorinfo", "qvxw32", "orbw32"})
      if (std::find(names.begin(), names.end(), driver) == names.end()) absent.push_back(driver);
    for (const std::string& name : names) install.Library(name);
    setenv("KRT32_LIBRARY_PATH", install.Bin().c_str(), 1);
    w32::SetAbsentLibrariesForTesting(absent);
  }
};

TEST_F(ScanMessages, NoQuorinfoEndsTheStart) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})");
  OnlyLibraries({"orbw32"});
  // The start fails before a main window exists, and without an installation file on the command
  // line the exit result is still 0.
  EXPECT_FALSE(Start());
  EXPECT_EQ(BoxTexts(), Texts{"Error!\r\n\r\nCould not find \"quorinfo.dll\".\r\nPlease (re)install Quorva driver!"});
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
  EXPECT_EQ(App().m_pMainWnd, nullptr);
  EXPECT_EQ(App().ExitInstance(), 0);
}

TEST_F(ScanMessages, NoDriverLibraryEndsTheStart) {
  UseBench(R"({"boards": [{"board": 0, "kind": "QVX-8"}]})");
  // With both driver libraries gone, the general message appears instead of the one naming the
  // library that the QVX-8 would need.
  OnlyLibraries({"quorinfo"});
  EXPECT_FALSE(Start());
  EXPECT_EQ(BoxTexts(), Texts{"Error!\r\n\r\nCould not find a Quorva library!\r\nPlease install Quorva driver."});
  EXPECT_EQ(App().m_pMainWnd, nullptr);
}

// A board of a family whose library is missing ends the start; without such a board the
// other family's boards start alone.
TEST_F(ScanMessages, MissingOrbw32EndsTheStartForNewerFamilyBoards) {
  OnlyLibraries({"quorinfo", "qvxw32"});
  // A type configured as 16 makes the ORB-238 count as a newer family board as well. Board 1 could
  // run with the library that is there, but that does not save the start.
  for (const char* kind : {R"("kind": "ORB-244")", R"("kind": "ORB-238", "configuredType": 16)"}) {
    SCOPED_TRACE(kind);
    UseBench(std::string(R"({"boards": [{"board": 1, "kind": "QVX-8"}, {"board": 2, )") + kind + "}]}");
    EXPECT_FALSE(Start());
    EXPECT_EQ(BoxTexts().back(),
              "Error!\r\n\r\nCould not find Quorva library \"ORBW32.DLL\"!\r\nPlease install all Quorva drivers.");
    EXPECT_EQ(App().orbw32, nullptr);
  }
  // One box for each failed start. The count must stay at 2 below, as the start with the QVX-8
  // alone has nothing to report.
  EXPECT_EQ(boxes.Count(), 2u);
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8"}]})");
  EXPECT_TRUE(Start());
  EXPECT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(BoardListTexts(), Texts{"Board 1: QVX-8 [local]"});
  EXPECT_TRUE(App().orbLibVersionText.IsEmpty());
}

TEST_F(ScanMessages, MissingQvxw32EndsTheStartForOlderFamilyBoards) {
  OnlyLibraries({"quorinfo", "orbw32"});
  // The ORB-240 is listed first and has its library, yet the QVX-6 behind it ends the start. Once
  // that board is gone, the same libraries are enough.
  UseBench(R"({"boards": [{"board": 1, "kind": "ORB-240"}, {"board": 2, "kind": "QVX-6"}]})");
  EXPECT_FALSE(Start());
  EXPECT_EQ(BoxTexts(), Texts{"Error!\r\n\r\nCould not find Quorva library \"QVXW32.DLL\"!\r\nPlease install driver."});
  EXPECT_EQ(App().qvxw32, nullptr);
  UseBench(R"({"boards": [{"board": 1, "kind": "ORB-240"}]})");
  EXPECT_TRUE(Start());
  EXPECT_EQ(BoardListTexts(), Texts{"Board 1: ORB-240 [local]"});
  EXPECT_TRUE(App().qvxLibVersionText.IsEmpty());
}

// Having no board is not a failure: Start returns TRUE after both boxes, and the window stands
// with an empty list and an empty tree.
TEST_F(ScanMessages, NoBoardWarnsTwiceAndRunsOn) {
  UseBench(R"({"boards": []})");
  ASSERT_TRUE(Start());
  EXPECT_EQ(BoxTexts(), (Texts{"Error!\r\n\r\nNo Quorva boards installed!\r\nPlease install a board.",
                               "No Quorva board installed!\r\nPlease install board."}));
  EXPECT_EQ(boxes.Boxes()[1].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_TRUE(boxes.Boxes()[1].type & MB_TASKMODAL);
  EXPECT_TRUE(BoardListTexts().empty());
  EXPECT_TRUE(TreeLines().empty());
  EXPECT_EQ(g_splashDialog, nullptr);
}

// ---------------------------------------------------------------- command line

TEST(ShellCommandLine, SwitchesAreFoundAnywhereOutsideTheInstallationFile) {
  // 403 characters, well beyond MAX_PATH, so a fixed buffer for the name would show up as a cut
  // path.
  const std::string longFolder = "C:\\" + std::string(400, 'x');
  // A relative name means the file in the folder the program was started in, whatever
  // folder is current when the line is read.
  const std::string start = w32::StartWindowsDirectory(), current = w32::CurrentWindowsDirectory();
  // Moves the current folder away from the start folder. If both were the same, the relative names
  // below would resolve alike from either one and prove nothing, which is why the next line
  // insists that they differ.
  ASSERT_TRUE(w32::SetCurrentWindowsDirectory("Z:\\tmp"));
  ASSERT_NE(start, "Z:\\tmp");
  // Switches are found in either case and without blanks between them. A board number that can't
  // be read leaves -1, the same as no switch, while "/b:-3" comes through as -3, so the parser
  // does no range check. A name starting with a backslash takes just the drive of the start
  // folder.
  struct {
    std::string line;
    bool ioPeek, supervisor, help, reset;
    int32_t board;
    std::string file, folder;
  } const cases[] = {
      {"", false, false, false, false, -1, "", ""},
      {"/iopeek /SVMODE /B:12 /R", true, true, false, true, 12, "", ""},
      {"/svmode/b:7/r", false, true, false, true, 7, "", ""},  // "/b:" reads the number in "7/r"
      {"/b:abc", false, false, false, false, -1, "", ""},
      {"/b:-3", false, false, false, false, -3, "", ""},
      {"/i:C:\\INS\\Setup.ins /h", false, false, true, false, -1, "C:\\INS\\Setup.ins", "C:\\INS"},
      {"/I:setup.ins", false, false, false, false, -1, start + "\\setup.ins", start},
      {"/i:\\INS\\x.ins", false, false, false, false, -1, start.substr(0, 2) + "\\INS\\x.ins", start.substr(0, 2) + "\\INS"},
      {"/i: /r", false, false, false, true, -1, "", ""},  // an empty name is ignored
      // A host path holding "/h" and "/r" sets no switch.
      {"/i:/tmp/hr/r/Setup.ins", false, false, false, false, -1, "Z:\\tmp\\hr\\r\\Setup.ins", "Z:\\tmp\\hr\\r"},
      // A quoted argument (a name with a blank) runs to its closing quote.
      {"\"/i:/tmp/my /r/x.ins\" /h", false, false, true, false, -1, "Z:\\tmp\\my \\r\\x.ins", "Z:\\tmp\\my \\r"},
      // No limit of 300 characters.
      {"/i:" + longFolder + "\\a.ins", false, false, false, false, -1, longFolder + "\\a.ins", longFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLineSwitches sw = ParseCommandLine(c.line.c_str());
    EXPECT_EQ(bool(sw.ioPeek), c.ioPeek);
    EXPECT_EQ(bool(sw.supervisor), c.supervisor);
    EXPECT_EQ(bool(sw.help), c.help);
    EXPECT_EQ(bool(sw.reset), c.reset);
    EXPECT_EQ(sw.board, c.board);
    // The install flag follows from a name being there: "/i:" with nothing behind it leaves it
    // off.
    EXPECT_EQ(bool(sw.install), !c.file.empty());
    EXPECT_EQ(std::string(sw.installFile), c.file);
    EXPECT_EQ(std::string(sw.installFolder), c.folder);
  }
  // The current folder is shared by the process, so the tests that follow need the old one back.
  w32::SetCurrentWindowsDirectory(current);
}

// The board numbers have gaps, so they differ from the positions in the list: board 7 is at
// position 2.
constexpr char kThreeBoards[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238"}, {"board": 4, "kind": "ORB-243"}, {"board": 7, "kind": "ORB-244"}]})";

TEST_F(ShellTest, BoardAndResetFromTheCommandLine) {
  UseBench(kThreeBoards);
  ASSERT_TRUE(Start("/b:7 /r"));
  EXPECT_EQ(Frame().currentBoard, 7);
  EXPECT_EQ(Frame().currentBoardType, 244);
  EXPECT_EQ(g_resetAtStart, 1);
  HWND list = ::GetDlgItem(Frame().m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
  EXPECT_EQ(::SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
  // Closing saves the current board, which the next start reads back.
  Close();
  // The saved board is taken next time; a /b: board that is not listed leaves the first.
  ASSERT_TRUE(Start());
  EXPECT_EQ(Frame().currentBoard, 7);
  // The fixture clears this value just in SetUp and TearDown, so the 0 after an earlier "/r" shows
  // that a start without the switch does not inherit the reset.
  EXPECT_EQ(g_resetAtStart, 0);
  Close();
  // Board 5 is not on the bench. The start falls back to the first listed board, not to the 7
  // saved by the run before.
  ASSERT_TRUE(Start("/b:5"));
  EXPECT_EQ(Frame().currentBoard, 0);
  EXPECT_EQ(::SendMessageA(::GetDlgItem(Frame().m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST), CB_GETCURSEL, 0, 0), 0);
}

// /r and the Reset button reset the board (orb_reset_board); a start and the Start button
// only ask whether it reacts. The board fails each call with a code of its own, and the
// box names the call made.
TEST_F(ShellTest, ResetAndStartMakeTheirDriverCalls) {
  // 2645 is A55 hex and 2662 is A66 hex, the form in which the box prints them. The count of -1
  // keeps both faults in force, as each call is made more than once in this test.
  UseBench(R"({"boards": [{"board": 7, "kind": "ORB-244", "faults": [
    {"call": "orb_reset_board", "code": 2645, "count": -1}, {"call": "orb_board_reacting", "code": 2662, "count": -1}]}]})");
  const std::string reset = "Error code: A55 hex", start = "Error code: A66 hex";
  // Gives an empty text when there is no box yet, so that a missing box fails the expectation
  // instead of reading the end of an empty list.
  auto lastBox = [&] { return boxes.Count() ? boxes.Boxes().back().text : std::string(); };
  ASSERT_TRUE(Start("/b:7 /r"));
  EXPECT_NE(lastBox().find(reset), std::string::npos) << lastBox();
  Close();
  ASSERT_TRUE(Start("/b:7"));
  EXPECT_NE(lastBox().find(start), std::string::npos) << lastBox();
  // Reset is pressed again after Start to show that the call follows from the button and not from
  // the one pressed before. The call texts are references to the two strings above, which outlive
  // the table.
  struct {
    int button;
    const std::string& call;
  } const buttons[] = {{IDC_RESET, reset}, {IDC_START, start}, {IDC_RESET, reset}};
  for (const auto& b : buttons) {
    const size_t before = boxes.Count();
    ::SendMessageA(::GetDlgItem(Frame().m_wndDlgBar2.m_hWnd, b.button), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.Count(), before + 1) << b.button;
    EXPECT_NE(lastBox().find(b.call), std::string::npos) << lastBox();
  }
}

// Started without a display, and without being asked to run so, the program says why no
// window appears; KRT32_HEADLESS=1 and the batch mode say nothing.
TEST_F(ShellTest, NoDisplayIsToldAtStart) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})");
  krt::testing::WriteHostFile(home() + "/drive_c/ins/pass.ins", "ORBRESET BOARD=0\r\n");
  const char* vars[] = {"KRT32_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  // Holds copies, because the pointers from getenv need not survive the unsetenv and setenv calls
  // below.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* v : vars)
    if (const char* value = std::getenv(v)) saved.emplace_back(v, value);
  const std::string notice = "no display found: running without windows";
  struct {
    const char* headless;  // KRT32_HEADLESS, or nullptr for unset
    const char* line;
    bool told;
  } const cases[] = {{nullptr, "", true}, {"1", "", false}, {nullptr, "/i:C:\\INS\\PASS.INS /h", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.headless ? "headless " : "") + c.line);
    // Every round begins with all four variables unset, so that neither the machine's display nor
    // the round before decides the outcome.
    for (const char* v : vars) unsetenv(v);
    if (c.headless) setenv("KRT32_HEADLESS", c.headless, 1);
    testing::internal::CaptureStderr();
    const BOOL started = Start(c.line);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find(notice) != std::string::npos, c.told) << errors;
    // The installation line returns FALSE without a main window, so there is nothing to close in
    // that round.
    if (started) Close();
  }
  // Unsetting all of them first leaves those that were not set before the test unset again; the
  // saved ones are then put back.
  for (const char* v : vars) unsetenv(v);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

TEST_F(ShellTest, UserLevelAndIoPeekAtStart) {
  UseBench(kThreeBoards);
  // "/svmode" gives level 1 without a stored mode. With no switch for it, the stored modes 1 and 3
  // give level 1, while 2 and a missing value give 0.
  struct {
    const char* line;
    int mode;  // SETTINGS "mode", -1 none
    WORD level;
    bool ioPeek;
  } const cases[] = {
      {"", -1, 0, false},       {"/svmode", -1, 1, false}, {"/SVMode /IOPEEK", -1, 1, true},
      {"", 2, 0, false},        {"", 3, 1, false},         {"/iopeek", 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " mode " + std::to_string(c.mode));
    HKEY key = nullptr;
    ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32\\SETTINGS", &key), 1);
    // A round with -1 has to delete the value, since one from an earlier round would otherwise
    // still set the level.
    if (c.mode >= 0) WriteRegDword(key, "mode", DWORD(c.mode));
    else RegDeleteValueA(key, "mode");
    RegCloseKey(key);
    // No case expects level 2, so a 0 or 1 read after Start must have been set by that start.
    SetUserMode(2);
    ASSERT_TRUE(Start(c.line));
    EXPECT_EQ(GetUserMode(), c.level);
    EXPECT_EQ(bool(App().ioPeek), c.ioPeek);
    CString title;
    Frame().GetWindowText(title);
    EXPECT_STREQ(title, c.level ? "KRT32 - Supervisor mode" : "KRT32 (3.Q.005)");
    // The Orb Switch item is offered at the supervisor level only.
    EXPECT_EQ(Frame().GetMenu()->GetMenuState(ID_ORB_SWITCH, MF_BYCOMMAND) != UINT(-1), c.level != 0);
    Close();
  }
  // The shell never writes "mode".
  HKEY key = nullptr;
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32\\SETTINGS", &key), 1);
  DWORD mode = 0;
  EXPECT_EQ(ReadRegDword(key, "mode", &mode), 1);
  // The last round stored 1, and it is still there after the program has run and closed.
  EXPECT_EQ(mode, 1u);
  RegCloseKey(key);
}

// /i: in the process: the scan runs, the file runs with the flags of /h, no main window.
TEST_F(ShellTest, InstallationEndsTheStartWithItsResult) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})");
  krt::testing::WriteHostFile(home() + "/drive_c/ins/pass.ins", "ORBRESET BOARD=0\r\n");
  krt::testing::WriteHostFile(home() + "/drive_c/ins/bad.ins", "M8LOADMODUL 1\r\n");
  // Flag /h silences the boxes but leaves the result as it is: the bad file gives 4615 with and
  // without it. The third line names the same folder by its host path.
  struct {
    std::string line;
    WORD result;
    Texts boxes;
  } const cases[] = {
      {"/i:C:\\INS\\PASS.INS", 0, {"Installation finished!"}},
      {"/h /i:C:\\INS\\PASS.INS", 0, {}},  // flags 4: execute only, nothing to say
      {"/i:" + home() + "/drive_c/ins/bad.ins /h", 4615, {}},
      {"/i:C:\\INS\\BAD.INS", 4615, {"Error at installation\r\n______________________________\r\n\r\nM8LOADMODUL 1\r\nNo Keyword"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const size_t before = boxes.Count();
    // FALSE here means that no main window is wanted, even when the file passes. The outcome is in
    // ExitInstance, which is called directly because there is no window to close.
    EXPECT_FALSE(Start(c.line));
    EXPECT_EQ(App().m_pMainWnd, nullptr);
    EXPECT_EQ(MainFrame(), nullptr);
    EXPECT_EQ(g_splashDialog, nullptr);
    EXPECT_EQ(App().ExitInstance(), c.result);
    const Texts all = BoxTexts();
    // Earlier rounds leave their boxes in the record, so just those added since `before` are
    // compared.
    EXPECT_EQ(Texts(all.begin() + before, all.end()), c.boxes);
    // The file's folder has become the current one. Case is ignored because the line with the host
    // path spells it "ins".
    EXPECT_STRCASEEQ(w32::CurrentWindowsDirectory().c_str(), "C:\\INS");
  }
}

// A file that would run and pass: 519 says that the scan ended the start before it ran.
TEST_F(ScanMessages, InstallationThatCannotRunExitsWith519) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})");
  krt::testing::WriteHostFile(home() + "/drive_c/ins/pass.ins", "ORBRESET BOARD=0\r\n");
  // All three driver libraries are absent, so the scan fails at once. Unlike a failed start
  // without "/i:", which exits with 0, this one must report a failure to whoever started the
  // installation.
  OnlyLibraries({});
  EXPECT_FALSE(Start("/i:C:\\INS\\PASS.INS"));
  EXPECT_EQ(App().ExitInstance(), 519);
  EXPECT_EQ(ExitStatusForResult(519), 7);
}

// The status is the low byte of the result, as a process hands on 8 bits: 519 is 2 * 256 + 7 and
// gives 7, and 4615 is 18 * 256 + 7 and gives 7 too. Where the low byte is 0 but the result is
// not, as with 256 and 0xFF00, the status is 255, so 0 stands for success alone.
TEST(ShellExitStatus, CarriesTheResultOrNeverReadsAsSuccess) {
  const std::pair<DWORD, int> cases[] = {{0, 0}, {1, 1}, {255, 255}, {256, 255}, {513, 1}, {519, 7}, {4615, 7}, {0xFF00, 255}};
  for (auto [result, status] : cases) EXPECT_EQ(ExitStatusForResult(result), status) << result;
}

// ---------------------------------------------------------------- notices

TEST_F(ShellTest, NoticeDialogsAndTheirTexts) {
  UseBench(kThreeBoards);
  ASSERT_TRUE(Start());
  auto text = [](CWnd& dialog, int id) {
    CString s;
    dialog.GetDlgItemText(id, s);
    return std::string(s);
  };
  auto caption = [](CWnd& dialog) {
    CString s;
    dialog.GetWindowText(s);
    return std::string(s);
  };
  // Create makes the dialogs modeless, so their texts can be read without a modal loop that would
  // wait for the user. Each one is destroyed before the next is made.
  CSplashDialog splash;
  ASSERT_TRUE(splash.Create(CSplashDialog::IDD_SPLASH_ID, nullptr));
  EXPECT_EQ(text(splash, IDC_NOTICE_TEXT), "KRT32 3.Q.005 (2010-08-23)");
  EXPECT_EQ(caption(splash), "Quorva - KRT32");
  splash.DestroyWindow();

  CBoardStatusDialog status;
  ASSERT_TRUE(status.Create(CBoardStatusDialog::IDD_STATUS_ID, nullptr));
  EXPECT_EQ(caption(status), "Receiving Board Status...");
  EXPECT_EQ(text(status, IDC_NOTICE_TEXT),
            "RECEIVING STATUS OF ALL INSTALLED BOARDS...\n\nPlease ensure that all installed carrier boards (see "
            "'Quorva boards' in the Control Panel) are connected correctly and  switched on. Otherwise this can take "
            "up to a few minutes...");
  status.DestroyWindow();

  CAboutDialog about;
  ASSERT_TRUE(about.Create(CAboutDialog::IDD_ABOUT_ID, nullptr));
  EXPECT_EQ(caption(about), "About KRT32");
  EXPECT_EQ(text(about, IDC_ABOUT_VERSION), "3.Q.005 (2010-08-23)");
  // The maker and notice texts are merely required to be there, so their wording can change
  // without touching this test; the version text is compared in full.
  EXPECT_FALSE(text(about, IDC_ABOUT_MAKER).empty());
  EXPECT_FALSE(text(about, IDC_ABOUT_NOTICE).empty());
  EXPECT_NE(about.GetDlgItem(IDOK), nullptr);
  about.DestroyWindow();
}

}  // namespace
