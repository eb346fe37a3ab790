// The T-A07's converter on a test adapter, on the virtual clock: a channel opened in sample
// mode 8 answers 43232 (no new value yet) until a conversion period (oversampling x 1 ms,
// at least 1 ms) has passed since its open or its last value; sample mode 4 delivers on
// every read.
#include <gtest/gtest.h>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/clock.h"

namespace {

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-X01"},
  {"slot": 4, "layer": 1, "kind": "T-A07", "variant": 5}]}]})";

constexpr DWORD kNotReady = 43232;

class PacedInputs : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 4, 1, 0, 0x8014, nullptr, &driver_), 0u);
  }
  void TearDown() override {
    orb_exit_cpu(&cpu_);
    bench::Bench::Install(nullptr);
  }
  // Channel 0 in the 38-byte record with a sample mode and an oversampling.
  DWORD Open(DWORD mode, WORD oversampling) {
    WORD record[19] = {1, 0x0202, 0, 0, 2, 0, 0, 0, static_cast<WORD>(mode), 0};
    record[18] = oversampling;
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(driver_, sizeof record, record, nullptr, nullptr, &h), 0u);
    return h;
  }
  DWORD Read(DWORD h) {
    INT32 v = 0;
    DWORD code = orb_read_channel_long(h, &v);
    orb_clear_error();
    return code & 0xFFFF;
  }
  DWORD cpu_ = 0, driver_ = 0;
};

TEST_F(PacedInputs, SampleModeEightWaitsForItsConversion) {
  const struct {
    WORD oversampling;
    int64_t periodMs;
  } cases[] = {{16, 16}, {1, 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oversampling);
    DWORD h = Open(8, c.oversampling);
    EXPECT_EQ(Read(h), kNotReady) << "at its open";
    if (c.periodMs > 1) {
      clock_.Advance(c.periodMs - 1);
      EXPECT_EQ(Read(h), kNotReady) << "a millisecond before its period";
    }
    clock_.Advance(c.periodMs > 1 ? 1 : c.periodMs);
    EXPECT_EQ(Read(h), 0u);
    EXPECT_EQ(Read(h), kNotReady) << "right after its value";
    clock_.Advance(c.periodMs);
    EXPECT_EQ(Read(h), 0u);
    orb_close_channel(&h);
  }
  DWORD every = Open(4, 60);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(every), 0u) << i;
  orb_close_channel(&every);
  // The code has a text of its own, as the procedures print it.
  char text[100] = {};
  WORD length = sizeof text;
  orb_get_error_message(kNotReady, &length, text);
  EXPECT_STREQ(text, "No new value yet: the conversion in progress has not ended.");
}

}  // namespace
