// One whole SSI encoder test of the T-S07 on its station (t-s07.json), as the test host
// runs it on the virtual clock: ground pins, the DATA pins' insulation, the DATA inputs in
// the four-pair layout and the DATA outputs. Goal: under 1 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTS07Test(benchmark::State& state) { chk::testing::WholeTest(state, "chk_enc", "bench/stations/t-s07.json", 1000); }
BENCHMARK(BM_WholeTS07Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
