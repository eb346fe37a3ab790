// A_V39 as KRT32 opens it for the V-39 in a slot of a bench QVX-8: the configuration
// dialog over the module's EEPROM words, the input dialog over its channels, and the
// calibration wizard against references applied at the bench's inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "mfc/propsheet.h"
#include "qvx_module/module_ids.h"
#include "qvx_plugin_test.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v39_ids.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using namespace qvxmod;
using namespace v39;
using krt::testing::UiDriver;

// Drives the plug-in through its windows on a simulated bench and checks control texts, EEPROM
// words, message boxes and open driver channels. The module is mostly described in JSON; the
// fixture then sets EEPROM words and input signals behind the plug-in while dialogs are clicked
// and typed into as a user would. Message boxes and the wizard are modal, so an answer is queued
// before the click that raises the box, and wizard steps are passed in as a callback. WriteDirect
// calls the driver's export straight from its DLL, bypassing the plug-in.
const w32::LazyProc<decltype(::qv8_write_eeprom_direct)> WriteDirect("qvxw32.dll", "qv8_write_eeprom_direct");

constexpr int kSlot = 1;
// Captions and messages are spelled out here rather than loaded from the string table, so a
// changed resource text makes a test fail.
const std::string kMain = "Slot 1: V-39 Assistant";
const std::string kConfig = "Slot 1: V-39 Configuration from EEPROM";
const std::string kInput = "Slot 1: V-39 Input";
const std::string kTransfer = "Do you want to transfer this configuration into module EEPROM?";
const std::string kError = "Slot 1: Error V-39";
const std::string kSuccess =
    "The calibration was successful!\r\nPlease press the 'FINISH' button to write the values into module EEPROM!";
const std::string kOutOfRange = "Error!\r\nThe calibration factors are out of range!";

std::string Step(int n) { return "V-39 Calibration - Step " + std::to_string(n) + " of 5"; }

// A QVX-8 (board 0) with a V-39 in slot 1; `module` adds keys to the module.
std::string BenchWith(const std::string& module = "") {
  // The module object is left open after its kind, so extra keys can be appended after a comma;
  // the tail then closes module, list, board, list and document.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39")" +
         (module.empty() ? "" : ", " + module) + "}]}]}";
}

class V39 : public QvxPluginTest {
 protected:
  // KRT32 on the bench with board 0 started; the slot's main dialog opened through the tree.
  HWND Open(const std::string& json) {
    // A module described without a revision appears as Rev. A, whereas the default bench has a
    // Rev. B, so the first test cannot use this helper.
    StartBoard0(json);
    HWND main = DoubleClickSlot("Slot 1: V-39 (Rev. A)", kMain);
    MarkBoxes();
    return main;
  }
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    Click(main, button);
    return Window(caption);
  }

  static bool Shown(HWND dialog, int id) { return UiDriver::Visible(UiDriver::Control(dialog, id)); }

  WORD ModuleWord(int word) {
    // Reads the EEPROM of the bench's module, not the plug-in's image, so it shows what was really
    // written.
    return B().View(0, [&](const bench::Board* b) { return b->ModuleAt(kSlot, 0)->eeprom.Word(uint32_t(word)); });
  }
  void SetModuleWord(int word, WORD value) {  // behind the plug-in's back, module and copy
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_EQ(WriteDirect(kSlot, WORD(word), value), 0);
  }
  void SetSignal(int input, int32_t micro) {
    B().Change(0, [&](bench::Board& b) {
      // Signals are in millionths of the input's unit: 1250000 is 1.25 V, and 10000000 behind a 20
      // mA Y-Port is 10 mA.
      b.ModuleAt(kSlot, 0)->signals[uint16_t(input)] = micro;
      return bench::Code(0);
    });
  }

  // ---- the wizard, run modally from the configuration dialog
  void RunWizard(HWND config, const std::function<void(HWND sheet)>& steps) {
    // The click that opens the sheet returns only after the sheet has closed. Checks on an open
    // page therefore belong in `steps`, and checks on what the wizard leaves behind follow the
    // call.
    QvxPluginTest::RunWizard(config, IDC_CONFIG_CALIBRATION, Step(1), steps);
  }
  // Step 2's choice, then Next.
  void Select(HWND sheet, const std::string& range, const std::string& input) {
    // The range must be chosen first, because it decides which inputs the second box offers.
    Choose(Page(sheet), IDC_CAL_RANGE, range);
    Choose(Page(sheet), IDC_CAL_INPUT, input);
    Next(sheet);
  }
  // A reference: the signal at the bench's input, the value typed, then Next.
  void Reference(HWND sheet, int input, int32_t micro, const std::string& typed) {
    // The signal has to be in place before Next, since leaving the page is what takes the
    // measurement.
    SetSignal(input, micro);
    ui.TypeInto(UiDriver::Control(Page(sheet), IDC_CAL_VALUE), typed);
    UiDriver::RunUntilIdle();
    Next(sheet);
  }
  static bool Visible(HWND sheet, int id) { return UiDriver::Visible(::GetDlgItem(sheet, id)); }

};

// ---------------------------------------------------------------- the default bench

