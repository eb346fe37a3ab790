// One whole test of the T-A05 station's module above the T-X01, as the test host runs it
// with the shipped ta05.tst (600 sweep points, the pin sections through the adapter's nets
// with four isolated groups, 12,000 noise samples; channel 0 calibrated on the way), on the
// virtual clock. Goal: under 1 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTA05Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_ain", "bench/stations/t-a05.json", 1000);
}
BENCHMARK(BM_WholeTA05Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
