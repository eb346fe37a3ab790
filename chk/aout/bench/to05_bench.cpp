// One whole test of each T-O05 on its station (bench/stations/t-o05.json), as the test host
// runs it with the shipped to05.tst and the station's answers (the LED seen blinking, no
// endurance run), on the virtual clock: the iT-O02/Ui above the T-X01 at 4:0 (six ranges of
// four outputs driven, swept and one calibrated, the current outputs, the reference inputs
// and the LED) and the iT-O02/F above the one at 5:0 (its buffered outputs refilled by the
// driver's callback). Goal: under 2 s each.
#include <string>

#include "chk/testing/whole_test_bench.h"

namespace {

int StationAnswers(const std::string& text) { return text == "##yDid the LED blink?" ? 1 : 0; }

void BM_WholeTO05Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_aout", "bench/stations/t-o05.json", 2000, 4, &StationAnswers);
}
BENCHMARK(BM_WholeTO05Test)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeTO05FTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_aout", "bench/stations/t-o05.json", 2000, 5, &StationAnswers);
}
BENCHMARK(BM_WholeTO05FTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
