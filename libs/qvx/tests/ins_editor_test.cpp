// The INS editor through its export: files, titles, the live fields, the runs' output on a
// bench, Insert flags with the flags dialog, and the editor without its editing component.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "ins_driver_fixture.h"
#include "ins_interpreter.h"
#include "scintilla.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

namespace {

using krt::testing::UiDriver;

const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "qvx": {"os": "ram"}},
  {"board": 2, "kind": "QVX-8"}]})";

const w32::LazyProc<void(DWORD)> Ins("A_QVX", "a_qvx_ins");
constexpr char kNewTitle[] = "Quorva Installation file - []";

enum : int {
  kExit = 1027, kSyntaxCheck = 1024, kExecuteLine = 1019, kExecuteAll = 1018, kInsertFlags = 1030,
  kSyntax = 1016, kHelp = 1017, kPosition = 1022, kMessages = 1176,
  kNew = 57600, kOpen = 57601, kSave = 57603, kSaveAs = 32776,
};

HWND EditorWindow(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::string(name) == SCINTILLA_CLASS) return child;
  }
  return nullptr;
}

std::string Text(HWND dialog, int id) { return UiDriver::Text(GetDlgItem(dialog, id)); }

class InsEditor : public InsDriverTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(kBench);
    GetCurrentDirectoryA(sizeof before_, before_);
  }
  void TearDown() override {
    SetCurrentDirectoryA(before_);
    InsDriverTest::TearDown();
  }

  // Runs the editor modally; each step acts on it from its own loop, one after the other.
  // A step runs only while the editor still runs; after the last one Escape ends it.
  // Returns how many steps ran and whether Escape was still needed.
  using EditorStep = std::function<void(HWND)>;
  std::pair<size_t, bool> RunEditor(std::vector<EditorStep> steps) {
    size_t ran = 0;
    bool escaped = false;
    std::function<void()> next = [&] {
      if (ran < steps.size()) {
        steps[ran++](dialog_);
      } else {
        escaped = true;
        SendMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      ui_.Later(next);
    };
    ui_.WhenShown(kNewTitle, [&](HWND dialog) {
      dialog_ = dialog;
      sci_ = EditorWindow(dialog);
      next();
    });
    Ins(0);
    return {ran, escaped};
  }
  void RunEditor(const EditorStep& body) {
    auto [ran, escaped] = RunEditor(std::vector<EditorStep>{body});
    EXPECT_EQ(ran, 1u);
  }
  void Command(int id) { SendMessageA(dialog_, WM_COMMAND, WPARAM(id), 0); }
  LRESULT Sci(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(sci_, msg, w, l); }
  void SetText(const std::string& text) {
    Sci(SCI_CLEARALL);
    Sci(SCI_ADDTEXT, text.size(), reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::string EditorText() {
    std::string s(size_t(Sci(SCI_GETLENGTH)) + 1, '\0');
    Sci(SCI_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.pop_back();
    return s;
  }
  std::string HostFile(const std::string& relative) {
    return krt::testing::ReadHostFile(home() + "/drive_c/" + relative);
  }
  // The interpreter's own texts for a line, to find them in the editor's output.
  static std::string CheckError(const char* line, std::string* help = nullptr) {
    CInsInterpreter ins(0);
    CString h, out, error;
    ins.ExecuteLine(line, FALSE, h, out, error);
    if (help) *help = h.GetString();
    return error.GetString();
  }

  UiDriver ui_;
  krt::testing::BoxResponder boxes_;
  krt::testing::FileDialogResponder files_;
  HWND dialog_ = nullptr;
  HWND sci_ = nullptr;
  char before_[300] = {};
};

TEST_F(InsEditor, OpensAndSavesFilesWithTheirTitles) {
  Write("setup.ins", "M8DEVICE 1\r\nM8PROC 1 2\r\n");
  krt::testing::WriteHostFile(home() + "/drive_c/ins/my.dir/keep.txt", "");
  files_.Answer("C:\\INS\\setup.ins");
  files_.Answer("C:\\INS\\my.dir\\setup.txt");
  files_.Answer("C:\\INS\\none.ins");
  auto body = [&](HWND dialog) {
    ASSERT_NE(sci_, nullptr);
    EXPECT_EQ(EditorText(), "'QUORVA - INSTALLATION FILE");
    Command(kOpen);
    EXPECT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\setup.ins]");
    EXPECT_EQ(EditorText(), "M8DEVICE 1\nM8PROC 1 2\n");  // text mode: lines end in LF
    EXPECT_EQ(Sci(SCI_GETCURRENTPOS), 0);
    Sci(SCI_GOTOPOS, Sci(SCI_GETLENGTH));
    Sci(SCI_ADDTEXT, 9, reinterpret_cast<LPARAM>("M8PROC 3 "));
    Command(kSaveAs);  // setup.txt in a folder with a dot becomes setup.ins there
    EXPECT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\my.dir\\setup.ins]");
    EXPECT_EQ(HostFile("ins/my.dir/setup.ins"), "M8DEVICE 1\r\nM8PROC 1 2\r\nM8PROC 3 ");
    Sci(SCI_ADDTEXT, 1, reinterpret_cast<LPARAM>("4"));
    Command(kSave);
    EXPECT_EQ(HostFile("ins/my.dir/setup.ins"), "M8DEVICE 1\r\nM8PROC 1 2\r\nM8PROC 3 4");
    EXPECT_EQ(boxes_.Count(), 0u);  // saved: no question
    Command(kOpen);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Could not open file. C:\\INS\\none.ins");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "ERROR");
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\none.ins]");
    Command(kNew);
    EXPECT_EQ(UiDriver::Text(dialog), kNewTitle);
    EXPECT_EQ(EditorText(), "'QUORVA - INSTALLATION FILE");
    SetCurrentDirectoryA("C:\\INS\\my.dir");  // where a file dialog left it
  };
  auto exit = [&](HWND) { Command(kExit); };  // unchanged: no question
  EXPECT_EQ(RunEditor({body, exit}), std::make_pair(size_t(2), false));
  // The folder current at the end is the INS folder; the one before is current again.
  const w32::LazyProc<WORD(char*)> getInsPath("krt1.dll", "GetInsPath");
  char folder[301] = {};
  getInsPath(folder);
  EXPECT_EQ(_stricmp(folder, "C:\\INS\\my.dir"), 0) << folder;
  char now[300] = {};
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_STREQ(now, before_);
}

