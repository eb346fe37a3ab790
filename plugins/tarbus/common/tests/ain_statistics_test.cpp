// The input plug-ins' expert pages through KRT32's plug-in host at the supervisor level, on
// benches built in the tests whose converters add known steps to successive conversions
// ("analogError": {"noise": [...]}): per plug-in a statistics run's list, the record it
// opens, the uncorrected box, the AIN page's channel given back after every run; the
// T-A06's input messages, read, open and close failures, "Abort" before and during a run, a
// sum past 2^31 and the filter's effect on the deviation; the T-A06's frequency sweep; the
// graphs as the screen shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ain_plugin_test.h"
#include "bench/bench.h"
#include "bench/call_hooks.h"
#include "gdi/surface.h"
#include "user/driver.h"
#include "commctrl.h"
#include "testing/ui_driver.h"
#include "testing/wait.h"

namespace {

constexpr int kStatisticsTab = 4, kFrequencyTab = 5;
constexpr int kRunChannel = 4005, kStart = 4006, kThreshold = 4007, kOversampling = 4008, kAmount = 4009;
constexpr int kResult = 4010, kFrequency = 4011, kStatus = 4013;
constexpr int kLower = 4018, kUpper = 4019, kStep = 4025, kLine = 4031, kPoint = 4032, kCross = 4033;

using Lines = std::vector<std::string>;
const std::string kDashes(53, '-');
constexpr COLORREF kWhite = RGB(255, 255, 255), kMarker = RGB(128, 0, 0);

// The nearest integer as the graph rounds (an exact half to the lower one).
int Round(double v) { return int(std::ceil(v - 0.5)); }

// A page's graph window (the child over its placeholder 8004) as the screen shows it, and
// where its x-y plot puts a point for the bounds a run gave it (the y labels' width moves
// the plot's left edge: 6 x (digits beyond the first + 4), no decimals).
class GraphView {
 public:
  GraphView(HWND page, double xLow, double xHigh, double yLow, double yHigh)
      : xLow_(xLow), xHigh_(xHigh), yLow_(yLow), yHigh_(yHigh) {
    HWND frame = ::GetDlgItem(page, 8004);
    RECT want{};
    ::GetWindowRect(frame, &want);
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      RECT r{};
      ::GetWindowRect(c, &r);
      if (c != frame && ::GetDlgCtrlID(c) == 0 && r.left == want.left && r.top == want.top && r.right == want.right &&
          r.bottom == want.bottom)
        graph_ = c;
    }
    if (!graph_) return;
    ::UpdateWindow(graph_);
    RECT client{};
    ::GetClientRect(graph_, &client);
    top = 12, bottom = client.bottom - 25, right = client.right - 10;
    auto digits = [](double b) { return b == 0 ? 0 : std::abs(int(std::trunc(std::log10(std::fabs(b))))); };
    left = 6 * (std::max(digits(yLow), digits(yHigh)) + 4);
    root_ = ::GetAncestor(graph_, GA_ROOT);
    surface_ = user::WindowSurface(root_);
  }
  bool Shown() const { return graph_ && surface_; }
  int Px(double x) const { return Round((x - xLow_) * double(right - left) / (xHigh_ - xLow_) + left); }
  int Py(double y) const { return Round(bottom - (y - yLow_) * double(bottom - top) / (yHigh_ - yLow_)); }
  COLORREF At(int x, int y) const {
    POINT p{x, y};
    ::ClientToScreen(graph_, &p);
    RECT outer{};
    ::GetWindowRect(root_, &outer);
    return surface_ ? surface_->PixelColor(p.x - outer.left, p.y - outer.top) & 0xFFFFFF : CLR_INVALID;
  }
  // The rows inside the plot box off the grid's three rows.
  std::vector<int> Rows() const {
    std::vector<int> rows;
    const int middle = (top + bottom) / 2, quarter = (bottom - top) / 4;
    for (int y = top + 1; y < bottom; ++y)
      if (y != middle && y != middle - quarter && y != middle + quarter) rows.push_back(y);
    return rows;
  }
  // How many of those rows of a column have this colour.
  int InColumn(int x, COLORREF colour) const {
    int n = 0;
    for (int y : Rows()) n += At(x, y) == colour;
    return n;
  }
  // The columns inside the plot box with any pixel of this colour.
  std::set<int> Columns(COLORREF colour) const {
    std::set<int> out;
    for (int x = left + 1; x < right; ++x)
      if (InColumn(x, colour)) out.insert(x);
    return out;
  }
  int left = 0, top = 0, right = 0, bottom = 0;

