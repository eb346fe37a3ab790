// One whole T-N03 test on its station (lan.json), as the test host runs it on the virtual
// clock: the transformer and 12 insulation pairs, the loop-back frame, the frames to and
// from the partner and the MAC address; the operator unplugs and plugs the cable "eth1" at
// the test's instructions. Goal: under 2 s.
#include <string>

#include "bench/wires.h"
#include "chk/testing/whole_test_bench.h"

namespace {

int Operator(const std::string& text) {
  if (text == "##oPlease disconnect all cables from module") bench::SetCablePlugged("eth1", false, nullptr);
  if (text == "##oPlease connect the ETH modules") bench::SetCablePlugged("eth1", true, nullptr);
  return 0;
}

void BM_WholeTN03Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_lan", "bench/stations/lan.json", 2000, 1, &Operator, 7);
}
BENCHMARK(BM_WholeTN03Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
