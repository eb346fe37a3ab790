// The mixed modules' "DIO" and "AIN" pages (a_tm02, a_tm01) through KRT32's plug-in host on
// benches built in the tests: what they open, list and read follows the bench's modules,
// their inputs and internal points, their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ain_plugin_test.h"
#include "bench/bench.h"
#include "gdi/surface.h"
#include "tarbus/mixed_ids.h"
#include "user/driver.h"

namespace {

// A carrier without a CPU module: a T-M02/U of letter 'B' at 45 °C without factory
// calibration of input 2 on +-10 V; a T-M02/I of letter 'A'; a T-M01 at 25 °C without it on
// input 0; a T-M02/U of letter 'A'; a T-M02/I of letter 'B'; a T-M02 of another type.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-M02/U", "version": "B3", "temperature": 45, "signals": {"0": -10000000, "1": 2500000},
     "uncalibratedRanges": {"2": [102]}, "digitalIn": 10},
    {"slot": 2, "kind": "T-M02", "type": 45, "version": "A1", "signals": {"0": 10000000}},
    {"slot": 3, "kind": "T-M01", "temperature": 25, "signals": {"0": -10000000}, "digitalIn": 5,
     "uncalibratedRanges": {"0": [102]}},
    {"slot": 4, "kind": "T-M02/U", "version": "A1"},
    {"slot": 5, "kind": "T-M02", "type": 45, "version": "B1"},
    {"slot": 6, "kind": "T-M02", "type": 46, "version": "A1"}]}]})";

enum Slot : WORD { kTM02 = 1, kTM02I = 2, kTM01 = 3, kTM02A = 4, kTM02IB = 5, kTM02Other = 6 };

class MixedTest : public AinPluginTest {
 protected:
  MixedTest() : AinPluginTest("a_tm02") {}

  static const char* Library(WORD slot) { return slot == kTM01 ? "a_tm01" : "a_tm02"; }
  void StartOn(const std::string& bench = kBench) {
    UseBench(bench);
    ASSERT_TRUE(Start());
    Pump();
  }
  // The module's sheet as KRT32 opens its node; the library's filter is in KRT32's chain
  // (an earlier test of this process may have loaded the library for a KRT32 of its own).
  HWND OpenModule(WORD slot, WORD board = 0, DWORD boardType = 238) {
    const char* library = Library(slot);
    const bool loaded = ::GetModuleHandleA(library) != nullptr;
    HWND sheet = Frame().OpenModulePlugin(library, library, board, slot, 0, boardType);
    Frame().TrackPluginWindow(sheet);
    if (loaded) {
      const std::string name = std::string(library) + "_filter_msg";
      auto filter = reinterpret_cast<PluginFilterProc>(::GetProcAddress(::GetModuleHandleA(library), name.c_str()));
      bool there = false;
      for (INT_PTR i = 0; i < Frame().filterChain.GetSize(); ++i) there = there || Frame().filterChain[i] == filter;
      if (!there) Frame().filterChain.Add(filter);
    }
    Pump();
    return sheet;
  }
  // The sheet's page of this tab, made current.
  HWND Tab(HWND sheet, const std::string& caption) {
    const auto tabs = UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL));
    const auto at = std::find(tabs.begin(), tabs.end(), caption);
    EXPECT_NE(at, tabs.end()) << caption;
    ::SendMessageA(sheet, PSM_SETCURSEL, WPARAM(at - tabs.begin()), 0);
    Pump();
    return Current(sheet);
  }
  HWND OpenTab(WORD slot, const std::string& caption) { return Tab(OpenModule(slot), caption); }

  static bench::Bench& B() { return *bench::Bench::Current(); }
  // The channel records open on the module: kind, first channel, flags and range code (0
  // for the digital ones) in the order they were opened.
  struct Record {
    WORD kind, first, flags, range;
    bool operator==(const Record&) const = default;
  };
  static std::vector<Record> Opened(WORD slot, WORD kind) {
    std::vector<Record> out;
    for (const auto& d : B().OpenChannels(0, slot, 0)) {
      auto w = [&](size_t i) { return WORD(d[2 * i] | d[2 * i + 1] << 8); };
      const Record r = d.size() == 30 ? Record{w(1), w(2), w(4), w(7)} : Record{w(0), w(1), w(3), w(6)};
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
  // The AIN list's rows, each its cells' texts.
  static std::vector<std::vector<std::string>> Rows(HWND page) {
    std::vector<std::vector<std::string>> out;
    for (auto& item : UiDriver::ListItems(::GetDlgItem(page, IDC_MIXED_AIN_LIST))) out.push_back(item.texts);
    return out;
  }
  // Double-clicks the AIN list's row and runs `step` on the settings dialog that comes up
  // with this caption; false when none came.
  bool Settings(HWND page, int row, const std::string& caption, const std::function<void(HWND)>& step) {
    HWND list = ::GetDlgItem(page, IDC_MIXED_AIN_LIST);
    bool shown = false;
    ui.WhenShown(caption, [&, step](HWND dialog) {
      shown = true;
      step(dialog);
    });
    if (!ui.DoubleClickListItem(list, row)) return false;
    Pump();
    return shown;
  }
  static std::vector<std::string> Column(HWND page, size_t column) {
    std::vector<std::string> out;
    for (const auto& row : Rows(page)) out.push_back(column < row.size() ? row[column] : "");
    return out;
  }
  static void Click(HWND page, int id) {
    ::SendMessageA(::GetDlgItem(page, id), BM_CLICK, 0, 0);
    UiDriver::RunUntilIdle();
  }
  static uint64_t Module(WORD slot, uint64_t bench::Module::*field) {
    return B().View(0, [&](const bench::Board* b) { return b->ModuleAt(slot, 0)->*field; });
  }
  // Where the strip chart drew its newest point, as a share of the plot's height (0 its
  // bottom, 1 its top); -1 when the newest column holds none.
  static double ChartLevel(HWND page) {
    HWND placeholder = ::GetDlgItem(page, IDC_MIXED_AIN_GRAPH);
    RECT place{};
    ::GetWindowRect(placeholder, &place);
    HWND chart = nullptr;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      RECT r{};
      ::GetWindowRect(c, &r);
      if (c != placeholder && ::EqualRect(&r, &place)) chart = c;
    }
    if (!chart) return -1;
    ::UpdateWindow(chart);
    HWND root = ::GetAncestor(chart, GA_ROOT);
    const auto surface = user::WindowSurface(root);
    RECT client{}, outer{};
    ::GetClientRect(chart, &client);
    ::GetWindowRect(root, &outer);
    const int top = 12, bottom = client.bottom - 25, x = client.right - 10 - 2;  // the plot's box
    for (int y = top + 1; surface && y < bottom; ++y) {
      POINT p{x, y};
      ::ClientToScreen(chart, &p);
      if ((surface->PixelColor(p.x - outer.left, p.y - outer.top) & 0xFFFFFF) == RGB(255, 255, 255))
        return double(bottom - y) / (bottom - top);
    }
    return -1;
  }
  static void SetLines(WORD slot, uint64_t levels) {
    B().ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(slot, 0)->digitalIn = levels;
      return 0;
    });
  }
};

