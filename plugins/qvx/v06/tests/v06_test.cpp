// A_V06, the isolated-input module's plug-in, opened by KRT32's plug-in host for a V-06/A
// on a bench QVX-8: the entry and the driver's installation, the main dialog, the
// configuration dialog over the module's EEPROM with its reminders and value files, the
// input dialog on the module's inputs and interrupt connections, and the jumper export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qvx_slot_test.h"
#include "v06_ids.h"

namespace {

using krt::testing::UiDriver;
using namespace v06;

// The slot also stands as the literal 9 in the captions below and in the bench description of
// BenchWith, so a change has to reach all of them.
constexpr int kSlot = 9;
// The caption is put together from the slot word, the slot number, the dialog's title and the
// source of the values; after a load or a save the file's path takes the place of EEPROM.
const std::string kConfigCaption = "Tile-Bay 9: Configuration from EEPROM";
const std::string kInputCaption = "Tile-Bay 9: V-06/A Input";
const std::string kNetworkReminder = "You have to change the resistance network!";

// The texts are written out here and not taken from the string table, so an unintended edit of a
// resource makes a test fail.
const QvxSlotTest::EntryTexts kEntry = {
    .assistant = "Tile-Bay 9: V-06/A Assistant",
    .model = "V-06/A",
    .description = "- 16 gavanically isolated inputs\r\n- 2 of them usable as multifunction inputs\r\n- All inputs can "
                   "be sampled simultaneously\r\n- Configuration for wide input vpltage range possible",
    .errorCaption = "Tile-Bay 9: Error V-06/A",
    .appTitle = "Quorva KRT32 (A_V06.DLL)",
    .notInstalled = "Mdd could not be installed!",
    .anotherProgram =
        "Module Device Driver could not be installed!\r\nAnother programm is already installed at this task-number!",
    .program = 1058,
    .driverFile = "QV8D0600.LIB",
};
// Filled by position, so the order of these ids has to follow the members of MainIds.
const QvxSlotTest::MainIds kMainIds = {IDC_MAIN_MODEL, IDC_MAIN_DESCRIPTION, IDC_MAIN_PICTURE, IDC_MAIN_CONFIGURATION,
                                       IDC_MAIN_INPUT, IDC_MAIN_RESET_MDD,   IDOK};

// A QVX-8 with a V-06/A (revision A) in slot 9; `words` sets its EEPROM words, `tasks` what
// runs on the board before.
std::string BenchWith(const std::string& words = "", const std::string& tasks = "", const std::string& din = "0x0") {
  // The three arguments are pasted into the JSON as they are. `words` is therefore a list of
  // members such as "7": "0x0470", separated by commas and without one at the end, while an empty
  // string leaves an empty object.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 9, "kind": "V-06/A", "version": 1, "digitalIn": ")" + din + R"(", "eeprom": {"words": {)" + words +
         "}}}]}]}";
}

class V06 : public QvxSlotTest {
 protected:
  V06() : QvxSlotTest(kSlot, "V-06/A") {}