TEST_F(InsEditor, OddFilesOpenAsTextModeReadsThem) {
  const std::string longLine(1 << 20, 'x');
  const std::string odd = std::string("a\0b\r\nc\rd\r\n", 10) + longLine + "\r\n\xff\xfe\r\ne\x1a" + "f\r\n";
  Write("odd.ins", odd);
  files_.Answer("C:\\INS\\odd.ins");
  RunEditor([&](HWND) {
    Command(kOpen);
    const std::string text = EditorText();
    EXPECT_TRUE(text == "a\nc\rd\n" + longLine + "\n\xff\xfe\ne\n") << text.size() << ": " << text.substr(0, 40);
    EXPECT_EQ(Sci(SCI_GETLINECOUNT), 6);
    // The NUL and the Ctrl+Z cut the text: the box says so, and a save over the file asks.
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text,
              "C:\\INS\\odd.ins holds characters that an INS file cannot hold (NUL or Ctrl+Z).\r\nThe text shown ends "
              "at them: a line at a NUL, the file at a Ctrl+Z.");
    boxes_.Answer(IDNO);
    Command(kSave);
    ASSERT_EQ(boxes_.Count(), 2u);
    EXPECT_EQ(boxes_.Boxes()[1].text,
              "C:\\INS\\odd.ins holds more than the text shown: characters that an INS file cannot hold, and what "
              "they cut off.\r\nDo you want to replace it with the text shown?");
    EXPECT_TRUE(HostFile("ins/odd.ins") == odd);
    boxes_.Answer(IDYES);
    Command(kSave);
    EXPECT_TRUE(HostFile("ins/odd.ins") == "a\r\nc\rd\r\n" + longLine + "\r\n\xff\xfe\r\ne\r\n");
    Command(kSave);  // the file now holds the text: no question
    EXPECT_EQ(boxes_.Count(), 3u);
  });
}

