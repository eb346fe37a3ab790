// A_QV2 as KRT32 opens it for the lab board: its four entries at the QV2 task, its dialogs
// over the board's digital and analog channels, and what the bench's lab board reads and
// drives.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qv2_ids.h"
#include "qvx_plugin_test.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace qv2;

constexpr WORD kTask = 11;  // KRT32's QV2 task
const std::string kErrorTitle = "Error - QVX-2";
const std::string kDoutCaption = "QVX-2 - Digital outputs", kDinCaption = "QVX-2 - Digital inputs",
                  kAoutCaption = "QVX-2 - Analog outputs", kAinCaption = "QVX-2 - Analog inputs";

// QVXW32 as the test's own user of the board, beside A_QV2 in the same process.
#define QV2_TEST_PROC(name) const w32::LazyProc<decltype(::name)> name##_("qvxw32.dll", #name)
QV2_TEST_PROC(mdd8_open_channel);
QV2_TEST_PROC(mdd8_close_channel);
QV2_TEST_PROC(mdd8_write_channel_byte);
QV2_TEST_PROC(mdd8_write_channel_short);
#undef QV2_TEST_PROC

using Entry = HWND(WINAPI*)(DWORD, DWORD, char*, DWORD, DWORD);

std::string LabBench(int cardKind, const std::string& more = "") {
  return R"({"boards": [{"board": 0, "kind": "QVX-2", "qvx": {"cardKind": )" + std::to_string(cardKind) + more + "}}]}";
}
const std::string kSignals =
    R"(, "signals": {"0": 2500000, "1": -1250000, "3": 1875000, "8": 625000, "11": 1250000},)"
    R"( "analogError": {"gain": 0.01, "offset": -4})";

class Qv2 : public QvxPluginTest {
 protected:
  // The library stays loaded from test to test: a dialog a test opened through an entry
  // (not through KRT32, which closes its own) ends here, with its channels.
  void TearDown() override {
    for (const std::string* caption : {&kDoutCaption, &kDinCaption, &kAoutCaption, &kAinCaption})
      for (HWND w = Window(*caption); w && ::DestroyWindow(w); w = Window(*caption)) {
      }
    QvxPluginTest::TearDown();
  }
  void StartLab(int cardKind, const std::string& more = kSignals) {
    StartBoard0(LabBench(cardKind, more));
    ASSERT_EQ(B().View(0, [](const bench::Board* b) { return b->qvx.tasks.at(kTask).program; }), 0x4FF);
  }
  // A double-click on an item of KRT32's tree, its window brought over the dialogs first.
  HWND OpenItem(const std::string& node, const std::string& caption) {
    UiDriver::Foreground(Frame().m_hWnd);
    return DoubleClickSlot(node, caption);
  }
  static Entry EntryOf(const char* name) {
    return reinterpret_cast<Entry>(::GetProcAddress(::LoadLibraryA("a_qv2"), name));
  }
  // An entry called as KRT32 calls it; its window (visible, with its controls) or null.
  HWND Call(const char* name) {
    Entry entry = EntryOf(name);
    EXPECT_NE(entry, nullptr) << name;
    if (!entry) return nullptr;
    char folder[] = "C:\\KRT32\\driver\\";
    HWND w = entry(2, 0x10000 | kTask, folder, 0, 0);  // only the low word is the task
    UiDriver::RunUntilIdle();
    if (w) {
      EXPECT_TRUE(UiDriver::Visible(w));
    }
    return w;
  }
  // How many channels stand open at the QV2 task (the task's parameter word 1).
  WORD Channels() {
    return B().View(board_, [](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(kTask);
      return it == b->qvx.tasks.end() || it->second.params.size() < 4 ? 0 : bench::Get16(it->second.params.data(), 2);
    });
  }
  bench::QvxLabIo Lab() {
    return B().View(board_, [](const bench::Board* b) { return b->qvx.lab; });
  }
  void SetSignal(int input, int32_t micro) {
    B().Change(0, [&](bench::Board& b) {
      b.qvx.lab.signals[uint16_t(input)] = micro;
      return bench::Code(0);
    });
  }
  void SetDigitalIn(uint16_t levels) {
    B().Change(0, [&](bench::Board& b) {
      b.qvx.lab.digitalIn = levels;
      return bench::Code(0);
    });
  }
  // A channel of the test's own at the QV2 task, written once and closed again.
  void WriteOwn(WORD device, WORD index, WORD range, int value) {
    const WORD set[8] = {device, index, index, 0, 4, 1, range, 0};
    DWORD h = mdd8_open_channel_(kTask, 16, set);
    ASSERT_NE(h, 0u);
    if (device == 0x203)
      mdd8_write_channel_short_(h, SHORT(value));
    else
      mdd8_write_channel_byte_(h, BYTE(value));
    mdd8_close_channel_(&h);
  }
  static bool Shown(HWND dialog, int id) { return UiDriver::Visible(UiDriver::Control(dialog, id)); }
  static int Checked(HWND dialog, int id) { return UiDriver::CheckState(UiDriver::Control(dialog, id)); }
  static std::pair<int, int> SliderRange(HWND dialog, int id) {
    HWND s = UiDriver::Control(dialog, id);
    return {int(::SendMessageA(s, TBM_GETRANGEMIN, 0, 0)), int(::SendMessageA(s, TBM_GETRANGEMAX, 0, 0))};
  }
  void Close(HWND w) {
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    UiDriver::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(w));
  }
  std::vector<std::string> DinTexts(HWND din) {
    std::vector<std::string> texts;
    for (int n = 0; n < 16; ++n) texts.push_back(Item(din, IDC_DIN0 + n));
    return texts;
  }
  // What an uncorrected output drives for `code` in the range of `fullScale` per `counts`,
  // with the bench's converter error.
  static int32_t Uncorrected(int code, double fullScale, double counts) {
    return int32_t(std::llround((code * 1.01 - 4) * fullScale / counts * 1e6));
  }

  uint16_t board_ = 0;
};

