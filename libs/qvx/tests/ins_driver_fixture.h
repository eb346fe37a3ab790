// Runs of the interpreter against a bench built for the test, through the driver
// libraries of the build, which the interpreter finds by name as in an installation.
#pragma once

#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "testing/boxes.h"
#include "testing/home.h"

class InsDriverTest : public krt::testing::HomeTest {
 protected:
  void UseBench(const std::string& json) {
    const char* build = std::getenv("KRT32_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    setenv("KRT32_LIBRARY_PATH", (std::string(build) + "/bin").c_str(), 1);
    bench::UseBenchJson(json);
  }
  void TearDown() override {
    bench::Bench::Install(nullptr);
    HomeTest::TearDown();
  }
  bench::Bench& B() { return *bench::Bench::Current(); }

  // Writes a file under C:\INS and returns its Windows path.
  std::string Write(const std::string& name, const std::string& bytes) {
    krt::testing::WriteHostFile(home() + "/drive_c/ins/" + name, bytes);
    return "C:\\INS\\" + name;
  }
};
