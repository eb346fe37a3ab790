// The cost of reading a value when the registry file has not changed: a stat of the
// file and a lookup in the cached tree.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "win32/registry.h"
#include "win32/error.h"

namespace {

void BM_CachedQueryValueEx(benchmark::State& state) {
  char tmpl[] = "/tmp/krt32-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  setenv("KRT32_HOME", tmpl, 1);
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  for (int i = 0; i < 50; ++i) {
    std::string name = "value" + std::to_string(i);
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("some text"), 10);
  }
  char buf[64];
  for (auto _ : state) {
    DWORD type = 0, size = sizeof buf;
    LONG rc = RegQueryValueExA(key, "value25", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    benchmark::DoNotOptimize(rc);
  }
  RegCloseKey(key);
  std::string dir = tmpl;
  for (const char* f : {"/user.reg", "/user.reg.lock", "/user.reg.tmp"}) unlink((dir + f).c_str());
  rmdir(tmpl);
}
BENCHMARK(BM_CachedQueryValueEx);

}  // namespace

BENCHMARK_MAIN();
