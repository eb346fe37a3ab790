// Modules identified on a bench built for the test, through the orbw32 of the build's bin
// folder, found by name as in an installation.
#pragma once

#include <string>

#include "bench/bench_test.h"

class ModuleBenchTest : public bench::BenchTest {
 protected:
  // The library's users rely on the host having started the driver library.
  void UseBench(const std::string& json) {
    BenchTest::UseBench(json);
    StartOrbw32();
  }
};
