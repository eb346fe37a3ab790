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
#include "shell_fixture.h"
#include "testing/ui_driver.h"

namespace {

using krt::testing::UiDriver;

constexpr int kAinTab = 3;
constexpr int kList = 8000, kSingle = 8001, kContinuous = 8003, kCombo = 8005;

std::string ModuleBench(const std::string& module) {
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [)" + module + "]}]}";
}


class Ta05Test : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }
  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }
  void StartKrt32(const std::string& bench) {
    if (!bench.empty()) UseBench(bench);
    ASSERT_TRUE(Start());
    Pump();
  }
  HWND Open(int slot) {
    HWND sheet = Frame().OpenModulePlugin("a_ta05", "a_ta05", 0, WORD(slot), 0, 238);
    Frame().TrackPluginWindow(sheet);
    Pump();
    return sheet;
  }
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
    UiDriver::RunUntilIdle();
  }
  // Runs the program's loop until `done` holds (the worker posts from its own thread).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      if (done()) return true;
    }
    return false;
  }
  HWND Ain(HWND sheet) {
    ::SendMessageA(sheet, PSM_SETCURSEL, kAinTab, 0);
    Pump();
    return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static HWND Item(HWND page, int id) { return ::GetDlgItem(page, id); }
  static std::vector<std::string> Columns(HWND list) {
    std::vector<std::string> out;
    for (int c = 0;; ++c) {
      char text[80] = {};
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT;
      col.pszText = text;
      col.cchTextMax = sizeof text;
      if (!::SendMessageA(list, LVM_GETCOLUMNA, WPARAM(c), LPARAM(&col))) break;
      out.push_back(text);
    }
    return out;
  }
  static std::vector<std::vector<std::string>> Rows(HWND page) {
    std::vector<std::vector<std::string>> out;
    for (auto& item : UiDriver::ListItems(Item(page, kList))) out.push_back(item.texts);
    return out;
  }
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> out;
    auto all = boxes.Boxes();
    for (size_t i = mark_; i < all.size(); ++i) out.push_back(all[i].text);
    mark_ = all.size();
    return out;
  }

  UiDriver ui;
  size_t mark_ = 0;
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

}  // namespace