TEST_F(InsEditor, AReadThatFailsKeepsTheTextItsNameAndTitle) {
  Write("setup.ins", "M8DEVICE 1\r\n");
  files_.Answer("C:\\INS\\setup.ins");
  files_.Answer("Z:\\proc\\self\\mem");  // opens, and its first read fails
  RunEditor([&](HWND dialog) {
    Command(kOpen);
    Command(kOpen);
    ASSERT_EQ(boxes_.Count(), 1u);
    const std::string box = boxes_.Boxes()[0].text;
    EXPECT_EQ(box.rfind("Could not read file. Z:\\proc\\self\\mem\r\n", 0), 0u) << box;
    EXPECT_GT(box.size(), std::string("Could not read file. Z:\\proc\\self\\mem\r\n").size());  // the system's text
    EXPECT_EQ(boxes_.Boxes()[0].caption, "ERROR");
    EXPECT_EQ(EditorText(), "M8DEVICE 1\n");
    ASSERT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\setup.ins]");  // before a save goes there
    Sci(SCI_ADDTEXT, 1, reinterpret_cast<LPARAM>("'"));
    Command(kSave);  // still the file opened before
    EXPECT_EQ(HostFile("ins/setup.ins"), "'M8DEVICE 1\r\n");
  });
}

TEST_F(InsEditor, SaveAsReplacesTheLastExtensionAndAsksBeforeAnotherFile) {
  Write("plant.ins", "OLD\r\n");
  files_.Answer("C:\\INS\\plant.v2.ins");  // written as chosen
  files_.Answer("C:\\INS\\plant.v2");      // written as plant.ins, which exists: No
  files_.Answer("C:\\INS\\plant.v2");      // and Yes
  const std::string withNul("A\0B\r\nC", 6);
  RunEditor([&](HWND dialog) {
    SetText(std::string("A\0B\nC", 5));  // a NUL in the text is written too
    Command(kSaveAs);
    EXPECT_TRUE(HostFile("ins/plant.v2.ins") == withNul);
    EXPECT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\plant.v2.ins]");
    EXPECT_EQ(boxes_.Count(), 0u);
    boxes_.Answer(IDNO);
    Command(kSaveAs);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "C:\\INS\\plant.ins already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(HostFile("ins/plant.ins"), "OLD\r\n");
    EXPECT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\plant.v2.ins]");
    boxes_.Answer(IDYES);
    Command(kSaveAs);
    EXPECT_EQ(boxes_.Count(), 2u);
    EXPECT_TRUE(HostFile("ins/plant.ins") == withNul);
    EXPECT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\plant.ins]");
  });
}

