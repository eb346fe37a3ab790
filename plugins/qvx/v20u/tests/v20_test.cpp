// A_V20 as KRT32 opens it for the V-20/U in a slot of a QVX board: the configuration dialog
// over the module's EEPROM words, the input/output dialog reading the bench's signals,
// driving AOUT-0 and the DOUT lines, and the input calibration against what the bench's
// converter reads; the codec, the conversions and the arithmetic on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "mfc/propsheet.h"
#include "qvx_plugin_test.h"
#include "testing/ui_driver.h"
#include "v20_ids.h"
#include "v20_image.h"
#include "win32/module.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace qvxmod;
using namespace v20;

// Resolved from qvxw32.dll by name, so that a test can call the driver directly, beside what the
// dialogs do: one call to overwrite a word behind a dialog's back, the other to provoke a driver
// error.
const w32::LazyProc<decltype(::qv8_write_eeprom_direct)> WriteDirect("qvxw32.dll", "qv8_write_eeprom_direct");
const w32::LazyProc<decltype(::mdd8_close_channel)> CloseChannel("qvxw32.dll", "mdd8_close_channel");

constexpr int kSlot = 1;
const std::string kNode = "Slot 1: V-20/U (Rev. A)";
const std::string kMain = "Tile-Bay 1: V-20/U Assistant";
const std::string kConfig = "Tile-Bay 1: V-20/U Configuration from EEPROM";
const std::string kInOut = "Tile-Bay 1: V-20/U Input / Output";
const std::string kError = "Tile-Bay 1: Error V-20/U";
const std::string kSelect = "Tile-Bay 1: V-20/U Calibration";
const std::string kJumpers = "You have to change the jumper configuration!";
const std::string kOutOfRange = "Error!\r\nThe calibration factors are out of range!";

// Windows are found by their exact caption, so the lower-case "u" in step 3's title has to stay:
// with "V-20/U" there, the comparison in the wizard test would fail.
std::string Step(int n) { return std::string(n == 3 ? "V-20/u" : "V-20/U") + " Calibration - Step " + std::to_string(n) + " of 5"; }

// A QVX-8 (board 0) with a V-20/U (revision A) in slot 1; `words` sets its EEPROM words,
// `more` adds keys to the module.
std::string BenchWith(const std::string& words, const std::string& more = "") {
  // `words` is spliced in as bare "index": value pairs and may be empty. `more` is a bare key and
  // value too; its separating comma is added here, so a caller must not bring one.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-20/U", "version": 1,
      "eeprom": {"words": {)" + words + "}}" + (more.empty() ? "" : ", " + more) + "}]}]}";
}

// What the bench's converter reads for `volts` at a -5 ... 5 V input, in codes.
int Counts(const bench::Module& m, double volts) {
  // 2048 codes over 5 V make 409.6 codes per volt. The gain error is relative and the offset is in
  // codes, added after the gain; the sum is rounded, then limited to a signed 12-bit code. Without
  // errors 2 V gives 819.2, so 819, and -1 V gives -410.
  return int(std::clamp<int64_t>(std::llround(volts * 409.6 * (1.0 + m.gainError) + m.offsetError), -2048, 2047));
}
std::string Volts(int code) {
  char text[32];
  // The quantised value, not the applied one: 4 V reads as code 1638 and shows as 3.999, while 0.5
  // V reads as 205 and shows as 0.500.
  std::snprintf(text, sizeof text, "%.3f", 5.0 * code / 2048);
  return text;
}

