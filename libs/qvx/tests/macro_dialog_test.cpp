// The macro dialog through a_qvx_macro: the known commands of each board type, the check
// while typing, the keys the field takes, commands sent to the bench's boards and their
// answers or errors in the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <strings.h>

#include "item_window_fixture.h"

namespace {

using krt::testing::UiDriver;

// Drives the macro dialog as a modal tool: the call runs the dialog's own loop, so the test acts
// on it through steps handed to RunModal beforehand. Steps copy control texts into locals of the
// test, because the dialog is gone by the time most expectations are checked. What needs the
// dialog's loop to run first goes into a following step.
const w32::LazyProc<void(WORD)> Macro("A_QVX", "a_qvx_macro");

// kAnswer shows the verdict on the typed command, "Parameter OK" or "Parameter error"; the bytes a
// board answers with appear in kHistory.
enum : int { kCommands = 1094, kMacro = 1091, kSend = 1092, kAnswer = 1105, kHistory = 1110, kDeleteList = 1170 };
constexpr char kTitle[] = "KRT32 - Macro";

// The tests pass type and board number as a pair that must match this table: type 6 with board 1,
// 8 with 2, 7 with 3, 2 with 4.
const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-6"}, {"board": 2, "kind": "QVX-8"},
  {"board": 3, "kind": "QVX-7"}, {"board": 4, "kind": "QVX-2"}]})";

