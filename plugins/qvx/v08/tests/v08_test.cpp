// A_V08 as KRT32 opens it for the V-08 in a slot of a bench QVX-8: the configuration dialog
// over the module's EEPROM words, the output dialog driving both outputs, and the
// calibration wizard against what the bench's outputs drive; the conversions and the
// calibration's arithmetic on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v08_ids.h"
#include "v08_image.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v08;

// Writes one word straight into the module, past the plug-in, so that a test can make the module's
// EEPROM differ from what the plug-in has decoded.
const w32::LazyProc<decltype(::qv8_write_eeprom_direct)> WriteDirect("qvxw32.dll", "qv8_write_eeprom_direct");

constexpr int kSlot = 2;
const std::string kNode = "Slot 2: V-08 (Rev. A)";
const std::string kMain = "Tile-Bay 2: V-08 Assistant";
const std::string kConfig = "Tile-Bay 2: V-08 Configuration from EEPROM";
const std::string kOutput = "Tile-Bay 2: V-08 Output";
const std::string kError = "Tile-Bay 2: Error V-08";
const std::string kAppTitle = "Quorva KRT32 (A_V08.DLL)";
const std::string kSuccess =
    "The calibration was successful!\r\nPlease press the 'FINISH' button to write values into module EEPROM!";
const std::string kOutOfRange = "Error!\r\nThe calibration factors are out of range!";

std::string Step(int n) { return "V-08 Calibration - Step " + std::to_string(n) + " of 7"; }

// A QVX-8 (board 0) with a V-08 (revision A) in slot 2; `words` sets its EEPROM words,
// `more` adds keys to the module.
std::string BenchWith(const std::string& words, const std::string& more = "") {
  // The words go inside the braces of the words object and the extra keys after the eeprom object,
  // so both are key and value pairs without a comma at either end.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 2, "kind": "V-08", "version": 1,
      "eeprom": {"words": {)" + words + "}}" + (more.empty() ? "" : ", " + more) + "}]}]}";
}
const std::string kRanges = R"("3": "0x2248", "4": "0x2214")";  // -10 ... 10 V, 0 ... 10 V

class V08 : public QvxPluginTest {
 protected:
  HWND Open(const std::string& json) {
    StartBoard0(json);
    HWND main = DoubleClickSlot(kNode, kMain);
    MarkBoxes();
    return main;
  }
  bench::Module Module(int board = 0) { return ModuleAt(board, kSlot); }
  std::vector<WORD> ModuleWords() { return EepromWords(0, kSlot); }
  std::map<uint16_t, int32_t> Held(int board = 0) { return Module(board).held; }
  // What an instrument at output n reads, in the output's unit.
  std::string Meter(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", Module().outputs.at(uint16_t(n)) / 1e6);
    return text;
  }
  void RunWizard(HWND config, const std::function<void(HWND sheet)>& steps) {
    QvxPluginTest::RunWizard(config, IDC_CFG_CALIBRATION, Step(1), steps);
  }
  // The whole wizard for `output` with the four values, up to its last page.
  void Calibrate(HWND sheet, const std::string& output, const std::string& ref1, const std::function<std::string()>& true1,
                 const std::string& ref2, const std::function<std::string()>& true2) {
    // The page order is fixed: start, choice of output, then reference and true value twice.
    // Value() also moves on to the following page, so no Next() stands between the calls.
    Next(sheet);
    Choose(Page(sheet), IDC_CAL_OUTPUT, output);
    Next(sheet);
    Value(sheet, IDC_CAL_REFERENCE1, ref1);
    // The true values are callables because the meter shows the right reading only once the
    // reference before it is being driven. Strings made by the caller would both hold the reading
    // from before the wizard.
    Value(sheet, IDC_CAL_TRUE1, true1());
    Value(sheet, IDC_CAL_REFERENCE2, ref2);
    Value(sheet, IDC_CAL_TRUE2, true2());
  }
};

// ---------------------------------------------------------------- the default bench