// ---------------------------------------------------------------- the default bench

TEST_F(Qv2, TheDefaultBenchsLabBoardOpensItsFourDialogsFromKrt32) {
  board_ = 2;
  ASSERT_TRUE(Start("/b:2"));
  UiDriver::RunUntilIdle();
  MarkBoxes();
  HWND dout = OpenItem("Digital outputs", kDoutCaption);
  ASSERT_NE(dout, nullptr);
  EXPECT_EQ(Item(dout, IDC_DOUT_ENABLE), "Outputs disabled");
  for (int n = 0; n < 8; ++n) EXPECT_EQ(Item(dout, IDC_DOUT0 + n), "0") << n;
  Click(dout, IDC_DOUT0 + 2);
  EXPECT_EQ(Item(dout, IDC_DOUT0 + 2), "1");
  EXPECT_EQ(Lab().doutWritten, 0x04);
  EXPECT_EQ(Lab().DrivenLines(), 0);  // nothing driven while disabled
  Click(dout, IDC_DOUT_ENABLE);
  EXPECT_EQ(Item(dout, IDC_DOUT_ENABLE), "Outputs enabled");
  EXPECT_EQ(Lab().DrivenLines(), 0x04);
  // A second double-click brings the open dialog back.
  const WORD channels = Channels();
  EXPECT_EQ(OpenItem("Digital outputs", kDoutCaption), dout);
  EXPECT_EQ(Channels(), channels);

  HWND din = OpenItem("Digital inputs", kDinCaption);
  ASSERT_NE(din, nullptr);
  Click(din, IDC_DIN_READ);
  EXPECT_EQ(DinTexts(din), (std::vector<std::string>{"1", "0", "1", "0", "0", "1", "0", "1", "0", "0", "0", "0", "0",
                                                     "0", "0", "0"}));

  HWND ain = OpenItem("Analog inputs", kAinCaption);
  ASSERT_NE(ain, nullptr);
  EXPECT_EQ(Selected(ain, AinRange(0)), "-10 ... 10 V");
  Click(ain, IDC_AIN_READ);
  EXPECT_EQ(Item(ain, AinValue(0)), "2.500 V");
  EXPECT_EQ(Item(ain, AinValue(1)), "-1.250 V");
  EXPECT_EQ(Item(ain, AinValue(8)), "0.625 V");

  HWND aout = OpenItem("Analog outputs", kAoutCaption);
  ASSERT_NE(aout, nullptr);
  const int32_t before = Lab().outputs.count(0) ? Lab().outputs.at(0) : 0;
  PressIn(aout, IDC_AOUT_SLIDER0, VK_PRIOR);
  const int moved = Position(aout, IDC_AOUT_SLIDER0);
  EXPECT_NE(moved, 0);
  EXPECT_EQ(Lab().held.at(0), moved);
  EXPECT_NE(Lab().outputs.at(0), before);
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the entries

// While a dialog is open its entry returns the same window and opens nothing; its teardown
// closes its channels and clears the flag, so the next call opens a new dialog.
TEST_F(Qv2, AnOpenDialogIsReturnedAgainAndItsTeardownClosesItsChannels) {
  StartLab(0);
  struct Case {
    const char* entry;
    std::string caption;
    WORD channels;
  } cases[] = {{"a_qv2_dout", kDoutCaption, 9}, {"a_qv2_din", kDinCaption, 1},
               {"a_qv2_aout", kAoutCaption, 2}, {"a_qv2_ain", kAinCaption, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    HWND w = Call(c.entry);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(UiDriver::Text(w), c.caption);
    EXPECT_EQ(Channels(), c.channels);
    EXPECT_EQ(Call(c.entry), w);
    EXPECT_EQ(Channels(), c.channels);
    Close(w);
    EXPECT_EQ(Channels(), 0);
    HWND again = Call(c.entry);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Channels(), c.channels);
    Close(again);
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// A driver error pending after the channels' opening: KRT1's box, no dialog and nothing
// left open on the board; the next call opens them all.
TEST_F(Qv2, AReportedErrorAtTheEntryLeavesNoChannelOpen) {
  for (const char* entry : {"a_qv2_dout", "a_qv2_din"}) {
    SCOPED_TRACE(entry);
    StartLab(0);
    B().Inject({.call = "mdd8_open_channel", .code = QVX_ERR_MDD_SERVICE, .count = 1,
                .skip = std::string(entry) == "a_qv2_dout" ? 3 : 0});
    EXPECT_EQ(Call(entry), nullptr);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kErrorTitle);
    EXPECT_EQ(Channels(), 0);
    HWND w = Call(entry);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Channels(), std::string(entry) == "a_qv2_dout" ? 9 : 1);
    EXPECT_TRUE(NewBoxes().empty());
    NextCase();
  }
  // The analog entries: an error of the variant check gives the box and 0.
  StartLab(0);
  B().Inject({.call = "qv2_card_check", .code = QVX_ERR_MDD_SERVICE, .count = 1});
  EXPECT_EQ(Call("a_qv2_aout"), nullptr);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(Channels(), 0);
}

// A variant above 3 makes the analog entries return 0 without a message.
TEST_F(Qv2, AnUnknownVariantOpensNoAnalogDialog) {
  StartLab(4);
  EXPECT_EQ(Call("a_qv2_aout"), nullptr);
  EXPECT_EQ(Call("a_qv2_ain"), nullptr);
  EXPECT_EQ(Channels(), 0);
  EXPECT_TRUE(NewBoxes().empty());
}

// The library's filter gives its modeless dialogs their keys in the caller's loop: Esc
// ends a dialog as "E&xit" does, and the next call opens a new one.
TEST_F(Qv2, TheFilterGivesTheDialogsTheirKeys) {
  StartLab(0);
  auto filter = reinterpret_cast<BOOL(WINAPI*)(MSG*)>(::GetProcAddress(::LoadLibraryA("a_qv2"), "a_qv2_filter_msg"));
  ASSERT_NE(filter, nullptr);
  EXPECT_FALSE(filter(nullptr));
  HWND ain = Call("a_qv2_ain");
  ASSERT_NE(ain, nullptr);
  MSG msg = {};
  msg.hwnd = UiDriver::Control(ain, IDC_AIN_READ);
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(filter(&msg));
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(ain));
  EXPECT_EQ(Channels(), 0);
  HWND again = Call("a_qv2_ain");
  ASSERT_NE(again, nullptr);
  // Enter does nothing.
  msg.hwnd = UiDriver::Control(again, IDC_AIN_READ);
  msg.wParam = VK_RETURN;
  filter(&msg);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(::IsWindow(again));
}

