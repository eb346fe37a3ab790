// A_V43 as KRT32 opens it for the V-43 in a slot of a QVX board: the configuration dialog
// over the module's EEPROM words, the input dialog reading the bench's signals in its nine
// read modes with the minimum and maximum of the supervisor levels, and the calibration
// against what the bench's converter reads; the codec, the texts and the arithmetic alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "mfc/propsheet.h"
#include "qvx_module/value_text.h"
#include "qvx_plugin_test.h"
#include "testing/ui_driver.h"
#include "v43_ids.h"
#include "v43_image.h"
#include "win32/module.h"

// QVXW32 and KRT1 after windows.h, whose definitions they share.
#include "krt1.h"
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace qvxmod;
using namespace v43;

// Runs the plug-in from the outside: a JSON text describes the board, the fixture opens dialogs by
// clicks and captions, and the results are read back as control texts, message boxes, EEPROM words
// and the number of open channels. Signals are given in microvolts, so 2500000 is 2.5 V. Message
// boxes are collected, and NewBoxes takes those that came since the last look, so a test has to
// fetch the expected ones before it checks that none appear. The first test needs no dialog and
// calls the codec and the arithmetic directly.
const w32::LazyProc<decltype(::qv8_write_eeprom_direct)> WriteDirect("qvxw32.dll", "qv8_write_eeprom_direct");

const std::string kSuccess =
    "The calibration was successful!\r\nPlease press the 'FINISH' button to write the values into module EEPROM!";
const std::string kOutOfRange = "Error!\r\nThe calibration factors are out of range!";

std::string Caption(int slot, const std::string& tail) { return "Tile-Bay " + std::to_string(slot) + ": " + tail; }
std::string Step(int n) { return "V-43 Calibration - Step " + std::to_string(n) + " of 5"; }

// A QVX-8 (board 0) with a V-43 (revision A) in slot 1 (and in slot 2 with `second`);
// `words` sets its EEPROM words, `more` adds keys to the module.
std::string BenchWith(const std::string& words, const std::string& more = "", bool second = false) {
  // Both modules get the same words and extra keys, so a test with two slots starts them alike and
  // changes one afterwards through its slot number. The keys of `more` stand beside "eeprom" in
  // the module's object, not inside it.
  auto module = [&](int slot) {
    return R"({"slot": )" + std::to_string(slot) + R"(, "kind": "V-43", "version": 1, "eeprom": {"words": {)" + words +
           "}}" + (more.empty() ? "" : ", " + more) + "}";
  };
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [)" + module(1) + (second ? ", " + module(2) : "") +
         "]}]}";
}

// Helpers around the V-43's dialogs. The board is started by Open for slot 1, so slot 2 can be
// opened only after it, and the JSON text passed for slot 2 is not used. Module returns a copy
// taken at the time of the call; a word has to be fetched again after each step that may change
// it.
class V43 : public QvxPluginTest {
 protected:
  HWND Open(const std::string& json, int slot = 1) {
    if (slot == 1) StartBoard0(json);
    HWND main = DoubleClickSlot("Slot " + std::to_string(slot) + ": V-43 (Rev. A)", Caption(slot, "V-43 Assistant"));
    MarkBoxes();
    return main;
  }
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    Click(main, button);
    return Window(caption);
  }
  void Accept(HWND config) {
    // The answer is queued before the click, because the question whether to transfer comes up
    // while the click on OK is still being handled.
    boxes.Answer(IDYES);
    Click(config, IDOK);
  }
  static bool Shown(HWND dialog, int id) { return UiDriver::Visible(UiDriver::Control(dialog, id)); }

  bench::Module Module(int slot = 1) {
    return B().View(0, [&](const bench::Board* b) { return *b->ModuleAt(uint16_t(slot), 0); });
  }
  WORD ModuleWord(int word) { return Module().eeprom.Word(uint32_t(word)); }
  // Writes past the plug-in through the driver's own call, so an open configuration dialog keeps
  // the values it has decoded. The slot is fixed at 1.
  void SetModuleWord(int word, WORD value) { ASSERT_EQ(WriteDirect(1, WORD(word), value), 0); }
  void SetSignal(int input, int32_t micro, int slot = 1) {
    B().Change(0, [&](bench::Board& b) {
      b.ModuleAt(uint16_t(slot), 0)->signals[uint16_t(input)] = micro;
      return bench::Code(0);
    });
  }

  void RunWizard(HWND config, const std::function<void(HWND sheet)>& steps) {
    // The base's function has to be named in full: this one hides it.
    QvxPluginTest::RunWizard(config, IDC_CONFIG_CALIBRATION, Step(1), steps);
  }
  void Reference(HWND sheet, int input, int32_t micro, const std::string& typed) {
    // The signal is in place before Next, so that the step is left with the voltage that belongs
    // to the typed value.
    SetSignal(input, micro);
    ui.TypeInto(UiDriver::Control(Page(sheet), IDC_CAL_VALUE), typed);
    UiDriver::RunUntilIdle();
    Next(sheet);
  }
  // The wizard through to step 5 on input n with two references.
  void Calibrate(HWND sheet, int n, int32_t micro1, const char* typed1, int32_t micro2, const char* typed2) {
    // Starts on step 1. The references are typed as text, in volts, while the signals are
    // microvolts: 1000000 goes with "1".
    Next(sheet);
    Choose(Page(sheet), IDC_CAL_INPUT, "AIN-" + std::to_string(n));
    Next(sheet);
    Reference(sheet, n, micro1, typed1);
    Reference(sheet, n, micro2, typed2);
  }
};

