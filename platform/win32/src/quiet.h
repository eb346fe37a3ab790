// The rule by which a clock step that has waited out its grace for busy participants waits
// on: a thread of the process that is runnable but has hardly run since then has not had its
// turn yet (the machine is loaded), so time must not move past it. A thread that sleeps in
// something the clock does not know, or that has run its CPU budget since the grace ended,
// holds time no longer.
#pragma once

#include <cstdint>
#include <vector>

namespace w32::clock::quiet {

// After the grace (kQuietGraceMs), a step waits on at most this long in real time for
// runnable threads, sampling them every kRecheckMs.
constexpr int64_t kCapMs = 10000;
constexpr int64_t kRecheckMs = 10;

struct ThreadSample {
  int tid = 0;
  char state = 0;  // as /proc reports it: 'R' runnable or running, 'S', 'D', ...
  int64_t cpuNs = 0;  // CPU time the thread has used so far
};

// True while a thread in `now` other than `self` is runnable and has used less than
// budgetNs of CPU since `baseline` (a thread not in the baseline is new: all its time counts).
inline bool SomeThreadAwaitsCpu(const std::vector<ThreadSample>& baseline, const std::vector<ThreadSample>& now,
                                int self, int64_t budgetNs) {
  for (const ThreadSample& t : now) {
    if (t.tid == self || t.state != 'R') continue;
    int64_t used = t.cpuNs;
    for (const ThreadSample& b : baseline) {
      if (b.tid == t.tid) {
        used = t.cpuNs - b.cpuNs;
        break;
      }
    }
    if (used < budgetNs) return true;
  }
  return false;
}

// The process's threads as the kernel sees them now (empty if /proc cannot be read).
std::vector<ThreadSample> SampleThreads();

}  // namespace w32::clock::quiet