// ---------------------------------------------------------------- digital dialogs

TEST_F(Qv2, DigitalOutputsStartDisabledAtZeroAndTheirButtonsSetThem) {
  StartLab(0);
  WriteOwn(0x102, 1, 0, 1);
  WriteOwn(0x102, 6, 0, 1);
  WriteOwn(0x401, 0, 0, 1);
  ASSERT_EQ(Lab().DrivenLines(), 0x42);
  HWND dout = Call("a_qv2_dout");
  ASSERT_NE(dout, nullptr);
  EXPECT_EQ(Lab().doutWritten, 0);  // every bit and the control written 0
  EXPECT_EQ(Lab().control, 0);
  for (int n = 0; n < 8; ++n) EXPECT_EQ(Checked(dout, IDC_DOUT0 + n), BST_UNCHECKED) << n;
  Click(dout, IDC_DOUT0 + 6);
  Click(dout, IDC_DOUT0 + 1);
  EXPECT_EQ(Item(dout, IDC_DOUT0 + 6), "1");
  Click(dout, IDC_DOUT0 + 6);
  EXPECT_EQ(Item(dout, IDC_DOUT0 + 6), "0");
  EXPECT_EQ(Lab().doutWritten, 0x02);
  Click(dout, IDC_DOUT_ENABLE);
  EXPECT_EQ(Item(dout, IDC_DOUT_ENABLE), "Outputs enabled");
  EXPECT_EQ(Lab().DrivenLines(), 0x02);
  Click(dout, IDC_DOUT_ENABLE);
  EXPECT_EQ(Item(dout, IDC_DOUT_ENABLE), "Outputs disabled");
  EXPECT_EQ(Lab().DrivenLines(), 0);
  Click(dout, IDC_EXIT);
  EXPECT_FALSE(::IsWindow(dout));
  EXPECT_EQ(Channels(), 0);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(Qv2, DigitalInputsReadOnceOrEvery500Ms) {
  StartLab(0, R"(, "digitalIn": "0x8001")");
  HWND din = Call("a_qv2_din");
  ASSERT_NE(din, nullptr);
  EXPECT_EQ(Item(din, IDC_DIN0), "");  // empty until the first read
  Click(din, IDC_DIN_READ);
  std::vector<std::string> expected(16, "0");
  expected[0] = expected[15] = "1";
  EXPECT_EQ(DinTexts(din), expected);

  Click(din, IDC_DIN_AUTO);
  EXPECT_FALSE(Enabled(din, IDC_DIN_READ));
  SetDigitalIn(0x0002);
  clock.Advance(499);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(din, IDC_DIN0 + 1), "0");
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(din, IDC_DIN0 + 1), "1");
  EXPECT_EQ(Item(din, IDC_DIN0), "0");
  Click(din, IDC_DIN_AUTO);
  EXPECT_TRUE(Enabled(din, IDC_DIN_READ));
  SetDigitalIn(0x0004);
  clock.Advance(1000);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(din, IDC_DIN0 + 2), "0");  // manual again

  // A read error while reading automatically: one box, the dialog closed, no read after.
  Click(din, IDC_DIN_AUTO);
  B().Inject({.call = "mdd8_read_channel_word", .code = QVX_ERR_CHANNEL_SERVICE, .count = -1});
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kErrorTitle);
  EXPECT_FALSE(::IsWindow(din));
  clock.Advance(2000);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(NewBoxes().empty());
  B().ClearFaults();
  EXPECT_EQ(Channels(), 0);
}