  // DIN-0 to DIN-15 as their texts, joined.
  static std::string Inputs(HWND input) {
    std::string s;
    // Before the first read all 16 texts are empty and the result is an empty string; after a read
    // it has 16 characters.
    for (int k = 0; k < kInputs; ++k) s += Item(input, IDC_IN_DIN0 + k);
    return s;
  }
  static std::string Levels(unsigned word) {
    std::string s;
    // The lowest bit comes first, as in Inputs: 0x00A5 gives 1010010100000000, with DIN-0, DIN-2,
    // DIN-5 and DIN-7 at 1.
    for (int k = 0; k < kInputs; ++k) s += (word >> k) & 1 ? '1' : '0';
    return s;
  }
  static std::string Networks(HWND config) {
    std::string s;
    // A space goes before each value but the first, so NW 1 at 470 with the rest at zero reads
    // "470 0 0 0".
    for (int i = 0; i < kNetworks; ++i) s += (i ? " " : "") + Item(config, IDC_CFG_NW1 + i);
    return s;
  }
  // A click into a network edit and on to another control: the edit is left.
  void EnterAndLeave(HWND config, int edit) {
    Click(config, edit);
    Leave(config);
  }
  // The focus to the reset box, which is clicked twice and so stays as it was.
  void Leave(HWND config) {
    Click(config, IDC_CFG_RESET_INIT);
    Click(config, IDC_CFG_RESET_INIT);
  }
};

// ---------------------------------------------------------------- the default bench

TEST_F(V06, TheDefaultBenchsV06OpensItsAssistantAndReadsTheBenchsInputs) {
  StartDefaultBoard1();
  HWND main = OpenSlot();
  ExpectMainDialog(main, kEntry, kMainIds);
  HWND input = OpenChild(main, IDC_MAIN_INPUT, kInputCaption);
  ASSERT_NE(input, nullptr);
  // Opening the dialog reads the connections but not the inputs, so the texts stay empty until the
  // button is clicked.
  EXPECT_EQ(Inputs(input), "");
  Click(input, IDC_IN_READ);
  EXPECT_EQ(Inputs(input), Levels(0x00A5));
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the entry and main dialog

TEST_F(V06, TheEntryInstallsTheDriverOrSaysWhyNot) {
  // The shared check builds benches of its own through this lambda, which leaves the EEPROM at its
  // defaults and varies what runs on the board.
  ExpectInstallation([](const std::string& tasks) { return BenchWith("", tasks); }, kEntry, kMainIds, 1061);
}

TEST_F(V06, HelpOpensTheV06aTopic) {
  StartBoard0(BenchWith());
  ExpectHelpTopic(OpenMain(), "krt32_help_v06a.htm");
}

TEST_F(V06, OpenChannelsDisableTheButtonsAndResetMddIsRefusedWhileAChildIsOpen) {
  StartBoard0(BenchWith());
  ExpectOpenChannelsAndRefusedReset(kEntry, kMainIds, kConfigCaption, kInputCaption, 2);
}

// ---------------------------------------------------------------- the configuration dialog

TEST_F(V06, ConfigurationShowsTheEepromAndOkWithYesWritesWords1To15) {
  struct Case {
    const char* name;
    std::string words;
    std::string shown;     // init, DIN-0/IRQ-E, DIN-1/IRQ-B, B3 1-2, B3 3-4, then NW 1 to NW 4
    std::string typed[4];  // into NW 1 to NW 4 before OK; empty: left as shown
    std::vector<WORD> written;  // words 1 to 7 after OK with Yes
  };
  // The networks lie in reverse, NW 1 in word 7 down to NW 4 in word 4, so the second case shows
  // 1234 10000 30 4. In `shown` the first digit follows word 1 bit 0, and the next two are 1 where
  // the word 2 bit is clear. The last case decodes 0x00AF as 10 * 10 + 15 = 115, which returns as
  // 0x0115. Word 2 at 0xFFFD has bit 1 clear, so DIN-1 is connected and 0x0001 is written.
  const Case cases[] = {
      {"word 2 0x0000: both connected",
       R"("2": "0x0000", "7": "0x0470")",
       "01100 470 0 0 0",
       {},
       {0, 0x0000, 0, 0, 0, 0, 0x0470}},
      {"word 2 0x0003: neither connected, jumpers, networks",
       R"("1": "0x0001", "2": "0x0003", "3": "0x0003", "4": "0x0004", "5": "0x0030", "6": "0xA000", "7": "0x1234")",
       "10011 1234 10000 30 4",
       {},
       {1, 0x0003, 0x0003, 0x0004, 0x0030, 0xA000, 0x1234}},
      {"typed networks: 470, 10000, 65606 (its low 16 bits, 70) and 9999",
       "",
       "01100 0 0 0 0",
       {"470", "10000", "65606", "9999"},
       {0, 0x0000, 0, 0x9999, 0x0070, 0xA000, 0x0470}},
      {"stray bits are written as 0, digits are not checked",
       R"("1": "0xFFFE", "2": "0xFFFD", "3": "0xFFFC", "7": "0x00AF")",
       "00100 115 0 0 0",
       {},
       {0, 0x0001, 0, 0, 0, 0, 0x0115}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Word 0 and words 8 to 31 hold values of their own: word 0 and 16 to 31 stay, 8 to 15
    // are written as 0.
    StartBoard0(BenchWith(c.words + (c.words.empty() ? "" : ", ") + R"("0": "0x7F06", "8": "0x1111", "15": "0x2222",
                                                                       "16": "0x3333", "31": "0x4444")"));
    HWND main = OpenMain();
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(::GetWindow(config, GW_OWNER), main);
    // Word 0 is 0x7F06 in each case, so the type and the revision shown are the same throughout.
    EXPECT_EQ(Item(config, IDC_CFG_TYPE), "6");
    EXPECT_EQ(Item(config, IDC_CFG_REVISION), "O");
    std::string shown;
    for (int id : {IDC_CFG_RESET_INIT, IDC_CFG_DIN0_IRQE, IDC_CFG_DIN1_IRQB, IDC_CFG_B3_12, IDC_CFG_B3_34})
      shown += Checked(config, id) ? '1' : '0';
    EXPECT_EQ(shown + " " + Networks(config), c.shown);
    // An empty entry is skipped rather than typed, since typing it would replace the value the
    // dialog shows.
    for (int i = 0; i < kNetworks; ++i)
      if (!c.typed[i].empty()) ui.TypeInto(UiDriver::Control(config, IDC_CFG_NW1 + i), c.typed[i]);
    Leave(config);  // out of the edits: the reminder, if any, comes now
    // Boxes shown until now are set aside, so the check after OK sees the transfer question alone
    // and not the network reminder.
    MarkBoxes();
    // The answer has to be ready before the click, because the question opens while the click is
    // being handled.
    boxes.Answer(IDYES);
    Click(config, IDOK);
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Do you want to transfer this configuration into module EEPROM?"});
    EXPECT_FALSE(::IsWindow(config));
    // Starting from zeros covers words 8 to 15: the bench holds 0x1111 in word 8 and 0x2222 in
    // word 15, and both are expected as 0. The vector `written` begins with word 1, hence the
    // offset in the copy.
    std::vector<WORD> expected(32, 0);
    expected[0] = 0x7F06;
    std::copy(c.written.begin(), c.written.end(), expected.begin() + 1);
    expected[16] = 0x3333;
    expected[31] = 0x4444;
    EXPECT_EQ(ModuleWords(), expected);
    NextCase();
  }
}

TEST_F(V06, ANetworkTextThatIsNoNumberGetsTheMessageAndTheStoreGoesOn) {
  // NW 2, NW 3 and NW 4 start at 2, 3 and 4, three different values, so a word stored in the wrong
  // place would show.
  StartBoard0(BenchWith(R"("4": "0x0004", "5": "0x0003", "6": "0x0002")"));
  HWND main = OpenMain();
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_NW1), "470");
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_NW1 + 1), "many");
  // A valid number, yet it is not expected in the module: the exchange stops at NW 2 and does not
  // come to this edit.
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_NW1 + 2), "300");
  Click(config, IDC_CFG_B3_34);  // taken when storing, whatever came before
  MarkBoxes();
  boxes.Answer(IDYES);
  Click(config, IDOK);
  std::vector<std::string> texts = NewBoxTexts();
  // The transfer question appears during the same click, so the message is searched for in the
  // list instead of being compared with the whole of it.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Please enter a positive integer."), texts.end());
  std::vector<WORD> words = ModuleWords();
  EXPECT_EQ(words[7], 0x0470);  // NW 1 was read
  EXPECT_EQ(words[6], 0x0002);  // NW 2 and what follows keep what they showed
  EXPECT_EQ(words[5], 0x0003);
  EXPECT_EQ(words[4], 0x0004);
  // The check boxes are read after the number exchange whatever its outcome, so the click on B3
  // 3-4 arrives as bit 1 of word 3.
  EXPECT_EQ(words[3], 0x0002);
}

