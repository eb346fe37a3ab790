// A_V34, the converter module's plug-in, opened by KRT32's plug-in host for a V-34 on a
// bench QVX-8: the entry and the driver's installation, the main dialog, the configuration
// dialog over the module's six EEPROM words and value files, and the input/output dialog
// with the LEDs, the interrupt links and the inputs polled by timer 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx_slot_test.h"
#include "v34_ids.h"

namespace {

using krt::testing::UiDriver;
using namespace v34;

// The 8 is also written out in the captions, in kEntry and in BenchWith's board text, so the slot
// cannot be changed here alone.
constexpr int kSlot = 8;
// Slot word, slot number, title and source in one caption; after a load or save the file's path
// stands in place of "EEPROM".
const std::string kConfigCaption = "Tile-Bay 8: V-34 Configuration from EEPROM";
const std::string kIoCaption = "Tile-Bay 8: V-34 Input/Output";
const std::string kTransfer = "Do you want to transfer this configuration into module EEPROM?";

// The texts are written out and not taken from the string table, so an accidental change in the
// table makes a test fail.
const QvxSlotTest::EntryTexts kEntry = {
    .assistant = "Tile-Bay 8: V_34 Assistant",
    .model = "V-34",
    .description = "- 4 opto-isolated interrupt inputs\r\n- DC/DC converter for \xB1 15 volts, 4 W\r\n- 8 LEDs",
    .errorCaption = "Tile-Bay 8: Error V-34",
    .appTitle = "Quorva KRT32 (A_V34.DLL)",
    .notInstalled = "MDD could not be installed!",
    .anotherProgram =
        "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!",
    .program = 1061,
    .driverFile = "QV8D2200.LIB",
};
const QvxSlotTest::MainIds kMainIds = {IDC_MAIN_MODEL,  IDC_MAIN_DESCRIPTION, IDC_MAIN_PICTURE, IDC_MAIN_CONFIGURATION,
                                       IDC_MAIN_INOUT, IDC_MAIN_RESET_MDD,   IDC_MAIN_EXIT};

// A QVX-8 with a V-34 (revision A) in slot 8; `words` sets its EEPROM words, `tasks` what
// runs on the board before.
std::string BenchWith(const std::string& words = "", const std::string& tasks = "") {
  // Both arguments are pasted into the JSON as they are: `words` as members of an object, `tasks`
  // as elements of an array. Several need commas between them, and a trailing comma would break
  // the text.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 8, "kind": "V-34", "version": 1, "eeprom": {"words": {)" + words + "}}}]}]}";
}

// The helpers below turn controls into strings of 0 and 1 with the first control leftmost, so bit
// 0 comes first, against the usual way of writing a number: the LED byte 0x86 reads "01100001".
class V34 : public QvxSlotTest {
 protected:
  V34() : QvxSlotTest(kSlot, "V-34") {}

  // The module's LED-0 to LED-7 as a byte.
  int Leds() {
    // One copy serves the whole loop, so the eight LEDs belong to the same state of the module.
    const bench::Module m = Module();
    int byte = 0;
    for (int i = 0; i < kLeds; ++i) byte |= m.leds[size_t(i)] ? 1 << i : 0;
    return byte;
  }
  // The labels start out empty, so "" means that no reading has taken place, unlike "0000" for
  // four low inputs.
  static std::string Inputs(HWND io) {
    std::string levels;
    for (int k = 0; k < kInputs; ++k) levels += Item(io, IDC_IO_DIN0 + k);
    return levels;
  }
  // The captions of the eight LED buttons from `first`, each its button's check state.
  static std::string LedCaptions(HWND dialog, int first) {
    // Besides collecting the captions, a call checks them against the buttons, so a caption that
    // was not refreshed after a click fails here with the control's id.
    std::string s;
    for (int i = 0; i < kLeds; ++i) {
      const std::string caption = Item(dialog, first + i);
      EXPECT_EQ(caption, Checked(dialog, first + i) ? "1" : "0") << first + i;
      s += caption;
    }
    return s;
  }
  static std::string Boxes(HWND dialog, int first, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += Checked(dialog, first + i) ? '1' : '0';
    return s;
  }
};

// ---------------------------------------------------------------- the default bench

TEST_F(V34, TheDefaultBenchsV34OpensItsAssistantAndShowsTheBenchsInputs) {
  StartDefaultBoard1();
  HWND main = OpenSlot();
  ExpectMainDialog(main, kEntry, kMainIds);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CFG_NW1), "470");
  Click(config, IDCANCEL);
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(Inputs(io), "");  // nothing read yet
  Click(io, IDC_IO_READ);
  EXPECT_EQ(Inputs(io), "1010");  // DIN-0 and DIN-2 high
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the entry and main dialog

