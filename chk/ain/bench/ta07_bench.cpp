// One whole test of the T-A07 station's T-A07/T (5:1) as the test host runs it with the
// shipped ta07.tst (pin checks, two passes of eight sweeps, 4,000 noise samples; channel 1
// calibrated on the way), on the virtual clock. Goal: under 1 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTA07Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_ain", "bench/stations/t-a07.json", 1000, 5);
}
BENCHMARK(BM_WholeTA07Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