// ---------------------------------------------------------------- the codec and the texts

TEST_F(V43, WordsDecodeEncodeAndTheCodesShowInTheirRange) {
  WORD image[32] = {};
  // Each word carries its own number in the low byte, so a word decoded from or encoded to the
  // wrong place shows up as a wrong number, and the high byte A5 marks bits that should be
  // dropped.
  for (int w = 0; w < 32; ++w) image[w] = WORD(0xA500 + w);
  image[3] = 0xFF31;  // range 305 below stray bits
  Settings s;
  Decode(image, s);
  EXPECT_EQ(s.inputRange, 0x131);
  // Pair 7 ends the pairs: its offset is word 4 + 14 = 18, or 0x12. The settle time 3 below is
  // word 23, or 0x17.
  EXPECT_EQ(s.offset[7], short(0xA512));
  EXPECT_EQ(s.gain[0], short(0xA505));
  EXPECT_EQ(s.settleTime[3], 0xA517);
  EXPECT_EQ(s.reserved24, 0x18);
  WORD back[32] = {};
  Encode(s, back);
  // From 0xA502 the three fields of four bits keep 2, 0 and 5; the top digit A belongs to no field
  // and comes back as 0.
  EXPECT_EQ(back[2], 0x0502);
  EXPECT_EQ(back[3], 0x0131);
  for (int w = 4; w < 24; ++w) EXPECT_EQ(back[w], image[w]) << w;  // pairs 4 to 7 too
  EXPECT_EQ(back[24], 0x0018);
  for (int w = 25; w < 32; ++w) EXPECT_EQ(back[w], 0) << w;

  struct Text {
    WORD range;
    int mode;
    short code;
    const char* text;
  };
  // Volts are code / 32768 times full scale: 16384 in the 10 V range is 5.000, and 32767 is
  // 9.9997, which rounds to 10.000. An unknown range multiplies by zero, and a negative code then
  // leaves a negative zero, hence "-0.000".
  const Text texts[] = {
      {228, kPhysical, 16384, "5.000"}, {305, kPhysical, -32768, "-5.000"}, {281, kPhysical, 3277, "1.000"},
      {281, kPhysical, 32767, "10.000"}, {281, kHexadecimal, -1, "FFFF"},  {263, kDecimal, -5, "-5"},
      {99, kPhysical, 100, "0.000"},     {99, kPhysical, -100, "-0.000"},  {305, 3, 1, ""},
  };
  for (const Text& t : texts) EXPECT_EQ(std::string(TextFromCode(t.range, t.mode, t.code)), t.text) << t.code;

  // A range's full scale is one past a short: limited, not wrapped to the other sign.
  EXPECT_EQ(CalibrationCode(305, 1.0f), 6554);
  // 4 / 5 of 32768 is 26214.4, rounded down; 1 V above gives 6553.6 and rounds up to 6554.
  EXPECT_EQ(CalibrationCode(305, 4.0f), 26214);
  EXPECT_EQ(CalibrationCode(305, 5.0f), 32767);
  EXPECT_EQ(CalibrationCode(305, -5.0f), -32768);
  // 30 V in the 10 V range would be code 98304, far past 16 bits, and ends at the same limit as
  // full scale.
  EXPECT_EQ(CalibrationCode(228, 30.0f), 32767);
  EXPECT_EQ(CalibrationCode(99, 1.0f), 0);  // no range: no division by 0

  struct Calc {
    WORD range;
    short t1, t2, r1, r2;
    bool valid;
    int gain, offset;
  };
  // The first row: 19660 entered codes over 19800 read ones is 0.99293, and -0.00707 times 32768
  // gives the gain -232. The straight line's offset is 100 codes; a gain counted from the lower
  // end of a bipolar range adds 232 to it, so 332. The row for 263 starts at 0 V and needs no such
  // shift: 19660 / 19500 gives 269 and -100. Equal reads leave no slope and are invalid, and an
  // unknown range keeps the gain but has offset 0.
  const Calc calcs[] = {
      {305, 6554, 26214, 6500, 26300, true, -232, 332}, {263, 6554, 26214, 6600, 26100, true, 269, -100},
      {305, 0, 32767, 0, 32767, true, 0, 0},  // 0 V and 5 V: the range's end
      {305, 0, 32767, 10, 10, false, 0, 0},   {99, 6554, 26214, 6500, 26300, true, -232, 0},
  };
  for (const Calc& c : calcs) {
    const Correction r = ComputeCorrection(c.range, c.t1, c.t2, c.r1, c.r2);
    EXPECT_EQ(r.valid, c.valid) << c.range << " " << c.r1;
    // For an invalid result the factors are not compared; the zeros in those rows are fillers.
    if (c.valid) {
      EXPECT_EQ(std::pair(int(r.gain), int(r.offset)), std::pair(c.gain, c.offset)) << c.range;
    }
  }
}

