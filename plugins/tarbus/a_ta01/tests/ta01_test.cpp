// The T-A01 family's plug-in through KRT32's plug-in host: its sheet and AIN page per sub type,
// the records it opens, its readings and 14-bit raw codes, the graph per range, read failures,
// and the station of the default bench.
#include <gtest/gtest.h>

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

class Ta01Test : public AinPluginTest {
 protected:
  Ta01Test() : AinPluginTest("a_ta01") {}
};

uint16_t U16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

TEST_F(Ta01Test, PerSubTypeTheRecordsRowsReadingsAndRawCodes) {
  struct Case {
    int subType;
    const char* title;
    size_t rows;
    uint16_t kind, range, settle;
    const char* quantity;
    size_t columns;
    std::vector<std::string> row0;  // columns 0-9
    std::string raw1, rawHex1;      // the negative input 1
    const char* graphUnit;
  } cases[] = {
      {1, "T-A01/F", 20, 0x0201, 102, 10000, "Voltage [V]", 12,
       {"AIN-0", "SE", "-10 ... 10 V", "1.250", "1312D0", "on", "1024", "400", "10000", "Direct"}, "-2048", "F800",
       "Volt"},
      {7, "T-A02/L", 16, 0x0201, 102, 60000, "Voltage [V]", 10,
       {"AIN-0", "SE", "-10 ... 10 V", "1.250", "1312D0", "on", "1024", "400", "60000", "Direct"}, "-2048", "F800",
       "Volt"},
      {9, "T-A01/F/i", 10, 0x0202, 129, 30000, "[mA]", 10,
       {"AIN-0", "DIFF", "0 ... 20 mA", "1.250", "1312D0", "on", "512", "200", "30000", "Direct"}, "-1024", "FC00", "mA"},
      {13, "T-A01", 20,  // (the model table names variant 13 by its family)
       0x0202, 108, 40000, "Voltage [V]", 12,
       {"AIN-0", "DIFF", "-50 ... 50 V", "1.250", "1312D0", "on", "205", "CD", "40000", "Direct"}, "-410", "FE66",
       "Volt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A01", "variant": )" + std::to_string(c.subType) +
                           R"(, "signals": {"0": 1250000, "1": -2500000}})"));
    HWND sheet = Open(1);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), std::string(c.title) + " (Board: 0 Slot: 1 Layer: 0)");
    HWND page = Ain(sheet);
    auto opened = bench::Bench::Current()->OpenChannels(0, 1, 0);
    ASSERT_EQ(opened.size(), 2 * c.rows);  // a channel and a raw channel per input
    EXPECT_EQ((std::vector<uint16_t>{U16(opened[0], 0), U16(opened[0], 6), U16(opened[0], 8), U16(opened[0], 10),
                                     U16(opened[0], 12)}),
              (std::vector<uint16_t>{c.kind, 0, 1, c.range, c.settle}));
    EXPECT_EQ(U16(opened[c.rows], 6), 2u);
    const auto columns = Columns(Item(page, kList));
    ASSERT_EQ(columns.size(), c.columns);
    EXPECT_EQ(columns[3], c.quantity);
    ui.ClickButton(page, kSingle);
    Pump();
    auto rows = Rows(page);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 10), c.row0);
    EXPECT_EQ(rows[1][6], c.raw1);
    EXPECT_EQ(rows[1][7], c.rawHex1);
    if (c.subType == 7) {
      EXPECT_EQ(rows[8][0], "AIN-10");  // 8 and 9 are not used
    }
    if (c.columns == 12) {
      EXPECT_EQ(rows[0][10], "1");
    }
    ASSERT_TRUE(ui.ChooseInCombo(Item(page, kCombo), "AIN-0"));
    Pump();
    EXPECT_TRUE(NewBoxes().empty());
    TearDown();
    SetUp();
  }
}

// A channel whose read fails is neither listed nor plotted; its code comes after the last
// row, and continuous reading stops.
TEST_F(Ta01Test, AFailedReadIsNotListedAndItsCodeComesAfterTheLastRow) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A01", "variant": 1, "signals": {"0": 1250000, "1": 500000}})"));
  HWND page = Ain(Open(1));
  NewBoxes();
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x0106, .count = 1});
  ui.Click(Item(page, kContinuous));
  Pump();
  for (int i = 0; i < 12; ++i) {
    clock.Advance(10);
    Pump();
  }
  auto rows = Rows(page);
  EXPECT_EQ(rows[0][3], "");
  EXPECT_EQ(rows[1][3], "0.500");
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"ERROR (0x106):\nInvalid handle."});
  EXPECT_EQ(UiDriver::CheckState(Item(page, kContinuous)), BST_UNCHECKED);
}