using Rowset = std::vector<std::vector<std::string>>;

// ---------------------------------------------------------------- AIN: page start

// Each variant's rows, columns and the records it opens: the inputs at the module's ranges,
// the internal points at theirs, calibrated where the module is so, each with its raw
// channel beside.
TEST_F(MixedTest, AinPageStartListsTheChannelsTheModuleHas) {
  StartOn();
  struct Case {
    WORD slot;
    std::vector<std::string> names, ranges, units, states;
    std::vector<WORD> valueRanges, valueFlags;
    WORD retried;  // the input tried calibrated first (8: none)
  } cases[] = {
      {kTM02,
       {"AIN-0", "AIN-1", "AIN-2", "AIN-3", "5 V reference", "3.3 V power supply", "Ground", "Temperature [\xB0" "C]"},
       {"-10 ....+10 V", "-10 ....+10 V", "-10 ....+10 V", "-10 ....+10 V", "5 V", " 3.3 V", " 0.0 V", " -40...+85\xB0 C"},
       {"[V]", "[V]", "[V]", "[V]", "[V]", "[V]", "[V]", "[\xB0" "C]"},
       {"on", "on", "off", "on", "on", "on", "on", "n.a."},
       {102, 102, 102, 102, 102, 102, 102, 102},
       {0, 0, 4, 0, 0, 0, 0, 0},
       2},
      {kTM02I,
       {"AIN-0", "AIN-1", "AIN-2", "AIN-3", "2.5 V reference", "3.3 V power supply", "Ground", "Temperature [\xB0" "C]"},
       {"0 ....20mA", "0 ....20mA", "0 ....20mA", "0 ....20mA", " 2.5 V", " 3.3 V", " 0.0 V", " -40...+85\xB0 C"},
       {"[mA]", "[mA]", "[mA]", "[mA]", "[V]", "[V]", "[V]", "[\xB0" "C]"},
       {"on", "on", "on", "on", "on", "on", "on", "n.a."},
       {129, 129, 129, 129, 36, 36, 36, 36},
       {0, 0, 0, 0, 0, 0, 0, 0},
       8},
      {kTM02IB,
       {"AIN-0", "AIN-1", "AIN-2", "AIN-3", "5 V reference", "3.3 V power supply", "Ground", "Temperature [\xB0" "C]"},
       {"0 ....20mA", "0 ....20mA", "0 ....20mA", "0 ....20mA", "5 V", " 3.3 V", " 0.0 V", " -40...+85\xB0 C"},
       {"[mA]", "[mA]", "[mA]", "[mA]", "[V]", "[V]", "[V]", "[\xB0" "C]"},
       {"on", "on", "on", "on", "on", "on", "on", "n.a."},
       {129, 129, 129, 129, 37, 37, 37, 37},
       {0, 0, 0, 0, 0, 0, 0, 0},
       8},
      {kTM01,
       {"AIN-0", "AIN-1", "AIN-2", "AIN-3", "2.5 V reference", "3.3 V power supply", "Ground", "Temperature"},
       {"-10 ... 10 V", "-10 ... 10 V", "-10 ... 10 V", "-10 ... 10 V", "2.5 V", "3.3 V", "0.0 V", "-40 ... +85 \xB0" "C"},
       {"[V]", "[V]", "[V]", "[V]", "[V]", "[V]", "[V]", "\xB0" "C"},
       {"off", "on", "on", "on", "on", "on", "on", "on"},
       {102, 102, 102, 102, 102, 102, 102, 102},
       {4, 0, 0, 0, 0, 0, 0, 0},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    HWND page = OpenTab(c.slot, "AIN");
    const bool tm01 = c.slot == kTM01;
    const std::vector<std::string> columns =
        tm01 ? std::vector<std::string>{"Channel", "Range", "Data [dec]", "Unit", "MDD data [hex]", "Calibration",
                                        "Raw data [dec]", "Raw data [hex]", "Settle time", "Read mode"}
             : std::vector<std::string>{"Channel", "Type", "Range", "Data [dec]", "Unit", "Data [hex]", "Calibration",
                                        "Raw data [dec]", "Raw data [hex]", "Read Mode"};
    EXPECT_EQ(Columns(::GetDlgItem(page, IDC_MIXED_AIN_LIST)), columns);
    EXPECT_EQ(Column(page, 0), c.names);
    EXPECT_EQ(Column(page, tm01 ? 1 : 2), c.ranges);
    EXPECT_EQ(Column(page, tm01 ? 3 : 4), c.units);
    EXPECT_EQ(Column(page, tm01 ? 5 : 6), c.states);
    EXPECT_EQ(Column(page, 9), std::vector<std::string>(8, "Direct"));
    if (tm01) {
      EXPECT_EQ(Column(page, 8), std::vector<std::string>(8, "20000"));
    }
    std::vector<Record> values, raws;
    for (WORD n = 0; n < 8; ++n) {
      values.push_back({0x0202, n, c.valueFlags[n], c.valueRanges[n]});
      raws.push_back({0x0202, n, WORD(tm01 && n == 7 ? 4 : 2), c.valueRanges[n]});
    }
    std::vector<Record> opened = Opened(c.slot, 0x0202);
    opened.erase(std::remove(opened.begin(), opened.end(), Record{0x0202, c.retried, 0, 102}), opened.end());
    values.insert(values.end(), raws.begin(), raws.end());
    EXPECT_EQ(opened, values);
    EXPECT_EQ(UiDriver::Items(::GetDlgItem(page, IDC_MIXED_AIN_GRAPH_CHANNEL)).size(), 8u);
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_MIXED_AIN_REPETITION)), "100");
  }
  EXPECT_EQ(Column(OpenTab(kTM02A, "AIN"), 0)[4], "2.5 V reference");  // letter 'A'
  EXPECT_TRUE(NewBoxes().empty());
}

