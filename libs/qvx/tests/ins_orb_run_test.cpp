// Tarbus INS files run against a bench through ORBW32.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ins_driver_fixture.h"
#include "ins_interpreter.h"
#include "win32/module.h"

namespace {

// Runs INS lines and whole files through the interpreter and the Orb driver, then looks at the
// bench, the error text or the message boxes to see what came of them. The fixture sets up this
// bench before each test: board 0 has its CPU at slot 3 and a module without one at slot 4, and
// board 2 does not react, which gives the tests a wrong-module error and a timeout. Single lines
// go through Line and share the fixture's three strings, while whole files go through RunFile.
const char* kBench = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "modules": [
     {"slot": 3, "kind": "ORB-P11", "cpu": {"maxParams": 4, "maxAnswer": 16}},
     {"slot": 4, "kind": "T-A06"}]},
  {"board": 2, "kind": "ORB-240", "reacting": false}]})";

class InsOrbRun : public InsDriverTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(kBench);
  }
  // A task the bench holds on the CPU module at slot 3, or nullptr.
  std::optional<bench::Task> Task(uint16_t number) {
    // The task is copied out of the callback, so a test can go on reading it after View has
    // returned. The CPU at slot 3 is used without a check, so kBench must keep one there.
    return B().View(0, [&](const bench::Board* bd) -> std::optional<bench::Task> {
      const bench::Cpu& cpu = *bd->ModuleAt(3, 0)->cpu;
      auto it = cpu.tasks.find(number);
      if (it == cpu.tasks.end()) return std::nullopt;
      return it->second;
    });
  }
  int Line(CInsInterpreter& ins, const std::string& line) {
    // TRUE executes the line instead of only checking it. Read error before the next call, since
    // the strings are shared.
    return ins.ExecuteLine(line.c_str(), TRUE, help, output, error);
  }
  CString help, output, error;
};

TEST_F(InsOrbRun, WholeFileReachesTheBoard) {
  Write("prog.bin", "program");
  // A task installed earlier: the reset ends it.
  B().Change(0, [](bench::Board& bd) -> bench::Code {
    bd.ModuleAt(3, 0)->cpu->tasks[0x300] = bench::Task{0x300, 7};
    return 0;
  });
  std::string path = Write("setup.ins",
                           "; Tarbus installation\r\n"
                           "ORBRESET BOARD=0\r\n"
                           "ORBCONNECTCPU BOARD=0 SLOT=3 LAYER=0\r\n"
                           "ORBLOADZOX ZOX=\"ROM\"\r\n"
                           "orbinst file=\"c:\\ins\\prog.bin\" no=12 task=101 tasktype=ORB_TI_TASK level=2 autoinit\r\n"
                           "ORBINST FILE=\"C:\\INS\\PROG.BIN\" NO=13 TASK=102 DATASIZE=1F0 ACTIVATE\r\n"
                           "ORBPAR TASK=101 START=2 PARA=11 22 333\r\n"
                           "ORBPAR TASK=102 START=0 PARA=\r\n"
                           "ORBPROC TASK=101 PROC=1\r\n"
                           "ORBFUNC TASK=101 FUNC=2 PARA=1 2 3 4\r\n"
                           "ORBLOADMDD SLOT=4 LAYER=0 PROGNO=8015\r\n");
  CInsInterpreter ins(INS_EXECUTE);
  EXPECT_EQ(ins.RunFile(path.c_str()), 0);
  EXPECT_NE(ins.GetCpuConnection(), 0u);

  EXPECT_FALSE(Task(0x300));
  B().View(0, [](const bench::Board* bd) {
    EXPECT_NE(bd->readyAt, 0u);  // reset
    EXPECT_EQ(bd->ModuleAt(3, 0)->cpu->zox, "ROM");
    return 0;
  });
  // Numbers in the file are hexadecimal without a prefix: TASK=101 is task 0x101, and NO=12 below
  // is program 0x12.
  auto first = Task(0x101);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->program, 0x12);
  EXPECT_EQ(first->type, 3);
  EXPECT_EQ(first->level, 2);
  // The parts add up to 0x0E08. 0x1000 is absent because this line has no ACTIVATE; the second
  // task has it.
  EXPECT_EQ(first->flags, 0x0008 | 0x0600 | 0x0800);
  EXPECT_EQ(first->dataSize, 0u);
  // The file name was written in lower case in the INS line and arrives in upper case.
  EXPECT_EQ(first->file, "C:\\INS\\PROG.BIN");
  // START=2 leaves bytes 0 and 1 at zero, and 333 is stored as the single byte 0x33.
  EXPECT_EQ(first->params, (std::vector<uint8_t>{0, 0, 0x11, 0x22, 0x33}));
  auto second = Task(0x102);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->flags, 0x1000);
  EXPECT_EQ(second->dataSize, 0x1F0u);
  // An empty PARA= writes one byte 0.
  EXPECT_EQ(second->params, std::vector<uint8_t>{0});
}

