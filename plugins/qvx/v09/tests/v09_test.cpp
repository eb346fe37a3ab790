// A_V09 as KRT32 opens it for the V-09 in a slot of a bench QVX-8: the configuration
// dialog over the module's EEPROM words, the output dialog driving the outputs and DOUT-0,
// and the calibration wizard against what the bench's outputs drive; the conversions of
// codes and texts on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "mfc/propsheet.h"
#include "qvx_plugin_test.h"
#include "testing/ui_driver.h"
#include "v09_ids.h"
#include "v09_image.h"
#include "win32/module.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v09;

// Taking the type from the declaration in qvxw32.h keeps the signature used here in step with the
// driver's own.
const w32::LazyProc<decltype(::qv8_write_eeprom_direct)> WriteDirect("qvxw32.dll", "qv8_write_eeprom_direct");

constexpr int kSlot = 2;
const std::string kNode = "Slot 2: V-09 (Rev. A)";
const std::string kMain = "Tile-Bay 2: V-09 Assistant";
const std::string kConfig = "Tile-Bay 2: V-09 Configuration from EEPROM";
const std::string kOutput = "Tile-Bay 2: V-09 Output";
const std::string kError = "Tile-Bay 2: Error V-09";
const std::string kAppTitle = "Quorva KRT32 (A_V09.DLL)";
const std::string kDescription =
    "- 4 analog outputs\r\n- 12 bits resolution\r\n- 8 output ranges possible for each channel\r\n- All channels can "
    "be set simultaneously";
const std::string kSuccess =
    "The calibration was successful!\r\nPlease press the 'FINISH' button to write values into module EEPROM!";
const std::string kOutOfRange = "Error!\r\nThe calibration factors are out of range!";

// Doubles as the check of the page reached: the sheet's caption is compared with it after Next and
// Back.
std::string Step(int n) { return "V-09 Calibration - Step " + std::to_string(n) + " of 7"; }

// A QVX-8 (board 0) with a V-09 (revision A) in slot 2; `words` sets its EEPROM words
// ("3": "0x0B0B", ...), `more` adds keys to the module.
std::string BenchWith(const std::string& words, const std::string& more = "") {
  // Both arguments are pasted in as raw JSON members, so they must carry no leading or trailing
  // comma; the comma before `more` is added only when there is something to follow it.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 2, "kind": "V-09", "version": 1,
      "eeprom": {"words": {)" + words + "}}" + (more.empty() ? "" : ", " + more) + "}]}]}";
}
// Words 3 and 4 carry the version; with word 4 left out this is a "2U". Words 6 and 7 put AOUT-0
// and AOUT-1 in -5 ... 5 V.
const std::string k2U = R"("3": "0x0B0B", "5": "0x000F", "6": "0x6044", "7": "0x6044")";
// Holds no range words: a test appends them itself, starting its text with a comma.
const std::string k4Ui = R"("2": "7", "3": "0x3F3F", "4": "0x3F3F")";

