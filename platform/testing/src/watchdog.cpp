/*
 * Passes a test's request for more real seconds to the installed hook; while none is installed the
 * request is dropped.
 */
#include "testing/watchdog.h"

#include <atomic>

namespace krt::testing {

namespace {
std::atomic<void (*)(int)> g_extend{nullptr};
}  // namespace

void AllowRealSeconds(int seconds) {
  if (auto* extend = g_extend.load(std::memory_order_acquire)) extend(seconds);
}

void detail::SetWatchdogExtension(void (*extend)(int seconds)) { g_extend.store(extend, std::memory_order_release); }

}  // namespace krt::testing
