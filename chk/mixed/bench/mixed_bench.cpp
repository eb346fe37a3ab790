// One whole test of the T-M01/B10 on its station (bench/stations/t-m01.json), as the test
// host runs it with the shipped tm01b10.tst, on the virtual clock: internal points, ground
// pins, insulation, the one digital channel's 18 lines both ways, four inputs swept over
// 200 points, noise, output drive and four outputs swept over 41 points. Goal: under 2 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTM01Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_mixed", "bench/stations/t-m01.json", 2000, 4);
}
BENCHMARK(BM_WholeTM01Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