class V09 : public QvxPluginTest {
 protected:
  // KRT32 on the bench with board 0 started; the slot's main dialog opened through the tree.
  HWND Open(const std::string& json) {
    StartBoard0(json);
    HWND main = DoubleClickSlot(kNode, kMain);
    MarkBoxes();
    return main;
  }
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    Click(main, button);
    return Window(caption);
  }
  void Accept(HWND config) {
    // The answer has to be waiting before the click, because OK asks its question while the click
    // is still being handled.
    boxes.Answer(IDYES);
    Click(config, IDOK);
  }

  static bool Shown(HWND dialog, int id) { return UiDriver::Visible(UiDriver::Control(dialog, id)); }
  static int Position(HWND dialog, int id) { return UiDriver::Position(UiDriver::Control(dialog, id)); }
  // Types into a field and leaves it for `next`.
  void Enter(HWND dialog, int id, const std::string& text) {
    // Focus stays in the field afterwards. A test that wants the text reformatted has to move the
    // focus itself or press Return.
    UiDriver::Foreground(dialog);
    ui.TypeInto(UiDriver::Control(dialog, id), text);
    UiDriver::RunUntilIdle();
  }
  // Return in a value field of the output dialog writes the outputs, and so does an arrow key on a
  // slider. Running until idle lets the handlers finish before the test looks at the result.
  void PressIn(HWND dialog, int id, UINT key) {
    UiDriver::Foreground(dialog);
    ::SetFocus(UiDriver::Control(dialog, id));
    ui.Press(key);
    UiDriver::RunUntilIdle();
  }

  std::vector<WORD> ModuleWords() {
    // The words are copied out, so a vector taken before an action can be compared with one taken
    // after it.
    return B().View(0, [&](const bench::Board* b) {
      std::vector<WORD> words;
      for (uint32_t w = 0; w < 32; ++w) words.push_back(b->ModuleAt(kSlot, 0)->eeprom.Word(w));
      return words;
    });
  }
  void SetModuleWord(int word, WORD value) {  // behind the plug-in's back, module and copy
    // A failed ASSERT leaves only this helper; the test is marked as failed but runs on with the
    // word unchanged.
    ASSERT_EQ(WriteDirect(kSlot, WORD(word), value), 0);
  }
  // A snapshot of the module on board 0. It does not follow later writes, so it has to be fetched
  // again after each action.
  bench::Module Module() {
    return B().View(0, [&](const bench::Board* b) { return *b->ModuleAt(kSlot, 0); });
  }
  std::map<uint16_t, int32_t> Held() { return Module().held; }
  // What an instrument at output n reads, in the output's unit.
  std::string Meter(int n) {
    char text[32];
    // Outputs are kept in millionths, so 2500000 reads "2.500000" and no digit is lost on the way
    // into the wizard. at() throws for an output that has never been driven.
    std::snprintf(text, sizeof text, "%.6f", Module().outputs.at(uint16_t(n)) / 1e6);
    return text;
  }

  // ---- the wizard, run modally from the configuration dialog
  void RunWizard(HWND config, const std::function<void(HWND sheet)>& steps) {
    // The base's name is given because this function hides the inherited one, which takes the
    // button and the first caption as well.
    QvxPluginTest::RunWizard(config, IDC_CFG_CALIBRATION, Step(1), steps);
  }
  // Step 2's choice, then Next.
  void ChooseOutput(HWND sheet, const std::string& output) {
    // Page(sheet) is asked for again at each step, since Next and Back change the page that is
    // showing.
    Choose(Page(sheet), IDC_CAL_OUTPUT, output);
    Next(sheet);
  }
  // A value typed on steps 3 to 6, then Next.
  void Value(HWND sheet, int field, const std::string& typed) {
    ui.TypeInto(UiDriver::Control(Page(sheet), field), typed);
    UiDriver::RunUntilIdle();
    Next(sheet);
  }
};

// ---------------------------------------------------------------- the default bench

