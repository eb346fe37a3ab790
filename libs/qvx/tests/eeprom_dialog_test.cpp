// The EEPROM editor through a_qvx_eeprom on the bench's EEPROM stores: the areas of each
// board type, editing in decimal, hexadecimal and bits, Change written and read back, the
// keys, KRT1's value files and the reset question.
#include <gtest/gtest.h>

#include "item_window_fixture.h"
#include "testing/home.h"

namespace {

using krt::testing::UiDriver;

// The tests expect 1 when the reset question is answered Yes, and 0 when it is answered No, when
// nothing was written or when the board has no editor.
const w32::LazyProc<DWORD(WORD)> Eeprom("A_QVX", "a_qvx_eeprom");

enum : int {
  kArea = 1011, kWords = 1000, kDecimal = 1014, kHex = 1013, kChange = 1016, kSave = 1021, kLoad = 1020,
  kWriteLoaded = 1022, kLoaded = 1104,
};
// The ids aren't in one run: bit 0 has 1051, while bits 1 to 15 have 1067 to 1081. The formula
// alone would give 1066 for bit 0.
constexpr int Bit(int bit) { return bit == 0 ? 1051 : 1066 + bit; }

// The tests run type 6 on board 1, type 8 on board 2, type 7 on board 3 and type 2 on boards 4 and
// 5. Board 5 differs from board 4 only by its card kind, the variant without an editor.
const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-6"},
  {"board": 2, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39"}]},
  {"board": 3, "kind": "QVX-7"}, {"board": 4, "kind": "QVX-2"},
  {"board": 5, "kind": "QVX-2", "qvx": {"cardKind": 1}}]})";

// Also expected as the caption of the reset question.
constexpr char kQvx6Title[] = "QVX-6 - EEPROM Editor";
// Compared whole, line breaks included. The file test also uses it to pick out this box and answer
// it with No.
constexpr char kResetQuestion[] =
    "You have changed EEPROM values.\r\nYou have to RESET your Quorva board!\r\n\r\nDo you want to RESET now?";

class EepromEditor : public ItemWindowTest {
 protected:
  void SetUp() override {
    ItemWindowTest::SetUp();
    UseBench(kBench);
  }
  // Runs the editor of the board type on the started board; the steps act on it.
  DWORD Run(WORD type, WORD board, const char* title, std::vector<ModalStep> steps) {
    // The editor is told only the type, so the board has to be started first.
    Start(type, board);
    const size_t n = steps.size();
    DWORD result = 0;
    // All steps must have run; an editor that closes early shows up here as a smaller count.
    EXPECT_EQ(RunModal(title, std::move(steps), [&] { result = Eeprom(type); }), n);
    return result;
  }
  // Reads the word from the bench itself, past the editor, so a test sees what is stored and not
  // what is displayed. If the read fails, the test is marked as failed and 0 comes back.
  static uint16_t Word(WORD board, WORD area, WORD word) {
    return B().View(board, [&](const bench::Board* b) {
      uint16_t v = 0;
      EXPECT_TRUE(bench::QvxReadDirect(*b, area, word, &v));
      return v;
    });
  }
  // Writes past the editor in the same way. It prepares a store without counting as a change that
  // leads to the reset question.
  static void SetWord(WORD board, WORD area, WORD word, uint16_t value) {
    B().Change(board, [&](bench::Board& b) {
      EXPECT_TRUE(bench::QvxWriteDirect(b, area, word, value));
      return bench::Code(0);
    });
  }
  // The 16 bit buttons as text, bit 15 first, so the result reads like a binary number. A button
  // whose caption doesn't match its pushed state gives "?", which no expected string contains, so
  // both are checked at once.
  static std::string Bits(HWND d) {
    std::string s;
    for (int bit = 15; bit >= 0; --bit) {
      const std::string text = Text(d, Bit(bit));
      const bool pushed = UiDriver::CheckState(GetDlgItem(d, Bit(bit))) == BST_CHECKED;
      s += text == (pushed ? "1" : "0") ? text : "?";
    }
    return s;
  }
  // Selects an area by its text as a user does.
  void ChooseArea(HWND d, const std::string& text) { ASSERT_TRUE(ui_.ChooseInCombo(GetDlgItem(d, kArea), text)); }
};