 private:
  double xLow_, xHigh_, yLow_, yHigh_;
  HWND graph_ = nullptr, root_ = nullptr;
  std::shared_ptr<gdi::Surface> surface_;
};

// Presses "Abort" of the run's progress dialog once the dialog shows (its worker serves the click).
void PressAbort() {
  krt::testing::UiDriver ui;
  HWND progress = nullptr;
  EXPECT_TRUE(krt::testing::WaitUntil([&] {
    progress = ui.FindByCaption("Processing Query");
    return progress && krt::testing::UiDriver::Visible(progress) && ::GetDlgItem(progress, IDCANCEL);
  }));
  if (progress) ::SendMessageA(::GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0);
}
// The same from within the driver's (skip + 1)-th call of that name.
void AbortAt(const char* call, int skip) { bench::OnCall(call, skip, PressAbort); }

class StatisticsTest : public AinPluginTest {
 protected:
  explicit StatisticsTest(const char* library = "a_ta06") : AinPluginTest(library) {}
  void SetUp() override {
    AinPluginTest::SetUp();
    bench::ResetAnalogNoise();
  }
  void TearDown() override {
    bench::ClearCallHooks();
    AinPluginTest::TearDown();
  }
  // KRT32 at the supervisor level on a bench of this module at slot 1; the sheet's page at `tab`.
  HWND StartAt(const std::string& module, int tab = kStatisticsTab) {
    UseBench(ModuleBench(module));
    EXPECT_TRUE(Start("/svmode"));
    Pump();
    sheet_ = Open(1);
    Ain(sheet_);
    opened_ = OpenDescriptors();
    ::SendMessageA(sheet_, PSM_SETCURSEL, WPARAM(tab), 0);
    Pump();
    return HWND(::SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static std::vector<std::vector<uint8_t>> OpenDescriptors() {
    auto d = bench::Bench::Current()->OpenChannels(0, 1, 0);
    std::sort(d.begin(), d.end());
    return d;
  }
  static void Select(HWND page, int combo, int index) { ::SendMessageA(Item(page, combo), CB_SETCURSEL, WPARAM(index), 0); }
  static void SetText(HWND page, int id, const std::string& text) { ::SetWindowTextA(Item(page, id), text.c_str()); }
  // Start pressed; the list afterwards.
  Lines RunStart(HWND page) {
    ::SendMessageA(Item(page, kStart), BM_CLICK, 0, 0);
    Pump();
    return UiDriver::Items(Item(page, kResult));
  }
  // After a run: the progress dialog gone and the AIN page's channels open as before (and,
  // `leftOpen`, a run's channel whose close the driver refused).
  void ExpectChannelsGivenBack(bool leftOpen = false) {
    EXPECT_EQ(ui.FindByCaption("Processing Query"), nullptr);
    auto now = OpenDescriptors();
    if (leftOpen) {
      EXPECT_EQ(now.size(), opened_.size() + 1);
      EXPECT_TRUE(std::includes(now.begin(), now.end(), opened_.begin(), opened_.end()));
    } else {
      EXPECT_EQ(now, opened_);
    }
  }
  static std::string Status(HWND page) { return UiDriver::Text(Item(page, kStatus)); }
  void Restart() {
    TearDown();
    SetUp();
  }
  HWND sheet_ = nullptr;
  std::vector<std::vector<uint8_t>> opened_;
};

Lines Header(const Lines& statistics) {
  Lines out = statistics;
  out.push_back("VALUE\t\t     COUNTED");
  out.push_back(kDashes);
  return out;
}

// Per plug-in: the channels listed, a run's list exactly (threshold, oversampling, sign
// and x format of the plug-in), the record opened and the uncorrected box, and the AIN
// page's channels open as before the run.
TEST_F(StatisticsTest, PerPluginARunListsTheHistogramOfTheConverterAndGivesTheChannelBack) {
  struct Case {
    const char* library;
    std::string module;
    size_t channels;
    std::string lastChannel;
    int threshold, oversampling, amount;
    Lines lines;
  } cases[] = {
      // 13, 15, -13: the low 3 bits cleared give 8, 8, -16.
      {"a_ta06", R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "analogError": {"noise": [13, 15, -13]}})",
       4, "AIN-3", 3, 1, 6,
       Header({"Mean Value: \t\t0.00 (0x0)", "Standart Deviation:\t\t12.39 (0xC)", " ",
               "Minimum X-Value:\t\t-16.00 (0xFFFFFFF0)", "Maximum X-Value:\t\t8.00 (0x8)", "Range X-Axis:\t\t24.00 (0x18)",
               " ", "Minimum Y-Value:\t\t1", "Maximum Y-Value:\t\t4", " ", "Amount of measured Values:\t6",
               "Amount of different Values:\t2", " "})},
      // Oversampling 2 of 3 and 4: RoundToNearest(3.5) is 3; a full-scale negative code is
      // 0x800000, that is -8388608.
      {"a_ta06", R"({"slot": 1, "kind": "T-A06", "variant": 1, "converterBits": 24, "analogError": {"noise": [3, 4]}})",
       8, "AIN-7 (PT100)", 0, 2, 2,
       Header({"Mean Value: \t\t3.00 (0x3)", "Standart Deviation:\t\t0.00 (0x0)", " ", "Minimum X-Value:\t\t3.00 (0x3)",
               "Maximum X-Value:\t\t3.00 (0x3)", "Range X-Axis:\t\t0.00 (0x0)", " ", "Minimum Y-Value:\t\t1",
               "Maximum Y-Value:\t\t2", " ", "Amount of measured Values:\t2", "Amount of different Values:\t1", " "})},
      {"a_ta06", R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "signals": {"0": -10000000}})",
       4, "AIN-3", 0, 1, 1,
       Header({"Mean Value: \t\t-8388608.00 (0xFF800000)", "Standart Deviation:\t\t-1.#J (0x0)", " ",
               "Minimum X-Value:\t\t-8388608.00 (0xFF800000)", "Maximum X-Value:\t\t-8388608.00 (0xFF800000)",
               "Range X-Axis:\t\t0.00 (0x0)", " ", "Minimum Y-Value:\t\t0", "Maximum Y-Value:\t\t1", " ",
               "Amount of measured Values:\t1", "Amount of different Values:\t1", " "})},
      // The T-A01 family's calibrated microvolts of 1, 2 and -1 steps (1221, 2441, -1221).
      {"a_ta01", R"({"slot": 1, "kind": "T-A01", "variant": 0, "analogError": {"noise": [1, 2, -1]}})",
       20, "AIN-19", 3, 1, 6,
       Header({"Mean Value: \t\t810.67 (0x32B)", "Standart Deviation:\t\t1668.40 (0x684)", " ",
               "Minimum X-Value:\t\t-1224.00 (0xFFFFFB38)", "Maximum X-Value:\t\t2440.00 (0x988)",
               "Range X-Axis:\t\t3664.00 (0xE50)", " ", "Minimum Y-Value:\t\t1", "Maximum Y-Value:\t\t2", " ",
               "Amount of measured Values:\t6", "Amount of different Values:\t3", " "})},
      // The T-A07's 24-bit offset codes, 0x800000 at 0 V, read as unsigned values.
      {"a_ta07", R"({"slot": 1, "kind": "T-A07", "variant": 0, "analogError": {"noise": [0, -1]}})",
       4, "AIN-3", 0, 1, 6,
       Header({"Mean Value: \t\t8388607.50 (0x7FFFFF)", "Standart Deviation:\t\t0.55 (0x1)", " ",
               "Minimum X-Value:\t\t8388607 (0x7FFFFF)", "Maximum X-Value:\t\t8388608 (0x800000)",
               "Range X-Axis:\t\t1 (0x1)", " ", "Minimum Y-Value:\t\t1", "Maximum Y-Value:\t\t3", " ",
               "Amount of measured Values:\t6", "Amount of different Values:\t2", " "})},
      // The T-A05's offset-binary codes, averaged by integer division: (32771 + 32772) / 2.
      {"a_ta05", R"({"slot": 1, "kind": "T-A05", "variant": 0, "analogError": {"noise": [3, 4]}})",
       4, "AIN-3", 0, 2, 4,
       Header({"Mean Value: \t\t32771.00 (0x8003)", "Standart Deviation:\t\t0.00 (0x0)", " ",
               "Minimum X-Value:\t\t32771.000000 (0x8003)", "Maximum X-Value:\t\t32771.000000 (0x8003)",
               "Range X-Axis:\t\t0.000000 (0x0)", " ", "Minimum Y-Value:\t\t1", "Maximum Y-Value:\t\t4", " ",
               "Amount of measured Values:\t4", "Amount of different Values:\t1", " "})},
  };
  const Lines entries[] = {{"-16 (0xFFFFFFF0)\t\t2", "8 (0x8)\t\t4"},
                           {"3 (0x3)\t\t2"},
                           {"-8388608 (0xFF800000)\t\t1"},
                           {"-1224 (0xFFFFFB38)\t\t2", "1216 (0x4C0)\t\t2", "2440 (0x988)\t\t2"},
                           {"8388607 (0x7FFFFF)\t\t3", "8388608 (0x800000)\t\t3"},
                           {"32771 (0x8003)\t\t4"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.module);
    UseLibrary(c.library);
    HWND page = StartAt(c.module);
    ASSERT_TRUE(page);
    EXPECT_EQ(UiDriver::Text(sheet_).empty(), false);
    const Lines channels = ComboTexts(Item(page, kRunChannel));
    EXPECT_EQ(channels.size(), c.channels);
    if (!channels.empty()) {
      EXPECT_EQ(channels.back(), c.lastChannel);
    }
    EXPECT_EQ(UiDriver::Text(Item(page, kFrequency)), "42000");
    EXPECT_EQ(UiDriver::Text(Item(page, kAmount)), "1000");
    Select(page, kThreshold, c.threshold);
    Select(page, kOversampling, c.oversampling == 2 ? 1 : 0);
    SetText(page, kAmount, std::to_string(c.amount));
    NewBoxes();
    Lines expected = c.lines;
    expected.insert(expected.end(), entries[i].begin(), entries[i].end());
    EXPECT_EQ(RunStart(page), expected);
    EXPECT_EQ(NewBoxes(), Lines{});
    EXPECT_EQ(Status(page), "");
    ExpectChannelsGivenBack();
    Restart();
  }
}