// "E&xit" and WM_CLOSE stop the polling and end the dialog, with its channel.
TEST_F(Qv2, DigitalInputsEndByExitAndByClose) {
  StartLab(0);
  for (bool exitButton : {true, false}) {
    HWND din = Call("a_qv2_din");
    ASSERT_NE(din, nullptr);
    Click(din, IDC_DIN_AUTO);
    if (exitButton) {
      Click(din, IDC_EXIT);
      EXPECT_FALSE(::IsWindow(din));
    } else {
      Close(din);
    }
    EXPECT_EQ(Channels(), 0);
    clock.Advance(1000);
    UiDriver::RunUntilIdle();
    EXPECT_TRUE(NewBoxes().empty());
  }
}

// ---------------------------------------------------------------- analog outputs

// The variants' range lists and correction controls; the outputs open at the variant's
// bipolar range, uncorrected, and the dialog starts from the codes they hold.
TEST_F(Qv2, AnalogOutputsOpenByVariant) {
  const std::vector<std::string> all = {"0 ... +5 V", "0 ... +10 V", "-5 ... +5 V", "-10 ... +10 V", "0 ... 20 mA"};
  struct Case {
    int variant;
    std::vector<std::string> ranges;
    bool correction;
    double fullScale;
  } cases[] = {{0, all, true, 10}, {1, {"-5 ... +5 V"}, false, 5}, {2, {"-10 ... +10 V"}, false, 10}, {3, all, true, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    StartLab(c.variant);
    WriteOwn(0x203, 0, c.variant == 1 ? 101 : 102, 700);
    HWND aout = Call("a_qv2_aout");
    ASSERT_NE(aout, nullptr);
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(Items(aout, IDC_AOUT_RANGE0 + n), c.ranges);
      EXPECT_EQ(Selected(aout, IDC_AOUT_RANGE0 + n), c.variant == 1 ? "-5 ... +5 V" : "-10 ... +10 V");
      EXPECT_EQ(Shown(aout, IDC_AOUT_CORRECTION0 + n), c.correction);
      EXPECT_EQ(Shown(aout, IDC_AOUT_CORRECTION_LABEL0 + n), c.correction);
      EXPECT_EQ(Selected(aout, IDC_AOUT_CORRECTION0 + n), "Off");
      EXPECT_EQ(Selected(aout, IDC_AOUT_FORMAT0 + n), "V");
      EXPECT_EQ(SliderRange(aout, IDC_AOUT_SLIDER0 + n), std::make_pair(-2048, 2047));
    }
    EXPECT_FALSE(Shown(aout, IDC_AOUT_SET));
    EXPECT_EQ(Position(aout, IDC_AOUT_SLIDER0), 700);
    EXPECT_EQ(Position(aout, IDC_AOUT_SLIDER0 + 1), 0);
    // One slider step writes both outputs through the entry's channels.
    PressIn(aout, IDC_AOUT_SLIDER0, VK_RIGHT);
    EXPECT_EQ(Lab().held.at(0), 701);
    EXPECT_EQ(Lab().held.at(1), 0);
    EXPECT_EQ(Lab().outputs.at(0), Uncorrected(701, c.fullScale, 2048));
    EXPECT_EQ(Lab().outputs.at(1), Uncorrected(0, c.fullScale, 2048));
    EXPECT_TRUE(NewBoxes().empty());
    NextCase();
  }
}