TEST_F(EepromEditor, TheAreasOfEachBoardType) {
  // The number of words belongs to the first area, the one selected on opening. Types 6 and 7 have
  // 32 there, types 8 and 2 have 64.
  const struct {
    WORD type, board;
    const char* title;
    std::vector<std::string> areas;
    size_t words;  // of the first area
  } cases[] = {
      {6, 1, kQvx6Title,
       {"QVX-6", "SCC1", "SCC2", "SCC3", "J-Port A", "J-Port C", "J-Port D", "J-Port E", "J-Port F"}, 32},
      {7, 3, "QVX-8 - EEPROM Editor", {"QVX-8", "Module 1", "Module 2"}, 32},
      {8, 2, "QVX-8 - EEPROM Editor",
       {"QVX-8", "Module 1", "Module 2", "Module 3", "Module 4", "Module 5", "Module 6", "Module 7", "Module 8",
        "Module 9", "Module 10"},
       64},
      {2, 4, "QVX-2 - EEPROM Editor", {"QVX-2"}, 64},
  };
  for (const auto& c : cases) {
    // Names the board type in the message when a check in the loop fails.
    SCOPED_TRACE(c.type);
    std::vector<std::string> areas, words;
    std::string area;
    const DWORD result = Run(c.type, c.board, c.title, {[&](HWND d) {
                               areas = UiDriver::Items(GetDlgItem(d, kArea));
                               area = Text(d, kArea);
                               words = UiDriver::Items(GetDlgItem(d, kWords));
                             }});
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(areas, c.areas);
    EXPECT_EQ(area, c.areas[0]);
    ASSERT_EQ(words.size(), c.words);
    char first[16];
    // A line of the list is the word's number in two digits, a tab and the value in four
    // hexadecimal digits. The value is taken from the bench, so the test doesn't depend on what
    // the store starts with.
    std::snprintf(first, sizeof first, "00\t%.4X", Word(c.board, 0, 0));
    EXPECT_EQ(words[0], first);
    // Two digits and the tab make three characters: with 64 words the last line starts with "63"
    // and a tab.
    EXPECT_EQ(words.back().substr(0, 3), std::to_string(c.words - 1) + "\t");
  }
  // The QVX-8's module 1 is a V-39 with 32 words.
  size_t moduleWords = 0;
  // The board's own area has 64 words, so a count of 32 shows that the list is filled anew for the
  // chosen module.
  Run(8, 2, "QVX-8 - EEPROM Editor", {[&](HWND d) {
        ChooseArea(d, "Module 1");
        moduleWords = UiDriver::Items(GetDlgItem(d, kWords)).size();
      }});
  EXPECT_EQ(moduleWords, 32u);
  // The lab board's variant 1 has no editor.
  Start(2, 5);
  // Called directly and not through Run, as no window is expected to appear that steps could act
  // on.
  EXPECT_EQ(Eeprom(2), 0u);
  EXPECT_FALSE(ui_.FindByCaption("QVX-2 - EEPROM Editor"));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(EepromEditor, PageKeysMoveBetweenAreasAndAnAreaWithoutWordsOffersNothing) {
  std::vector<std::string> seen;
  Run(6, 1, kQvx6Title,
      {[&](HWND d) {
         // Must leave the selection where it is; the next step still finds the first area, so the
         // keys don't wrap round.
         ui_.Press(VK_PRIOR);  // already on the first
       },
       [&](HWND d) {
         seen.push_back(Text(d, kArea));
         ui_.Press(VK_NEXT);
       },
       [&](HWND d) {
         seen.push_back(Text(d, kArea));
         EXPECT_EQ(UiDriver::Items(GetDlgItem(d, kWords)).size(), 16u);
         // From SCC1 seven presses reach J-Port F, the last of the nine areas. The other three
         // must change nothing.
         for (int i = 0; i < 10; ++i) ui_.Press(VK_NEXT);  // past the last
       },
       [&](HWND d) {
         seen.push_back(Text(d, kArea));
         // The last area has no words: the list is empty, the fields show zero and the buttons
         // that would read or write values are off.
         EXPECT_TRUE(UiDriver::Items(GetDlgItem(d, kWords)).empty());
         EXPECT_EQ(Text(d, kDecimal), "0");
         EXPECT_EQ(Text(d, kHex), "0000");
         EXPECT_EQ(Bits(d), "0000000000000000");
         for (int id : {kChange, kLoad, kSave, kWriteLoaded}) EXPECT_FALSE(UiDriver::Enabled(GetDlgItem(d, id))) << id;
         // One area back there are words again, and Change must be enabled once more.
         ui_.Press(VK_PRIOR);
       },
       [&](HWND d) {
         seen.push_back(Text(d, kArea));
         EXPECT_TRUE(UiDriver::Enabled(GetDlgItem(d, kChange)));
       }});
  EXPECT_EQ(seen, (std::vector<std::string>{"QVX-6", "SCC1", "J-Port F", "J-Port E"}));
}

TEST_F(EepromEditor, HexadecimalDecimalAndBitsFollowEachOther) {
  Run(6, 1, kQvx6Title,
      {[&](HWND d) { ui_.TypeInto(GetDlgItem(d, kHex), "1A2B"); },
       [&](HWND d) {
         EXPECT_EQ(Text(d, kHex), "1A2B");
         EXPECT_EQ(Text(d, kDecimal), "6699");
         EXPECT_EQ(Bits(d), "0001101000101011");  // bits 0, 1, 3, 5, 9, 11 and 12
         // Pushing bit 15 adds 32768 to 6699, which gives 39467 or 0x9A2B.
         ui_.Click(GetDlgItem(d, Bit(15)));
       },
       [&](HWND d) {
         EXPECT_EQ(Bits(d), "1001101000101011");
         EXPECT_EQ(Text(d, kDecimal), "39467");
         EXPECT_EQ(Text(d, kHex), "9A2B");
         // The third direction: a decimal entry must replace all sixteen bits, so the upper eight,
         // partly set before, go to zero.
         ui_.TypeInto(GetDlgItem(d, kDecimal), "255");
       },
       [&](HWND d) {
         EXPECT_EQ(Text(d, kHex), "00FF");
         EXPECT_EQ(Bits(d), "0000000011111111");
       }});
  EXPECT_EQ(boxes_.Count(), 0u);
}

// A value out of range gets the standard message while it is typed, and Change, Enter and
// Exit write nothing and end nothing.
TEST_F(EepromEditor, ADecimalValueOutOfRangeIsNotWritten) {
  // Kept for comparison at the end; word 3 is the one selected in the first step.
  const uint16_t before = Word(1, 0, 3);
  size_t afterTyping = 0;
  std::string shown;
  const DWORD result = Run(6, 1, kQvx6Title,
                           {[&](HWND d) { ui_.ClickItem(GetDlgItem(d, kWords), 3); },
                            [&](HWND d) { ui_.TypeInto(GetDlgItem(d, kDecimal), "70000"); },
                            [&](HWND d) {
                              // The boxes so far come from typing alone. Counting from here keeps
                              // them apart from those of Change, Enter and Exit.
                              afterTyping = boxes_.Count();
                              shown = Text(d, kHex);
                              Command(d, kChange);
                              ui_.TypeInto(GetDlgItem(d, kDecimal), "", false);
                              ui_.Press(VK_RETURN);
                            },
                            [&](HWND d) { Command(d, IDOK); },
                            [&](HWND d) { EXPECT_TRUE(IsWindowVisible(d)); }});
  EXPECT_EQ(result, 0u);  // nothing changed: no reset question
  // Needed before the next line, where subtracting one from an unsigned zero would give a huge
  // index.
  ASSERT_GE(afterTyping, 1u);
  EXPECT_EQ(boxes_.Boxes()[afterTyping - 1].text, "Please enter an integer between 0 and 65535.");
  ASSERT_EQ(boxes_.Count(), afterTyping + 3);  // Change, Enter and Exit each told
  for (size_t i = afterTyping; i < boxes_.Count(); ++i)
    EXPECT_EQ(boxes_.Boxes()[i].text, "Please enter an integer between 0 and 65535.");
  EXPECT_EQ(shown, "1B58");  // the last value in range: 7000
  EXPECT_EQ(Word(1, 0, 3), before);
}

TEST_F(EepromEditor, ChangeWritesTheWordAndShowsItReadBack) {
  std::vector<std::string> lines;
  int selected = -1;
  // The answer has to be ready beforehand, as the question comes up inside Run.
  boxes_.Answer(IDYES);
  const DWORD result = Run(6, 1, kQvx6Title,
                           {[&](HWND d) { ui_.ClickItem(GetDlgItem(d, kWords), 3); },
                            [&](HWND d) {
                              // Clicking a word in the list puts the focus into the hexadecimal
                              // field, so a user can type the new value at once.
                              EXPECT_TRUE(UiDriver::Focused(GetDlgItem(d, kHex)));
                              ui_.TypeInto(GetDlgItem(d, kHex), "beef");
                            },
                            [&](HWND d) { ui_.Press(VK_RETURN); },  // Enter in the field: Change
                            [&](HWND d) {
                              // Read in the step after Enter, when the written word has been read
                              // back into the list. Typed as "beef", it is shown in capitals.
                              lines = UiDriver::Items(GetDlgItem(d, kWords));
                              selected = UiDriver::CurrentItem(GetDlgItem(d, kWords));
                              ui_.TypeInto(GetDlgItem(d, kDecimal), "17");
                            },
                            [&](HWND d) { Command(d, kChange); }});
  // The word stayed selected after the first Change, so the second one, given in decimal, goes to
  // the same place and 17 replaces 0xBEEF.
  EXPECT_EQ(Word(1, 0, 3), 17);
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[3], "03\tBEEF");
  EXPECT_EQ(selected, 3);
  // Written: the reset question, here answered Yes.
  EXPECT_EQ(result, 1u);
  // Two words were written but the question comes once, when the editor ends.
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, kResetQuestion);
  EXPECT_EQ(boxes_.Boxes()[0].caption, kQvx6Title);
  // Only icon, buttons and modality are compared; other flags, such as the default button, are
  // masked out.
  EXPECT_EQ(boxes_.Boxes()[0].type & (MB_ICONMASK | MB_TYPEMASK | MB_MODEMASK),
            UINT(MB_ICONWARNING | MB_YESNO | MB_TASKMODAL));
  boxes_.Answer(IDNO);
  // Change without an edit still counts as a write, so the question comes again. Answered No, it
  // gives 0.
  EXPECT_EQ(Run(6, 1, kQvx6Title, {[&](HWND d) { Command(d, kChange); }}), 0u);
  EXPECT_EQ(boxes_.Count(), 2u);
}

