// The test main's watchdog, through child runs of this program: a test that waits for ever
// ends once its real time is up, one that computes for ever once its CPU time is up, each
// with status 3 and a report that names it; one that computes on a third of a core (as on a
// loaded machine) goes on past its real time and passes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace {

constexpr const char* kChildVariable = "KRT32_WATCHDOG_CHILD";

bool InChild() { return std::getenv(kChildVariable) != nullptr; }

// The watchdog's time in a child: one second, doubled under the sanitizers as the main does.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kChildSeconds = 2;
#else
constexpr int kChildSeconds = 1;
#endif

// Runs this program on one test with a watchdog of one second; its status and standard error.
int RunChild(const std::string& test, std::string* errors) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=" + test;
  char* argv[] = {self.data(), filter.data(), nullptr};
  setenv(kChildVariable, "1", 1);
  setenv("KRT32_WATCHDOG_SECONDS", "1", 1);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  unsetenv(kChildVariable);
  unsetenv("KRT32_WATCHDOG_SECONDS");
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return -1;
  }
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) errors->append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The children, bounded so that a watchdog that fails to end them lets the parent fail.
constexpr auto kBound = std::chrono::seconds(40);

TEST(WatchdogChild, WaitsForEver) {
  if (!InChild()) GTEST_SKIP() << "run by Watchdog.EndsATestThatWouldHang";
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, kBound, [] { return false; });
}

TEST(WatchdogChild, ComputesForEver) {
  if (!InChild()) GTEST_SKIP() << "run by Watchdog.EndsATestThatWouldHang";
  std::atomic<uint64_t> sink{0};
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < end) sink.fetch_add(1, std::memory_order_relaxed);
}

TEST(WatchdogChild, ComputesOnAThirdOfACore) {
  if (!InChild()) GTEST_SKIP() << "run by Watchdog.EndsATestThatWouldHang";
  using Clock = std::chrono::steady_clock;
  std::atomic<uint64_t> sink{0};
  const auto end = Clock::now() + std::chrono::milliseconds(1500 * kChildSeconds);
  while (Clock::now() < end) {
    const auto busy = Clock::now() + std::chrono::milliseconds(10);
    while (Clock::now() < busy) sink.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(Watchdog, EndsATestThatWouldHang) {
  if (InChild()) GTEST_SKIP();
  for (const char* test : {"WatchdogChild.WaitsForEver", "WatchdogChild.ComputesForEver"}) {
    SCOPED_TRACE(test);
    std::string errors;
    EXPECT_EQ(RunChild(test, &errors), 3);
    EXPECT_NE(errors.find(std::string("watchdog: ") + test + " ran "), std::string::npos) << errors;
    EXPECT_NE(errors.find("it would hang"), std::string::npos) << errors;
  }
  std::string errors;
  EXPECT_EQ(RunChild("WatchdogChild.ComputesOnAThirdOfACore", &errors), 0) << errors;
}

}  // namespace