TEST_F(V06, RemindersOfTheJumpersAndOfTheNetworkOnceAfterAFieldIsLeft) {
  // Word 3 starts as 0x0002, so B3 3-4 is set and B3 1-2 is not. The steps at the end of this test
  // depend on that.
  StartBoard0(BenchWith(R"("3": "0x0002")"));
  HWND main = OpenMain();
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  MarkBoxes();
  // Filled at the start, the edits count as changed: leaving one shows the reminder once.
  EnterAndLeave(config, IDC_CFG_NW1);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kNetworkReminder);
  EXPECT_EQ(shown[0].caption, "");
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  // The change flag belongs to the module and not to a single edit, so the reminder shown for NW 1
  // has used it up and leaving the unchanged NW 3 shows nothing.
  EnterAndLeave(config, IDC_CFG_NW1 + 2);
  EXPECT_TRUE(NewBoxes().empty());
  // A change typed into another edit: the reminder again when it is left.
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_NW1 + 3), "820");
  // Clicking another control takes the focus out of the edit, and that brings the reminder; typing
  // alone does not.
  Click(config, IDC_CFG_RESET_INIT);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kNetworkReminder});

  // Jumper B3: what to do with the half just clicked.
  struct Step {
    int box;
    std::string text;
  };
  // Each click toggles its box, so the order matters: B3 1-2 starts clear and is set first, while
  // B3 3-4 starts set and is removed first.
  const Step steps[] = {{IDC_CFG_B3_12, "You have to set jumper B3 1-2!"},
                        {IDC_CFG_B3_12, "You have to remove jumper B3 1-2!"},
                        {IDC_CFG_B3_34, "You have to remove jumper B3 3-4!"},
                        {IDC_CFG_B3_34, "You have to set jumper B3 3-4!"}};
  for (const Step& s : steps) {
    Click(config, s.box);
    shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u) << s.text;
    EXPECT_EQ(shown[0].text, s.text);
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  }
}