// The driver not loading: the reads disabled, no columns (T-M02 shows its code, T-M01
// nothing more than the loader); a channel that opens neither way ends the start with its
// box.
TEST_F(MixedTest, AinPageStartWhenTheDriverOrAChannelFails) {
  StartOn();
  for (WORD slot : {kTM02, kTM01}) {
    SCOPED_TRACE(slot);
    B().Inject(bench::Fault{.call = "orb_load_mdd", .code = 0x0F02, .count = -1, .slot = slot});
    HWND page = OpenTab(slot, "AIN");
    EXPECT_EQ(NewBoxes().size(), slot == kTM02 ? 2u : 1u);
    EXPECT_TRUE(Columns(::GetDlgItem(page, IDC_MIXED_AIN_LIST)).empty());
    EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_MIXED_AIN_SINGLE_READ)));
    EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_MIXED_AIN_CONTINUOUS_READ)));
    EXPECT_TRUE(Opened(slot, 0x0202).empty());
    B().ClearFaults();
  }
  // Input 1 opens neither calibrated nor without calibration data (input 0 opened without).
  B().Inject(bench::Fault{.call = "orb_open_channel", .code = 0x1402, .count = 2, .skip = 2, .slot = kTM01});
  HWND page = OpenTab(kTM01, "AIN");
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_TRUE(Columns(::GetDlgItem(page, IDC_MIXED_AIN_LIST)).empty());
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_MIXED_AIN_SINGLE_READ)));
  EXPECT_EQ(Opened(kTM01, 0x0202).size(), 1u);
}

// ---------------------------------------------------------------- AIN: readings

// One reading against the bench: the inputs' signals and the internal points converted,
// the raw words signed by the range's width.
TEST_F(MixedTest, AinReadingShowsTheModulesValuesAndRawWords) {
  StartOn();
  HWND tm02 = OpenTab(kTM02, "AIN");
  Click(tm02, IDC_MIXED_AIN_SINGLE_READ);
  EXPECT_EQ(Column(tm02, 3), (std::vector<std::string>{"-10.000", "2.500", "0.000", "0.000", "5.000", "3.300", "0.000", "45.000"}));
  EXPECT_EQ(Column(tm02, 5)[7], "927C0");  // 600000 microvolts
  EXPECT_EQ(Column(tm02, 7), (std::vector<std::string>{"-2048", "512", "0", "0", "1024", "676", "0", "123"}));
  EXPECT_EQ(Column(tm02, 8)[0], "800");

  HWND current = OpenTab(kTM02I, "AIN");
  Click(current, IDC_MIXED_AIN_SINGLE_READ);
  EXPECT_EQ(Column(current, 3)[0], "10.000");
  EXPECT_EQ(Column(current, 7)[0], "2048");  // unipolar: unchanged
  EXPECT_EQ(Column(current, 7)[4], "4095");  // the 2.5 V reference at the end of 0 .. 2.5 V

  HWND tm01 = OpenTab(kTM01, "AIN");
  Click(tm01, IDC_MIXED_AIN_SINGLE_READ);
  EXPECT_EQ(Column(tm01, 2), (std::vector<std::string>{"-10.000", "0.000", "0.000", "0.000", "2.500", "3.300", "0.000", "25.000"}));
  EXPECT_EQ(Column(tm01, 6)[0], "-8192");
  EXPECT_EQ(Column(tm01, 7)[0], "2000");
  EXPECT_EQ(Column(tm01, 6)[7], "205");  // 25 degrees' code on the uncorrected channel
  EXPECT_TRUE(NewBoxes().empty());
}

// Continuous reading runs every period on the virtual clock; a failed reading shows its
// box and unchecks the box.
TEST_F(MixedTest, ContinuousReadingStopsAtAFailure) {
  StartOn();
  HWND page = OpenTab(kTM02, "AIN");
  HWND box = ::GetDlgItem(page, IDC_MIXED_AIN_CONTINUOUS_READ);
  Click(page, IDC_MIXED_AIN_CONTINUOUS_READ);
  Run(100);
  EXPECT_EQ(Column(page, 3)[1], "2.500");
  Apply(1, 3000000);
  Run(100);
  EXPECT_EQ(Column(page, 3)[1], "3.000");
  B().Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x1402, .count = 1, .slot = kTM02});
  Apply(1, 1000000);
  Run(100);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(UiDriver::CheckState(box), BST_UNCHECKED);
  Run(300);
  EXPECT_EQ(Column(page, 3)[1], "3.000");  // no reading since
  EXPECT_TRUE(NewBoxes().empty());
}

