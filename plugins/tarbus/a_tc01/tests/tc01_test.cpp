// The T-C01 plug-in through KRT32's plug-in host, on benches built in the tests and on the
// installation's default bench, with the pages' 100 ms timers and the bench's pulses on the
// virtual clock: the sheet, each mode's record, the settings dialog's lists, Start and Stop,
// the readings (overflow and underflow among them), the LED, the outputs and the inputs,
// and the T-X01's supply currents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "module_plugin_test.h"

namespace {

constexpr int kCounterTab = 3, kLedTab = 4;
// The "Counter" page's controls by counter: mode, data, start, stop, settings.
struct Ids {
  int mode, data, start, stop, settings;
};
constexpr Ids kIds[3] = {{26000, 26001, 26002, 26003, 26004}, {26005, 26006, 26007, 26008, 26009},
                         {26015, 26016, 26017, 26018, 26019}};
constexpr int kPowerGroup = 26020, kPower3v3 = 26021, kPowerM12 = 26023;
constexpr int kReference = 26004, kInput = 26006, kSettingsMode = 26008;
constexpr int kLed = 26005, kDin0 = 26006, kDout0 = 26018;

// A carrier without a CPU module (the drivers run on the PC): a T-C01/L with pulses on
// DIN-0 (1000 Hz) and DIN-2 (250 Hz).
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 3, "kind": "T-C01", "variant": 0, "pulses": {"0": 1000, "2": 250}}]}]})";
// A T-C01/P on a T-X01 of revision 323, whose driver runs on the CPU module.
const char kAdapterBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}},
    {"slot": 4, "kind": "T-X01", "version": "C1", "adapter": {"supplyMilliamps": [5000, 42, -21]}},
    {"slot": 4, "layer": 1, "kind": "T-C01", "variant": 1}]}]})";

class Tc01Test : public ModulePluginTest {
 protected:
  Tc01Test() : ModulePluginTest("a_tc01") {}
  void StartKrt32(const char* bench = kBench, const char* commandLine = "") {
    ModulePluginTest::StartKrt32(bench, commandLine);
  }
  void Choose(HWND page, int id, const std::string& text) {
    ASSERT_TRUE(ui.ChooseInCombo(Item(page, id), text)) << text;
    Pump();
  }
  void Type(HWND page, int id, const std::string& text) {
    ::SetWindowTextA(Item(page, id), text.c_str());
    Pump();
  }
  // The 24-byte records open on the module, in the order they were opened.
  static std::vector<std::vector<uint8_t>> Records(WORD slot, WORD layer = 0) {
    std::vector<std::vector<uint8_t>> out;
    for (auto& d : bench::Bench::Current()->OpenChannels(0, slot, layer))
      if (d.size() == 24) out.push_back(d);
    return out;
  }
  // The counter records open on the module at slot 3, by counter number.
  static std::vector<std::vector<uint8_t>> CounterRecords() {
    std::vector<std::vector<uint8_t>> out;
    for (auto& d : Records(3))
      if (U16(d, 0) >= 0x0501 && U16(d, 0) <= 0x0609) out.push_back(d);
    return out;
  }
  // Runs `step` on the settings dialog of counter i once it is up.
  bool Settings(HWND page, int i, const std::function<void(HWND)>& step) {
    bool shown = false;
    ui.WhenShown("Counter Settings", [&, step](HWND dialog) {
      shown = true;
      step(dialog);
    });
    Click(page, kIds[i].settings);
    return shown;
  }
  struct Combo {
    bool enabled;
    std::vector<std::string> items;
    std::string selected;
    bool operator==(const Combo&) const = default;
  };
  static Combo ReadCombo(HWND dialog, int id) {
    HWND combo = Item(dialog, id);
    Combo out{UiDriver::Enabled(combo), UiDriver::Items(combo), ""};
    const int at = UiDriver::CurrentItem(combo);
    if (at >= 0 && at < int(out.items.size())) out.selected = out.items[size_t(at)];
    return out;
  }
};