TEST_F(V06, ValueFilesKeepWords16To31AndNeverWriteThem) {
  StartBoard0(BenchWith(R"("7": "0x0470")"));
  krt::testing::FileDialogResponder files;
  HWND main = OpenMain();
  const std::string values = w32::HostToWindows(home() + "/values");
  // This file has the right key but neither a count nor word lines. The next one, v34.krt, is
  // complete but carries another key. Both have to be refused, so the key and the contents each
  // count.
  krt::testing::WriteHostFile(home() + "/values/notes.txt", "[0006]\r\nsome notes\r\n");
  std::string other = "; KRT1 EEPROM values\r\n[0022]\r\nCount=32\r\n";
  for (int i = 0; i < 32; ++i) {
    // A line such as W02=0001 with its line end takes 10 characters and the terminating zero, so
    // 16 bytes are enough.
    char line[16];
    std::snprintf(line, sizeof line, "W%02d=0001\r\n", i);
    other += line;
  }
  krt::testing::WriteHostFile(home() + "/values/v34.krt", other);
  std::string full = "; KRT1 EEPROM values\r\n[0006]\r\nCount=32\r\n";
  for (int i = 0; i < 32; ++i) {
    char line[16];
    // W02=0001 leaves DIN-0 unconnected and connects DIN-1, and W06=0330 sets NW 2 to 330. Words
    // 16 to 31 hold 0x1610 to 0x161F, values the bench module does not have, so it shows where
    // they end up.
    std::snprintf(line, sizeof line, "W%02d=%04X\r\n", i, i == 0 ? 0x2106 : i == 2 ? 0x0001 : i == 6 ? 0x0330 : i >= 16 ? 0x1600 + i : 0);
    full += line;
  }
  krt::testing::WriteHostFile(home() + "/values/full.krt", full);
  // The module's words as they are before any file is used; loading and saving must leave them so
  // until OK is confirmed.
  const std::vector<WORD> before = ModuleWords();

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  MarkBoxes();
  struct Bad {
    std::string file, message;
  };
  for (const Bad& b : {Bad{values + "\\missing.krt", "File could not be opened!"},
                       Bad{values + "\\notes.txt", "This file is not a correct configuration file!"},
                       Bad{values + "\\v34.krt", "This file is not a correct configuration file!"}}) {
    SCOPED_TRACE(b.file);
    files.Answer(b.file);
    Click(config, IDC_CFG_LOAD);
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{b.message});
    // A refused file must leave the dialog as it was: the caption still names the EEPROM and the
    // networks keep the module's values.
    EXPECT_EQ(UiDriver::Text(config), kConfigCaption);
    EXPECT_EQ(Networks(config), "470 0 0 0");
  }
  files.Answer(values + "\\full.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 9: Configuration from " + values + "\\full.krt");
  EXPECT_EQ(Networks(config), "0 330 0 0");
  EXPECT_FALSE(Checked(config, IDC_CFG_DIN0_IRQE));
  EXPECT_TRUE(Checked(config, IDC_CFG_DIN1_IRQB));
  // Loading fills the image and the controls, not the module.
  EXPECT_EQ(ModuleWords(), before);

  files.Answer(values + "\\again.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 9: Configuration from " + values + "\\again.krt");
  const std::string again = krt::testing::ReadHostFile(home() + "/values/again.krt");
  EXPECT_NE(again.find("[0006]"), std::string::npos) << again;
  EXPECT_NE(again.find("W06=0330"), std::string::npos) << again;
  // The upper words of the loaded file pass into the saved one, because EncodeEeprom rebuilds
  // words 0 to 15 and leaves 16 to 31 alone.
  EXPECT_NE(again.find("W16=1610"), std::string::npos) << again;
  EXPECT_NE(again.find("W31=161F"), std::string::npos) << again;
  // The folder does not exist, so the file cannot be created. This error box carries the
  // application title, unlike the driver's errors, which use the module's error caption.
  files.Answer(values + "\\no such folder\\x.krt");
  Click(config, IDC_CFG_SAVE);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "File error!");
  EXPECT_EQ(shown[0].caption, kEntry.appTitle);
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(ModuleWords(), before);

  // Transferred, words 1 to 15 reach the module; the file's words 16 to 31 do not.
  boxes.Answer(IDYES);
  Click(config, IDOK);
  std::vector<WORD> words = ModuleWords();
  EXPECT_EQ(words[2], 0x0001);
  EXPECT_EQ(words[6], 0x0330);
  // The module held 0x0470 here and the file has 0, so the zero shows that word 7 really was
  // overwritten.
  EXPECT_EQ(words[7], 0x0000);
  for (int w = 16; w < 32; ++w) EXPECT_EQ(words[size_t(w)], before[size_t(w)]) << w;
}