// The T-A06's typed fields: a status line, the frequency edit reset above 42000, nothing opened.
TEST_F(StatisticsTest, BadInputShowsItsStatusAndOpensNothing) {
  HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2})");
  struct Case {
    const char *amount, *frequency, *status, *frequencyAfter;
  } cases[] = {
      {"0", "42000", "No amount of input values given!", "42000"},
      {"", "42000", "No amount of input values given!", "42000"},
      {"10", "42001", "The maximum frequency is 42kHz!", "42000"},
      {"10", "0", "No frequency given!", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.amount) + "/" + c.frequency);
    SetText(page, kAmount, c.amount);
    SetText(page, kFrequency, c.frequency);
    EXPECT_EQ(RunStart(page), Lines{});
    EXPECT_EQ(Status(page), c.status);
    EXPECT_EQ(UiDriver::Text(Item(page, kFrequency)), c.frequencyAfter);
    EXPECT_EQ(OpenDescriptors(), opened_);
  }
}

// Driver failures: a read error shows its box and the samples read are evaluated; an open
// failing calibrated and uncorrected, and a close failure, show theirs and evaluate nothing.
// The AIN page has its channel back each time.
TEST_F(StatisticsTest, DriverFailuresShowTheirBoxAndGiveTheChannelBack) {
  const std::string box = "ERROR (0x106):\nInvalid handle.";
  struct Case {
    const char* call;
    int count, skip;
    Lines boxes;
    std::string amountLine;  // "" when nothing was evaluated
  } cases[] = {
      {"orb_read_channel_long", 1, 3, {box}, "Amount of measured Values:\t3"},
      {"orb_open_channel", 2, 0, {box}, ""},
      {"orb_close_channel", 1, 1, {box}, ""},  // the first close is of the AIN page's handle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "signals": {"0": 1000}})");
    SetText(page, kAmount, "10");
    NewBoxes();
    bench::Bench::Current()->Inject(bench::Fault{.call = c.call, .code = 0x0106, .count = c.count, .skip = c.skip});
    const Lines lines = RunStart(page);
    EXPECT_EQ(NewBoxes(), c.boxes);
    if (c.amountLine.empty()) {
      EXPECT_EQ(lines, Lines{});
    } else {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.amountLine), lines.end());
    }
    bench::Bench::Current()->ClearFaults();
    ExpectChannelsGivenBack(c.call == std::string("orb_close_channel"));
    Restart();
  }
}

