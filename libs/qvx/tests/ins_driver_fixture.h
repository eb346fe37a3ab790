// Runs of the interpreter against a bench built for the test, through the driver
// libraries of the build, which the interpreter finds by name as in an installation.
#pragma once

#include <string>

#include "bench/bench_test.h"
#include "testing/boxes.h"

class InsDriverTest : public bench::BenchTest {
 protected:
  // Writes a file under C:\INS and returns its Windows path.
  std::string Write(const std::string& name, const std::string& bytes) {
    krt::testing::WriteHostFile(home() + "/drive_c/ins/" + name, bytes);
    return "C:\\INS\\" + name;
  }
};