TEST_F(V34, TheEntryInstallsTheDriverOrSaysWhyNot) {
  // The lambda lets the shared check build this board with the running tasks it chooses; the
  // EEPROM words stay at their default.
  ExpectInstallation([](const std::string& tasks) { return BenchWith("", tasks); }, kEntry, kMainIds, 1068);
}

TEST_F(V34, HelpOpensTheV34Topic) {
  StartBoard0(BenchWith());
  ExpectHelpTopic(OpenMain(), "krt32_help_v34.htm");
}

TEST_F(V34, OpenChannelsDisableTheButtonsAndResetMddIsRefusedWhileAChildIsOpen) {
  StartBoard0(BenchWith());
  ExpectOpenChannelsAndRefusedReset(kEntry, kMainIds, kConfigCaption, kIoCaption, 3);
}

// ---------------------------------------------------------------- the configuration dialog

struct ConfigView {
  // The whole dialog as one value, compared in one step. `dcdc` is the selected entry's text,
  // empty without a selection; `jumpers`, `leds` and `links` are digit strings with bit 0 first.
  std::string type, revision;
  bool resetInit;
  std::string dcdc, jumpers, leds, links, nw1;
  bool operator==(const ConfigView&) const = default;
};
// GoogleTest prints both views through this operator when they differ; without it the failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& o, const ConfigView& v) {
  return o << "type " << v.type << " rev '" << v.revision << "' init " << v.resetInit << " dcdc '" << v.dcdc
           << "' jumpers " << v.jumpers << " leds " << v.leds << " links " << v.links << " nw1 " << v.nw1;
}