TEST_F(V39, TheDefaultBenchsV39OpensThroughTheTree) {
  ASSERT_TRUE(Start("/b:1"));  // the installation's default bench, its QVX-8
  UiDriver::RunUntilIdle();
  HWND main = DoubleClickSlot("Slot 1: V-39 (Rev. B)", kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-39");

  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CONFIG_TYPE), "39");
  EXPECT_EQ(Item(config, IDC_CONFIG_REVISION), "B");
  EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(config, IDC_CONFIG_RESET_INIT)), BST_CHECKED);
  EXPECT_EQ(Selected(config, IDC_CFG_ADC), "MAX122A");
  EXPECT_EQ(Selected(config, IDC_CFG_AD526), "AD526A");
  EXPECT_EQ(Selected(config, IDC_CFG_LINK_A), "Standard-Mux");
  EXPECT_EQ(Selected(config, IDC_CFG_LINK_B), "Standard-Mux");
  Click(config, IDCANCEL);

  HWND input = OpenChild(main, IDC_MAIN_INOUT, kInput);
  ASSERT_NE(input, nullptr);
  Click(input, IDC_IO_READ);
  // The bench's signals on range index 15, within its converter's error (gain -0.4 %,
  // offset 1 count of 10 V / 2048).
  const double signals[] = {1.0, 2.5, -4.0, 7.5};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Selected(input, IDC_IN_RANGE + n), "-10 ... 10 V");
    const double shown = std::stod(Item(input, IDC_IN_VALUE + n));
    // At 7.5 V the tolerance is 0.004 * 7.5 + 2 * 10 / 2048 = 0.040 V: the gain error, one count
    // of offset and one count for rounding.
    EXPECT_NEAR(shown, signals[n], 0.004 * std::fabs(signals[n]) + 2 * 10.0 / 2048);
    EXPECT_NE(shown, signals[n]);  // the error shows
  }
}

// ---------------------------------------------------------------- the configuration dialog

TEST_F(V39, EepromWordsDecodeIntoTheControlsAndGoBackAsTheyWere) {
  HWND main = Open(BenchWith());
  ASSERT_NE(main, nullptr);
  struct Case {
    WORD word1, word5;
    const char *converter, *ad526, *linkA, *linkB, *amplification;
  };
  // Word 5 holds four codes of four bits: link B on top, then link A, AD526 and converter. 0x3224
  // is thus link B 3, link A 2, AD526B and MAX120B. The amplification is in bits 8 to 11 of word
  // 1, whose bit 0 is the reset check box.
  const Case cases[] = {
      {0x0000, 0x1111, "MAX122A", "AD526A", "Standard-Mux", "Standard-Mux", "1"},
      {0x0101, 0x3224, "MAX120B", "AD526B", "Mux \xB1" "35 V", "Mux \xB1" "70 V", "10"},
      {0x0200, 0x8943, "MAX120A", "AD526J", "Y-Port Type: 8x20 mA", "Y-Port Type: 4x20 mA", "100"},
      {0x0400, 0xED42, "MAX122B", "AD526J", "Y-Port Type: 8x10 V", "Y-Port Type: 8x20 V", "200"},
      {0x0800, 0xFA31, "MAX122A", "AD526C", "Y-Port Type: 8x40 V", "Y-Port Type: 8x100V", "500"},
      // Codes outside the lists: no selection (the amplification box keeps its last one).
      {0x0301, 0x0B00, "", "", "Y-Port Type: Special", "", ""},
      {0x0F00, 0x5C12, "MAX122B", "AD526A", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word5);
    SetModuleWord(1, c.word1);
    SetModuleWord(5, c.word5);
    // The two bytes of a word differ, so swapped bytes would show: word 22 becomes 0xF101, with 1
    // for range 15 in the low byte and 0xF1 for range 14 in the high byte.
    for (int w = 22; w <= 30; ++w) SetModuleWord(w, WORD(0x0101 * (w - 21)) ^ 0xF000);
    SetModuleWord(31, 0xBEEF);
    HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Selected(config, IDC_CFG_ADC), c.converter);
    EXPECT_EQ(Selected(config, IDC_CFG_AD526), c.ad526);
    EXPECT_EQ(Selected(config, IDC_CFG_LINK_A), c.linkA);
    EXPECT_EQ(Selected(config, IDC_CFG_LINK_B), c.linkB);
    EXPECT_EQ(Selected(config, IDC_CFG_AMPLIFICATION), c.amplification);
    // Settle times by range: index 15 in word 22's low byte, 14 in its high byte ...
    EXPECT_EQ(Item(config, IDC_CFG_SETTLE + 15), "1");
    EXPECT_EQ(Item(config, IDC_CFG_SETTLE + 14), std::to_string(0xF1));
    EXPECT_EQ(Item(config, IDC_CFG_SETTLE + 0), std::to_string(0x06));  // word 27's low byte
    EXPECT_EQ(Item(config, IDC_CFG_SETTLE + 5), std::to_string(0x09));  // word 30's low byte
    std::vector<WORD> before;
    // The copy is taken just before OK, so the comparison below covers what OK writes and nothing
    // earlier.
    for (int w = 0; w < 32; ++w) before.push_back(ModuleWord(w));
    boxes.Answer(IDYES);
    Click(config, IDOK);
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kTransfer});
    // This also covers the cases without a selection: a code that no entry stands for, such as
    // link A 0xC, must survive OK instead of being replaced by an empty selection's index.
    for (int w = 0; w < 32; ++w) EXPECT_EQ(ModuleWord(w), before[size_t(w)]) << "word " << w;
  }
}

