// A_V29 as KRT32 opens it for the V-29 in a slot of a bench QVX-8: the configuration dialog
// over the module's EEPROM words and the output dialog driving both outputs; the
// conversions of counts and texts on their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v29_ids.h"
#include "v29_image.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v29;

// Drives the plug-in through its real windows on a simulated board and compares what the user sees
// with what the module holds. Most tests describe a board in JSON, open the main dialog from the
// slot's node, open a child dialog from there and then look at controls, message boxes, EEPROM
// words and held output counts. The conversions of counts and texts are checked without any
// window. Faults are injected into named driver calls to see how the dialogs react.
const w32::LazyProc<decltype(::qv8_write_eeprom_direct)> WriteDirect("qvxw32.dll", "qv8_write_eeprom_direct");

constexpr int kSlot = 3;
const std::string kNode = "Slot 3: V-29 (Rev. A)";
const std::string kMain = "Tile-Bay 3: V-29 Assistant";
// Only the title for values read from the module; after saving to or loading from a file, the path
// stands in place of EEPROM.
const std::string kConfig = "Tile-Bay 3: V-29 Configuration from \"EEPROM";
const std::string kOutput = "Tile-Bay 3: V-29 Output";
const std::string kError = "Tile-Bay 3: Error V-29";

// A QVX-8 (board 0) with a V-29 (revision A) in slot 3; `words` sets its EEPROM words.
std::string BenchWith(const std::string& words) {
  // The argument is pasted in as JSON members, such as "2": 5, and must bring its own commas
  // between them.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 3, "kind": "V-29", "version": 1,
      "eeprom": {"words": {)" + words + "}}}]}]}";
}

class V29 : public QvxPluginTest {
 protected:
  // The main window is returned unchecked; the tests assert that it is not null before they use
  // it.
  HWND Open(const std::string& json) {
    StartBoard0(json);
    HWND main = DoubleClickSlot(kNode, kMain);
    MarkBoxes();
    return main;
  }
  std::vector<WORD> ModuleWords() { return EepromWords(0, kSlot); }
  // Writes past the plug-in, so an open dialog does not notice. A failed ASSERT leaves only this
  // helper and not the calling test.
  void SetModuleWord(int word, WORD value) { ASSERT_EQ(WriteDirect(kSlot, WORD(word), value), 0); }
  // Maps the channel number to the count last written to it; a channel not yet written has no
  // entry.
  std::map<uint16_t, int32_t> Held(int board = 0) { return ModuleAt(board, kSlot).held; }
};

// ---------------------------------------------------------------- the default bench