TEST_F(V34, ConfigurationShowsTheSixWordsAndOkWithYesWritesThemDirectly) {
  struct Case {
    const char* name;
    std::string words;
    ConfigView shown;
    std::vector<WORD> written;  // words 0 to 5 after OK with Yes
  };
  // In the second case 0x0015 has bits 0, 2 and 4 set, hence "101010"; 0x09A5 splits into LEDs
  // 0xA5 and links 9, which read "10100101" and "1001". In the third, 0xFFF4 keeps its low four
  // bits, 4, the entry "6 Watt", and the top digit of 0xA000 counts as 10 thousands. Word 0 is
  // rebuilt: 0xF322 comes back as 0x2322, whose low byte 0x22 is the type 34.
  const Case cases[] = {
      {"blank", "", {"34", "A", false, "No", "000000", "00000000", "0000", "0"}, {0x2122, 0, 0, 0, 0, 0}},
      {"NW1 470 ohms, 4 W, jumpers, LEDs and links",
       R"("1": "0x0001", "2": "0x0003", "3": "0x0015", "4": "0x09A5", "5": "0x0470")",
       {"34", "A", true, "4 Watt", "101010", "10100101", "1001", "470"},
       {0x2122, 1, 3, 0x15, 0x09A5, 0x0470}},
      {"stray bits are dropped, 0xA000 is 10000",
       R"("0": "0xF322", "1": "0xFFFE", "2": "0xFFF4", "3": "0xFFC0", "4": "0xF000", "5": "0xA000")",
       {"34", "C", false, "6 Watt", "000000", "00000000", "0000", "10000"},
       {0x2322, 0, 4, 0, 0, 0xA000}},
      {"a converter index past the list selects none and stays",
       R"("2": "0x0009", "5": "0x9999")",
       {"34", "A", false, "", "000000", "00000000", "0000", "9999"},
       {0x2122, 0, 9, 0, 0, 0x9999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Words 6 and 31 are set in each case to show later that they survive the write. The comma is
    // left out for the blank case, where it would open the JSON object.
    StartBoard0(BenchWith(c.words + (c.words.empty() ? "" : ", ") + R"("6": "0x1234", "31": "0x4321")"));
    HWND main = OpenMain();
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
    ASSERT_NE(config, nullptr);
    // An owned window stays above the main dialog and is destroyed with it.
    EXPECT_EQ(::GetWindow(config, GW_OWNER), main);
    ConfigView v{Item(config, IDC_CFG_TYPE), Item(config, IDC_CFG_REVISION), Checked(config, IDC_CFG_RESET_INIT),
                 Selected(config, IDC_CFG_DCDC), Boxes(config, IDC_CFG_JUMPER0, kJumpers),
                 LedCaptions(config, IDC_CFG_LED0), Boxes(config, IDC_CFG_LINK0, kLinks), Item(config, IDC_CFG_NW1)};
    EXPECT_EQ(v, c.shown);
    // The words go to the module's EEPROM only, never through the driver's copy.
    B().Inject({.call = "qv8_write_eeprom_copy", .code = QVX_ERR_EEPROM_PARAMETER, .count = -1});
    // The answer has to be in place before the click, since the question is asked and answered
    // while the click is handled.
    boxes.Answer(IDYES);
    Click(config, IDOK);
    std::vector<krt::testing::Box> shown = NewBoxes();
    // ASSERT and not EXPECT, because the lines after it index shown[0].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kTransfer);
    EXPECT_EQ(shown[0].caption, "");
    // The masks narrow the comparison to the button set and the icon; default button and modality
    // flags are left out.
    EXPECT_EQ(shown[0].type & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(::IsWindow(config));
    std::vector<WORD> expected = c.written;
    // Padded with zeros to the 32 words the bench module holds, then the two marked words are put
    // in.
    expected.resize(32, 0);
    expected[6] = 0x1234;  // not the module's: never written
    expected[31] = 0x4321;
    EXPECT_EQ(ModuleWords(), expected);
    NextCase();
  }
}

TEST_F(V34, TheControlsReminderBoxesAndTheNetworkField) {
  StartBoard0(BenchWith(R"("5": "0x0470")"));
  HWND main = OpenMain();
  const std::vector<WORD> before = ModuleWords();
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  MarkBoxes();
  // Another converter and a jumper: an information box each, empty title.
  Choose(config, IDC_CFG_DCDC, "3 Watt (DIL-24)");
  // Box 4 connects pins 9 and 10 and ends up as bit 4 of word 3, the 0x0010 expected below.
  Click(config, IDC_CFG_JUMPER0 + 4);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "You have to change the DC/DC converter!");
  EXPECT_EQ(shown[1].text, "You have to change the jumper configuration from J1!");
  for (const auto& b : shown) {
    EXPECT_EQ(b.caption, "");
    EXPECT_EQ(b.type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  }
  // An LED button shows its new value.
  Click(config, IDC_CFG_LED0 + 6);
  EXPECT_EQ(LedCaptions(config, IDC_CFG_LED0), "00000010");
  // A value past 10000 gets the range message when the field is left.
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_NW1), "12000");
  // The click moves the focus off the field, which runs OnLeaveNetwork and its range check. It
  // also switches LED-1 on, which counts in the word written at the end.
  Click(config, IDC_CFG_LED0 + 1);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Please enter an integer between 0 and 10000."});
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_NW1), "1500");
  // The same way out of the field with a number in range: no message, and link 2 is now set.
  Click(config, IDC_CFG_LINK0 + 2);
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(ModuleWords(), before);  // nothing reaches the module before OK
  boxes.Answer(IDYES);
  Click(config, IDOK);
  std::vector<WORD> words = ModuleWords();
  // "3 Watt (DIL-24)" is index 2. Word 4 joins LEDs 1 and 6, 0x02 + 0x40 = 0x42, with link 2 at
  // bit 8 + 2, 0x0400. Word 5 holds 1500 as decimal digits.
  EXPECT_EQ(words[2], 0x0002);
  EXPECT_EQ(words[3], 0x0010);
  EXPECT_EQ(words[4], 0x0442);
  EXPECT_EQ(words[5], 0x1500);

  // OK with No and Cancel write nothing.
  for (int how : {IDNO, IDCANCEL}) {
    // Both ways close the dialog, so it is opened anew for each; the click on link 0 makes a
    // change that could be lost.
    config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
    ASSERT_NE(config, nullptr);
    Click(config, IDC_CFG_LINK0);
    const std::vector<WORD> now = ModuleWords();
    if (how == IDNO) {
      boxes.Answer(IDNO);
      Click(config, IDOK);
    } else {
      Click(config, IDCANCEL);
    }
    EXPECT_FALSE(::IsWindow(config));
    EXPECT_EQ(ModuleWords(), now);
  }
}

