// One whole T-F04 test of the T-F04/H on its station (t-f04.json), as the test host runs it
// on the virtual clock: ground pins and planes, 5 V and data pins, a frame between the
// channels, the transceivers and the terminators. Goal: under 1 s.
#include "chk/testing/whole_test_bench.h"

namespace {

void BM_WholeTF04Test(benchmark::State& state) { chk::testing::WholeTest(state, "chk_canb", "bench/stations/t-f04.json", 1000); }
BENCHMARK(BM_WholeTF04Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
