// Older-family INS files run against a bench through QVXW32.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ins_driver_fixture.h"
#include "ins_interpreter.h"
#include "win32/module.h"

namespace {

// Each board serves a case of the tests: 1 has a RAM operating system, 2 is of the same kind
// without one, 3 is of another family and 5 does not react. Numbers 4 and 7 are left out, so
// M8DEVICE 7 finds no card.
const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "qvx": {"os": "ram"}},
  {"board": 2, "kind": "QVX-8"},
  {"board": 3, "kind": "QVX-6", "qvx": {"os": "ram"}},
  {"board": 5, "kind": "QVX-8", "reacting": false},
  {"board": 6, "kind": "ORB-238"}]})";

constexpr char kQvx[] = "qvxw32.dll";

// Runs the interpreter against the real driver calls, with the bench standing in for the boards.
// The help, output and error members are shared by the lines of a test, so they must be checked
// before the next Line call overwrites them.
class InsQvxRun : public InsDriverTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(kBench);
    // ErrorSeen is static and would otherwise carry the count of an earlier test into this one.
    CInsInterpreter::ErrorSeen = 0;
  }
  // Shuts the driver down and removes the error callback while the base fixture is still set up,
  // so that no callback registered in one test is left for the next.
  void TearDown() override {
    static const w32::LazyProc<WORD()> exit(kQvx, "qv8_exit");
    static const w32::LazyProc<WORD(void (*)())> handling(kQvx, "qv8_set_error_handling");
    exit();
    handling(nullptr);
    InsDriverTest::TearDown();
  }
  // The driver's pending error as class << 8 | code.
  static WORD Pending() {
    static const w32::LazyProc<WORD(BYTE*, BYTE*)> get(kQvx, "qv8_get_error_class_and_code");
    // Starting from zero makes a call that writes nothing read as no error. The order differs from
    // GetErrorCode: class 2 with code 42 is 0x0242 here and 0x4202 there.
    BYTE c = 0, k = 0;
    get(&c, &k);
    return static_cast<WORD>(c << 8 | k);
  }
  // Starts board 1 as KRT32 does, with an error callback that is not the interpreter's.
  static void StartElsewhere() {
    static const w32::LazyProc<WORD(WORD, WORD, WORD, WORD, WORD, void (*)(), WORD)> start(kQvx, "qv8_start");
    // ASSERT_EQ needs a function that returns void. When it fails it leaves only this helper, and
    // the calling test goes on.
    ASSERT_EQ(start(1, 0, 0, 0, 0, &OtherCallback, 10), 0);
  }
  // Does nothing, so an error raised while it is registered does not change ErrorSeen.
  static void CALLBACK OtherCallback() {}
  // Gives a copy of the task, or nullopt when the board has no task of that number. The lambda
  // names its return type because its two return statements have different types.
  std::optional<bench::Task> Task(uint16_t board, uint16_t number) {
    return B().View(board, [&](const bench::Board* bd) -> std::optional<bench::Task> {
      auto it = bd->qvx.tasks.find(number);
      if (it == bd->qvx.tasks.end()) return std::nullopt;
      return it->second;
    });
  }
  int Line(CInsInterpreter& ins, const std::string& line) {
    return ins.ExecuteLine(line.c_str(), TRUE, help, output, error);
  }
  CString help, output, error;
};

