// The T-D02 plug-in through KRT32's plug-in host, on benches built in the tests and on the
// installation's default bench, with the pages' 100 ms timers on the virtual clock: the
// sheet by sub type, the DIO page's groups, outputs, inputs and LED, the timer pages'
// settings, the lines a timer takes from the DIO page, and the counts the bench's timers
// run through.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "module_plugin_test.h"

namespace {

constexpr int kDioTab = 3, kTimer0Tab = 4;
constexpr int kLine0 = 19005, kDin0 = 19044, kDout0 = 19058, kLabel0 = 19072;
constexpr int kReadDins = 19111, kAutoRead = 19112, kLed = 19113, kPowerGroup = 19129;
constexpr int kSettings = 19120, kSetTimer = 19121, kInitial = 19122, kReadTimer = 19123, kActual = 19124,
              kGate = 19125, kText = 19126, kAutoCount = 19127;
constexpr int kMode = 19123, kClock = 19124, kGateCombo = 19125, kCounting = 19126, kOut = 19127;

// A carrier without a CPU module: a T-D02/i (sub type 1) with lines 0, 2, 5 and 7 high, a
// T-D02 (0) and a T-D03 (2).
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 2, "kind": "T-D02", "variant": 1, "digitalIn": "0x00A5"},
    {"slot": 3, "kind": "T-D02", "variant": 0},
    {"slot": 4, "kind": "T-D03", "variant": 2}]}]})";

class Td02Test : public ModulePluginTest {
 protected:
  Td02Test() : ModulePluginTest("a_td02") {}
  void StartKrt32(const char* bench = kBench) { ModulePluginTest::StartKrt32(bench); }
  // The line-group records (kind 0x0103) open on the module: first line of each.
  static std::vector<int> OpenGroups(WORD slot) {
    std::vector<int> out;
    for (auto& d : bench::Bench::Current()->OpenChannels(0, slot, 0))
      if (d.size() == 14 && U16(d, 0) == 0x0103) out.push_back(U16(d, 2));
    return out;
  }
  static void Inject(const char* call, int count) { ModulePluginTest::Inject(call, count, 2); }
  // Runs `step` on the timer settings dialog once it is up.
  bool Settings(HWND page, const std::function<void(HWND)>& step) {
    bool shown = false;
    ui.WhenShown("Timer Settings", [&, step](HWND dialog) {
      shown = true;
      step(dialog);
    });
    Click(page, kSettings);
    return shown;
  }
  void Choose(HWND dialog, int id, const std::string& text) { EXPECT_TRUE(ui.ChooseInCombo(Item(dialog, id), text)) << text; }
  // The timer's record as last opened on the bench: wiring and mode.
  static std::pair<int, int> TimerRecord(WORD slot, int timer) {
    std::pair<int, int> out{-1, -1};
    for (auto& d : bench::Bench::Current()->OpenChannels(0, slot, 0))
      if (d.size() == 14 && U16(d, 0) == 0x0501 && U16(d, 2) == timer) out = {U16(d, 6), U16(d, 8)};
    return out;
  }
};