TEST_F(V08, TheDefaultBenchsV08DrivesBothOutputsFromTheirHeldCodes) {
  ASSERT_TRUE(Start("/b:11"));
  UiDriver::RunUntilIdle();
  HWND main = DoubleClickSlot(kNode, kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-08");
  EXPECT_EQ(Item(main, IDC_MAIN_OUTPUT), "Out&put");
  // The held codes are set behind the plug-in before the dialog opens, and its sliders have to
  // start from them: 1024 is 5 V and 2048 is 10 mA.
  B().Change(11, [](bench::Board& b) {
    b.ModuleAt(kSlot, 0)->held = {{0, 1024}, {1, 2048}};
    return bench::Code(0);
  });
  HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(Position(output, kOutputSlider[0]), 1024);
  EXPECT_EQ(Position(output, kOutputSlider[1]), 2048);
  EXPECT_EQ(Item(output, kOutputValue[0]), "5.000");
  EXPECT_EQ(Item(output, kOutputValue[1]), "10.000");  // mA
  EXPECT_EQ(Items(output, kFormat[1]), (std::vector<std::string>{"Dec", "Hex", "mA"}));
  EXPECT_EQ(Items(output, kFormat[0]), (std::vector<std::string>{"Dec", "Hex", "V"}));
  // The held codes are forgotten while the dialog stays open. One key on the first slider must
  // bring both back, which shows that a move writes both outputs and not just the moved one.
  B().Change(11, [](bench::Board& b) {
    b.ModuleAt(kSlot, 0)->held = {};
    return bench::Code(0);
  });
  PressIn(output, kOutputSlider[0], VK_RIGHT);
  EXPECT_EQ(Held(11), (std::map<uint16_t, int32_t>{{0, 1025}, {1, 2048}}));
  EXPECT_NEAR(Module(11).outputs.at(1), 10000000, 50000);  // 10 mA, a small error
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- conversions and arithmetic

TEST_F(V08, CodesAndTextsConvertByRangeFormatAndForm) {
  using qvxmod::kDecimal, qvxmod::kHexadecimal, qvxmod::kPhysical;
  struct ToCode {
    WORD range;
    int mode;
    const char* text;
    bool raw;
    short code;
  };
  // In the -10 ... 10 V range, raw codes put -10 V at 0 and 0 V at 2048, so 10 V would be 4096 and
  // is limited to 4095. FFFF is read as -1, which raw is raised to 0. A range outside the table
  // gives 0.
  const ToCode toCode[] = {
      {0x0089, kPhysical, "10", false, 2048},  {0x2248, kPhysical, "-10", true, 0},
      {0x2248, kPhysical, "10", true, 4095},   {0x2214, kPhysical, "-1", false, 0},
      {0x2248, kHexadecimal, "FFF", true, 4095}, {0x2248, kHexadecimal, "FFFF", true, 0},
      {0x2248, kHexadecimal, "FFFF", false, -1}, {0x2248, kDecimal, "40000", false, 2047},  // not wrapped
      {0x2248, kDecimal, "-40000", true, 0},   {0x2214, kDecimal, "x", false, 0},
      {0x1234, kPhysical, "5", false, 0},      {0x1234, kDecimal, "77", false, 0},
  };
  for (const ToCode& c : toCode)
    EXPECT_EQ(qvxmod::CodeFromText(ScaleOf(c.range), c.mode, c.text, c.raw), c.code)
        << std::hex << c.range << " " << c.mode << " " << c.text << " " << c.raw;
  struct ToText {
    WORD range;
    int mode;
    short code;
    bool raw;
    const char* text;
  };
  // Raw 4095 in -10 ... 10 V is (4095 - 2048) * 10 / 2048 = 9.9951, shown with three decimals. A
  // negative code shows as its 16 bits in hex but with its sign in decimal.
  const ToText toText[] = {
      {0x0089, kPhysical, 2048, false, "10.000"}, {0x2248, kPhysical, 2048, true, "0.000"},
      {0x2248, kPhysical, 0, true, "-10.000"},    {0x2248, kPhysical, 4095, true, "9.995"},
      {0x2244, kHexadecimal, -1, false, "FFFF"},  {0x2244, kDecimal, -2048, false, "-2048"},
      {0x1234, kPhysical, 5, true, ""},
  };
  for (const ToText& c : toText)
    EXPECT_EQ(std::string(qvxmod::TextFromCode(ScaleOf(c.range), c.mode, c.code, c.raw)), c.text)
        << std::hex << c.range << " " << c.mode << " " << c.code;
}

// The expected factors fit gain = 4096 * (ds / dm - 1) and offset = s1 * dm / ds - m1, with ds =
// s2 - s1 and dm = m2 - m1 in codes. A half is added away from zero before the range check and the
// cut to a whole number.
TEST_F(V08, TheCorrectionIsJudgedWithItsHalfAdded) {
  struct Case {
    WORD range;
    float s1, s2, m1, m2;  // in the range's unit
    bool valid;
    int gain, offset;
  };
  // In the second row 1.02 V and 4.05 V are codes 418 and 1659 against 410 and 1638, so ds is 1228
  // and dm 1241. The gain is 4096 * (1228 / 1241 - 1) = -42.9 and the offset 410 * 1241 / 1228 -
  // 418 = -3.66.
  const Case cases[] = {
      {0x2214, 1, 4, 1, 4, true, 0, 0},
      {0x2214, 1, 4, 1.02f, 4.05f, true, -43, -4},   // -42.9 and -3.66 before rounding
      {0x2248, -5, 5, -5.05f, 4.98f, true, -12, 7},
      {0x2214, 1, 4, 1, 5, false, 0, 0},             // gain about -1025
      {0x2214, 1, 1, 1, 4, false, 0, 0},             // equal references
  };
  for (const Case& c : cases) {
    const short s1 = CalibrationCode(c.range, c.s1), s2 = CalibrationCode(c.range, c.s2);
    const short m1 = CalibrationCode(c.range, c.m1), m2 = CalibrationCode(c.range, c.m2);
    const Correction r = ComputeCorrection(s1, s2, m1, m2);
    EXPECT_EQ(r.valid, c.valid) << c.m1 << " " << c.m2;
    if (r.valid) {
      EXPECT_EQ(r.gain, c.gain) << c.m1 << " " << c.m2;
      EXPECT_EQ(r.offset, c.offset) << c.m1 << " " << c.m2;
    }
  }
  EXPECT_EQ(CalibrationCode(0x2214, 1), 410);
  EXPECT_EQ(CalibrationCode(0x2214, 4), 1638);
  EXPECT_EQ(CalibrationCode(0x2086, 25), 32767);  // 40960 limited, not wrapped
  EXPECT_EQ(CalibrationCode(0x2248, -200), -32768);
  // Codes whose offsets are 126.6 (refused: 127.1) and -127.4 (accepted: -127.9, then -127).
  EXPECT_FALSE(ComputeCorrection(600, 1600, 474, 1475).valid);
  // Here ds is 1000 and dm 1001, so the offset is 600 * 1.001 - 728 = -127.4 and the gain 4096 *
  // (1000 / 1001 - 1) = -4.09.
  const Correction low = ComputeCorrection(600, 1600, 728, 1729);
  ASSERT_TRUE(low.valid);
  EXPECT_EQ(low.offset, -127);
  EXPECT_EQ(low.gain, -4);
}

// ---------------------------------------------------------------- configuration

TEST_F(V08, RangesValuesAfterResetAndTheTransferFollowTheControls) {
  // Words 2, 6, 9 and 31 carry bits that do not survive OK, and word 7 a correction that must; the
  // comparison after Accept() tells them apart.
  HWND main = Open(BenchWith(kRanges + R"(, "2": "0xFFFF", "5": 3072, "6": "0xF800", "7": "0x0102", "9": 9, "31": 31)"));
  ASSERT_NE(main, nullptr);
  krt::testing::FileDialogResponder files;
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CFG_TYPE), "8");
  EXPECT_EQ(Selected(config, kRangeList[0]), "-10 ... 10 V");
  EXPECT_EQ(Item(config, kConfigValue[0]), "5.000");  // raw 3072
  EXPECT_EQ(Item(config, kConfigValue[1]), "5.000");  // raw 2048: bits 12-15 are not the value's
  Choose(config, kRangeList[1], "0 ... 20 mA");
  std::vector<krt::testing::Box> hint = NewBoxes();
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_EQ(hint[0].text, "You have to change the jumper configuration!");
  EXPECT_EQ(hint[0].caption, "");
  EXPECT_EQ(hint[0].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONINFORMATION));
  EXPECT_EQ(Items(config, kFormat[1]).at(2), "mA");
  EXPECT_EQ(Selected(config, kFormat[1]), "mA");
  Choose(config, kRangeList[1], "0 ... 5 V");
  NewBoxes();
  EXPECT_EQ(Items(config, kFormat[1]).at(2), "V");
  Enter(config, kConfigValue[1], "2.5");
  EXPECT_EQ(Position(config, kConfigSlider[1]), 2048);
  Choose(config, kFormat[0], "Hex");
  EXPECT_EQ(Item(config, kConfigValue[0]), "C00");
  PressIn(config, kConfigSlider[0], VK_RIGHT);
  EXPECT_EQ(Item(config, kConfigValue[0]), "C01");
  Click(config, IDC_CFG_RESET_INIT);
  files.Answer(w32::HostToWindows(home() + "/v08.krt"));
  Click(config, IDC_CFG_SAVE);
  EXPECT_NE(krt::testing::ReadHostFile(home() + "/v08.krt").find("[0008]"), std::string::npos);
  Accept(config);
  const std::vector<WORD> w = ModuleWords();
  EXPECT_EQ(w[0], 0x2108);  // bits 13-15 set
  // Word 2 loses its stray bits, word 4 is the code of the range chosen last, word 5 the slider's
  // 3073 and word 6 the typed 2.5 V, half of 4096. Word 7 comes back untouched.
  EXPECT_EQ(std::vector<WORD>(w.begin() + 1, w.begin() + 9),
            (std::vector<WORD>{1, 0x3F3F, 0x2248, 0x2884, 3073, 2048, 0x0102, 0}));
  for (int n = 9; n < 32; ++n) EXPECT_EQ(w[size_t(n)], 0) << n;

  // A range outside the table selects nothing, shows no value and is written back.
  ASSERT_EQ(WriteDirect(kSlot, 3, 0x1234), 0);
  // The module was changed past the plug-in while no configuration dialog was open, so this also
  // shows that opening one reads the words anew.
  config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Selected(config, kRangeList[0]), "");
  EXPECT_EQ(Item(config, kConfigValue[0]), "");
  Accept(config);
  EXPECT_EQ(ModuleWords()[3], 0x1234);
  // ... and gives its output's slider the span 0 to 0.
  MarkBoxes();  // past the transfers' questions
  HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(Position(output, kOutputSlider[0]), 0);
  PressIn(output, kOutputSlider[0], VK_RIGHT);
  EXPECT_EQ(Position(output, kOutputSlider[0]), 0);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{});
}