TEST_F(V39, OkChangesWhatTheControlsChangedAndNothingElse) {
  std::string words;
  // Varied words make a stray write visible. Word 5 gets codes that the boxes can show, and
  // clearing bit 0 leaves the reset box unchecked at first: word 1 is 0x1356 and must become
  // 0x1357 after the click.
  for (int w = 1; w < 32; ++w) words += (w > 1 ? ", " : "") + ("\"" + std::to_string(w) + "\": " + std::to_string(w == 5 ? 0x1342 : (0x1357 * w % 0xFFFF) & ~1));
  HWND main = Open(BenchWith(R"("eeprom": {"words": {)" + words + "}}"));
  ASSERT_NE(main, nullptr);
  std::vector<WORD> before;
  for (int w = 0; w < 32; ++w) before.push_back(ModuleWord(w));

  // Only the check box: word 1 bit 0 alone.
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  Click(config, IDC_CONFIG_RESET_INIT);
  boxes.Answer(IDYES);
  Click(config, IDOK);
  for (int w = 0; w < 32; ++w) EXPECT_EQ(ModuleWord(w), w == 1 ? before[1] | 1 : before[size_t(w)]) << "word " << w;

  // A settle time typed as 300 is 255 at once; an empty one keeps its value.
  config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  // The limit acts while typing, before the field loses the focus, so the corrected text can be
  // read without leaving the field.
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_SETTLE + 15), "300");
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(config, IDC_CFG_SETTLE + 15), "255");
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_SETTLE + 14), "x7");  // digits only
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(config, IDC_CFG_SETTLE + 14), "7");
  ::SetWindowTextA(UiDriver::Control(config, IDC_CFG_SETTLE + 13), "");
  boxes.Answer(IDYES);
  Click(config, IDOK);
  // Range 14 is the high byte with 7, range 15 the low byte with 255, which makes 0x07FF.
  EXPECT_EQ(ModuleWord(22), WORD(0x0700 | 0xFF));
  // Range 13 is the low byte of word 23. Its emptied field must not be written as 0, so the whole
  // word stays as it was.
  EXPECT_EQ(ModuleWord(23), before[23]);
  // Word 1 is left out of this list because the first OK changed its bit 0 after `before` was
  // filled.
  for (int w : {0, 2, 3, 4, 6, 21, 31}) EXPECT_EQ(ModuleWord(w), before[size_t(w)]) << "word " << w;
}

TEST_F(V39, EachHardwareBoxTellsWhatMustChange) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}})"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  struct Case {
    int box;
    const char* choice;
    const char* message;
  };
  const Case cases[] = {
      {IDC_CFG_ADC, "MAX120A", "You have to change the analog converter!"},
      {IDC_CFG_AD526, "AD526C", "You have to change the AD526!"},
      {IDC_CFG_LINK_A, "Y-Port Type: 8x40 V", "You have to change the Y-Port!"},
      {IDC_CFG_LINK_B, "Mux \xB1" "70 V", "You have to change the Y-Port!"},
      {IDC_CFG_AMPLIFICATION, "200", "You have to change the configuration of LB!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Choose(config, c.box, c.choice);
    // One choice must raise exactly one box. NewBoxes returns those since the last call, so the
    // cases do not disturb each other although they share one dialog.
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  }
  EXPECT_EQ(ModuleWord(5), 0x1111);  // nothing is written before OK
  boxes.Answer(IDYES);
  Click(config, IDOK);
  // The choices of all five cases are saved together: link B 3, link A 0xA, AD526C 3 and MAX120A 3
  // make 0x3A33, and an amplification of 200 is code 4 in word 1.
  EXPECT_EQ(ModuleWord(5), 0x3A33);
  EXPECT_EQ(ModuleWord(1) & 0x0F00, 0x0400);
}