// ---------------------------------------------------------------- configuration

TEST_F(V43, TheConfigurationStoresAsItChangesAndOkRebuildsTheWords) {
  HWND main = Open(BenchWith(R"("2": "0xF123", "3": "305", "12": "0x1111", "19": "0x2222", "20": "100",
      "24": "0xAB0C", "25": "0x5555", "31": "1")"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, Caption(1, "V-43 Configuration from EEPROM"));
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CONFIG_TYPE), "43");
  EXPECT_EQ(Selected(config, IDC_CFG_RANGE), "-5 ... 5 V");
  EXPECT_EQ(Item(config, IDC_CFG_SETTLE + 0), "100");
  EXPECT_TRUE(NewBoxes().empty());  // filling the fields exchanged nothing
  // The range's hint, and no word changed until OK with Yes.
  Choose(config, IDC_CFG_RANGE, "0 ... 10 V");
  const std::vector<krt::testing::Box> hint = NewBoxes();
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_EQ(hint[0].text, "You have to change jumper J1!");
  EXPECT_EQ(hint[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  // Choosing a range changes the dialog's own value; the module still holds 305 (-5 ... 5 V).
  EXPECT_EQ(ModuleWord(3), 305);
  // Settle times: digits only; beyond 65535 or emptied, the prompt and the value kept.
  UiDriver::Foreground(config);
  // The highest value allowed passes without a prompt; 70000 in the next field is the first kind
  // of refusal, an empty field the second.
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_SETTLE + 1), "65535");
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(NewBoxes().empty());
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_SETTLE + 2), "70000");
  UiDriver::RunUntilIdle();
  EXPECT_EQ(NewBoxTexts().back(), "Please enter an integer between 0 and 65535.");
  ::SetFocus(UiDriver::Control(config, IDC_CFG_SETTLE + 2));
  ::SendMessageA(UiDriver::Control(config, IDC_CFG_SETTLE + 2), EM_SETSEL, 0, -1);
  ui.Press(VK_BACK);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(NewBoxes().empty());
  // A valid value at the end, so that OK finds the field in order and word 22 can be told from the
  // refused entries.
  ui.TypeInto(UiDriver::Control(config, IDC_CFG_SETTLE + 2), "7");
  UiDriver::RunUntilIdle();
  Click(config, IDC_CONFIG_RESET_INIT);
  // Takes the boxes so far off the list before OK brings its own.
  NewBoxes();
  Accept(config);
  EXPECT_EQ(ModuleWord(0) & 0xE000, 0x2000);  // bits 13-15 hold 1
  EXPECT_EQ(ModuleWord(1), 1);
  // The word was 0xF123: the upper four bits belong to no field and are lost when the words are
  // rebuilt. In the same way 0xAB0C in word 24 keeps its low byte, 0x0C.
  EXPECT_EQ(ModuleWord(2), 0x0123);
  EXPECT_EQ(ModuleWord(3), 281);
  EXPECT_EQ(ModuleWord(12), 0x1111);  // pairs 4 to 7 as read
  EXPECT_EQ(ModuleWord(19), 0x2222);
  // A settle time is a full unsigned word: 65535 has to arrive as it is and not as -1.
  EXPECT_EQ(ModuleWord(21), 65535);
  EXPECT_EQ(ModuleWord(22), 7);
  EXPECT_EQ(ModuleWord(24), 0x000C);
  for (int w = 25; w < 32; ++w) EXPECT_EQ(ModuleWord(w), 0) << w;
}