// A channel that will not open calibrated opens uncorrected with its box (no icon on the
// T-A06, the information icon on the others), the statistics record raw and uncorrected;
// "Abort" pressed while it is up ends the run before a sample: nothing is evaluated, the
// last run's list stays, the dialog is gone and the channel given back.
TEST_F(StatisticsTest, UncorrectedChannelsShowTheirBoxAndAbortEndsTheRun) {
  struct Case {
    const char* library;
    const char* kind;
    UINT boxType;
    bool abortable;
  } cases[] = {{"a_ta06", "T-A06", MB_OK, true}, {"a_ta07", "T-A07", MB_ICONINFORMATION, false},
               {"a_ta05", "T-A05", MB_ICONINFORMATION, false}, {"a_ta01", "T-A01", MB_ICONINFORMATION, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    UseLibrary(c.library);
    HWND page = StartAt(std::string(R"({"slot": 1, "kind": ")") + c.kind + R"(", "variant": 0})");
    SetText(page, kAmount, "4");
    Select(page, kRunChannel, 2);
    std::vector<std::vector<uint8_t>> during;
    bool abort = false;
    boxes.SetFallback([&](const krt::testing::Box&) {
      during = OpenDescriptors();
      if (abort) PressAbort();
      return IDOK;
    });
    NewBoxes();
    bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x0106, .count = 1});
    const Lines first = RunStart(page);
    EXPECT_FALSE(first.empty());
    const auto shown = boxes.Boxes();
    EXPECT_EQ(NewBoxes(), Lines{" Channel AN-2 was opened in UNCORRECTED MODE \n because it is not calibrated yet."});
    if (!shown.empty()) {
      EXPECT_EQ(shown.back().type & MB_ICONMASK, c.boxType);
    }
    // The record of channel 2 as the run opened it: uncorrected (bit 2), raw data (bit 1)
    // but on the T-A01 family.
    const int flags = c.kind == std::string("T-A01") ? 4 : 6;
    bool uncorrected = false;
    for (auto& d : during) {
      const bool wide = d.size() == 38;
      uncorrected |= (wide ? d[4] : d[2]) == 2 && (wide ? d[12] : d[6]) == flags;
    }
    EXPECT_TRUE(uncorrected);
    ExpectChannelsGivenBack();
    if (c.abortable) {
      abort = true;
      bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x0106, .count = 1});
      EXPECT_EQ(RunStart(page), first);
      EXPECT_EQ(NewBoxes().size(), 1u);
      ExpectChannelsGivenBack();
    }
    Restart();
  }
}