// A range or correction chosen reopens the output and writes it again with what it holds.
TEST_F(Qv2, AnalogOutputRangeAndCorrectionReopenTheOutput) {
  StartLab(0);
  WriteOwn(0x203, 0, 102, 1000);
  HWND aout = Call("a_qv2_aout");
  ASSERT_NE(aout, nullptr);
  Choose(aout, IDC_AOUT_RANGE0, "0 ... 20 mA");
  EXPECT_EQ(SliderRange(aout, IDC_AOUT_SLIDER0), std::make_pair(0, 4095));
  EXPECT_EQ(Position(aout, IDC_AOUT_SLIDER0), 1000);
  EXPECT_EQ(Lab().outputs.at(0), Uncorrected(1000, 20, 4096));
  EXPECT_EQ(Item(aout, IDC_AOUT_VALUE0), "4.883 mA");
  Choose(aout, IDC_AOUT_CORRECTION0, "On");
  EXPECT_EQ(Lab().outputs.at(0), std::lround(1000 * 20 / 4096.0 * 1e6));
  Choose(aout, IDC_AOUT_CORRECTION0, "Off");
  EXPECT_EQ(Lab().outputs.at(0), Uncorrected(1000, 20, 4096));
  Choose(aout, IDC_AOUT_RANGE0, "-5 ... +5 V");
  EXPECT_EQ(SliderRange(aout, IDC_AOUT_SLIDER0), std::make_pair(-2048, 2047));
  EXPECT_EQ(Lab().outputs.at(0), Uncorrected(1000, 5, 2048));
  EXPECT_EQ(Channels(), 2);
  Choose(aout, IDC_AOUT_FORMAT0, "Hex");
  EXPECT_EQ(Item(aout, IDC_AOUT_VALUE0), "3E8");
  Click(aout, IDC_EXIT);
  EXPECT_FALSE(::IsWindow(aout));
  EXPECT_EQ(Channels(), 0);
  EXPECT_TRUE(NewBoxes().empty());
}