TEST_F(V29, TheDefaultBenchsV29DrivesBothOutputsFromTheirHeldCodes) {
  ASSERT_TRUE(Start("/b:11"));  // the installation's default bench, its second QVX-8
  UiDriver::RunUntilIdle();
  HWND main = DoubleClickSlot(kNode, kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-29");
  EXPECT_EQ(Item(main, IDC_MAIN_DESCRIPTION).rfind("- 2 analog outputs\r\n- 16 bits resolution\r\n", 0), 0u);
  // The counts are put in place before the output dialog opens, as it takes its starting positions
  // from them. 16384 / 3276.8 is 5 V, and -3277 / 3276.8 is -1.00006 V, shown as -1.000.
  B().Change(11, [](bench::Board& b) {  // codes written before, by another process
    b.ModuleAt(kSlot, 0)->held = {{0, 16384}, {1, -3277}};
    return bench::Code(0);
  });
  HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(Position(output, kSlider[0]), 16384);
  EXPECT_EQ(Position(output, kSlider[1]), -3277);
  EXPECT_EQ(Item(output, kOutputValue[0]), "5.000");
  EXPECT_EQ(Item(output, kOutputValue[1]), "-1.000");
  EXPECT_EQ(Selected(output, kFormat[0]), "V");
  // Opening writes nothing; one slider writes both outputs.
  B().Change(11, [](bench::Board& b) {
    // With the held counts emptied, whatever appears afterwards was written by the dialog. Channel
    // 0 must come back as 16384 although only the slider of channel 1 moves.
    b.ModuleAt(kSlot, 0)->held = {};
    return bench::Code(0);
  });
  PressIn(output, kSlider[1], VK_RIGHT);
  EXPECT_EQ(Held(11), (std::map<uint16_t, int32_t>{{0, 16384}, {1, -3276}}));
  // Count 16384 is 5 V, here 5000000 microvolts, and the allowed difference is 10 mV.
  const int32_t drives = B().View(11, [](const bench::Board* b) { return b->ModuleAt(kSlot, 0)->outputs.at(0); });
  EXPECT_NEAR(drives, 5000000, 10000);  // a small converter error
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- counts and texts

TEST_F(V29, CountsAndTextsConvertInEveryFormat) {
  using qvxmod::kDecimal, qvxmod::kHexadecimal, qvxmod::kPhysical;
  // One text with its display mode and the count expected from it.
  struct ToCode {
    int mode;
    const char* text;
    short count;
  };
  // Volts are multiplied by 3276.8, rounded to the nearest count and limited: 1 V is 3276.8 and
  // gives 3277, while 10 V would be 32768 and gives 32767. Hexadecimal texts are taken as the
  // 16-bit pattern, so FFFF is -1. Text that is no number gives 0, and so does mode 3, which is
  // none of the three formats.
  const ToCode toCode[] = {
      {kPhysical, "10", 32767},     {kPhysical, "-10", -32768},   {kPhysical, "5", 16384},
      {kPhysical, "1", 3277},       {kPhysical, "0.001", 3},      {kPhysical, "-0.001", -3},
      {kPhysical, "100", 32767},    {kPhysical, "abc", 0},        {kDecimal, "40000", 32767},  // not -25536
      {kDecimal, "-40000", -32768}, {kDecimal, "-1234", -1234},   {kDecimal, "", 0},
      {kHexadecimal, "FFFF", -1},   {kHexadecimal, "8000", -32768}, {kHexadecimal, "7fff", 32767},
      {kHexadecimal, "x", 0},       {3, "5", 0},
  };
  for (const ToCode& c : toCode)
    EXPECT_EQ(qvxmod::CodeFromText(&kScale, c.mode, c.text, false), c.count) << c.mode << " " << c.text;
  struct ToText {
    int mode;
    short count;
    const char* text;
  };
  // Three decimals are coarser than one count: 32767 is 9.9997 V and reads 10.000, and 1 is 0.0003
  // V and reads 0.000. A text therefore cannot always be turned back into its count.
  const ToText toText[] = {
      {kPhysical, 32767, "10.000"}, {kPhysical, -32768, "-10.000"}, {kPhysical, 16384, "5.000"},
      {kPhysical, 1, "0.000"},      {kHexadecimal, -1, "FFFF"},     {kDecimal, -32768, "-32768"},
      {3, 5, ""},
  };
  for (const ToText& c : toText)
    EXPECT_EQ(std::string(qvxmod::TextFromCode(&kScale, c.mode, c.count, false)), c.text) << c.mode << " " << c.count;
}

// ---------------------------------------------------------------- configuration

TEST_F(V29, TheConfigurationShowsAndTransfersJumpersAndValuesAfterReset) {
  // The words 0 and 2 before the dialog opens, the radio buttons they should select, and the same
  // words after OK.
  struct Case {
    WORD word0, word2;
    int b2, b3;          // the radio buttons selected
    WORD word0After, word2After;
  };
  // In word 0, bits 13 to 15 are rebuilt as 1 and bit 12 is kept: 0xC11D becomes 0x211D, but
  // 0x111D becomes 0x311D. In word 2, 0x0030 holds B2 0 and B3 3; both are saved as 2, which gives
  // 2 * 4 + 2 * 16 = 40, or 0x0028.
  const Case cases[] = {
      {0x011D, 0x0015, IDC_CFG_B2_12, IDC_CFG_B3_12, 0x211D, 0x0015},  // B1, B2 1-2, B3 1-2
      {0x111D, 0x002A, IDC_CFG_B2_23, IDC_CFG_B3_23, 0x311D, 0x002A},  // B4, both 2-3; bit 12 kept
      {0xC11D, 0x0030, IDC_CFG_B2_23, IDC_CFG_B3_23, 0x211D, 0x0028},  // B2 0 and B3 3: saved as 2
      {0x011D, 0x003C, IDC_CFG_B2_23, IDC_CFG_B3_23, 0x211D, 0x0028},  // B2 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word2);
    NextCase();
    char words[200];
    // Words 7, 20 and 31 get values so that the check for 0 after OK shows that they were really
    // cleared. Words 5 and 6 have no control and must still come through unchanged.
    std::snprintf(words, sizeof words, R"("0": %u, "1": 1, "2": %u, "3": "0x4000", "4": "0x8000", "5": "0x80FF",
        "6": "0x0102", "7": 7, "20": 20, "31": 31)", c.word0, c.word2);
    HWND main = Open(BenchWith(words));
    ASSERT_NE(main, nullptr);
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
    ASSERT_NE(config, nullptr);
    // The low byte of word 0 is 0x1D, shown in decimal as 29.
    EXPECT_EQ(Item(config, IDC_CFG_TYPE), "29");
    EXPECT_EQ(Item(config, IDC_CFG_REVISION), "A");
    EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(config, IDC_CFG_RESET_INIT)), BST_CHECKED);
    EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(config, IDC_CFG_B1)), c.word2 & 1 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(config, IDC_CFG_B4)), c.word2 & 2 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(config, c.b2)), BST_CHECKED);
    EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(config, c.b3)), BST_CHECKED);
    EXPECT_EQ(Item(config, kConfigValue[0]), "5.000");
    EXPECT_EQ(Item(config, kConfigValue[1]), "-10.000");
    EXPECT_EQ(Position(config, kSlider[1]), -32768);
    Accept(config);
    const std::vector<WORD> after = ModuleWords();
    EXPECT_EQ(after[0], c.word0After);
    // Word 1 is zeroed during encoding as well, so the 1 shows that the reset check box was
    // written back.
    EXPECT_EQ(after[1], 1);
    EXPECT_EQ(after[2], c.word2After);
    // 0x4000 and 0x8000 are the counts 16384 and -32768, which pass through the sliders without
    // loss.
    EXPECT_EQ(std::vector<WORD>(after.begin() + 3, after.begin() + 7), (std::vector<WORD>{0x4000, 0x8000, 0x80FF, 0x0102}));
    for (int w = 7; w < 32; ++w) EXPECT_EQ(after[size_t(w)], 0) << w;
  }
}