// The fixture keeps two ways to the module apart: the dialogs are worked through window messages,
// and the helpers below look at or change the bench's module directly. A test compares the one
// with the other.
class V20 : public QvxPluginTest {
 protected:
  HWND Open(const std::string& json) {
    StartBoard0(json);
    HWND main = DoubleClickSlot(kNode, kMain);
    MarkBoxes();
    return main;
  }
  // Gives null when no window with that caption came up, so callers assert on the result before
  // they use it.
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    Click(main, button);
    return Window(caption);
  }
  // The answer has to be set up before the click, because OK asks its question while the click is
  // still being handled.
  void Accept(HWND config) {
    boxes.Answer(IDYES);
    Click(config, IDOK);
  }
  // The focus stays in the field, so a test can see what typing alone does. Leave() then moves the
  // focus to another control, which is when the dialog rewrites the text: "12" becomes "9.998".
  void Enter(HWND dialog, int id, const std::string& text) {
    UiDriver::Foreground(dialog);
    ui.TypeInto(UiDriver::Control(dialog, id), text);
    UiDriver::RunUntilIdle();
  }
  void Leave(HWND dialog, int next) {
    ::SetFocus(UiDriver::Control(dialog, next));
    UiDriver::RunUntilIdle();
  }
  static int Position(HWND dialog, int id) { return UiDriver::Position(UiDriver::Control(dialog, id)); }
  static int Checked(HWND dialog, int id) { return UiDriver::CheckState(UiDriver::Control(dialog, id)); }

  // Returns a copy, a snapshot of the moment: after a click or a signal change it must be called
  // again. The slot has to be occupied, since the pointer is dereferenced unchecked.
  bench::Module Module() {
    return B().View(board_, [&](const bench::Board* b) { return *b->ModuleAt(kSlot, 0); });
  }
  WORD ModuleWord(int word) { return Module().eeprom.Word(uint32_t(word)); }
  // The assertion stands in a helper, so a failing write ends only this function; the test is
  // marked failed but runs on.
  void SetModuleWord(int word, WORD value) { ASSERT_EQ(WriteDirect(kSlot, WORD(word), value), 0); }
  void Change(const std::function<void(bench::Module&)>& f) {
    B().Change(board_, [&](bench::Board& b) {
      f(*b.ModuleAt(kSlot, 0));
      return bench::Code(0);
    });
  }
  // Signals are in millionths of a volt: 2500000 is 2.5 V.
  void SetSignal(int input, int32_t micro) {
    Change([&](bench::Module& m) { m.signals[uint16_t(input)] = micro; });
  }

  // ---- the calibration: "AIN" in the selection dialog, then the wizard
  void RunCalibration(HWND config, const std::function<void(HWND sheet)>& steps) {
    bool selected = false;
    // The handler must be in place before RunWizard clicks the calibration button, because the
    // selection comes up ahead of step 1. The flag is captured by reference and checked at the
    // end, so a wizard that skipped the selection would be noticed.
    ui.WhenShown(kSelect, [&](HWND select) {
      selected = true;
      Click(select, IDC_SEL_AIN);
    });
    QvxPluginTest::RunWizard(config, IDC_CONFIG_CALIBRATION, Step(1), steps);
    EXPECT_TRUE(selected);
  }
  // Works on step 2 only. Its Next also opens the channel that is measured, so from here on the
  // module has one open channel.
  void Choose2(HWND sheet, const std::string& entry) {
    Choose(Page(sheet), IDC_CAL_INPUT, entry);
    Next(sheet);
  }
  // A reference: the signals at the bench's inputs, the value typed, then Next.
  void Reference(HWND sheet, std::vector<std::pair<int, int32_t>> signals, const std::string& typed) {
    // The signals must be applied before Next, which takes the reading. An input not listed keeps
    // its signal from before: the differential example sets AIN-1 to 0 for its first reference and
    // relies on it for the second.
    for (auto [input, micro] : signals) SetSignal(input, micro);
    ui.TypeInto(UiDriver::Control(Page(sheet), IDC_CAL_VALUE), typed);
    UiDriver::RunUntilIdle();
    Next(sheet);
  }

  // The board that Module() and Change() go to. A test that starts another board must set it
  // before using them or any helper built on them.
  int board_ = 0;
};

// ---------------------------------------------------------------- the default bench

