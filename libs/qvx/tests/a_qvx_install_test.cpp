// a_qvx_install: INS files run through A_QVX's export, as the suite calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ins_driver_fixture.h"
#include "testing/ui_driver.h"
#include "win32/file.h"
#include "win32/module.h"

namespace {

// Runs small INS files through the library's exported installer against a simulated bench and
// checks the result code, the message boxes, the current directory and the effect on the board.
// The bench has one board, number 0, with a module in slot 3; tests that need a failure therefore
// name board 2 or slot 4. The fixture writes the files and supplies the bench, while responder
// objects stand in for the user at message boxes and file dialogs.
const char* kBench = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "ORB-P11"}]}]})";

class AQvxInstall : public InsDriverTest {
 protected:
  // The base fixture is set up first, as UseBench works on what it prepares.
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(kBench);
  }
  static DWORD Install(const char* path, DWORD flags) {
    static const w32::LazyProc<DWORD(const char*, DWORD)> install("A_QVX", "a_qvx_install");
    // Just the low 16 bits are compared as the result code.
    return install(path, flags) & 0xFFFF;
  }
  static std::string Current() {
    char buffer[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
  }
};

TEST_F(AQvxInstall, NamesInTheFileResolveAgainstItsFolder) {
  Write("sub/prog.bin", "program");
  // The script names PROG.BIN without a folder and in another case than the file written above.
  // TASK=120 is read as hexadecimal, which is why task 0x120 is looked up below.
  Write("sub/setup.ins",
        "ORBCONNECTCPU BOARD=0 SLOT=3 LAYER=0\r\n"
        "ORBINST FILE=\"PROG.BIN\" NO=5 TASK=120\r\n");
  // Named whole, with either separator, or relative to KRT1's INS folder.
  for (const char* path : {"C:\\INS\\SUB\\SETUP.INS", "C:/INS/SUB/SETUP.INS", "SUB/SETUP.INS"}) {
    SCOPED_TRACE(path);
    static const w32::LazyProc<WORD(const char*)> setInsPath("krt1", "SetInsPath");
    ASSERT_TRUE(setInsPath);
    setInsPath("C:\\INS");
    // The current directory is neither the script's folder nor the INS folder, so the program
    // cannot be found through it by chance.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    // Each round starts without tasks; otherwise the first path's installation would satisfy the
    // check for the other two.
    B().Change(0, [](bench::Board& bd) {
      bd.ModuleAt(3, 0)->cpu->tasks.clear();
      return bench::Code(0);
    });
    // The high half of the flags is not the interpreter's.
    EXPECT_EQ(Install(path, 0xFFFF0004), 0u);
    // The call must leave the current directory as it found it, whichever form the path had.
    EXPECT_EQ(Current(), "C:\\");
    B().View(0, [](const bench::Board* bd) {
      EXPECT_EQ(bd->ModuleAt(3, 0)->cpu->tasks.count(0x120), 1u);
      return 0;
    });
  }
}

TEST_F(AQvxInstall, NoFileGives519AndKeepsTheFolder) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  krt::testing::BoxResponder boxes;
  // 0x17 sets the bits for error, finish and warning boxes and for execution, yet a missing file
  // brings up one box.
  EXPECT_EQ(Install("C:\\INS\\MISSING.INS", 0x17), 519u);
  EXPECT_EQ(boxes.Count(), 1u);
  // A null path makes the export ask for a file, and this responder answers the question.
  krt::testing::FileDialogResponder dialogs;
  dialogs.Cancel();
  EXPECT_EQ(Install(nullptr, 0x17), 519u);
  EXPECT_EQ(boxes.Count(), 1u);  // a cancelled choice shows nothing
  ASSERT_EQ(dialogs.Count(), 1u);
  const auto question = dialogs.Questions()[0];
  EXPECT_EQ(question.request.title, "Open Quorva installation file ...");
  EXPECT_EQ(question.request.initialName, "*.ins");
  ASSERT_EQ(question.request.filters.size(), 1u);
  EXPECT_EQ(question.request.filters[0].first, "Quorva installation files (*.ins) ");
  EXPECT_EQ(question.request.filters[0].second, "*.ins");
  EXPECT_TRUE(question.flags & OFN_HIDEREADONLY);
  EXPECT_EQ(Install("", 0x17), 519u);
  EXPECT_EQ(Current(), "C:\\");
}