// The default bench's station: the T-A01/F above the T-X01 reads its pins; its codes move
// with the converter's noise from reading to reading; closing frees every channel.
TEST_F(Ta01Test, OnTheDefaultBenchTheStationsTA01ReadsContinuously) {
  StartKrt32("");
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "T-A01/F"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  HWND sheet = Frame().pluginWindows[0];
  EXPECT_EQ(UiDriver::Text(sheet), "T-A01/F (Board: 0 Slot: 4 Layer: 1)");
  HWND page = Ain(sheet);
  ASSERT_EQ(Rows(page).size(), 20u);
  ASSERT_TRUE(ui.ChooseInCombo(Item(page, kCombo), "AIN-0"));
  ui.Click(Item(page, kContinuous));
  Pump();
  std::vector<std::vector<std::string>> seen;
  for (int i = 0; i < 3; ++i) {
    for (int t = 0; t < 11; ++t) {
      clock.Advance(10);
      Pump();
    }
    std::vector<std::string> codes;
    for (auto& row : Rows(page)) codes.push_back(row[4]);
    for (auto& row : Rows(page)) EXPECT_NEAR(std::atof(row[3].c_str()), 0.0, 0.01) << row[0];
    seen.push_back(codes);
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  Frame().CloseAllPluginWindows();
  Pump();
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, 4, 1).empty());
  EXPECT_TRUE(NewBoxes().empty());
}

// The input wizard per variant through the UI driver: the channel and range pages' items,
// "Wrong range" for the T-A01/F50's 50 V and 25 V ranges, the references reaching the
// bench for the chosen channel and range, the wizard's own channel closed whichever way it
// ends, and after Finish the calibrated channel reopened corrected.
TEST_F(Ta01Test, InputWizardCalibratesTheChosenChannelAndRange) {
  struct Case {
    int subType;
    const char* item;
    int channel;
    uint16_t kind;
    std::vector<const char*> ranges;  // chosen on the range page, Next after each
    const char *first, *second;       // typed on the value pages (none: Cancel there)
    std::vector<int32_t> stored;      // the bench's reference values, none: empty
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {0, "AIN-3 SE", 3, 0x0201, {"-10 ... +10V"}, "1", "4", {1000000, 4000000}, {}},
      {0, "AIN-3 SE", 3, 0x0201, {"-10 ... +10V"}, nullptr, nullptr, {}, {}},
      {13, "AIN-2 DIFF", 2, 0x0202, {"-50 ... +50V", "-25 ... +25V", "-5 ... +5V"}, "-1", "2", {-1000000, 2000000},
       {"Wrong range", "Wrong range"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " sub type " + std::to_string(c.subType) + (c.first ? " finish" : " cancel"));
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A01", "uncalibrated": true, "variant": )" +
                           std::to_string(c.subType) + "}"));
    HWND page = Ain(Open(1));
    const size_t openBefore = bench::Bench::Current()->OpenChannels(0, 1, 0).size();
    NewBoxes();
    std::vector<std::string> channels, ranges;
    ui.WhenShown("Step 1 of 6", [&](HWND sheet) {
      Press(sheet, ID_WIZNEXT);
      channels = ComboTexts(::GetDlgItem(Current(sheet), 8009));
      EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(Current(sheet), 8009), c.item));
      Press(sheet, ID_WIZNEXT);
      ranges = ComboTexts(::GetDlgItem(Current(sheet), 8010));
      for (const char* r : c.ranges) {
        EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(Current(sheet), 8010), r));
        Press(sheet, ID_WIZNEXT);
      }
      if (!c.first) return Press(sheet, IDCANCEL);
      EnterReferences(sheet, c.channel, 1000000, {c.first}, 3000000, {c.second});
    });
    ui.ClickButton(page, 8008);
    Pump();
    EXPECT_EQ(channels.size(), 30u);
    EXPECT_EQ(channels[20], "AIN-0 DIFF");
    if (c.subType == 13) {
      EXPECT_EQ(ranges, (std::vector<std::string>{"-50 ... +50V", "-25 ... +25V", "-10 ... +10V", "-5 ... +5V"}));
    } else {
      EXPECT_EQ(ranges.size(), 8u);
    }
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_EQ(StoredReferences(c.channel, c.kind), c.stored);
    EXPECT_EQ(bench::Bench::Current()->OpenChannels(0, 1, 0).size(), openBefore);  // the wizard's channel is closed
    if (c.kind == 0x0201) {
      EXPECT_EQ(Rows(page)[size_t(c.channel)][5], c.first ? "on" : "off");
      EXPECT_EQ(Rows(page)[0][5], "off");
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
