// One whole test of each T-M02 on its station (bench/stations/t-m02.json), as the test host
// runs it with the shipped tm02u.tst and tm02i.tst, on the virtual clock: the T-M02/u above
// the T-X01 at 4:0 (internal points, ground pins, 650 insulation pairs, 18 digital lines
// both ways, four inputs in four ranges with one calibrated on the first run, noise, output
// drive and four outputs in four ranges) and the T-M02/i above the one at 5:0. Goal: under
// 2 s each.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTM02uTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_anio", "bench/stations/t-m02.json", 2000, 4);
}
BENCHMARK(BM_WholeTM02uTest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeTM02iTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_anio", "bench/stations/t-m02.json", 2000, 5);
}
BENCHMARK(BM_WholeTM02iTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
