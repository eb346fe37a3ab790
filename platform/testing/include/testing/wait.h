// Waiting for a condition that another thread makes true, in real time, with a time-out.
// Tests never sleep for a fixed time; they wait for what they expect.
#pragma once

#include <cstdint>
#include <functional>

namespace krt::testing {

// Generous enough for the sanitizers on a busy machine; a hang is the watchdog's business.
constexpr int64_t kWaitMs = 10000;

// Polls `pred` until it is true (true) or timeoutMs of real time have passed (false).
bool WaitUntil(const std::function<bool()>& pred, int64_t timeoutMs = kWaitMs);

}  // namespace krt::testing