// ---------------------------------------------------------------- the input dialog

TEST_F(V06, TheInputDialogReadsOnlyWhenAskedAndWritesTheConnections) {
  StartBoard0(BenchWith("", "", "0x8001"));
  // The register and the EEPROM disagree on purpose. Word 2 is 0, which would mean both inputs
  // connected, while the register connects DIN-1 alone; the boxes checked below must follow the
  // register.
  ChangeModule([](bench::Module& m) { m.controls[1] = 0x02; });  // DIN-1 connected with IRQ-B
  HWND main = OpenMain();
  HWND input = OpenChild(main, IDC_MAIN_INPUT, kInputCaption);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(::GetWindow(input, GW_OWNER), main);
  EXPECT_EQ(Inputs(input), "");
  EXPECT_FALSE(Checked(input, IDC_IN_DIN0_IRQE));
  EXPECT_TRUE(Checked(input, IDC_IN_DIN1_IRQB));
  // One channel for the input word and one for the connection register.
  EXPECT_EQ(OpenChannelCount(kSlot), 2);
  Click(input, IDC_IN_READ);
  EXPECT_EQ(Inputs(input), Levels(0x8001));
  Click(input, IDC_IN_DIN0_IRQE);
  // The register is written whole from both fields: the 0x02 found at the start is kept and DIN-0
  // adds 0x01. Unchecking DIN-1 afterwards leaves 0x01.
  EXPECT_EQ(Control(1), 0x03);
  Click(input, IDC_IN_DIN1_IRQB);
  EXPECT_EQ(Control(1), 0x01);
  EXPECT_TRUE(NewBoxes().empty());
  // Not stored in the EEPROM.
  EXPECT_EQ(ModuleWords()[2], 0);
  Click(input, IDOK);
  EXPECT_FALSE(::IsWindow(input));
  // Closing the dialog has to give both channels back.
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

TEST_F(V06, ReadAutomaticallyReadsEvery500MsUntilUnchecked) {
  StartBoard0(BenchWith());
  HWND input = OpenChild(OpenMain(), IDC_MAIN_INPUT, kInputCaption);
  ASSERT_NE(input, nullptr);
  Click(input, IDC_IN_AUTO);
  // The button for single reads is disabled while the timer does the reading and comes back when
  // the box is unchecked.
  EXPECT_FALSE(Enabled(input, IDC_IN_READ));
  ApplyInputs(0x0100);
  // 499 ms and then 1 ms pin the interval from both sides: checking the box does not read at once,
  // and the first read comes at 500 ms.
  clock.Advance(499);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(input), "");
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(input), Levels(0x0100));
  ApplyInputs(0xFFFF);
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(input), Levels(0xFFFF));
  Click(input, IDC_IN_AUTO);
  EXPECT_TRUE(Enabled(input, IDC_IN_READ));
  ApplyInputs(0x0000);
  // Four intervals go by with the inputs at 0, and the texts still show the last automatic read,
  // so the timer has stopped.
  clock.Advance(2000);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(input), Levels(0xFFFF));
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V06, DriverErrorsCloseTheInputDialogAndResetTheMdd) {
  // The main dialog's read of the connections passes, the dialog's own fails: it closes
  // right after opening.
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  // ReadIrqLinks runs twice on the way in, first in OpenOwnInOut and then in SetUpChannels. skip =
  // 1 lets the first call pass and count = 1 makes the second fail.
  B().Inject({.call = "mdd8_read_channel_byte", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1, .skip = 1});
  Click(main, IDC_MAIN_INPUT);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kEntry.errorCaption);
  // After the failed read SetUpChannels posted WM_CLOSE, which has been handled by now, so the
  // window and its channels are gone.
  EXPECT_EQ(Window(kInputCaption), nullptr);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);

  // A read while reading automatically: one box, closed, nothing read after.
  HWND input = OpenChild(main, IDC_MAIN_INPUT, kInputCaption);
  ASSERT_NE(input, nullptr);
  Click(input, IDC_IN_AUTO);
  B().Inject({.call = "mdd8_read_channel_word", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kEntry.errorCaption);
  EXPECT_FALSE(::IsWindow(input));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  clock.Advance(1000);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(NewBoxes().empty());
  // The error must not block the module: the input dialog opens again from the same main dialog.
  EXPECT_NE(OpenChild(main, IDC_MAIN_INPUT, kInputCaption), nullptr);
}