TEST_F(V09, TheDefaultBenchsV09IsATwoOutputModuleDrivenFromItsHeldCodes) {
  // Here the QVX-8 is board 1, not board 0 as in the other tests. Held(), Module() and
  // ModuleWords() read board 0, so this test goes to the bench directly.
  ASSERT_TRUE(Start("/b:1"));  // the installation's default bench, its QVX-8
  UiDriver::RunUntilIdle();
  HWND main = DoubleClickSlot(kNode, kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-09");
  EXPECT_EQ(Item(main, IDC_MAIN_DESCRIPTION), kDescription);
  EXPECT_EQ(Item(main, IDC_MAIN_OUTPUT), "Out&put");

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CFG_TYPE), "9");
  EXPECT_EQ(Item(config, IDC_CFG_REVISION), "A");
  EXPECT_EQ(Selected(config, IDC_CFG_VERSION), "2U");
  EXPECT_EQ(Items(config, IDC_CFG_RANGE + 0), (std::vector<std::string>{"0 ... 5 V", "0 ... 10 V", "-5 ... 5 V"}));
  EXPECT_EQ(Selected(config, IDC_CFG_RANGE + 0), "-5 ... 5 V");
  EXPECT_EQ(Selected(config, IDC_CFG_RANGE + 1), "-5 ... 5 V");
  EXPECT_EQ(Items(config, kFormat[0]), (std::vector<std::string>{"Dec", "Hex", "V"}));
  EXPECT_EQ(Item(config, kConfigValue[0]), "-5.000");  // reset value 0: the lowest value
  // The configuration dialog only disables the controls of outputs that the version lacks; the
  // output dialog, checked further down, hides them.
  for (int id : {IDC_CFG_RANGE + 2, IDC_CFG_RANGE + 3, kConfigValue[2], kConfigValue[3], kFormat[2], kFormat[3],
                 kSlider[2], kSlider[3]})
    EXPECT_FALSE(Enabled(config, id)) << id;
  EXPECT_TRUE(Enabled(config, kSlider[1]));
  EXPECT_FALSE(Shown(config, ComponentId(0, kDaConverter)));

  // The library's own boxes carry its title and are not task-modal.
  Click(main, IDC_MAIN_RESET_MDD);
  std::vector<krt::testing::Box> refused = NewBoxes();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].text, "Please close windows before Reset MDD.");
  EXPECT_EQ(refused[0].caption, kAppTitle);
  EXPECT_EQ(refused[0].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONEXCLAMATION));
  Click(config, IDCANCEL);

  // The outputs hold codes written before; the dialog starts from them.
  B().Change(1, [](bench::Board& b) {
    // Written straight into the bench before the dialog opens, so the slider positions below can
    // only come from what the module holds.
    b.ModuleAt(kSlot, 0)->held = {{0, 1024}, {1, -512}};
    return bench::Code(0);
  });
  HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
  ASSERT_NE(output, nullptr);
  for (int id : {kOutputValue[2], kFormat[2], kSlider[2], 1057, kOutputValue[3], kFormat[3], kSlider[3], 1058})
    EXPECT_FALSE(Shown(output, id)) << id;
  EXPECT_EQ(Position(output, kSlider[0]), 1024);
  EXPECT_EQ(Position(output, kSlider[1]), -512);
  // In -5 ... 5 V the 4096 codes span 10 V: 1024 * 10 / 4096 = 2.5 and -512 * 10 / 4096 = -1.25.
  EXPECT_EQ(Item(output, kOutputValue[0]), "2.500");
  EXPECT_EQ(Item(output, kOutputValue[1]), "-1.250");
  const bench::Module m = B().View(1, [](const bench::Board* b) { return *b->ModuleAt(kSlot, 0); });
  EXPECT_EQ(m.held, (std::map<uint16_t, int32_t>{{0, 1024}, {1, -512}}));
  EXPECT_EQ(m.outputs.size(), 2u);  // AOUT-2 and AOUT-3 never driven
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- configuration

TEST_F(V09, VersionsDecodeFromWordsTwoToFourAndEncodeAsTheirPattern) {
  HWND main = Open(BenchWith(k2U));
  ASSERT_NE(main, nullptr);
  struct Case {
    WORD w2, w3, w4;
    const char* text;
    bool four;  // AOUT-2 and AOUT-3 usable
  };
  // Word 3 describes AOUT-0 and AOUT-1, word 4 AOUT-2 and AOUT-3, one byte for each output; a word
  // 4 of 0 means two outputs. The last row pairs a "U" word with an "i" word, which matches no
  // version, yet its four outputs stay usable.
  const Case cases[] = {
      {0x0000, 0x0B0B, 0x0000, "2U", false},  {0x0000, 0x1F1F, 0x0000, "2i", false},
      {0x0007, 0x3F3F, 0x0000, "2Ui", false}, {0x0000, 0x0B0B, 0x0B0B, "4U", true},
      {0x0000, 0x1F1F, 0x1F1F, "4i", true},   {0x0007, 0x3F3F, 0x3F3F, "4Ui", true},
      {0x0000, 0x0B0B, 0x1F1F, "unknown", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetModuleWord(2, c.w2);
    SetModuleWord(3, c.w3);
    SetModuleWord(4, c.w4);
    // Nonzero markers, different in each word, so that the zeros expected after OK prove these
    // words were cleared and not merely empty from the start.
    for (int w = 19; w < 32; ++w) SetModuleWord(w, WORD(0xA500 + w));  // not the plug-in's
    const std::vector<WORD> before = ModuleWords();
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Selected(config, IDC_CFG_VERSION), c.text);
    // The list has six versions; "unknown" is added as a seventh entry only when the words match
    // none of them.
    EXPECT_EQ(Items(config, IDC_CFG_VERSION).size(), std::string(c.text) == "unknown" ? 7u : 6u);
    EXPECT_EQ(Enabled(config, IDC_CFG_RANGE + 3), c.four);
    // Bit 8 is the lowest bit of AOUT-3's byte in word 4. It is set in 0x0B, 0x1F and 0x3F alike,
    // so the box is checked for every four-output row.
    EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(config, ComponentId(3, kDaConverter))),
              c.w4 & 0x0100 ? BST_CHECKED : BST_UNCHECKED);
    Accept(config);
    const std::vector<WORD> after = ModuleWords();
    EXPECT_EQ(after[0], before[0]);
    // An unknown version has no pattern to encode, so OK stores 0 in words 2 to 4 and the mixed
    // words are lost.
    const bool known = std::string(c.text) != "unknown";
    EXPECT_EQ(after[2], known ? c.w2 : 0);
    EXPECT_EQ(after[3], known ? c.w3 : 0);
    EXPECT_EQ(after[4], known ? c.w4 : 0);
    for (int w = 19; w < 32; ++w) EXPECT_EQ(after[size_t(w)], 0) << w;
  }
}

