// A_V24 as KRT32 opens it for the V-24 in a slot of a bench QVX-8: the configuration dialog
// over the module's EEPROM words, the input dialog sampling and reading the eight inputs
// and driving AOUT-0, and the two calibrations against what the bench's inputs and output
// do; the conversions and the arithmetic on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "testing/ui_driver.h"
#include "v24_ids.h"
#include "v24_image.h"
#include "win32/module.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v24;

const w32::LazyProc<decltype(::qv8_write_eeprom_direct)> WriteDirect("qvxw32.dll", "qv8_write_eeprom_direct");

const std::string kSuccess =
    "The calibration was successful!\r\nPlease press the 'FINISH' button to write values into module EEPROM!";
const std::string kOutOfRange = "Error!\r\nThe calibration factors are out of range!";

std::string InStep(int n) { return "V-24 Calibration - Step " + std::to_string(n) + " of 5"; }
std::string OutStep(int n) { return "V-24 Calibration - Step " + std::to_string(n) + " of 6"; }

// A QVX-8 (board 0) with a V-24 (revision A) in slot 2; `words` sets its EEPROM words,
// `more` adds keys to the module.
std::string BenchWith(const std::string& words, const std::string& more = "") {
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 2, "kind": "V-24", "version": 1,
      "eeprom": {"words": {)" + words + "}}" + (more.empty() ? "" : ", " + more) + "}]}]}";
}
// Microvolts for which an ideal converter gives `counts`.
int32_t Micro(double counts) { return int32_t(std::lround(counts / 409.6 * 1e6)); }

class V24 : public QvxPluginTest {
 protected:
  std::string Caption(const std::string& tail) const { return "Tile-Bay " + std::to_string(slot_) + ": " + tail; }
  HWND Open(const std::string& json) {
    StartBoard0(json);
    HWND main = DoubleClickSlot("Slot 2: V-24 (Rev. A)", Caption("V-24 Assistant"));
    MarkBoxes();
    return main;
  }
  HWND OpenChild(HWND main, int button) {
    return QvxPluginTest::OpenChild(main, button,
                                    Caption(button == IDC_MAIN_INPUT ? "V-24 Input" : "V-24 Configuration from EEPROM"));
  }
  bench::Module Module() { return ModuleAt(board_, slot_); }
  std::vector<WORD> ModuleWords() { return EepromWords(board_, slot_); }
  void SetSignal(int input, int32_t micro) {
    B().Change(uint16_t(board_), [&](bench::Board& b) {
      b.ModuleAt(uint16_t(slot_), 0)->signals[uint16_t(input)] = micro;
      return bench::Code(0);
    });
  }
  // The inputs as the dialog shows them, in volts.
  std::vector<double> Inputs(HWND io) {
    std::vector<double> v;
    for (int id : kInputValue) v.push_back(std::atof(Item(io, id).c_str()));
    return v;
  }
  void TriggerAndRead(HWND io) {
    Click(io, IDC_IN_TRIGGER);
    Click(io, IDC_IN_READ);
  }
  // What an instrument at AOUT-0 reads, in volts.
  std::string Meter() {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", Module().outputs.at(0) / 1e6);
    return text;
  }

  // ---- the calibrations: the kind chosen in the selection dialog, then the wizard
  void RunCalibration(HWND config, int kind, const std::function<void(HWND sheet)>& steps) {
    bool selected = false;
    ui.WhenShown(Caption("V-24 Calibration"), [&](HWND select) {
      selected = true;
      Click(select, kind);
    });
    QvxPluginTest::RunWizard(config, IDC_CFG_CALIBRATION, kind == IDC_SEL_AIN ? InStep(1) : OutStep(1), steps);
    EXPECT_TRUE(selected);
  }
  // The input wizard to its last page: the input, then per reference its signal and text.
  void CalibrateInput(HWND sheet, int input, int32_t signal1, const std::string& ref1, int32_t signal2,
                      const std::string& ref2) {
    Next(sheet);
    Choose(Page(sheet), IDC_CAL_INPUT, "AIN-" + std::to_string(input));
    Next(sheet);
    SetSignal(input, signal1);
    Value(sheet, IDC_CAL_REFERENCE1, ref1);
    SetSignal(input, signal2);
    Value(sheet, IDC_CAL_REFERENCE2, ref2);
  }

