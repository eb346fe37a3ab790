// The drivers' call hooks: counted per hook, each run once outside the hooks' lock.
#include "bench/call_hooks.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace bench {
namespace {

// `skip` is how many matching calls still pass before the action runs: with 2 it runs on the
// third.
struct Hook {
  std::string call;
  int skip;
  std::function<void()> action;
};

std::mutex g_mutex;
std::vector<Hook> g_hooks;
// Mirrors g_hooks.size(), so that RunCallHooks can return without the lock when no hook is set.
std::atomic<size_t> g_count{0};

}  // namespace

void OnCall(std::string call, int skip, std::function<void()> action) {
  std::lock_guard lock(g_mutex);
  g_hooks.push_back({std::move(call), skip, std::move(action)});
  g_count.store(g_hooks.size(), std::memory_order_release);
}

void ClearCallHooks() {
  std::lock_guard lock(g_mutex);
  g_hooks.clear();
  g_count.store(0, std::memory_order_release);
}

void RunCallHooks(const std::string& call) {
  if (!g_count.load(std::memory_order_acquire)) return;
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(g_mutex);
    for (auto it = g_hooks.begin(); it != g_hooks.end();) {
      if (it->call != call) {
        ++it;
      } else if (it->skip > 0) {
        --it->skip;
        ++it;
      } else {
        // Each matching hook counts the call for itself, and a due one is removed before it runs.
        due.push_back(std::move(it->action));
        it = g_hooks.erase(it);
      }
    }
    g_count.store(g_hooks.size(), std::memory_order_release);
  }
  // With the lock released, an action may itself call OnCall or ClearCallHooks without a deadlock.
  for (auto& action : due) action();
}

}  // namespace bench