TEST_F(V39, AValueFileWithAnUnknownLinkCodeLoadsWithoutSelectionAndGoesBackUnchanged) {
  HWND main = Open(BenchWith());
  ASSERT_NE(main, nullptr);
  krt::testing::FileDialogResponder files;
  // The section name equals the plug-in's eepromKey, and word 0 below carries the same digits.
  std::string text = "; KRT1 EEPROM values\r\n[0027]\r\nCount=32\r\n";
  for (int i = 0; i < 32; ++i) {
    char line[16];
    // Link codes 7 and 6 have no entry in the link boxes, while the AD526 and converter codes of 1
    // do.
    std::snprintf(line, sizeof line, "W%02d=%04X\r\n", i, i == 0 ? 0x0027 : i == 5 ? 0x7611 : 0);
    text += line;
  }
  krt::testing::WriteHostFile(home() + "/values/odd.krt", text);
  const std::string file = w32::HostToWindows(home() + "/values/odd.krt");
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  files.Answer(file);
  Click(config, IDC_CONFIG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Slot 1: V-39 Configuration from " + file);
  EXPECT_EQ(Selected(config, IDC_CFG_LINK_A), "");
  EXPECT_EQ(Selected(config, IDC_CFG_LINK_B), "");
  // Loading fills only the dialog and its image; the module's word stays 0 until OK is confirmed.
  EXPECT_EQ(ModuleWord(5), 0);
  boxes.Answer(IDYES);
  Click(config, IDOK);
  EXPECT_EQ(ModuleWord(5), 0x7611);
}

// ---------------------------------------------------------------- the input dialog

TEST_F(V39, InputRowsFollowTheirGroupsLinkType) {
  struct Case {
    const char* name;
    WORD word5;
    int input;
    int32_t signal;  // millionths of the input's unit
    int partner;     // its partner's signal for a differential reading
    std::vector<std::string> ranges;  // the range box's items, when checked
    std::string range;                // its selection
    std::vector<std::string> modes;
    std::string value;
    bool differential, rowsHidden;    // its "Differential" box checked and greyed; rows 8 + n hidden
  };
  const std::vector<std::string> dv = {"Dec", "Hex", "V"};
  // Expected values follow from counts. 30 mA is beyond the 20 mA range and stops at 4095, so 4095
  // * 20 / 4096 = 19.995. -12 V on 20 V is -1228.8 counts, read as -1229, and -1229 * 20 / 2048 =
  // -12.002. The last two rows use the 10 V scale, where 2.5 V is 512 counts.
  const Case cases[] = {
      // Group A on the 4x20 mA Y-Port: a full-scale current (raw 4095).
      {"4x20 mA", 0x1811, 1, 30000000, 0, {"0 ... 20 mA"}, "0 ... 20 mA", {"Dec", "Hex", "mA"}, "19.995", true, true},
      {"8x20 mA", 0x1911, 9, 10000000, 0, {"0 ... 20 mA"}, "0 ... 20 mA", {"Dec", "Hex", "mA"}, "10.000", false, false},
      // Group B on the 8x100V Y-Port: raw 2047 at range index 15.
      {"8x100V", 0xF111, 12, 120000000, 0, {}, "-100 ... 100 V", dv, "99.951", false, false},
      {"8x20 V", 0xE111, 5, -12000000, 0, {}, "-20 ... 20 V", dv, "-12.002", false, false},
      // The special Y-Port shows decimal counts; only Dec and Hex.
      {"special", 0x1B11, 3, 2500000, 0, {}, "-10 ... 10 V", {"Dec", "Hex"}, "512", false, false},
      // A blank EEPROM's code 0: no range texts, physical values with the factor 1.
      {"code 0", 0x0000, 2, 2500000, 0, {}, "", {"Dec", "Hex"}, "2.500", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char word5[16];
    // JSON has no hexadecimal numbers, so the word is passed as a quoted string.
    std::snprintf(word5, sizeof word5, "\"0x%04X\"", c.word5);
    HWND main = Open(BenchWith(std::string(R"("eeprom": {"words": {"5": )") + word5 + "}}"));
    ASSERT_NE(main, nullptr);
    SetSignal(c.input, c.signal);
    HWND input = OpenChild(main, IDC_MAIN_INOUT, kInput);
    ASSERT_NE(input, nullptr);
    Click(input, IDC_IO_READ);
    // An empty `ranges` means that the items are not compared, while an empty `range` demands a
    // box without items.
    if (!c.ranges.empty()) {
      EXPECT_EQ(Items(input, IDC_IN_RANGE + c.input), c.ranges);
    }
    if (c.range.empty()) {
      EXPECT_TRUE(Items(input, IDC_IN_RANGE + c.input).empty());
    }
    EXPECT_EQ(Selected(input, IDC_IN_RANGE + c.input), c.range);
    EXPECT_EQ(Items(input, IDC_IN_MODE + c.input), c.modes);
    EXPECT_EQ(Item(input, IDC_IN_VALUE + c.input), c.value);
    // Only inputs 0 to 7 have a check box and a partner row eight further on, so the cases on
    // inputs 9 and 12 end here.
    if (c.input < 8) {
      EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(input, IDC_IN_DIFFERENTIAL + c.input)),
                c.differential ? BST_CHECKED : BST_UNCHECKED);
      EXPECT_EQ(Shown(input, IDC_IN_VALUE + c.input + 8), !c.rowsHidden);
      EXPECT_EQ(Shown(input, IDC_IN_RANGE + c.input + 8), !c.rowsHidden);
    }
    NextCase();
  }
}

