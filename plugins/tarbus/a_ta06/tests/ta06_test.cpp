// The T-A06 plug-in through KRT32's plug-in host, on benches built in the tests and on the
// installation's default bench: its sheet, the AIN page's channels, rows, readings, raw
// columns and strip chart per sub type, uncorrected channels, driver and read failures,
// the T-X01's supply currents, and the default bench's T-A06/R settings dialog. (The
// repetition period, erasing the calibration, the input wizard and the settings dialogs
// are tested as tables over the input plug-ins in common/tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "commctrl.h"
#include "mfc/propsheet.h"
#include "ain_plugin_test.h"
#include "testing/ui_driver.h"
#include "user/driver.h"
#include "gdi/surface.h"

namespace {

// What a T-A06 channel record says, from the bytes the bench saw opened.
struct Opened {
  uint16_t first;
  uint32_t flags, sampleMode, sensor;
  uint16_t oversampling;
  bool operator==(const Opened&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Opened& o) {
  return os << "{ch " << o.first << " flags " << o.flags << " mode " << o.sampleMode << " sensor " << o.sensor
            << " overs " << o.oversampling << "}";
}
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}
Opened Decode(const std::vector<uint8_t>& d) {
  return {uint16_t(d[4] | d[5] << 8), U32(d, 12), U32(d, 16), U32(d, 24), uint16_t(d[36] | d[37] << 8)};
}

class Ta06Test : public AinPluginTest {
 protected:
  Ta06Test() : AinPluginTest("a_ta06") {}
  static std::vector<Opened> OpenedRecords(int slot, int layer = 0) {
    std::vector<Opened> out;
    for (auto& d : bench::Bench::Current()->OpenChannels(0, WORD(slot), WORD(layer)))
      if (d.size() == 38) out.push_back(Decode(d));
    return out;
  }
  void Click(HWND page, int id) {
    ui.ClickButton(page, id);
    Pump();
  }
  void ChooseGraph(HWND page, const std::string& item) {
    ASSERT_TRUE(ui.ChooseInCombo(Item(page, kCombo), item));
    Pump();
  }
  // Pixels of the graph window (the page's child without an id) that are not black.
  static int LitPixels(HWND page) {
    HWND graph = nullptr;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
      if (::GetDlgCtrlID(c) == 0) graph = c;
    if (!graph) return -1;
    ::UpdateWindow(graph);
    HWND top = ::GetAncestor(graph, GA_ROOT);
    auto surface = user::WindowSurface(top);
    if (!surface) return -1;
    // The surface holds the whole top-level window; the graph's client area lies inside its
    // two-pixel edges.
    RECT r{}, outer{};
    ::GetWindowRect(graph, &r);
    ::GetWindowRect(top, &outer);
    ::OffsetRect(&r, 2 - outer.left, 2 - outer.top);
    r.right -= 4;
    r.bottom -= 4;
    // The plot's inner part, where only traces light pixels (the grid lies on three rows).
    int lit = 0;
    for (int y = r.top + 14; y < r.bottom - 27; ++y)
      for (int x = r.right - 60; x < r.right - 12; ++x)
        if ((surface->PixelColor(x, y) & 0xFFFFFF) == 0xFFFFFF) ++lit;
    return lit;
  }
};

// Per sub type: the channels opened (records), the rows and columns, a reading's converted
// values and raw converter codes, and the graph's labels.
TEST_F(Ta06Test, PerSubTypeTheListShowsTheOpenedChannelsAndTheirReadings) {
  struct Case {
    int subType;
    const char* title;
    size_t channels;
    Opened first;
    const char* quantity;
    std::vector<std::string> row0;  // columns 0-2 and 8-12 of row 0
    std::string value0, hex0, raw0, rawHex0;
  } cases[] = {
      {0, "T-A06/S", 4, {0, 0, 4, 0, 8}, "Value", {"AIN-0", "DIFF", " - ", "8", "Resistor", "Actual Value", "None", "None"},
       "1.250000", "1312D0", "1048576", "100000"},
      {1, "T-A06/T", 8, {0, 0, 4, 6, 8}, "Temperature [\xB0" "C] / Resistance [Ohm]",
       {"AIN-0", "DIFF", "-200 ... 2000 \xB0" "C", "8", "Thermocouple K", "Actual Value", "None", "None"},
       "125.000000", "1312D0", "1048576", "100000"},
      {2, "T-A06/R", 4, {0, 0, 4, 14, 8}, "Temperature [\xB0" "C]",
       {"AIN-0", "DIFF", "-200 ... 850 \xB0" "C", "8", "PT100", "Actual Value", "None", "None"},
       "125.000000", "1312D0", "1048576", "100000"},
      {7, "T-A06/2R", 8, {0, 0, 4, 14, 8}, "Temperature [\xB0" "C]",
       {"AIN-0", "DIFF", "-200 ... 850 \xB0" "C", "8", "PT100", "Actual Value", "None", "None"},
       "125.000000", "1312D0", "1048576", "100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "variant": )" + std::to_string(c.subType) +
                           R"(, "signals": {"0": 1250000, "1": -2500000, "5": 2000000}})"));
    HWND sheet = Open(1);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), std::string(c.title) + " (Board: 0 Slot: 1 Layer: 0)");
    EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)),
              (std::vector<std::string>{"Info", "EEPROM", "EEPROM (User)", "AIN"}));
    HWND page = Ain(sheet);
    std::vector<Opened> opened = OpenedRecords(1);
    ASSERT_EQ(opened.size(), c.channels);
    EXPECT_EQ(opened[0], c.first);
    if (c.subType == 1) {
      EXPECT_EQ(opened[4].sensor, 0u);  // the PT100 inputs
    }
    EXPECT_EQ(Columns(Item(page, kList)),
              (std::vector<std::string>{"AIN", "Type", "Range", c.quantity, "MDD data [hex]", "Calibration",
                                        "Raw data [dec]", "Raw data [hex]", "Oversampl.", "Sensor", "Sample mode",
                                        "Filter frequ.", "Trigger"}));
    auto rows = Rows(page);
    ASSERT_EQ(rows.size(), c.channels);
    std::vector<std::string> row0 = {rows[0][0], rows[0][1], rows[0][2], rows[0][8], rows[0][9], rows[0][10],
                                     rows[0][11], rows[0][12]};
    EXPECT_EQ(row0, c.row0);
    EXPECT_EQ(rows[0][5], "on");
    if (c.channels == 8) {
      EXPECT_EQ(rows[4][0], "AIN-4 (PT100)");
    }

    Click(page, kSingle);
    rows = Rows(page);
    EXPECT_EQ((std::vector<std::string>{rows[0][3], rows[0][4], rows[0][6], rows[0][7]}),
              (std::vector<std::string>{c.value0, c.hex0, c.raw0, c.rawHex0}));
    // A negative code's 24 bits are extended on the page.
    EXPECT_EQ(rows[1][6], "-2097152");
    EXPECT_EQ(rows[1][7], "FFE00000");
    // The raw channel lives only during the reading.
    EXPECT_EQ(OpenedRecords(1).size(), c.channels);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
    TearDown();
    SetUp();
  }
}

