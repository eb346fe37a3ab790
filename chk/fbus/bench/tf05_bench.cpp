// One whole T-F05 test of the T-F05-2 on its station (t-f05.json), as the test host runs it
// on the virtual clock, the operator plugging the cable "fieldbus" when asked: ground and
// 5 V pins, then ten bytes on each fieldbus channel answered by the V-44 master that the
// worker thread drives. Goal: under 1 s.
#include "bench/wires.h"
#include "chk/testing/whole_test_bench.h"

namespace {

int PlugWhenAsked(const std::string& text) {
  if (text == "##oPlease connect cable to master") bench::SetCablePlugged("fieldbus", true, nullptr);
  return 0;
}

void BM_WholeTF05Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_fbus", "bench/stations/t-f05.json", 1000, 4, &PlugWhenAsked);
}
BENCHMARK(BM_WholeTF05Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
