// A benchmark of one whole test of a test plug-in, as the test host runs it: the
// installation's plug-in, its tst folder as the current folder, a bench file of the
// installation (a station's) or the default bench, a fresh home and the virtual clock.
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

namespace chk::testing {

inline std::string& LastText() {
  static std::string last;
  return last;
}

// The operator's answer to a text of the run (its questions); none: 0 to every text.
using Answerer = int (*)(const std::string& text);
inline Answerer& RunAnswerer() {
  static Answerer answerer = nullptr;
  return answerer;
}

inline int KeepLastText(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  LastText() = w32::FormatVa(format, ap);
  va_end(ap);
  return RunAnswerer() ? RunAnswerer()(LastText()) : 0;
}
inline void IgnoreDone(DWORD) {}

// The installation's base folder: the parent of the benchmark's folder.
inline std::filesystem::path InstallationBase() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

// Runs `plugin`'s test of the module above the T-X01 at 4:0 (or `adapterSlot`:0) of board 0
// (CPU module at 3:0, or `cpuSlot`:0) on `benchFile` (relative to the installation's base;
// empty: the default bench) once per iteration, the operator's answers from `answer`; a run
// that does not pass ends the benchmark with an error.
// `prepare` sets what the host's options put into the block (a step selector).
inline void WholeTest(benchmark::State& state, const char* plugin, const std::string& benchFile, int64_t goalMs,
                      WORD adapterSlot = 4, Answerer answer = nullptr, WORD cpuSlot = 3, WORD cpuLayer = 0,
                      void (*prepare)(TestParams&) = nullptr) {
  RunAnswerer() = answer;
  const std::filesystem::path base = InstallationBase();
  std::filesystem::path home =
      std::filesystem::temp_directory_path() / (std::string(plugin) + "_bench." + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  setenv("KRT32_HOME", home.c_str(), 1);
  // The libraries a plug-in loads by name are found in the installation's bin folder, as
  // beside the test host.
  setenv("KRT32_LIBRARY_PATH", (base / "bin").c_str(), 1);
  if (benchFile.empty()) unsetenv("KRT32_BENCH");
  else setenv("KRT32_BENCH", (base / benchFile).c_str(), 1);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(base / "tst");  // the test host runs with the tst folder as current folder
  bool wasVirtual = w32::clock::UseVirtual(true);
  HMODULE library = LoadLibraryA((base / "bin" / (std::string(plugin) + ".so")).c_str());
  auto test = library ? reinterpret_cast<int (*)(TestParams*)>(GetProcAddress(library, "TestFunction")) : nullptr;
  if (!test) state.SkipWithError((std::string(plugin) + " did not load").c_str());
  for (auto _ : state) {
    if (!test) break;
    TestParams p{};
    p.board = 0;
    p.adapterSlot = adapterSlot;
    p.adapterLayer = 0;
    p.output = &KeepLastText;
    p.done = &IgnoreDone;
    p.cpuSlot = cpuSlot;
    p.cpuLayer = cpuLayer;
    if (prepare) prepare(p);
    if (orb_connect_cpu(0, cpuSlot, cpuLayer, nullptr, &p.cpuHandle) & 0xFFFF) {
      state.SkipWithError("no CPU connection on the bench");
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
  RunAnswerer() = nullptr;
  w32::clock::UseVirtual(wasVirtual);
  std::filesystem::current_path(previous);
  bench::Bench::Install(nullptr);
  unsetenv("KRT32_BENCH");
  unsetenv("KRT32_LIBRARY_PATH");
  std::filesystem::remove_all(home);
}

}  // namespace chk::testing