// The repetition field's Enter, taken in KRT32's loop: below 10 ms it becomes 10; -1 is
// 65535 ms, so no reading comes within a second.
TEST_F(MixedTest, RepetitionPeriodTakenOnEnter) {
  StartOn();
  HWND page = OpenTab(kTM02, "AIN");
  HWND edit = ::GetDlgItem(page, IDC_MIXED_AIN_REPETITION);
  auto type = [&](const char* text) {
    UiDriver::Foreground(::GetAncestor(edit, GA_ROOT));
    ::SetFocus(edit);  // a click on the check box took it
    ::SetWindowTextA(edit, "");
    ui.TypeInto(edit, text, false);
    Pump();
    ui.Press(VK_RETURN);
    Pump();
  };
  type("5");
  EXPECT_EQ(UiDriver::Text(edit), "10");
  Click(page, IDC_MIXED_AIN_CONTINUOUS_READ);
  Run(10);
  EXPECT_EQ(Column(page, 3)[1], "2.500");
  Click(page, IDC_MIXED_AIN_CONTINUOUS_READ);  // off
  type("-1");
  EXPECT_EQ(UiDriver::Text(edit), "-1");
  Apply(1, 3000000);
  Click(page, IDC_MIXED_AIN_CONTINUOUS_READ);
  Run(1000);
  EXPECT_EQ(Column(page, 3)[1], "2.500");
}

// The strip chart's range by the channel's range code, seen where a reading is drawn: +-10 V,
// 0 .. 20 mA, the temperature centred on its reading (+-20 degrees; 0 .. 100 when that read
// fails), and range 36, which the page's table lacks, keeping the range before it.
TEST_F(MixedTest, TheChartsRangeFollowsTheChannelsRange) {
  StartOn();
  const struct {
    WORD slot;
    const char* channel;
    bool temperatureFails;
    double level;
  } cases[] = {
      {kTM02, "AIN-1", false, 0.625},           // 2.5 V of -10 .. 10
      {kTM02, "Temperature", false, 0.5},       // 45 degrees of 25 .. 65
      {kTM02, "Temperature", true, 0.45},       // of 0 .. 100
      {kTM02I, "AIN-0", false, 0.5},            // 10 mA of 0 .. 20
      {kTM02I, "2.5 V reference", false, 0.125},  // 2.5 V of the 0 .. 20 kept
      {kTM01, "Temperature", false, 0.5},       // 25 degrees of 5 .. 45
  };
  HWND page = nullptr;
  WORD open = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.slot) + " " + c.channel);
    if (c.slot != open) page = OpenTab(open = c.slot, "AIN");
    if (c.temperatureFails)
      B().Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x1402, .count = 1, .slot = c.slot});
    EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, IDC_MIXED_AIN_GRAPH_CHANNEL), c.channel));
    Pump();
    Click(page, IDC_MIXED_AIN_SINGLE_READ);
    Click(page, IDC_MIXED_AIN_SINGLE_READ);  // a level segment in the newest column
    EXPECT_NEAR(ChartLevel(page), c.level, 0.02);
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- AIN: settings

// T-M02's dialog applies its range at once, at its opening and at each selection, and the
// bench's reopened record follows; the rows after OK. The internal points' rows open none.
TEST_F(MixedTest, Tm02SettingsApplyTheRangeAtOnce) {
  StartOn();
  HWND page = OpenTab(kTM02, "AIN");
  const size_t before = Opened(kTM02, 0x0202).size();
  ASSERT_TRUE(Settings(page, 0, "Channel AIN-0", [&](HWND dialog) {
    EXPECT_EQ(ReadCombo(dialog, IDC_TM02_SETTINGS_RANGE),
              (Combo{{"   0 ... 10 V", "-10 ... 10 V", "  -5 ..... 5 V", "   0 ..... 5 V"}, "-10 ... 10 V"}));
    EXPECT_EQ(Opened(kTM02, 0x0202).size(), before);
    EXPECT_EQ(Opened(kTM02, 0x0202).back(), (Record{0x0202, 0, 0, 102}));  // closed and opened again at once
    Choose(dialog, IDC_TM02_SETTINGS_RANGE, "   0 ..... 5 V");
    EXPECT_EQ(Opened(kTM02, 0x0202).back(), (Record{0x0202, 0, 0, 37}));
    Choose(dialog, IDC_TM02_SETTINGS_RANGE, "   0 ... 10 V");
    EXPECT_EQ(Opened(kTM02, 0x0202).back(), (Record{0x0202, 0, 0, 38}));
    Press(dialog, IDOK);
  }));
  EXPECT_EQ(Rows(page)[0][2], "0 ... 10 V");
  EXPECT_EQ(Rows(page)[0][6], "on");
  Click(page, IDC_MIXED_AIN_SINGLE_READ);
  EXPECT_EQ(Rows(page)[0][7], "-2048");  // the raw channel keeps the range of the page's start
  // Input 2 has no calibration on +-10 V: "off", and its reset disabled.
  ASSERT_TRUE(Settings(page, 2, "Channel AIN-2", [&](HWND dialog) {
    EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(dialog, IDC_TM02_SETTINGS_RESET)));
    Press(dialog, IDOK);
  }));
  EXPECT_EQ(Rows(page)[2][6], "off");
  for (int row = 4; row < 8; ++row) EXPECT_FALSE(Settings(page, row, "Channel AIN-0", [](HWND) {})) << row;
  EXPECT_TRUE(NewBoxes().empty());
}