TEST_F(V29, JumperClicksTellToChangeThemAndValuesFollowSliderFieldAndFormat) {
  HWND main = Open(BenchWith(R"("2": 5)"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  // The starting word 5 means B1 on and B2 at 1-2, while B3 0 already shows as 2-3. The click on
  // B3 thus changes nothing and must bring the hint all the same.
  for (int id : {IDC_CFG_B1, IDC_CFG_B2_23, IDC_CFG_B3_23, IDC_CFG_B4}) {
    Click(config, id);
    const std::vector<krt::testing::Box> hint = NewBoxes();
    // ASSERT and not EXPECT, because the next lines index into the list.
    ASSERT_EQ(hint.size(), 1u) << id;
    EXPECT_EQ(hint[0].text, "You have to change the jumper configuration!");
    EXPECT_EQ(hint[0].caption, "");
    EXPECT_EQ(hint[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  }
  // A typed value moves the slider; leaving the field rewrites it from the slider.
  Enter(config, kConfigValue[0], "12");
  // 12 V would be 39321.6 counts and is limited to 32767. The field keeps the typed text until the
  // focus leaves it.
  EXPECT_EQ(Position(config, kSlider[0]), 32767);
  ::SetFocus(UiDriver::Control(config, kConfigValue[1]));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(config, kConfigValue[0]), "10.000");
  // A new format changes only how the count is written; the slider stays where it is.
  Choose(config, kFormat[0], "Hex");
  EXPECT_EQ(Item(config, kConfigValue[0]), "7FFF");
  Enter(config, kConfigValue[1], "-1");  // volts, as the list shows
  EXPECT_EQ(Position(config, kSlider[1]), -3277);
  PressIn(config, kSlider[1], VK_RIGHT);
  // The step to the right makes the count -3276, or -0.9998 V, which reads the same as -3277 did.
  EXPECT_EQ(Item(config, kConfigValue[1]), "-1.000");
  Accept(config);
  const std::vector<WORD> words = ModuleWords();
  EXPECT_EQ(words[2], 0x002A);  // B1 off, B4 on, B2 and B3 2-3, as clicked
  EXPECT_EQ(words[3], 0x7FFF);
  // Saving from the text -1.000 would give -3277, so -3276 shows that the slider's count is what
  // gets saved.
  EXPECT_EQ(words[4], WORD(-3276));
}

TEST_F(V29, ValueFilesCarryTheImageUnderItsKey) {
  HWND main = Open(BenchWith(R"("3": "0x1234")"));
  ASSERT_NE(main, nullptr);
  krt::testing::FileDialogResponder files;
  std::filesystem::create_directories(home() + "/values");
  const std::string values = w32::HostToWindows(home() + "/values");
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  // The answer is set up before the click, since the file dialog is modal and the click returns
  // only after it has closed.
  files.Answer(values + "\\v29.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 3: V-29 Configuration from \"" + values + "\\v29.krt");
  const std::string saved = krt::testing::ReadHostFile(home() + "/values/v29.krt");
  EXPECT_NE(saved.find("[001D]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W03=1234"), std::string::npos) << saved;
  Click(config, IDCANCEL);
  // The module's word is changed after saving, so that 0x1234 can afterwards come only from the
  // file. The position 0 below first shows that the reopened dialog has read the module again.
  SetModuleWord(3, 0);
  config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Position(config, kSlider[0]), 0);
  files.Answer(values + "\\v29.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(Position(config, kSlider[0]), 0x1234);
  EXPECT_EQ(ModuleWords()[3], 0);  // the module only through OK
  Accept(config);
  EXPECT_EQ(ModuleWords()[3], 0x1234);
  // One question for the whole test: saving, cancelling and loading bring up no box of their own.
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Do you want to transfer this configuration into module EEPROM?"});
}

// ---------------------------------------------------------------- output dialog

TEST_F(V29, TheOutputDialogReadsNoEepromAndWritesWhatTheUserSet) {
  HWND main = Open(BenchWith(""));
  ASSERT_NE(main, nullptr);
  // An EEPROM read would fail and be told; the output button makes none.
  B().Inject({.call = "qv8_read_eeprom_copy", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(NewBoxes().empty());
  // One channel for each output, opened before the dialog appears.
  EXPECT_EQ(OpenChannelCount(kSlot), 2);
  EXPECT_TRUE(Held().empty());  // opening writes nothing

  // A slider at one count writes that count, though its text reads as 0.
  PressIn(output, kSlider[0], VK_RIGHT);
  EXPECT_EQ(Item(output, kOutputValue[0]), "0.000");
  EXPECT_EQ(Position(output, kSlider[0]), 1);
  // Channel 1 was not touched but is written too, with its slider's 0.
  EXPECT_EQ(Held(), (std::map<uint16_t, int32_t>{{0, 1}, {1, 0}}));
  // A number beyond 16 bits in Dec is limited, not wrapped; only leaving the field writes.
  Choose(output, kFormat[1], "Dec");
  Enter(output, kOutputValue[1], "40000");
  // Typing moves the slider at once, while the module still holds the old count until the value is
  // entered with Return.
  EXPECT_EQ(Position(output, kSlider[1]), 32767);
  EXPECT_EQ(Held().at(1), 0);
  PressIn(output, kOutputValue[1], VK_RETURN);
  EXPECT_EQ(Held(), (std::map<uint16_t, int32_t>{{0, 1}, {1, 32767}}));
  EXPECT_EQ(Item(output, kOutputValue[1]), "32767");

  // A driver error writing closes the dialog.
  B().Inject({.call = "mdd8_write_channel_short", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  PressIn(output, kSlider[0], VK_RIGHT);
  const std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kError);
  // Closing on the error must also give back both channels, or they would stay open without a
  // dialog that owns them.
  EXPECT_EQ(Window(kOutput), nullptr);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);

  // The EEPROM fault was armed: the configuration's read meets it.
  EXPECT_EQ(OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig), nullptr);
  // The fault injected at the start is met only now, which shows that nothing before this called
  // qv8_read_eeprom_copy.
  EXPECT_EQ(NewBoxes().size(), 1u);
}

TEST_F(V29, ClosingTheMainDialogClosesAnOpenChildFirst) {
  // Both children are tried because they differ in what they hold: the output dialog has two
  // channels open, which must be closed as well when the main dialog goes.
  for (int button : {IDC_MAIN_OUTPUT, IDC_MAIN_CONFIGURATION}) {
    SCOPED_TRACE(button);
    NextCase();
    HWND main = Open(BenchWith(""));
    ASSERT_NE(main, nullptr);
    HWND child = OpenChild(main, button, button == IDC_MAIN_OUTPUT ? kOutput : kConfig);
    ASSERT_NE(child, nullptr);
    Click(main, IDC_MAIN_EXIT);
    EXPECT_FALSE(::IsWindow(child));
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    EXPECT_TRUE(NewBoxes().empty());
  }
}

}  // namespace