// ---------------------------------------------------------------- input

TEST_F(V43, ReadModesPickTheirChannels) {
  // The converter's noise: 0 and 64 counts in turn, so that one conversion each gives AIN-0
  // and AIN-1 (the same signal) 64 counts apart and two or more give both the mean.
  HWND main = Open(BenchWith(R"("3": "305")", R"("analogError": {"noise": [0, 64]}, "signals": {"0": 2500000, "1": 2500000})"));
  ASSERT_NE(main, nullptr);
  HWND input = OpenChild(main, IDC_MAIN_INOUT, Caption(1, "V-43 Input"));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 0), "");  // nothing read before the first reading
  EXPECT_EQ(Items(input, IDC_IN_READ_MODE).size(), 9u);
  EXPECT_EQ(Selected(input, IDC_IN_READ_MODE), "Direct");
  Choose(input, IDC_IN_MODE + 0, "Dec");
  Choose(input, IDC_IN_MODE + 1, "Dec");
  Click(input, IDC_IO_READ);
  // 2.5 V of 5 V is code 16384, and the noise adds 0 or 64. Which input gets which depends on the
  // order of the conversions, so the two texts are compared as a set.
  EXPECT_EQ((std::set<std::string>{Item(input, IDC_IN_VALUE + 0), Item(input, IDC_IN_VALUE + 1)}),
            (std::set<std::string>{"16384", "16448"}));
  // An even number of conversions averages 0 and 64 to 32, so both inputs read 16384 + 32 = 16416.
  // Three of the seven oversampling modes stand for the rest.
  for (const char* mode : {"Direct oversampling 2", "Direct oversampling 16", "Direct oversampling 128"}) {
    Choose(input, IDC_IN_READ_MODE, mode);
    Click(input, IDC_IO_READ);
    EXPECT_EQ(Item(input, IDC_IN_VALUE + 0), "16416") << mode;
    EXPECT_EQ(Item(input, IDC_IN_VALUE + 1), "16416") << mode;
  }
  // The latch answers the latch before: read twice, the value shows at once.
  Choose(input, IDC_IN_READ_MODE, "Latch");
  SetSignal(1, -1250000);
  // One click is enough because ReadInput reads the latch channel twice; a single read would still
  // show the value from before the new signal.
  Click(input, IDC_IO_READ);
  EXPECT_EQ(Item(input, IDC_IN_VALUE + 1), "-8160");  // -8192 + 32, latched with 128 conversions
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V43, MinimumAndMaximumShowAtTheSupervisorLevelsAndResetPerSlot) {
  for (WORD level : {0, 1}) {
    SCOPED_TRACE(level);
    // Ends the round before, so that each level starts with a fresh board and without the minimum
    // and maximum of the last one.
    NextCase();
    HWND main1 = Open(BenchWith(R"("3": "305")", R"("signals": {"0": 1000000})", true));
    ASSERT_NE(main1, nullptr);
    SetUserMode(level);  // after KRT32's start, which sets its own
    HWND main2 = Open("", 2);
    ASSERT_NE(main2, nullptr);
    HWND in1 = OpenChild(main1, IDC_MAIN_INOUT, Caption(1, "V-43 Input"));
    HWND in2 = OpenChild(main2, IDC_MAIN_INOUT, Caption(2, "V-43 Input"));
    ASSERT_NE(in1, nullptr);
    ASSERT_NE(in2, nullptr);
    EXPECT_EQ(Shown(in1, IDC_IN_MIN + 0), level != 0);
    EXPECT_EQ(Shown(in1, IDC_IN_RESET_MINMAX), level != 0);
    // Slot 2 gets the same 1 V as slot 1, so that any later difference between the two comes from
    // the reset alone.
    SetSignal(0, 1000000, 2);
    Click(in1, IDC_IO_READ);
    Click(in2, IDC_IO_READ);
    // At level 0 the fields are hidden and also stay empty after a reading, so there is nothing
    // further to compare.
    if (level == 0) {
      EXPECT_EQ(Item(in1, IDC_IN_MIN + 0), "");
      continue;
    }
    // After a single reading the minimum and maximum are that reading; the loop checks this for
    // the maximum of all four inputs.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Item(in1, IDC_IN_MAX + n), Item(in1, IDC_IN_VALUE + n)) << n;
    EXPECT_EQ(Item(in1, IDC_IN_MIN + 0), "1.000");
    // Both slots see 1 V, -2 V and 0.5 V. Slot 1 is reset before the third reading and so knows
    // 0.5 alone, while slot 2 keeps -2 as its minimum and 1 as its maximum: the values are held
    // per slot, not shared.
    for (int slot : {1, 2}) SetSignal(0, -2000000, slot);
    Click(in1, IDC_IO_READ);
    Click(in2, IDC_IO_READ);
    for (int slot : {1, 2}) SetSignal(0, 500000, slot);
    Click(in1, IDC_IN_RESET_MINMAX);  // slot 1 only
    Click(in1, IDC_IO_READ);
    Click(in2, IDC_IO_READ);
    EXPECT_EQ(Item(in1, IDC_IN_MIN + 0), "0.500");
    EXPECT_EQ(Item(in1, IDC_IN_MAX + 0), "0.500");
    EXPECT_EQ(Item(in2, IDC_IN_MIN + 0), "-2.000");
    EXPECT_EQ(Item(in2, IDC_IN_MAX + 0), "1.000");
  }
  // The level outlives the dialogs, so it goes back to 0 for the tests that follow.
  SetUserMode(0);
}

