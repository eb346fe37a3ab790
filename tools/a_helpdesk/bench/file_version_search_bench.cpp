// The file-version search over a generated tree of 10,000 files against `find -type f` over
// the same tree, measured in one run; the counter "vs_find" is the ratio of the two times
// (goal: at most 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_version_search.h"
#include "win32/path.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// 10 folders of 10 folders of 100 files, a few of them named like the suite's files.
std::string MakeTree() {
  const std::string root = std::filesystem::temp_directory_path() / ("helpdesk_bench_" + std::to_string(getpid()));
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b) {
      const std::string dir = root + "/folder_" + std::to_string(a) + "/sub_folder_" + std::to_string(b);
      std::filesystem::create_directories(dir);
      for (int f = 0; f < 100; ++f) {
        std::string name = f == 0 ? "orbw32.so" : f == 1 ? "qvxcom.sys" : "data_file_" + std::to_string(f) + ".bin";
        std::ofstream(dir + "/" + name) << "x";
      }
    }
  return root;
}

void BM_SearchAgainstFind(benchmark::State& state) {
  const std::string root = MakeTree();
  const CString folder = w32::HostToWindows(root).c_str();
  const std::string findCommand = "find '" + root + "' -type f > /dev/null";
  double ours = 0, theirs = 0;
  size_t found = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    CFileVersionSearch search;
    for (const char* name : {"orbw32.dll", "qvxcom.sys", "krt32.exe", "quorinfo.dll"}) search.AddName(name);
    search.SearchFolder(folder);
    found = search.Results().size();
    ours += Seconds(t0);
    state.PauseTiming();
    auto t1 = std::chrono::steady_clock::now();
    if (std::system(findCommand.c_str()) != 0) state.SkipWithError("find failed");
    theirs += Seconds(t1);
    state.ResumeTiming();
  }
  if (found != 200) state.SkipWithError("the search missed files");
  state.counters["vs_find"] = ours / theirs;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_SearchAgainstFind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
