// Goals of the benchmarks, as scripts/bench reads them, and the timing of a peer: the same
// work done by the host's tools or library in the same run, so that a goal can be a ratio
// that holds from one machine to the next.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace benchgoal {

// The goal for the benchmark's real time per iteration.
inline void GoalMs(benchmark::State& state, double ms) { state.counters["goal_ms"] = ms; }

// Times our work and the peer's in each iteration, the peer's kept out of the benchmark's
// own time, and reports ours / the peer's as a counter with its goal.
class PeerTimer {
 public:
  explicit PeerTimer(benchmark::State& state) : state_(state) {}

  template <typename Work>
  void Ours(Work&& work) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    ours_ += Since(t0);
  }
  template <typename Work>
  void Peer(Work&& work) {
    state_.PauseTiming();
    auto t0 = std::chrono::steady_clock::now();
    work();
    peer_ += Since(t0);
    state_.ResumeTiming();
  }
  // The counter `name` (ours / the peer's) and "goal_<name>", its upper bound.
  void Report(const std::string& name, double goal) {
    if (ours_ > 0 && peer_ > 0) state_.counters[name] = ours_ / peer_;
    state_.counters["goal_" + name] = goal;
  }

 private:
  static double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  benchmark::State& state_;
  double ours_ = 0, peer_ = 0;
};

}  // namespace benchgoal