TEST_F(V39, FormatValueShowsCountsAndPhysicalValues) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}})"));
  ASSERT_NE(main, nullptr);
  // 10 V would be 2048 counts, one more than the converter can give. The reading stops at 2047,
  // which is shown as 2047 * 10 / 2048 = 9.995.
  SetSignal(0, 10000000);  // raw 2047 at range index 15
  SetSignal(1, 152588);    // raw 1000 at range index 10 (0.3125 V full scale)
  SetSignal(2, -5000000);  // raw -1024
  HWND input = OpenChild(main, IDC_MAIN_INOUT, kInput);
  ASSERT_NE(input, nullptr);
  // The range decides the size of a count: 1000 * 0.3125 / 2048 is 0.1526 V, shown as 0.153 and in
  // Hex as 3E8.
  Choose(input, IDC_IN_RANGE + 1, "-312,5 ... 312,5 mV");
  Click(input, IDC_IO_READ);
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 0), "9.995");
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 1), "0.153");
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 2), "-5.000");
  Choose(input, IDC_IN_MODE + 2, "Dec");
  Choose(input, IDC_IN_MODE + 1, "Hex");
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 2), "-5.000");  // a mode change reads nothing
  Click(input, IDC_IO_READ);
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 2), "-1024");
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 1), "3E8");
  SetSignal(2, -10000000);
  Choose(input, IDC_IN_MODE + 2, "Hex");
  Click(input, IDC_IO_READ);
  // Negative counts appear as 16-bit two's complement, so the lowest one, -2048, is F800.
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 2), "F800");
  NextCase();

  // The 8x100V Y-Port at its negative end.
  main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1F11"}})"));
  ASSERT_NE(main, nullptr);
  SetSignal(1, -150000000);
  input = OpenChild(main, IDC_MAIN_INOUT, kInput);
  ASSERT_NE(input, nullptr);
  Click(input, IDC_IO_READ);
  // The negative end reaches the full value, since -2048 is a valid count, while the positive end
  // stops at 2047, or 99.951.
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 1), "-100.000");
}

TEST_F(V39, DifferentialUseHidesThePartnerAndReadsThePair) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}}, "signals": {"2": 3750000, "10": 1250000})"));
  ASSERT_NE(main, nullptr);
  HWND input = OpenChild(main, IDC_MAIN_INOUT, kInput);
  ASSERT_NE(input, nullptr);
  // Opening the dialog opens one single-ended channel per input at its selected range.
  EXPECT_EQ(OpenChannelCount(kSlot), 16);
  Click(input, IDC_IN_DIFFERENTIAL + 2);
  for (int id : {IDC_IN_LABEL, IDC_IN_VALUE, IDC_IN_MODE, IDC_IN_RANGE}) EXPECT_FALSE(Shown(input, id + 10));
  // The differential channel comes on top of the 16; the single-ended ones of inputs 2 and 10 stay
  // open for a later switch back.
  EXPECT_EQ(OpenChannelCount(kSlot), 17);
  Click(input, IDC_IO_READ);
  // The pair reads as input 2 minus input 10: 3.75 - 1.25 = 2.5 V.
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 2), "2.500");
  Click(input, IDC_IN_DIFFERENTIAL + 2);
  for (int id : {IDC_IN_LABEL, IDC_IN_VALUE, IDC_IN_MODE, IDC_IN_RANGE}) EXPECT_TRUE(Shown(input, id + 10));
  Click(input, IDC_IO_READ);
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 2), "3.750");
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 10), "1.250");
  EXPECT_EQ(OpenChannelCount(kSlot), 17);  // both channels stay open, none twice
  Click(input, IDC_IO_EXIT);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

TEST_F(V39, ARangeOnceOpenedIsReusedAndTheTeardownClosesEveryChannel) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}}, "signals": {"5": 2000000})"));
  ASSERT_NE(main, nullptr);
  HWND input = OpenChild(main, IDC_MAIN_INOUT, kInput);
  ASSERT_NE(input, nullptr);
  Choose(input, IDC_IN_RANGE + 5, "0 ... 5 V");
  Click(input, IDC_IO_READ);
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 5), "2.000");
  Choose(input, IDC_IN_RANGE + 5, "-10 ... 10 V");
  // The 17 are the 16 from opening the dialog plus input 5 at 0 ... 5 V. Returning to -10 ... 10 V
  // finds the first handle still open, and so does the next change back.
  EXPECT_EQ(OpenChannelCount(kSlot), 17);
  Choose(input, IDC_IN_RANGE + 5, "0 ... 5 V");
  EXPECT_EQ(OpenChannelCount(kSlot), 17);
  Click(input, IDC_IO_EXIT);
  EXPECT_FALSE(::IsWindow(input));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V39, InputsAreReadEvery500Milliseconds) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}}, "signals": {"0": 1250000})"));
  ASSERT_NE(main, nullptr);
  HWND input = OpenChild(main, IDC_MAIN_INOUT, kInput);
  ASSERT_NE(input, nullptr);
  Click(input, IDC_IO_AUTO);
  // While the automatic mode runs, the button for single reads is disabled.
  EXPECT_FALSE(Enabled(input, IDC_IO_READ));
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 0), "1.250");
  SetSignal(0, 5000000);
  // The test clock stops one millisecond short of the next tick, so the old value must still stand
  // although the signal has changed. The step of 1 after it proves the period of 500.
  clock.Advance(499);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 0), "1.250");
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 0), "5.000");
}

