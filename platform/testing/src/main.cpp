// Test main: each test gets a fresh KRT32_HOME and runs headless; a watchdog ends a test
// that would hang instead of letting CI wait for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <time.h>

#include "testing/home.h"
#include "testing/watchdog.h"
#include "win32/clock.h"

namespace {

// The whole process's CPU time (all its threads), in seconds.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A test that would hang is ended once it has run its time: `seconds` of real time while
// it waits, `seconds` of CPU time while it computes. On a loaded machine a test that
// computes gets less than a core, so past its real time it goes on while it keeps using
// CPU (at least a tenth of a core), but never past the hard limit, which stays below the
// time-out of the test runner so that the watchdog's report is what it leaves.
//
// The watchdog's state outlives the listener (GoogleTest deletes listeners at exit while
// the watchdog thread still waits), so it is never destroyed.
class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kHardSeconds = 105;  // below the runner's 120 s
  static constexpr double kBusyShare = 0.1;

  explicit Watchdog(int seconds) : seconds_(seconds) {
    std::thread([this] { Run(); }).detach();
  }
  void Arm(const ::testing::TestInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    const Clock::time_point now = Clock::now();
    deadline_ = now + std::chrono::seconds(seconds_);
    hardDeadline_ = now + std::chrono::seconds(std::max(kHardSeconds, seconds_));
    cpuAtArm_ = cpuAtCheck_ = ProcessCpuSeconds();
    checkedAt_ = armedAt_ = now;
    budget_ = seconds_;
    armed_ = true;
    cv_.notify_all();
  }
  // The running test's deadline moves to at least now + seconds.
  void Extend(int seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_) return;
    const Clock::time_point to = Clock::now() + std::chrono::seconds(seconds);
    deadline_ = std::max(deadline_, to);
    hardDeadline_ = std::max(hardDeadline_, to);
    budget_ = std::max(budget_, ProcessCpuSeconds() - cpuAtArm_ + seconds);
    cv_.notify_all();
  }
  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
    cv_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!armed_) {
        cv_.wait(lock);
        continue;
      }
      if (cv_.wait_until(lock, deadline_) != std::cv_status::timeout || !armed_) continue;
      const Clock::time_point now = Clock::now();
      if (now < deadline_) continue;
      const double cpu = ProcessCpuSeconds();
      const double interval = std::chrono::duration<double>(now - checkedAt_).count();
      const bool computing = cpu - cpuAtCheck_ >= kBusyShare * interval;
      if (computing && cpu - cpuAtArm_ < budget_ && now < hardDeadline_) {
        cpuAtCheck_ = cpu;
        checkedAt_ = now;
        deadline_ = std::min(now + Recheck(), hardDeadline_);
        continue;
      }
      // Under the virtual clock a hang is most often a wait that nobody advances time
      // for; the clock's state says who is waiting.
      char clock[256];
      const int real = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - armedAt_).count());
      std::fprintf(stderr, "watchdog: %s ran %d s of real time and %.0f s of CPU time; it would hang\n%s\n",
                   name_.c_str(), real, cpu - cpuAtArm_, w32::clock::Describe(clock, sizeof clock));
      std::fflush(stderr);
      std::_Exit(3);
    }
  }
  // How often a test past its real time is looked at again: a sixth of that time, 1 to 10 s.
  std::chrono::seconds Recheck() const { return std::chrono::seconds(std::clamp(seconds_ / 6, 1, 10)); }
  int seconds_;
  std::mutex mutex_;
  std::condition_variable cv_;
  Clock::time_point deadline_{}, hardDeadline_{}, checkedAt_{}, armedAt_{};
  double cpuAtArm_ = 0, cpuAtCheck_ = 0, budget_ = 0;
  bool armed_ = false;
  std::string name_;
};

class PerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit PerTest(Watchdog* dog) : dog_(dog) {}
  void OnTestStart(const ::testing::TestInfo& info) override {
    krt::testing::FreshHome();
    dog_->Arm(info);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { dog_->Disarm(); }

 private:
  Watchdog* dog_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("KRT32_HEADLESS", "1", 1);
  krt::testing::FreshHome();
  int seconds = 30;
  if (const char* s = std::getenv("KRT32_WATCHDOG_SECONDS")) seconds = std::atoi(s);
  // Under the sanitizers everything runs slower; the watchdog only catches hangs.
#if defined(__SANITIZE_ADDRESS__)
  seconds *= 2;
#endif
  static Watchdog* const dog = new Watchdog(seconds);
  krt::testing::detail::SetWatchdogExtension([](int s) { dog->Extend(s); });
  ::testing::UnitTest::GetInstance()->listeners().Append(new PerTest(dog));
  return RUN_ALL_TESTS();
}
