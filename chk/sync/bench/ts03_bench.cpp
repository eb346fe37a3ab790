// One whole T-S03 test of the T-S03/U on its station (t-s03.json), as the test host runs it
// on the virtual clock: register window, pins, RS232 and RS422 between the channels, 100
// receive interrupts. Goal: under 1 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTS03Test(benchmark::State& state) { chk::testing::WholeTest(state, "chk_sync", "bench/stations/t-s03.json", 1000); }
BENCHMARK(BM_WholeTS03Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