TEST_F(V39, ADriverErrorClosesTheInputDialogAndItsChannels) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}})"));
  ASSERT_NE(main, nullptr);
  struct Case {
    const char* call;
    std::function<void(HWND)> act;
  };
  const Case cases[] = {
      {"mdd8_open_channel", [](HWND) {}},
      // The choice closes the dialog at once, so it cannot be seen to take.
      {"mdd8_open_channel", [&](HWND input) { ui.ChooseInCombo(UiDriver::Control(input, IDC_IN_RANGE + 4), "0 ...10 V"); }},
      {"mdd8_read_channel_short", [&](HWND input) { Click(input, IDC_IO_READ); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The first case is recognised by its address, which works only because the loop variable is a
    // reference and not a copy.
    const bool atOpen = &c == &cases[0];
    // This fault must be set before the click, as the channels are opened while the dialog comes
    // up. The other cases set theirs afterwards, because the opening calls would otherwise use up
    // the single fault.
    if (atOpen) B().Inject({.call = c.call, .code = QVX_ERR_MDD_SERVICE, .count = 1});
    Click(main, IDC_MAIN_INOUT);
    HWND input = Window(kInput);
    if (!atOpen) {
      ASSERT_NE(input, nullptr);
      B().Inject({.call = c.call, .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
      c.act(input);
    }
    UiDriver::RunUntilIdle();
    std::vector<krt::testing::Box> shown = NewBoxes();
    // One box is expected although 16 inputs are handled: the first failure ends the work instead
    // of being reported again for the remaining inputs.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kError);
    // The dialog closes itself on a driver error, without Exit being clicked, and still has to
    // release the channels it had opened.
    EXPECT_EQ(Window(kInput), nullptr);
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    // A fault that was not used up would otherwise strike in the next case.
    B().ClearFaults();
  }
}

// ---------------------------------------------------------------- the calibration wizard

TEST_F(V39, TheInputBoxOffersWhatTheLinksAndTheRangeAllow) {
  auto names = [](std::initializer_list<int> inputs, bool diff) {
    std::vector<std::string> out;
    for (int n : inputs) out.push_back("AIN-" + std::to_string(n) + (diff ? " DIFF" : ""));
    return out;
  };
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const auto seA = names({0, 1, 2, 3, 8, 9, 10, 11}, false), seB = names({4, 5, 6, 7, 12, 13, 14, 15}, false);
  const auto diffA = names({0, 1, 2, 3}, true), diffB = names({4, 5, 6, 7}, true);
  // The expected order is all single-ended inputs first, then the differential pairs; the
  // comparison is by sequence, so the order counts too.
  const std::vector<std::string> all = join({names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false),
                                             names({0, 1, 2, 3, 4, 5, 6, 7}, true)});
  auto without = [&](std::vector<std::string> list, const std::vector<std::string>& gone) {
    std::erase_if(list, [&](const std::string& s) { return std::find(gone.begin(), gone.end(), s) != gone.end(); });
    return list;
  };
  struct Case {
    const char* word5;
    const char* range;
    std::vector<std::string> offered;
  };
  // In word 5 the top digit is group B's link and the next one group A's. 0x8911 therefore puts
  // both groups behind 20 mA Y-Ports, whose only range is 0 ... 2,5 V, so -10 ... 10 V leaves an
  // empty list.
  const Case cases[] = {
      {"0x1111", "0 ... 2,5 V", all},
      {"0x1911", "0 ... 2,5 V", without(all, diffA)},                   // 8x20 mA: single-ended only
      {"0x1911", "0 ... 625 mV", without(all, join({seA, diffA}))},    // not its range: nothing of A
      {"0x8111", "0 ... 2,5 V", without(all, join({seB}))},             // 4x20 mA: differential only
      {"0x8911", "-10 ... 10 V", without(all, join({seA, diffA, seB, diffB}))},
  };
  HWND main = Open(BenchWith());
  ASSERT_NE(main, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word5) + " " + c.range);
    // One bench serves every case: the words are decoded anew when the configuration dialog opens,
    // so the new link codes must be written before that.
    SetModuleWord(5, WORD(std::stoul(c.word5, nullptr, 16)));
    HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
    ASSERT_NE(config, nullptr);
    RunWizard(config, [&](HWND sheet) {
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT),
                "To calibrate the V-39 you have to do:\r\n- Select the range you want to calibrate\r\n- Select an "
                "analog input\r\n- Apply a first reference signal on the selected input\r\n- Apply a second reference "
                "signal on the selected input");
      EXPECT_TRUE(On(sheet, ID_WIZBACK) && On(sheet, ID_WIZNEXT));
      Next(sheet);
      EXPECT_EQ(UiDriver::Text(sheet), Step(2));
      // The range box offers all 16 ranges whatever the links are; only the input box is narrowed.
      EXPECT_EQ(Items(Page(sheet), IDC_CAL_RANGE).size(), 16u);
      Choose(Page(sheet), IDC_CAL_RANGE, c.range);
      EXPECT_EQ(Items(Page(sheet), IDC_CAL_INPUT), c.offered);
    });
    Click(config, IDCANCEL);
  }
}

