// One whole box test on the ORB-243 station (orb243.json), as the test host runs it with the
// station's answers on the virtual clock: slot 2's digital connection test and the probe's
// walk over its pins, the card taken out and put back, the card's CIS and the LAN through
// board 10. Goal: under 2 s.
#include <string>
#include <vector>

#include "bench/box.h"
#include "bench/slots.h"
#include "chk/testing/whole_test_bench.h"

namespace {

int Operator(const std::string& text) {
  if (text == "##oPlease set each pin to Hi") {
    std::vector<int> pins;
    for (int n = 1; n <= 40; ++n) pins.push_back(n);
    bench::StartProbeWalk(0, 2, pins, {}, nullptr);
  }
  if (text == "##oPlease remove the CF-card") bench::SetCardInserted(0, false, nullptr);
  if (text == "##oPlease insert the CF-card") bench::SetCardInserted(0, true, nullptr);
  return text.rfind("##y", 0) == 0 ? 1 : 0;
}

void BM_WholeBoxCardTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_box243", "bench/stations/orb243.json", 2000, 2, &Operator, 1, 0);
  bench::EndProbeWalk();
}
BENCHMARK(BM_WholeBoxCardTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