TEST_F(V34, ValueFilesCarryTheSixWordsAndLeaveTheModuleAlone) {
  StartBoard0(BenchWith(R"("2": "0x0001", "5": "0x0470")"));
  krt::testing::FileDialogResponder files;
  HWND main = OpenMain();
  const std::vector<WORD> before = ModuleWords();
  // The same folder in two spellings: a Windows path for the file dialogs, the host path for
  // writing and reading files directly.
  const std::string values = w32::HostToWindows(home() + "/values");
  // Has the module's key line but no values, so the key alone must not pass for a configuration
  // file.
  krt::testing::WriteHostFile(home() + "/values/notes.txt", "[0022]\r\nsome notes\r\n");
  // A file of this module whose words 6 to 31 are set: loading takes words 0 to 5 only.
  std::string full = "; KRT1 EEPROM values\r\n[0022]\r\nCount=32\r\n";
  // 0x0281 in word 4 means LEDs 0 and 7 and link 1, 0x0110 in word 5 means 110 ohms. The filler
  // 0x0F0F is not zero, so a word wrongly carried over would show in the file saved last.
  for (int i = 0; i < 32; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "W%02d=%04X\r\n", i, i == 0 ? 0x2122 : i == 4 ? 0x0281 : i == 5 ? 0x0110 : 0x0F0F);
    full += line;
  }
  krt::testing::WriteHostFile(home() + "/values/full.krt", full);

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  // Makes the dialog differ from the EEPROM: W04=0010 in the saved file then proves that the
  // controls were saved and not the module's words.
  Click(config, IDC_CFG_LED0 + 4);
  files.Answer(values + "\\v34.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 8: V-34 Configuration from " + values + "\\v34.krt");
  const std::string saved = krt::testing::ReadHostFile(home() + "/values/v34.krt");
  EXPECT_NE(saved.find("[0022]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W04=0010"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W05=0470"), std::string::npos) << saved;
  // Words the module does not have are still listed in the file, as zeros, because EncodeEeprom
  // clears the image first.
  for (int i = 6; i < 32; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "W%02d=0000", i);
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }
  // The folder does not exist, so the save fails; it reports "File error!", while a load of a
  // missing file has a message of its own.
  files.Answer(values + "\\no such folder\\x.krt");
  Click(config, IDC_CFG_SAVE);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "File error!");
  EXPECT_EQ(shown[0].caption, kEntry.appTitle);

  // Files that do not load leave the controls and the title as they were.
  struct Bad {
    std::string file, message;
  };
  for (const Bad& b : {Bad{values + "\\missing.krt", "File could not be opened!"},
                       Bad{values + "\\notes.txt", "This file is not a correct configuration file!"}}) {
    SCOPED_TRACE(b.file);
    files.Answer(b.file);
    Click(config, IDC_CFG_LOAD);
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{b.message});
    EXPECT_EQ(Item(config, IDC_CFG_NW1), "470");
    // LED-4 is still on from the click before the first save, so a failed load has not refilled
    // the controls.
    EXPECT_EQ(LedCaptions(config, IDC_CFG_LED0), "00001000");
  }
  files.Answer(values + "\\full.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 8: V-34 Configuration from " + values + "\\full.krt");
  EXPECT_EQ(Item(config, IDC_CFG_NW1), "110");
  // The low byte 0x81 of 0x0281 lights LEDs 0 and 7; its next four bits are 2, so the second link
  // alone is checked.
  EXPECT_EQ(LedCaptions(config, IDC_CFG_LED0), "10000001");
  EXPECT_EQ(Boxes(config, IDC_CFG_LINK0, kLinks), "0100");
  // Loading changes the dialog alone; the module keeps its words until OK is answered with Yes.
  EXPECT_EQ(ModuleWords(), before);
  // Saved again, the file's words 6 to 31 are not carried.
  files.Answer(values + "\\again.krt");
  Click(config, IDC_CFG_SAVE);
  const std::string again = krt::testing::ReadHostFile(home() + "/values/again.krt");
  EXPECT_NE(again.find("W05=0110"), std::string::npos) << again;
  EXPECT_NE(again.find("W06=0000"), std::string::npos) << again;
  EXPECT_NE(again.find("W31=0000"), std::string::npos) << again;
}

// ---------------------------------------------------------------- the input/output dialog

