/*
 * Runs single INS lines of the M2, M6, M7 and M8 commands through CInsInterpreter::ExecuteLine
 * without the driver. The first test walks a table in syntax-check mode and compares the result,
 * the help text, the error text and the error code. The second executes lines against a FakeBoard
 * and reads back the fields the board was handed, so it shows how the text is converted, not only
 * whether it is accepted. The last one checks the text and the stored code that LibraryErrorText
 * makes from a driver error.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_board.h"
#include "ins_interpreter.h"

namespace {

// Help for lines without a known keyword. The syntax test also uses it as a marker: a refused line
// with this help must report "No Keyword", any other help "Parameter error".
constexpr char kSummary[] =
    "Tarbus Commands: ORBRESET, ORBCONNECTCPU, ORBLOADZOX, ORBINST, ORBPROC, ORBFUNC, ORBPAR, "
    "ORBLOADMDD, ORBFLASHFILE\r\nQVx Commands:  MxDEVICE, MxINST, MxPAR, MxPROC, MxFUNC, MxCMD "
    "(x=2,6,7,8)";
constexpr char kDevice[] = "MxDEVICE adr [TIMEOUT=time] [RESET osname]";
constexpr char kInst[] = "MxINST filename number task interrupt datasize flags";
constexpr char kPar[] = "MxPAR task start b1 [b2] [b3] ... [bm]";
constexpr char kProc[] = "MxPROC task procnr";
constexpr char kFunc[] = "MxFUNC task funcnr [p1] [p2] ... [pn]";
constexpr char kCmd[] = "MXCMD code format [p1] ... [pn]";

struct LineCase {
  std::string line;
  int result;        // 0 accepted, 1 syntax error
  // nullptr means that the line leaves the caller's help text as it was, which LINKTIME does.
  const char* help;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Numbers are hex and limited by their size: FFFF passes as a task and 10000 does not. A TIMEOUT
// value may have 100 characters, so 96 zeros and 9999 pass and 97 zeros do not; a file name may
// have 199. In MxCMD the low digit of the format sets the parameters: 03 wants three bytes and 0B
// eleven, while 0D wants a length word, low byte first, and then that many bytes, so 02 00 A B is
// complete and 02 00 A is not. With high digit D an answer word precedes the data, as in DD 01 00
// 05 00 AA.
const LineCase kLines[] = {
    // Empty lines, comments, LINKTIME and lines without a keyword.
    {"", 0, kSummary},
    {" \t ", 0, kSummary},
    {"' M8DEVICE nonsense", 0, "' ; Comment text"},
    {"  ;comment", 0, "' ; Comment text"},
    {"LINKTIME 12:00 whatever", 0, nullptr},
    {"M8LOADMODUL 1 2", 1, kSummary},
    {"M9DEVICE 0", 1, kSummary},
    {"HELLO", 1, kSummary},
    // MxDEVICE: the address and the accepted forms.
    {"M8DEVICE 0", 0, kDevice},
    {"m2device ffff", 0, kDevice},
    {"M6DEVICE 10000", 1, kDevice},
    {"M7DEVICE 0G", 1, kDevice},
    {"M8DEVICE", 1, kDevice},
    {"M8DEVICEX 0", 0, kDevice},
    {"M8DEVICE 0 TIMEOUT=20", 0, kDevice},
    {"M8DEVICE 0 TIMEOUT=1A", 1, kDevice},
    {"M8DEVICE 0 TIMEOUT=" + std::string(96, '0') + "9999", 0, kDevice},
    {"M8DEVICE 0 TIMEOUT=" + std::string(97, '0') + "9999", 1, kDevice},
    // The driver's time-out has 16 bits: 0x9999 fits, 0x10000 does not.
    {"M8DEVICE 0 TIMEOUT=10000", 1, kDevice},
    {"M8DEVICE 0 TIMEOUT=" + std::string(100, '9'), 1, kDevice},
    {"M8DEVICE 0 TIMEOUT 20", 1, kDevice},
    {"M8DEVICE 0 RESET", 0, kDevice},
    {"M8DEVICE 0 RESET QV8OS", 0, kDevice},
    {"M8DEVICE 0 TIMEOUT=5 RESET", 0, kDevice},
    {"M8DEVICE 0 TIMEOUT=5 RESET QV8OS", 0, kDevice},
    {"M8DEVICE 0 TIMEOUT=5 QV8OS", 1, kDevice},
    {"M8DEVICE 0 RESET TIMEOUT=5 X", 1, kDevice},
    {"M8DEVICE 0 QV8OS", 1, kDevice},
    {"M8DEVICE 0 TIMEOUT=5 RESET A B", 1, kDevice},
    // MxINST: six fields with their limits.
    {"M2INST PROG.EXE 1 2 3 4 5", 0, kInst},
    {"M2INST PROG.EXE 1 2", 1, kInst},
    {"M2INST PROG.EXE 1 2 3 4 5 6", 1, kInst},
    {"M8INST P FFFF FFFF FF FFFFFF FFFFFFFF", 0, kInst},
    {"M8INST P 10000 1 1 1 1", 1, kInst},
    {"M8INST P 1 10000 1 1 1", 1, kInst},
    {"M8INST P 1 1 100 1 1", 1, kInst},
    {"M8INST P 1 1 1 1000000 1", 1, kInst},
    {"M8INST P 1 1 1 1 100000000", 1, kInst},
    {"M8INST P 1 1 1 1 Z", 1, kInst},
    {"M8INST " + std::string(199, 'N') + " 1 1 1 1 1", 0, kInst},
    {"M8INST " + std::string(200, 'N') + " 1 1 1 1 1", 1, kInst},
    // MxPAR: task, start and at least one byte.
    {"M8PAR 1 0 FF", 0, kPar},
    {"M8PAR 1 0 FF 0 A B C", 0, kPar},
    {"M8PAR 1 0", 1, kPar},
    {"M8PAR 1 0 100", 1, kPar},
    {"M8PAR 1 10000 1", 1, kPar},
    {"M8PAR 1 0 1 X", 1, kPar},
    // MxPROC: exactly two fields.
    {"m8proc 10 2", 0, kProc},
    {"m8proc 10 2 ;comment", 1, kProc},
    {"M8PROC 10", 1, kProc},
    {"M8PROC 10000 1", 1, kProc},
    // MxFUNC: parameters have no character test, at most 256 of them.
    {"M8FUNC 1 2", 0, kFunc},
    {"M8FUNC 1 2 ZZ 1FF -1", 0, kFunc},
    {"M8FUNC 1", 1, kFunc},
    {"M8FUNC 1 10000", 1, kFunc},
    {"M8FUNC 1 2" + Repeat(" 7", 256), 0, kFunc},
    {"M8FUNC 1 2" + Repeat(" 7", 257), 1, kFunc},
    // MxCMD: the format decides the fields that follow.
    {"M8CMD 12 00", 0, kCmd},
    {"M8CMD 12 00 1", 1, kCmd},
    {"M8CMD 12 10", 0, kCmd},
    {"M8CMD 12 C0", 1, kCmd},
    {"M8CMD 12 E0", 1, kCmd},
    {"M8CMD 12", 1, kCmd},
    {"M8CMD 12 100", 1, kCmd},
    {"M8CMD 12 03 1 2 3", 0, kCmd},
    {"M8CMD 12 03 1 2", 1, kCmd},
    {"M8CMD 12 0B 1 2 3 4 5 6 7 8 9 A B", 0, kCmd},
    {"M8CMD 12 0C", 0, kCmd},
    {"M8CMD 12 0E 1", 1, kCmd},
    {"M8CMD 12 0D 02 00 A B", 0, kCmd},
    {"M8CMD 12 0D 02 00 A", 1, kCmd},
    {"M8CMD 12 0F 00 00", 0, kCmd},
    {"M8CMD 12 0F 00", 1, kCmd},
    {"M8CMD 12 D0 05 00", 0, kCmd},
    {"M8CMD 12 D0", 1, kCmd},
    {"M8CMD 12 DD 01 00 05 00 AA", 0, kCmd},
    {"M8CMD 12 DC", 0, kCmd},
    {"M8CMD 12 F1 00 00 AA", 0, kCmd},
    {"M8CMD 12 F1 00 00 AA 1G", 1, kCmd},
};

TEST(InsQvxLines, SyntaxCheckResultsAndTexts) {
  for (const LineCase& c : kLines) {
    // Some table lines run to hundreds of characters, so the trace shows the first 80.
    SCOPED_TRACE(c.line.substr(0, 80));
    // A new interpreter for each line keeps the error code of one row from reaching the next.
    CInsInterpreter ins;
    // The starting texts show what ExecuteLine writes: output must be emptied by each line, while
    // "previous" must survive in help when the row has no help text.
    CString help = "previous", output = "stale", error = "stale";
    int result = ins.ExecuteLine(c.line.c_str(), FALSE, help, output, error);
    EXPECT_EQ(result, c.result);
    EXPECT_STREQ(output, "");
    EXPECT_STREQ(help, c.help ? c.help : "previous");
    if (result == 1) {
      EXPECT_EQ(ins.GetErrorCode(), 4615);
      // std::string cannot be built from a null pointer, so a row that expects result 1 must have
      // a help text.
      EXPECT_STREQ(error, std::string(c.help) == kSummary ? "No Keyword" : "Parameter error");
    } else {
      EXPECT_EQ(ins.GetErrorCode(), 0);
    }
  }
}

// What an executing interpreter hands the boards, for lines whose fields need reading.
TEST(InsQvxLines, ExecutedCommandsCarryTheFields) {
  // Declared before the interpreter, which is given its address, so the board is destroyed after
  // it.
  FakeBoard board;
  CInsInterpreter ins(INS_EXECUTE, &board);
  CString help, output, error;
  auto run = [&](const char* line) { return ins.ExecuteLine(line, TRUE, help, output, error); };

  // The family arrives as the character '7', not as the number 7, and the address is hex.
  ASSERT_EQ(run("M7DEVICE 1F"), 0);
  EXPECT_EQ(board.device.family, '7');
  EXPECT_EQ(board.device.address, 0x1F);
  // Without TIMEOUT the board gets 10 decimal, while a written TIMEOUT is hex: 20 arrives as 32
  // and 10 as 16.
  EXPECT_EQ(board.device.timeout, 10u);
  EXPECT_FALSE(board.device.reset);

  ASSERT_EQ(run("M8DEVICE 0 TIMEOUT=20"), 0);
  EXPECT_EQ(board.device.timeout, 0x20u);
  ASSERT_EQ(run("M8DEVICE 0 TIMEOUT=10 RESET"), 0);
  EXPECT_EQ(board.device.timeout, 16u);
  EXPECT_TRUE(board.device.reset);
  // RESET without a name asks for "ROM".
  EXPECT_STREQ(board.device.osName, "ROM");
  ASSERT_EQ(run("m2device 0 reset qv2os.bin"), 0);
  EXPECT_EQ(board.device.family, '2');
  // The name was written in lower case: the text of the line reaches the board in upper case.
  EXPECT_STREQ(board.device.osName, "QV2OS.BIN");
  // The longest accepted value, 100 characters, must still be converted whole and not cut to its
  // leading zeros.
  ASSERT_EQ(run("M8DEVICE 0 TIMEOUT=" + CString(std::string(96, '0').c_str()) + "9999"), 0);
  EXPECT_EQ(board.device.timeout, 0x9999u);

  // The data size takes six hex digits and the flags eight; 80000001 checks that the top bit of
  // the flags survives.
  ASSERT_EQ(run("M6INST prog.exe A 1B 3 123456 80000001"), 0);
  EXPECT_STREQ(board.install.fileName, "PROG.EXE");
  EXPECT_EQ(board.install.number, 0xA);
  EXPECT_EQ(board.install.task, 0x1B);
  EXPECT_EQ(board.install.interrupt, 3);
  EXPECT_EQ(board.install.dataSize, 0x123456u);
  EXPECT_EQ(board.install.flags, 0x80000001u);

  ASSERT_EQ(run("M8PAR 10 20 1 FF"), 0);
  EXPECT_EQ(board.par.task, 0x10);
  EXPECT_EQ(board.par.start, 0x20);
  EXPECT_EQ(board.par.bytes, (std::vector<BYTE>{1, 0xFF}));

  ASSERT_EQ(run("M8FUNC 1 2 ZZ 1FF 7"), 0);
  // Parameters are not checked for hex digits: ZZ becomes 0, and 1FF keeps its low byte FF.
  EXPECT_EQ(board.func.params, (std::vector<BYTE>{0, 0xFF, 7}));

  ASSERT_EQ(run("M8CMD 12 10"), 0);
  // The size of the expected answer follows from the format: 10 asks for two bytes and 00 for
  // none.
  EXPECT_EQ(board.macro.answerBytes, 2u);
  ASSERT_EQ(run("M8CMD 12 00"), 0);
  EXPECT_EQ(board.macro.answerBytes, 0u);
  ASSERT_EQ(run("M8CMD 12 0D 02 00 A B"), 0);
  // The length word is read low byte first, so 02 00 is 2, and it counts the parameters A and B
  // that follow.
  EXPECT_EQ(board.macro.lengthWord, 2);
  EXPECT_EQ(board.macro.params, (std::vector<BYTE>{0xA, 0xB}));
  EXPECT_EQ(board.macro.answerBytes, 4u);
  ASSERT_EQ(run("M8CMD 12 DD 01 00 05 00 AA"), 0);
  EXPECT_EQ(board.macro.answerWord, 5);
  // Format DD carries two words, length 1 and answer 5, before its one data byte AA. The expected
  // size is the answer word plus 6.
  EXPECT_EQ(board.macro.answerBytes, 11u);
  ASSERT_EQ(run("M8CMD 12 D0 05 01"), 0);
  // The answer word 05 01 is low byte first, 0x0105, and here 4 is added: 261 + 4 = 265 bytes.
  EXPECT_EQ(board.macro.answerBytes, 0x105u + 4);
  ASSERT_EQ(run("M8CMD 12 F1 03 00 AA"), 0);
  // With F1 the word 03 00 gives 3 and the size is one more, 4.
  EXPECT_EQ(board.macro.answerBytes, 4u);
  ASSERT_EQ(run("M8CMD 12 51 AA"), 0);
  EXPECT_EQ(board.macro.answerBytes, 5u);
  ASSERT_EQ(run("M8CMD 12 5C"), 0);
  // The low digit matters too: 5C expects no answer although 51 expects five bytes.
  EXPECT_EQ(board.macro.answerBytes, 0u);
  ASSERT_EQ(run("M8CMD 12 1F 00 00"), 0);
  EXPECT_EQ(board.macro.answerBytes, 2u);

  // A failing syntax check reaches no board; LINKTIME does nothing.
  board.calls.clear();
  // The procedure number is absent, so the line is refused even though execution was asked for.
  EXPECT_EQ(run("M8PROC 1"), 1);
  EXPECT_EQ(run("LINKTIME"), 0);
  EXPECT_TRUE(board.calls.empty());
}

TEST(InsQvxLines, LibraryErrorTextNamesClassAndCode) {
  CInsInterpreter ins;
  // The argument holds the class in its high byte and the code in its low byte: 0x0112 is class 1,
  // code 12 hex.
  EXPECT_STREQ(ins.LibraryErrorText(0x0112),
               "Memory allocation error on the board\r\nError Class: 1 hex\r\nError Code: 12 hex");
  // The stored error code has the two bytes the other way round, code first: 0x0112 is kept as
  // 0x1201.
  EXPECT_EQ(ins.GetErrorCode(), 0x12 * 256 + 1);
  // A value without a text of its own still shows its class and code, and it is stored swapped
  // like the others, as 0xFF0B.
  EXPECT_STREQ(ins.LibraryErrorText(0x0BFF),
               "The Error Code is unknown\r\nError Class: B hex\r\nError Code: FF hex");
  EXPECT_EQ(ins.GetErrorCode(), 0xFF0B);
}

}  // namespace
