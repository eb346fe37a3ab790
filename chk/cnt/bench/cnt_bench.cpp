// One whole T-C01 test of the T-C01/L on its station (t-c01.json), as the test host runs it
// on the virtual clock: 1,520 insulation pairs, backward currents, twelve threshold ramps,
// eight outputs, three counters of 1,000 pulses, 1,000 interrupt pulses, the LED. Goal:
// under 2 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTC01Test(benchmark::State& state) { chk::testing::WholeTest(state, "chk_cnt", "bench/stations/t-c01.json", 2000); }
BENCHMARK(BM_WholeTC01Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