// The graph follows the variant; the empty item resets it.
TEST_F(Ta06Test, TheGraphChannelSetsLabelsAndRangeByVariant) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "variant": 1, "signals": {"0": 1250000, "4": 500000}})"));
  HWND page = Ain(Open(1));
  EXPECT_EQ(UiDriver::Items(Item(page, kCombo)),
            (std::vector<std::string>{"", "AIN-0", "AIN-1", "AIN-2", "AIN-3", "AIN-4 (PT100)", "AIN-5 (PT100)",
                                      "AIN-6 (PT100)", "AIN-7 (PT100)"}));
  ChooseGraph(page, "AIN-0");
  const int before = LitPixels(page);
  for (int i = 0; i < 40; ++i) Click(page, kSingle);
  // 125 degrees on -200 .. 2000: a flat trace across the newest 40 x 2 pixels.
  EXPECT_GT(LitPixels(page), before + 30);
  ChooseGraph(page, "");
  EXPECT_EQ(LitPixels(page), 0);  // every setter clears the traces
}

// On the default bench at the supervisor level: the T-A06/R's "Statistics" page measures
// 1000 samples of AIN-0, its 1.25 V through the converter's error (gain 0.0005, offset
// 150 uV: 1049226 codes) with the bench's 30 mV of noise (25166 codes) at 42000 Hz.
TEST_F(Ta06Test, OnTheDefaultBenchTheStatisticsPageMeasuresAThousandSamples) {
  ASSERT_TRUE(Start("/svmode"));
  Pump();
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "T-A06/R"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  HWND sheet = Frame().pluginWindows[0];
  EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)),
            (std::vector<std::string>{"Info", "EEPROM", "EEPROM (User)", "AIN", "Statistics", "Frequ. resp.", "Performance"}));
  Ain(sheet);
  ::SendMessageA(sheet, PSM_SETCURSEL, 4, 0);
  Pump();
  HWND page = HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, 4009)), "1000");
  ::SendMessageA(::GetDlgItem(page, 4006), BM_CLICK, 0, 0);
  Pump();
  const std::vector<std::string> lines = UiDriver::Items(::GetDlgItem(page, 4010));
  ASSERT_GT(lines.size(), 15u);
  double mean = 0, deviation = 0;
  std::sscanf(lines[0].c_str(), "Mean Value: \t\t%lf", &mean);
  std::sscanf(lines[1].c_str(), "Standart Deviation:\t\t%lf", &deviation);
  EXPECT_NEAR(mean, 1049226, 4000);
  EXPECT_NEAR(deviation, 25166, 2500);
  EXPECT_EQ(lines[10], "Amount of measured Values:\t1000");
  EXPECT_EQ(ui.FindByCaption("Processing Query"), nullptr);
  EXPECT_EQ(OpenedRecords(1).size(), 4u);  // the AIN page's channels, open again
}