// The histogram as the page draws it: a cross per entry over x from the smallest to the
// largest value and y from 1 to the largest count + 2, the mean's solid line over the whole
// plot and the deviation's dashed one (mean + deviation lies right of the plot). One sample
// stands in the middle of x widened by 1 on either side, y from 0, under its mean's line
// and without deviation lines (the deviation is not a number).
TEST_F(StatisticsTest, TheHistogramIsDrawnOverTheRunsScale) {
  struct Case {
    std::string module;
    int threshold, amount;
    double xLow, xHigh, yLow, yHigh;
    std::vector<std::pair<double, double>> crosses;
    double mean, deviation;
  } cases[] = {
      {R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "analogError": {"noise": [13, 15, -13]}})", 3, 6,
       -16, 8, 1, 6, {{-16, 2}, {8, 4}}, 0, std::sqrt(768.0 / 5)},
      {R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "signals": {"0": -10000000}})", 0, 1,
       -8388609, -8388607, 0, 3, {{-8388608, 1}}, -8388608, std::nan("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    HWND page = StartAt(c.module);
    Select(page, kThreshold, c.threshold);
    SetText(page, kAmount, std::to_string(c.amount));
    ASSERT_FALSE(RunStart(page).empty());
    const GraphView g(page, c.xLow, c.xHigh, c.yLow, c.yHigh);
    ASSERT_TRUE(g.Shown());
    for (const auto& [x, y] : c.crosses) {  // the arms right of the centre (the mean's line may cover it)
      EXPECT_EQ(g.At(g.Px(x) + 1, g.Py(y) - 1), kWhite) << x;
      EXPECT_EQ(g.At(g.Px(x) + 1, g.Py(y) + 1), kWhite) << x;
    }
    for (int column : g.Columns(kWhite)) {
      bool nearCross = false;
      for (const auto& cross : c.crosses) nearCross |= std::abs(column - g.Px(cross.first)) <= 2;
      EXPECT_TRUE(nearCross) << column;
    }
    const int mean = g.Px(c.mean);
    EXPECT_EQ(g.InColumn(mean, kMarker), int(g.Rows().size()));
    std::set<int> lines = {mean - 1, mean, mean + 1};
    if (std::isfinite(c.deviation)) {
      const int dashed = g.Px(c.mean - c.deviation);
      EXPECT_GT(g.InColumn(dashed, kMarker), 0);
      EXPECT_LT(g.InColumn(dashed, kMarker), int(g.Rows().size()));
      lines.insert({dashed - 1, dashed, dashed + 1});
    }
    for (int column : g.Columns(kMarker)) EXPECT_TRUE(lines.count(column)) << column;
    Restart();
  }
}

