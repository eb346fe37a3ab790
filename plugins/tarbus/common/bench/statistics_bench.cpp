// The statistics pages' evaluation of 100,000 samples as a run meets it: sort, histogram,
// mean and deviation, and the result list box filled with up to 100,000 lines, for samples
// all distinct, all equal, ascending, descending and of two values. Goal: 200 ms each.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <vector>

#include "tarbus/statistics.h"

namespace {

constexpr int kSamples = 100000;

enum Shape { kDistinct, kEqual, kAscending, kDescending, kTwoValues };

std::vector<INT32> Samples(Shape shape) {
  std::vector<INT32> s(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    switch (shape) {
      case kDistinct: s[size_t(i)] = INT32(i * 7919 % kSamples) - kSamples / 2; break;
      case kEqual: s[size_t(i)] = 1000; break;
      case kAscending: s[size_t(i)] = i; break;
      case kDescending: s[size_t(i)] = kSamples - i; break;
      case kTwoValues: s[size_t(i)] = i % 2 ? -21500 : 21500; break;
    }
  }
  return s;
}

HWND ResultList() {
  static HWND list = ::CreateWindowExA(0, "LISTBOX", "", WS_POPUP | WS_VSCROLL | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
                                       0, 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
  return list;
}

void Evaluation(benchmark::State& state) {
  const std::vector<INT32> samples = Samples(Shape(state.range(0)));
  HWND list = ResultList();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<INT32> run = samples;
    state.ResumeTiming();
    const tarbus::Evaluation e = tarbus::Evaluate(run.data(), int(run.size()), true);
    tarbus::ListResult(list, tarbus::ResultLines(e, "%.2f"));
    benchmark::DoNotOptimize(e.mean);
  }
  state.counters["lines"] = double(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  state.counters["goal_ms"] = 200;
}
BENCHMARK(Evaluation)
    ->ArgName("shape")
    ->Arg(kDistinct)
    ->Arg(kEqual)
    ->Arg(kAscending)
    ->Arg(kDescending)
    ->Arg(kTwoValues)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
