// Whole tests of the T-A06 as the test host runs them with the shipped ta06.tst, each on a
// bench of its own on the virtual clock: a T-A06/R (the slow statistics: 12,000 samples of
// 125 ms) and the station's T-A06/C (pin checks, the frequency check, 404 sweep points,
// 12,000 noise samples). The last prompt is confirmed. Goal: each under 1 s.
#include <filesystem>
#include <fstream>
#include <string>

#include "chk/testing/whole_test_bench.h"

namespace {

int ConfirmPrompts(const std::string& text) { return text.rfind("##c", 0) == 0 ? 1 : 0; }

// A carrier with a CPU module at 3:0, a T-X01 at 4:0 and a T-A06 of `variant` above it.
std::string ModuleBench(int variant) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("ta06_bench_" + std::to_string(variant) + "." + std::to_string(getpid()) + ".json");
  std::ofstream(file) << R"({"boards": [{"board": 0, "kind": "ORB-240", "version": "B2", "serial": 240001, "modules": [
      {"slot": 3, "layer": 0, "kind": "ORB-P11"}, {"slot": 4, "layer": 0, "kind": "T-X01"},
      {"slot": 4, "layer": 1, "kind": "T-A06", "variant": )"
                      << variant << R"(, "version": "C2"}]}]})";
  return file.string();
}

void BM_WholeTA06RTest(benchmark::State& state) {
  const std::string file = ModuleBench(2);
  chk::testing::WholeTest(state, "chk_ain", file, 1000, 4, &ConfirmPrompts);
  std::filesystem::remove(file);
}
BENCHMARK(BM_WholeTA06RTest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeTA06CTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_ain", "bench/stations/t-a06.json", 1000, 6, &ConfirmPrompts);
}
BENCHMARK(BM_WholeTA06CTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
