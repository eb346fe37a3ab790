// The T-O05's buffered outputs (driver 0x8132): the control channel starts and stops the
// driver's output, which calls each output's callback with event 3 every 10 ms of the
// virtual clock while it runs, never after its channel closed; a block written to an output
// is its samples, the output following the last. Time is the virtual clock's.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/clock.h"

namespace {

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-O05", "variant": 4, "version": "E1"},
  {"slot": 5, "kind": "T-O05", "variant": 5, "version": "E1", "pins": {"silentBuffers": [1]}}]}]})";

std::atomic<int> g_refills{0};
void CALLBACK Refill(DWORD, void*, DWORD length, void* data) {
  if (length >= 4 && data && static_cast<BYTE*>(data)[0] == 3) ++g_refills;
}

class BufferedOutputs : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    g_refills = 0;
  }
  void TearDown() override {
    orb_exit_cpu(&cpu_);
    bench::Bench::Install(nullptr);
  }
  // The driver at `slot`, its control channel and output 1 (±10 V) with the callback.
  void Open(WORD slot) {
    ASSERT_EQ(orb_load_mdd(cpu_, slot, 0, 0, 0x8132, nullptr, &driver_), 0u);
    WORD control[17] = {0, 1025, 4, 4, 0, 0, 1, 0, 0, 1};
    ASSERT_EQ(orb_open_channel(driver_, sizeof control, control, nullptr, nullptr, &control_), 0u);
    WORD output[17] = {0, 515, 1, 1, 5, 0, 4, 102, 10, 1, 0, 0, 0, 160, 0, 60000, 0};
    ASSERT_EQ(orb_open_channel(driver_, sizeof output, output, &Refill, nullptr, &output_), 0u);
  }
  void Start() {
    DWORD length = 0;
    ASSERT_EQ(orb_write_channel_block(control_, &length, nullptr), 0u);
  }
  DWORD cpu_ = 0, driver_ = 0, control_ = 0, output_ = 0;
};

TEST_F(BufferedOutputs, TheRunningOutputAsksForRefillsUntilStoppedOrClosed) {
  Open(4);
  clock_.Advance(50);
  EXPECT_EQ(g_refills, 0) << "not started";
  Start();
  Start();  // started again while it runs: still one call every 10 ms
  clock_.Advance(50);
  EXPECT_EQ(g_refills, 5);
  ASSERT_EQ(orb_channel_control(control_, 167, 0, nullptr), 0u);
  clock_.Advance(50);
  EXPECT_EQ(g_refills, 5) << "stopped";
  Start();
  clock_.Advance(20);
  EXPECT_EQ(g_refills, 7);
  ASSERT_EQ(orb_close_channel(&output_), 0u);
  clock_.Advance(50);
  EXPECT_EQ(g_refills, 7) << "closed";
  orb_close_channel(&control_);
}

TEST_F(BufferedOutputs, AnOutputFollowsTheLastSampleOfItsBlock) {
  Open(4);
  std::vector<INT32> samples(160, 1000000);
  samples.back() = 2500000;
  DWORD length = static_cast<DWORD>(4 * samples.size());
  ASSERT_EQ(orb_write_channel_block(output_, &length, samples.data()), 0u);
  INT32 held = 0;
  ASSERT_EQ(orb_read_channel_long(output_, &held), 0u);
  EXPECT_EQ(held, 2500000);
  orb_close_channel(&output_);
  orb_close_channel(&control_);
}

// The bench's fault: a buffered output whose driver never calls back.
TEST_F(BufferedOutputs, ASilentBufferIsNeverCalled) {
  Open(5);
  Start();
  clock_.Advance(100);
  EXPECT_EQ(g_refills, 0);
  orb_close_channel(&output_);
  orb_close_channel(&control_);
}

}  // namespace
