// ZipFile on a support report of about 200 KB against `zip -6` of the same file, measured
// in one run; the counter "vs_zip" is the ratio of the two times (goal: at most 1.2).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_goal.h"
#include "win32/path.h"
#include "zip32.h"

namespace {

// The size is tested before each entry is added, so the text ends with a whole entry, at or just
// past 200000 bytes. Numbers are not padded: entry 123 names mtd03 and Value123 and ends in
// dword:000026, as 123 % 97 is 26.
std::string Report() {
  std::string r;
  for (int i = 0; r.size() < 200000; ++i)
    r += "Z:\\opt\\krt32\\bin\\mtd0" + std::to_string(i % 10) + ".sys [Date: 2026-12-17] [Version: 00030051 00000005] "
         "[QUORVA Version: 3.Q.005]\r\n\"Value" + std::to_string(i) + "\"=dword:0000" + std::to_string(i % 97) + "\r\n";
  return r;
}

void BM_ZipFileAgainstZip(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("zip32_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before either side reads it.
  std::ofstream(dir + "/report.txt", std::ios::binary) << Report();
  const std::string report = w32::HostToWindows(dir + "/report.txt");
  const std::string archive = w32::HostToWindows(dir + "/report.zip");
  const bool haveZip = std::system("command -v zip >/dev/null 2>&1") == 0;
  // zip would update an archive that is already there, so the old one is removed first; the peer's
  // time thus includes the shell, rm and starting zip.
  const std::string zipCommand = "cd '" + dir + "' && rm -f cli.zip && zip -q -6 cli.zip report.txt";
  benchgoal::PeerTimer timer(state);
  for (auto _ : state) {
    timer.Ours([&] {
      if (ZipFile(archive.c_str(), report.c_str(), ZIP32_REPLACE_DEFLATED) != 0) state.SkipWithError("ZipFile failed");
    });
    if (haveZip)
      timer.Peer([&] {
        if (std::system(zipCommand.c_str()) != 0) state.SkipWithError("zip failed");
      });
  }
  if (haveZip) timer.Report("vs_zip", 1.2);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ZipFileAgainstZip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
