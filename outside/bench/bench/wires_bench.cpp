// What the bench's wires cost against the time on the line: 100,000 serial characters at
// 115200 baud (8.68 s on the line) and 100,000 CAN frames of 8 bytes at 1 Mbit/s (about
// 120 bits each with their stuff bits: about 12 s) between two ports of a bench, sent in
// bursts as a controller's FIFO sends them and read on the other side one by one. Goal: the
// wall time of each under a hundredth of its time on the line (87 ms and about 120 ms),
// stated as each benchmark's goal_ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench_goal.h"
#include "bench/wires.h"

namespace {

// A module of two serial channels and one of two CAN nodes, for these runs only.
void DeclarePorts(const bench::Board&, const bench::Module* m, std::vector<bench::PortSpec>& out) {
  if (!m) return;
  if (m->type == 900) {
    out.push_back({"A", bench::PortKind::Serial, {}, 64});
    out.push_back({"B", bench::PortKind::Serial, {}, 64});
  } else if (m->type == 901) {
    out.push_back({"CAN0", bench::PortKind::Can, {}, 64});
    out.push_back({"CAN1", bench::PortKind::Can, {}, 64});
  }
}

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 1, "type": 900, "serial": {"A": "crossed"}},
  {"slot": 2, "type": 901, "can": {"CAN0": "a", "CAN1": "a"}}]}]})";

uint64_t g_nowMs = 0;

void Start() {
  std::string dir = (std::filesystem::temp_directory_path() / ("wires_bench." + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("KRT32_HOME", dir.c_str(), 1);
  bench::AddPortModel(DeclarePorts);
  bench::UseBenchJson(kBench);
  g_nowMs = 1000;
  bench::SetClockSource([] { return g_nowMs; });
}

void BM_HundredThousandSerialCharactersAt115200(benchmark::State& state) {
  Start();
  bench::SerialSettings s;
  s.baud = 115200;
  bench::SetSerialSettings("0/1:0/A", s);
  bench::SetSerialSettings("0/1:0/B", s);
  std::vector<uint8_t> burst(16);
  for (auto _ : state) {
    size_t received = 0;
    uint64_t done = 0;
    for (int sent = 0; sent < 100000; sent += 16) {
      for (size_t i = 0; i < burst.size(); ++i) burst[i] = uint8_t(sent + int(i));
      bench::SerialSend("0/1:0/A", burst.data(), burst.size(), &done);
      g_nowMs = done / 1000000 + 1;
      received += bench::SerialReceive("0/1:0/B").size();
    }
    if (received != 100000) state.SkipWithError("characters were lost");
  }
  benchgoal::GoalMs(state, 100000.0 * double(bench::SerialCharNs(s)) / 1e6 / 100);
  bench::SetClockSource(nullptr);
  bench::Bench::Install(nullptr);
}
BENCHMARK(BM_HundredThousandSerialCharactersAt115200)->Unit(benchmark::kMillisecond);

void BM_HundredThousandCanFramesAt1Mbit(benchmark::State& state) {
  Start();
  bench::CanInit("0/2:0/CAN0", 1000000);
  bench::CanInit("0/2:0/CAN1", 1000000);
  bench::CanFrame f;
  f.length = 8;
  auto frame = [&](int n) {
    f.id = uint32_t(n) & 0x7FF;
    f.data[0] = uint8_t(n);
  };
  uint64_t lineBits = 0;  // of the frames a run sends
  for (int n = 0; n < 100000; ++n) {
    frame(n);
    lineBits += bench::CanFrameBits(f);
  }
  for (auto _ : state) {
    size_t received = 0;
    uint64_t done = 0;
    for (int sent = 0; sent < 100000; ++sent) {
      frame(sent);
      bench::CanSend("0/2:0/CAN0", f, &done);
      if (sent % 16 == 15) {
        g_nowMs = done / 1000000 + 1;
        while (bench::CanReceive("0/2:0/CAN1")) ++received;
      }
    }
    g_nowMs = done / 1000000 + 1;
    while (bench::CanReceive("0/2:0/CAN1")) ++received;
    if (received != 100000) state.SkipWithError("frames were lost");
  }
  benchgoal::GoalMs(state, double(lineBits) / 1e3 / 100);  // bits at 1 Mbit/s are microseconds
  bench::SetClockSource(nullptr);
  bench::Bench::Install(nullptr);
}
BENCHMARK(BM_HundredThousandCanFramesAt1Mbit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
