/*
 * Checks the ORB and VIGIL lines, whose fields are written as KEY=value, through
 * CInsInterpreter::ExecuteLine. A table is run twice per line, once as a syntax check and once
 * executing, and a FakeBoard shows that only accepted lines reach a board. Further tests read back
 * the converted fields, follow the CPU connection from ORBCONNECTCPU until the interpreter is
 * destroyed, and cover ORBFLASHFILE, which needs a file on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_board.h"
#include "ins_interpreter.h"
#include "testing/home.h"
#include "win32/path.h"

namespace {

constexpr char kReset[] = "ORBRESET board=";
constexpr char kConnect[] = "ORBCONNECTCPU board= slot= layer=";
constexpr char kZox[] = "ORBLOADZOX zox=\"\"";
constexpr char kInst[] =
    "ORBINST file=\"\" no= [task=] [tasktype=] [level=] [irq=] [datasize=] [autoinit] [activate]";
constexpr char kProc[] = "ORBPROC task= proc=";
constexpr char kFunc[] = "ORBFUNC task= func= para=";
constexpr char kPar[] = "ORBPAR task= start= para";
constexpr char kMdd[] = "ORBLOADMDD slot= layer= progno=";
constexpr char kFlash[] = "ORBFLASHFILE file=";
constexpr char kVigil[] = "VIGILCONNECTCHANNELS name= count= index=";

struct LineCase {
  std::string line;
  int result;  // 0 accepted, 1 syntax error, 2 warning
  const char* help;
};

// Keys may come in any order, as the two ORBCONNECTCPU lines show, and values are hex with a
// limit: FFFF passes and 10000 does not. IRQ depends on TASKTYPE: ORB_II_TASK needs it,
// ORB_NI_TASK or no type refuses it, and ORB_TI_TASK does without. ORBLOADZOX accepts a name whose
// closing quote is absent, ORBINST does not. In FILE="TASK=X" the first TASK= is the one inside
// the quotes, and its X is not hex, so the later TASK=2 does not help.
const LineCase kLines[] = {
    {"ORBRESET BOARD=1", 0, kReset},
    {"orbreset board=ffff", 0, kReset},
    {"ORBRESET BOARD=1 X", 1, kReset},
    // A line of a file written in text mode from CR LF text ends in CR: it is white space.
    {"ORBRESET BOARD=1\r", 0, kReset},
    {"\r ORBPROC TASK=1 PROC=2 \r", 0, kProc},
    {"ORBRESET BOARD=", 1, kReset},
    {"ORBRESET BOARD=10000", 1, kReset},
    {"ORBRESET", 1, kReset},
    {"ORBRESETX BOARD=1", 0, kReset},
    {"ORBCONNECTCPU BOARD=0 SLOT=1 LAYER=0", 0, kConnect},
    {"ORBCONNECTCPU LAYER=0 SLOT=1 BOARD=0", 0, kConnect},
    {"ORBCONNECTCPU BOARD=0 SLOT=1", 1, kConnect},
    {"ORBCONNECTCPU BOARD=0 SLOT= LAYER=0", 1, kConnect},
    {"ORBCONNECTCPU BOARD=0 SLOT=10000 LAYER=0", 1, kConnect},
    {"ORBCONNECTCPU BOARD=0 SLOT=1G LAYER=0", 1, kConnect},
    {"ORBLOADZOX ZOX=\"ZOX.BIN\"", 0, kZox},
    {"ORBLOADZOX ZOX=\"ZOX.BIN", 0, kZox},
    {"ORBLOADZOX ZOX=ZOX.BIN", 1, kZox},
    {"ORBLOADZOX FILE=\"ZOX.BIN\"", 1, kZox},
    {"ORBINST FILE=\"P.BIN\" NO=1", 0, kInst},
    {"orbinst file=\"p.bin\" no=1 task=2 level=3 datasize=FFFFFFFF autoinit activate", 0, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 TASKTYPE=ORB_II_TASK IRQ=5", 0, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 TASKTYPE=ORB_II_TASK", 1, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 TASKTYPE=ORB_NI_TASK IRQ=5", 1, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 IRQ=5", 1, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 TASKTYPE=ORB_TI_TASK", 0, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 TASKTYPE=ORB_DI_TASK", 1, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 TASKTYPE=ORB_NI_TASKX", 1, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 DATASIZE=100000000", 1, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 TASK=", 1, kInst},
    {"ORBINST FILE=\"P.BIN\" NO=1 LEVEL=X", 1, kInst},
    {"ORBINST FILE=\"P.BIN\"", 1, kInst},
    {"ORBINST FILE=\"P.BIN NO=1", 1, kInst},
    {"ORBINST FILE=P.BIN NO=1", 1, kInst},
    {"ORBINST NO=1", 1, kInst},
    // A key is its first occurrence on the line, inside a quoted name too.
    {"ORBINST FILE=\"TASK=X\" NO=1 TASK=2", 1, kInst},
    {"ORBPROC TASK=1 PROC=2", 0, kProc},
    {"ORBPROC TASK=1", 1, kProc},
    {"ORBPROC TASK=1 PROC=12345", 1, kProc},
    {"ORBFUNC TASK=1 FUNC=2 PARA=1 2 3", 0, kFunc},
    {"ORBFUNC TASK=1 FUNC=2 PARA=", 0, kFunc},
    {"ORBFUNC TASK=1 FUNC=2 PARA=ZZ 123", 0, kFunc},
    {"ORBFUNC TASK=1 FUNC=2", 1, kFunc},
    {"ORBFUNC FUNC=2 PARA=1", 1, kFunc},
    {"ORBPAR TASK=1 START=2 PARA=1 2", 0, kPar},
    {"ORBPAR TASK=1 PARA=1 2", 1, kPar},
    {"ORBPAR TASK=1 START=2 PARA", 1, kPar},
    {"ORBLOADMDD SLOT=1 LAYER=0 PROGNO=3", 0, kMdd},
    {"ORBLOADMDD SLOT=1 LAYER=0", 1, kMdd},
    {"ORBLOADMDD SLOT=1 LAYER=0 PROGNO=FFFFF", 1, kMdd},
    {"VIGILCONNECTCHANNELS NAME=A COUNT=2 INDEX=3", 2, kVigil},
    {"VIGILCONNECTCHANNELS NAME= COUNT= INDEX=", 2, kVigil},
    {"VIGILCONNECTCHANNELS NAME=A COUNT=2", 1, kVigil},
    {"ORBFLASHFILE FILE=\"Z:\\NO\\SUCH\\FILE.BIN\"", 1, kFlash},
    {"ORBFLASHFILE FILE=NAME", 1, kFlash},
};

TEST(InsTarbusLines, SyntaxCheckResultsAndTexts) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    // The interpreter is built with flags 0 both times, so the execute argument alone decides
    // whether the board is called.
    for (BOOL execute : {FALSE, TRUE}) {
      // A new board for each pass, so the call count below belongs to this line alone.
      FakeBoard board;
      CInsInterpreter ins(0, &board);
      CString help, output, error;
      int result = ins.ExecuteLine(c.line.c_str(), execute, help, output, error);
      EXPECT_EQ(result, c.result);
      EXPECT_STREQ(help, c.help);
      if (result == 1) {
        EXPECT_EQ(ins.GetErrorCode(), 4615);
        EXPECT_STREQ(error, "Parameter error");
        // Holds for the executing pass too: a refused line must not reach the board even in part.
        EXPECT_TRUE(board.calls.empty());
      } else if (result == 2) {
        // A warning has a text but leaves the error code at 0, unlike a syntax error.
        EXPECT_STREQ(error, "This command will not be executed by KRT32!");
        EXPECT_EQ(ins.GetErrorCode(), 0);
      } else {
        // An accepted line makes exactly one board call when executed and none when only checked.
        EXPECT_EQ(board.calls.size(), execute ? 1u : 0u);
      }
    }
  }
}

TEST(InsTarbusLines, ExecutedCommandsCarryTheFields) {
  // Lives outside the inner block, so what the interpreter does in its destructor can still be
  // checked.
  FakeBoard board;
  CString help, output, error;
  {
    CInsInterpreter ins(INS_EXECUTE, &board);
    auto run = [&](const char* line) { return ins.ExecuteLine(line, TRUE, help, output, error); };

    ASSERT_EQ(run("ORBINST FILE=\"p.bin\" NO=1"), 0);
    EXPECT_STREQ(board.orbInstall.fileName, "P.BIN");
    EXPECT_EQ(board.orbInstall.number, 1);
    EXPECT_EQ(board.orbInstall.dataSize, 0u);
    // The flags for a line with none of the optional keys. The two lines below, which give
    // TASKTYPE and DATASIZE, have 0x0008 instead.
    EXPECT_EQ(board.orbInstall.flags, 0x0600);
    EXPECT_EQ(board.orbInstall.taskType, 0);

    ASSERT_EQ(run("ORBINST FILE=\"P.BIN\" NO=A TASK=B TASKTYPE=ORB_II_TASK LEVEL=C IRQ=D "
                  "DATASIZE=12345678 AUTOINIT ACTIVATE"), 0);
    EXPECT_EQ(board.orbInstall.number, 0xA);
    EXPECT_EQ(board.orbInstall.task, 0xB);
    EXPECT_EQ(board.orbInstall.taskType, 1);
    EXPECT_EQ(board.orbInstall.level, 0xC);
    EXPECT_EQ(board.orbInstall.irq, 0xD);
    EXPECT_EQ(board.orbInstall.dataSize, 0x12345678u);
    // 0x0800 and 0x1000 appear for the line with AUTOINIT and ACTIVATE and are gone from the next,
    // which has neither.
    EXPECT_EQ(board.orbInstall.flags, 0x0008 | 0x0800 | 0x1000);
    ASSERT_EQ(run("ORBINST FILE=\"P.BIN\" NO=1 TASKTYPE=ORB_TI_TASK DATASIZE=0"), 0);
    // The type names arrive as numbers: ORB_II_TASK as 1, ORB_TI_TASK as 3, and a line without
    // TASKTYPE as 0.
    EXPECT_EQ(board.orbInstall.taskType, 3);
    EXPECT_EQ(board.orbInstall.flags, 0x0008);

    ASSERT_EQ(run("ORBLOADZOX ZOX=\"A \"B\" C\""), 0);
    // The name runs to the last quote on the line, so inner quotes stay part of it.
    EXPECT_STREQ(board.zox, "A \"B\" C");

    // An empty PARA= sends one byte 0; the others keep their low byte.
    ASSERT_EQ(run("ORBFUNC TASK=1 FUNC=2 PARA="), 0);
    EXPECT_EQ(board.orbFunc.params, std::vector<BYTE>{0});
    ASSERT_EQ(run("ORBFUNC TASK=1 FUNC=2 PARA=1\t1FF  ZZ"), 0);
    // Tabs and repeated blanks separate values without adding empty ones: three bytes come out,
    // with 1FF cut to FF and ZZ read as 0.
    EXPECT_EQ(board.orbFunc.params, (std::vector<BYTE>{1, 0xFF, 0}));
    ASSERT_EQ(run("ORBPAR TASK=3 START=10 PARA="), 0);
    EXPECT_EQ(board.orbPar.start, 0x10);
    EXPECT_EQ(board.orbPar.params, std::vector<BYTE>{0});

    // A new connection closes the one held; the interpreter closes the last one.
    ASSERT_EQ(run("ORBCONNECTCPU BOARD=0 SLOT=1 LAYER=0"), 0);
    EXPECT_EQ(ins.GetCpuConnection(), 0x55u);
    ASSERT_EQ(run("ORBCONNECTCPU BOARD=0 SLOT=2 LAYER=0"), 0);
    // The first connection, 0x55, must be given back when the second is made, or it would stay
    // open with no one holding it.
    EXPECT_EQ(board.exitedCpu, 0x55u);
    EXPECT_EQ(ins.GetCpuConnection(), 0x56u);
  }
  // The block has ended, so the interpreter is destroyed and must have closed 0x56 as its last
  // board call.
  EXPECT_EQ(board.exitedCpu, 0x56u);
  EXPECT_EQ(board.calls.back(), "OrbExitCpu");
}

// Needs a home directory, because ORBFLASHFILE is refused when the file it names does not exist.
class InsFlashFile : public krt::testing::HomeTest {};

TEST_F(InsFlashFile, WarnsUnlessSilentAndNeedsTheFile) {
  krt::testing::WriteHostFile(home() + "/drive_c/flash/image.bin", "x");
  const CString line = "orbflashfile file=\"c:\\flash\\image.bin\"";
  CString help, output, error;
  CInsInterpreter loud(0);
  // The file exists, so the line passes the check, and what remains is the warning, result 2.
  EXPECT_EQ(loud.ExecuteLine(line, FALSE, help, output, error), 2);
  EXPECT_STREQ(error, "This command will not be executed by KRT32 INS-Editor!");
  EXPECT_STREQ(help, "ORBFLASHFILE file=");
  CInsInterpreter silent(INS_FLASHFILE_SILENT);
  // The silent flag turns the warning into plain acceptance, here even with execution asked for.
  EXPECT_EQ(silent.ExecuteLine(line, TRUE, help, output, error), 0);
  // The flag silences only the warning: an absent file is still a syntax error with code 4615.
  EXPECT_EQ(silent.ExecuteLine("ORBFLASHFILE FILE=\"C:\\FLASH\\OTHER.BIN\"", FALSE, help, output, error), 1);
  EXPECT_EQ(silent.GetErrorCode(), 4615);
}

}  // namespace
