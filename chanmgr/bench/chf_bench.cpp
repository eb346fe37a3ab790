// Writing and reading a configuration of 10,000 channels on 4 modules of 2 boards.
#include <benchmark/benchmark.h>

#include <string>

#include "chf_file.h"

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
}
BENCHMARK(BM_Write10000Channels)->Unit(benchmark::kMillisecond);

void BM_Read10000Channels(benchmark::State& state) {
  CChmModel source;
  Fill(source);
  const std::string text = ChfFormat(source, "2026-01-01, 00:00");
  for (auto _ : state) {
    CChmModel m;
    ChfContents contents;
    CString error;
    if (!ChfParse(text, m, contents, error)) state.SkipWithError("parse failed");
    ChfApply(m, contents);
    benchmark::DoNotOptimize(m.m_channels.GetSize());
  }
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
}
BENCHMARK(BM_Parse10000Channels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