// A typed value moves the slider at once and is written when the edit loses the focus.
TEST_F(Qv2, ATypedValueMovesTheSliderAndIsWrittenOnLeaving) {
  StartLab(0);
  HWND aout = Call("a_qv2_aout");
  ASSERT_NE(aout, nullptr);
  Enter(aout, IDC_AOUT_VALUE0, "2,5");
  EXPECT_EQ(Position(aout, IDC_AOUT_SLIDER0), 512);
  EXPECT_EQ(Lab().held.count(0), 0u);  // not written yet
  ::SetFocus(UiDriver::Control(aout, IDC_AOUT_VALUE0 + 1));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Lab().held.at(0), 512);
  EXPECT_EQ(Item(aout, IDC_AOUT_VALUE0), "2.500 V");
  // The edit holds what the conversion's buffer takes; a key more at the limit formats the
  // text from the slider and writes, as leaving does.
  const int32_t held1 = Lab().held.at(1);
  const std::string longest = "5." + std::string(97, '0');
  Enter(aout, IDC_AOUT_VALUE0 + 1, longest);
  EXPECT_EQ(Item(aout, IDC_AOUT_VALUE0 + 1), longest);
  EXPECT_EQ(Position(aout, IDC_AOUT_SLIDER0 + 1), 1024);
  EXPECT_EQ(Lab().held.at(1), held1);
  ui.TypeInto(UiDriver::Control(aout, IDC_AOUT_VALUE0 + 1), "0", false);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(aout, IDC_AOUT_VALUE0 + 1), "5.000 V");
  EXPECT_EQ(Lab().held.at(1), 1024);
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- analog inputs

TEST_F(Qv2, AnalogInputsByVariant) {
  const std::vector<std::string> table = {
      "-625 ... 0 mV",    "-1,25 ... 0 V",  "-2,5 ... 0 V",   "-5 ... 0 V",      "-10 ... 0 V",     "0 ... 625 mV",
      "0 ... 1,25 V",     "0 ... 2,5 V",    "0 ... 5 V",      "0 ... 10 V",      "-312,5 .... 312,5 mV",
      "-625 ... 625 mV",  "-1,25 ... 1,25 V", "-2,5 ... 2,5 V", "-5 ... 5 V",    "-10 ... 10 V"};
  struct Case {
    int variant;
    std::vector<std::string> ranges;
    WORD channels;
    std::string ain0;
  } cases[] = {{0, table, 16, "2.500 V"}, {1, {"-5 ... +5 V"}, 8, "1.875 V"}, {2, {"-10 ... +10 V"}, 16, "2.500 V"},
               {3, table, 16, "2.500 V"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    StartLab(c.variant);
    HWND ain = Call("a_qv2_ain");
    ASSERT_NE(ain, nullptr);
    EXPECT_EQ(Channels(), c.channels);
    for (int n = 0; n < 16; ++n) {
      const bool shown = c.variant != 1 || n < 8;
      EXPECT_EQ(Shown(ain, AinValue(n)), shown) << n;
      EXPECT_EQ(Shown(ain, AinRange(n)), shown) << n;
      EXPECT_EQ(Shown(ain, AinLabel(n)), shown) << n;
      EXPECT_EQ(Items(ain, AinFormat(n)), (std::vector<std::string>{"Dec", "Hex", "V"})) << n;
      EXPECT_EQ(Selected(ain, AinFormat(n)), "V") << n;
      if (!shown) continue;
      EXPECT_EQ(Items(ain, AinRange(n)), c.ranges) << n;
      EXPECT_EQ(Selected(ain, AinRange(n)), c.ranges.back()) << n;
    }
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(Checked(ain, AinDifferential(k)), c.variant == 1 ? BST_CHECKED : BST_UNCHECKED) << k;
      EXPECT_EQ(Enabled(ain, AinDifferential(k)), c.variant != 1) << k;
    }
    EXPECT_EQ(Item(ain, IDC_AIN_PERIOD), "1000");
    Click(ain, IDC_AIN_READ);
    EXPECT_EQ(Item(ain, AinValue(0)), c.ain0);  // variant 1: 2.5 V against AIN-8's 0.625 V
    EXPECT_EQ(Item(ain, AinValue(8)), c.variant == 1 ? "" : "0.625 V");
    Click(ain, IDC_AIN_EXIT);
    EXPECT_FALSE(::IsWindow(ain));
    EXPECT_EQ(Channels(), 0);
    EXPECT_TRUE(NewBoxes().empty());
    NextCase();
  }
}

