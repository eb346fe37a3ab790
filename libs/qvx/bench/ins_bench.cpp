// Syntax check of a 100,000-line INS file against a plain split of the same file into
// lines with the host's getline, measured in one run; the counter "vs_getline" is the ratio
// of the two times (goal: at most 13, a check in 50 ms where getline splits the file's
// 3.5 MB in about 4 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_goal.h"
#include "ins_interpreter.h"
#include "win32/path.h"

namespace {

std::string HostFile() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/ins_bench.ins";
}

std::string MakeFile() {
  static const char* const kLines[] = {
      "M8DEVICE 0 TIMEOUT=20 RESET QV8OS.BIN",
      "M8INST PROG.EXE 1 10 3 1000 80000000",
      "M8PAR 10 0 1 2 3 4 5 6 7 8",
      "m8proc 10 2",
      "M8FUNC 10 3 1 2 3 4",
      "M8CMD 12 DD 01 00 05 00 AA",
      "; a comment line",
      "ORBCONNECTCPU BOARD=0 SLOT=1 LAYER=0",
      "ORBINST FILE=\"PROG.BIN\" NO=1 TASK=2 TASKTYPE=ORB_II_TASK IRQ=5 DATASIZE=1000 AUTOINIT",
      "ORBFUNC TASK=1 FUNC=2 PARA=1 2 3 4 5 6 7 8",
  };
  const std::string path = HostFile();
  FILE* f = std::fopen(path.c_str(), "wb");
  for (int i = 0; i < 100000; ++i) std::fprintf(f, "%s\r\n", kLines[i % 10]);
  std::fclose(f);
  return w32::HostToWindows(path);
}

// The peer: the file's lines, each read with the host's getline.
size_t SplitLines(const std::string& hostPath) {
  FILE* f = fdopen(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC), "r");
  if (!f) return 0;
  char* line = nullptr;
  size_t capacity = 0, lines = 0;
  while (getline(&line, &capacity, f) > 0) ++lines;
  std::free(line);
  std::fclose(f);
  return lines;
}

void BM_SyntaxCheck100000Lines(benchmark::State& state) {
  const std::string path = MakeFile();
  benchgoal::PeerTimer timer(state);
  for (auto _ : state) {
    timer.Ours([&] {
      CInsInterpreter ins(0);
      if (ins.RunFile(path.c_str()) != 0) state.SkipWithError("syntax check failed");
    });
    timer.Peer([&] {
      if (SplitLines(HostFile()) != 100000) state.SkipWithError("getline missed lines");
    });
  }
  timer.Report("vs_getline", 13);
}
BENCHMARK(BM_SyntaxCheck100000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