TEST_F(V39, StepTwoNeedsBothChoicesAndGoingBackClosesTheChannel) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}})"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  RunWizard(config, [&](HWND sheet) {
    Next(sheet);
    Next(sheet);  // nothing chosen
    EXPECT_EQ(UiDriver::Text(sheet), Step(2));
    Choose(Page(sheet), IDC_CAL_RANGE, "-5 ... 5 V");
    Next(sheet);  // no input
    EXPECT_EQ(UiDriver::Text(sheet), Step(2));
    // The channel is opened on leaving step 2, so a refused Next must not have opened one.
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    Choose(Page(sheet), IDC_CAL_INPUT, "AIN-3 DIFF");
    Next(sheet);
    EXPECT_EQ(UiDriver::Text(sheet), Step(3));
    EXPECT_EQ(OpenChannelCount(kSlot), 1);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), "Please apply the first reference signal to AIN-3 DIFF.");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_UNIT), "V (-5 ... 5 V)");
    Back(sheet);
    EXPECT_EQ(UiDriver::Text(sheet), Step(2));
    // Going back has to close the channel, since the next choice may be another input or range;
    // otherwise the count after the second Select would be 2.
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    Select(sheet, "0 ...10 V", "AIN-12");
    EXPECT_EQ(OpenChannelCount(kSlot), 1);
    // The prompt adds SE to a single-ended input, though the box lists it as plain AIN-12.
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), "Please apply the first reference signal to AIN-12 SE.");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_UNIT), "V (0 ...10 V)");
  });
  // The steps above end on step 3 with a channel open, so this shows that leaving the wizard early
  // closes it as well.
  EXPECT_EQ(OpenChannelCount(kSlot), 0);  // closed after the wizard
  EXPECT_NE(Window(kConfig), nullptr);
}

TEST_F(V39, TheResultJudgesTheComputedFactors) {
  struct Case {
    const char* name;
    const char* range;
    int32_t signal1, signal2;        // microvolts at AIN-0
    const char *typed1, *typed2;     // the references entered
    int gain, offset;
    bool valid;
  };
  // With a and b as the references in counts and m1 and m2 as the measured means, G = 2048 * ((b -
  // a) / (m2 - m1) - 1). On a bipolar range O = a - m1 - G * (m1 + 2048) / 2048. The valid row
  // gives G = 2048 * (2048 / 2040 - 1) = 8.03 and O = -4 - 4.03 = -8.03, both cut to whole
  // numbers: 8 and -8.
  const Case cases[] = {
      // a = -2048, b = 2047, m1 = -2000, m2 = 2000: G = 48.64.
      {"gain above 31", "-10 ... 10 V", -9765625, 9765625, "-10", "9.995", 48, -49, false},
      // a = -1024, b = 1024, m1 = -1020, m2 = 1020: the word 0xF808.
      {"valid", "-10 ... 10 V", -4980469, 4980469, "-5", "5", 8, -8, true},
      // 0 ... 10 V: a = 0, b = 2308, m1 = 0, m2 = 2048: G = 260 (4 as a byte).
      {"gain of 260", "0 ...10 V", 0, 5000000, "0", "5.634765625", 260, 0, false},
      // The same signal twice: no slope.
      {"equal measurements", "-10 ... 10 V", 2000000, 2000000, "1", "3", 99, 99, false},
      // 325 V does not fit 16 bits: held at 32767, not wrapped onto 1024.
      {"reference out of range", "-10 ... 10 V", -4980469, 4980469, "-5", "325", 31875, -16004, false},
      // Negative range: O = m1 (1 + G / 2048) - a.
      {"negative range", "-5 ... 0 V", -4000000, -1000000, "-4.02", "-0.99", 19, -15, true},
  };
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}})"));
  ASSERT_NE(main, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
    ASSERT_NE(config, nullptr);
    RunWizard(config, [&](HWND sheet) {
      Next(sheet);
      Select(sheet, c.range, "AIN-0");
      Reference(sheet, 0, c.signal1, c.typed1);
      EXPECT_EQ(UiDriver::Text(sheet), Step(4));
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), "Please apply the second reference signal to AIN-0 SE.");
      Reference(sheet, 0, c.signal2, c.typed2);
      EXPECT_EQ(UiDriver::Text(sheet), Step(5));
      UiDriver::RunUntilIdle();  // the posted buttons
      // The factors are shown even when they are refused. Equal measurements would divide by zero,
      // so 99 and 99 appear instead, both outside the limits printed beside them.
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS),
                "Gain (0 ... 31): " + std::to_string(c.gain) + "\nOffset (-32 ... 31): " + std::to_string(c.offset));
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), c.valid ? kSuccess : kOutOfRange);
      EXPECT_TRUE(On(sheet, ID_WIZBACK));
      // Finish is what writes the word, so it must stay disabled for refused factors; Back remains
      // available for another try.
      EXPECT_EQ(On(sheet, ID_WIZFINISH), c.valid);
      EXPECT_FALSE(On(sheet, ID_WIZNEXT));
    });
    Click(config, IDCANCEL);
    // Words 6 to 21 are the calibration words, one for each of the 16 ranges.
    for (int w = 6; w <= 21; ++w) EXPECT_EQ(ModuleWord(w), 0) << "word " << w;  // Cancel writes nothing
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
  }
}