// The pages follow the sub type: timers only on sub type 1; sub type 2 hides lines 16-18
// and 36-38 and never opens them.
TEST_F(Td02Test, TheSheetFollowsTheSubType) {
  StartKrt32();
  struct Case {
    WORD slot;
    std::vector<std::string> ownTabs;
    std::vector<int> groups;  // first lines of the groups open after the DIO page's activation
  } cases[] = {
      {2, {"DIO/LED", "TIMER-0", "TIMER-1", "TIMER-2"}, {0, 4, 8, 12, 20, 24, 28, 32, 16, 17, 18, 36, 37, 38}},
      {3, {"DIO/LED"}, {0, 4, 8, 12, 20, 24, 28, 32, 16, 17, 18, 36, 37, 38}},
      {4, {"DIO/LED"}, {0, 4, 8, 12, 20, 24, 28, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    HWND sheet = Open(c.slot);
    ASSERT_TRUE(::IsWindow(sheet));
    std::vector<std::string> tabs = {"Info", "EEPROM", "EEPROM (User)"};
    tabs.insert(tabs.end(), c.ownTabs.begin(), c.ownTabs.end());
    EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)), tabs);
    HWND page = Page(sheet, kDioTab);
    EXPECT_EQ(OpenGroups(c.slot), c.groups);
    const bool hidden = c.slot == 4;
    for (int line : {16, 17, 18, 36, 37, 38}) EXPECT_EQ(UiDriver::Visible(Item(page, kLine0 + line)), !hidden) << line;
    EXPECT_EQ(Text(page, kLabel0 + 3), "Channel-3:");
    EXPECT_EQ(Text(page, kLabel0 + 16), hidden ? "Channel-16:" : "Channel-16");
    EXPECT_FALSE(UiDriver::Enabled(Item(page, kLine0 + 3)));
    EXPECT_TRUE(Checked(page, kDin0 + 0));
    EXPECT_FALSE(UiDriver::Visible(Item(page, kPowerGroup)));
  }
}

// "DOUT" of group 7 with lines 20 and 22 writes 0x05; "DIN" gives the lines back; reads put
// the inputs into the buttons; the LED follows its box.
TEST_F(Td02Test, GroupsSwitchWriteAndRead) {
  StartKrt32();
  bench::Bench::Current()->ChangeVolatile(0, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(2, 0)->leds[0] = 1;
    return 0;
  });
  HWND page = Page(Open(2), kDioTab);
  EXPECT_TRUE(Checked(page, kLed)) << "the LED as the module has it";
  Click(page, kDout0 + 7);
  EXPECT_TRUE(UiDriver::Enabled(Item(page, kLine0 + 20)));
  Click(page, kLine0 + 20);
  Click(page, kLine0 + 22);
  EXPECT_EQ(Module(2, [](const bench::Module& m) { return (m.digitalOut >> 20) & 0xF; }), 0x05u);
  EXPECT_EQ(Module(2, [](const bench::Module& m) { return (m.outputLines >> 20) & 0xF; }), 0xFu);
  Click(page, kDin0 + 7);
  EXPECT_FALSE(UiDriver::Enabled(Item(page, kLine0 + 20)));
  EXPECT_EQ(Module(2, [](const bench::Module& m) { return (m.outputLines >> 20) & 0xF; }), 0u);

  Click(page, kReadDins);
  std::vector<int> high;
  for (int line = 0; line < 16; ++line)
    if (Checked(page, kLine0 + line)) high.push_back(line);
  EXPECT_EQ(high, (std::vector<int>{0, 2, 5, 7}));

  Click(page, kLed);
  EXPECT_EQ(Module(2, [](const bench::Module& m) { return m.leds[0]; }), 0);
  Click(page, kLed);
  EXPECT_EQ(Module(2, [](const bench::Module& m) { return m.leds[0]; }), 1);
  EXPECT_TRUE(NewBoxes().empty());
}

// A group whose read fails keeps its buttons and the failure is shown once after the pass;
// a failure stops "Auto Read DINs".
TEST_F(Td02Test, AFailedReadKeepsItsButtonsAndStopsAutoRead) {
  StartKrt32();
  HWND page = Page(Open(2), kDioTab);
  Click(page, kReadDins);
  bench::Bench::Current()->ChangeVolatile(0, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(2, 0)->digitalIn = 0x0052;
    return 0;
  });
  NewBoxes();
  Inject("orb_read_channel_uchar", 1);  // the first group's read
  Click(page, kReadDins);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_TRUE(Checked(page, kLine0 + 0)) << "group 0 keeps what it showed";
  EXPECT_TRUE(Checked(page, kLine0 + 6)) << "group 1 was read";
  EXPECT_FALSE(Checked(page, kLine0 + 7));

  Click(page, kAutoRead);
  Run(300);
  EXPECT_TRUE(Checked(page, kLine0 + 1));
  Inject("orb_read_channel_uchar", -1);
  Run(1000);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_FALSE(Checked(page, kAutoRead));
}