// "Abort" pressed during the sixth reading ends the T-A06's run there: the six samples read
// are evaluated, the dialog is gone and the AIN page has its channel back.
TEST_F(StatisticsTest, AbortDuringARunEvaluatesTheSamplesRead) {
  HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "analogError": {"noise": [5, 7]}})");
  SetText(page, kAmount, "100");
  AbortAt("orb_read_channel_long", 5);
  const Lines lines = RunStart(page);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[10], "Amount of measured Values:\t6");
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"5 (0x5)\t\t3", "7 (0x7)\t\t3"}));
  ExpectChannelsGivenBack();
}

// The sums of a run of 100,000 samples whose mean lies 21,500 codes above the smallest pass
// 2^31: the mean and the deviation still come out right.
TEST_F(StatisticsTest, ASumPastTwoToTheThirtyFirstGivesTheRightMean) {
  HWND page = StartAt(
      R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "analogError": {"noise": [-21500, 21500]}})");
  SetText(page, kAmount, "100000");
  const Lines lines = RunStart(page);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Mean Value: \t\t0.00 (0x0)");
  EXPECT_EQ(lines[1], "Standart Deviation:\t\t21500.11 (0x53FC)");
  EXPECT_EQ(lines.back(), "21500 (0x53FC)\t\t50000");
}

// A noisy input's deviation follows the filter frequency the run sets: at 50 Hz it is far
// below the one at 42000 Hz.
TEST_F(StatisticsTest, TheDeviationFollowsTheFilterFrequency) {
  HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "noise": 2000})");
  auto deviation = [&](const char* frequency) {
    SetText(page, kFrequency, frequency);
    SetText(page, kAmount, "400");
    const Lines lines = RunStart(page);
    double d = -1;
    if (lines.size() > 1) std::sscanf(lines[1].c_str(), "Standart Deviation:\t\t%lf", &d);
    return d;
  };
  const double open = deviation("42000"), mains = deviation("50");
  EXPECT_GT(open, 1000);  // 2000 uV noise, 0.84 codes per uV
  EXPECT_GT(mains, 0);
  EXPECT_LT(mains, open / 10);
}

// ---- The T-A06's frequency sweep.
class FrequencyTest : public StatisticsTest {
 protected:
  Lines Sweep(HWND page, const char* lower, const char* upper, const char* step) {
    SetText(page, kLower, lower);
    SetText(page, kUpper, upper);
    SetText(page, kStep, step);
    return RunStart(page);
  }
  static Lines Frequencies(const Lines& lines) {
    Lines out;
    for (size_t i = 6; i < lines.size(); ++i) out.push_back(lines[i].substr(0, lines[i].find('\t')));
    return out;
  }
  // The listed points: frequency and reading.
  static std::vector<std::pair<int, int>> Points(const Lines& lines) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 6; i < lines.size(); ++i) {
      int f = 0, v = 0;
      if (std::sscanf(lines[i].c_str(), "%d\t\t\t%d", &f, &v) == 2) out.push_back({f, v});
    }
    return out;
  }
};

