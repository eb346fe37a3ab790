// One whole test of the T-X03 on its station (bench/stations/t-x03.json), as the test host
// runs it with the shipped tx03.tst (64 input channels of 45 sweep points, 64 output
// channels of 100, through the adapter's nets), on the virtual clock. Goal: under 2 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTX03Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_cond", "bench/stations/t-x03.json", 2000);
}
BENCHMARK(BM_WholeTX03Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