// T-M02's reset: asked, the input's calibration for the range chosen erased on the bench
// and the input reopened at that range (calibrated again by the factory's data); a refused
// erase shows the driver's box, keeps the calibration and reopens nothing.
TEST_F(MixedTest, Tm02SettingsResetErasesTheInputsCalibration) {
  StartOn();
  HWND page = OpenTab(kTM02, "AIN");
  constexpr uint32_t kKey = 37u << 24 | 1u << 16 | 0x0202;  // input 1 at 0 .. 5 V
  B().Change(0, [&](bench::Board& b) -> bench::Code {
    b.ModuleAt(kTM02, 0)->calibration[kKey] = bench::Calibration{};
    return 0;
  });
  auto stored = [&] {
    return B().View(0, [&](const bench::Board* b) { return b->ModuleAt(kTM02, 0)->calibration.count(kKey); });
  };
  ASSERT_TRUE(Settings(page, 1, "Channel AIN-1", [&](HWND dialog) {
    Choose(dialog, IDC_TM02_SETTINGS_RANGE, "   0 ..... 5 V");
    const size_t opened = B().OpenChannels(0, kTM02, 0).size();
    B().Inject(bench::Fault{.call = "orb_channel_control", .code = 0x1402, .count = 1, .slot = kTM02});
    Press(dialog, IDC_TM02_SETTINGS_RESET);
    EXPECT_EQ(NewBoxes().size(), 2u);  // the question, the driver's box
    EXPECT_EQ(stored(), 1u);
    Press(dialog, IDC_TM02_SETTINGS_RESET);
    EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase all calibration data for channel AIN-1 ?",
                                                     "Calibration data for channel AIN-1 successfully erased."}));
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(B().OpenChannels(0, kTM02, 0).size(), opened);
    EXPECT_EQ(Opened(kTM02, 0x0202).back(), (Record{0x0202, 1, 0, 37}));
    EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(dialog, IDC_TM02_SETTINGS_RESET)));
    Press(dialog, IDOK);
  }));
  EXPECT_EQ(Rows(page)[1][2], "0 ... 5 V");
  EXPECT_EQ(Rows(page)[1][6], "on");
  EXPECT_TRUE(NewBoxes().empty());
}

// A T-M02 of another module type: the dialog lists no range and applies none, so the input
// keeps its record.
TEST_F(MixedTest, Tm02SettingsWithoutRangesApplyNothing) {
  StartOn();
  HWND page = OpenTab(kTM02Other, "AIN");
  const auto before = Opened(kTM02Other, 0x0202);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(Settings(page, 0, "Channel AIN-0", [&](HWND dialog) {
    EXPECT_EQ(ReadCombo(dialog, IDC_TM02_SETTINGS_RANGE), (Combo{{}, ""}));
    Press(dialog, IDOK);
  }));
  EXPECT_EQ(Opened(kTM02Other, 0x0202), before);
  EXPECT_TRUE(NewBoxes().empty());
}

// T-M01's dialog applies nothing but through its reset: the calibration erased and the
// channel reopened.
TEST_F(MixedTest, Tm01SettingsActOnlyThroughTheReset) {
  StartOn();
  HWND page = OpenTab(kTM01, "AIN");
  const size_t before = Opened(kTM01, 0x0202).size();
  ASSERT_TRUE(Settings(page, 1, "Channel AIN-1", [&](HWND dialog) {
    EXPECT_EQ(ReadCombo(dialog, IDC_TM01_SETTINGS_RANGE), (Combo{{"-10 ... 10 V"}, "-10 ... 10 V"}));
    EXPECT_EQ(Opened(kTM01, 0x0202).size(), before);
    Press(dialog, IDCANCEL);
  }));
  ASSERT_TRUE(Settings(page, 1, "Channel AIN-1", [&](HWND dialog) {
    Press(dialog, IDC_TM01_SETTINGS_RESET);
    EXPECT_EQ(Opened(kTM01, 0x0202).back(), (Record{0x0202, 1, 0, 102}));  // reopened
    Press(dialog, IDOK);
  }));
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Reset all calibration data for channel AIN-1 ?",
                                                   "Calibration data for channel AIN-1 successfully erased."}));
  EXPECT_EQ(Rows(page)[1][5], "on");
  EXPECT_EQ(Rows(page)[1][2], "--");
}

// ---------------------------------------------------------------- AIN: the wizard