TEST_F(V20, TheDefaultBenchsQvx7HoldsAV20AndAV43ThatShowTheirSignals) {
  ASSERT_TRUE(Start("/b:4"));  // the installation's default bench, its QVX-7
  UiDriver::RunUntilIdle();
  board_ = 4;
  HWND main = DoubleClickSlot(kNode, kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-20/U");
  EXPECT_EQ(Item(main, IDC_MAIN_DESCRIPTION),
            "- 4 analog inputs, 12 bits resolution\r\n- 1 analog output, 12 bits resolution\r\n- 14 digital outputs "
            "(TTL)\r\n- Suitable for controlling external multiplexers");
  EXPECT_EQ(Item(main, IDC_MAIN_INOUT), "In&put / Output");

  // Set before the dialog opens, so the button texts must come from the state of the lines and not
  // from a default. The bit number is the DOUT number.
  Change([](bench::Module& m) { m.digitalOut = (uint64_t{1} << 12) | (uint64_t{1} << 21); });
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kInOut);
  ASSERT_NE(io, nullptr);
  for (int n : {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25})
    EXPECT_EQ(Item(io, IDC_IO_DOUT + n), n == 12 || n == 21 ? "1" : "0") << n;
  // AOUT-0 (0 ... 10 V) at its value after reset, 0, through the converter's error.
  const bench::Module m = Module();
  EXPECT_EQ(Position(io, IDC_IO_AOUT_SLIDER), 0);
  EXPECT_EQ(Item(io, IDC_IO_AOUT_VALUE), "0.000");
  EXPECT_EQ(m.held.at(0), 0);
  // At code 0 the gain error drops out and only the offset is left. One code of the 0 ... 10 V
  // range is 10 V / 4096, so an offset of one code would put about 2441 microvolts on the output.
  EXPECT_EQ(m.outputs.at(0), std::llround(m.offsetError * 10.0 / 4096 * 1e6));
  Click(io, IDC_IO_READ);
  for (int n = 0; n < 4; ++n) {
    const double volts = m.signals.at(uint16_t(n)) / 1e6;
    EXPECT_EQ(Item(io, IDC_IO_VALUE + n), Volts(Counts(m, volts))) << n;
    // The exact text is checked above; this bounds the distance to the applied signal. 0.015 V is
    // about six codes of 2.44 mV, room for the converter's error and the rounding.
    EXPECT_NEAR(std::stod(Item(io, IDC_IO_VALUE + n)), volts, 0.015) << n;
  }
  EXPECT_TRUE(NewBoxes().empty());

  HWND v43 = DoubleClickSlot("Slot 2: V-43 (Rev. A)", "Tile-Bay 2: V-43 Assistant");
  ASSERT_NE(v43, nullptr);
  EXPECT_EQ(Item(v43, IDC_MAIN_MODEL), "V-43");
  EXPECT_EQ(Item(v43, IDC_MAIN_INOUT), "In&put");
  Click(v43, IDC_MAIN_INOUT);
  HWND input = Window("Tile-Bay 2: V-43 Input");
  ASSERT_NE(input, nullptr);
  const bench::Module m43 = B().View(4, [](const bench::Board* b) { return *b->ModuleAt(2, 0); });
  constexpr int kValue = 1200, kReadMode = 1217;  // A_V43's ids
  // Both read modes have to give the same values, as the signals do not change between them.
  for (const char* mode : {"Direct", "Latch"}) {
    SCOPED_TRACE(mode);
    Choose(input, kReadMode, mode);
    Click(input, IDC_IO_READ);
    for (int n = 0; n < 4; ++n) {
      const double volts = m43.signals.at(uint16_t(n)) / 1e6;
      // The V-43's codes have 16 bits: 32768 over 5 V, or 6553.6 per volt, so 1 V is code 6554.
      // Nothing is limited here, unlike in Counts(), so the signals must stay inside the range.
      const int64_t code = std::llround(volts * 32768 / 5 * (1.0 + m43.gainError) + m43.offsetError);
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", 5.0 * double(code) / 32768);
      EXPECT_EQ(Item(input, kValue + n), text) << n;
    }
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the codec and the conversions

TEST_F(V20, WordsDecodeAndEncodeFieldByField) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, WORD>> in;
    std::function<void(const Settings&)> decoded;
    std::vector<std::pair<int, WORD>> out;  // words after encoding (the others: as read, masked)
  };
  const Case cases[] = {
      {"a panel: word 15 is the four types",
       {{2, 0xFFFF}, {15, 0x00E7}},
       [](const Settings& s) {
         EXPECT_EQ(s.panelConnected, 1);
         // Two bits per panel, the lowest pair first: 0xE7 is 11 10 01 11, which read from the
         // right gives 3, 1, 2, 3.
         EXPECT_EQ(std::vector<int>(s.panelType, s.panelType + 4), (std::vector<int>{3, 1, 2, 3}));
         // The same two lowest bits are also decoded as DOUT-0 and DOUT-1, whether a panel is
         // connected or not; bit 0 of word 2 tells which view counts.
         EXPECT_EQ(s.doutReset[0], 1);
         EXPECT_EQ(s.doutReset[1], 1);
         // Word 2 keeps bit 0 for the panel and bits 2 to 11 for these eight fields, six of one
         // bit and two of two bits. Bit 1 and bits 12 to 15 are dropped, hence 0x0FFD on the way
         // back.
         EXPECT_EQ(std::vector<int>(s.reserved, s.reserved + 8), (std::vector<int>{1, 1, 3, 3, 1, 1, 1, 1}));
       },
       {{2, 0x0FFD}, {15, 0x00E7}}},
      {"no panel: DOUT-0 and DOUT-1 over panel 0's type",
       {{15, 0x00E6}},
       [](const Settings& s) {
         // 0xE6 ends in binary 10: as a panel type that is 2, as reset values it is DOUT-0 at 0
         // and DOUT-1 at 1.
         EXPECT_EQ(s.panelType[0], 2);
         EXPECT_EQ(s.doutReset[0], 0);
         EXPECT_EQ(s.doutReset[1], 1);
       },
       {{15, 0x00E6}}},
      {"converter addresses 8 and 63",
       {{17, 0x0002}, {23, 0xC000}},
       [](const Settings& s) {
         // Two bits per address, eight addresses per word, starting at word 16. Address 8 is the
         // lowest pair of word 17; address 63 is the highest pair of word 23, so type 3 there is
         // 0xC000.
         EXPECT_EQ(s.converterType[8], 2);
         EXPECT_EQ(s.converterType[63], 3);
         EXPECT_EQ(s.converterType[62], 0);
       },
       {{17, 0x0002}, {23, 0xC000}}},
      {"jumpers, range, pairs, reset values; words 7 and 24 to 31 cleared",
       {{3, 0xFFFF}, {4, 0x80FF}, {7, 0x1234}, {12, 0x7F01}, {13, 0xFFFF}, {14, 0xFFFF}, {24, 0xFFFF}, {31, 1}},
       [](const Settings& s) {
         EXPECT_EQ(s.jumperB1, 1);
         // Word 3 holds B1 in bit 0, the range in bits 5 to 8 and B3 in bit 9. The mask 0x03E1 is
         // exactly these bits; the rest is lost when the word is encoded.
         EXPECT_EQ(s.aoutRange, 15);
         EXPECT_EQ(s.jumperB3, 1);
         // A correction pair has the gain in the high byte and the offset in the low one, both
         // signed: 0x80FF is gain -128, offset -1. The eight pairs lie in words 4 to 12 with word
         // 7 left out, so pair 7 is word 12.
         EXPECT_EQ(s.offset[0], -1);
         EXPECT_EQ(s.gain[0], -128);
         EXPECT_EQ(s.gain[7], 127);
         EXPECT_EQ(s.aoutResetValue, 4095);
         // Word 14 has DOUT-10 to DOUT-15 in bits 0 to 5 and DOUT-20 to DOUT-25 in bits 8 to 13,
         // which gives the mask 0x3F3F.
         EXPECT_EQ(s.doutReset[15], 1);
         EXPECT_EQ(s.doutReset[25], 1);
       },
       {{3, 0x03E1}, {4, 0x80FF}, {7, 0}, {12, 0x7F01}, {13, 0x0FFF}, {14, 0x3F3F}, {24, 0}, {31, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WORD image[32] = {};
    for (auto [w, v] : c.in) image[w] = v;
    Settings s;
    Decode(image, s);
    c.decoded(s);
    // Encoding starts from zeros, not from the words read, so a bit can come back only by way of a
    // decoded field.
    WORD back[32] = {};
    Encode(s, back);
    for (auto [w, v] : c.out) EXPECT_EQ(back[w], v) << w;
  }
  // The stored range code becomes the driver's channel code: 8 is 0 ... 10 V, 1 is -5 ... 5 V and
  // 2 is 0 ... 5 V. A code without a range gives 0.
  EXPECT_EQ(ChannelRange(8), 38);
  EXPECT_EQ(ChannelRange(1), 101);
  EXPECT_EQ(ChannelRange(2), 37);
  EXPECT_EQ(ChannelRange(5), 0);
}

TEST_F(V20, OkRebuildsEveryWordFromTheDecodedFields) {
  // Several words carry bits outside the decoded fields, so that OK can be seen to drop them,
  // while 0x1234 and 0x0A0B in the pair words have to survive.
  HWND main = Open(BenchWith(R"("0": "0x0114", "2": "0xF005", "3": "0x0101", "5": "0x1234", "7": "0x5555",
      "12": "0x0A0B", "13": "0xF800", "24": "0xA5A5", "31": "0x00FF")"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CONFIG_TYPE), "20");
  EXPECT_EQ(Item(config, IDC_CONFIG_REVISION), "A");
  EXPECT_EQ(Checked(config, IDC_CFG_B1 + 1), BST_CHECKED);
  EXPECT_EQ(Checked(config, IDC_CFG_B3), BST_CHECKED);
  EXPECT_EQ(Selected(config, IDC_CFG_AOUT_RANGE), "0 ... 10 V");
  EXPECT_TRUE(Enabled(config, IDC_CONFIG_CALIBRATION));
  Click(config, IDC_CONFIG_RESET_INIT);
  Accept(config);
  EXPECT_EQ(ModuleWord(0), 0x2114);  // bits 13-15 hold 1
  EXPECT_EQ(ModuleWord(1), 1);
  // From 0xF005 the top four bits go; bit 0 (panel connected) and bit 2 (a reserved field) stay.
  EXPECT_EQ(ModuleWord(2), 0x0005);
  EXPECT_EQ(ModuleWord(3), 0x0101);
  EXPECT_EQ(ModuleWord(5), 0x1234);   // a pair no dialog writes, kept
  EXPECT_EQ(ModuleWord(12), 0x0A0B);
  // The reset value has 12 bits, so 0xF800 becomes 0x0800.
  EXPECT_EQ(ModuleWord(13), 0x0800);
  for (int w : {7, 24, 31}) EXPECT_EQ(ModuleWord(w), 0) << w;
}

TEST_F(V20, CodesAndTextsConvertByRangeModeAndForm) {
  struct ToCode {
    BYTE range;
    int mode;
    const char* text;
    bool offsetBinary;
    short code;
  };
  // At -5 ... 5 V a step is 10 V / 4096: 2.5 V is 1024, and offset binary adds 2048, giving 3072.
  // Hexadecimal "8000" counts as the 16-bit value -32768 there and is limited to -2048, not to
  // 2047. For the unknown range 5 a code is kept only in offset binary; a physical value gives 0.
  const ToCode toCode[] = {
      {1, kPhysical, "2.5", true, 3072},   {8, kPhysical, "12", false, 4095},  {2, kHexadecimal, "FFF", false, 4095},
      {2, kHexadecimal, "1000", false, 4095}, {1, kHexadecimal, "8000", false, -2048},
      {8, kDecimal, "40000", false, 4095},  // read whole: not wrapped to -25536 and clamped to 0
      {8, kDecimal, "40000", true, 4095},   {1, kDecimal, "-40000", false, -2048}, {1, kDecimal, "x", false, 0},
      {1, kPhysical, "-5", true, 0},        {1, kPhysical, "", false, 0},        {5, kPhysical, "3", true, 0},
      {5, kDecimal, "77", false, 0},        {5, kDecimal, "77", true, 77},
  };
  for (const ToCode& c : toCode)
    EXPECT_EQ(CodeFromText(c.range, c.mode, c.text, c.offsetBinary), c.code)
        << int(c.range) << " " << c.mode << " " << c.text << " " << c.offsetBinary;
  struct ToText {
    BYTE range;
    int mode;
    short code;
    bool offsetBinary;
    const char* text;
  };
  // The reverse way: 3072 less 2048 is 1024 steps, "2.500". Hexadecimal shows a negative code in
  // all 16 bits, so -2048 is F800. An unknown range in the physical form and an unknown mode both
  // give an empty text, not a zero.
  const ToText toText[] = {
      {1, kPhysical, 3072, true, "2.500"}, {1, kPhysical, 0, true, "-5.000"}, {1, kPhysical, 2048, true, "0.000"},
      {1, kPhysical, -2048, false, "-5.000"}, {8, kPhysical, 4095, true, "9.998"}, {1, kHexadecimal, -2048, false, "F800"},
      {1, kHexadecimal, -1, false, "FFFF"}, {2, kDecimal, 4095, false, "4095"}, {5, kPhysical, 7, true, ""},
      {1, 3, 7, false, ""},
  };
  for (const ToText& c : toText)
    EXPECT_EQ(std::string(TextFromCode(c.range, c.mode, c.code, c.offsetBinary)), c.text)
        << int(c.range) << " " << c.mode << " " << c.code;

  // The calibration's points and arithmetic.
  EXPECT_EQ(CalibrationCode(true, 2.5f), 1024);
  // The flag picks the scale: 409.6 codes per volt for -5 ... 5 V, 819.2 for 0 ... 5 V. The same
  // 2.5 V is therefore 1024 or 2048.
  EXPECT_EQ(CalibrationCode(false, 2.5f), 2048);
  EXPECT_EQ(CalibrationCode(true, -5.0f), -2048);
  // Limited only to what a short holds, not to the converter's 12 bits.
  EXPECT_EQ(CalibrationCode(true, 100.0f), 32767);  // 40960 does not fit a short
  struct Calc {
    short t1, t2, r1, r2;
    bool valid;
    int gain, offset;
  };
  // t1 and t2 are the codes the references should read, r1 and r2 those they did. The gain is the
  // excess of (t2 - t1) / (r2 - r1) over 1, in 1/4096: 2458 / 2500 is 0.9832, so -68.8 and rounded
  // -69. The offset is added before the gain is applied: 819 / 0.9832 - 800 is 33.
  const Calc calcs[] = {
      {819, 3277, 800, 3300, true, -69, 33}, {0, 2048, 10, 2040, true, 36, -10},
      {0, 2048, 10, 10, false, 0, 0},         // equal reads
      {0, 0, 10, 2040, false, 0, 0},          // equal references: no offset at all
      {0, 2048, 0, 2000, true, 98, 0},        // 98.304, rounded 98.804
      // Judged as rounded, before truncation: a gain of 126.5 passes (127.0), of 126.6 not (127.1).
      {0, 8445, 0, 8192, true, 127, 0},       {0, 21113, 0, 20480, false, 0, 0},
  };
  for (const Calc& c : calcs) {
    const Correction r = ComputeCorrection(c.t1, c.t2, c.r1, c.r2);
    EXPECT_EQ(r.valid, c.valid) << c.t1 << " " << c.r1;
    // For an invalid correction only the flag is checked; its gain and offset carry no promise.
    if (c.valid) {
      EXPECT_EQ(std::pair(int(r.gain), int(r.offset)), std::pair(c.gain, c.offset));
    }
  }
}

// ---------------------------------------------------------------- configuration

TEST_F(V20, PanelsJumpersAndValuesAfterResetStoreAsTheyChange) {
  // 0xE4 gives the panels 0 to 3 the types 0, 1, 2 and 3, so every selection shows which panel it
  // belongs to. Word 16 gives converter address 0 type 1.
  HWND main = Open(BenchWith(R"("2": "1", "15": "0x00E4", "16": "0x0001")"));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  // A panel connected: the panel lists on, DOUT-0 and DOUT-1 off.
  for (int id : {IDC_CFG_PANEL, IDC_CFG_PANEL_TYPE, IDC_CFG_ADDRESS, IDC_CFG_CONVERTER}) EXPECT_TRUE(Enabled(config, id));
  for (int id : {IDC_CFG_DOUT + 0, IDC_CFG_DOUT + 1, IDC_CFG_DOUT_LABEL + 0}) EXPECT_FALSE(Enabled(config, id));
  EXPECT_EQ(Selected(config, IDC_CFG_PANEL_TYPE), "no");
  EXPECT_EQ(Selected(config, IDC_CFG_CONVERTER), "Input 0 ... 5 V");
  EXPECT_EQ(Items(config, IDC_CFG_ADDRESS).size(), 64u);
  Choose(config, IDC_CFG_PANEL, "2");
  EXPECT_EQ(Selected(config, IDC_CFG_PANEL_TYPE), "5B panel type 2");
  Choose(config, IDC_CFG_PANEL, "1");
  Choose(config, IDC_CFG_PANEL_TYPE, "5B panel type 3");
  Choose(config, IDC_CFG_ADDRESS, "63");
  Choose(config, IDC_CFG_CONVERTER, "Output 0 ... 5 V");
  // No panel: the other way round; the panel fields stay.
  Click(config, IDC_CFG_PANEL_CONNECTED);
  for (int id : {IDC_CFG_PANEL, IDC_CFG_PANEL_TYPE, IDC_CFG_ADDRESS, IDC_CFG_CONVERTER}) EXPECT_FALSE(Enabled(config, id));
  EXPECT_TRUE(Enabled(config, IDC_CFG_DOUT + 0));
  Click(config, IDC_CFG_DOUT + 0);
  // The button starts at 0, because bit 0 of 0xE4 is clear, and the click toggles it.
  EXPECT_EQ(Item(config, IDC_CFG_DOUT + 0), "1");
  Click(config, IDC_CFG_DOUT + 21);
  // The jumpers and the range each name the hardware to change.
  Click(config, IDC_CFG_B1 + 1);
  Choose(config, IDC_CFG_AOUT_RANGE, "0 ... 10 V");
  Click(config, IDC_CFG_B3 + 1);
  const std::vector<krt::testing::Box> hints = NewBoxes();
  ASSERT_EQ(hints.size(), 3u);
  for (const auto& b : hints) {
    EXPECT_EQ(b.text, kJumpers);
    EXPECT_EQ(b.caption, "");
    EXPECT_EQ(b.type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  }
  Accept(config);
  EXPECT_EQ(ModuleWord(2), 0);
  EXPECT_EQ(ModuleWord(3), 0x0301);           // B1 2-3, range 8, B3 2-3
  // From 0xE4, type 3 for panel 1 sets bits 2 and 3 and gives 0xEC; DOUT-0 then sets bit 0, giving
  // 0xED. Panels 2 and 3 keep their bits although no panel is connected any more.
  EXPECT_EQ(ModuleWord(15), 0x00ED);          // panel 1 type 3; DOUT-0 1 over panel 0's bits
  EXPECT_EQ(ModuleWord(14), 0x0200);          // DOUT-21
  EXPECT_EQ(ModuleWord(23), 0xC000);          // address 63: "Output 0 ... 5 V"
  // Opened again to show that the dialog fills itself from the words just stored.
  config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Selected(config, IDC_CFG_AOUT_RANGE), "0 ... 10 V");
  Click(config, IDCANCEL);
}

TEST_F(V20, TheResetValueIsTypedOrSlidAndOnlyTheUsersEditMovesIt) {
  HWND main = Open(BenchWith(R"("3": "0x0100", "13": "1024")"));  // 0 ... 10 V
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Position(config, IDC_CFG_AOUT_SLIDER), 1024);  // filling it moved nothing
  EXPECT_EQ(Item(config, IDC_CFG_AOUT_VALUE), "2.500");
  // 12 V is beyond the range: the slider goes to its end at once, but the typed text stays until
  // the field is left, so that the user is not disturbed while typing.
  Enter(config, IDC_CFG_AOUT_VALUE, "12");
  EXPECT_EQ(Position(config, IDC_CFG_AOUT_SLIDER), 4095);
  Leave(config, IDC_CFG_AOUT_MODE);
  EXPECT_EQ(Item(config, IDC_CFG_AOUT_VALUE), "9.998");
  Choose(config, IDC_CFG_AOUT_MODE, "Dec");
  EXPECT_EQ(Item(config, IDC_CFG_AOUT_VALUE), "4095");
  Enter(config, IDC_CFG_AOUT_VALUE, "40000");  // beyond 16 bits: limited, not wrapped
  EXPECT_EQ(Position(config, IDC_CFG_AOUT_SLIDER), 4095);
  Enter(config, IDC_CFG_AOUT_VALUE, "300");
  Leave(config, IDC_CFG_AOUT_MODE);
  Accept(config);
  EXPECT_EQ(ModuleWord(13), 300);
}

// ---------------------------------------------------------------- input/output

TEST_F(V20, AoutZeroDrivesItsValueAfterResetInItsRange) {
  struct Case {
    const char* word3;  // range code in bits 5-8
    const char* reset;
    int position;
    const char* text;
    int32_t micro;     // what the output drives
  };
  // Position is the code written to the output. The EEPROM keeps the reset value in offset binary,
  // so for the signed range 2048 is subtracted: 0 becomes -2048, or -5 V. In the others it is used
  // as stored: 4095 of 4096 steps of 10 V is 9.99755859 V, rounded to 9997559 microvolts.
  const Case cases[] = {
      {"0x0100", "4095", 4095, "9.998", 9997559},  // 8: channel code 38
      {"0x0020", "0", -2048, "-5.000", -5000000},   // 1: 101, a signed code
      {"0x0020", "2048", 0, "0.000", 0},
      {"0x0040", "2048", 2048, "2.500", 2500000},   // 2: 37
      {"0x00A0", "2048", 2048, "", 0},              // 5: unknown, 0 V
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word3);
    NextCase();
    HWND main = Open(BenchWith(std::string(R"("3": ")") + c.word3 + R"(", "13": ")" + c.reset + "\""));
    ASSERT_NE(main, nullptr);
    HWND io = OpenChild(main, IDC_MAIN_INOUT, kInOut);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(Position(io, IDC_IO_AOUT_SLIDER), c.position);
    EXPECT_EQ(Item(io, IDC_IO_AOUT_VALUE), c.text);
    // Opening the dialog has already written the reset value; no control has been touched yet.
    EXPECT_EQ(Module().held.at(0), c.position);
    EXPECT_EQ(Module().outputs.at(0), c.micro);
    EXPECT_TRUE(NewBoxes().empty());
  }
  // Typed in the unit, then Enter: the output follows.
  NextCase();
  HWND main = Open(BenchWith(R"("3": "0x0040")"));
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kInOut);
  ASSERT_NE(io, nullptr);
  Enter(io, IDC_IO_AOUT_VALUE, "1.25");
  EXPECT_EQ(Module().held.at(0), 0);  // nothing written while typing
  ::SetFocus(UiDriver::Control(io, IDC_IO_AOUT_VALUE));
  ui.Press(VK_RETURN);
  UiDriver::RunUntilIdle();
  // 1.25 V of 5 V is a quarter of 4096 steps, code 1024.
  EXPECT_EQ(Module().held.at(0), 1024);
  EXPECT_EQ(Module().outputs.at(0), 1250000);
  EXPECT_EQ(Item(io, IDC_IO_AOUT_VALUE), "1.250");
}

TEST_F(V20, DoutButtonsDriveTheLinesAndDifferenceReadsThePair) {
  HWND main = Open(BenchWith("", R"("signals": {"0": 2000000, "1": 500000, "2": -1000000, "3": 4000000})"));
  ASSERT_NE(main, nullptr);
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kInOut);
  ASSERT_NE(io, nullptr);
  Click(io, IDC_IO_DOUT + 13);
  Click(io, IDC_IO_DOUT + 25);
  EXPECT_EQ(Item(io, IDC_IO_DOUT + 25), "1");
  // One bit for each line, at the DOUT number; the second click on DOUT-13 below must clear its
  // bit and leave DOUT-25 alone.
  EXPECT_EQ(Module().digitalOut, (uint64_t{1} << 13) | (uint64_t{1} << 25));
  Click(io, IDC_IO_DOUT + 13);
  EXPECT_EQ(Module().digitalOut, uint64_t{1} << 25);

  Choose(io, IDC_IO_MODE + 2, "Dec");
  Click(io, IDC_IO_READ);
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 0), "2.000");
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 1), "0.500");  // 205 codes
  // -1 V is -409.6 codes, rounded to -410. Only this input was switched to "Dec"; its neighbours
  // keep showing volts.
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 2), "-410");
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 3), "3.999");  // 1638 codes
  Click(io, IDC_IO_DIFFERENCE);
  for (int id : {IDC_IO_LABEL + 1, IDC_IO_VALUE + 1, IDC_IO_MODE + 1}) EXPECT_FALSE(Enabled(io, id));
  // Changed after the switch to difference, so that the two expectations below can tell things
  // apart: AIN-0 must take the new signal into account, 2 V - (-0.5 V), while the field of AIN-1
  // must not be refreshed.
  SetSignal(1, -500000);
  Click(io, IDC_IO_READ);
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 0), "2.500");  // AIN-0 against AIN-1
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 1), "0.500");  // kept
  Click(io, IDC_IO_SINGLE);
  EXPECT_TRUE(Enabled(io, IDC_IO_VALUE + 1));
  Click(io, IDC_IO_READ);
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 1), "-0.500");
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V20, InputsAreReadEvery500MillisecondsAndADriverErrorClosesTheDialog) {
  HWND main = Open(BenchWith("", R"("signals": {"0": 1250000})"));
  ASSERT_NE(main, nullptr);
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kInOut);
  ASSERT_NE(io, nullptr);
  Click(io, IDC_IO_AUTO);
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 0), "1.250");
  SetSignal(0, 2500000);
  // Stopping one millisecond short of the period and then adding it pins the interval from both
  // sides; the new signal must not show before the full 500 ms.
  clock.Advance(499);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 0), "1.250");
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(io, IDC_IO_VALUE + 0), "2.500");

  // The next read of a channel fails, once only. The dialog must report it, close itself and give
  // back its channels.
  B().Inject({.call = "mdd8_read_channel_short", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  const std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kError);
  EXPECT_EQ(Window(kInOut), nullptr);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  // Two more periods: a timer that outlived the dialog would run in this time, and a message from
  // it would be caught here.
  clock.Advance(1000);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- calibration

TEST_F(V20, CancelInTheSelectionRunsNoWizardButStillEndsTheAccess) {
  HWND main = Open(BenchWith(""));
  ASSERT_NE(main, nullptr);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  bool wizard = false;
  ui.WhenShown(Step(1), [&](HWND) { wizard = true; });
  ui.WhenShown(kSelect, [&](HWND select) {
    EXPECT_EQ(Item(select, IDC_SEL_AIN), "AIN");
    // The failed call leaves an error for the plug-in to find when it ends its access. The message
    // box it causes is the visible proof that this step ran although the selection was cancelled.
    ASSERT_EQ(CloseChannel(nullptr), QVX_ERR_PARAM1);  // a driver error pending
    Click(select, IDCANCEL);
  });
  Click(config, IDC_CONFIG_CALIBRATION);
  EXPECT_FALSE(wizard);
  const std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);  // the access ended, with the module's title
  EXPECT_EQ(shown[0].caption, kError);
}

