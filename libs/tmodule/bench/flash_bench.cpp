// Installing a 1 MiB INS installation into a CPU module's 4 MiB flash of 64 KiB sectors,
// each installation over the one before: eight flash files of 128 KiB and three module
// drivers from the shipped driver folder. And the work up to the layout alone: a flash too
// small for the installation refuses it after the syntax check and the dry run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "flash_installer.h"
#include "orbw32.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_("orbw32.dll", #name)
ORB_PROC(orb_init_lib);
ORB_PROC(orb_connect_cpu);
#undef ORB_PROC

void WriteHostBytes(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

std::string Folder() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/flash_bench_" + std::to_string(getpid());
}

// The INS file and its files; its Windows path.
std::string MakeInstallation() {
  const std::string folder = Folder();
  mkdir(folder.c_str(), 0755);
  std::string ins =
      "ORBLOADMDD SLOT=1 LAYER=0 PROGNO=8015\r\n"
      "ORBLOADMDD SLOT=2 LAYER=0 PROGNO=8028\r\n"
      "ORBLOADMDD SLOT=5 LAYER=0 PROGNO=8014\r\n";
  std::string data(128 * 1024, '\0');
  for (int i = 0; i < 8; ++i) {
    for (size_t j = 0; j < data.size(); ++j) data[j] = char(j * 31 + i);
    std::string name = "DATA" + std::to_string(i) + ".FLS";
    WriteHostBytes(folder + "/" + name, data);
    ins += "ORBFLASHFILE FILE=\"" + name + "\"\r\n";
  }
  WriteHostBytes(folder + "/tloader.bin", std::string("KRTLOADR2C") + std::string(1001, 'L'));
  WriteHostBytes(folder + "/big.ins", ins);
  return w32::HostToWindows(folder + "/big.ins");
}

DWORD UseFlash(DWORD size) {
  bench::UseBenchJson(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 1, "kind": "T-A06/R", "variant": 2}, {"slot": 2, "kind": "T-D02"}, {"slot": 5, "kind": "T-A07"},
      {"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom", "flash": {"size": )" +
                      std::to_string(size) + R"(, "sectorSize": 65536}}}]}]})");
  orb_init_lib_(0);
  DWORD cpu = 0;
  orb_connect_cpu_(0, 3, 0, nullptr, &cpu);
  return cpu;
}

void BM_InstallOneMebibyte(benchmark::State& state) {
  const std::string ins = MakeInstallation();
  const DWORD cpu = UseFlash(4 * 1024 * 1024);
  for (auto _ : state)
    if (a_instoflash(ins.c_str(), cpu, 0, 3, 0, 3, 2, nullptr) != 0) state.SkipWithError("installation failed");
}
BENCHMARK(BM_InstallOneMebibyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpToTheLayout(benchmark::State& state) {
  const std::string ins = MakeInstallation();
  const DWORD cpu = UseFlash(1024 * 1024);
  for (auto _ : state)
    if (a_instoflash(ins.c_str(), cpu, 0, 3, 0, 3, 2, nullptr) != FLASH_REFUSED) state.SkipWithError("not refused");
}
BENCHMARK(BM_UpToTheLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The build's libraries lie in bin beside this program's folder.
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0 && !std::getenv("KRT32_LIBRARY_PATH")) {
    std::string dir(self, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    setenv("KRT32_LIBRARY_PATH", (dir + "/../bin").c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