// On the default bench: the T-A06/R's sheet from its tree node; continuous reading moves its
// values around the bench's signals and draws the chosen channel; closing frees it all.
TEST_F(Ta06Test, OnTheDefaultBenchTheTA06ReadsContinuouslyAndClosingClosesEveryChannel) {
  StartKrt32("");
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "T-A06/R"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  HWND sheet = Frame().pluginWindows[0];
  EXPECT_EQ(UiDriver::Text(sheet), "T-A06/R (Board: 0 Slot: 1 Layer: 0)");
  HWND page = Ain(sheet);
  EXPECT_EQ(OpenedRecords(1).size(), 4u);
  ChooseGraph(page, "AIN-1");
  ui.Click(Item(page, kContinuous));
  Pump();
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    Run(110);
    seen.push_back(Rows(page)[1][3]);
  }
  for (const std::string& v : seen) EXPECT_NEAR(std::atof(v.c_str()), 250.0, 20.0) << v;
  EXPECT_NE(seen.front(), seen.back());  // the bench's noise
  EXPECT_GT(LitPixels(page), 0);
  Frame().CloseAllPluginWindows();
  Pump();
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, 1, 0).empty());
}

// On the default bench: board 0's T-A06/R settings dialog for AIN-0 offers its PT100
// module's items with the channel's record selected; OK reopens the channel at the 50 Hz
// filter with a PT1000, and the page reads it on.
TEST_F(Ta06Test, OnTheDefaultBenchTheTA06RSettingsDialogReopensAin0) {
  StartKrt32("");
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "T-A06/R"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  HWND page = Ain(Frame().pluginWindows[0]);
  NewBoxes();
  Combo sample, filter, sensor;
  ASSERT_TRUE(Settings(page, 0, "Channel AIN-0", [&](HWND d) {
    sample = ReadCombo(d, 4003);
    filter = ReadCombo(d, 4004);
    sensor = ReadCombo(d, 4007);
    Choose(d, 4004, "50 Hz filter");
    Choose(d, 4007, "PT1000");
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_EQ(sample, (Combo{{"Actual value"}, "Actual value"}));
  EXPECT_EQ(filter, (Combo{{"No filter", "50 Hz filter", "60 Hz filter"}, "No filter"}));
  EXPECT_EQ(sensor, (Combo{{"Resistor", "PT100", "PT1000", "NTC 5K"}, "PT100"}));
  std::vector<Opened> opened = OpenedRecords(1);
  auto ain0 = std::find_if(opened.begin(), opened.end(), [](const Opened& o) { return o.first == 0; });
  ASSERT_NE(ain0, opened.end());
  EXPECT_EQ(*ain0, (Opened{0, 0, 4, 15, 8}));
  auto row = Rows(page)[0];
  EXPECT_EQ((std::vector<std::string>{row[5], row[9], row[11]}), (std::vector<std::string>{"on", "PT 1000", "50 Hz"}));
  Click(page, kSingle);
  EXPECT_NE(Rows(page)[0][3], "");
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
}

// Failures: an uncalibrated module opens uncorrected with a box per channel; a driver that
// does not load leaves no columns and no reading; a failed read is silent only in the
// "Continuous" sample mode.
TEST_F(Ta06Test, UncalibratedDriverFailureAndReadFailure) {
  {
    SCOPED_TRACE("uncalibrated");
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "uncalibrated": true})"));
    HWND page = Ain(Open(1));
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i)
      expected.push_back(" Channel AN-" + std::to_string(i) +
                         " was opened in UNCORRECTED MODE \n because it is not calibrated yet.");
    EXPECT_EQ(NewBoxes(), expected);
    for (auto& row : Rows(page)) EXPECT_EQ(row[5], "off");
    for (auto& o : OpenedRecords(1)) EXPECT_EQ(o.flags, 4u);
    TearDown();
    SetUp();
  }
  {
    SCOPED_TRACE("driver");
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "faults": [{"call": "orb_load_mdd", "code": 3842}]})"));
    HWND page = Ain(Open(1));
    // The loader's box, then the page's for the loader's result.
    const std::vector<std::string> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("No CPU-module available!"), std::string::npos);
    EXPECT_EQ(shown[1], "ERROR (0x1):\nUnknown Error Code (0x1)");
    EXPECT_TRUE(Columns(Item(page, kList)).empty());
    EXPECT_FALSE(UiDriver::Enabled(Item(page, kSingle)));
    EXPECT_FALSE(UiDriver::Enabled(Item(page, kContinuous)));
    TearDown();
    SetUp();
  }
  {
    SCOPED_TRACE("read");
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06"})"));
    HWND page = Ain(Open(1));
    NewBoxes();
    bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x0106, .count = -1});
    ui.Click(Item(page, kContinuous));
    Pump();
    Run(120);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{"ERROR (0x106):\nInvalid handle."});
    EXPECT_EQ(UiDriver::CheckState(Item(page, kContinuous)), BST_UNCHECKED);
    Run(300);
    EXPECT_TRUE(NewBoxes().empty());  // the timer stays off
  }
}

