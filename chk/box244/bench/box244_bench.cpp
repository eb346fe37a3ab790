// One whole gateway test on its station (orb244.json), as the test host runs it on the
// virtual clock with the installation's share as H:: the network record, the radio image
// into the flash and back, the system INS, the CPU module's reset, the hardware
// information, both host interfaces and the CAN loop-back; the operator answers "Flash
// anyway?" with yes, so that every run flashes. Goal: under 2 s.
#include <string>

#include "chk/testing/whole_test_bench.h"
#include "run.h"

namespace {

int Operator(const std::string& text) { return text.rfind("##y", 0) == 0 ? 1 : 0; }

// The host's share drive, in the benchmark's own home.
void RegisterShare(TestParams&) { testhost::RegisterShareDrive(); }

void BM_WholeGatewayTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_box244", "bench/stations/orb244.json", 2000, 0, &Operator, 1, 0, &RegisterShare);
}
BENCHMARK(BM_WholeGatewayTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