TEST_F(Tc01Test, TheSheetHoldsCounterAndLedPagesAndPerformanceForSupervisors) {
  for (const char* line : {"", "/svmode"}) {
    SCOPED_TRACE(line);
    StartKrt32(kBench, line);
    HWND sheet = Open(3);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), "T-C01/L (Board: 0 Slot: 3 Layer: 0)");
    std::vector<std::string> tabs = {"Info", "EEPROM", "EEPROM (User)", "Counter", "LED\\DIN\\DOUT"};
    if (*line) tabs.push_back("Performance");
    EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)), tabs);
    HWND page = Page(sheet, kCounterTab);
    EXPECT_EQ(UiDriver::Items(Item(page, kIds[1].mode)),
              (std::vector<std::string>{"Timer", "Up Counter", "Down Counter", "Pulsewidth Counter", "Frequency Counter",
                                        "Period Counter", "Incremental Counter"}));
    EXPECT_EQ(UiDriver::CurrentItem(Item(page, kIds[1].mode)), -1);
    EXPECT_FALSE(UiDriver::Visible(Item(page, kPowerGroup))) << "no T-X01 below the module";
    EXPECT_TRUE(Records(3).empty()) << "no counter open before Start";
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// The record a mode gives counter 2 (Start opens it); "Timer" after another mode keeps the
// pair that mode chose.
TEST_F(Tc01Test, EachModeSetsItsRecordFields) {
  StartKrt32();
  HWND page = Page(Open(3), kCounterTab);
  struct Case {
    const char* mode;
    std::vector<uint16_t> words;  // words 0 to 9 of the record
  } cases[] = {
      {"Up Counter", {0x0602, 2, 2, 1, 1, 1, 8, 0, 0, 4}},
      {"Timer", {0x0501, 2, 2, 1, 1, 1, 4, 20, 0, 4}},
      {"Down Counter", {0x0603, 2, 2, 1, 1, 1, 8, 20, 0, 4}},
      {"Frequency Counter", {0x0605, 2, 2, 1, 2, 1, 0x200C, 20, 0, 4}},
      {"Pulsewidth Counter", {0x0606, 2, 2, 1, 2, 1, 0x200C, 20, 0, 4}},
      {"Period Counter", {0x0607, 2, 2, 1, 2, 1, 0x200C, 20, 0, 4}},
      {"Incremental Counter", {0x0609, 2, 2, 1, 1, 1, 0x89, 20, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Choose(page, kIds[2].mode, c.mode);
    Click(page, kIds[2].start);
    auto records = CounterRecords();
    ASSERT_EQ(records.size(), 1u);
    std::vector<uint16_t> words;
    for (size_t w = 0; w < 10; ++w) words.push_back(U16(records[0], 2 * w));
    EXPECT_EQ(words, c.words);
    Click(page, kIds[2].stop);
    EXPECT_TRUE(CounterRecords().empty());
  }
}

// The dialog's lists by mode and counter; OK writes the chosen clock and pair.
TEST_F(Tc01Test, TheSettingsDialogOffersWhatTheModeAllows) {
  StartKrt32();
  HWND page = Page(Open(3), kCounterTab);
  const Combo none = {false, {}, ""};
  ASSERT_TRUE(Settings(page, 0, [&](HWND d) {
    EXPECT_EQ(ReadCombo(d, kReference), none) << "no mode chosen yet";
    EXPECT_EQ(ReadCombo(d, kInput), none);
    EXPECT_EQ(ReadCombo(d, kSettingsMode), none);
    ui.ClickButton(d, IDCANCEL);
  }));

  Choose(page, kIds[0].mode, "Timer");
  ASSERT_TRUE(Settings(page, 0, [&](HWND d) {
    Combo reference = ReadCombo(d, kReference);
    EXPECT_TRUE(reference.enabled);
    ASSERT_EQ(reference.items.size(), 21u);
    EXPECT_EQ(reference.items[0], "external");
    EXPECT_EQ(reference.items[1], "20 MHz");
    EXPECT_EQ(reference.items[6], "500 KHz");
    EXPECT_EQ(reference.selected, "10 Hz");
    EXPECT_FALSE(ReadCombo(d, kInput).enabled);
    EXPECT_TRUE(ui.ChooseInCombo(Item(d, kReference), "1 KHz"));
    ui.ClickButton(d, IDOK);
  }));

  struct Case {
    int counter;
    const char* mode;
    Combo input;
    bool reference;
  } cases[] = {
      {1, "Up Counter", {true, {"DIN-2 / DIN-3", "DIN-8 / DIN-9"}, "DIN-2 / DIN-3"}, false},
      {2, "Up Counter", {true, {"DIN-4 / DIN-5", "DIN-10 / DIN-11"}, "DIN-4 / DIN-5"}, false},
      {0, "Incremental Counter",
       {true, {"DIN-0 / DIN-1", "DIN-2 / DIN-3", "DIN-4 / DIN-5", "DIN-6 / DIN-7", "DIN-8 / DIN-9", "DIN-10 / DIN-11"},
        "DIN-0 / DIN-1"},
       false},
      {1, "Period Counter", {true, {"DIN-2 / DIN-3", "DIN-8 / DIN-9"}, "DIN-2 / DIN-3"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Choose(page, kIds[c.counter].mode, c.mode);
    ASSERT_TRUE(Settings(page, c.counter, [&](HWND d) {
      EXPECT_EQ(ReadCombo(d, kInput), c.input);
      EXPECT_EQ(ReadCombo(d, kReference).enabled, c.reference);
      ui.ClickButton(d, IDCANCEL);
    }));
  }

  // OK takes the lists' choices into the record: counter 1's pair, counter 0's clock.
  ASSERT_TRUE(Settings(page, 1, [&](HWND d) {
    EXPECT_TRUE(ui.ChooseInCombo(Item(d, kInput), "DIN-8 / DIN-9"));
    ui.ClickButton(d, IDOK);
  }));
  Choose(page, kIds[0].mode, "Timer");  // Timer sets the clock to 10 Hz again
  ASSERT_TRUE(Settings(page, 0, [&](HWND d) {
    EXPECT_TRUE(ui.ChooseInCombo(Item(d, kReference), "1 KHz"));
    ui.ClickButton(d, IDOK);
  }));
  Click(page, kIds[0].start);
  Click(page, kIds[1].start);
  auto records = CounterRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(U16(records[0], 14), 14) << "counter 0: 1 KHz";
  EXPECT_EQ(U16(records[1], 18), 16) << "counter 1: DIN-8 / DIN-9";
}

// Start disables the counter's setup and opens its channel, Stop closes it and enables the
// setup; a failed open or Timer write leaves the setup enabled (the write's channel open).
TEST_F(Tc01Test, StartAndStopSwitchTheControlsAndTheChannel) {
  StartKrt32();
  HWND page = Page(Open(3), kCounterTab);
  auto setupEnabled = [&](int i) {
    std::vector<bool> out;
    for (int id : {kIds[i].mode, kIds[i].data, kIds[i].start, kIds[i].settings, kIds[i].stop})
      out.push_back(UiDriver::Enabled(Item(page, id)));
    return out;
  };
  const std::vector<bool> enabled = {true, true, true, true, true}, running = {false, false, false, false, true};
  Choose(page, kIds[1].mode, "Up Counter");
  Click(page, kIds[1].start);
  EXPECT_EQ(setupEnabled(1), running);
  EXPECT_EQ(CounterRecords().size(), 1u);
  EXPECT_EQ(setupEnabled(0), enabled);
  Click(page, kIds[1].stop);
  EXPECT_EQ(setupEnabled(1), enabled);
  EXPECT_TRUE(CounterRecords().empty());

  NewBoxes();
  Inject("orb_open_channel", 1, 3);
  Click(page, kIds[1].start);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(setupEnabled(1), enabled);
  EXPECT_TRUE(CounterRecords().empty());

  Choose(page, kIds[0].mode, "Timer");
  Inject("orb_write_channel_block", 1, 3);
  Click(page, kIds[0].start);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(setupEnabled(0), enabled);
  EXPECT_EQ(CounterRecords().size(), 1u) << "the channel stays open";
}

// A "Data:" text that is not an unsigned number gets the framework's message; Start goes
// on with the value it has.
TEST_F(Tc01Test, DataTakesUnsignedNumbers) {
  StartKrt32();
  HWND page = Page(Open(3), kCounterTab);
  Choose(page, kIds[0].mode, "Timer");
  Type(page, kIds[0].data, "-5");
  NewBoxes();
  Click(page, kIds[0].start);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Please enter a positive integer."});
  EXPECT_EQ(CounterRecords().size(), 1u);
  EXPECT_EQ(Module(3, [](const bench::Module& m) { return m.counters.at(0); }), 0u) << "the value it had";
}

// What the counters show every 100 ms from the bench's pulses and reference clock; a Timer
// started with 70000 counts down from 4464; after Stop the field keeps its last text.
TEST_F(Tc01Test, CountersShowWhatTheBenchCounts) {
  StartKrt32();
  HWND page = Page(Open(3), kCounterTab);
  Choose(page, kIds[0].mode, "Up Counter");  // DIN-0 / DIN-1: 1000 Hz
  Choose(page, kIds[1].mode, "Frequency Counter");
  ASSERT_TRUE(Settings(page, 1, [&](HWND d) {  // 250 Hz in 100 ms
    ui.ClickButton(d, IDOK);
  }));
  Choose(page, kIds[2].mode, "Timer");
  ASSERT_TRUE(Settings(page, 2, [&](HWND d) {
    EXPECT_TRUE(ui.ChooseInCombo(Item(d, kReference), "1 KHz"));
    ui.ClickButton(d, IDOK);
  }));
  Type(page, kIds[2].data, "70000");
  for (int i = 0; i < 3; ++i) Click(page, kIds[i].start);
  EXPECT_EQ(Module(3, [](const bench::Module& m) { return m.counters.at(2); }), 4464u) << "the low 16 bits";
  Run(1000);
  const int up = std::atoi(Text(page, kIds[0].data).c_str());
  EXPECT_GE(up, 900);
  EXPECT_LE(up, 1000);
  EXPECT_EQ(Text(page, kIds[1].data), "25");
  const int timer = std::atoi(Text(page, kIds[2].data).c_str());
  EXPECT_GE(timer, 4464 - 1000);
  EXPECT_LE(timer, 4464 - 900);

  Click(page, kIds[0].stop);
  const std::string last = Text(page, kIds[0].data);
  Run(300);
  EXPECT_EQ(Text(page, kIds[0].data), last) << "no longer refreshed";
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(Tc01Test, PassingAnEndShowsOverflowAndUnderflow) {
  StartKrt32();
  HWND page = Page(Open(3), kCounterTab);
  Choose(page, kIds[0].mode, "Up Counter");
  Choose(page, kIds[1].mode, "Down Counter");
  Click(page, kIds[0].start);
  Click(page, kIds[1].start);
  clock.Advance(262200);  // 262200 pulses of DIN-0 (four times round), 65550 of DIN-2
  Pump();
  EXPECT_EQ(Text(page, kIds[0].data), "Counter Overflow");
  EXPECT_EQ(Text(page, kIds[1].data), "Counter Underflow");
  Run(100);
  const int up = std::atoi(Text(page, kIds[0].data).c_str());
  EXPECT_GT(up, 0);
  EXPECT_LT(up, 200) << Text(page, kIds[0].data);
  EXPECT_TRUE(NewBoxes().empty()) << "shown in the field, not in a box";
}

// A read that keeps failing shows one box and stops the page's refresh until the page is
// next activated (before, a new box came every 100 ms).
TEST_F(Tc01Test, AFailingReadShowsOneBoxUntilThePageIsActivatedAgain) {
  StartKrt32();
  HWND sheet = Open(3);
  HWND page = Page(sheet, kCounterTab);
  Choose(page, kIds[0].mode, "Up Counter");
  Click(page, kIds[0].start);
  NewBoxes();
  Inject("orb_read_channel_block", -1, 3);
  Run(1000);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(Text(page, kIds[0].data), "");
  EXPECT_EQ(UiDriver::TabSelection(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)), kCounterTab);
  Page(sheet, kLedTab);
  EXPECT_EQ(UiDriver::TabSelection(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)), kLedTab)
      << "the page is left although its field shows no number";
  Run(300);
  EXPECT_TRUE(NewBoxes().empty()) << "the counter page's timer stops while another page is active";
  Page(sheet, kCounterTab);
  Run(1000);
  EXPECT_EQ(NewBoxes().size(), 1u);
}

// On a T-X01 the page shows the supply currents ('>' for a raw value at the converter's
// end) from adapter channels opened with the T-C01's record; a T-X01 of another revision
// warns once and leaves the fields empty.
TEST_F(Tc01Test, SupplyCurrentsOnATestAdapter) {
  for (const char* version : {"C1", "B1"}) {
    SCOPED_TRACE(version);
    std::string bench = kAdapterBench;
    bench.replace(bench.find("\"C1\""), 4, std::string("\"") + version + "\"");
    StartKrt32(bench.c_str());
    HWND page = Page(Open(4, 1), kCounterTab);
    EXPECT_TRUE(UiDriver::Visible(Item(page, kPowerGroup))) << ::testing::PrintToString(NewBoxes());
    auto adapter = bench::Bench::Current()->OpenChannels(0, 4, 0);
    ASSERT_EQ(adapter.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(U16(adapter[k], 0), 0x0202);
      EXPECT_EQ(U16(adapter[k], 6), 0) << "the T-C01's fourth word";
      EXPECT_EQ(U16(adapter[k], 14), k + 2) << "inputs 2, 3, 4";
    }
    Run(500);
    std::vector<std::string> shown = NewBoxes();
    if (std::string(version) == "C1") {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(Text(page, kPower3v3).substr(0, 1), ">");
      EXPECT_EQ(Text(page, kPowerM12).substr(0, 1), " ");
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{"Unbekante Revision f\xFCr T-X01-Madul."});
      EXPECT_EQ(Text(page, kPower3v3), "");
    }
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// The LED and the outputs as the boxes are clicked; the inputs every 100 ms while the page
// is active; a failing input read shows one box.
TEST_F(Tc01Test, LedOutputsAndInputsActOnTheBench) {
  StartKrt32(R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
      {"slot": 3, "kind": "T-C01", "digitalIn": "0x0805"}]}]})");
  HWND sheet = Open(3);
  HWND page = Page(sheet, kLedTab);
  Click(page, kLed);
  EXPECT_EQ(Module(3, [](const bench::Module& m) { return m.leds[0]; }), 1);
  Click(page, kDout0 + 1);
  Click(page, kDout0 + 6);
  EXPECT_EQ(Module(3, [](const bench::Module& m) { return m.digitalOut & 0xFF; }), 0x42u);
  Click(page, kDout0 + 1);
  EXPECT_EQ(Module(3, [](const bench::Module& m) { return m.digitalOut & 0xFF; }), 0x40u);

  Run(200);
  std::vector<int> checked;
  for (int i = 0; i < 12; ++i)
    if (UiDriver::CheckState(Item(page, kDin0 + i)) == BST_CHECKED) checked.push_back(i);
  EXPECT_EQ(checked, (std::vector<int>{0, 2, 11}));
  EXPECT_FALSE(UiDriver::Enabled(Item(page, kDin0)));

  // The inputs are read only while the page is active.
  Page(sheet, kCounterTab);
  bench::Bench::Current()->ChangeVolatile(0, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(3, 0)->digitalIn = 0x0002;
    return 0;
  });
  Run(300);
  EXPECT_EQ(UiDriver::CheckState(Item(page, kDin0 + 1)), BST_UNCHECKED);
  Page(sheet, kLedTab);
  Run(200);
  EXPECT_EQ(UiDriver::CheckState(Item(page, kDin0 + 1)), BST_CHECKED);

  NewBoxes();
  Inject("orb_read_channel_ushort", -1, 3);
  Run(1000);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(UiDriver::CheckState(Item(page, kDin0 + 1)), BST_UNCHECKED) << "a failed read shows 0";
}

// The default bench: board 7's T-C01/L counts DIN-0's 1000 Hz.
TEST_F(Tc01Test, OnTheDefaultBenchBoard7sCounterCountsItsPulses) {
  StartKrt32(nullptr);
  HWND page = Page(Open(3, 0, 7), kCounterTab);
  Choose(page, kIds[0].mode, "Up Counter");
  Click(page, kIds[0].start);
  Run(1000);
  const int count = std::atoi(Text(page, kIds[0].data).c_str());
  EXPECT_GE(count, 900);
  EXPECT_LE(count, 1000);
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