TEST_F(InsEditor, AnUnsavedTextStaysWhenItsSaveDidNotHappen) {
  files_.Cancel();
  files_.Cancel();
  const std::string kText = "'QUORVA - INSTALLATION FILE\nM8PR";
  std::vector<EditorStep> steps = {
      [&](HWND) {
        Sci(SCI_GOTOPOS, Sci(SCI_GETLENGTH));
        Sci(SCI_ADDTEXT, 5, reinterpret_cast<LPARAM>("\nM8PR"));
        boxes_.Answer(IDYES);  // save? yes - then the Save As is cancelled
        Command(kExit);
      },
      [&](HWND) {  // the editor still runs
        boxes_.Answer(IDYES);
        Command(kNew);
        EXPECT_EQ(EditorText(), kText);
        ASSERT_EQ(boxes_.Count(), 2u);
        EXPECT_EQ(boxes_.Boxes()[0].text, "Do you want to save changes?");
        // A file that cannot be created: its box, and the text stays.
        files_.Answer("C:\\INS\\missing\\folder\\x.ins");
        boxes_.Answer(IDYES);
        Command(kExit);
      },
      [&](HWND dialog) {
        ASSERT_EQ(boxes_.Count(), 4u);
        EXPECT_EQ(boxes_.Boxes()[3].text, "Could not save file: C:\\INS\\missing\\folder\\x.ins");
        EXPECT_EQ(boxes_.Boxes()[3].caption, "ERROR");
        EXPECT_EQ(UiDriver::Text(dialog), "Quorva Installation file - [C:\\INS\\missing\\folder\\x.ins]");
        EXPECT_EQ(EditorText(), kText);
        Command(kSave);
        ASSERT_EQ(boxes_.Count(), 5u);
        EXPECT_EQ(boxes_.Boxes()[4].text, "Installation file error.\r\nFile could not be opened!");
        boxes_.Answer(IDNO);  // no: the editor ends without saving
        Command(kExit);
      },
  };
  EXPECT_EQ(RunEditor(steps), std::make_pair(size_t(3), false));
  EXPECT_EQ(boxes_.Count(), 6u);
}

TEST_F(InsEditor, KeysInTheTextAreTheTextsAndEscapeElsewhereCancels) {
  std::vector<EditorStep> steps = {
      [&](HWND dialog) {
        UiDriver::Foreground(dialog);
        SetFocus(sci_);
        Sci(SCI_GOTOPOS, Sci(SCI_GETLENGTH));
        ui_.Press(VK_RETURN);
        ui_.Press(VK_TAB);
        ui_.Press(VK_ESCAPE);
        ui_.Type("x");
      },
      [&](HWND dialog) {  // Enter, Tab and Escape went to the text; the editor runs on
        EXPECT_EQ(EditorText(), "'QUORVA - INSTALLATION FILE\n\tx");
        SetFocus(GetDlgItem(dialog, kSyntaxCheck));
        ui_.Press(VK_ESCAPE);  // on a button: cancels without asking
      },
      [&](HWND) { ADD_FAILURE() << "the editor still runs"; },
  };
  EXPECT_EQ(RunEditor(steps), std::make_pair(size_t(2), false));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(InsEditor, LiveFieldsFollowTheCaretsLine) {
  RunEditor([&](HWND dialog) {
    SetText("M8DEVICE 1\nM8LOADMODUL 1\n; note\n");
    Sci(SCI_GOTOLINE, 1);
    UiDriver::RunUntilIdle();
    std::string help;
    const std::string error = CheckError("M8LOADMODUL 1", &help);
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(Text(dialog, kPosition), "1/4");
    EXPECT_EQ(Text(dialog, kSyntax), error);
    EXPECT_EQ(Text(dialog, kHelp), help);
    Sci(SCI_GOTOLINE, 0);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Text(dialog, kPosition), "0/4");
    EXPECT_EQ(Text(dialog, kSyntax), "OK");
    EXPECT_FALSE(Text(dialog, kHelp).empty());
    Sci(SCI_GOTOLINE, 2);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Text(dialog, kSyntax), "OK");
    EXPECT_EQ(Text(dialog, kHelp), "' ; Comment text");
  });
}

