// A whole T-A06 statistics run as a supervisor makes it: 100,000 samples of a noisy input
// at oversampling 1, from Start to the filled list and graph, KRT32 and the plug-in on a
// bench of their own under the virtual clock (the page's two 500 ms waits cost nothing).
// Goal: 1.5 s. (The graph's own benchmark times the drawing.)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench.h"
#include "bench_home.h"
#include "krt32_app.h"
#include "main_frame.h"
#include "mfc/propsheet.h"
#include "testing/clock.h"

namespace {

constexpr int kStatisticsTab = 4, kAmount = 4009, kStart = 4006, kResult = 4010;

void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

void StatisticsRun(benchmark::State& state) {
  if (!benchhome::UseFreshHome("krt32_statistics_bench")) {
    state.SkipWithError("no home folder");
    return;
  }
  bench::UseBenchJson(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 1, "kind": "T-A06", "variant": 2, "signals": {"0": 1250000}, "noise": 30000}]}]})");
  krt::testing::VirtualClock clock;
  CKrt32App app;
  char commandLine[] = "/svmode";
  if (!AfxWinInit(GetModuleHandleA(nullptr), nullptr, commandLine, SW_HIDE) || !app.InitInstance() || !MainFrame()) {
    state.SkipWithError("KRT32 did not start");
    return;
  }
  CMainFrame& frame = *MainFrame();
  HWND sheet = frame.OpenModulePlugin("a_ta06", "a_ta06", 0, 1, 0, 238);
  frame.TrackPluginWindow(sheet);
  Pump();
  ::SendMessageA(sheet, PSM_SETCURSEL, kStatisticsTab, 0);
  Pump();
  HWND page = HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ::SetWindowTextA(::GetDlgItem(page, kAmount), "100000");
  for (auto _ : state) {
    ::SendMessageA(::GetDlgItem(page, kStart), BM_CLICK, 0, 0);
    Pump();
  }
  const LRESULT lines = ::SendMessageA(::GetDlgItem(page, kResult), LB_GETCOUNT, 0, 0);
  if (lines < 16) state.SkipWithError("the run listed nothing");
  state.counters["lines"] = double(lines);
  state.counters["goal_ms"] = 1500;
  frame.CloseAllPluginWindows();
  Pump();
  frame.DestroyWindow();
  app.ExitInstance();
}
BENCHMARK(StatisticsRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
