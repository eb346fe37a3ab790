// The T-A07 plug-in through KRT32's plug-in host: its sheet and AIN page per sub type, the
// readings that its worker thread makes and the page shows, read failures, and ending the
// sheet while a reading runs (the page joins its worker before anything is freed). (The
// repetition period, erasing the calibration and the input wizard are tested as tables over
// the input plug-ins in common/tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "commctrl.h"
#include "mfc/propsheet.h"
#include "ain_plugin_test.h"
#include "testing/ui_driver.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

class Ta07Test : public AinPluginTest {
 protected:
  Ta07Test() : AinPluginTest("a_ta07") {}
};

TEST_F(Ta07Test, PerSubTypeTheListShowsTheChannelsAndTheWorkersReadings) {
  struct Case {
    int subType;
    const char* title;
    size_t channels;
    uint32_t sensor0;
    uint16_t oversampling;
    const char* quantity;
    std::vector<std::string> row0;  // columns 0-2 and 5-11
    const char* value0;
  } cases[] = {
      {0, "T-A07/S", 4, 0, 16, "Value",
       {"AIN-0", "DIFF", " - ", "on", "16", "undef.", "Actual Value", "None", "no trigger", "Latch"}, "1.250000"},
      {1, "T-A07/T", 8, 0, 1, "Temperature [\xB0" "C]",
       {"AIN-0", "DIFF", "-200 ... 2000 \xB0" "C", "on", "1", "undef.", "Actual Value", "None", "no trigger", "Latch"},
       "125.000000"},
      {2, "T-A07/P", 4, 14, 1, "Temperature [\xB0" "C]",
       {"AIN-0", "DIFF", "-200 ... 850 \xB0" "C", "on", "1", "PT100", "Actual Value", "None", "no trigger", "Latch"},
       "125.000000"},
      {7, "T-A07/R", 4, 14, 1, "Temperature [\xB0" "C]",
       {"AIN-0", "DIFF", "-200 ... 850 \xB0" "C", "on", "1", "PT100", "Actual Value", "None", "no trigger", "Latch"},
       "125.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A07", "variant": )" + std::to_string(c.subType) +
                           R"(, "signals": {"0": 1250000}})"));
    HWND sheet = Open(1);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), std::string(c.title) + " (Board: 0 Slot: 1 Layer: 0)");
    EXPECT_EQ(DWORD(::GetWindowLongA(sheet, GWL_STYLE)) & 0xFFFF0000u, 0x90CF0000u);
    HWND page = Ain(sheet);
    // A channel and a raw channel per input.
    auto opened = bench::Bench::Current()->OpenChannels(0, 1, 0);
    ASSERT_EQ(opened.size(), 2 * c.channels);
    EXPECT_EQ(U32(opened[0], 12), 0u);
    EXPECT_EQ(U32(opened[0], 24), c.sensor0);
    EXPECT_EQ(opened[0][36], c.oversampling);
    EXPECT_EQ(U32(opened[c.channels], 12), 2u);  // the raw set
    if (c.subType == 1) {
      EXPECT_EQ(U32(opened[4], 24), 14u);
      EXPECT_EQ(UiDriver::Items(Item(page, kCombo))[5], "AIN-0 (PT100)");
    }
    EXPECT_EQ(Columns(Item(page, kList)),
              (std::vector<std::string>{"AIN", "Type", "Range", c.quantity, "MDD data [hex]", "Calibration",
                                        "Oversampl.", "Sensor", "Sample mode", "Filter frequ.", "Trigger",
                                        "Read mode"}));
    auto rows = Rows(page);
    ASSERT_EQ(rows.size(), c.channels);
    std::vector<std::string> row0 = {rows[0][0], rows[0][1], rows[0][2], rows[0][5], rows[0][6],
                                     rows[0][7], rows[0][8], rows[0][9], rows[0][10], rows[0][11]};
    EXPECT_EQ(row0, c.row0);
    ui.ClickButton(page, kSingle);
    ASSERT_TRUE(PumpUntil([&] { return !Rows(page)[0][3].empty(); }));
    EXPECT_EQ(Rows(page)[0][3], c.value0);
    EXPECT_EQ(Rows(page)[0][4], "1312D0");
    EXPECT_TRUE(NewBoxes().empty());
    TearDown();
    SetUp();
  }
}

// A failed read outside the "Continuous" sample mode: one box, the continuous box stays as
// the page leaves it, and no further reading starts while the page exists.
TEST_F(Ta07Test, AReadFailureStopsTheReadings) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A07", "signals": {"0": 1250000}})"));
  HWND page = Ain(Open(1));
  NewBoxes();
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x0106, .count = -1});
  ui.ClickButton(page, kSingle);
  ASSERT_TRUE(PumpUntil([&] { return boxes.Count() > mark_; }));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"ERROR (0x106):\nInvalid handle."});
  bench::Bench::Current()->ClearFaults();
  ui.ClickButton(page, kSingle);
  Pump();
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_TRUE(Rows(page)[0][3].empty());
  EXPECT_TRUE(NewBoxes().empty());
}

// On the default bench: continuous reading from the tree node's sheet moves the values around
// the bench's signal; Close All while readings run ends the worker before the page, list,
// chart and context go (the sanitizers watch), and closes every channel.
TEST_F(Ta07Test, OnTheDefaultBenchContinuousReadingAndCloseAllWhileItRuns) {
  StartKrt32("");
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "T-A07/S"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  HWND sheet = Frame().pluginWindows[0];
  EXPECT_EQ(UiDriver::Text(sheet), "T-A07/S (Board: 0 Slot: 5 Layer: 0)");
  HWND page = Ain(sheet);
  ASSERT_TRUE(ui.ChooseInCombo(Item(page, kCombo), "AIN-0"));
  ui.Click(Item(page, kContinuous));
  Pump();
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    const std::string before = Rows(page)[0][4];
    ASSERT_TRUE(PumpUntil([&] {
      clock.Advance(10);
      return Rows(page)[0][4] != before;
    }));
    seen.push_back(Rows(page)[0][3]);
  }
  for (const std::string& v : seen) EXPECT_NEAR(std::atof(v.c_str()), 0.5, 0.1) << v;
  // Close All at once after a tick started a reading.
  clock.Advance(100);
  Frame().CloseAllPluginWindows();
  Pump();
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, 5, 0).empty());
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
