// The tree of a carrier with all 15 slots and 16 layers filled, built as a start builds it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "krt32_app.h"
#include "main_frame.h"

namespace {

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
  char home[] = "/tmp/krt32_tree_bench_XXXXXX";
  if (!mkdtemp(home)) {
    state.SkipWithError("no home folder");
    return;
  }
  setenv("KRT32_HOME", home, 1);
  setenv("KRT32_HEADLESS", "1", 1);
  // The outside libraries lie in the installation's bin folder, beside this one.
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder(self, n > 0 ? size_t(n) : 0);
  folder = folder.substr(0, folder.rfind('/'));
  setenv("KRT32_LIBRARY_PATH", (folder + "/../bin").c_str(), 1);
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
  if (frame.treeNodes.GetSize() != 4 + 15 + 240 + 1) state.SkipWithError("the tree is not whole");
  frame.DestroyWindow();
  app.ExitInstance();
}
BENCHMARK(BM_BuildFullCarrierTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
