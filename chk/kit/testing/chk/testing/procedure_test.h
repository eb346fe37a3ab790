// The fixture of the procedures' tests: a run of a test plug-in's TestFunction as the test
// host makes it, in the test's process, on the virtual clock, with the plug-ins of the
// build, a tst folder of the test's own as the current folder, and a bench built in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench.h"
#include "chk/contract.h"
#include "orbw32.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "win32/module.h"

namespace chk::testing {

class ProcedureTest : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/bin").c_str(), 1);
    previous_ = std::filesystem::current_path();
    tst_ = std::filesystem::path(home()) / "tst";
    std::filesystem::create_directories(tst_);
    std::filesystem::current_path(tst_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    bench::Bench::Install(nullptr);
  }

  // The installation's tolerance file `name` in the run's tst folder.
  void InstallTst(const std::string& name) {
    std::filesystem::copy_file(krt::testing::BuildDir() + "/tst/" + name, tst_ / name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // One TestFunction call of `plugin` with `p` (its other fields filled by the caller),
  // connected to the CPU module at cpuSlot:cpuLayer (3:0) of board 0 as the host connects.
  // Returns what the call returned, -1 when the plug-in did not load.
  static int CallTestFunction(const char* plugin, TestParams& p, WORD cpuSlot = 3, WORD cpuLayer = 0) {
    p.cpuSlot = cpuSlot;
    p.cpuLayer = cpuLayer;
    EXPECT_EQ(orb_connect_cpu(0, cpuSlot, cpuLayer, nullptr, &p.cpuHandle) & 0xFFFF, 0u);
    HMODULE module = LoadLibraryA(plugin);
    EXPECT_NE(module, nullptr) << w32::LastLoadErrorText();
    auto fn = module ? reinterpret_cast<int (*)(TestParams*)>(GetProcAddress(module, "TestFunction")) : nullptr;
    int returned = fn ? fn(&p) : -1;
    orb_exit_cpu(&p.cpuHandle);
    return returned;
  }

  std::filesystem::path previous_, tst_;
};

}  // namespace chk::testing