  int board_ = 0, slot_ = 2;
};

// ---------------------------------------------------------------- the default bench

TEST_F(V24, TheDefaultBenchsV24SamplesItsSignalsAndSetsTheRunningModule) {
  board_ = 11;
  slot_ = 1;
  ASSERT_TRUE(Start("/b:11"));
  UiDriver::RunUntilIdle();
  HWND main = DoubleClickSlot("Slot 1: V-24 (Rev. A)", Caption("V-24 Assistant"));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-24");
  EXPECT_EQ(Item(main, IDC_MAIN_DESCRIPTION).rfind("- 8 analog inputs, can be sampled simultaneously\r\n", 0), 0u);
  MarkBoxes();
  HWND io = OpenChild(main, IDC_MAIN_INPUT);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(Selected(io, IDC_IN_MODE), "Mode 0 (Software / Ext. an.)");
  EXPECT_EQ(Selected(io, IDC_IN_INTERRUPT), "IRQ-B");
  EXPECT_EQ(Selected(io, IDC_IN_CORRECTION), "On");
  EXPECT_EQ(Selected(io, kInputFormat[3]), "V");
  // The corrections in the EEPROM calibrate the converter's error: the signals show.
  TriggerAndRead(io);
  const std::vector<double> signals = {1.0, -2.0, 3.5, 0.25, -4.5, 2.0, -0.5, 4.0};
  std::vector<double> shown = Inputs(io);
  for (int n = 0; n < kInputs; ++n) EXPECT_NEAR(shown[size_t(n)], signals[size_t(n)], 0.003) << n;

  // Mode and interrupt go to the running module's CONTROL channels, not to the EEPROM.
  Choose(io, IDC_IN_MODE, "Mode 10 (Timer A pos. / Ext. an.)");
  Choose(io, IDC_IN_INTERRUPT, "IRQ-D");
  EXPECT_EQ(Module().controls, (std::map<uint16_t, uint32_t>{{1, 10}, {2, 7}}));
  EXPECT_EQ(ModuleWords()[5], 0x0500);

  // "Off" reopens both data channels uncorrected: the last sample raw, in the new format
  // once read again.
  Choose(io, IDC_IN_CORRECTION, "Off");
  const std::string volts = Item(io, kInputValue[0]);
  Choose(io, kInputFormat[0], "Dec");
  EXPECT_EQ(Item(io, kInputValue[0]), volts);  // until the next read
  Click(io, IDC_IN_READ);
  EXPECT_EQ(Item(io, kInputValue[0]), "398");  // 1 V through -2 % and -3 counts
  Choose(io, IDC_IN_CORRECTION, "On");
  Click(io, IDC_IN_READ);
  EXPECT_NEAR(std::atoi(Item(io, kInputValue[0]).c_str()), 410, 1);

  // AOUT-0 starts from its value after reset; the slider writes at once, a typed value
  // only as the field is left. Word 22 calibrates the output.
  EXPECT_EQ(Position(io, IDC_IN_AOUT_SLIDER), 0);
  EXPECT_TRUE(Module().held.empty());
  Enter(io, IDC_IN_AOUT_VALUE, "2.5");
  EXPECT_EQ(Position(io, IDC_IN_AOUT_SLIDER), 1024);
  EXPECT_TRUE(Module().held.empty());
  PressIn(io, IDC_IN_AOUT_VALUE, VK_RETURN);
  EXPECT_EQ(Module().held.at(0), 1024);
  EXPECT_NEAR(Module().outputs.at(0) / 1e6, 2.5, 0.003);
  PressIn(io, IDC_IN_AOUT_SLIDER, VK_RIGHT);
  EXPECT_EQ(Module().held.at(0), 1025);
  EXPECT_EQ(Item(io, IDC_IN_AOUT_VALUE), "2.502");
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- counts and texts

TEST_F(V24, CountsAndTextsConvertInEveryFormat) {
  using qvxmod::kDecimal, qvxmod::kHexadecimal, qvxmod::kPhysical;
  struct ToCode {
    int mode;
    const char* text;
    short count;
  };
  const ToCode toCode[] = {
      {kPhysical, "5", 2047},    {kPhysical, "-5", -2048},   {kPhysical, "1", 410},
      {kPhysical, "100", 2047},  {kPhysical, "-100", -2048}, {kHexadecimal, "7FF", 2047},
      {kHexadecimal, "FFFF", -1}, {kHexadecimal, "1000", 2047}, {kDecimal, "70000", 2047},  // not 4464
      {kDecimal, "-70000", -2048}, {kDecimal, "-2000", -2000},
      {kPhysical, "x", 0},       {kHexadecimal, "", 0},       {kDecimal, "-", 0},
      {3, "1", 0},
  };
  for (const ToCode& c : toCode)
    EXPECT_EQ(qvxmod::CodeFromText(&kScale, c.mode, c.text, false), c.count) << c.mode << " " << c.text;
  struct ToText {
    int mode;
    short count;
    const char* text;
  };
  const ToText toText[] = {
      {kPhysical, 2047, "4.998"}, {kPhysical, -2048, "-5.000"}, {kHexadecimal, -2048, "F800"},
      {kDecimal, -2048, "-2048"}, {3, 1, ""},
  };
  for (const ToText& c : toText)
    EXPECT_EQ(std::string(qvxmod::TextFromCode(&kScale, c.mode, c.count, false)), c.text) << c.mode << " " << c.count;
}

// ---------------------------------------------------------------- configuration

TEST_F(V24, TheTransferWritesWordsOneTo23FromTheDecodedFields) {
  struct Case {
    const char* word5;
    const char* mode;       // selected, "" for none
    const char* interrupt;  // selected
    const char* pick;       // a mode chosen, or null
    WORD word5After;
  };
  const Case cases[] = {
      {"0x0500", "Mode 0 (Software / Ext. an.)", "IRQ-B", nullptr, 0x0500},
      {"0x060F", "Mode 15 (Ext. an neg. / Ext. an.)", "IRQ-C", nullptr, 0x060F},
      {"0x0909", "", "", nullptr, 0x0909},  // mode 9 and interrupt 9: no entry, written back
      {"0x0909", "", "", "Mode 12 (Timer A neg. / Ext. an.)", 0x090C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word5);
    NextCase();
    HWND main = Open(BenchWith(std::string(R"("0": "0x1118", "1": 1, "2": "0x1234", "3": "0xABCD", "4": "0xF321",
        "6": "0xF800", "7": "0xFFFE", "15": 15, "21": 21, "22": "0x0102", "23": 23, "25": 25, "5": ")") +
                               c.word5 + "\""));
    ASSERT_NE(main, nullptr);
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Item(config, IDC_CFG_TYPE), "24");
    EXPECT_EQ(Item(config, IDC_CFG_REVISION), "A");
    EXPECT_EQ(Selected(config, IDC_CFG_MODE), c.mode);
    EXPECT_EQ(Selected(config, IDC_CFG_INTERRUPT), c.interrupt);
    EXPECT_EQ(Item(config, IDC_CFG_VALUE), "-5.000");
    EXPECT_EQ(Position(config, IDC_CFG_SLIDER), -2048);
    if (c.pick) Choose(config, IDC_CFG_MODE, c.pick);
    Accept(config);
    const std::vector<WORD> w = ModuleWords();
    EXPECT_EQ(w[0], 0x1118);  // never written
    EXPECT_EQ(std::vector<WORD>(w.begin() + 1, w.begin() + 8),
              (std::vector<WORD>{1, 0x1234, 0xABCD, 0x0321, c.word5After, 0xF800, 0xFFFE}));
    for (int n = 15; n <= 21; ++n) EXPECT_EQ(w[size_t(n)], 0) << n;
    EXPECT_EQ(w[22], 0x0102);
    EXPECT_EQ(w[23], 0);
    EXPECT_EQ(w[25], 25);  // beyond the words the library reads and writes
  }
}

