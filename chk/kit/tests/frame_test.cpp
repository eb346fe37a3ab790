// The procedure frame's set-up steps that the digital module tests leave out (the module's
// port base, the driver time-out, the statistics buffer) and its ground-pin check, through
// the fixture plug-in's framed procedure (type 37) on benches built in the test.
#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chk/contract.h"
#include "orbw32.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "win32/format.h"
#include "win32/module.h"

namespace {

using krt::testing::BuildDir;

std::vector<std::string>* g_texts = nullptr;

int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  g_texts->push_back(w32::FormatVa(format, ap));
  va_end(ap);
  return 1;
}

class FrameTest : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    setenv("KRT32_LIBRARY_PATH", (BuildDir() + "/bin:" + BuildDir() + "/tests/fixtures").c_str(), 1);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(home());
    g_texts = &texts_;
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    bench::Bench::Install(nullptr);
    g_texts = nullptr;
  }

  // The fixture's framed procedure on a module of type 37 whose pins the adapter's
  // `loads` ground; returns the result.
  DWORD Run(const std::string& loads, const std::string& tst, std::vector<bench::Fault> faults = {}) {
    texts_.clear();
    krt::testing::WriteHostFile(home() + "/fixture.tst", tst);
    bench::UseBenchJson(R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
        {"slot": 3, "kind": "ORB-P11"},
        {"slot": 4, "kind": "T-X01", "adapter": {"loads": [)" + loads + R"(]}},
        {"slot": 4, "layer": 1, "type": 37}]}]})");
    for (const bench::Fault& f : faults) bench::Bench::Current()->Inject(f);
    TestParams p{};
    p.adapterSlot = 4;
    p.output = &Output;
    EXPECT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &p.cpuHandle) & 0xFFFF, 0u);
    auto fn = reinterpret_cast<int (*)(TestParams*)>(GetProcAddress(LoadLibraryA("chk_fixture"), "TestFunction"));
    EXPECT_NE(fn, nullptr);
    if (fn) fn(&p);
    orb_exit_cpu(&p.cpuHandle);
    return p.result;
  }
  bool Has(const std::string& prefix) const {
    for (const auto& t : texts_)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::string All() const {
    std::string all;
    for (const auto& t : texts_) all += t;
    return all;
  }

  std::vector<std::string> texts_;
  std::filesystem::path previous_;
};

const char kBothGrounded[] = R"({"a": "A2", "b": "GND", "ohms": 0.05}, {"a": "A4", "b": "GND", "ohms": 0.05})";

TEST_F(FrameTest, SetUpStepsAndGroundPins) {
  EXPECT_EQ(Run(kBothGrounded, "Leak = 1\n"), 0u) << All();
  EXPECT_TRUE(Has("FIXTURE MDD: version "));
  // The module's window base at port 66 and the 65,536 code counters.
  EXPECT_TRUE(Has("port base 4500, 65536 counters, offset ")) << All();
  EXPECT_TRUE(Has("test completed, no errors found\n"));

  EXPECT_EQ(Run(R"({"a": "A2", "b": "GND", "ohms": 0.05})", "Leak = 1\n"), 21u);
  EXPECT_TRUE(Has("A4 does not seem to have connection to GND\n")) << All();
  EXPECT_FALSE(Has("A2 does not"));

  // Leak missing: 0 mA, so a pin that draws nothing passes too.
  EXPECT_EQ(Run(R"({"a": "A2", "b": "GND", "ohms": 0.05})", "Other = 5\n"), 0u) << All();
}

TEST_F(FrameTest, TimeoutAndPortFailures) {
  // The time-out refused: reported, the test runs on and ends with result 2.
  EXPECT_EQ(Run(kBothGrounded, "Leak = 1\n", {{"orb_set_timeout", 0xA4E0, 1}}), 2u) << All();
  EXPECT_TRUE(Has("orb_set_timeout(0,50): "));
  EXPECT_TRUE(Has("test completed, no errors found\n"));
  // The port base unreadable: result 6 before the self-test.
  EXPECT_EQ(Run(kBothGrounded, "Leak = 1\n", {{"orb_read_port", 0xA4E0, 1}}), 6u);
  EXPECT_TRUE(Has("orb_read_port(): ")) << All();
  EXPECT_FALSE(Has("T-X01 selftest:"));
}

}  // namespace