TEST_F(AQvxInstall, ChosenFileRunsAndItsFolderBecomesTheInsFolder) {
  std::string path = Write("chosen/check.ins", "ORBRESET BOARD=0\r\n");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  krt::testing::FileDialogResponder dialogs;
  dialogs.Answer("C:\\INS\\CHOSEN\\CHECK.INS");
  // The execute bit 0x04 is not set, so the reset in the file is not carried out, but the INS
  // folder still changes.
  EXPECT_EQ(Install(nullptr, 0x08), 0u);
  EXPECT_EQ(Current(), "C:\\");
  // KRT1's INS folder is now the chosen file's folder.
  static const w32::LazyProc<WORD(char*)> insPath("krt1", "GetInsPath");
  ASSERT_TRUE(insPath);
  char folder[MAX_PATH + 1] = {};
  insPath(folder);
  EXPECT_STRCASEEQ(folder, "C:\\INS\\CHOSEN");
}

// Files that pass, warn, fail and break the syntax, run through the export with each of the
// 32 combinations of the interpreter's flags: the result and the boxes follow each flag.
TEST_F(AQvxInstall, EveryFlagCombination) {
  constexpr char kRule[] = "\r\n______________________________\r\n\r\n";
  const std::string vigil = "VIGILCONNECTCHANNELS NAME=A COUNT=1 INDEX=0";
  const std::string pass = Write("pass.ins", "ORBRESET BOARD=0\r\n");
  const std::string warn = Write("warn.ins", vigil + "\r\n");
  const std::string fail = Write("fail.ins", "orbreset board=2\r\n");
  const std::string bad = Write("bad.ins", "M8LOADMODUL 1\r\n");
  const std::string warning = std::string("Warning") + kRule + vigil + "\r\nThis command will not be executed by KRT32!";
  const std::string installError = std::string("Error at installation") + kRule +
                                   "orbreset board=2\r\nBoard not installed.\r\nError code: 201h";
  const std::string finished = "Installation finished!";
  // Counting to 31 covers five bits. Bit 0x08 has no variable because no expectation depends on
  // it: flags 4 and 12 must give the same results.
  for (DWORD flags = 0; flags < 32; ++flags) {
    const bool errors = flags & 0x01, done = flags & 0x02, execute = flags & 0x04, warnings = flags & 0x10;
    // Without execution the missing board goes unnoticed, so the failing file counts as finished.
    // The malformed file gives 4615 either way; just the heading of its box changes. With flags
    // 0x15, for example, pass shows nothing, warn shows its warning, and fail and bad show one
    // installation error each.
    const struct {
      const std::string& file;
      DWORD code;
      std::vector<std::string> boxes;
    } cases[] = {
        {pass, 0, done ? std::vector<std::string>{finished} : std::vector<std::string>{}},
        {warn, 0, [&] {
           // The order matters, as the lists are compared element by element: the warning appears
           // before the finish box.
           std::vector<std::string> b;
           if (warnings) b.push_back(warning);
           if (done) b.push_back(finished);
           return b;
         }()},
        {fail, execute ? 0x0201u : 0u,  // the driver's code: no board 2
         execute ? (errors ? std::vector<std::string>{installError} : std::vector<std::string>{})
                 : (done ? std::vector<std::string>{finished} : std::vector<std::string>{})},
        {bad, 4615,
         errors ? std::vector<std::string>{std::string(execute ? "Error at installation" : "Error at syntax check") +
                                           kRule + "M8LOADMODUL 1\r\nNo Keyword"}
                : std::vector<std::string>{}},
    };
    for (const auto& c : cases) {
      // A new responder for each run keeps the boxes of earlier runs out of the comparison.
      krt::testing::BoxResponder boxes;
      EXPECT_EQ(Install(c.file.c_str(), flags), c.code) << c.file << " " << flags;
      std::vector<std::string> shown;
      for (const auto& box : boxes.Boxes()) shown.push_back(box.text);
      EXPECT_EQ(shown, c.boxes) << c.file << " " << flags;
    }
  }
}

TEST_F(AQvxInstall, SyntaxCheckReachesNoBoard) {
  // The second command names an empty slot, so the file is valid in syntax but cannot be executed
  // in full.
  std::string path = Write("check.ins", "ORBRESET BOARD=0\r\nORBCONNECTCPU BOARD=0 SLOT=4 LAYER=0\r\n");
  EXPECT_EQ(Install(path.c_str(), 0x08), 0u);
  B().View(0, [](const bench::Board* bd) {
    // A readyAt still at 0 shows that the reset in the first line never reached the board.
    EXPECT_EQ(bd->readyAt, 0u);
    return 0;
  });
  EXPECT_EQ(Install(path.c_str(), 0x04), 0x0502u);  // executing: nothing at slot 4
}

}  // namespace