class MixedWizardTest : public MixedTest {
 protected:
  using Act = std::function<void(HWND sheet, HWND page)>;
  struct Step {
    int n;  // "Step n of 6"
    Act act;
  };
  static std::string Of6(int n) { return "Step " + std::to_string(n) + " of 6"; }
  // Clicks "Calibration ..." and runs the steps once the wizard shows each page.
  void Wizard(HWND page, const std::vector<Step>& steps) {
    ui.When([this, first = Of6(steps.front().n)] {
      HWND s = ui.FindByCaption(first);
      return s && ::IsWindowVisible(s);
    },
            [this, steps] {
              HWND last = nullptr;
              for (const Step& st : steps) {
                HWND s = ui.FindByCaption(Of6(st.n));
                if (!s || !::IsWindowVisible(s)) {
                  ADD_FAILURE() << "the wizard did not come to " << Of6(st.n);
                  if (last) Press(last, IDCANCEL);
                  return;
                }
                last = s;
                st.act(s, Current(s));
                UiDriver::RunUntilIdle();
              }
            });
    Click(page, IDC_MIXED_AIN_CALIBRATION);
    Pump();
  }
  static void Signal(WORD slot, int channel, int32_t value) {
    B().ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(slot, 0)->signals[uint16_t(channel)] = value;
      return 0;
    });
  }
  static std::vector<int32_t> References(WORD slot, int channel) {
    std::vector<int32_t> stored;
    B().View(0, [&](const bench::Board* b) -> bench::Code {
      for (const auto& [key, cal] : b->ModuleAt(slot, 0)->calibration)
        if ((key >> 16 & 0xFF) == uint32_t(channel)) stored = {cal.ref1, cal.ref2};
      return 0;
    });
    return stored;
  }
  // The lists of the channel and range pages, the calibration shown for the choice.
  struct Seen {
    std::vector<std::string> channels, ranges;
    std::string channel, range, shown;
  };
  // The whole wizard on `input` and `range`: the references at 1 V and 4 V.
  std::vector<Step> Calibrate(WORD slot, const std::string& input, int index, const std::string& range, Seen* seen) {
    return {{1, [](HWND s, HWND) { Press(s, ID_WIZNEXT); }},
            {2, [this, input, seen](HWND s, HWND p) {
               seen->channels = ComboTexts(::GetDlgItem(p, IDC_AIN_SELCHA_LIST));
               seen->channel = ReadCombo(p, IDC_AIN_SELCHA_LIST).selected;
               EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, IDC_AIN_SELCHA_LIST), input));
               Press(s, ID_WIZNEXT);
             }},
            {3, [this, range, seen](HWND s, HWND p) {
               seen->ranges = ComboTexts(::GetDlgItem(p, IDC_AIN_SELRAN_LIST));
               seen->range = ReadCombo(p, IDC_AIN_SELRAN_LIST).selected;
               EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, IDC_AIN_SELRAN_LIST), range));
               UiDriver::RunUntilIdle();
               seen->shown = UiDriver::Text(::GetDlgItem(p, IDC_AIN_SELRAN_TEXT));
               Press(s, ID_WIZNEXT);
             }},
            {4, [slot, index](HWND s, HWND p) {
               Signal(slot, index, 1000000);
               ::SetWindowTextA(::GetDlgItem(p, kFirstValue), "1");
               Press(s, ID_WIZNEXT);
             }},
            {5, [slot, index](HWND s, HWND p) {
               Signal(slot, index, 4000000);
               ::SetWindowTextA(::GetDlgItem(p, kSecondValue), "4");
               Press(s, ID_WIZNEXT);
             }},
            {6, [](HWND s, HWND) { Press(s, ID_WIZFINISH); }}};
  }
  // Opens the wizard again up to the range page and cancels there; the text it showed.
  std::string ShownAgain(HWND page, const std::string& input, const std::string& range) {
    std::string shown;
    Wizard(page, {{1, [](HWND s, HWND) { Press(s, ID_WIZNEXT); }},
                  {2, [&](HWND s, HWND p) {
                     EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, IDC_AIN_SELCHA_LIST), input));
                     Press(s, ID_WIZNEXT);
                   }},
                  {3, [&](HWND s, HWND p) {
                     EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, IDC_AIN_SELRAN_LIST), range));
                     UiDriver::RunUntilIdle();
                     shown = UiDriver::Text(::GetDlgItem(p, IDC_AIN_SELRAN_TEXT));
                     Press(s, IDCANCEL);
                   }}});
    return shown;
  }
};

