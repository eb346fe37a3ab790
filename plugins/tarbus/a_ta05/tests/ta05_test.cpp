// The T-A05 plug-in through KRT32's plug-in host: the ranges read from the module, the
// records it opens, its readings and 16-bit offset-binary raw codes, a range it cannot
// show, a short configuration block, and a read that fails.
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

class Ta05Test : public AinPluginTest {
 protected:
  Ta05Test() : AinPluginTest("a_ta05") {}
};

uint16_t U16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

// The module's ranges set the records and rows; a code outside the page's table gets its
// box (with the code) and an empty cell; readings and raw codes per range.
TEST_F(Ta05Test, TheModulesRangesSetTheRecordsRowsAndReadings) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A05", "rangeCodes": [102, 36, 101, 38],
                             "signals": {"0": 1250000, "1": 1250000, "2": -2500000}})"));
  HWND sheet = Open(1);
  ASSERT_TRUE(::IsWindow(sheet));
  EXPECT_EQ(UiDriver::Text(sheet), "T-A05 (Board: 0 Slot: 1 Layer: 0)");
  HWND page = Ain(sheet);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"ERROR: 26. Range ist nicht richtig eingestellt!"});
  auto opened = bench::Bench::Current()->OpenChannels(0, 1, 0);
  ASSERT_EQ(opened.size(), 9u);  // the configuration, four channels, four raw channels
  EXPECT_EQ(U16(opened[0], 0), 0x0401);
  const uint16_t ranges[] = {102, 36, 101, 38};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((std::vector<uint16_t>{U16(opened[1 + i], 0), U16(opened[1 + i], 2), U16(opened[1 + i], 6),
                                     U16(opened[1 + i], 8), U16(opened[1 + i], 10), U16(opened[1 + i], 12)}),
              (std::vector<uint16_t>{0x0202, uint16_t(i), 0, 1, ranges[i], 2}));
    EXPECT_EQ(U16(opened[5 + i], 6), 2u);
  }
  ui.ClickButton(page, kSingle);
  Pump();
  auto rows = Rows(page);
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::vector<std::string>> expected = {
      {"AIN-0", "DIFF", " -10 ... +10 V", "1.250000", "1312D0", "on", "36864", "9000", "2", "Direct"},
      {"AIN-1", "DIFF", "  0 .... +2,5 V", "1.250000", "1312D0", "on", "32768", "8000", "2", "Direct"},
      {"AIN-2", "DIFF", " -5 .... +5 V", "-2.500000", "FFD9DA60", "on", "16384", "4000", "2", "Direct"},
      {"AIN-3", "DIFF", "", "0.000000", "0", "on", "32768", "8000", "2", "Direct"},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(NewBoxes().empty());
}

// A configuration block shorter than 8 bytes leaves the codes it lacks at 0, which take the
// range box.
TEST_F(Ta05Test, AShortConfigurationBlockLeavesTheMissingCodesAtZero) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A05", "rangeCodes": [101, 37]})"));
  HWND page = Ain(Open(1));
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"ERROR: 0. Range ist nicht richtig eingestellt!",
                                                  "ERROR: 0. Range ist nicht richtig eingestellt!"}));
  auto rows = Rows(page);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][2], "  0 .... +5 V");
  EXPECT_EQ(rows[2][2], "");
}

// A failed read is shown and ends the reading: the channel is not listed, continuous
// reading stops.
TEST_F(Ta05Test, AFailedReadIsShownAndNotListed) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A05", "rangeCodes": [102, 102, 102, 102], "signals": {"0": 1250000}})"));
  HWND page = Ain(Open(1));
  NewBoxes();
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x0106, .count = 1});
  ui.Click(Item(page, kContinuous));
  Pump();
  for (int i = 0; i < 25; ++i) {
    clock.Advance(10);
    Pump();
  }
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"ERROR (0x106):\nInvalid handle."});
  EXPECT_EQ(Rows(page)[0][3], "");
  EXPECT_EQ(UiDriver::CheckState(Item(page, kContinuous)), BST_UNCHECKED);
}

// The input wizard on channel 1 (0 ... +5 V) of a module without factory calibration: the
// channel page shows the range and that the channel is not calibrated, the references
// applied are entered, and after Finish the channel runs corrected; a second run shows the
// calibration and its stamp. Cancel leaves the channels as they are.
TEST_F(Ta05Test, InputWizardCalibratesTheChosenChannel) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A05", "rangeCodes": [102, 37, 101, 36], "uncalibrated": true})"));
  HWND page = Ain(Open(1));
  NewBoxes();
  ASSERT_EQ(Rows(page)[1][5], "off");
  ChannelPage first;
  std::string after;
  ui.WhenShown("Step 1 of 5", [&](HWND sheet) {
    first = ChooseChannel(sheet, "AIN-1 DIFF");
    EnterReferences(sheet, 1, 1000000, {"1"}, 4000000, {"4"});
  });
  ui.ClickButton(page, 4000);
  Pump();
  EXPECT_EQ(first.range, "0 ... +5 V");
  EXPECT_EQ(first.shown, "Current calibration parameters:\r\nChannel is not calibrated\r\n");
  EXPECT_TRUE(NewBoxes().empty());
  auto rows = Rows(page);
  EXPECT_EQ((std::vector<std::string>{rows[0][5], rows[1][5], rows[2][5], rows[3][5]}),
            (std::vector<std::string>{"off", "on", "off", "off"}));

  ui.WhenShown("Step 1 of 5", [&](HWND sheet) {
    Press(sheet, ID_WIZNEXT);
    HWND p = Current(sheet);
    EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, kChannelCombo), "AIN-1 DIFF"));
    UiDriver::RunUntilIdle();
    after = UiDriver::Text(::GetDlgItem(p, kCalibrationText));
    Press(sheet, IDCANCEL);
  });
  ui.ClickButton(page, 4000);
  Pump();
  EXPECT_EQ(after.rfind("Current calibration parameters:\r\n\225 Reference value 1: 1000000 uV\r\n", 0), 0u) << after;
  EXPECT_NE(after.find("\225 Reference value 2: 4000000 uV\r\n"), std::string::npos);
  EXPECT_NE(after.find("\225 Date: "), std::string::npos);
  EXPECT_NE(after.find("\225 MDD version: "), std::string::npos);
  EXPECT_EQ(Rows(page)[1][5], "on");
}

}  // namespace