TEST_F(EepromEditor, ArrowKeysMoveThroughTheWords) {
  // Set before the editor opens, so that word 1 has a value the test can recognise.
  SetWord(1, 0, 1, 0x1234);
  std::vector<int> selected;
  std::string shown;
  Run(6, 1, kQvx6Title,
      {[&](HWND d) { ui_.Press(VK_UP); },  // the focus is in the hexadecimal field
       [&](HWND d) {
         selected.push_back(UiDriver::CurrentItem(GetDlgItem(d, kWords)));
         ui_.Press(VK_DOWN);
       },
       [&](HWND d) {
         selected.push_back(UiDriver::CurrentItem(GetDlgItem(d, kWords)));
         shown = Text(d, kHex);
         // Moves the focus to the decimal field, to show that the arrow keys work from there as
         // well.
         ui_.Click(GetDlgItem(d, kDecimal));
       },
       [&](HWND d) {
         // From word 1, thirty presses reach word 31, the last. The other ten must neither wrap
         // round nor leave the list.
         for (int i = 0; i < 40; ++i) ui_.Press(VK_DOWN);
       },
       [&](HWND d) { selected.push_back(UiDriver::CurrentItem(GetDlgItem(d, kWords))); }});
  EXPECT_EQ(selected, (std::vector<int>{0, 1, 31}));
  EXPECT_EQ(shown, "1234");
}

