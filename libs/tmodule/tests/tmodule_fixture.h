// Modules identified on a bench built for the test, through the orbw32 of the build's bin
// folder, found by name as in an installation.
#pragma once

#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "testing/home.h"
#include "win32/module.h"

class ModuleBenchTest : public krt::testing::HomeTest {
 protected:
  void UseBench(const std::string& json) {
    const char* build = std::getenv("KRT32_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    setenv("KRT32_LIBRARY_PATH", (std::string(build) + "/bin").c_str(), 1);
    bench::UseBenchJson(json);
    // The host starts the driver library; the library's users rely on that.
    auto init = reinterpret_cast<DWORD (*)(DWORD)>(GetProcAddress(LoadLibraryA("orbw32.dll"), "orb_init_lib"));
    ASSERT_NE(init, nullptr) << w32::LastLoadErrorText();
    ASSERT_EQ(init(0), 0u);
  }
  void TearDown() override {
    bench::Bench::Install(nullptr);
    HomeTest::TearDown();
  }
  bench::Bench& B() { return *bench::Bench::Current(); }
};