TEST_F(V39, AMeasurementWaitsThenTakesTheMeanOf50ReadsTruncatedTowardZero) {
  // The converter's noise adds 1 count to every fifth conversion: 0.2 on average.
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}}, "analogError": {"noise": [1, 0, 0, 0, 0]})"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  RunWizard(config, [&](HWND sheet) {
    Next(sheet);
    Select(sheet, "-10 ... 10 V", "AIN-0");
    // -100 counts read as -99.8 on average: -99, not -100.
    const int64_t before = clock.Now();
    Reference(sheet, 0, -488281, "-0.48828125");
    // The measurement waits for the signal to settle before it reads. The wait runs on the test
    // clock, so the test itself is not slowed down.
    EXPECT_GE(clock.Now() - before, 500);
    // Truncation decides the result: rounded means would be -100 and 100, and both factors would
    // come out as 0. With -99 the offset is -1 - 9.79 = -10.79, which is cut to -10.
    Reference(sheet, 0, 488281, "0.48828125");  // 100.2: 100
    // a = -100, b = 100, m1 = -99, m2 = 100: G = 2048 / 199 = 10.29, O = -1 - 10.29 * 1949 / 2048.
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), "Gain (0 ... 31): 10\nOffset (-32 ... 31): -10");
  });
}

TEST_F(V39, AReferenceThatIsNoNumberIsPromptedAndTheStepStays) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}})"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  RunWizard(config, [&](HWND sheet) {
    Next(sheet);
    Select(sheet, "-10 ... 10 V", "AIN-0");
    // The result is dropped on purpose: the call takes the boxes shown so far out of the count, so
    // the next check sees only the prompt.
    NewBoxes();
    Reference(sheet, 0, 0, "1,5x");
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(UiDriver::Text(sheet), Step(3));
  });
}

TEST_F(V39, DriverErrorsAreShownAndTheResultJudgesTheValues) {
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}})"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  RunWizard(config, [&](HWND sheet) {
    Next(sheet);
    // The channel is opened by the Next inside Select, so the fault has to be set first. Unlike
    // the input dialog, the wizard does not close on a driver error.
    B().Inject({.call = "mdd8_open_channel", .code = QVX_ERR_MDD_SERVICE, .count = 1});
    NewBoxes();
    Select(sheet, "-10 ... 10 V", "AIN-0");
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kError);
    EXPECT_EQ(UiDriver::Text(sheet), Step(3));  // on all the same
    Reference(sheet, 0, 1000000, "1");
    EXPECT_EQ(NewBoxes().size(), 1u);  // no channel: every read fails, one box
    Reference(sheet, 0, 3000000, "3");
    EXPECT_EQ(UiDriver::Text(sheet), Step(5));
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), kOutOfRange);  // two equal (failed) measurements
  });
}

TEST_F(V39, CalibrationCorrectsTheReadingsAndItsWordStaysInTheImage) {
  // A converter that reads 1 % low with 5 counts of offset.
  HWND main = Open(BenchWith(R"("eeprom": {"words": {"5": "0x1111"}}, "analogError": {"gain": -0.01, "offset": 5})"));
  ASSERT_NE(main, nullptr);
  // The dialog is opened and left again for each reading, so its channels are opened anew and a
  // changed calibration word can take effect. EXPECT is used because ASSERT cannot return from a
  // lambda that yields a value.
  auto readCounts = [&](int32_t micro) {
    SetSignal(0, micro);
    HWND input = OpenChild(main, IDC_MAIN_INOUT, kInput);
    EXPECT_NE(input, nullptr);
    Choose(input, IDC_IN_MODE + 0, "Dec");
    Click(input, IDC_IO_READ);
    const int counts = std::stoi(Item(input, IDC_IN_VALUE + 0));
    Click(input, IDC_IO_EXIT);
    return counts;
  };
  // -5 V is -1024 counts; the bench makes it -1024 * 0.99 + 5 = -1008.76, read as -1009. At +5 V
  // the same error gives 1018.76, read as 1019.
  EXPECT_EQ(readCounts(-5000000), -1009);
  EXPECT_EQ(readCounts(5000000), 1019);

  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  RunWizard(config, [&](HWND sheet) {
    Next(sheet);
    Select(sheet, "-10 ... 10 V", "AIN-0");
    Reference(sheet, 0, -5000000, "-5");
    Reference(sheet, 0, 5000000, "5");
    UiDriver::RunUntilIdle();
    // With a = -1024, b = 1024, m1 = -1009 and m2 = 1019, G = 2048 * (2048 / 2028 - 1) = 20.2 and
    // O = -15 - 20.2 * 1039 / 2048 = -25.2.
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), "Gain (0 ... 31): 20\nOffset (-32 ... 31): -25");
    Click(sheet, ID_WIZFINISH);
  });
  // The high byte is the offset in two's complement, -25 as 0xE7, and the low byte the gain, 20 as
  // 0x14. Finish writes the word at once, while the configuration dialog is still open.
  EXPECT_EQ(ModuleWord(6), 0xE714);  // offset -25, gain 20
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  // The word is in the image too: a later OK writes it again.
  SetModuleWord(6, 0);
  boxes.Answer(IDYES);
  Click(config, IDOK);
  // The module's word was cleared after Finish, so the value can only have come from the image.
  // Without the update of the image, OK would have undone the calibration.
  EXPECT_EQ(ModuleWord(6), 0xE714);

  // The corrected low end is -1009 + 20 * 1039 / 2048 - 25 = -1023.9. One count of tolerance
  // covers the truncated factors.
  EXPECT_NEAR(readCounts(-5000000), -1024, 1);
  EXPECT_NEAR(readCounts(5000000), 1024, 1);
}

}  // namespace