// ---------------------------------------------------------------- the calibration wizard

TEST_F(V08, TheWizardsPointsAreLimitedAndAout1WritesWord8) {
  HWND main = Open(BenchWith(R"("3": "0x2248", "4": "0x2086")"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  const std::vector<WORD> before = ModuleWords();
  RunWizard(config, [&](HWND sheet) {
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_INSTRUCTION).rfind("To calibrate the V-08 you have to do:\r\n", 0), 0u);
    Next(sheet);
    Choose(Page(sheet), IDC_CAL_OUTPUT, "AOUT-1");
    Next(sheet);
    // The output's channel is open from the first reference page on and is closed again after the
    // wizard, as the last check shows.
    EXPECT_EQ(OpenChannelCount(kSlot), 1);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_PROMPT), "Please enter the first reference output signal for AOUT-1.");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_UNIT), "V (0 ... 2,5 V)");
    Value(sheet, IDC_CAL_REFERENCE1, "25");  // 40960 codes: limited, not wrapped
    EXPECT_EQ(Held().at(1), 32767);
    Back(sheet);
    Value(sheet, IDC_CAL_REFERENCE1, "0.5");
    EXPECT_EQ(Held().at(1), 819);
    Value(sheet, IDC_CAL_TRUE1, "0.5");
    Value(sheet, IDC_CAL_REFERENCE2, "2");
    EXPECT_EQ(Held().at(1), 3277);
    Value(sheet, IDC_CAL_TRUE2, "2.5");  // gain about -820
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kOutOfRange);
    EXPECT_FALSE(On(sheet, ID_WIZFINISH));
    Back(sheet);
    Value(sheet, IDC_CAL_TRUE2, "2.02");  // 3310 for 3277
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kSuccess);
    // With ds = 3277 - 819 = 2458 and dm = 3310 - 819 = 2491, the gain is 4096 * (2458 / 2491 - 1)
    // = -54.3 and the offset 819 * 2491 / 2458 - 819 = 11.0.
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), "Gain: -54\nOffset: 11");
    Click(sheet, ID_WIZFINISH);
  });
  std::vector<WORD> after = ModuleWords();
  // The gain is the high byte and the offset the low byte, both in two's complement: 0xCA is 202 -
  // 256 = -54.
  EXPECT_EQ(after[8], 0xCA0B);  // gain -54, offset 11
  after[8] = before[8];
  EXPECT_EQ(after, before);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