TEST_F(InsQvxRun, WholeFileReachesTheBoard) {
  Write("prog.exe", std::string(64, 'p'));
  // The lines build on each other: the device must be started before the install, and task 5 must
  // exist before PAR, PROC and FUNC name it. M2PAR between M8 lines reaches the same board, and
  // 310 is the identifier of board 1.
  std::string path = Write("setup.ins",
                           "' older family\r\n"
                           "M8DEVICE 310 TIMEOUT=20\r\n"
                           "m8inst c:\\ins\\prog.exe 1234 5 0 100 800\r\n"
                           "M2PAR 5 2 11 22 33\r\n"
                           "M8PROC 5 1\r\n"
                           "M8FUNC 5 1 A B\r\n"
                           "LINKTIME\r\n");
  CInsInterpreter ins(INS_EXECUTE);
  EXPECT_EQ(ins.RunFile(path.c_str()), 0);
  auto task = Task(1, 5);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->program, 0x1234);
  // M2PAR writes three bytes from offset 2, so they lie at 2, 3 and 4 and the block must hold at
  // least five.
  ASSERT_GE(task->params.size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(task->params.begin() + 2, task->params.begin() + 5),
            (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_TRUE(B().View(1, [](const bench::Board* bd) { return bd->qvx.started; }));

  // The function's answer (the bench's programs repeat the parameters).
  EXPECT_EQ(Line(ins, "M8FUNC 5 1 A 1FF"), INS_LINE_DONE);
  // Each byte is shown as two hex digits and a blank; A is padded to 0A and 1FF is cut to FF.
  EXPECT_STREQ(output, "Answer (hex): 0A FF ");
  EXPECT_EQ(Line(ins, "M8FUNC 5 1"), INS_LINE_DONE);
  // Without parameters there is nothing to repeat, and the "Answer (hex): " heading is left out as
  // well.
  EXPECT_TRUE(output.IsEmpty());
}

TEST_F(InsQvxRun, DeviceStartsAndResetsTheNamedBoard) {
  // Gives the pattern QV8*.ZOX a file to match. The image is then expected under the name as
  // stored, qv8ram.zox, behind the directory in upper case.
  Write("os/qv8ram.zox", "zox");
  // The codes have the driver's code in the high byte and its class in the low byte: 0x0601 is
  // code 6, class 1, as the text beside it says. A nullptr leaves that check out.
  const struct {
    const char* line;
    int result;
    WORD code;
    const char* error;
    const char* zox;  // board 1's image afterwards, when the line succeeds
  } cases[] = {
      {"M8DEVICE 1", 0, 0, nullptr, "RAM"},
      {"M8DEVICE 1 RESET C:\\INS\\OS\\QV8*.ZOX", 0, 0, nullptr, "C:\\INS\\OS\\qv8ram.zox"},
      {"M8DEVICE 1 TIMEOUT=10 RESET", 0, 0, nullptr, "ROM"},
      {"M8DEVICE 999", 1, 513, "Wrong board number", nullptr},
      {"M8DEVICE 7", 1, 0x0102, "Card number is invalid\r\nError Class: 2 hex\r\nError Code: 1 hex", nullptr},
      {"M8DEVICE 2", 1, 0x0601, "RAM operating system could not be activated\r\nError Class: 1 hex\r\nError Code: 6 hex",
       nullptr},
      {"M8DEVICE 5", 1, 0x1200, "Board does not react\r\nError Class: 0 hex\r\nError Code: 12 hex", nullptr},
      {"M6DEVICE 1", 1, 0x2902, nullptr, nullptr},
      {"M8DEVICE 1 RESET C:\\INS\\OS\\NONE.ZOX", 1, 0x0301, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The interpreter is new for each row, but the bench is not: board 1 keeps the image the row
    // before gave it.
    CInsInterpreter ins(INS_EXECUTE);
    EXPECT_EQ(Line(ins, c.line), c.result) << c.line;
    EXPECT_EQ(ins.GetErrorCode(), c.code) << c.line;
    if (c.error != nullptr) {
      EXPECT_STREQ(error, c.error) << c.line;
    }
    if (c.zox != nullptr) {
      std::string zox = B().View(1, [](const bench::Board* bd) { return bd->qvx.zox; });
      EXPECT_EQ(zox, c.zox) << c.line;
    }
  }
  // M8DEVICE's address 310 is board 1's identifier; board 3's is 330.
  CInsInterpreter ins(INS_EXECUTE);
  // The same identifier is accepted by the command of the board's own family and refused by
  // another's. The code 0x2902 is the one M6DEVICE 1 gives for a QVX-8.
  EXPECT_EQ(Line(ins, "M6DEVICE 330"), INS_LINE_DONE);
  EXPECT_EQ(Line(ins, "M8DEVICE 330"), INS_LINE_ERROR);
  EXPECT_EQ(ins.GetErrorCode(), 0x2902);
}

// Errors of the commands whose driver calls give no result the interpreter reads are seen
// through the driver's error state, whichever error callback the board was started with.
TEST_F(InsQvxRun, ErrorsAreReportedWithoutAnEarlierDevice) {
  Write("prog.exe", "program");
  // The faults give the driver error with the class first, and the expected code is swapped:
  // 0x0512 comes back as 0x1205. The last value of the first PROC fault, 0x0307, shows up in the
  // text as low byte 7 and high byte 3. The timeout row has such a value too, but its text does
  // not show it.
  const struct {
    const char* line;
    bench::Fault fault;  // call "" for none
    WORD code;
    const char* error;
  } cases[] = {
      {"M8PROC 9 1", {}, 0x4202,
       "'qvx_call_func': function of a task does not exist\r\nError Class: 2 hex\r\nError Code: 42 hex"},
      {"M8PROC 5 1", {"qv8_call_proc", 0x0512, 1, 0, {}, {}, {}, 0x0307}, 0x1205,
       "Error Request from Zox\r\nLow Byte: 7\r\nHigh Byte: 3\r\nError Class: 5 hex\r\nError Code: 12 hex"},
      {"M8PROC 5 1", {"qv8_call_proc", 0x0B42, 1, 0, {}, {}, {}, 0x0502}, 0x420B,
       "Timeout error\r\nError Class: B hex\r\nError Code: 42 hex"},
      {"M8PAR 5 0 1 2 3", {"qv8_write_par_byte", 0x0812, 1, 1}, 0x1208,
       "Wrong parameter when writing\r\nError Class: 8 hex\r\nError Code: 12 hex"},
      {"M8FUNC 5 1 2", {"qv8_call_func", 0x0233}, 0x3302, nullptr},
      {"M8FUNC 9 1 2", {}, 24, "Illegal number of function call or task is not installed"},
      {"M8CMD 90 00", {}, 0x3602, nullptr},
  };
  bool installed = false;  // once per test: each test has a bench of its own
  for (const auto& c : cases) {
    // Starts the board with the foreign callback before each line, so no row relies on a callback
    // left by the one before.
    StartElsewhere();
    // The install needs a started board, so it waits for the first StartElsewhere, and it comes
    // before the fault is injected so that only the line under test can meet it.
    if (!installed) {
      CInsInterpreter setup(INS_EXECUTE);
      ASSERT_EQ(Line(setup, "M8INST C:\\INS\\PROG.EXE 1 5 0 0 0"), INS_LINE_DONE) << error;
      installed = true;
    }
    if (!c.fault.call.empty()) B().Inject(c.fault);
    CInsInterpreter ins(INS_EXECUTE);
    EXPECT_EQ(Line(ins, c.line), INS_LINE_ERROR) << c.line;
    EXPECT_EQ(ins.GetErrorCode(), c.code) << c.line;
    if (c.error != nullptr) {
      EXPECT_STREQ(error, c.error) << c.line;
    }
    EXPECT_EQ(Pending(), 0) << c.line;  // reported and cleared
    // The foreign callback was called, if any, so the interpreter's counter must stay at 0
    // although the line failed.
    EXPECT_EQ(CInsInterpreter::ErrorSeen, 0) << c.line;
    // Keeps a fault that was not used up from hitting the next row.
    B().ClearFaults();
  }
  // A parameter write that fails stops at the failing byte.
  auto task = Task(1, 5);
  ASSERT_TRUE(task);
  ASSERT_GE(task->params.size(), 3u);
  // M8PAR 5 0 1 2 3 had written its first byte when the fault came, and the third, at offset 2,
  // must still be 0.
  EXPECT_EQ(task->params[0], 1);
  EXPECT_EQ(task->params[2], 0);
}

TEST_F(InsQvxRun, AnErrorLeftFromAnEarlierLineIsNotTheNextOnes) {
  Write("prog.exe", "program");
  // One interpreter runs all the lines here, since the test is about what a failed line leaves
  // behind.
  CInsInterpreter ins(INS_EXECUTE);
  ASSERT_EQ(Line(ins, "M8DEVICE 1"), INS_LINE_DONE);
  ASSERT_EQ(Line(ins, "M8INST C:\\INS\\PROG.EXE 1 5 0 0 0"), INS_LINE_DONE);
  EXPECT_EQ(Line(ins, "M8INST C:\\INS\\NONE.EXE 1 6 0 0 0"), INS_LINE_ERROR);
  EXPECT_EQ(ins.GetErrorCode(), 0x1101);
  EXPECT_EQ(CInsInterpreter::ErrorSeen, 1);  // through the callback MxDEVICE registered
  // PROC and PAR find their errors in the driver's error state, so the failed install would be
  // reported again here if it were still pending.
  EXPECT_EQ(Line(ins, "M8PROC 5 1"), INS_LINE_DONE);
  EXPECT_EQ(Line(ins, "M8PAR 5 0 1"), INS_LINE_DONE);
}

TEST_F(InsQvxRun, MacroCommandsAnswer) {
  CInsInterpreter ins(INS_EXECUTE);
  ASSERT_EQ(Line(ins, "M8DEVICE 1"), INS_LINE_DONE);
  EXPECT_EQ(Line(ins, "M8CMD 01 00"), INS_LINE_DONE);
  // Format 00 expects no answer, so the line succeeds with an empty output.
  EXPECT_TRUE(output.IsEmpty());
  EXPECT_EQ(Line(ins, "M8CMD 01 10"), INS_LINE_DONE);
  EXPECT_EQ(output.Left(14), CString("Answer (hex): "));
  // Format 10 expects two bytes, each shown with three characters after a heading of 14, which
  // makes 20. Only the length is checked, not the values.
  EXPECT_EQ(output.GetLength(), 14 + 2 * 3);
}

}  // namespace
