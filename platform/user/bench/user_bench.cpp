// The window manager's hot paths: a send to a window of the calling thread, and a post
// followed by retrieval and dispatch.
#include <benchmark/benchmark.h>

#include "windows.h"

namespace {

LRESULT CALLBACK CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) return static_cast<LRESULT>(w + 1);
  return DefWindowProcA(h, m, w, l);
}

HWND BenchWindow() {
  static HWND h = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "UserBench";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "UserBench", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }();
  return h;
}

void BM_SendSameThread(benchmark::State& state) {
  HWND h = BenchWindow();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(h, WM_USER, i++, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendSameThread);

void BM_PostAndDispatch(benchmark::State& state) {
  HWND h = BenchWindow();
  MSG m;
  for (auto _ : state) {
    PostMessageA(h, WM_USER, 0, 0);
    PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    benchmark::DoNotOptimize(DispatchMessageA(&m));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndDispatch);

}  // namespace

BENCHMARK_MAIN();