TEST_F(V34, LedsAndLinksAreReadAtOpeningAndWrittenOnEachClick) {
  StartBoard0(BenchWith());
  // Set before the dialog opens, because LEDs and links are read just once, in SetUpChannels. 0x05
  // stands for links 0 and 2, shown as "1010".
  ChangeModule([](bench::Module& m) {
    m.leds[1] = m.leds[7] = 1;
    m.controls[0] = 0x05;
  });
  HWND main = OpenMain();
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(::GetWindow(io, GW_OWNER), main);
  EXPECT_EQ(LedCaptions(io, IDC_IO_LED0), "01000001");
  EXPECT_EQ(Boxes(io, IDC_IO_LINK0, kLinks), "1010");
  EXPECT_EQ(Inputs(io), "");
  // The DIN, LED and link channels from OpenChannels.
  EXPECT_EQ(OpenChannelCount(kSlot), 3);

  Click(io, IDC_IO_LED0 + 2);
  // LEDs 1 and 7 were on, 0x82; the click adds bit 2. The one after it takes bit 7 away and leaves
  // 0x06.
  EXPECT_EQ(Leds(), 0x86);
  EXPECT_EQ(LedCaptions(io, IDC_IO_LED0), "01100001");
  Click(io, IDC_IO_LED0 + 7);
  EXPECT_EQ(Leds(), 0x06);
  Click(io, IDC_IO_LINK0 + 3);
  // 0x05 with bit 3 added; the next click clears bit 0 and gives 0x0C.
  EXPECT_EQ(Control(0), 0x0D);
  Click(io, IDC_IO_LINK0);
  EXPECT_EQ(Control(0), 0x0C);
  EXPECT_TRUE(NewBoxes().empty());

  // A board error on a write closes the dialog; its teardown resets the MDD.
  B().Inject({.call = "mdd8_write_channel_byte", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  // The write fails, OnLed's CloseOnError learns of it from EndAccess and posts WM_CLOSE.
  Click(io, IDC_IO_LED0);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kEntry.errorCaption);
  EXPECT_FALSE(::IsWindow(io));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

TEST_F(V34, ReadAutomaticallyReadsTheInputsEvery100MsUntilABoardError) {
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  Click(io, IDC_IO_AUTO);
  EXPECT_FALSE(Enabled(io, IDC_IO_READ));
  // Applied after the timer starts, so what is shown later can come from a timer reading alone.
  ApplyInputs(0x1);
  // One millisecond short of the period: checking the box does not read at once. RunUntilIdle is
  // needed after each advance, since WM_TIMER reaches the dialog through the message loop.
  clock.Advance(99);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), "");
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), "1000");
  // 0xC is DIN-2 and DIN-3, shown as "0011" with DIN-0 first.
  ApplyInputs(0xC);
  clock.Advance(100);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), "0011");
  // Unchecked: no more readings, "Read DIN" again.
  Click(io, IDC_IO_AUTO);
  EXPECT_TRUE(Enabled(io, IDC_IO_READ));
  ApplyInputs(0xF);
  // Time for five more readings; the labels must keep the last one although the inputs have
  // changed to 0xF.
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), "0011");
  // Checked again: the first board error closes the dialog, with one box.
  Click(io, IDC_IO_AUTO);
  clock.Advance(100);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), "1111");
  B().Inject({.call = "mdd8_read_channel_byte", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  clock.Advance(100);
  UiDriver::RunUntilIdle();
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kEntry.errorCaption);
  EXPECT_FALSE(::IsWindow(io));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  // Ten further periods: a timer that outlived the window could bring up a second box here.
  clock.Advance(1000);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V34, ExitEscapeAndCloseStopTimer1AndResetTheMdd) {
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  ASSERT_NE(main, nullptr);
  // The main dialog stays open through the rounds, so each opening also shows that the teardown
  // before it left the module usable.
  for (const char* how : {"Exit", "Escape", "close"}) {
    SCOPED_TRACE(how);
    HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
    ASSERT_NE(io, nullptr);
    // The timer is running when the dialog goes away, the case in which a missed KillTimer would
    // matter.
    Click(io, IDC_IO_AUTO);
    clock.Advance(100);
    UiDriver::RunUntilIdle();
    if (std::string(how) == "Exit") {
      Click(io, IDC_IO_EXIT);
    } else if (std::string(how) == "Escape") {
      // The key press goes to the window with the focus, so the dialog is brought to the front and
      // a control in it focused first; Escape then arrives as IDCANCEL in OnCancel.
      UiDriver::Foreground(io);
      ::SetFocus(::GetDlgItem(io, IDC_IO_LINK0));
      ui.Press(VK_ESCAPE);
      UiDriver::RunUntilIdle();
    } else {
      ::SendMessageA(io, WM_CLOSE, 0, 0);
      UiDriver::RunUntilIdle();
    }
    EXPECT_FALSE(::IsWindow(io));
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    // Five periods after closing, no late reading may report an error.
    clock.Advance(500);
    UiDriver::RunUntilIdle();
    EXPECT_TRUE(NewBoxes().empty());
  }
}

}  // namespace
