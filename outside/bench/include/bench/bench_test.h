// Tests on a bench built for them, with the build's libraries found by name as in an
// installation. Header only: for test programs, which link gtest and the test helpers.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "testing/home.h"
#include "win32/module.h"

namespace bench {

class BenchTest : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_FALSE(krt::testing::BuildDir().empty());
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/bin").c_str(), 1);
  }
  // The bench is forgotten, so that the next test builds its own.
  void TearDown() override {
    Bench::Install(nullptr);
    HomeTest::TearDown();
  }

  static void UseBench(const std::string& json) { UseBenchJson(json); }
  static Bench& B() { return *Bench::Current(); }

  // Starts ORBW32, as the host does before any of its users runs.
  static void StartOrbw32() {
    auto init = reinterpret_cast<DWORD (*)(DWORD)>(GetProcAddress(LoadLibraryA("orbw32.dll"), "orb_init_lib"));
    ASSERT_NE(init, nullptr) << w32::LastLoadErrorText();
    ASSERT_EQ(init(0), 0u);
  }
};

}  // namespace bench