// Both variants: the lists and their preselection, the references reaching the bench as
// the range's calibration, the stamp written and shown back, the input that ran without
// calibration data reopened with it after Finish (T-M01's internal rows following input 0),
// and the wizard's channel closed on every way out.
TEST_F(MixedWizardTest, CalibrationStoresTheInputsCalibrationAndReopensIt) {
  struct Case {
    WORD slot;
    const char* input;
    int index;
    std::vector<std::string> channels, ranges;
  } cases[] = {
      {kTM02, "AIN-2 DIFF", 2, {"AIN-0 DIFF", "AIN-1 DIFF", "AIN-2 DIFF", "AIN-3 DIFF"},
       {"-10 ... +10V", "   0 ... +10V", "  -5 .... +5V", "   0 .... +5V"}},
      {kTM01, "AIN-0", 0, {"AIN-0", "AIN-1", "AIN-2", "AIN-3"}, {"-10 ... +10V"}},
  };
  StartOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    HWND page = OpenTab(c.slot, "AIN");
    const size_t open = B().OpenChannels(0, c.slot, 0).size();
    const int state = c.slot == kTM02 ? 6 : 5;
    ASSERT_EQ(Rows(page)[size_t(c.index)][size_t(state)], "off");
    Seen seen;
    Wizard(page, Calibrate(c.slot, c.input, c.index, "-10 ... +10V", &seen));
    EXPECT_EQ(seen.channels, c.channels);
    EXPECT_EQ(seen.channel, c.channels[0]);
    EXPECT_EQ(seen.ranges, c.ranges);
    EXPECT_EQ(seen.range, c.ranges[0]);
    EXPECT_EQ(seen.shown, "Current calibration parameters:\r\nChannel is not calibrated\r\n");
    EXPECT_EQ(References(c.slot, c.index), (std::vector<int32_t>{1000000, 4000000}));
    EXPECT_EQ(Rows(page)[size_t(c.index)][size_t(state)], "on");
    if (c.slot == kTM01) {
      EXPECT_EQ(Column(page, 5), std::vector<std::string>(8, "on"));
    }
    EXPECT_EQ(B().OpenChannels(0, c.slot, 0).size(), open);  // the wizard's channel closed
    EXPECT_TRUE(NewBoxes().empty());

    const std::string shown = ShownAgain(page, c.input, "-10 ... +10V");
    EXPECT_EQ(shown.rfind("Current calibration parameters:\r\n\225 Reference value 1: 1000000 uV\r\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("\225 Date: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\225 MDD version: "), std::string::npos) << shown;
    EXPECT_EQ(B().OpenChannels(0, c.slot, 0).size(), open);
  }
}

// A stamp the module refuses keeps the wizard on the range page, with T-M02's own box or
// T-M01's driver box.
TEST_F(MixedWizardTest, ARefusedStampKeepsTheRangePage) {
  StartOn();
  for (WORD slot : {kTM02, kTM01}) {
    SCOPED_TRACE(slot);
    HWND page = OpenTab(slot, "AIN");
    B().Inject(bench::Fault{.call = "orb_channel_control", .code = 0x1402, .count = 1, .slot = slot});
    bool stayed = false;
    Wizard(page, {{1, [](HWND s, HWND) { Press(s, ID_WIZNEXT); }},
                  {2, [](HWND s, HWND) { Press(s, ID_WIZNEXT); }},
                  {3, [&](HWND s, HWND) {
                     Press(s, ID_WIZNEXT);  // the stamp refused
                     stayed = ::IsWindow(::GetDlgItem(Current(s), IDC_AIN_SELRAN_LIST)) != FALSE;
                     Press(s, IDCANCEL);
                   }}});
    EXPECT_TRUE(stayed);
    const auto boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    if (slot == kTM02) {
      EXPECT_EQ(boxes[0], "Error setting calibration data");
    } else {
      EXPECT_NE(boxes[0], "Error setting calibration data");
    }
  }
}

// ---------------------------------------------------------------- AIN: erasing

TEST_F(MixedTest, EraseAllCalibration) {
  StartOn();
  HWND tm02 = OpenTab(kTM02, "AIN");
  B().Inject(bench::Fault{.call = "orb_write_eeprom", .code = 0x1C03, .count = 1, .slot = kTM02});
  Click(tm02, IDC_TM02_AIN_RESET_ALL);
  auto refused = NewBoxes();
  ASSERT_EQ(refused.size(), 3u);  // the question, the driver's box, the page's
  EXPECT_EQ(refused.back(), "Not all calibration data could be erased successfully.");
  Click(tm02, IDC_TM02_AIN_RESET_ALL);
  EXPECT_EQ(B().View(0, [](const bench::Board* b) { return b->ModuleAt(kTM02, 0)->eeprom.Word(40); }), 0);
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase the calibration data for all channels ?",
                                                   "Calibration data for all channels successfully erased.\r\n"
                                                   "The calibration data will be erased after next restart or reset."}));
  // T-M01: command 105 on inputs 0 to 3, the second failing.
  HWND tm01 = OpenTab(kTM01, "AIN");
  B().Inject(bench::Fault{.call = "orb_channel_control", .code = 0x1402, .count = 1, .skip = 1, .slot = kTM01});
  Click(tm01, IDC_TM01_AIN_RESET_ALL);
  const auto boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes.back(), "Not all calibration data could be erased successfully.");
}

// ---------------------------------------------------------------- DIO

// T-M02: a group switched to output enables its boxes and writes them (channels 4 and 6
// checked: 0x0005); reading the inputs checks by the lines' word, leaving the output groups.
TEST_F(MixedTest, Tm02DioSwitchesGroupsWritesAndReads) {
  StartOn();
  HWND page = OpenTab(kTM02, "DIO");
  EXPECT_EQ(Opened(kTM02, 0x0103), (std::vector<Record>{{0x0103, 0, 1, 0}, {0x0103, 4, 1, 0}, {0x0103, 8, 1, 0},
                                                         {0x0103, 9, 1, 0}, {0x0103, 13, 1, 0}, {0x0103, 17, 1, 0}}));
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_TM02_DIO_LABEL0 + 17)), "Channel-17:");
  EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(page, IDC_DIO_DIN0 + 1)), BST_CHECKED);
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 4)));
  ::SendMessageA(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 4), BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageA(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 6), BM_SETCHECK, BST_CHECKED, 0);
  Click(page, IDC_TM02_DIO_DOUT0 + 1);
  EXPECT_EQ(Module(kTM02, &bench::Module::outputLines), 0xF0u);
  EXPECT_EQ(Module(kTM02, &bench::Module::digitalOut), 0x50u);
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 7)));
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 8)));
  Click(page, IDC_TM02_DIO_BOX0 + 7);
  EXPECT_EQ(Module(kTM02, &bench::Module::digitalOut), 0xD0u);

  SetLines(kTM02, 0x0A | 0x0F << 4);  // 0x000A on group 0; group 1's levels are not read
  Click(page, IDC_DIO_READ);
  std::vector<int> checked;
  for (int n = 0; n < 8; ++n) checked.push_back(UiDriver::CheckState(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + n)));
  EXPECT_EQ(checked, (std::vector<int>{0, 1, 0, 1, 1, 0, 1, 1}));
  Click(page, IDC_DIO_DIN0 + 1);
  EXPECT_EQ(Module(kTM02, &bench::Module::outputLines), 0u);
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 4)));
  EXPECT_TRUE(NewBoxes().empty());
}