TEST_F(V24, TheValueAfterResetFollowsSliderFieldAndFormat) {
  HWND main = Open(BenchWith(R"("6": 410)"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CFG_VALUE), "1.001");
  Enter(config, IDC_CFG_VALUE, "9");
  EXPECT_EQ(Position(config, IDC_CFG_SLIDER), 2047);
  EXPECT_EQ(Item(config, IDC_CFG_VALUE), "9");
  ::SetFocus(UiDriver::Control(config, IDC_CFG_FORMAT));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(config, IDC_CFG_VALUE), "4.998");
  Choose(config, IDC_CFG_FORMAT, "Hex");
  EXPECT_EQ(Item(config, IDC_CFG_VALUE), "7FF");
  PressIn(config, IDC_CFG_SLIDER, VK_LEFT);
  EXPECT_EQ(Item(config, IDC_CFG_VALUE), "7FE");
  Accept(config);
  EXPECT_EQ(ModuleWords()[6], 0x07FE);
}

// ---------------------------------------------------------------- the input dialog

TEST_F(V24, ReadingAutomaticallyRunsTimerOneAndExitOrCloseEndIt) {
  for (bool byClose : {false, true}) {
    SCOPED_TRACE(byClose);
    NextCase();
    HWND main = Open(BenchWith("", R"("signals": {"0": 1000000})"));
    ASSERT_NE(main, nullptr);
    HWND io = OpenChild(main, IDC_MAIN_INPUT);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(OpenChannelCount(slot_), 7);
    Click(io, IDC_IN_TRIGGER);
    Click(io, IDC_IN_AUTO);
    EXPECT_FALSE(Enabled(io, IDC_IN_READ));
    EXPECT_FALSE(Enabled(io, IDC_IN_TRIGGER));
    clock.Advance(499);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Item(io, kInputValue[0]), "");
    clock.Advance(1);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Item(io, kInputValue[0]), "1.033");  // word 7 of 0: a gain of 4224 / 4096
    // Unchecked: both buttons back, and no tick follows.
    Click(io, IDC_IN_AUTO);
    EXPECT_TRUE(Enabled(io, IDC_IN_READ));
    EXPECT_TRUE(Enabled(io, IDC_IN_TRIGGER));
    Choose(io, kInputFormat[0], "Dec");
    clock.Advance(2000);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Item(io, kInputValue[0]), "1.033");
    // Checked again: the timer is the dialog's timer 1, not the slot's.
    Click(io, IDC_IN_AUTO);
    EXPECT_FALSE(::KillTimer(io, UINT_PTR(slot_)));
    if (byClose)
      ::PostMessageA(io, WM_CLOSE, 0, 0);
    else
      Click(io, IDOK);
    UiDriver::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(io));
    EXPECT_EQ(OpenChannelCount(slot_), 0);
    clock.Advance(1000);
    UiDriver::RunUntilIdle();
    EXPECT_TRUE(NewBoxes().empty());
    // Timer 1 itself: killed by the handler, so none is left to kill on a new dialog's
    // start, and one runs once "Read automatically" is checked.
    io = OpenChild(main, IDC_MAIN_INPUT);
    ASSERT_NE(io, nullptr);
    EXPECT_FALSE(::KillTimer(io, 1));
    Click(io, IDC_IN_AUTO);
    EXPECT_TRUE(::KillTimer(io, 1));
  }
}

