/*
 * Runs whole INS files through CInsInterpreter::RunFile, which returns 0 or the error code of the
 * line or file that failed. The fixture writes the files below a home directory of the test, and
 * the tests cover files that cannot be read, the stop at the first wrong line, and very long lines
 * and control characters. A FakeBoard shows which commands got as far as a board.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_board.h"
#include "ins_interpreter.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "win32/path.h"

namespace {

class InsRunFile : public krt::testing::HomeTest {
 protected:
  // Writes an INS file under C:\INS and returns its Windows path.
  std::string Write(const std::string& name, const std::string& bytes) {
    // The host directory drive_c is drive C: for the interpreter, so the file is written by one
    // path and named by the other.
    krt::testing::WriteHostFile(home() + "/drive_c/ins/" + name, bytes);
    return "C:\\INS\\" + name;
  }
};

// A file that cannot be opened, and one whose read fails, give 519 and the same box.
TEST_F(InsRunFile, MissingOrUnreadableFileGives519) {
  for (const char* path : {"C:\\INS\\MISSING.INS", krt::testing::kUnreadableFile}) {
    // With flags 0 the error is only returned; with 0x17 the same error must also show exactly one
    // box.
    for (DWORD flags : {0x00u, 0x17u}) {
      SCOPED_TRACE(testing::Message() << path << " " << flags);
      krt::testing::BoxResponder boxes;
      CInsInterpreter ins(flags);
      EXPECT_EQ(ins.RunFile(path), 519);
      EXPECT_EQ(ins.GetErrorCode(), 519);
      std::vector<std::string> texts;
      for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
      const std::vector<std::string> expected = {"Installation file error.\r\nFile could not be opened!"};
      EXPECT_EQ(texts, flags ? expected : std::vector<std::string>{});
    }
  }
}

TEST_F(InsRunFile, ChecksEveryLineAndStopsAtTheFirstError) {
  // The VIGILCONNECTCHANNELS line only warns and must not stop the run, and the last line has no
  // line end but is still read.
  std::string good = Write("good.ins",
                           "; a comment\r\n"
                           "m8device 0 reset\r\n"
                           "\r\n"
                           "M8INST PROG.EXE 1 2 3 4 5\r\n"
                           "VIGILCONNECTCHANNELS NAME=A COUNT=1 INDEX=0\r\n"
                           "LINKTIME\r\n"
                           "ORBRESET BOARD=1");
  CInsInterpreter ins(0);
  // Set to 1 beforehand to show that RunFile resets the counter.
  CInsInterpreter::ErrorSeen = 1;
  EXPECT_EQ(ins.RunFile(good.c_str()), 0);
  EXPECT_EQ(CInsInterpreter::ErrorSeen, 0);

  FakeBoard board;
  std::string bad = Write("bad.ins", "M8DEVICE 0\nM8LOADMODUL 1\nM8PROC 1 2\n");
  CInsInterpreter exec(INS_EXECUTE, &board);
  EXPECT_EQ(exec.RunFile(bad.c_str()), 4615);
  // The first line was executed before the second was found wrong, and the valid third one was not
  // reached: lines run one by one, without a check of the whole file first.
  EXPECT_EQ(board.calls, std::vector<std::string>{"QvxDevice"});

  // Syntax check only: nothing reaches the boards.
  board.calls.clear();
  CInsInterpreter check(0, &board);
  EXPECT_EQ(check.RunFile(good.c_str()), 0);
  EXPECT_TRUE(board.calls.empty());
}

// Each long or odd line in a file of its own, with the result that line gives.
TEST_F(InsRunFile, LongAndOddLinesGetAResult) {
  // The error sits behind 300,000 blanks in one case, so a line cut at some buffer size would
  // wrongly pass. Ctrl-Z hides what follows it: the wrong line after it gives 0, while the binary
  // bytes before it still give 4615. In "\x1aM8" the hex escape ends at M, which is no hex digit.
  struct Case {
    const char* what;
    std::string bytes;
    WORD result;
  } cases[] = {
      {"a comment of 200,000 characters", "'" + std::string(200000, 'x') + "\nM8PROC 1 2\n", 0},
      {"a valid line of 300,000 characters", "M8PAR 1 2" + std::string(300000, ' ') + "3\n", 0},
      {"a line of 300,000 characters that is wrong at its end", "M8PAR 1 2" + std::string(300000, ' ') + "3G\n", 4615},
      {"binary bytes, then Ctrl-Z ends the file", "\x01\xff\r\n\x1a\nM8PROC 1 2\n", 4615},
      {"Ctrl-Z ends the file before a wrong line", "M8PROC 1 2\n\x1aM8LOADMODUL\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Write("odd.ins", c.bytes);
    CInsInterpreter ins(0);
    EXPECT_EQ(ins.RunFile(path.c_str()), c.result);
  }
}

}  // namespace
