/*
 * Tests the Win32 time calls on a virtual clock, on the real clock and in conversions between time
 * formats. Under the virtual clock, threads sleep or wait with a timeout, and time moves when a
 * sleep or an explicit advance carries it to the next deadline. Tests that need several threads
 * blocked first hold the clock or wait for the expected number of waits, then move time and check
 * what each thread saw. Later tests cover time zones, set through TZ, and the rule that decides
 * whether a step must still wait for a runnable thread.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../src/quiet.h"
#include "testing/clock.h"
#include "testing/threads.h"

using krt::testing::JoinThread;
using krt::testing::StartThread;
using krt::testing::WaitUntil;
namespace clk = w32::clock;
namespace quiet = w32::clock::quiet;

namespace {

using VirtualTime = krt::testing::VirtualClockTest;

// The halves are joined unsigned, then made signed so that a difference between two times can be
// negative.
int64_t FileTimeValue(const FILETIME& ft) { return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime); }

TEST_F(VirtualTime, ConcurrentSleepersEndAtTheLatestDeadlineInDeadlineOrder) {
  // Held, so that all three start sleeping at the same time before time may move.
  clock_.Hold();
  const int64_t start = clock_.Now();
  std::mutex m;
  std::vector<std::pair<int, int64_t>> woke;  // (thread, time it woke)
  const DWORD naps[] = {100, 50, 100};
  std::vector<HANDLE> threads;
  for (int i = 0; i < 3; ++i) {
    threads.push_back(StartThread([&, i] {
      Sleep(naps[i]);
      std::lock_guard<std::mutex> lock(m);
      woke.emplace_back(i, clk::NowMs() - start);
      return 0u;
    }));
  }
  // Without this wait a thread that started late would count its nap from a later time, and the
  // totals below would not hold.
  ASSERT_TRUE(clock_.WaitForSleepers(3));
  EXPECT_EQ(clock_.Now(), start);
  clock_.Release();
  for (HANDLE t : threads) JoinThread(t);
  // The sleeps overlap, so the clock ends at the longest one, 100, and not at their sum of 250.
  EXPECT_EQ(clock_.Now() - start, 100);
  ASSERT_EQ(woke.size(), 3u);
  // Each saw the time it woke at: the clock waited for the first sleeper to finish.
  EXPECT_EQ(woke[0], std::make_pair(1, int64_t{50}));
  // Threads 0 and 2 share a deadline and may log in either order, so only their times are checked.
  EXPECT_EQ(woke[1].second, 100);
  EXPECT_EQ(woke[2].second, 100);
}

TEST_F(VirtualTime, SleepMovesEveryReadingOfTheClockTogether) {
  LARGE_INTEGER f, q0, q1;
  QueryPerformanceFrequency(&f);
  // Ten million counts a second makes one count 100 ns, the same unit as FILETIME.
  EXPECT_EQ(f.QuadPart, 10000000);
  FILETIME w0, w1;
  const DWORD t0 = GetTickCount();
  const DWORD m0 = timeGetTime();
  const ULONGLONG t64 = GetTickCount64();
  QueryPerformanceCounter(&q0);
  GetSystemTimeAsFileTime(&w0);
  Sleep(3600 * 1000);
  QueryPerformanceCounter(&q1);
  GetSystemTimeAsFileTime(&w1);
  // Unsigned subtraction gives the right distance even if the 32-bit tick count wraps during the
  // sleep.
  EXPECT_EQ(GetTickCount() - t0, 3600000u);
  EXPECT_EQ(timeGetTime() - m0, 3600000u);
  EXPECT_EQ(GetTickCount64() - t64, 3600000u);
  EXPECT_EQ(q1.QuadPart - q0.QuadPart, 3600LL * f.QuadPart);
  EXPECT_EQ(FileTimeValue(w1) - FileTimeValue(w0), 3600LL * 10000000);
  // Time stands still unless something moves it.
  EXPECT_EQ(GetTickCount(), t0 + 3600000u);
}

TEST_F(VirtualTime, TimedWaitExpiresOnlyWhenTimeReachesItsDeadline) {
  clock_.Hold();
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const int64_t start = clock_.Now();
  // A marker that is no wait result, so the test can tell "still waiting" from an outcome.
  std::atomic<DWORD> result{0xDEAD};
  std::atomic<int64_t> endedAt{0};
  HANDLE waiter = StartThread([&] {
    const DWORD r = WaitForSingleObject(event, 100);
    // Stored before result: the test polls result and then reads endedAt, so the other order could
    // show it the old 0.
    endedAt = clk::NowMs() - start;
    result = r;
    return 0u;
  });
  ASSERT_TRUE(clock_.WaitForWaits(1));
  // One millisecond short of the deadline, to catch a wait that ends early.
  clock_.Advance(99);
  // The clock ends a timed wait itself when time reaches it: still pending means not ended.
  EXPECT_EQ(clk::PendingWaits(), 1u);
  EXPECT_EQ(result, 0xDEADu);
  clock_.Advance(1);
  EXPECT_EQ(clk::PendingWaits(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return result != 0xDEADu; }));
  EXPECT_EQ(result, (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(endedAt, 100);
  JoinThread(waiter);
  CloseHandle(event);
}

TEST_F(VirtualTime, AdvancingLetsEachWokenThreadActBeforeTheNextStep) {
  clock_.Hold();
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const int64_t start = clock_.Now();
  std::vector<int64_t> polls;  // written by the worker only while time stands
  HANDLE worker = StartThread([&] {
    // The event is not signalled, so each wait times out 10 ms after the previous one ended.
    while (WaitForSingleObject(stop, 10) == WAIT_TIMEOUT) {
      polls.push_back(clk::NowMs() - start);
      if (polls.size() == 3) break;
    }
    return 0u;
  });
  ASSERT_TRUE(clock_.WaitForWaits(1));
  // One call covers several deadlines. If the clock jumped straight to 100, the first poll would
  // log 100 instead of 10.
  clock_.Advance(100);
  // Joining first makes it sound to read polls, which has no lock of its own.
  JoinThread(worker);
  EXPECT_EQ(polls, (std::vector<int64_t>{10, 20, 30}));
  CloseHandle(stop);
}

TEST_F(VirtualTime, AnotherThreadsSleepEndsATimedWaitOnTheWay) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  // The comma stores the wait's result and then returns 0 as the thread's exit code.
  HANDLE waiter = StartThread([&] { return result = WaitForSingleObject(event, 100), 0u; });
  ASSERT_TRUE(clock_.WaitForWaits(1));
  const int64_t start = clock_.Now();
  // The wait's deadline at 100 lies on the way to 500, so this sleep has to end it in passing.
  Sleep(500);
  EXPECT_EQ(clock_.Now() - start, 500);
  EXPECT_TRUE(WaitUntil([&] { return result != 0xDEADu; }));
  EXPECT_EQ(result, (DWORD)WAIT_TIMEOUT);
  JoinThread(waiter);
  CloseHandle(event);
}

// A source that records when it ran and can reschedule itself.
struct Source : clk::ClockSource {
  // The log is shared by several sources and not owned; it must outlive them.
  Source(const char* n, std::vector<int64_t> times, std::vector<std::pair<std::string, int64_t>>* log)
      : name(n), due(std::move(times)), runs(log) {}
  // Gives the earliest due time, whatever order the times are stored in, and kNever when none is
  // left.
  int64_t NextDueMs() override {
    std::lock_guard<std::mutex> lock(m);
    return due.empty() ? clk::kNever : *std::min_element(due.begin(), due.end());
  }
  // Logs and removes each time up to and including now, and keeps the later ones. An entry left in
  // place would stay due, and the clock could not get past it.
  void RunDue(int64_t now) override {
    std::lock_guard<std::mutex> lock(m);
    std::vector<int64_t> later;
    for (int64_t t : due) {
      if (t > now) {
        later.push_back(t);
        continue;
      }
      runs->emplace_back(name, now - base);
      // The next run is counted from now, not from t. With a period of 25, a run at 25 schedules
      // 50, then 75.
      if (period) later.push_back(now + period);
    }
    due = later;
  }
  std::mutex m;
  std::string name;
  std::vector<int64_t> due;
  std::vector<std::pair<std::string, int64_t>>* runs;
  // Subtracted from logged times, so that expectations can be written relative to the start of the
  // test.
  int64_t base = 0;
  int64_t period = 0;
};

TEST_F(VirtualTime, SourcesRunInTimeOrderAsSleepPassesThem) {
  const int64_t t0 = clock_.Now();
  std::vector<std::pair<std::string, int64_t>> runs;
  // The times of a are given latest first, so the order of the log must come from the clock and
  // not from the list.
  Source a("a", {t0 + 30, t0 + 10}, &runs), b("b", {t0 + 20}, &runs), tick("tick", {t0 + 25}, &runs);
  a.base = b.base = tick.base = t0;
  tick.period = 25;
  clk::AddSource(&a);
  clk::AddSource(&b);
  clk::AddSource(&tick);
  // The tick at 25 sets one for 50, which still falls inside this sleep; the one after, at 75,
  // does not.
  Sleep(60);
  EXPECT_EQ(clock_.Now() - t0, 60);
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"a", 10}, {"b", 20}, {"tick", 25}, {"a", 30}, {"tick", 50}};
  EXPECT_EQ(runs, expected);
  // Explicit advancing steps through them the same way.
  runs.clear();
  // From 60 to 100: the ticks at 75 and 100 both run, so a source due exactly at the end is
  // included.
  clock_.Advance(40);
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, int64_t>>{{"tick", 75}, {"tick", 100}}));
  // The clock was given pointers to these local objects, so they are removed before they go out of
  // scope.
  clk::RemoveSource(&a);
  clk::RemoveSource(&b);
  clk::RemoveSource(&tick);
}

// A sleep that ends when a source is due runs the source without waiting for itself: the
// sleeping thread, the one that advances, is not counted as running while it does.
TEST_F(VirtualTime, ASourceDueAsASleepEndsRunsWithTheSleeperStillBlocked) {
  struct Probe : clk::ClockSource {
    int64_t due = clk::kNever;
    std::string seen;
    int64_t NextDueMs() override { return due; }
    void RunDue(int64_t) override {
      char text[256];
      // Taken inside the callback, because the state of interest exists only while the source
      // runs.
      seen = clk::Describe(text, sizeof text);
      // Cleared so that the probe is not due again at the same moment.
      due = clk::kNever;
    }
  } probe;
  probe.due = clock_.Now() + 5;
  clk::AddSource(&probe);
  Sleep(5);
  clk::RemoveSource(&probe);
  // The leading space keeps a count such as "10 threads running" from matching.
  EXPECT_NE(probe.seen.find(" 0 threads running"), std::string::npos) << probe.seen;
}

TEST_F(VirtualTime, SwitchingTheClockOffEndsPendingWaits) {
  clock_.Hold();
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  // A million milliseconds is over sixteen minutes, so the wait can end in time only because the
  // clock is switched.
  HANDLE waiter = StartThread([&] { return result = WaitForSingleObject(event, 1000000), 0u; });
  ASSERT_TRUE(clock_.WaitForWaits(1));
  const int64_t before = clock_.Now();
  clk::UseVirtual(false);
  EXPECT_TRUE(WaitUntil([&] { return result != 0xDEADu; }));
  // The wait reports a timeout although its deadline was not reached.
  EXPECT_EQ(result, (DWORD)WAIT_TIMEOUT);
  EXPECT_GE(clk::NowMs(), before);  // the real clock does not go back
  clk::UseVirtual(true);
  JoinThread(waiter);
  CloseHandle(event);
}

TEST(RealClock, MovesForwardOnItsOwn) {
  // Guards against a virtual clock left on by another test, under which the wait below would just
  // run out.
  ASSERT_FALSE(clk::IsVirtual());
  const ULONGLONG t0 = GetTickCount64();
  LARGE_INTEGER q0, q1;
  QueryPerformanceCounter(&q0);
  // Waiting for the tick count to change, instead of sleeping a fixed time, allows for its coarse
  // steps.
  EXPECT_TRUE(WaitUntil([&] { return GetTickCount64() > t0; }));
  QueryPerformanceCounter(&q1);
  EXPECT_GT(q1.QuadPart, q0.QuadPart);
}

TEST(TimeConversion, SystemTimeAndFileTimeRoundTrip) {
  struct Case {
    SYSTEMTIME st;  // wDayOfWeek as expected back
    int64_t fileTime;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000LL},
      {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000LL},
      {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000LL},
  };
  for (const Case& c : cases) {
    FILETIME ft;
    // The 1970 row is the distance between the two epochs: 11644473600 seconds from 1601, times
    // 10000000 units a second.
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(FileTimeValue(ft), c.fileTime) << c.st.wYear;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // SYSTEMTIME is eight 16-bit words without padding, so a byte comparison is exact. It also
    // checks the day of the week computed on the way back.
    EXPECT_EQ(0, memcmp(&back, &c.st, sizeof back)) << c.st.wYear << " day of week " << back.wDayOfWeek;
  }
  // In turn: a year before the 1601 epoch, 29 February in a common year, month 13, and hour 24.
  const SYSTEMTIME bad[] = {{1600, 12, 0, 31}, {2023, 2, 0, 29}, {2024, 13, 0, 1}, {2024, 1, 0, 1, 24}};
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft;
    // Cleared on each round, so an error left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // The top bit is set, which makes the value negative as a signed 64-bit number.
  FILETIME huge = {0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
  // The low half of a is larger but its high half is smaller, so comparing low halves first would
  // give the wrong sign.
  FILETIME a = {5, 1}, b = {4, 2};
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

// Sets TZ for one test and puts it back.
class TimeZone : public ::testing::Test {
 protected:
  // The C library keeps the zone it has already read, so tzset is needed after each change of TZ.
  void Use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Read when the fixture is built, before Use changes TZ, and copied because setenv may
  // invalidate the pointer from getenv. An unset TZ is kept apart from an empty one.
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

// The FAT words of a time: seconds in two-second units, years 1980 to 2107 only.
TEST(TimeConversion, FatDateAndTimeWords) {
  // The date word is day | month << 5 | (year - 1980) << 9, and the time word is seconds / 2 |
  // minute << 5 | hour << 11. In the 2010 row 53 seconds become 26, losing the odd second. 2107 is
  // the last year because 127 fills the seven year bits.
  const struct {
    SYSTEMTIME st;
    BOOL ok;
    WORD date, time;
  } cases[] = {
      {{1980, 1, 0, 1, 0, 0, 0, 0}, TRUE, 0x0021, 0x0000},
      {{2010, 8, 0, 23, 13, 32, 53, 0}, TRUE, static_cast<WORD>(23 | 8 << 5 | 30 << 9), static_cast<WORD>(26 | 32 << 5 | 13 << 11)},
      {{2107, 12, 0, 31, 23, 59, 59, 0}, TRUE, 0xFF9F, 0xBF7D},
      {{1979, 12, 0, 31, 23, 59, 59, 0}, FALSE, 0, 0},
      {{2108, 1, 0, 1, 0, 0, 0, 0}, FALSE, 0, 0},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    // This step must succeed for 1979 and 2108 too; their refusal belongs to the FAT conversion.
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    WORD date = 0, time = 0;
    EXPECT_EQ(FileTimeToDosDateTime(&ft, &date, &time), c.ok) << c.st.wYear;
    if (!c.ok) continue;
    EXPECT_EQ(date, c.date) << c.st.wYear;
    EXPECT_EQ(time, c.time) << c.st.wYear;
  }
}

TEST_F(TimeZone, FixedZoneGivesItsBiasToConversions) {
  // POSIX writes the offset as what is added to local time to reach UTC, so -3 is a zone three
  // hours ahead. Bias has the same sense but counts minutes, hence -180.
  Use("<+03>-3");
  TIME_ZONE_INFORMATION tzi;
  EXPECT_EQ(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(tzi.Bias, -180);
  const FILETIME utc = {0x12345678u, 0x01D00000u};
  FILETIME local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(FileTimeValue(local) - FileTimeValue(utc), 3LL * 3600 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(FileTimeValue(back), FileTimeValue(utc));
  SYSTEMTIME sys, loc;
  GetSystemTime(&sys);
  GetLocalTime(&loc);
  // Adding 24 keeps the difference positive across midnight: 1 + 24 - 22 = 3.
  EXPECT_EQ((loc.wHour + 24 - sys.wHour) % 24, 3) << "unless the hour turned between the two calls";
}

TEST_F(TimeZone, DaylightRulesAreFoundFromTheHostZone) {
  // M3.2.0 means month 3, second week, Sunday. The rule gives no hour, and POSIX then takes 02:00.
  Use("EST5EDT,M3.2.0,M11.1.0");
  TIME_ZONE_INFORMATION tzi;
  const DWORD id = GetTimeZoneInformation(&tzi);
  // Which of the two comes back depends on the date the test runs.
  EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(tzi.Bias, 300);
  EXPECT_EQ(tzi.StandardBias, 0);
  // Added to Bias during daylight time: 300 - 60 = 240 minutes, four hours behind UTC.
  EXPECT_EQ(tzi.DaylightBias, -60);
  // Second Sunday of March at 02:00; first Sunday of November at 02:00 (daylight time).
  EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
  EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0);
  // For a recurring rule wDay is the week of the month, so 2 means the second Sunday and not the
  // 2nd.
  EXPECT_EQ(tzi.DaylightDate.wDay, 2);
  EXPECT_EQ(tzi.DaylightDate.wHour, 2);
  EXPECT_EQ(tzi.StandardDate.wMonth, 11);
  EXPECT_EQ(tzi.StandardDate.wDay, 1);
  EXPECT_EQ(tzi.StandardDate.wHour, 2);
  EXPECT_EQ(tzi.StandardName[0], L'E');
}

TEST_F(VirtualTime, SettingTheTimeIsRefusedAndChangesNothing) {
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  SYSTEMTIME wanted = {2001, 1, 1, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SetSystemTime(&wanted));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRIVILEGE_NOT_HELD);
  EXPECT_FALSE(SetLocalTime(&wanted));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRIVILEGE_NOT_HELD);
  GetSystemTime(&after);
  EXPECT_EQ(0, memcmp(&before, &after, sizeof before));  // virtual time stood still
}

// After its grace a step waits on only for a thread that wants the CPU and has not had it.
TEST(QuietRule, ARunnableThreadHoldsTimeUntilItHasRunItsBudget) {
  using quiet::ThreadSample;
  // In nanoseconds, so 100 ms of CPU time.
  constexpr int64_t kBudget = 100000000;
  // Each sample is a thread id, its state letter and the CPU time used so far. Budgets are
  // measured from these figures: thread 2 going from 5000000 to 6000000 has run 1 ms and is still
  // waited for.
  const std::vector<ThreadSample> baseline = {{1, 'R', 0}, {2, 'R', 5000000}, {3, 'S', 0}};
  struct Case {
    const char* what;
    std::vector<ThreadSample> now;
    bool waits;
  };
  const Case cases[] = {
      {"only the stepping thread runs", {{1, 'R', 900000000}}, false},
      {"a runnable thread that has hardly run", {{1, 'R', 0}, {2, 'R', 6000000}}, true},
      {"a runnable thread that has run its budget", {{2, 'R', 5000000 + kBudget}}, false},
      {"a thread that sleeps elsewhere", {{2, 'S', 5000000}, {3, 'D', 0}}, false},
      {"a new runnable thread", {{4, 'R', 1000000}}, true},
      {"a new thread that has computed long", {{4, 'R', 2 * kBudget}}, false},
  };
  // The argument 1 names the stepping thread, which is left out of the decision. A thread missing
  // from the baseline is measured from zero, so thread 4 is waited for at 1 ms but not at 200 ms.
  for (const Case& c : cases) EXPECT_EQ(quiet::SomeThreadAwaitsCpu(baseline, c.now, 1, kBudget), c.waits) << c.what;
}

TEST(QuietRule, SamplesSeeWhichThreadsRunAndTheirTime) {
  std::atomic<bool> stop{false};
  std::atomic<int> spinnerTid{0};
  std::thread spinner([&] {
    spinnerTid = static_cast<int>(::gettid());
    // Spins without sleeping, so the thread stays runnable and its CPU time keeps growing.
    while (!stop.load()) {
    }
  });
  while (spinnerTid.load() == 0) std::this_thread::yield();
  auto find = [&](const std::vector<quiet::ThreadSample>& all, int tid) {
    auto it = std::find_if(all.begin(), all.end(), [&](const quiet::ThreadSample& t) { return t.tid == tid; });
    // A thread that is not found gives an empty sample, whose tid of 0 is what the last check
    // looks for.
    return it == all.end() ? quiet::ThreadSample{} : *it;
  };
  const quiet::ThreadSample first = find(quiet::SampleThreads(), spinnerTid);
  quiet::ThreadSample later;
  // The spinner's CPU time grows; wait for it (bounded) rather than for a fixed time.
  for (int i = 0; i < 2000 && later.cpuNs <= first.cpuNs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    later = find(quiet::SampleThreads(), spinnerTid);
  }
  stop = true;
  // Joined before the checks, since the last one needs the thread to be gone from the samples.
  spinner.join();
  EXPECT_EQ(first.state, 'R');
  EXPECT_GT(later.cpuNs, first.cpuNs);
  // This thread is in a system call reading /proc, so it runs; a thread that has ended is gone.
  EXPECT_EQ(find(quiet::SampleThreads(), static_cast<int>(::gettid())).state, 'R');
  EXPECT_EQ(find(quiet::SampleThreads(), spinnerTid).tid, 0);
}

}  // namespace