TEST_F(V20, TheWorkedExamplesWriteTheirCorrectionWords) {
  struct Case {
    const char* error;  // the converter's, so that the references read as the examples have it
    const char* entry;
    std::vector<std::pair<int, int32_t>> first, second;
    const char *typed1, *typed2;
    const char* factors;
    int word;
    WORD value;
  };
  // The first error turns 1 V and 4 V, ideally 819.2 and 3276.8 codes, into 800 and 3300; the
  // second turns 0 and 5 V into 10 and 2040. These are the reads of the arithmetic table. The
  // words pack the results: -69 is 0xBB and 33 is 0x21; 36 is 0x24 and -10 is 0xF6.
  const Case cases[] = {
      {R"("gain": 0.0172526, "offset": -33)", "AIN-0 DIFF 0 ... 5 V", {{0, 1000000}, {1, 0}}, {{0, 4000000}}, "1", "4",
       "Gain: -69\nOffset: 33", 6, 0xBB21},
      {R"("gain": -0.0087890625, "offset": 10)", "AIN-2", {{2, 0}}, {{2, 5000000}}, "0", "5", "Gain: 36\nOffset: -10",
       10, 0x24F6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    NextCase();
    HWND main = Open(BenchWith("", std::string(R"("analogError": {)") + c.error + "}"));
    ASSERT_NE(main, nullptr);
    HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
    ASSERT_NE(config, nullptr);
    RunCalibration(config, [&](HWND sheet) {
      UiDriver::RunUntilIdle();
      EXPECT_FALSE(On(sheet, ID_WIZBACK));  // step 1: Next alone
      Next(sheet);
      Next(sheet);  // nothing chosen: the step stays
      EXPECT_EQ(UiDriver::Text(sheet), Step(2));
      Choose2(sheet, c.entry);
      EXPECT_EQ(UiDriver::Text(sheet), Step(3));
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_TEXT), std::string("Please apply the first reference signal to AIN-") +
                                                      (c.word == 10 ? "2." : "0."));
      Reference(sheet, c.first, c.typed1);
      Reference(sheet, c.second, c.typed2);
      EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), c.factors);
      EXPECT_TRUE(On(sheet, ID_WIZFINISH));
      if (c.word == 6) {
        // Back to step 3 measures again: AIN-0 now reads 1.1 V for the same entry.
        Back(sheet);
        Back(sheet);
        Reference(sheet, {{0, 1100000}}, "1");
        Reference(sheet, {{0, 4000000}}, "4");
        // 1.1 V is 901.12 codes, which the converter's error turns into 884. The typed value is
        // still 1, so its expected code stays 819 and the factors become 71 and -79.
        const Correction again = ComputeCorrection(819, 3277, short(std::llround(1.1 * 819.2 * 1.0172526 - 33)), 3300);
        char text[64];
        std::snprintf(text, sizeof text, "Gain: %d\nOffset: %d", again.gain, again.offset);
        EXPECT_EQ(Item(Page(sheet), IDC_CAL_FACTORS), text);
        Back(sheet);
        Back(sheet);
        // The first references are measured once more, so Finish has to store the factors of the
        // last pass and not those of the 1.1 V one.
        Reference(sheet, c.first, c.typed1);
        Reference(sheet, c.second, c.typed2);
      }
      Click(sheet, ID_WIZFINISH);
    });
    // Finish writes the word by itself: OK in the configuration dialog has not been pressed.
    EXPECT_EQ(ModuleWord(c.word), c.value);
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    EXPECT_TRUE(NewBoxes().empty());
  }
}

