// One whole T-D10 test of the T-D10/NO on its station (t-d10.json), as the test host runs
// it on the virtual clock: 1,560 insulation pairs, the relay contacts, ten watchdog
// cycles. Goal: under 1 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTD10Test(benchmark::State& state) { chk::testing::WholeTest(state, "chk_relay", "bench/stations/t-d10.json", 1000); }
BENCHMARK(BM_WholeTD10Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
