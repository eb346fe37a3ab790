// The window manager's hot paths: a send to a window of the calling thread, a post
// followed by retrieval and dispatch, and a list box filled line by line (each line in
// constant time: 100,000 lines cost ten times 10,000).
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

void BM_ListBoxFill(benchmark::State& state) {
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | WS_VSCROLL | LBS_USETABSTOPS, 0, 0, 300, 400, nullptr,
                              nullptr, nullptr, nullptr);
  const int lines = int(state.range(0));
  for (auto _ : state) {
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < lines; ++i) SendMessageA(list, LB_ADDSTRING, 0, LPARAM("-12345 (0xFFFFCFC7)\t\t17"));
  }
  DestroyWindow(list);
  state.SetComplexityN(lines);
  state.counters["ns_per_line"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListBoxFill)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