TEST_F(V20, ACalibrationAfterTheInputOutputDialogClosesNothingStale) {
  HWND main = Open(BenchWith(""));
  ASSERT_NE(main, nullptr);
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kInOut);
  ASSERT_NE(io, nullptr);
  // Gives the input/output dialog a line to drive before it closes, so that the calibration starts
  // after real use of the module's channels.
  Click(io, IDC_IO_DOUT + 25);
  Click(io, IDC_IO_EXIT);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  RunCalibration(config, [&](HWND sheet) {
    Next(sheet);
    Choose2(sheet, "AIN-3");
    EXPECT_EQ(OpenChannelCount(kSlot), 1);
    Back(sheet);  // closes the calibration channel, and only that
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    // The steps end here, on step 3 with a channel open for AIN-1, so closing the wizard must
    // release it for the count below to be 0.
    Choose2(sheet, "AIN-1");
  });
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V20, ACalibratedInputReadsItsReferencesAndItsPairStaysInTheFields) {
  HWND main = Open(BenchWith("", R"("analogError": {"gain": 0.01, "offset": -7})"));
  ASSERT_NE(main, nullptr);
  auto readCounts = [&](int32_t micro) {
    SetSignal(1, micro);
    HWND io = OpenChild(main, IDC_MAIN_INOUT, kInOut);
    EXPECT_NE(io, nullptr);
    // Codes are needed here, since std::stoi would cut a text in volts at its decimal point.
    Choose(io, IDC_IO_MODE + 1, "Dec");
    Click(io, IDC_IO_READ);
    const int counts = std::stoi(Item(io, IDC_IO_VALUE + 1));
    Click(io, IDC_IO_EXIT);
    return counts;
  };
  // -1638.4 codes times 1.01, less 7, is -1661.8: the uncorrected reading, against which the last
  // two lines show the effect of the pair.
  EXPECT_EQ(readCounts(-4000000), -1662);
  HWND config = OpenChild(main, IDC_MAIN_CONFIG, kConfig);
  ASSERT_NE(config, nullptr);
  RunCalibration(config, [&](HWND sheet) {
    Next(sheet);
    Choose2(sheet, "AIN-1");
    Reference(sheet, {{1, -4000000}}, "-4");
    Reference(sheet, {{1, 4000000}}, "4");
    Click(sheet, ID_WIZFINISH);
  });
  // Kept for comparison, because the word in the EEPROM is then zeroed: OK can restore it only if
  // Finish also put the pair into the fields the dialog encodes from.
  const WORD pair = ModuleWord(9);
  EXPECT_NE(pair, 0);
  // A later OK writes the pair again from the decoded fields.
  SetModuleWord(9, 0);
  Accept(config);
  EXPECT_EQ(ModuleWord(9), pair);
  // By the arithmetic above, reads of -1662 and 1648 give gain -42 and offset 7, so -1662 becomes
  // (-1662 + 7) * (1 - 42 / 4096), about -1638. One code is allowed for rounding.
  EXPECT_NEAR(readCounts(-4000000), -1638, 1);
  EXPECT_NEAR(readCounts(4000000), 1638, 1);
}

}  // namespace