// ---------------------------------------------------------------- the input calibration

TEST_F(V24, TheInputExamplesGiveTheirCorrections) {
  // An ideal converter whose noise (+1 three conversions in four) a mean must truncate.
  struct Case {
    double counts1, counts2;  // the signals, as ideal counts
    const char* ref1;
    const char* ref2;
    const char* factors;  // null: the error page
    WORD word;
  };
  const Case cases[] = {
      {410, 1638, "1", "4", "Gain: -128\nOffset: 0", 0x8000},
      {400, 1591, "1", "4", "Gain: -1\nOffset: -2", 0xFFFE},
      {410, 1700, "1", "4", nullptr, 0},
      {-1589, 1588, "-4", "4", "Gain: 1\nOffset: 0", 0x0100},  // means -1588 and 1588
      {410, 1638, "1", "1", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts2);
    NextCase();
    HWND main = Open(BenchWith("", R"("analogError": {"noise": [1, 1, 1, 0]})"));
    ASSERT_NE(main, nullptr);
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION);
    ASSERT_NE(config, nullptr);
    const std::vector<WORD> before = ModuleWords();
    RunCalibration(config, IDC_SEL_AIN, [&](HWND sheet) {
      CalibrateInput(sheet, 3, Micro(c.counts1), c.ref1, Micro(c.counts2), c.ref2);
      EXPECT_EQ(UiDriver::Text(sheet), InStep(5));
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), c.factors ? kSuccess : kOutOfRange);
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), c.factors ? c.factors : "");
      EXPECT_EQ(On(sheet, ID_WIZFINISH), c.factors != nullptr);
      if (c.factors) Click(sheet, ID_WIZFINISH);
    });
    std::vector<WORD> after = ModuleWords();
    if (c.factors) {
      EXPECT_EQ(after[10], c.word);
    }
    after[10] = before[10];
    EXPECT_EQ(after, before);
    EXPECT_EQ(OpenChannelCount(slot_), 0);
  }
}

