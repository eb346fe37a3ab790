// The test main's real-time watchdog ends a test that would hang. A test whose bounded
// waits are long by design (a child process that keeps real time, its prescribed waits
// included) says so before it waits, so that under load the watchdog does not take the
// wait for a hang; the wait's own time-out still ends it.
#pragma once

namespace krt::testing {

// The running test may go on for `seconds` of real time from now (never less than the
// watchdog gives every test).
void AllowRealSeconds(int seconds);

namespace detail {
// The test main hands its watchdog's extension over; without a watchdog nothing happens.
void SetWatchdogExtension(void (*extend)(int seconds));
}  // namespace detail

}  // namespace krt::testing
