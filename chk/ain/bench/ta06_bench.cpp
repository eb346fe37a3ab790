// Whole tests of the T-A06 as the test host runs them with the shipped ta06.tst, each on a
// bench of its own on the virtual clock: a T-A06/R (the slow statistics: 12,000 samples of
// 125 ms) and the station's T-A06/C (pin checks, the frequency check, 404 sweep points,
// 12,000 noise samples), and the station's T-A06/I and T-A06/T with the process calibrator
// on COM3 (their uncalibrated channels calibrated on demand, the operator's wiring done as
// the prompts ask). The last prompt is confirmed. Goal: each under 1 s.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/calibrator.h"
#include "bench/pins.h"
#include "chk/testing/whole_test_bench.h"

namespace {

int ConfirmPrompts(const std::string& text) { return text.rfind("##c", 0) == 0 ? 1 : 0; }

// A carrier with a CPU module at 3:0, a T-X01 at 4:0 and a T-A06 of `variant` above it.
std::string ModuleBench(int variant) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("ta06_bench_" + std::to_string(variant) + "." + std::to_string(getpid()) + ".json");
  std::ofstream(file) << R"({"boards": [{"board": 0, "kind": "ORB-240", "version": "B2", "serial": 240001, "modules": [
      {"slot": 3, "layer": 0, "kind": "ORB-P11"}, {"slot": 4, "layer": 0, "kind": "T-X01"},
      {"slot": 4, "layer": 1, "kind": "T-A06", "variant": )"
                      << variant << R"(, "version": "C2"}]}]})";
  return file.string();
}

void BM_WholeTA06RTest(benchmark::State& state) {
  const std::string file = ModuleBench(2);
  chk::testing::WholeTest(state, "chk_ain", file, 1000, 4, &ConfirmPrompts);
  std::filesystem::remove(file);
}
BENCHMARK(BM_WholeTA06RTest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeTA06CTest(benchmark::State& state) {
  chk::testing::WholeTest(state, "chk_ain", "bench/stations/t-a06.json", 1000, 6, &ConfirmPrompts);
}
BENCHMARK(BM_WholeTA06CTest)->Unit(benchmark::kMillisecond)->Iterations(1);

// The operator at the station's adapter `g_slot`:0: wires, resistors, the PT100 and the
// calibrator's pairs where the prompts ask for them; the resistor's nominal value entered.
WORD g_slot = 4;
void Between(std::vector<bench::PinLoad>& w, int a, int b, double ohms) {
  const std::string pa = "A" + std::to_string(a), pb = "A" + std::to_string(b);
  std::erase_if(w, [&](const bench::PinLoad& l) { return l.a == pa && l.b == pb; });
  w.push_back({pa, pb, ohms, {}, {}});
}
void Wire(const std::function<void(std::vector<bench::PinLoad>&)>& change) {
  std::string error;
  bench::ChangeWiring(0, g_slot, 0, change, &error);
}
int Operator(const std::string& t) {
  std::string error;
  int a = 0, b = 0, c = 0, d = 0;
  if (t.rfind("##oConnect A4-A6", 0) == 0) {
    Wire([](std::vector<bench::PinLoad>& w) {
      for (int ch = 0; ch < 4; ++ch) Between(w, 10 * ch + 4, 10 * ch + 6, 0);
    });
  } else if (std::sscanf(t.c_str(), "##oConnect mA+ (Fluke) to A%d and mA- (Fluke) to A%d", &a, &b) == 2) {
    bench::PlaceCalibrator(0, g_slot, 0, bench::CalibratorPair::kMilliamps, a, b, &error);
  } else if (std::sscanf(t.c_str(), "##iSchliessen sie einen Widerstand (ca. %d Ohm) an A%d gegen A%d", &c, &a, &b) == 3) {
    Wire([&](std::vector<bench::PinLoad>& w) { Between(w, a, b, c); });
    return c;
  } else if (std::sscanf(t.c_str(), "##cVerbinden Sie Buchse V (Fluke 725) mit A%d und Buchse COM (Fluke 725) mit A%d. "
                                    "Schliessen Sie einen PT100 zwischen A%d und A%d",
                         &a, &b, &c, &d) == 4) {
    Wire([&](std::vector<bench::PinLoad>& w) { Between(w, c, d, bench::Pt100Ohms(bench::RoomCelsius())); });
    bench::PlaceCalibrator(0, g_slot, 0, bench::CalibratorPair::kVolts, a, b, &error);
  } else if (t.rfind("##cEntfernen Sie alle", 0) == 0) {
    Wire([](std::vector<bench::PinLoad>& w) { w.clear(); });
    int removed = 0;
    bench::UnplaceCalibrator(0, g_slot, 0, 0, 0, &removed, &error);
  }
  return t.rfind("##c", 0) == 0 ? 1 : 0;
}
// The calibrator's library is found beside the host's programs, as in an installation.
void CalibratorOnCom3(TestParams& p) {
  p.calibratorPort = 3;
  setenv("KRT32_LIBRARY_PATH", (chk::testing::InstallationBase() / "bin").c_str(), 1);
}

void BM_WholeTA06ITest(benchmark::State& state) {
  g_slot = 4;
  chk::testing::WholeTest(state, "chk_ain", "bench/stations/t-a06.json", 1000, 4, &Operator, 3, 0, &CalibratorOnCom3);
}
BENCHMARK(BM_WholeTA06ITest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeTA06TTest(benchmark::State& state) {
  g_slot = 5;
  chk::testing::WholeTest(state, "chk_ain", "bench/stations/t-a06.json", 1000, 5, &Operator, 3, 0, &CalibratorOnCom3);
}
BENCHMARK(BM_WholeTA06TTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
