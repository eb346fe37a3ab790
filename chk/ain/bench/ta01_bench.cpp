// One whole test of the default bench's T-A01/F above the T-X01, as the test host runs it
// with the shipped ta01.tst (about 48,000 sweep points, each three DAC writes and six
// readings through the adapter's nets), on the virtual clock. Goal: under 20 s.
#include "whole_run_bench.h"

namespace {

void BM_WholeTA01Test(benchmark::State& state) { chkbench::WholeRun(state, "chk_ain", nullptr, 4, 20000); }
BENCHMARK(BM_WholeTA01Test)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