// The settings dialog's entries per timer and the words its choices compose; the lines
// timer 0's wiring takes are "Used by TIMER" on the DIO page until it gives them back;
// timer 2 leaves the lines timer 1 took.
TEST_F(Td02Test, TimerSettingsTakeAndGiveBackLines) {
  StartKrt32();
  HWND sheet = Open(2);
  Page(sheet, kDioTab);
  HWND timer2 = Page(sheet, kTimer0Tab + 2);
  ASSERT_TRUE(Settings(timer2, [&](HWND d) {
    EXPECT_EQ(UiDriver::Items(Item(d, kClock)), std::vector<std::string>{"1 MHz"});
    EXPECT_EQ(UiDriver::Items(Item(d, kGateCombo)), std::vector<std::string>{"software"});
    EXPECT_EQ(UiDriver::Items(Item(d, kOut)), std::vector<std::string>{"not connected"});
    EXPECT_EQ(UiDriver::Items(Item(d, kMode)).size(), 6u);
    EXPECT_EQ(UiDriver::CurrentItem(Item(d, kMode)), 3) << "start value: mode 3, binary";
    ui.ClickButton(d, IDCANCEL);
  }));

  HWND timer1 = Page(sheet, kTimer0Tab + 1);
  ASSERT_TRUE(Settings(timer1, [&](HWND d) {
    EXPECT_EQ(UiDriver::Items(Item(d, kGateCombo)), (std::vector<std::string>{"software", "TIMER-2 OUT", "DIO-37"}));
    Choose(d, kGateCombo, "DIO-37");
    Choose(d, kOut, "DIO-38");
    Choose(d, kCounting, "binary coded decimal (BCD)");
    Choose(d, kMode, "rate generator (mode 2)");
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_EQ(TimerRecord(2, 1), std::make_pair(1 | 4 | 32 | 64, 2 | 16));
  EXPECT_EQ(Text(timer1, kText),
            "Mode: rate generator (mode 2)\r\nCounting mode: binary coded decimal (BCD)\r\nCLOCK: 1 MHz\r\n"
            "GATE: DIO-37\r\nOUT: DIO-38\r\n");
  EXPECT_FALSE(UiDriver::Visible(Item(timer1, kGate))) << "no software gate";

  HWND timer0 = Page(sheet, kTimer0Tab);
  ASSERT_TRUE(Settings(timer0, [&](HWND d) {
    Choose(d, kClock, "DIO-16");
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_EQ(TimerRecord(2, 0), std::make_pair(1 | 2 | 8 | 128, 0x23));
  timer2 = Page(sheet, kTimer0Tab + 2);
  ASSERT_TRUE(Settings(timer2, [&](HWND d) { ui.ClickButton(d, IDOK); }));

  HWND dio = Page(sheet, kDioTab);
  for (int line : {16, 37, 38}) {
    EXPECT_EQ(Text(dio, kLabel0 + line), "Used by TIMER") << line;
    EXPECT_FALSE(UiDriver::Visible(Item(dio, kLine0 + line))) << line;
  }
  EXPECT_EQ(Text(dio, kLabel0 + 36), "Channel-36");
  std::vector<int> groups = OpenGroups(2);
  for (int line : {16, 37, 38}) EXPECT_EQ(std::count(groups.begin(), groups.end(), line), 0) << line;

  timer0 = Page(sheet, kTimer0Tab);
  ASSERT_TRUE(Settings(timer0, [&](HWND d) {
    Choose(d, kClock, "1 MHz");
    ui.ClickButton(d, IDOK);
  }));
  dio = Page(sheet, kDioTab);
  EXPECT_EQ(Text(dio, kLabel0 + 16), "Channel-16");
  EXPECT_TRUE(UiDriver::Visible(Item(dio, kLine0 + 16)));
  groups = OpenGroups(2);
  EXPECT_EQ(std::count(groups.begin(), groups.end(), 16), 1) << "reopened as an input";
  EXPECT_EQ(Text(dio, kLabel0 + 37), "Used by TIMER");
}

// Set Timer loads the count, Read Timer and "Auto read" show it running at 1 MHz while the
// software gate is open; a count beyond 65535 gets the range message and is not written; a
// read error clears "Auto read".
TEST_F(Td02Test, TheTimerCountsOnTheBench) {
  StartKrt32();
  HWND page = Page(Open(2), kTimer0Tab);
  EXPECT_TRUE(UiDriver::Visible(Item(page, kGate)));
  ::SetWindowTextA(Item(page, kInitial), "50000");
  Click(page, kSetTimer);
  Click(page, kReadTimer);
  EXPECT_EQ(Text(page, kActual), "50000") << "the gate is closed: the count stands";
  Click(page, kGate);  // open: 1 MHz from now on
  clock.Advance(5);
  Click(page, kReadTimer);
  const int running = std::stoi(Text(page, kActual));
  EXPECT_LE(running, 45000);
  EXPECT_GT(running, 44000);
  Click(page, kGate);  // closed: the count stands
  Click(page, kReadTimer);
  const std::string stood = Text(page, kActual);
  clock.Advance(50);
  Click(page, kReadTimer);
  EXPECT_EQ(Text(page, kActual), stood);

  Click(page, kGate);
  Click(page, kAutoCount);
  Run(250);
  EXPECT_NE(Text(page, kActual), stood) << "auto read shows the count running";
  NewBoxes();
  ::SetWindowTextA(Item(page, kInitial), "70000");
  Click(page, kSetTimer);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Please enter an integer between 0 and 65535."});
  ::SetWindowTextA(Item(page, kInitial), "100");
  Inject("orb_read_channel_ushort", -1);
  Run(300);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_FALSE(Checked(page, kAutoCount));
}

// The default bench: board 0's T-D02/i at slot 2 opens its DIO/LED and TIMER-0 pages and
// acts on the bench.
TEST_F(Td02Test, OnTheDefaultBenchBoard0sTD02Acts) {
  StartKrt32(nullptr);
  HWND sheet = Open(2, 0, 0, 238);
  ASSERT_TRUE(::IsWindow(sheet));
  HWND dio = Page(sheet, kDioTab);
  Click(dio, kReadDins);
  EXPECT_TRUE(Checked(dio, kLine0 + 0));  // digitalIn 0x00A5
  EXPECT_FALSE(Checked(dio, kLine0 + 1));
  HWND timer = Page(sheet, kTimer0Tab);
  ::SetWindowTextA(Item(timer, kInitial), "1000");
  Click(timer, kSetTimer);
  Click(timer, kReadTimer);
  EXPECT_EQ(Text(timer, kActual), "1000");
  EXPECT_TRUE(NewBoxes().empty());
}

// Board 5's T-D02/i above its T-X01 shows the module's supply currents, read through
// adapter channels opened with the T-D02's record.
TEST_F(Td02Test, OnTheDefaultBenchBoard5sTD02ShowsItsSupplyCurrents) {
  StartKrt32(nullptr);
  HWND sheet = Open(5, 1, 5, 1536);
  ASSERT_TRUE(::IsWindow(sheet));
  HWND dio = Page(sheet, kDioTab);
  EXPECT_TRUE(UiDriver::Visible(Item(dio, kPowerGroup)));
  std::vector<std::vector<uint8_t>> adapter = bench::Bench::Current()->OpenChannels(5, 5, 0);
  ASSERT_EQ(adapter.size(), 3u);
  for (const auto& d : adapter) EXPECT_EQ(U16(d, 6), 2) << "the T-D02's fourth word";
  Run(300);
  EXPECT_EQ(Text(dio, 19130), " 85.000");
  EXPECT_EQ(Text(dio, 19131), " 42.000");
  EXPECT_EQ(Text(dio, 19132), " -21.000");
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
