// The Real Time Clock page through KRT32 on an ORB-P11: the mode written at opening and the
// clock running on after it, out-of-range fields corrected and written back, 24:00:00
// carried into the next day, Read and Set against the bench's clock, and the failures'
// boxes. Local time is UTC here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"

namespace {

using Words = std::vector<uint16_t>;
constexpr int kTime = 1050, kRead = 1051, kSet = 1052, kDate = 1053;

const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}}]}]})";

class RtcPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
  }
  static bench::Cpu Clock() {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) { return *b->ModuleAt(1, 0)->cpu; });
  }
  static void ChangeClock(const std::function<void(bench::Cpu&)>& f) {
    bench::Bench::Current()->Change(0, [&](bench::Board& b) -> bench::Code {
      f(*b.ModuleAt(1, 0)->cpu);
      return 0;
    });
  }
  // The sheet, then the page, with a fault between the two when given.
  HWND OpenPage(const char* fault = nullptr) {
    HWND sheet = Open(1);
    if (fault) bench::Bench::Current()->Inject(bench::Fault{.call = fault, .code = 0x0109, .count = 1});
    page_ = ShowPage(sheet, "Real Time Clock");
    bench::Bench::Current()->ClearFaults();
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  SYSTEMTIME Picker(int id) const {
    SYSTEMTIME st{};
    ::SendMessageA(::GetDlgItem(page_, id), DTM_GETSYSTEMTIME, 0, LPARAM(&st));
    return st;
  }
  // Date picker's date and time picker's time as "yyyy-mm-dd hh:mm:ss".
  std::string Shown() const {
    const SYSTEMTIME d = Picker(kDate), t = Picker(kTime);
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
  }

  HWND page_ = nullptr;
};

TEST_F(RtcPageTest, OpeningWritesTheModeAndTheClockRunsOn) {
  struct Case {
    uint16_t status, mode;
  } cases[] = {{0x0080, 0x0004}, {0x00FF, 0x007F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ChangeClock([&](bench::Cpu& cpu) {
      cpu.rtcStatus = c.status;
      cpu.rtcWritten.clear();
    });
    OpenPage();
    EXPECT_EQ(Clock().rtcStatus, c.mode);
    const Words written = Clock().rtcWritten;
    ASSERT_EQ(written.size(), 7u);  // the date and time as read, written back
    clock.Advance(5000);
    ui.Click(::GetDlgItem(page_, kRead));
    Pump();
    EXPECT_EQ(Picker(kTime).wSecond, (written[0] + 5) % 60);
    ::SendMessageA(::GetParent(page_), WM_CLOSE, 0, 0);
    Pump();
  }
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
}

TEST_F(RtcPageTest, OutOfRangeFieldsAreCorrectedAndMidnightCarriesOver) {
  // Month 13, day 32, year 2200: shown and written back as 1, 1, 2005, the time unchanged.
  ChangeClock([](bench::Cpu& cpu) { cpu.rtcOverride = {7, 8, 9, 32, 13, 2200, 3}; });
  OpenPage();
  EXPECT_EQ(Shown(), "2005-01-01 09:08:07");
  EXPECT_EQ(Clock().rtcWritten, (Words{7, 8, 9, 1, 1, 2005, 3}));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  ::SendMessageA(::GetParent(page_), WM_CLOSE, 0, 0);
  Pump();

  // 24:00:00 stands; the pickers show the next day's midnight, and the clock refuses hour 24.
  ChangeClock([](bench::Cpu& cpu) {
    cpu.rtcOverride = {0, 0, 24, 15, 3, 2024, 5};
    cpu.rtcWritten.clear();
  });
  OpenPage();
  EXPECT_EQ(Shown(), "2024-03-16 00:00:00");
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Error setting time"});
  EXPECT_TRUE(Clock().rtcWritten.empty());
}

TEST_F(RtcPageTest, ReadAndSetAgainstTheClock) {
  OpenPage();
  const WORD set[7] = {30, 15, 10, 20, 6, 2024, 4};
  DWORD cpu = 0;
  ASSERT_EQ(orbcall::orb_connect_cpu(0, 1, 0, nullptr, &cpu) & 0xFFFF, 0u);
  ASSERT_EQ(orbcall::orb_set_date_and_time(cpu, set) & 0xFFFF, 0u);
  ui.Click(::GetDlgItem(page_, kRead));
  Pump();
  EXPECT_EQ(Shown(), "2024-06-20 10:15:30");

  struct Case {
    WORD day;
    uint16_t weekday;
  } cases[] = {{17, 0}, {16, 6}};  // March 2024: Sunday the 17th, Saturday the 16th
  for (const Case& c : cases) {
    SYSTEMTIME date{};
    date.wYear = 2024;
    date.wMonth = 3;
    date.wDay = c.day;
    SYSTEMTIME time = date;
    time.wHour = 12;
    time.wMinute = 34;
    time.wSecond = 56;
    ::SendMessageA(::GetDlgItem(page_, kDate), DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&date));
    ::SendMessageA(::GetDlgItem(page_, kTime), DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&time));
    ui.Click(::GetDlgItem(page_, kSet));
    Pump();
    EXPECT_EQ(Clock().rtcWritten, (Words{56, 34, 12, c.day, 3, 2024, c.weekday}));
  }
  WORD now[7] = {};
  ASSERT_EQ(orbcall::orb_get_date_and_time(cpu, now) & 0xFFFF, 0u);
  EXPECT_EQ(now[3], 16);
  orbcall::orb_exit_cpu(&cpu);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
}

TEST_F(RtcPageTest, ReadAndSetFailuresShowTheirBoxes) {
  // A failed read at opening: its box, nothing written.
  ChangeClock([](bench::Cpu& cpu) { cpu.rtcWritten.clear(); });
  OpenPage("orb_get_date_and_time");
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Error reading time"});
  EXPECT_TRUE(Clock().rtcWritten.empty());
  // A failed Read keeps the pickers; a failed Set shows its box; both clear the error.
  ui.Click(::GetDlgItem(page_, kRead));
  Pump();
  const std::string shown = Shown();
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_get_date_and_time", .code = 0x0109, .count = 1});
  ui.Click(::GetDlgItem(page_, kRead));
  Pump();
  EXPECT_EQ(Shown(), shown);
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_set_date_and_time", .code = 0x0109, .count = 1});
  ui.Click(::GetDlgItem(page_, kSet));
  Pump();
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Error reading time", "Error setting time"}));
  ui.Click(::GetDlgItem(page_, kSet));
  Pump();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
}

}  // namespace
