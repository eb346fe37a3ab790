// What ORBW32's tests on a bench of their own share: a fresh home with the test's bench
// file, the library started and connected to the CPU module at slot 3 of board 0.
#pragma once

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/home.h"

class OrbBenchTest : public krt::testing::HomeTest {
 protected:
  explicit OrbBenchTest(const char* benchJson) : benchJson_(benchJson) {}
  void SetUp() override {
    HomeTest::SetUp();
    bench::UseBenchJson(benchJson_);
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
  }
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
  }
  DWORD cpu_ = 0;

 private:
  const char* benchJson_;
};
