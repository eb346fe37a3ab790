// The LED and timer windows through a_qvx_led and a_qvx_timer, on the base board's LED
// and timer channels of the bench, with what their closing leaves on the board.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <ctime>

#include "item_window_fixture.h"
#include "testing/clock.h"
#include "testing/home.h"

namespace {

using krt::testing::UiDriver;

const w32::LazyProc<ItemProc> Led("A_QVX", "a_qvx_led");
const w32::LazyProc<ItemProc> Timer("A_QVX", "a_qvx_timer");
const w32::LazyProc<ItemProc> TimeDate("A_QVX", "a_qvx_time_date");
const w32::LazyProc<DWORD(WORD, WORD, const char*)> InstallMdd("A_QVX", "a_qvx_install_mdd");

const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-6"}, {"board": 2, "kind": "QVX-2"}]})";

class ChannelDialogs : public ItemWindowTest {
 protected:
  void SetUp() override {
    ItemWindowTest::SetUp();
    UseBench(kBench);
    for (const char* lib : {"QV6D0000.LIB", "QV2D0000.LIB"})
      krt::testing::WriteHostFile(home() + "/drive_c/mdd/" + lib, std::string(300, 'x'));
  }
  // Starts the board and installs its module driver under task 20, as KRT32 does.
  void Ready(WORD type, WORD board) {
    Start(type, board);
    ASSERT_EQ(InstallMdd(type, 20, "C:\\MDD\\"), 0u);
  }
  template <class F>
  static auto Qvx(WORD board, F f) {
    decltype(f(std::declval<const bench::QvxBoard&>())) v{};
    B().View(board, [&](const bench::Board* b) {
      v = f(b->qvx);
      return bench::Code(0);
    });
    return v;
  }
  static int OpenChannels(WORD board) {
    return Qvx(board, [](const bench::QvxBoard& q) { return int(q.tasks.at(20).params[2]); });
  }
  static void Click(HWND w, int id) {
    HWND button = GetDlgItem(w, id);
    SendMessageA(button, BM_CLICK, 0, 0);
  }
};

TEST_F(ChannelDialogs, LedsFollowTheButtons) {
  Ready(6, 1);
  B().Change(1, [](bench::Board& b) {
    b.qvx.leds[0] = b.qvx.leds[1] = 1;
    return bench::Code(0);
  });
  HWND w = Keep(Led(6));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(w), "QVX-6 - LED");
  auto leds = [] { return Qvx(1, [](const bench::QvxBoard& q) { return std::pair<int, int>(q.leds[0], q.leds[1]); }); };
  // Opening switches both off.
  EXPECT_EQ(leds(), std::make_pair(0, 0));
  EXPECT_EQ(OpenChannels(1), 2);
  Click(w, 1016);
  EXPECT_EQ(Text(w, 1016), "1");
  EXPECT_EQ(leds(), std::make_pair(0, 1));
  Click(w, 1017);
  Click(w, 1016);
  EXPECT_EQ(Text(w, 1016), "0");
  EXPECT_EQ(Text(w, 1017), "1");
  EXPECT_EQ(leds(), std::make_pair(1, 0));
  EXPECT_EQ(Led(6), w);
  // Closing leaves the LEDs and closes the channels.
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(leds(), std::make_pair(1, 0));
  EXPECT_EQ(OpenChannels(1), 0);
  EXPECT_EQ(boxes_.Count(), 0u);

  // The lab board has the internal LED only.
  Ready(2, 2);
  w = Keep(Led(2));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(w), "QVX-2 - LED");
  EXPECT_FALSE(UiDriver::Visible(GetDlgItem(w, 1016)));
  EXPECT_FALSE(UiDriver::Visible(GetDlgItem(w, 1030)));
  Click(w, 1017);
  EXPECT_EQ(Qvx(2, [](const bench::QvxBoard& q) { return int(q.leds[0]); }), 1);
}

TEST_F(ChannelDialogs, TimersStartAndStopOnTheBoard) {
  Ready(6, 1);
  HWND w = Keep(Timer(6));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(w), "QVX-6 - Timer");
  // The bench's timer clock of 1190 kHz gives maxima of 65535 ticks.
  EXPECT_EQ(Text(w, 1031), "1190");
  EXPECT_EQ(Text(w, 1032), "55071");
  EXPECT_EQ(Text(w, 1007), "0");
  EXPECT_TRUE(UiDriver::Visible(GetDlgItem(w, 1065)));

  // An interval above the maximum becomes the maximum when the field is left.
  SetDlgItemTextA(w, 1008, "60000");
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1008, EN_KILLFOCUS), LPARAM(GetDlgItem(w, 1008)));
  EXPECT_EQ(Text(w, 1008), "55071");
  SetDlgItemTextA(w, 1007, "1000");
  Click(w, 1063);
  EXPECT_EQ(Text(w, 1063), "Started");
  EXPECT_FALSE(UiDriver::Enabled(GetDlgItem(w, 1007)));
  auto timer = [](int t) {
    return Qvx(1, [t](const bench::QvxBoard& q) { return std::make_pair(q.timers[t].interval, q.timers[t].running); });
  };
  EXPECT_EQ(timer(0), std::make_pair(1000u, true));
  Click(w, 1064);
  EXPECT_EQ(timer(1), std::make_pair(55071u, true));
  Click(w, 1063);
  EXPECT_EQ(Text(w, 1063), "Stopped");
  EXPECT_TRUE(UiDriver::Enabled(GetDlgItem(w, 1007)));
  EXPECT_EQ(timer(0), std::make_pair(1000u, false));
  EXPECT_EQ(OpenChannels(1), 3);
  // Closing closes the channels; a started timer runs on.
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(OpenChannels(1), 0);
  EXPECT_TRUE(timer(1).second);

  // The lab board has timers A and B.
  Ready(2, 2);
  w = Keep(Timer(2));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_FALSE(UiDriver::Visible(GetDlgItem(w, 1065)));
  EXPECT_FALSE(UiDriver::Visible(GetDlgItem(w, 1009)));
  EXPECT_FALSE(UiDriver::Visible(GetDlgItem(w, 1035)));
  EXPECT_TRUE(UiDriver::Visible(GetDlgItem(w, 1064)));
  EXPECT_EQ(Text(w, 1033), "131071");
}

