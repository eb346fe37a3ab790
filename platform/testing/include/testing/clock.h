// The virtual clock in tests (see win32/clock.h for its rules).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "testing/home.h"
#include "testing/wait.h"

namespace krt::testing {

// Switches the virtual clock on for its lifetime and restores the previous clock after.
class VirtualClock {
 public:
  VirtualClock();
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  int64_t Now() const;
  void Advance(int64_t ms);
  void AdvanceTo(int64_t ms);
  // While held, only Advance moves time (sleepers and stalled waits wait). The clock's own
  // holds are released when it ends.
  void Hold();
  void Release();

  // Waits in real time until `n` threads sleep / are in timed waits on the clock.
  bool WaitForSleepers(size_t n, int64_t timeoutMs = kWaitMs);
  bool WaitForWaits(size_t n, int64_t timeoutMs = kWaitMs);

  // Advances virtual time from deadline to deadline (at most stepMs at a time) until
  // `pred` holds or `limitMs` of virtual time have passed. Between steps it gives other
  // threads a moment of real time to react. True when pred held.
  bool AdvanceUntil(const std::function<bool()>& pred, int64_t limitMs, int64_t stepMs = 10);

 private:
  bool previous_;
  int holds_ = 0;
};

// A fixture with a fresh KRT32_HOME and the virtual clock on.
class VirtualClockTest : public HomeTest {
 protected:
  VirtualClock clock_;
};

}  // namespace krt::testing