// A pair switched to differential hides its second input's row and opens its differential
// channel; switched back, the first input is reopened single-ended (its held handle closed
// first) and the second is read again. A range chosen reopens that input.
TEST_F(Qv2, PairsAndRangesReopenTheirInputs) {
  StartLab(0);
  HWND ain = Call("a_qv2_ain");
  ASSERT_NE(ain, nullptr);
  Click(ain, IDC_AIN_READ);
  EXPECT_EQ(Item(ain, AinValue(11)), "1.250 V");
  Click(ain, AinDifferential(3));
  EXPECT_FALSE(Shown(ain, AinValue(11)));
  EXPECT_EQ(Channels(), 17);  // the single-ended channels stay open
  SetSignal(11, 625000);
  Click(ain, IDC_AIN_READ);
  EXPECT_EQ(Item(ain, AinValue(3)), "1.250 V");   // 1.875 V against 0.625 V
  EXPECT_EQ(Item(ain, AinValue(11)), "1.250 V");  // not read: its last text
  Click(ain, AinDifferential(3));
  EXPECT_TRUE(Shown(ain, AinValue(11)));
  EXPECT_EQ(Channels(), 17);  // reopened in place
  Click(ain, IDC_AIN_READ);
  EXPECT_EQ(Item(ain, AinValue(3)), "1.875 V");
  EXPECT_EQ(Item(ain, AinValue(11)), "0.625 V");

  Choose(ain, AinFormat(0), "Dec");
  Click(ain, IDC_AIN_READ);
  EXPECT_EQ(Item(ain, AinValue(0)), "512");
  Choose(ain, AinRange(0), "0 ... 10 V");
  EXPECT_EQ(Channels(), 17);
  Click(ain, IDC_AIN_READ);
  EXPECT_EQ(Item(ain, AinValue(0)), "1024");
  EXPECT_TRUE(NewBoxes().empty());
  Close(ain);
  EXPECT_EQ(Channels(), 0);
}

// Automatic reading at the period of the edit; a number outside 1 to 65535 has the
// standard prompt, leaves reading manual and keeps the last valid period.
TEST_F(Qv2, AnalogInputsReadAtThePeriodOfTheEdit) {
  StartLab(0);
  HWND ain = Call("a_qv2_ain");
  ASSERT_NE(ain, nullptr);
  Enter(ain, IDC_AIN_PERIOD, "70000");
  Click(ain, IDC_AIN_AUTO);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Please enter an integer between 1 and 65535.");
  EXPECT_EQ(Checked(ain, IDC_AIN_AUTO), BST_UNCHECKED);
  EXPECT_TRUE(Enabled(ain, IDC_AIN_READ));
  clock.Advance(3000);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(ain, AinValue(0)), "");  // nothing read

  Enter(ain, IDC_AIN_PERIOD, "250");
  Click(ain, IDC_AIN_AUTO);
  EXPECT_FALSE(Enabled(ain, IDC_AIN_READ));
  clock.Advance(249);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(ain, AinValue(0)), "");
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(ain, AinValue(0)), "2.500 V");
  SetSignal(0, -1875000);
  clock.Advance(250);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(ain, AinValue(0)), "-1.875 V");
  // A read error: one box, the dialog closed.
  B().Inject({.call = "mdd8_read_channel_short", .code = QVX_ERR_CHANNEL_SERVICE, .count = -1});
  clock.Advance(250);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_FALSE(::IsWindow(ain));
  clock.Advance(1000);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(NewBoxes().empty());
  B().ClearFaults();
  EXPECT_EQ(Channels(), 0);
}

}  // namespace