// ---------------------------------------------------------------- the jumper export

TEST_F(V06, JumperInfoAnswersByItsDecoratedName) {
  StartBoard0(BenchWith());
  ASSERT_NE(OpenMain(), nullptr);  // the library is loaded
  typedef void(WINAPI * JumperInfoProc)(DWORD, WORD, WORD, char*);
  // The decorated name follows the 32-bit stdcall convention: a leading underscore, then @ and the
  // size of the arguments. Each of the four arguments takes 4 bytes on the stack, the two WORDs
  // included, which makes 16. Another parameter would change the exported name.
  auto info = reinterpret_cast<JumperInfoProc>(::GetProcAddress(::GetModuleHandleA("A_V06"), "_a_v06_JumperInfo@16"));
  ASSERT_NE(info, nullptr);
  struct Case {
    DWORD word;
    WORD oldValue, newValue;
    std::string text;
  };
  // A change of the second half alone begins with a line break, because its text is appended to a
  // still empty one. From 3 to 0 both bits fall and two lines come out; from 1 to 1 nothing
  // changes, so the text is empty. 0x103 & 0xFF is 3, so that word counts as word 3.
  const Case cases[] = {
      {3, 0, 1, "You have to set jumper B3 1-2!"},
      {3, 3, 0, "You have to remove jumper B3 1-2!\nYou have to remove jumper B3 3-4!"},
      {3, 0, 2, "\nYou have to set jumper B3 3-4!"},
      {3, 1, 1, ""},
      {5, 0, 3, ""},
      {0x103, 0, 1, "You have to set jumper B3 1-2!"},  // only the low byte names the word
  };
  for (const Case& c : cases) {
    // The longest answer fits exactly: 33 characters for the first line, a line break, 33 for the
    // second and the terminating zero make 68.
    char text[68];
    // Filled with a character other than zero, so that the empty answers prove the function ends
    // the text itself.
    std::memset(text, 'x', sizeof text);
    info(c.word, c.oldValue, c.newValue, text);
    EXPECT_EQ(std::string(text), c.text) << c.word << " " << c.oldValue << " " << c.newValue;
  }
}

}  // namespace
