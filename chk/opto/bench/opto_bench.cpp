// One whole test of the T-D07/L on its station (opto.json), as the test host runs it on the
// virtual clock: 1,520 insulation pairs, 20 backward currents, eight outputs switched on,
// driven up to Ice and in configuration time, twelve threshold ramps with their graphs.
// Goal: under 2 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTD07Test(benchmark::State& state) { chk::testing::WholeTest(state, "chk_opto", "bench/stations/opto.json", 2000); }
BENCHMARK(BM_WholeTD07Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