// The T-X01 below the module: revision 323's currents (with '>' at the raw limit), any other
// revision one warning over many ticks and empty edits.
TEST_F(Ta06Test, SupplyCurrentsOfTheTestAdapter) {
  struct Case {
    const char* name;
    std::string adapter;
    std::vector<std::string> texts;
    std::vector<std::string> boxes;
  } cases[] = {
      {"revision 323: the currents the adapter draws", R"("version": "C1")", {" 85.000", " 42.000", " -21.000"}, {}},
      {"at the raw limit", R"("version": "C1", "adapter": {"supplyMilliamps": [2000, 42, -21]})",
       {">1846.599", " 42.000", " -21.000"}, {}},
      {"another revision", R"("version": "B1")", {"", "", ""}, {"Unbekante Revision f\xFCr T-X01-Madul."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // (The adapter's driver runs on the board's CPU module.)
    StartKrt32(ModuleBench(R"({"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom"}}, {"slot": 1, "kind": "T-X01", )" +
                               c.adapter + "},",
                           R"({"slot": 1, "layer": 1, "kind": "T-A06", "variant": 0})"));
    HWND page = Ain(Open(1, 1));
    NewBoxes();
    Run(1000);  // ten ticks of the power readout
    EXPECT_EQ((std::vector<std::string>{UiDriver::Text(Item(page, 4037)), UiDriver::Text(Item(page, 4038)),
                                        UiDriver::Text(Item(page, 4039))}),
              c.texts);
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_TRUE(UiDriver::Visible(Item(page, 4040)));
    TearDown();
    SetUp();
  }
  // Without the adapter the power group is hidden.
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06"})"));
  EXPECT_FALSE(UiDriver::Visible(Item(Ain(Open(1)), 4040)));
}

}  // namespace
