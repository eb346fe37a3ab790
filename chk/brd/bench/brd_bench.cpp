// One whole run of chk_brd on each of its stations, as the test host runs it with the
// station's answers on the virtual clock: the ORB-240's six slots with the T-X05 placed,
// moved and walked; the ORB-238's supply, LEDs, dial switch and slots 2 to 5. Goal: under
// 2 s each.
#include <cstdlib>
#include <cstring>

#include "bench/slots.h"
#include "chk/testing/whole_test_bench.h"

namespace {

int g_spareAt = 0, g_walkSlot = 0;

int NumberAfter(const std::string& text, const char* after) {
  size_t at = text.find(after);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + std::strlen(after));
}

// The operator of the stations' answers files: the T-X05 into the first slot asked for and
// on from there (slot 5 of the ORB-238 holds its T-X01), each slot walked, the dial at 42,
// every question answered yes.
int Operator(const std::string& text) {
  std::string error;
  if (text.rfind("##oPlace ", 0) == 0) {
    const int slot = g_walkSlot = NumberAfter(text, "on slot ");
    if (slot == 5 && bench::DialValue(0) >= 0) return 0;
    if (g_spareAt == 0) bench::PlaceSpare(0, "T-X05", static_cast<uint16_t>(slot), &error);
    else bench::MoveModule(0, static_cast<uint16_t>(g_spareAt), static_cast<uint16_t>(slot), &error);
    g_spareAt = slot;
  } else if (text.rfind("##oPlease set each pin to Hi", 0) == 0) {
    std::vector<int> pins;
    for (int n = 1; n <= 40; ++n) pins.push_back(n);
    bench::StartProbeWalk(0, static_cast<uint16_t>(g_walkSlot), pins, {}, &error);
  } else if (text.rfind("##oDen Wahlschalter", 0) == 0) {
    bench::SetDial(0, 42, &error);
  }
  return text.rfind("##y", 0) == 0 ? 1 : 0;
}

void BM_WholeOrb240Test(benchmark::State& state) {
  g_spareAt = 0;
  chk::testing::WholeTest(state, "chk_brd", "bench/stations/orb240.json", 2000, 4, &Operator, 7);
  bench::EndProbeWalk();
}
BENCHMARK(BM_WholeOrb240Test)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeOrb238Test(benchmark::State& state) {
  g_spareAt = 0;
  chk::testing::WholeTest(state, "chk_brd", "bench/stations/orb238.json", 2000, 4, &Operator, 1);
  bench::EndProbeWalk();
}
BENCHMARK(BM_WholeOrb238Test)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