// The points of a sweep (the upper limit itself only when a step meets it; a step of
// 2147483647 measures one point, as any step above the span does), the refused limits,
// and the list's head.
TEST_F(FrequencyTest, TheSweepMeasuresEveryStepUpToTheUpperLimit) {
  HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "signals": {"0": 1192}})",
                      kFrequencyTab);
  ASSERT_TRUE(page);
  EXPECT_EQ(UiDriver::Text(Item(page, kLower)), "1000");
  EXPECT_EQ(UiDriver::Text(Item(page, kUpper)), "42000");
  EXPECT_EQ(UiDriver::Text(Item(page, kStep)), "100");
  const Lines three = Sweep(page, "1000", "1250", "100");
  EXPECT_EQ(three, (Lines{"Minimum Y-Value:\t\t1000\t(0x3E8)", "Maximum Y-Value:\t\t1000\t(0x3E8)",
                          "Range Y-Value:\t\t0\t(0x0)", "", "FREQUENCY (Hz)\t\tVALUE (d)\tVALUE (h)",
                          std::string(100, '-'), "1000\t\t\t1000\t\t(0x3E8)", "1100\t\t\t1000\t\t(0x3E8)",
                          "1200\t\t\t1000\t\t(0x3E8)"}));
  ExpectChannelsGivenBack();
  struct Case {
    const char *lower, *upper, *step;
    Lines frequencies;
  } cases[] = {
      {"2000", "2000", "100", {"2000"}},
      {"1000", "1250", "500", {"1000"}},
      {"1000", "42000", "2147483647", {"1000"}},
      {"0", "42000", "21000", {"0", "21000", "42000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + ".." + c.upper + " step " + c.step);
    EXPECT_EQ(Frequencies(Sweep(page, c.lower, c.upper, c.step)), c.frequencies);
    ExpectChannelsGivenBack();
  }
  struct Refused {
    const char *lower, *upper, *step, *line;
    int edit;
    const char* editAfter;
  } refused[] = {
      {"1000", "2000", "0", "Geben Sie bitte Ablaufschritt.", kStep, "0"},
      {"42001", "2000", "100", "The minimum frequency is 0 Hz", kLower, "0"},
      {"1000", "42001", "100", "The maximum frequency is 42 kHz!", kUpper, "42000"},
      {"2000", "1000", "100", "The upper limit is below the lower limit!", kUpper, "1000"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(Sweep(page, r.lower, r.upper, r.step), Lines{r.line});
    EXPECT_EQ(UiDriver::Text(Item(page, r.edit)), r.editAfter);
    EXPECT_EQ(OpenDescriptors(), opened_);
  }
}

// A channel that will not open calibrated opens uncorrected with its box at every point.
// "Abort" pressed during the second point's reading ends the sweep after that point: the
// two points measured are listed, the dialog is gone and the channel given back.
TEST_F(FrequencyTest, TheUncorrectedBoxAtEveryPointAndAbort) {
  HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "signals": {"0": 1192}})",
                      kFrequencyTab);
  // The calibrated open of each point fails (opens 1, 3, 5, ...), its uncorrected one not.
  auto refuseCalibratedOpens = [](int points) {
    for (int i = 0; i < points; ++i)
      bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x0106, .count = 1, .skip = i});
  };
  const std::string uncorrected = " Channel AN-0 was opened in UNCORRECTED MODE \n because it is not calibrated yet.";
  NewBoxes();
  refuseCalibratedOpens(3);
  EXPECT_EQ(Frequencies(Sweep(page, "1000", "1200", "100")), (Lines{"1000", "1100", "1200"}));
  EXPECT_EQ(NewBoxes(), Lines(3, uncorrected));
  ExpectChannelsGivenBack();
  bench::Bench::Current()->ClearFaults();
  refuseCalibratedOpens(2);
  AbortAt("orb_read_channel_long", 1);
  EXPECT_EQ(Frequencies(Sweep(page, "1000", "2000", "100")), (Lines{"1000", "1100"}));
  EXPECT_EQ(NewBoxes(), Lines(2, uncorrected));
  ExpectChannelsGivenBack();
}