TEST_F(V24, TheInputWizardsPagesCheckMeasureAgainAndWriteTheChosenWord) {
  HWND main = Open(BenchWith(""));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION);
  ASSERT_NE(config, nullptr);
  // Cancel in the selection: no wizard, nothing touched.
  bool wizard = false;
  ui.WhenShown(OutStep(1), [&](HWND) { wizard = true; });
  ui.WhenShown(InStep(1), [&](HWND) { wizard = true; });
  ui.WhenShown(Caption("V-24 Calibration"), [&](HWND select) {
    EXPECT_EQ(Item(select, IDC_SEL_AIN), "A&IN");
    Click(select, IDCANCEL);
  });
  const std::vector<WORD> before = ModuleWords();
  Click(config, IDC_CFG_CALIBRATION);
  EXPECT_FALSE(wizard);
  EXPECT_EQ(ModuleWords(), before);
  EXPECT_TRUE(NewBoxes().empty());

  RunCalibration(config, IDC_SEL_AIN, [&](HWND sheet) {
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_INSTRUCTION).rfind("To calibrate the analog inputs from V-24", 0), 0u);
    Next(sheet);
    Next(sheet);  // nothing chosen: the page stays
    EXPECT_EQ(UiDriver::Text(sheet), InStep(2));
    Choose(Page(sheet), IDC_CAL_INPUT, "AIN-7");
    Next(sheet);
    EXPECT_EQ(OpenChannelCount(slot_), 1);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_PROMPT), "Please apply the first reference signal to AIN-7.");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_UNIT), "V (-5 ... 5 V)");
    Value(sheet, IDC_CAL_REFERENCE1, "6");  // outside -5 to 5
    EXPECT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(UiDriver::Text(sheet), InStep(3));
    Value(sheet, IDC_CAL_REFERENCE1, "1V");
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Please enter a number."});
    SetSignal(7, 1000000);
    Value(sheet, IDC_CAL_REFERENCE1, "1");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_PROMPT), "Please apply the second reference signal to AIN-7.");
    Value(sheet, IDC_CAL_REFERENCE2, "40");  // not checked; 16384 counts
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kOutOfRange);
    // Back and on again: measured again, computed again.
    Back(sheet);
    SetSignal(7, 4000000);
    Value(sheet, IDC_CAL_REFERENCE2, "4");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), "Gain: -128\nOffset: 0");
    Click(sheet, ID_WIZFINISH);
  });
  std::vector<WORD> after = ModuleWords();
  EXPECT_EQ(after[14], 0x8000);
  after[14] = before[14];
  EXPECT_EQ(after, before);
  EXPECT_EQ(OpenChannelCount(slot_), 0);
}