TEST_F(InsOrbRun, DriverErrorsGiveTheirCodeAndText) {
  // A null error means that only the code is compared. The last two lines name the same absent
  // task: one parameter gets as far as the driver's 0x08E0, while five are refused as a syntax
  // error, so the count is checked before the task is looked up.
  const struct {
    const char* line;
    WORD code;
    const char* error;
  } cases[] = {
      {"ORBPROC TASK=999 PROC=1", 0x08E0, nullptr},
      {"ORBRESET BOARD=2", 0x0109, "Timeout: the board did not answer in time.\r\nError code: 109h"},
      {"ORBCONNECTCPU BOARD=0 SLOT=4 LAYER=0", 0x0503, "No CPU module at this position.\r\nError code: 503h"},
      {"ORBLOADZOX ZOX=\"C:\\INS\\NONE.ZOX\"", 0x0207, "File not found.\r\nError code: 207h"},
      {"ORBINST FILE=\"C:\\INS\\NONE.BIN\" NO=1", 0x0207, "File not found.\r\nError code: 207h"},
      {"ORBLOADMDD SLOT=4 LAYER=0 PROGNO=1", 0x0F02, nullptr},
      {"ORBFUNC TASK=999 FUNC=1 PARA=1", 0x08E0, nullptr},
      {"ORBFUNC TASK=999 FUNC=1 PARA=1 2 3 4 5", INS_SYNTAX_ERROR, "Too many parameter"},
  };
  for (const auto& c : cases) {
    CInsInterpreter ins(INS_EXECUTE);
    // Lines such as ORBPROC name no board or slot and work on the interpreter's current
    // connection, so each new interpreter has to connect first.
    ASSERT_EQ(Line(ins, "ORBCONNECTCPU BOARD=0 SLOT=3 LAYER=0"), INS_LINE_DONE) << error;
    EXPECT_EQ(Line(ins, c.line), INS_LINE_ERROR) << c.line;
    EXPECT_EQ(ins.GetErrorCode(), c.code) << c.line;
    if (c.error != nullptr) {
      EXPECT_STREQ(error, c.error) << c.line;
    }
    EXPECT_TRUE(output.IsEmpty());
    EXPECT_EQ(B().Pending(bench::Family::Orb), 0) << c.line;  // cleared after the text
  }
}

TEST_F(InsOrbRun, CodesWithoutTextShowDashes) {
  // The fault makes the driver's procedure call fail with a code that has no text, so the dashes
  // stand in its place while the code is still shown.
  B().Inject(bench::Fault{"orb_call_proc", 0x7777});
  CInsInterpreter ins(INS_EXECUTE);
  ASSERT_EQ(Line(ins, "ORBCONNECTCPU BOARD=0 SLOT=3 LAYER=0"), INS_LINE_DONE);
  EXPECT_EQ(Line(ins, "ORBPROC TASK=1 PROC=1"), INS_LINE_ERROR);
  EXPECT_STREQ(error, "---\r\nError code: 7777h");
  EXPECT_EQ(ins.GetErrorCode(), 0x7777);
}

TEST_F(InsOrbRun, ConnectionIsReplacedAndClosedAtTheEnd) {
  // Asks the driver itself about a connection, so the test does not depend on what the interpreter
  // believes. A result of 0 means that the connection is open.
  static const w32::LazyProc<DWORD(DWORD)> reacting("orbw32.dll", "orb_reacting");
  DWORD first = 0, second = 0;
  {
    CInsInterpreter ins(INS_EXECUTE);
    ASSERT_EQ(Line(ins, "ORBCONNECTCPU BOARD=0 SLOT=3 LAYER=0"), INS_LINE_DONE);
    first = ins.GetCpuConnection();
    EXPECT_EQ(reacting(first), 0u);
    ASSERT_EQ(Line(ins, "ORBCONNECTCPU BOARD=0 SLOT=3 LAYER=0"), INS_LINE_DONE);
    second = ins.GetCpuConnection();
    EXPECT_NE(second, first);
    EXPECT_EQ(reacting(first) & 0xFFFF, 0x0106u);  // closed
    EXPECT_EQ(reacting(second), 0u);
  }
  // The interpreter went out of scope at the brace above, and its end closed the connection it
  // still held.
  EXPECT_EQ(reacting(second) & 0xFFFF, 0x0106u);
}