TEST_F(V09, PicksOfVersionsAndRangesStoreTheirCodesAndNameTheJumpers) {
  // A "U" version holding a "Ui" code on AOUT-0.
  HWND main = Open(BenchWith(R"("3": "0x0B0B", "5": "0x0003", "6": "0x6214", "7": "0x6044", "10": "100")"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  // 0x6214 is not among the ranges offered for a "U" version, so the list shows no selection
  // instead of a wrong one.
  EXPECT_EQ(Selected(config, IDC_CFG_RANGE + 0), "");
  Choose(config, IDC_CFG_RANGE + 1, "0 ... 10 V");
  std::vector<krt::testing::Box> hint = NewBoxes();
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_EQ(hint[0].text, "You have to change jumper B2, B9 and B10!");
  EXPECT_EQ(hint[0].caption, "");
  EXPECT_EQ(hint[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  EXPECT_EQ(Items(config, kFormat[1]).at(2), "V");
  // Switches on the supply that is bit 2 of word 5, which is why 0x0003 is stored as 0x0007 below.
  Click(config, IDC_CFG_SUPPLY + 2);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"You have to change jumper B15!"});
  Click(config, IDC_CFG_DOUT);
  EXPECT_EQ(Item(config, IDC_CFG_DOUT), "1");
  Accept(config);
  std::vector<WORD> words = ModuleWords();
  EXPECT_EQ(words[5], 0x0007);
  EXPECT_EQ(words[6], 0x6214);  // kept, though the list showed none
  // The "U" version's code for 0 ... 10 V. The "Ui" code for the same range is 0x6214, so a
  // range's code depends on the version it is picked in.
  EXPECT_EQ(words[7], 0x6014);
  EXPECT_EQ(words[18], 1);

  // "2i": its pattern and defaults; a reset value typed before gives way to the image's.
  config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  // Typed but never accepted: picking the version next has to discard the 2 and show the stored
  // 100 again, now in mA.
  Enter(config, kConfigValue[0], "2");
  Choose(config, IDC_CFG_VERSION, "2i");
  EXPECT_EQ(Items(config, IDC_CFG_RANGE + 0), std::vector<std::string>{"20 mA"});
  EXPECT_EQ(Selected(config, IDC_CFG_RANGE + 0), "20 mA");
  EXPECT_EQ(Items(config, kFormat[0]).at(2), "mA");
  EXPECT_EQ(Item(config, kConfigValue[0]), "0.488");  // 100 of 4096 in 20 mA
  Accept(config);
  words = ModuleWords();
  // The end is exclusive, so this covers words 2 to 10. All four range words get the 20 mA code,
  // including those of the two outputs a "2i" lacks, and word 5 returns to its default 0x000F.
  EXPECT_EQ(std::vector<WORD>(words.begin() + 2, words.begin() + 11),
            (std::vector<WORD>{0x0000, 0x1F1F, 0x0000, 0x000F, 0x0089, 0x0089, 0x0089, 0x0089, 100}));
}

TEST_F(V09, CodesAndTextsConvertByRangeModeAndForm) {
  // With `offsetBinary` a code runs from 0 at the lower end of the range to 4095; without it a
  // bipolar range runs from -2048 to 2047. For a range starting at 0 both forms are 0 to 4095.
  struct ToCode {
    WORD range;
    int mode;
    const char* text;
    bool offsetBinary;
    short code;
  };
  // In -10 ... 10 V, 5 V is 5 * 4096 / 20 = 1024, plus 2048 in offset binary: 3072. 4 mA of 20 mA
  // is 819.2, cut to 819. Text that is no number reads as 0, which in offset binary is the middle
  // code 2048. Values beyond the range stop at its end codes. 0x1234 is no known range and 3 no
  // known mode.
  const ToCode toCode[] = {
      {0x6248, kPhysical, "5", true, 3072},     {0x0089, kPhysical, "4", false, 819},
      {0x6014, kPhysical, "-3", false, 0},      {0x6014, kPhysical, "12", false, 4095},
      {0x6248, kPhysical, "abc", true, 2048},   {0x6014, kPhysical, "", false, 0},
      {0x6248, kPhysical, "-12", false, -2048}, {0x6248, kHexadecimal, "FFF", true, 4095},
      {0x6248, kHexadecimal, "1000", true, 4095}, {0x6248, kHexadecimal, "7FF", false, 2047},
      {0x6248, kDecimal, "40000", false, 2047},  // read whole, not wrapped to -25536
      {0x6248, kDecimal, "40000", true, 4095},  {0x6248, kDecimal, "-99999999999", false, -2048},
      {0x6248, kDecimal, "-1000", false, -1000}, {0x6014, kDecimal, "x", false, 0},
      {0x1234, kDecimal, "77", false, 0},        {0x1234, kDecimal, "77", true, 77},
      {0x1234, kPhysical, "5", true, 0},         {0x6248, 3, "5", false, 0},
  };
  for (const ToCode& c : toCode)
    EXPECT_EQ(CodeFromText(c.range, c.mode, c.text, c.offsetBinary), c.code)
        << std::hex << c.range << " " << c.mode << " " << c.text << " " << c.offsetBinary;

  struct ToText {
    WORD range;
    int mode;
    short code;
    bool offsetBinary;
    const char* text;
  };
  // The lowest code 0 shows -10.000 in offset binary. A signed -1 prints in hexadecimal with all
  // 16 bits, FFFF, while an offset code needs three digits. An unknown range or mode gives an
  // empty text.
  const ToText toText[] = {
      {0x6248, kPhysical, 0, true, "-10.000"},  {0x6248, kPhysical, 2048, true, "0.000"},
      {0x6248, kPhysical, 3072, true, "5.000"}, {0x6248, kPhysical, 1024, false, "5.000"},
      {0x6086, kPhysical, 1, false, "0.001"},   {0x6244, kDecimal, -2048, false, "-2048"},
      {0x6244, kHexadecimal, -1, false, "FFFF"}, {0x6244, kHexadecimal, 3072, true, "C00"},
      {0x1234, kPhysical, 5, true, ""},         {0x6248, 3, 5, false, ""},
  };
  for (const ToText& c : toText)
    EXPECT_EQ(std::string(TextFromCode(c.range, c.mode, c.code, c.offsetBinary)), c.text)
        << std::hex << c.range << " " << c.mode << " " << c.code;

  // The calibration's points: 16 bits at most, whatever is typed.
  EXPECT_EQ(CalibrationCode(0x6248, 2.5f), 512);
  EXPECT_EQ(CalibrationCode(0x6248, -2.5f), -512);
  EXPECT_EQ(CalibrationCode(0x6086, 25.0f), 32767);  // 40960 would wrap to -24576
  EXPECT_EQ(CalibrationCode(0x6248, -200.0f), -32768);
  EXPECT_EQ(CalibrationCode(0x1234, 1.0f), 0);
}

TEST_F(V09, AValueIsAnOffsetBinaryCodeInTheConfigurationAndASignedOneInTheOutputDialog) {
  HWND main = Open(BenchWith(R"("2": "7", "3": "0x3F3F", "6": "0x6248", "7": "0x6248")"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  Enter(config, kConfigValue[0], "5");
  // The slider follows while the text is typed, before the field is left: 1024 for 5 V plus the
  // 2048 offset.
  EXPECT_EQ(Position(config, kSlider[0]), 3072);
  EXPECT_EQ(Item(config, kConfigValue[0]), "5");  // as typed, until the field is left
  ::SetFocus(UiDriver::Control(config, kConfigValue[1]));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(config, kConfigValue[0]), "5.000");
  Choose(config, kFormat[0], "Dec");
  EXPECT_EQ(Item(config, kConfigValue[0]), "3072");
  Accept(config);
  // Word 10 is AOUT-0's reset value, stored in the offset form. The output dialog below shows the
  // same 5 V as 3072 - 2048 = 1024.
  EXPECT_EQ(ModuleWords()[10], 3072);

  HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(Position(output, kSlider[0]), 0);  // nothing written yet
  Enter(output, kOutputValue[0], "5");
  EXPECT_EQ(Position(output, kSlider[0]), 1024);
  EXPECT_EQ(Held().at(0), 0);  // a change moves the slider only
  // Return is what sends the typed value to the module.
  PressIn(output, kOutputValue[0], VK_RETURN);
  EXPECT_EQ(Held().at(0), 1024);
  Choose(output, kFormat[0], "Dec");
  EXPECT_EQ(Item(output, kOutputValue[0]), "1024");
}

TEST_F(V09, OpeningTheConfigurationAndOkKeepsEveryResetValue) {
  // In 0 ... 2,5 V three decimals are coarser than a code: 1 shows 0.001, which reads 2.
  HWND main = Open(BenchWith(
      R"("2": "7", "3": "0x3F3F", "4": "0x3F3F", "6": "0x6086", "7": "0x6086", "8": "0x6086", "9": "0x6046",
         "10": "1", "11": "4095", "12": "2047", "13": "3")"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, kConfigValue[0]), "0.001");
  // Switching the form and moving the focus rewrite the shown text without an edit. The code must
  // survive both; reading 0.001 back would give 0.001 * 4096 / 2.5 = 1.6, rounded to 2.
  Choose(config, kFormat[1], "Hex");
  ::SetFocus(UiDriver::Control(config, kConfigValue[2]));
  ::SetFocus(UiDriver::Control(config, kConfigValue[3]));
  UiDriver::RunUntilIdle();
  Accept(config);
  const std::vector<WORD> words = ModuleWords();
  EXPECT_EQ(std::vector<WORD>(words.begin() + 10, words.begin() + 14), (std::vector<WORD>{1, 4095, 2047, 3}));
}

// ---------------------------------------------------------------- output dialog

TEST_F(V09, TheOutputDialogWritesEveryOutputOfTheVersionAndDout0) {
  // The four outputs get different ranges, AOUT-1 in mA, so a unit or scale taken from the wrong
  // channel shows up.
  HWND main = Open(BenchWith(k4Ui + R"(, "6": "0x6248", "7": "0x0089", "8": "0x6214", "9": "0x6046")"));
  ASSERT_NE(main, nullptr);
  // Codes another process left on the outputs (the bench's shared state).
  B().Change(0, [](bench::Board& b) {
    b.ModuleAt(kSlot, 0)->held = {{0, 100}, {1, 2000}, {2, 4000}, {3, -100}};
    return bench::Code(0);
  });
  HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
  ASSERT_NE(output, nullptr);
  // One channel for each of the four outputs and one for DOUT-0.
  EXPECT_EQ(OpenChannelCount(kSlot), 5);
  EXPECT_EQ(Items(output, kFormat[1]).at(2), "mA");
  EXPECT_EQ(Items(output, kFormat[2]).at(2), "V");
  EXPECT_TRUE(Shown(output, kSlider[3]));
  EXPECT_EQ(Position(output, kSlider[2]), 4000);
  EXPECT_EQ(Position(output, kSlider[3]), -100);
  EXPECT_EQ(Held(), (std::map<uint16_t, int32_t>{{0, 100}, {1, 2000}, {2, 4000}, {3, -100}}));
  B().Change(0, [](bench::Board& b) {  // marks what the next writes drive
    b.ModuleAt(kSlot, 0)->held = {};
    return bench::Code(0);
  });
  // Only AOUT-1 moves, yet all four codes reappear in the emptied map: a write sends every output,
  // the others from their slider positions. AOUT-1 then shows 2001 * 20 / 4096 = 9.771 mA.
  PressIn(output, kSlider[1], VK_RIGHT);
  EXPECT_EQ(Position(output, kSlider[1]), 2001);
  EXPECT_EQ(Item(output, kOutputValue[1]), "9.771");
  EXPECT_EQ(Held(), (std::map<uint16_t, int32_t>{{0, 100}, {1, 2001}, {2, 4000}, {3, -100}}));
  Enter(output, kOutputValue[2], "5");
  PressIn(output, kOutputValue[2], VK_RETURN);
  // 5 V in 0 ... 10 V is 5 * 4096 / 10 = 2048. Return also reformats the field, so it reads
  // "5.000" although it was not left.
  EXPECT_EQ(Held().at(2), 2048);
  EXPECT_EQ(Item(output, kOutputValue[2]), "5.000");

  Click(output, IDC_OUT_DOUT);
  EXPECT_EQ(Item(output, IDC_OUT_DOUT), "1");
  EXPECT_EQ(Module().digitalOut & 1, 1u);
  Click(output, IDC_OUT_DOUT);
  EXPECT_EQ(Module().digitalOut & 1, 0u);
  EXPECT_TRUE(NewBoxes().empty());

  // A driver error closes the dialog; its teardown resets the driver.
  B().Inject({.call = "mdd8_write_channel_short", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  PressIn(output, kSlider[0], VK_RIGHT);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kError);
  EXPECT_EQ(Window(kOutput), nullptr);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

// ---------------------------------------------------------------- the calibration wizard

TEST_F(V09, TheWizardsChoiceChannelAndPointsFollowTheSteps) {
  HWND main = Open(BenchWith(k2U));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  const std::vector<WORD> before = ModuleWords();
  // The steps run while the wizard is modal; RunWizard returns after the sheet is gone, so the
  // checks behind it see the final state.
  RunWizard(config, [&](HWND sheet) {
    // A search that may match only at position 0, so this tests how the text begins.
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_INSTRUCTION).rfind("To calibrate the V-09 you have to do:\r\n", 0), 0u);
    Next(sheet);
    Next(sheet);  // nothing chosen
    EXPECT_EQ(UiDriver::Text(sheet), Step(2));
    // AOUT-3 of a two-output module: the driver refuses, KRT1 tells, the wizard goes on.
    ChooseOutput(sheet, "AOUT-3");
    std::vector<krt::testing::Box> refused = NewBoxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].caption, kError);
    EXPECT_EQ(UiDriver::Text(sheet), Step(3));
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    Back(sheet);
    ChooseOutput(sheet, "AOUT-0");
    EXPECT_EQ(OpenChannelCount(kSlot), 1);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_PROMPT), "Please enter the first reference output signal for AOUT-0.");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RANGE_TEXT), "V (-5 ... 5 V)");
    Back(sheet);  // back to step 2 closes the channel
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    // Step 2 still has AOUT-0 selected, so Next alone opens the channel again.
    Next(sheet);
    EXPECT_EQ(OpenChannelCount(kSlot), 1);

    Value(sheet, IDC_CAL_REFERENCE1, "1,5x");
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(UiDriver::Text(sheet), Step(3));
    Value(sheet, IDC_CAL_REFERENCE1, "200");  // 81920 codes: limited, not wrapped
    EXPECT_EQ(Held().at(0), 32767);
    // The limited value had already moved the wizard to step 4, so it goes back to replace the
    // reference. -2.5 V is then -2.5 * 4096 / 10 = -1024.
    Back(sheet);
    Value(sheet, IDC_CAL_REFERENCE1, "-2.5");
    EXPECT_EQ(Held().at(0), -1024);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_PROMPT),
              "Please enter the first true value from your measuring device from AOUT-0.");
    Value(sheet, IDC_CAL_TRUE1, "-2.5");
    Value(sheet, IDC_CAL_REFERENCE2, "-2.5");  // equal references: no correction
    EXPECT_EQ(Held().at(0), -1024);
    // Both references are -2.5, so the two points give no slope to correct by. The result page
    // reports it and Finish stays off, leaving Back as the way on.
    Value(sheet, IDC_CAL_TRUE2, "2.5");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kOutOfRange);
    EXPECT_TRUE(On(sheet, ID_WIZBACK));
    EXPECT_FALSE(On(sheet, ID_WIZFINISH));
    Back(sheet);
    // Two steps back, from the result on step 7 to the second reference on step 5. The first point
    // is kept.
    Back(sheet);
    Value(sheet, IDC_CAL_REFERENCE2, "2.5");
    EXPECT_EQ(Held().at(0), 1024);
    // True values equal to both references mean there is nothing to correct, hence gain 0 and
    // offset 0.
    Value(sheet, IDC_CAL_TRUE2, "2.5");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kSuccess);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), "Gain: 0\nOffset: 0");
    EXPECT_TRUE(On(sheet, ID_WIZFINISH));
  });  // cancelled
  // Without Finish no word reaches the module, and leaving the wizard closes its channel while the
  // configuration dialog stays open.
  EXPECT_EQ(ModuleWords(), before);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_NE(Window(kConfig), nullptr);
}

