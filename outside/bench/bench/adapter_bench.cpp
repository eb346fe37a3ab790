// What a test procedure's sweep costs: DAC writes on the test adapter, each followed by an
// ADC reading through the solver of its nets, through ORBW32 as a test plug-in makes them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "orbw32.h"

namespace {

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-X01", "version": "C1"},
  {"slot": 4, "layer": 1, "kind": "T-A01/F", "variant": 1}]}]})";

// A home of its own, so that the state starts fresh.
void FreshHome() {
  std::string dir = (std::filesystem::temp_directory_path() / ("adapter_bench." + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("KRT32_HOME", dir.c_str(), 1);
}

DWORD Open(DWORD device, std::vector<WORD> words) {
  DWORD h = 0;
  orb_open_channel(device, 20, words.data(), nullptr, nullptr, &h);
  return h;
}

// 10,000 points of a sweep: pin A1 routed to DAC1, one DAC write and one reading of the
// voltage across DAC1's sense resistor (the solver) per point.
void BM_TenThousandDacWritesAndAdcReadings(benchmark::State& state) {
  FreshHome();
  bench::UseBenchJson(kBench);
  DWORD cpu = 0, device = 0;
  if (orb_init_lib(0) || orb_connect_cpu(0, 3, 0, nullptr, &cpu) || orb_load_mdd(cpu, 4, 0, 0, 0x8080, nullptr, &device)) {
    state.SkipWithError("the adapter's driver did not load");
    return;
  }
  DWORD matrix = Open(device, {258, 0, 511, 0, 4, 4, 0, 0, 0, 0});
  DWORD dac = Open(device, {515, 0, 1, 0, 4, 1, 102, 0, 0, 0});
  DWORD adc = Open(device, {514, 0, 0, 0, 1, 0, 102, 9, 0, 300});
  WORD relays[2] = {96, 349};  // A1 to DAC1 through the K link
  DWORD bytes = sizeof relays;
  orb_write_channel_block(matrix, &bytes, relays);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      int32_t v[2] = {(i % 2000 - 1000) * 10000, 0};
      DWORD n = 8;
      INT32 reading = 0;
      if (orb_write_channel_block(dac, &n, v) || orb_read_channel_long(adc, &reading)) {
        state.SkipWithError("a channel call failed");
        break;
      }
      benchmark::DoNotOptimize(reading);
    }
  }
  orb_exit_lib();
  bench::Bench::Install(nullptr);
}
BENCHMARK(BM_TenThousandDacWritesAndAdcReadings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
