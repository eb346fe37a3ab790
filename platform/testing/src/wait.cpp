#include "testing/wait.h"

#include <chrono>
#include <thread>

#include "win32/clock.h"

namespace krt::testing {

bool WaitUntil(const std::function<bool()>& pred, int64_t timeoutMs) {
  // A test waiting for other threads must not keep the virtual clock from moving.
  w32::BlockedScope waiting;
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Poll quickly at first, then back off: most conditions hold within microseconds.
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    if (pred()) return true;
    if (Clock::now() >= end) return pred();
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
}

}  // namespace krt::testing