TEST_F(InsEditor, RunsShowEachLineAndTheirEnd) {
  Write("prog.exe", std::string(64, 'p'));
  Write("IMAGE.FLS", "flash");
  const char* kFlash = "ORBFLASHFILE FILE=\"C:\\INS\\IMAGE.FLS\"";
  RunEditor([&](HWND dialog) {
    SetText(std::string("  ' comment\nM8DEVICE 1\nM8LOADMODUL 1\n\n") + kFlash + "\nM8PROC 1 2\n");
    Command(kSyntaxCheck);
    CInsInterpreter ins(0);
    CString h, out, warning;
    ASSERT_EQ(ins.ExecuteLine(kFlash, FALSE, h, out, warning), INS_LINE_WARNING);
    EXPECT_EQ(Text(dialog, kMessages), "----------Syntax Check----------"
                                       "\r\n(001) M8DEVICE 1"
                                       "\r\nLine 2: M8LOADMODUL 1\r\n*************** Error ***************\r\n" +
                                           CheckError("M8LOADMODUL 1") + "\r\n(004) " + kFlash + "\r\nWarning: " +
                                           warning.GetString() + "\r\n(005) M8PROC 1 2"
                                           "\r\n----------1 Error(s)----------");
    SetText("");
    Command(kSyntaxCheck);
    EXPECT_EQ(Text(dialog, kMessages), "----------Syntax Check----------\r\n----------OK----------");

    // Execute all changes the board and stops at the first error.
    SetText("M8DEVICE 1\nm8inst c:\\ins\\prog.exe 1234 5 0 100 800\nM8DEVICE 2\nM8DEVICE 1 RESET\n");
    Command(kExecuteAll);
    const std::string all = Text(dialog, kMessages);
    EXPECT_EQ(all.rfind("----------Installation----------\r\n(000) M8DEVICE 1", 0), 0u) << all;
    EXPECT_NE(all.find("\r\n(001) m8inst c:\\ins\\prog.exe 1234 5 0 100 800"), std::string::npos) << all;
    EXPECT_NE(all.find("\r\nLine 2: M8DEVICE 2\r\n*************** Error ***************\r\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("Line 3"), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - 27), "\r\n----------Error----------");
    EXPECT_TRUE(B().View(1, [](const bench::Board* b) { return b->qvx.tasks.count(5) == 1; }));

    Sci(SCI_GOTOLINE, 0);
    Command(kExecuteLine);
    const std::string one = Text(dialog, kMessages);
    EXPECT_EQ(one.rfind("----------Installation----------\r\n(000) M8DEVICE 1", 0), 0u) << one;
    EXPECT_EQ(one.substr(one.size() - 24), "\r\n----------OK----------");
  });
}

TEST_F(InsEditor, InsertFlagsComposesTheWord) {
  RunEditor([&](HWND dialog) {
    struct Case {
      const char* selected;
      const char* shown;       // field 1162 when the dialog opens
      const char* typed;       // then typed into 1162 and Enter pressed, or null
      const char* afterEnter;
      const char* result;      // the selection after OK
    };
    static const Case kCases[] = {
        {"0x12", "0", nullptr, nullptr, "0"},       // x is refused: 0
        {"1a05", "1A05", nullptr, nullptr, "1A05"},
        {" 19ab ", "19AB", nullptr, nullptr, "19AB"},
        {"FFFF", "FFFF", nullptr, nullptr, "1FFF"},  // bits above 12 shown, not kept
        {"c0", "C0", nullptr, nullptr, "C0"},        // program format 3 has no entry: kept
        {"0", "0", "1803", "1803", "1803"},          // Enter decodes and does not close
        {"0", "0", "zz", "0", "0"},                  // no hexadecimal number: the word again
    };
    for (const Case& c : kCases) {
      SetText(c.selected);
      Sci(SCI_SETSEL, 0, Sci(SCI_GETLENGTH));
      std::string shown, afterEnter, listTexts;
      ui_.WhenShown("Installation Flags", [&](HWND flags) {
        HWND field = GetDlgItem(flags, 1162);
        shown = UiDriver::Text(field);
        if (c.typed) {
          UiDriver::Foreground(flags);
          SetFocus(field);
          SetWindowTextA(field, c.typed);
          ui_.Press(VK_RETURN);
          UiDriver::RunUntilIdle();
          EXPECT_TRUE(IsWindow(flags));
          afterEnter = UiDriver::Text(field);
        }
        SendMessageA(flags, WM_COMMAND, IDOK, 0);
      });
      Command(kInsertFlags);
      EXPECT_EQ(shown, c.shown) << c.selected;
      if (c.typed) {
        EXPECT_EQ(afterEnter, c.afterEnter) << c.selected;
      }
      EXPECT_EQ(EditorText(), c.result) << c.selected;
    }
  });
}

TEST_F(InsEditor, FlagsDialogListsFollowTheWord) {
  RunEditor([&](HWND) {
    SetText("19AB");
    Sci(SCI_SETSEL, 0, 4);
    std::vector<std::string> selected;
    ui_.WhenShown("Installation Flags", [&](HWND flags) {
      for (int id = 1154; id <= 1160; ++id) {
        HWND list = GetDlgItem(flags, id);
        const int sel = UiDriver::CurrentItem(list);
        selected.push_back(sel >= 0 ? UiDriver::Items(list)[size_t(sel)] : "");
      }
      // A change of a list shows the composed word; Cancel keeps the initial value.
      ASSERT_TRUE(ui_.ChooseInCombo(GetDlgItem(flags, 1160), "Do not activate"));
      EXPECT_EQ(UiDriver::Text(GetDlgItem(flags, 1162)), "9AB");
      // The field decodes its word when it loses the focus, to "Show Flags" for example.
      HWND field = GetDlgItem(flags, 1162);
      SetFocus(field);
      SetWindowTextA(field, "1");
      ui_.Click(GetDlgItem(flags, 1167));
      UiDriver::RunUntilIdle();
      EXPECT_EQ(UiDriver::CurrentItem(GetDlgItem(flags, 1154)), 1);  // II-Task
      EXPECT_EQ(UiDriver::CurrentItem(GetDlgItem(flags, 1159)), 0);  // Do not call
      SendMessageA(flags, WM_COMMAND, IDCANCEL, 0);
    });
    Command(kInsertFlags);
    EXPECT_EQ(selected, (std::vector<std::string>{"TI-Task", "MxINST (if bit 3 of PDT flag is =0)", "third highest",
                                                  "C/Pascal (EXE not relocated)", "datasize", "Call", "Activate"}));
    EXPECT_EQ(EditorText(), "19AB");  // cancelled: unchanged
  });
}

TEST_F(InsEditor, WithoutTheEditingComponentNothingIsWritten) {
  // The component is not installed, even when an earlier test of this process loaded it.
  struct Absent {
    Absent() { w32::SetAbsentLibrariesForTesting({"SciLexer"}); }
    ~Absent() { w32::SetAbsentLibrariesForTesting({}); }
  } absent;
  // A_QVX and KRT1 are bound first; then the component cannot be found.
  ASSERT_NE(LoadLibraryA("A_QVX"), nullptr);
  ASSERT_NE(LoadLibraryA("krt1.dll"), nullptr);
  ASSERT_TRUE(Ins);
  const std::string empty = home() + "/empty";
  krt::testing::WriteHostFile(empty + "/keep", "");
  setenv("KRT32_LIBRARY_PATH", empty.c_str(), 1);
  Write("setup.ins", "M8DEVICE 1\r\n");
  files_.Answer("C:\\INS\\setup.ins");
  RunEditor([&](HWND dialog) {
    EXPECT_EQ(sci_, nullptr);
    ASSERT_GE(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "The Scintilla DLL could not be loaded.");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Error loading Scintilla");
    Command(kSyntaxCheck);
    EXPECT_EQ(Text(dialog, kMessages), "----------Syntax Check----------\r\n----------OK----------");
    Command(kOpen);
    Command(kSave);  // would write the empty text over the file: the load message instead
    EXPECT_EQ(boxes_.Boxes().back().text, "The Scintilla DLL could not be loaded.");
    Command(kSaveAs);
    EXPECT_EQ(files_.Count(), 1u);  // no file dialog
    EXPECT_EQ(boxes_.Boxes().back().text, "The Scintilla DLL could not be loaded.");
  });
  EXPECT_EQ(HostFile("ins/setup.ins"), "M8DEVICE 1\r\n");
}

}  // namespace
