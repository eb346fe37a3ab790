// One whole test of the T-X03 on its station (bench/stations/t-x03.json), as the test host
// runs it with the shipped tx03.tst (64 input channels of 45 sweep points, 64 output
// channels of 100, through the adapter's nets), on the virtual clock. Goal: under 2 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench.h"
#include "bench_goal.h"
#include "chk/contract.h"
#include "orbw32.h"
#include "win32/clock.h"
#include "win32/format.h"
#include "win32/module.h"

namespace {

std::string g_last;  // the last text of the run

int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  g_last = w32::FormatVa(format, ap);
  va_end(ap);
  return 0;
}
void Done(DWORD) {}

// The installation's base folder: the parent of the benchmark's folder.
std::filesystem::path Base() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

void BM_WholeTX03Test(benchmark::State& state) {
  std::filesystem::path home = std::filesystem::temp_directory_path() / ("tx03_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  setenv("KRT32_HOME", home.c_str(), 1);
  setenv("KRT32_BENCH", (Base() / "bench" / "stations" / "t-x03.json").c_str(), 1);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Base() / "tst");  // the test host runs with the tst folder as current folder
  bool wasVirtual = w32::clock::UseVirtual(true);
  HMODULE plugin = LoadLibraryA((Base() / "bin" / "chk_cond.so").c_str());
  auto test = plugin ? reinterpret_cast<int (*)(TestParams*)>(GetProcAddress(plugin, "TestFunction")) : nullptr;
  if (!test) state.SkipWithError("chk_cond did not load");
  for (auto _ : state) {
    if (!test) break;
    TestParams p{};
    p.board = 0;
    p.adapterSlot = 4;
    p.adapterLayer = 0;
    p.output = &Output;
    p.done = &Done;
    if (orb_connect_cpu(0, 3, 0, nullptr, &p.cpuHandle) & 0xFFFF) {
      state.SkipWithError("no CPU connection on the station");
      break;
    }
    int failed = test(&p);
    orb_exit_cpu(&p.cpuHandle);
    if (failed || p.result != 0) {
      state.SkipWithError(("the test did not pass: " + g_last).c_str());
      break;
    }
  }
  benchgoal::GoalMs(state, 2000);
  w32::clock::UseVirtual(wasVirtual);
  std::filesystem::current_path(previous);
  bench::Bench::Install(nullptr);
  unsetenv("KRT32_BENCH");
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_WholeTX03Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