TEST_F(ChannelDialogs, UnknownTimerMaximaClampNothing) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {"timerKHz": 0}}]})");
  Ready(6, 1);
  HWND w = Keep(Timer(6));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(w, 1032), "?");
  SetDlgItemTextA(w, 1007, "4000000");
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(1007, EN_KILLFOCUS), LPARAM(GetDlgItem(w, 1007)));
  EXPECT_EQ(Text(w, 1007), "4000000");
}


// Seconds since 1970 of a date and time of the clock's calendar.
int64_t ClockSeconds(int y, int m, int d, int hh, int mm, int ss) {
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = hh, t.tm_min = mm, t.tm_sec = ss;
  return int64_t(timegm(&t));
}

TEST_F(ChannelDialogs, TimeAndDateOfTheBoardClock) {
  krt::testing::VirtualClock clock;
  Ready(6, 1);
  B().Change(1, [](bench::Board& b) {
    b.qvx.clockSet = true;
    b.qvx.clockSeconds = ClockSeconds(2024, 2, 29, 13, 14, 15);
    b.qvx.clockSetAtMs = bench::NowMs();
    return bench::Code(0);
  });
  auto fields = [](HWND w) {
    std::vector<std::string> f;
    for (int id : {1000, 1001, 1002, 1007, 1009, 1011, 1095}) f.push_back(Text(w, id));
    return f;
  };
  auto boardClock = [] {
    return Qvx(1, [](const bench::QvxBoard& q) { return q.clockSet ? q.clockSeconds : int64_t(-1); });
  };
  HWND w = Keep(TimeDate(6));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(w), "QVX-6 - Time / Date");
  EXPECT_EQ(fields(w), (std::vector<std::string>{"13", "14", "15", "29", "2", "2024", "Thursday"}));
  // The clock runs on the bench clock; Update reads it again.
  clock.Advance(2000);
  Command(w, 1106);
  EXPECT_EQ(Text(w, 1002), "17");

  // The year's spin goes to 2411, the check to 2155: OK then writes nothing.
  int low = 0, high = 0;
  SendMessageA(GetDlgItem(w, 1012), UDM_GETRANGE32, WPARAM(&low), LPARAM(&high));
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(1900, 2411));
  SetDlgItemTextA(w, 1011, "2200");
  Command(w, 1027);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Please enter an integer between 1900 and 2155.");
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(boardClock(), ClockSeconds(2024, 2, 29, 13, 14, 15));
  // Leaving the field runs the check once.
  SetFocus(GetDlgItem(w, 1011));
  SetFocus(GetDlgItem(w, 1027));
  EXPECT_EQ(boxes_.Count(), 2u);

  // System Time fills the fields; Cancel leaves the board's clock.
  Command(w, 1098);
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  EXPECT_EQ(Text(w, 1011), std::to_string(now.wYear));
  Command(w, 1028);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(boardClock(), ClockSeconds(2024, 2, 29, 13, 14, 15));
  EXPECT_EQ(OpenChannels(1), 0);

  // OK sets the clock, which then runs.
  w = Keep(TimeDate(6));
  ASSERT_TRUE(IsWindow(w));
  const struct {
    int id;
    const char* text;
  } entered[] = {{1000, "23"}, {1001, "59"}, {1002, "58"}, {1007, "31"}, {1009, "12"}, {1011, "2030"}};
  for (const auto& e : entered) SetDlgItemTextA(w, e.id, e.text);
  Command(w, 1027);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(boardClock(), ClockSeconds(2030, 12, 31, 23, 59, 58));
  clock.Advance(3000);
  w = Keep(TimeDate(6));
  EXPECT_EQ(fields(w), (std::vector<std::string>{"0", "0", "1", "1", "1", "2031", "Wednesday"}));
  EXPECT_EQ(boxes_.Count(), 2u);
}

TEST_F(ChannelDialogs, AnImpossibleDateIsRefusedByTheBoard) {
  Ready(6, 1);
  B().Change(1, [](bench::Board& b) {
    b.qvx.clockSet = true;
    b.qvx.clockSeconds = ClockSeconds(2024, 6, 15, 10, 0, 0);
    b.qvx.clockSetAtMs = bench::NowMs();
    return bench::Code(0);
  });
  HWND w = Keep(TimeDate(6));
  ASSERT_TRUE(IsWindow(w));
  SetDlgItemTextA(w, 1007, "31");
  SetDlgItemTextA(w, 1009, "2");
  Command(w, 1027);
  // The board refuses the date (class 2, code 16) and keeps its own; the time is written.
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text.rfind("Error class 2, code 16", 0), 0u) << boxes_.Boxes()[0].text;
  EXPECT_FALSE(IsWindow(w));
  w = Keep(TimeDate(6));
  EXPECT_EQ(Text(w, 1009), "6");
  EXPECT_EQ(Text(w, 1007), "15");
}

}  // namespace