TEST_F(V08, ACalibratedOutputDrivesItsCodesAndTheWordStaysThroughOk) {
  // A converter 1 % high with an offset of -4 counts.
  HWND main = Open(BenchWith(kRanges, R"("analogError": {"gain": 0.01, "offset": -4})"));
  ASSERT_NE(main, nullptr);
  // The dialog is opened and closed on each call. The reading, in millionths of a volt, becomes
  // counts of 10 V / 2048, so an exact 5 V is 1024.
  auto drive = [&](const std::string& volts) {  // AOUT-0 through the output dialog: its counts
    HWND output = OpenChild(main, IDC_MAIN_OUTPUT, kOutput);
    EXPECT_NE(output, nullptr);
    Enter(output, kOutputValue[0], volts);
    PressIn(output, kOutputValue[0], VK_RETURN);
    Click(output, IDC_OUT_EXIT);
    return Module().outputs.at(0) / 1e6 * 2048 / 10;
  };
  // Uncorrected, -1024 comes out near -1038 and 1024 near 1030. Both miss by more than 5 counts,
  // so the checks after the calibration prove a real improvement.
  EXPECT_GT(std::fabs(drive("-5") + 1024), 5.0);
  EXPECT_GT(std::fabs(drive("5") - 1024), 5.0);

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfig);
  ASSERT_NE(config, nullptr);
  RunWizard(config, [&](HWND sheet) {
    Calibrate(sheet, "AOUT-0", "-5", [&] { return Meter(0); }, "5", [&] { return Meter(0); });
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kSuccess);
    // The readings round to codes -1038 and 1030, so dm is 2068 against a ds of 2048: gain 4096 *
    // (2048 / 2068 - 1) = -39.6, offset 1024 * 2068 / 2048 - 1030 = 4.
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), "Gain: -40\nOffset: 4");
    Click(sheet, ID_WIZFINISH);
  });
  EXPECT_EQ(ModuleWords()[7], 0xD804);
  // The word is cleared in the module while the configuration dialog is still open, so the value
  // found after OK can only come from what the plug-in holds.
  ASSERT_EQ(WriteDirect(kSlot, 7, 0), 0);  // the module forgets it
  Accept(config);  // the decoded correction is the new one
  EXPECT_EQ(ModuleWords()[7], 0xD804);

  EXPECT_NEAR(drive("-5"), -1024, 1);
  EXPECT_NEAR(drive("5"), 1024, 1);
}

}  // namespace
