/*
 * Runs the platform clock in virtual time while the object lives, with real-time polling to see
 * that other threads have begun to wait before the test moves the time.
 */
#include "testing/clock.h"

#include <algorithm>
#include <thread>

#include "win32/clock.h"

namespace krt::testing {

namespace clk = w32::clock;

VirtualClock::VirtualClock() : previous_(clk::UseVirtual(true)) {}

VirtualClock::~VirtualClock() {
  while (holds_ > 0) Release();
  clk::UseVirtual(previous_);
}

int64_t VirtualClock::Now() const { return clk::NowMs(); }
void VirtualClock::Advance(int64_t ms) { clk::Advance(ms); }
void VirtualClock::AdvanceTo(int64_t ms) { clk::AdvanceTo(ms); }

void VirtualClock::Hold() {
  clk::Hold();
  ++holds_;
}

void VirtualClock::Release() {
  if (holds_ == 0) return;
  --holds_;
  clk::Release();
}

bool VirtualClock::WaitForSleepers(size_t n, int64_t timeoutMs) {
  return WaitUntil([n] { return clk::PendingSleepers() >= n; }, timeoutMs);
}

bool VirtualClock::WaitForWaits(size_t n, int64_t timeoutMs) {
  return WaitUntil([n] { return clk::PendingWaits() >= n; }, timeoutMs);
}

bool VirtualClock::AdvanceUntil(const std::function<bool()>& pred, int64_t limitMs, int64_t stepMs) {
  const int64_t end = clk::NowMs() + limitMs;
  for (;;) {
    // A thread woken by the last step gets a moment to make pred true.
    if (WaitUntil(pred, 1)) return true;
    const int64_t now = clk::NowMs();
    if (now >= end) return false;
    const int64_t next = std::min({clk::NextPendingMs(), now + stepMs, end});
    // At 1000 with a step of 50 and a wake-up due at 1020, time goes to 1020; if the due time is
    // not later than 1000, it goes to 1001, so the loop cannot stall.
    clk::AdvanceTo(std::max(next, now + 1));
  }
}

}  // namespace krt::testing
