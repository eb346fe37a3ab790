// The file-version search over a generated tree of 10,000 files against `find -type f` over
// the same tree, measured in one run; the counter "vs_find" is the ratio of the two times
// (goal: at most 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_goal.h"
#include "file_version_search.h"
#include "win32/path.h"

namespace {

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
  benchgoal::PeerTimer timer(state);
  size_t found = 0;
  for (auto _ : state) {
    timer.Ours([&] {
      CFileVersionSearch search;
      for (const char* name : {"orbw32.dll", "qvxcom.sys", "krt32.exe", "quorinfo.dll"}) search.AddName(name);
      search.SearchFolder(folder);
      found = search.Results().size();
    });
    timer.Peer([&] {
      if (std::system(findCommand.c_str()) != 0) state.SkipWithError("find failed");
    });
  }
  if (found != 200) state.SkipWithError("the search missed files");
  timer.Report("vs_find", 1.5);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_SearchAgainstFind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