class MacroDialog : public ItemWindowTest {
 protected:
  void SetUp() override {
    ItemWindowTest::SetUp();
    UseBench(kBench);
  }
  void Run(WORD type, WORD board, std::vector<ModalStep> steps) {
    Start(type, board);
    // Counted before the vector is moved away. Fewer steps run if the dialog ends early or its
    // title never shows, and the comparison then fails.
    const size_t n = steps.size();
    EXPECT_EQ(RunModal(kTitle, std::move(steps), [&] { Macro(type); }), n);
  }
  // Compares whole lines including case, which is what tells "Read parameter word" of type 8 from
  // "read parameter word" of type 6.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(MacroDialog, TheKnownCommandsOfEachBoardTypeSorted) {
  const struct {
    WORD type, board;
    size_t count;
    const char *present, *absent;
  } cases[] = {
      {8, 2, 74, "59 34\tRead parameter word", "30 00\tSwitch LED on"},
      {7, 3, 74, "30 00\tSwitch LED2 (on-board) on", "59 34\tread parameter word"},
      {6, 1, 74, "59 34\tread parameter word", "59 34\tRead parameter word"},
      {2, 4, 55, "30 00\tSwitch LED on", "64 34\tRead byte from buffer p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<std::string> lines;
    Run(c.type, c.board, {[&](HWND d) { lines = UiDriver::Items(GetDlgItem(d, kCommands)); }});
    EXPECT_EQ(lines.size(), c.count);
    EXPECT_TRUE(Has(lines, c.present));
    EXPECT_FALSE(Has(lines, c.absent));
    // Ordered without regard to case; neighbours that compare equal are accepted.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_TRUE(Has(lines, "00 20\tBoard ready?"));
    if (c.type == 2) {
      EXPECT_TRUE(Has(lines, "31 00\tSwitch LED off"));
      // Type 2 has its own wording for shared codes: 31 00 is "Switch LED off" here, not the "LED2
      // (on-board)" text.
      for (const char* gone : {"6B 4D\tWrite block to buffer p", "23 03\tSwitch LED1 (external) on",
                               "31 00\tSwitch LED2 (on-board) off", "39 01\tCache on/off"})
        EXPECT_FALSE(Has(lines, gone)) << gone;
    }
  }
}

TEST_F(MacroDialog, ChoosingACommandFillsTheFieldAndChecksIt) {
  std::string macro, answer, afterTyping;
  Run(8, 2,
      {[&](HWND d) {
         HWND list = GetDlgItem(d, kCommands);
         const auto lines = UiDriver::Items(list);
         const auto at = std::find(lines.begin(), lines.end(), "00 20\tBoard ready?");
         // Leaves only this lambda: the later steps still run, but no click is made with an index
         // past the list.
         ASSERT_NE(at, lines.end());
         ui_.ClickItem(list, int(at - lines.begin()));
       },
       [&](HWND d) {
         macro = Text(d, kMacro);
         answer = Text(d, kAnswer);
         ui_.TypeInto(GetDlgItem(d, kMacro), "00");
       },
       [&](HWND d) { afterTyping = Text(d, kAnswer); }});
  EXPECT_EQ(macro, "00 20");
  EXPECT_EQ(answer, "Parameter OK");
  EXPECT_EQ(afterTyping, "Parameter error");
}

// The g and x are dropped, leaving "01 20" with the caret at its end. Left moves it before the 0
// and Backspace removes the 2, giving "01 0". This also shows that Tab left the focus in the
// field.
TEST_F(MacroDialog, TheFieldTakesOnlyHexadecimalDigitsAndEditingKeys) {
  std::string macro, history;
  Run(8, 2,
      {[&](HWND d) { ui_.TypeInto(GetDlgItem(d, kMacro), "0g1 2x0"); },
       [&](HWND d) {
         ui_.Press(VK_RETURN);  // swallowed: nothing is sent, the dialog stays
         ui_.Press(VK_TAB);
         ui_.Press(VK_LEFT);
         ui_.Press(VK_BACK);
       },
       [&](HWND d) {
         EXPECT_TRUE(UiDriver::Focused(GetDlgItem(d, kMacro)));
         macro = Text(d, kMacro);
         history = Text(d, kHistory);
       }});
  EXPECT_EQ(macro, "01 0") << "[" << macro << "]";
  EXPECT_EQ(history, "") << "[" << history << "]";
}

TEST_F(MacroDialog, SendListsTheBoardsAnswerAndAFailingSendItsError) {
  std::string history, answerAfterFailure, answerBefore;
  Run(8, 2,
      {[&](HWND d) { ui_.TypeInto(GetDlgItem(d, kMacro), "01 20"); },
       [&](HWND d) { Command(d, kSend); },
       [&](HWND d) {
         ui_.TypeInto(GetDlgItem(d, kMacro), "4e 64 00 ff 00 00");  // the task that runs program 0xFF00: none
       },
       [&](HWND d) {
         Command(d, kSend);
         ui_.TypeInto(GetDlgItem(d, kMacro), "12 00");
       },
       [&](HWND d) {
         answerBefore = Text(d, kAnswer);
         // Injected just before the third send, so the first two still get answers. 0x0111 appears
         // in the history as class 1 and code 11 hex.
         B().Inject(bench::Fault{"qv8_send_macro", 0x0111});
         Command(d, kSend);
         answerAfterFailure = Text(d, kAnswer);
         history = Text(d, kHistory);
       }});
  // Typed lower-case digits are listed in upper case, and every byte of an answer is followed by a
  // space. The missing program yields FF FF as an ordinary answer, not an error line.
  const std::string sent = "Command (hex): 01 20 - Answer (hex): 08 01 \r\n"
                           "Command (hex): 4E 64 00 FF 00 00 - Answer (hex): FF FF 00 00 00 00 \r\n"
                           "Command (hex): 12 00 - Error: ";
  // Only the start is compared, as the error's text follows "Error: ".
  EXPECT_EQ(history.substr(0, sent.size()), sent) << history;
  EXPECT_NE(history.find("\r\nError Class: 1 hex\r\nError Code: 11 hex\r\n"), std::string::npos) << history;
  EXPECT_EQ(answerBefore, "Parameter OK");
  EXPECT_EQ(answerAfterFailure, answerBefore);
  EXPECT_EQ(boxes_.Count(), 0u);  // the error is the history's, not a box
}

// The known commands of type 2 lack 64 34, yet typing it by hand still sends it. "emptied" starts
// as "x" so that an empty result proves the field was read after deleting.
TEST_F(MacroDialog, ALabBoardTakesBufferCommandsTypedByHandAndTheListEmpties) {
  std::string history, emptied = "x";
  Run(2, 4,
      {[&](HWND d) { ui_.TypeInto(GetDlgItem(d, kMacro), "64 34 00 00 00 00"); },
       [&](HWND d) {
         ui_.Click(GetDlgItem(d, kSend));
       },
       [&](HWND d) {
         history = Text(d, kHistory);
         Command(d, kDeleteList);
         emptied = Text(d, kHistory);
       }});
  EXPECT_EQ(history, "Command (hex): 64 34 00 00 00 00 - Answer (hex): 00 00 00 \r\n");
  EXPECT_EQ(emptied, "");
}

}  // namespace
