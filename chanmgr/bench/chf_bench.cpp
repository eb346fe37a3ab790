// Writing and reading a configuration of 10,000 channels on 4 modules of 2 boards. The
// read of the file, as chm_init_config reads it, is measured against reading the same
// bytes with the host's read in one run; the counter "vs_bytes" is the ratio of the two
// times (goal: at most 70, a read in 40 ms where the file's 3.8 MB are read in about
// 0.6 ms). Goals of the others: the text written in under 10 ms, parsed in under 20 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench_goal.h"
#include "chf_file.h"
#include "win32/path.h"

namespace {

void Fill(CChmModel& m) {
  for (DWORD b = 0; b < 2; ++b) {
    CHM_BOARD_INFO board;
    CChmModel::InitBoardRecord(&board);
    board.id = 0x10000001 + b;
    board.type = kChmBoardType8;
    ChmCopyText(board.name, ("board " + std::to_string(b)).c_str());
    m.m_boards.Add(board);
  }
  for (DWORD s = 0; s < 4; ++s) {
    CHM_MODULE_INFO module;
    CChmModel::InitModuleRecord(&module);
    module.id = 0x20000001 + s;
    module.boardId = 0x10000001 + s % 2;
    module.type = 39;
    module.number = 1 + s / 2;
    ChmCopyText(module.mddName, "V39.MDD");
    m.m_modules.Add(module);
  }
  for (DWORD c = 0; c < 10000; ++c) {
    CHM_CHANNEL_INFO channel;
    CChmModel::InitChannelRecord(&channel);
    channel.id = 0x30000001 + c;
    channel.parentId = 0x20000001 + c % 4;
    channel.type = 0x201;
    ChmCopyText(channel.name, ("channel " + std::to_string(c)).c_str());
    ChmCopyText(channel.description, "an analog input");
    ChmCopyText(channel.cpsText, "(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:0;(8,2)READMODE:1;(a,2)RANGE:66");
    m.AddChannel(channel, 12);
  }
}

void BM_Write10000Channels(benchmark::State& state) {
  CChmModel m;
  Fill(m);
  for (auto _ : state) benchmark::DoNotOptimize(ChfFormat(m, "2026-01-01, 00:00"));
  benchgoal::GoalMs(state, 10);
}
BENCHMARK(BM_Write10000Channels)->Unit(benchmark::kMillisecond);

// The peer: the file's bytes, read whole.
size_t ReadBytes(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  return bytes.size();
}

void BM_Read10000Channels(benchmark::State& state) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string host = std::string(tmp && *tmp ? tmp : "/tmp") + "/chf_bench_" + std::to_string(getpid()) + ".chf";
  const std::string path = w32::HostToWindows(host);
  {
    CChmModel source;
    Fill(source);
    if (ChmWriteConfig(source, path.c_str()) != 0) state.SkipWithError("write failed");
  }
  benchgoal::PeerTimer timer(state);
  for (auto _ : state) {
    timer.Ours([&] {
      CChmModel m;
      if (ChmReadConfig(m, path.c_str()) != 0) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(m.m_channels.GetSize());
    });
    timer.Peer([&] {
      if (ReadBytes(host) == 0) state.SkipWithError("the bytes could not be read");
    });
  }
  timer.Report("vs_bytes", 70);
  unlink(host.c_str());
}
BENCHMARK(BM_Read10000Channels)->Unit(benchmark::kMillisecond);

void BM_Parse10000Channels(benchmark::State& state) {
  CChmModel source;
  Fill(source);
  const std::string text = ChfFormat(source, "2026-01-01, 00:00");
  for (auto _ : state) {
    CChmModel m;
    ChfContents contents;
    CString error;
    benchmark::DoNotOptimize(ChfParse(text, m, contents, error));
  }
  benchgoal::GoalMs(state, 20);
}
BENCHMARK(BM_Parse10000Channels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
