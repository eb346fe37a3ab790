// One whole chk_ain test as the test host runs it (board 0, adapter 4:0, CPU 3:0, the
// installation's tst folder as the current folder, the shipped tolerance files) on the
// virtual clock, on a bench file of the installation; shared by the procedures' benchmarks.
#pragma once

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

namespace wholerun {

inline std::string g_last;  // the last text of the run

inline int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  g_last = w32::FormatVa(format, ap);
  va_end(ap);
  return 0;
}
inline void Done(DWORD) {}

// The installation's base folder: the parent of the benchmark's folder.
inline std::filesystem::path Base() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

// Runs the whole test once per iteration on `benchFile` (relative to the base folder; empty:
// the default bench) in a fresh home, and sets the goal.
inline void WholeTest(benchmark::State& state, const char* name, const std::string& benchFile, int goalMs) {
  std::filesystem::path home = std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  setenv("KRT32_HOME", home.c_str(), 1);
  if (benchFile.empty()) unsetenv("KRT32_BENCH");
  else setenv("KRT32_BENCH", (Base() / benchFile).c_str(), 1);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Base() / "tst");  // the test host runs with the tst folder as current folder
  bool wasVirtual = w32::clock::UseVirtual(true);
  HMODULE plugin = LoadLibraryA((Base() / "bin" / "chk_ain.so").c_str());
  auto test = plugin ? reinterpret_cast<int (*)(TestParams*)>(GetProcAddress(plugin, "TestFunction")) : nullptr;
  if (!test) state.SkipWithError("chk_ain did not load");
  for (auto _ : state) {
    if (!test) break;
    TestParams p{};
    p.board = 0;
    p.adapterSlot = 4;
    p.adapterLayer = 0;
    p.output = &Output;
    p.done = &Done;
    if (orb_connect_cpu(0, 3, 0, nullptr, &p.cpuHandle) & 0xFFFF) {
      state.SkipWithError("no CPU connection on the bench");
      break;
    }
    int failed = test(&p);
    orb_exit_cpu(&p.cpuHandle);
    if (failed || p.result != 0) {
      state.SkipWithError(("the test did not pass: " + g_last).c_str());
      break;
    }
  }
  benchgoal::GoalMs(state, goalMs);
  w32::clock::UseVirtual(wasVirtual);
  std::filesystem::current_path(previous);
  bench::Bench::Install(nullptr);
  std::filesystem::remove_all(home);
}

}  // namespace wholerun