TEST_F(V09, ACalibratedOutputDrivesItsCodesAndTheWordStaysThroughOk) {
  // A converter 1 % high with an offset of -4 counts.
  HWND main = Open(BenchWith(k2U, R"("analogError": {"gain": 0.01, "offset": -4})"));
  ASSERT_NE(main, nullptr);
  // Opens and closes the output dialog on each call, so every measurement goes through a fresh
  // set-up. EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
  auto drive = [&](const std::string& volts) {  // AOUT-0 through the output dialog: its counts
    HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
    EXPECT_NE(output, nullptr);
    Enter(output, kOutputValue[0], volts);
    PressIn(output, kOutputValue[0], VK_RETURN);
    Click(output, IDC_OUT_EXIT);
    // From millionths to volts, then to counts at 2048 for 5 V, so an exact 2.5 V gives 1024.
    return Module().outputs.at(0) / 1e6 * 2048 / 5;
  };
  // The raw error is about 1 % of 1024 and the offset: near -1038 instead of -1024 and near 1030
  // instead of 1024. Both exceed 5 counts, so the later check within 1 count shows a real
  // correction.
  EXPECT_GT(std::fabs(drive("-2.5") + 1024), 5.0);
  EXPECT_GT(std::fabs(drive("2.5") - 1024), 5.0);

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  const std::vector<WORD> before = ModuleWords();
  RunWizard(config, [&](HWND sheet) {
    Next(sheet);
    ChooseOutput(sheet, "AOUT-0");
    Value(sheet, IDC_CAL_REFERENCE1, "-2.5");
    // The order matters: Next on the reference page drives the output, and only then does the
    // meter read the value belonging to that reference.
    Value(sheet, IDC_CAL_TRUE1, Meter(0));
    Value(sheet, IDC_CAL_REFERENCE2, "2.5");
    Value(sheet, IDC_CAL_TRUE2, Meter(0));
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kSuccess);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), "Gain: -40\nOffset: 4");
    Click(sheet, ID_WIZFINISH);
  });
  std::vector<WORD> after = ModuleWords();
  // Gain in the high byte and offset in the low byte, each as two's complement: 256 - 40 = 216 =
  // 0xD8.
  EXPECT_EQ(after[14], 0xD804);  // gain -40, offset 4
  // Puts the old word back so that one comparison covers all the other words.
  after[14] = before[14];
  EXPECT_EQ(after, before);  // nothing else
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  // OK encodes the whole image from the dialog's settings; had these kept the correction from
  // before the wizard, word 14 would be overwritten with it.
  Accept(config);  // its decoded correction is the new one
  EXPECT_EQ(ModuleWords()[14], 0xD804);

  EXPECT_NEAR(drive("-2.5"), -1024, 1);
  EXPECT_NEAR(drive("2.5"), 1024, 1);
}

}  // namespace