TEST_F(V43, ADriverErrorClosesTheInputDialog) {
  HWND main = Open(BenchWith(R"("3": "305")"));
  ASSERT_NE(main, nullptr);
  // The fault hits one call. Of the 36 channels 35 still open, which shows that the module goes on
  // after an error, and the single box shows that the user is told once.
  B().Inject({.call = "mdd8_open_channel", .code = QVX_ERR_MDD_SERVICE, .count = 1});
  Click(main, IDC_MAIN_INOUT);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(Window(Caption(1, "V-43 Input")), nullptr);
  EXPECT_EQ(OpenChannelCount(1), 35);  // opened and left for the driver's reset
  B().ClearFaults();
  // The driver's reset closes the 35 channels left open, so the next try starts from none and gets
  // its dialog.
  Click(main, IDC_MAIN_RESET_MDD);
  HWND input = OpenChild(main, IDC_MAIN_INOUT, Caption(1, "V-43 Input"));
  ASSERT_NE(input, nullptr);
  Click(input, IDC_IO_AUTO);
  B().Inject({.call = "mdd8_read_channel_short", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  // The plug-in's timer runs every 500 ms, so this is one automatic reading, and its first failing
  // read has to end the dialog.
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  const std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, Caption(1, "Error V-43"));
  EXPECT_EQ(Window(Caption(1, "V-43 Input")), nullptr);
  // Unlike the failed start above, closing an open dialog gives its channels back.
  EXPECT_EQ(OpenChannelCount(1), 0);
}

// ---------------------------------------------------------------- calibration

TEST_F(V43, TheWorkedExamplesWriteTheirPairs) {
  struct Case {
    const char* range;
    const char* error;  // the converter's, so that 1 V and 4 V read as the example has it
    int input;
    const char* factors;
    WORD offset, gain;
  };
  // The converter's error is chosen to undo the expected factors. For 305 the gain is 232 / 32768,
  // so 1 V reads 6600 - 100 = 6500 and 4 V reads 26400 - 100 = 26300. For 263 it is -268 / 32768:
  // 6500 + 100 = 6600 and 26000 + 100 = 26100. These are the reads of the first two rows in the
  // arithmetic's test.
  const Case cases[] = {
      // 6553.6 (1 + g) + o = 6500 and 26214.4 (1 + g) + o = 26300.
      {"305", R"("gain": 0.007080078125, "offset": -100)", 2, "Gain: -232\nOffset: 332", 332, WORD(-232)},
      {"263", R"("gain": -0.0081787109375, "offset": 100)", 0, "Gain: 269\nOffset: -100", WORD(-100), 269},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    NextCase();
    HWND main = Open(BenchWith(std::string(R"("3": ")") + c.range + "\"", std::string(R"("analogError": {)") + c.error + "}"));
    ASSERT_NE(main, nullptr);
    HWND config = OpenChild(main, IDC_MAIN_CONFIG, Caption(1, "V-43 Configuration from EEPROM"));
    ASSERT_NE(config, nullptr);
    RunWizard(config, [&](HWND sheet) {
      UiDriver::RunUntilIdle();
      EXPECT_FALSE(On(sheet, ID_WIZBACK));  // step 1: Next alone
      Calibrate(sheet, c.input, 1000000, "1", 4000000, "4");
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), kSuccess);
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), c.factors);
      // Finish alone writes the pair; the configuration's OK is never clicked here, yet the words
      // are checked next.
      Click(sheet, ID_WIZFINISH);
    });
    // Input 2 has its pair in words 8 and 9, input 0 in words 4 and 5.
    EXPECT_EQ(ModuleWord(4 + 2 * c.input), c.offset);
    EXPECT_EQ(ModuleWord(5 + 2 * c.input), c.gain);
    // The calibration's channel has to be closed again when the wizard ends, or a later reset
    // would find it open.
    EXPECT_EQ(OpenChannelCount(1), 0);
    EXPECT_TRUE(NewBoxes().empty());
  }
}