// Save and Load through KRT1's value files, with each result's box, and "<<" writing
// what was loaded.
TEST_F(EepromEditor, ValueFilesSavedLoadedAndWrittenBack) {
  for (WORD w = 1; w < 16; ++w) SetWord(1, 1, w, uint16_t(0x100 + w));  // SCC1; word 0 stays 0
  krt::testing::WriteHostFile(home() + "/drive_c/values/other.txt", "not values\r\n");
  const std::string valueBox = "EEPROM file Error.";
  const std::string wrongBox = "This file is not a correct EEPROM file for this module.";
  // The answers are used up in this order, one for each Save or Load, so the list must match the
  // commands in the steps below. A new command in between would shift all later answers.
  files_.Answer("C:\\values\\board.krt");        // save: the board's own 32 words
  files_.Answer("C:\\values\\scc1.krt");         // save: SCC1's 16
  files_.Answer("C:\\no\\such\\folder\\x.krt");  // save: 2
  files_.Answer("C:\\values\\missing.krt");      // load: 2
  files_.Answer("C:\\values\\other.txt");        // load: 3
  files_.Answer("C:\\values\\board.krt");        // load: 4, another area's section
  files_.Answer("C:\\values\\scc1.krt");         // load: 0
  files_.Cancel();                                // save: 1, nothing more
  files_.Cancel();                                // load: 1
  // Applies to the boxes of the file errors as well as to the reset question, which must get No
  // for the result to be 0.
  boxes_.SetFallback([](const krt::testing::Box& b) { return b.text == kResetQuestion ? IDNO : IDOK; });
  std::vector<std::string> loaded, afterWrite;
  const DWORD result = Run(
      6, 1, kQvx6Title,
      {[&](HWND d) { Command(d, kSave); },
       [&](HWND d) {
         ChooseArea(d, "SCC1");
         Command(d, kSave);
         Command(d, kSave);
         // The missing file, the text file and the board's file, one after the other. None of them
         // may leave anything that could be written back.
         for (int i = 0; i < 3; ++i) {
           Command(d, kLoad);
           EXPECT_FALSE(UiDriver::Enabled(GetDlgItem(d, kWriteLoaded)));
         }
         // Clears the words on the bench, so that the values seen after loading and writing back
         // can only come from the file.
         for (WORD w = 1; w < 16; ++w) SetWord(1, 1, w, 0);
         Command(d, kLoad);
         loaded = UiDriver::Items(GetDlgItem(d, kLoaded));
         EXPECT_TRUE(UiDriver::Enabled(GetDlgItem(d, kWriteLoaded)));
         Command(d, kWriteLoaded);
         // Writing back must refresh the list of words and also empty the list of loaded values,
         // so the same data can't be written twice by accident.
         afterWrite = UiDriver::Items(GetDlgItem(d, kWords));
         EXPECT_TRUE(UiDriver::Items(GetDlgItem(d, kLoaded)).empty());
         EXPECT_FALSE(UiDriver::Enabled(GetDlgItem(d, kWriteLoaded)));
         // Both file dialogs are cancelled here. That brings no box and leaves the loaded list
         // empty.
         Command(d, kSave);
         Command(d, kLoad);
         EXPECT_TRUE(UiDriver::Items(GetDlgItem(d, kLoaded)).empty());
       }});
  EXPECT_EQ(files_.Count(), 9u);
  EXPECT_EQ(result, 0u);  // answered No
  const std::string saved = krt::testing::ReadHostFile(home() + "/drive_c/values/scc1.krt");
  // Only the start of the section is compared: its key, the number of words and the first two
  // values in four hexadecimal digits.
  EXPECT_NE(saved.find("[0000]\r\nCount=16\r\nW00=0000\r\nW01=0101\r\n"), std::string::npos) << saved;
  const auto boxes = boxes_.Boxes();
  // One failed save, three failed loads and the reset question. Successful and cancelled file
  // commands bring no box.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].text, valueBox);  // the save into a missing folder
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes[1].text, valueBox);  // the missing file
  EXPECT_EQ(boxes[2].text, wrongBox);  // not a value file
  EXPECT_EQ(boxes[3].text, wrongBox);  // the board's 32 words under its own key
  EXPECT_EQ(boxes[4].text, kResetQuestion);
  ASSERT_EQ(loaded.size(), 16u);
  // Unlike the list of words, this one shows the number without a leading zero. Word 15 was set to
  // 0x100 + 15, which is 010F.
  EXPECT_EQ(loaded[0], "0\t0000");
  EXPECT_EQ(loaded[15], "15\t010F");
  // Checked on the bench too, since the refreshed list alone wouldn't prove that each word was
  // stored.
  for (WORD w = 1; w < 16; ++w) EXPECT_EQ(Word(1, 1, w), 0x100 + w) << w;
  ASSERT_EQ(afterWrite.size(), 16u);
  EXPECT_EQ(afterWrite[15], "15\t010F");
}

}  // namespace
