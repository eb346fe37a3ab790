// One whole ORB-P12 test on its station (cpu.json), as the test host runs it with
// --all-steps on the virtual clock: pins, RAM, FLASH, parallel and serial ports, the
// Ethernet port against the T-N02 beside it and the MAC address; the operator answers the
// FLASH question and unplugs and plugs the cable "eth1" at the test's instructions.
// Goal: under 2 s.
#include <string>

#include "bench/wires.h"
#include "chk/testing/whole_test_bench.h"

namespace {

int Operator(const std::string& text) {
  if (text == "##oPlease disconnect all cables from module") bench::SetCablePlugged("eth1", false, nullptr);
  if (text == "##oPlease connect the ETH modules") bench::SetCablePlugged("eth1", true, nullptr);
  return text.rfind("##y", 0) == 0 ? 1 : 0;
}

void AllSteps(TestParams& p) { chk::WriteParamWord(&p, chk::kAllStepsOffset, chk::kAllStepsMarker); }

void BM_WholeOrbP12Test(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_cpu", "bench/stations/cpu.json", 2000, 1, &Operator, 1, 1, &AllSteps);
}
BENCHMARK(BM_WholeOrbP12Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