// The driver not loading: T-M02 shows its code, T-M01 nothing more than the loader, no
// channel opens and the boxes stay disabled. A channel that does not open is shown once by
// its code, the first one failing, though the channels after it open (T-M01's channel 0).
TEST_F(MixedTest, DioPageStartWhenTheDriverOrAChannelFails) {
  StartOn();
  for (WORD slot : {kTM02, kTM01}) {
    SCOPED_TRACE(slot);
    const int box0 = slot == kTM02 ? IDC_TM02_DIO_BOX0 : IDC_TM01_DIO_BOX0;
    B().Inject(bench::Fault{.call = "orb_load_mdd", .code = 0x0F02, .count = -1, .slot = slot});
    HWND page = OpenTab(slot, "DIO");
    EXPECT_EQ(NewBoxes().size(), slot == kTM02 ? 2u : 1u);
    EXPECT_TRUE(Opened(slot, 0x0103).empty());
    EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, box0)));
    B().ClearFaults();
    Frame().CloseAllPluginWindows();
    Pump();

    B().Inject(bench::Fault{.call = "orb_open_channel", .code = 0x1402, .count = 1, .skip = slot == kTM02 ? 1 : 0, .slot = slot});
    OpenTab(slot, "DIO");
    EXPECT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(Opened(slot, 0x0103).size(), slot == kTM02 ? 5u : 17u);
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// T-M01: each channel by itself; a box of an output writes 1 and 0.
TEST_F(MixedTest, Tm01DioWritesAndReadsEachChannel) {
  StartOn();
  HWND page = OpenTab(kTM01, "DIO");
  EXPECT_EQ(Opened(kTM01, 0x0103).size(), 18u);
  EXPECT_EQ(Opened(kTM01, 0x0103)[17], (Record{0x0103, 17, 1, 0}));
  Click(page, IDC_TM01_DIO_DOUT0 + 3);
  EXPECT_EQ(Module(kTM01, &bench::Module::outputLines), 0x8u);
  Click(page, IDC_TM01_DIO_BOX0 + 3);
  EXPECT_EQ(Module(kTM01, &bench::Module::digitalOut), 0x8u);
  Click(page, IDC_TM01_DIO_BOX0 + 3);
  EXPECT_EQ(Module(kTM01, &bench::Module::digitalOut), 0u);
  Click(page, IDC_DIO_READ);  // lines 0 and 2 high
  std::vector<int> checked;
  for (int n = 0; n < 4; ++n) checked.push_back(UiDriver::CheckState(::GetDlgItem(page, IDC_TM01_DIO_BOX0 + n)));
  EXPECT_EQ(checked, (std::vector<int>{1, 0, 1, 0}));  // channel 3, an output, keeps its box
  EXPECT_TRUE(NewBoxes().empty());
}

// Automatic reading every 100 ms on the virtual clock; a failing group keeps its boxes and
// the pass's one box stops the reading while the check box stays checked; checking it
// again restarts it.
TEST_F(MixedTest, AutoReadStopsAfterAFailure) {
  StartOn();
  HWND page = OpenTab(kTM02, "DIO");
  HWND autoRead = ::GetDlgItem(page, IDC_DIO_AUTO_READ);
  auto box = [&](int n) { return UiDriver::CheckState(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + n)); };
  Click(page, IDC_DIO_AUTO_READ);
  Run(100);
  EXPECT_EQ(box(1), BST_CHECKED);
  SetLines(kTM02, 0x1 | 1u << 4);
  Run(100);
  EXPECT_EQ(box(0), BST_CHECKED);
  EXPECT_EQ(box(1), BST_UNCHECKED);
  B().Inject(bench::Fault{.call = "orb_read_channel_ushort", .code = 0x1402, .count = 1, .slot = kTM02});
  SetLines(kTM02, 0x2 | 1u << 5);
  Run(100);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(box(0), BST_CHECKED);  // group 0 failed: kept
  EXPECT_EQ(box(5), BST_CHECKED);  // group 1 read
  EXPECT_EQ(UiDriver::CheckState(autoRead), BST_CHECKED);
  SetLines(kTM02, 0);
  Run(300);
  EXPECT_EQ(box(5), BST_CHECKED);  // stopped
  Click(page, IDC_DIO_AUTO_READ);
  Click(page, IDC_DIO_AUTO_READ);
  Run(100);
  EXPECT_EQ(box(5), BST_UNCHECKED);
  EXPECT_TRUE(NewBoxes().empty());
}

// A direction command the module refuses: the box shown, the direction word changed (the
// group's boxes follow the radio), no write.
TEST_F(MixedTest, AFailedDirectionCommandIsShown) {
  StartOn();
  HWND page = OpenTab(kTM02, "DIO");
  B().Inject(bench::Fault{.call = "orb_channel_control", .code = 0x1403, .count = 1, .slot = kTM02});
  Click(page, IDC_TM02_DIO_DOUT0 + 2);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 8)));
  SetLines(kTM02, 1u << 8);
  Click(page, IDC_DIO_READ);  // group 2 is an output now: not read
  EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(page, IDC_TM02_DIO_BOX0 + 8)), BST_UNCHECKED);
}

// ---------------------------------------------------------------- the default bench

TEST_F(MixedTest, DefaultBenchShowsTheMixedModulesPages) {
  std::ifstream in(krt::testing::BuildDir() + "/bench/default.json");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  StartOn(text.str());
  HWND sheet = OpenModule(2, 5, 1536);
  ASSERT_TRUE(::IsWindow(sheet));
  EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)),
            (std::vector<std::string>{"Info", "EEPROM", "EEPROM (User)", "DIO", "AIN", "AOUT"}));
  HWND dio = Tab(sheet, "DIO");
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(dio, IDC_TM02_DIO_LABEL0)), "Channel-0:");
  HWND ain = Tab(sheet, "AIN");
  Click(ain, IDC_MIXED_AIN_SINGLE_READ);
  EXPECT_EQ(Rows(ain)[4][0], "5 V reference");
  EXPECT_EQ(Column(ain, 3), (std::vector<std::string>{"0.000", "0.000", "0.000", "0.000", "5.000", "3.300", "0.000", "35.000"}));
  HWND tm01 = Tab(OpenModule(3, 5, 1536), "AIN");
  Click(tm01, IDC_MIXED_AIN_SINGLE_READ);
  EXPECT_EQ(Rows(tm01)[4][0], "2.5 V reference");
  EXPECT_EQ(Rows(tm01)[4][2], "2.500");
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