// The sweep as the page draws it, over x from the lower to the upper limit and y from the
// smallest to the largest reading widened by a fiftieth of their range: a range of 20 has
// no margin; 21 grid lines spaced by the span's 21st raised to a multiple of the step
// (41000 / 21 = 1952, raised to 2100 for a step of 700; those beyond 42000 lie right of the
// plot); the points as crosses, dots or a line (the page starts with "Line").
TEST_F(FrequencyTest, TheSweepIsDrawnOverItsGridByDisplayType) {
  HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "analogError": {"noise": [0, 10, 20]}})",
                      kFrequencyTab);
  EXPECT_EQ(UiDriver::CheckState(Item(page, kLine)), BST_CHECKED);
  ::SendMessageA(Item(page, kCross), BM_CLICK, 0, 0);
  auto points = Points(Sweep(page, "1000", "42000", "700"));
  ASSERT_EQ(points.size(), 59u);
  {
    const GraphView g(page, 1000, 42000, 0, 20);
    ASSERT_TRUE(g.Shown());
    std::set<int> grid, drawn;
    for (int i = 0; i <= 20; ++i) {
      const int x = g.Px(1000 + 2100 * i);
      if (x > g.left && x < g.right) grid.insert(x);
    }
    EXPECT_EQ(grid.size(), 19u);
    for (int x : g.Columns(kMarker))
      if (g.InColumn(x, kMarker) > int(g.Rows().size()) / 2) drawn.insert(x);
    EXPECT_EQ(drawn, grid);
    for (const auto& [f, v] : points) {
      EXPECT_EQ(g.At(g.Px(f), g.Py(v)), kWhite) << f;
      EXPECT_EQ(g.At(g.Px(f) + 1, g.Py(v) + 1), kWhite) << f;
    }
  }
  Restart();
  // A range of 200: y from -4 to 204.
  page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "analogError": {"noise": [0, 100, 200]}})",
                 kFrequencyTab);
  struct Type {
    int button;
    bool dots, arms, joined;  // centres drawn, cross arms, points joined
  } types[] = {{kPoint, true, false, false}, {kCross, true, true, false}, {kLine, false, false, true}};
  for (const Type& t : types) {
    SCOPED_TRACE(t.button);
    ::SendMessageA(Item(page, t.button), BM_CLICK, 0, 0);
    points = Points(Sweep(page, "1000", "1200", "100"));
    ASSERT_EQ(points.size(), 3u);
    int low = points[0].second, high = low;
    for (const auto& p : points) low = std::min(low, p.second), high = std::max(high, p.second);
    ASSERT_EQ(high - low, 200);
    const GraphView g(page, 1000, 1200, low - 4, high + 4);
    ASSERT_TRUE(g.Shown());
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      const int px = g.Px(points[k].first), py = g.Py(points[k].second);
      if (t.dots) {
        EXPECT_EQ(g.At(px, py), kWhite) << k;
      }
      if (!t.joined) {
        EXPECT_EQ(g.At(px + 1, py - 1) == kWhite, t.arms) << k;
      }
      // Between two points a line has white in the middle column, between their heights.
      const int mx = (px + g.Px(points[k + 1].first)) / 2;
      const int next = g.Py(points[k + 1].second), y0 = std::min(py, next), y1 = std::max(py, next);
      bool white = false;
      for (int y = y0; y <= y1; ++y) white |= g.At(mx, y) == kWhite;
      EXPECT_EQ(white, t.joined) << k;
    }
  }
}

// Every point reopens the channel at its frequency, falling back to uncorrected with its box
// where the calibrated open fails (the second point); a failed reading (the second) is
// stored as -1 and the sweep goes on.
TEST_F(FrequencyTest, EveryPointReopensTheChannelAtItsFrequency) {
  HWND page = StartAt(R"({"slot": 1, "kind": "T-A06", "variant": 2, "converterBits": 24, "signals": {"0": 1192}})",
                      kFrequencyTab);
  ::SendMessageA(Item(page, kPoint), BM_CLICK, 0, 0);
  NewBoxes();
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x0106, .count = 1, .skip = 1});
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x0106, .count = 1, .skip = 1});
  const Lines lines = Sweep(page, "1000", "1200", "100");
  const std::string uncorrected = " Channel AN-0 was opened in UNCORRECTED MODE \n because it is not calibrated yet.";
  EXPECT_EQ(NewBoxes(), (Lines{uncorrected, "ERROR (0x106):\nInvalid handle."}));
  EXPECT_EQ(Frequencies(lines), (Lines{"1000", "1100", "1200"}));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "1100\t\t\t-1\t\t(0xFFFFFFFF)");
  EXPECT_EQ(lines[0], "Minimum Y-Value:\t\t-1\t(0xFFFFFFFF)");
  ExpectChannelsGivenBack();
}

}  // namespace
