// The tree of a carrier with all 15 slots and 16 layers filled, built as a start builds it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench.h"
#include "bench_home.h"
#include "krt32_app.h"
#include "main_frame.h"

namespace {

// Times how long the main frame takes to build its module tree for a fully populated board. The
// bench JSON written here has to be in place before the application starts, because the start
// scans the boards. Home folder, start and shutdown lie outside the timed loop.
std::string FullCarrier() {
  static const char* const kKinds[] = {"T-A05", "T-A06", "T-A07", "T-D02", "T-C01", "T-S03", "T-M01", "T-X01"};
  std::string json = R"({"boards": [{"board": 0, "kind": "ORB-1536", "modules": [)";
  for (int slot = 1; slot <= 15; ++slot)
    for (int layer = 0; layer < 16; ++layer) {
      if (slot > 1 || layer > 0) json += ",";
      json += "{\"slot\": " + std::to_string(slot) + ", \"layer\": " + std::to_string(layer) + ", \"kind\": \"" +
              kKinds[(slot + layer) % 8] + "\", \"variant\": " + std::to_string(layer % 3) + "}";
    }
  return json + "]}]}";
}

void BM_BuildFullCarrierTree(benchmark::State& state) {
  if (!benchhome::UseFreshHome("krt32_tree_bench")) {
    state.SkipWithError("no home folder");
    return;
  }
  bench::UseBenchJson(FullCarrier());
  CKrt32App app;
  char commandLine[] = "";
  if (!AfxWinInit(GetModuleHandleA(nullptr), nullptr, commandLine, SW_HIDE) || !app.InitInstance() || !MainFrame()) {
    state.SkipWithError("KRT32 did not start");
    return;
  }
  CMainFrame& frame = *MainFrame();
  frame.currentBoard = 0;
  for (auto _ : state) frame.BuildTarbusTree(3, 16);
  // Fifteen slots and 15 * 16 = 240 modules, with 4 + 1 further nodes, make 260. The count is
  // taken after the last pass, so a build that added to the old tree instead of replacing it would
  // fail here.
  if (frame.treeNodes.GetSize() != 4 + 15 + 240 + 1) state.SkipWithError("the tree is not whole");
  frame.DestroyWindow();
  app.ExitInstance();
}
BENCHMARK(BM_BuildFullCarrierTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