// The boxes a run shows for each combination of flags.
TEST_F(InsOrbRun, BoxesFollowTheFlags) {
  constexpr char kCaption[] = "Quorva - Installation File";
  constexpr char kRule[] = "\r\n______________________________\r\n\r\n";
  const std::string vigil = "VIGILCONNECTCHANNELS NAME=A COUNT=1 INDEX=0";
  const std::string warn = Write("warn.ins", "ORBRESET BOARD=0\r\n" + vigil + "\r\n");
  // The second line fails on the board that does not react. Its lower case must come back
  // unchanged in installError.
  const std::string fail = Write("fail.ins", "ORBRESET BOARD=0\r\norbreset board=2\r\nORBRESET BOARD=0\r\n");
  const std::string bad = Write("bad.ins", "ORBRESET BOARD=0\r\nM8LOADMODUL 1\r\n");
  Write("image.fls", "flash");
  const std::string flash = Write("flash.ins", "ORBFLASHFILE FILE=\"C:\\INS\\IMAGE.FLS\"\r\n");
  const std::string warning = std::string("Warning") + kRule + vigil + "\r\nThis command will not be executed by KRT32!";
  const std::string flashWarning = std::string("Warning") + kRule +
                                   "ORBFLASHFILE FILE=\"C:\\INS\\IMAGE.FLS\"\r\n" +
                                   "This command will not be executed by KRT32 INS-Editor!";
  const std::string installError = std::string("Error at installation") + kRule +
                                   "orbreset board=2\r\nTimeout: the board did not answer in time.\r\nError code: 109h";
  const std::string syntaxError = std::string("Error at syntax check") + kRule + "M8LOADMODUL 1\r\nNo Keyword";
  const std::string finished = "Installation finished!";
  const std::string notOpened = "Installation file error.\r\nFile could not be opened!";
  constexpr UINT kStop = MB_ICONERROR | MB_TASKMODAL;
  constexpr UINT kInfo = MB_ICONINFORMATION | MB_TASKMODAL;

  struct Shown {
    std::string text;
    UINT type;
  };
  // The rows show what the flags do. Without 0x04 a run only checks syntax, so fail.ins ends with
  // 0 under 0x13 but with 0x0109 under 0x17. 0x02 adds the finished box, but not after an error.
  // 0x10 shows the warnings, yet the flash warning stays away under 0x19 and 0x1F. Errors give
  // their code even when no box is shown, as under 0x06. The 519 of a missing file is 0x0207, the
  // driver's code for a file not found.
  const struct {
    std::string file;
    DWORD flags;
    WORD code;
    std::vector<Shown> boxes;
  } cases[] = {
      {warn, 0x00, 0, {}},
      {warn, 0x04, 0, {}},
      {warn, 0x10, 0, {{warning, kStop}}},
      {warn, 0x02, 0, {{finished, kInfo}}},
      {warn, 0x17, 0, {{warning, kStop}, {finished, kInfo}}},
      {warn, 0x07, 0, {{finished, kInfo}}},
      {fail, 0x17, 0x0109, {{installError, kStop}}},
      {fail, 0x06, 0x0109, {}},
      {fail, 0x13, 0, {{finished, kInfo}}},  // the syntax holds
      {bad, 0x19, 4615, {{syntaxError, kStop}}},
      {bad, 0x17, 4615, {{std::string("Error at installation") + kRule + "M8LOADMODUL 1\r\nNo Keyword", kStop}}},
      {flash, 0x10, 0, {{flashWarning, kStop}}},
      {flash, 0x19, 0, {}},
      {flash, 0x1F, 0, {{finished, kInfo}}},
      {"C:\\INS\\MISSING.INS", 0x00, 519, {}},
      {"C:\\INS\\MISSING.INS", 0x01, 519, {{notOpened, MB_ICONEXCLAMATION}}},
      {"C:\\INS\\MISSING.INS", 0x16, 519, {}},
  };
  for (const auto& c : cases) {
    // A new responder for each case makes its list of boxes start empty.
    krt::testing::BoxResponder boxes;
    CInsInterpreter ins(c.flags);
    EXPECT_EQ(ins.RunFile(c.file.c_str()), c.code) << c.file << " " << c.flags;
    std::vector<krt::testing::Box> got = boxes.Boxes();
    // Must stop the test on a difference, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(got.size(), c.boxes.size()) << c.file << " " << c.flags;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.boxes[i].text) << c.file << " " << c.flags;
      // The whole type is compared, so a missing or additional modality flag fails too: the box
      // for a file that cannot be opened has no MB_TASKMODAL.
      EXPECT_EQ(got[i].type, MB_OK | c.boxes[i].type) << c.file << " " << c.flags;
      if (c.boxes[i].text != notOpened) {
        EXPECT_EQ(got[i].caption, kCaption);
      }
    }
  }
}

}  // namespace