TEST_F(V24, ACalibratedInputReadsItsSignalAndTheWordStaysThroughOk) {
  // A converter 5 % low with an offset of +5 counts.
  HWND main = Open(BenchWith("", R"("analogError": {"gain": -0.05, "offset": 5}, "signals": {"0": -3300000})"));
  ASSERT_NE(main, nullptr);
  auto read = [&] {  // AIN-0 in counts through the input dialog
    HWND io = OpenChild(main, IDC_MAIN_INPUT);
    EXPECT_NE(io, nullptr);
    Choose(io, kInputFormat[0], "Dec");
    TriggerAndRead(io);
    const int counts = std::atoi(Item(io, kInputValue[0]).c_str());
    Click(io, IDOK);
    return counts;
  };
  const int ideal = int(std::lround(-3.3 * 409.6));
  EXPECT_GT(std::abs(read() - ideal), 5);  // uncalibrated: word 7 is 0

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION);
  ASSERT_NE(config, nullptr);
  RunCalibration(config, IDC_SEL_AIN, [&](HWND sheet) {
    CalibrateInput(sheet, 0, -4000000, "-4", 4000000, "4");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kSuccess);
    Click(sheet, ID_WIZFINISH);
  });
  const WORD word = ModuleWords()[7];
  EXPECT_NE(word, 0);
  ASSERT_EQ(WriteDirect(WORD(slot_), 7, 0), 0);  // the module forgets it
  Accept(config);  // the decoded correction is the new one
  EXPECT_EQ(ModuleWords()[7], word);
  SetSignal(0, -3300000);
  EXPECT_NEAR(read(), ideal, 1);
}

// ---------------------------------------------------------------- the output calibration

TEST_F(V24, TheOutputWizardDrivesItsPointsAndACalibratedOutputItsCodes) {
  // A converter 2 % low with an offset of -3 counts.
  HWND main = Open(BenchWith("", R"("analogError": {"gain": -0.02, "offset": -3})"));
  ASSERT_NE(main, nullptr);
  auto drive = [&](const std::string& volts) {  // AOUT-0 through the input dialog: its counts
    HWND io = OpenChild(main, IDC_MAIN_INPUT);
    EXPECT_NE(io, nullptr);
    Enter(io, IDC_IN_AOUT_VALUE, volts);
    PressIn(io, IDC_IN_AOUT_VALUE, VK_RETURN);
    Click(io, IDOK);
    return Module().outputs.at(0) / 1e6 * 409.6;
  };
  EXPECT_GT(std::fabs(drive("4") - 1638), 5.0);

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION);
  ASSERT_NE(config, nullptr);
  RunCalibration(config, IDC_SEL_AOUT, [&](HWND sheet) {
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_INSTRUCTION).rfind("To calibrate the analog output AOUT-0 from V-24", 0), 0u);
    Next(sheet);
    EXPECT_EQ(OpenChannelCount(slot_), 1);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_PROMPT), "Please enter the first reference output signal for AOUT-0.");
    Value(sheet, IDC_CAL_REFERENCE1, "100");  // 40960 counts: limited, not wrapped
    EXPECT_EQ(Module().held.at(0), 32767);
    Back(sheet);
    Value(sheet, IDC_CAL_REFERENCE1, "-4");
    EXPECT_EQ(Module().held.at(0), -1638);
    Value(sheet, IDC_CAL_TRUE1, Meter());
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_PROMPT), "Please enter the second reference output signal for AOUT-0");
    Value(sheet, IDC_CAL_REFERENCE2, "4");
    EXPECT_EQ(Module().held.at(0), 1638);
    Value(sheet, IDC_CAL_TRUE2, Meter());
    EXPECT_EQ(UiDriver::Text(sheet), OutStep(6));
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_RESULT), kSuccess);
    Click(sheet, ID_WIZFINISH);
  });
  const std::vector<WORD> words = ModuleWords();
  EXPECT_NE(words[22], 0);
  EXPECT_EQ(words[23], 0);
  EXPECT_EQ(OpenChannelCount(slot_), 0);
  ASSERT_EQ(WriteDirect(WORD(slot_), 22, 0), 0);
  Accept(config);
  EXPECT_EQ(ModuleWords()[22], words[22]);
  EXPECT_NEAR(drive("4"), 1638, 1);
  EXPECT_NEAR(drive("-4"), -1638, 1);
}

}  // namespace
