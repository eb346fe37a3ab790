// One whole test of each serial module on its station (serial.json), as the test host runs
// it on the virtual clock: the T-S04 at 4:1, the T-S10/4xx at 5:1 and the T-S01 at 6:1.
// Goal: under 1 s each.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeSerialTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_ser", "bench/stations/serial.json", 1000, static_cast<WORD>(state.range(0)));
}
BENCHMARK(BM_WholeSerialTest)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
