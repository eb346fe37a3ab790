// One whole run of a test plug-in on a station of the installation, as the test host runs
// it with the virtual clock, for the plug-ins' benchmarks: the installation's tst folder
// as current folder, a fresh home, the station's bench file, yes to every question.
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

namespace chkbench {

inline std::string& LastText() {
  static std::string last;
  return last;
}

inline int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format, ap);
  va_end(ap);
  LastText() = text;
  return text.rfind("##y", 0) == 0 ? 1 : 0;
}
inline void Done(DWORD) {}

// The installation's base folder: the parent of the benchmark's folder.
inline std::filesystem::path Base() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

// Runs `plugin` on the module above the adapter at (adapterSlot, 0) of board 0 of the
// station `station` (nullptr: the default bench; CPU module at 3:0) once per iteration;
// goal in milliseconds.
inline void WholeRun(benchmark::State& state, const char* plugin, const char* station, WORD adapterSlot,
                     double goalMs) {
  std::filesystem::path home =
      std::filesystem::temp_directory_path() / (std::string(plugin) + "_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  setenv("KRT32_HOME", home.c_str(), 1);
  if (station) setenv("KRT32_BENCH", (Base() / "bench" / "stations" / station).c_str(), 1);
  else unsetenv("KRT32_BENCH");
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Base() / "tst");
  bool wasVirtual = w32::clock::UseVirtual(true);
  HMODULE module = LoadLibraryA((Base() / "bin" / (std::string(plugin) + ".so")).c_str());
  auto test = module ? reinterpret_cast<int (*)(TestParams*)>(GetProcAddress(module, "TestFunction")) : nullptr;
  if (!test) state.SkipWithError("the plug-in did not load");
  for (auto _ : state) {
    if (!test) break;
    TestParams p{};
    p.board = 0;
    p.adapterSlot = adapterSlot;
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
      state.SkipWithError(("the test did not pass: " + LastText()).c_str());
      break;
    }
  }
  benchgoal::GoalMs(state, goalMs);
  w32::clock::UseVirtual(wasVirtual);
  std::filesystem::current_path(previous);
  unsetenv("KRT32_BENCH");
  bench::Bench::Install(nullptr);
  std::filesystem::remove_all(home);
}

}  // namespace chkbench
