// Costs of the synchronisation primitives: an uncontended critical section, a wait on a
// signalled event, and a round trip between two threads over two auto-reset events.
#include <windows.h>

#include <benchmark/benchmark.h>

namespace {

// Creates its objects outside the timed loops, so that only the lock, wait and signal calls are
// measured. In the two-thread case the benchmark and Ponger share one PingPong: ping wakes Ponger,
// pong answers, and stop ends it.
void BM_CriticalSectionUncontended(benchmark::State& state) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  for (auto _ : state) {
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
  }
  DeleteCriticalSection(&cs);
}
BENCHMARK(BM_CriticalSectionUncontended);

void BM_WaitOnSignalledEvent(benchmark::State& state) {
  // Manual-reset and signalled from the start, so no wait uses up the signal.
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(WaitForSingleObject(event, 0));
  CloseHandle(event);
}
BENCHMARK(BM_WaitOnSignalledEvent);

struct PingPong {
  HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  volatile LONG stop = 0;
};

DWORD WINAPI Ponger(LPVOID p) {
  auto* pp = static_cast<PingPong*>(p);
  for (;;) {
    WaitForSingleObject(pp->ping, INFINITE);
    if (pp->stop) return 0;
    SetEvent(pp->pong);
  }
}

void BM_EventPingPong(benchmark::State& state) {
  PingPong pp;
  HANDLE thread = CreateThread(nullptr, 0, Ponger, &pp, 0, nullptr);
  for (auto _ : state) {
    SetEvent(pp.ping);
    WaitForSingleObject(pp.pong, INFINITE);
  }
  // Set before the last ping, because Ponger looks at stop only after waking. It must have exited
  // before the events are closed.
  InterlockedExchange(&pp.stop, 1);
  SetEvent(pp.ping);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(pp.ping);
  CloseHandle(pp.pong);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

}  // namespace
