// Test main: each test gets a fresh KRT32_HOME and runs headless; a real-time
// watchdog ends a test that would hang instead of letting CI wait for it.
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

#include "testing/home.h"
#include "testing/watchdog.h"
#include "win32/clock.h"

namespace {

// The watchdog's state outlives the listener (GoogleTest deletes listeners at exit while
// the watchdog thread still waits), so it is never destroyed.
class Watchdog {
 public:
  explicit Watchdog(int seconds) : seconds_(seconds) {
    std::thread([this] { Run(); }).detach();
  }
  void Arm(const ::testing::TestInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
    armed_ = true;
    cv_.notify_all();
  }
  // The running test's deadline moves to at least now + seconds.
  void Extend(int seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_) return;
    deadline_ = std::max(deadline_, std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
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
      if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        // Under the virtual clock a hang is most often a wait that nobody advances time
        // for; the clock's state says who is waiting.
        char clock[256];
        std::fprintf(stderr, "watchdog: %s ran longer than %d s of real time; it would hang\n%s\n",
                     name_.c_str(), seconds_, w32::clock::Describe(clock, sizeof clock));
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }
  int seconds_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::chrono::steady_clock::time_point deadline_{};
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