TEST_F(V43, ACalibratedInputReadsItsReferencesAndOkWritesThePairAgain) {
  HWND main = Open(BenchWith(R"("3": "228")", R"("analogError": {"gain": 0.02, "offset": -40})"));
  ASSERT_NE(main, nullptr);
  // Opens the input dialog anew for each reading and leaves it again, so the channels are opened
  // after the latest change of the EEPROM words.
  auto readCounts = [&](int32_t micro) {
    SetSignal(3, micro);
    HWND input = OpenChild(main, IDC_MAIN_INOUT, Caption(1, "V-43 Input"));
    EXPECT_NE(input, nullptr);
    Choose(input, IDC_IN_MODE + 3, "Dec");
    Click(input, IDC_IO_READ);
    const int counts = std::stoi(Item(input, IDC_IN_VALUE + 3));
    Click(input, IDC_IO_EXIT);
    return counts;
  };
  // Before the calibration the error shows in full: -8 V of 10 V is -26214.4, times 1.02 is
  // -26738.7, and less 40 gives -26779.
  EXPECT_EQ(readCounts(-8000000), -26779);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, Caption(1, "V-43 Configuration from EEPROM"));
  ASSERT_NE(config, nullptr);
  RunWizard(config, [&](HWND sheet) {
    Next(sheet);
    Next(sheet);  // nothing chosen: the step stays
    EXPECT_EQ(UiDriver::Text(sheet), Step(2));
    Choose(Page(sheet), IDC_CAL_INPUT, "AIN-3");
    Next(sheet);
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), "Please apply the first reference signal to AIN-3.");
    EXPECT_EQ(Item(Page(sheet), IDC_CAL_UNIT), "V (-10 ... 10 V)");
    // The text is refused as no number and the wizard stays on step 3, so the same page takes the
    // proper reference next.
    Reference(sheet, 3, 0, "x");
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(UiDriver::Text(sheet), Step(3));
    Reference(sheet, 3, -8000000, "-8");
    Reference(sheet, 3, 8000000, "8");
    Click(sheet, ID_WIZFINISH);
  });
  const WORD offset = ModuleWord(10), gain = ModuleWord(11);
  EXPECT_NE(gain, 0);
  // The pair is wiped in the module behind the dialog's back. OK has to bring it back from the
  // decoded fields, which works because Finish stored the pair there as well as in the module.
  SetModuleWord(10, 0);
  SetModuleWord(11, 0);
  Accept(config);
  EXPECT_EQ(ModuleWord(10), offset);
  EXPECT_EQ(ModuleWord(11), gain);
  // 8 V is 26214.4 codes. The factors are rounded to whole numbers, so the corrected reading may
  // be one code off.
  EXPECT_NEAR(readCounts(-8000000), -26214, 1);
  EXPECT_NEAR(readCounts(8000000), 26214, 1);
}

}  // namespace
