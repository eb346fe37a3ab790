// The digital I/O family's driver (0x8028) on the test adapter: interrupt callbacks on the
// driver thread, the watchdog of the output port, the timers' reading time and the
// refusals of a module that lacks them. Time is the virtual clock's.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/clock.h"
#include "win32/clock.h"

namespace {

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 5, "kind": "T-X01"},
  {"slot": 5, "layer": 1, "kind": "T-D02", "variant": 1, "pins": {"lostInterrupts": 1, "standingTimers": [2]}},
  {"slot": 6, "kind": "T-D02", "variant": 0},
  {"slot": 7, "kind": "T-D03", "variant": 2}]}]})";

std::atomic<int> g_events{0};
void CALLBACK Count(DWORD, void*, DWORD, void* data) {
  if (!data || (static_cast<BYTE*>(data)[0] & 1)) ++g_events;
}

class DigitalDriver : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    g_events = 0;
  }
  void TearDown() override {
    orb_exit_cpu(&cpu_);
    bench::Bench::Install(nullptr);
  }
  DWORD Load(WORD slot, WORD layer, WORD program) {
    DWORD d = 0;
    EXPECT_EQ(orb_load_mdd(cpu_, slot, layer, 0, program, nullptr, &d), 0u);
    return d;
  }
  static DWORD Open(DWORD device, std::vector<WORD> words, OrbChannelCallback callback, DWORD* h) {
    words.resize(17);
    return orb_open_channel(device, 34, words.data(), callback, nullptr, h) & 0xFFFF;
  }
  static void Block(DWORD h, std::vector<WORD> relays) {
    DWORD bytes = static_cast<DWORD>(2 * relays.size());
    ASSERT_EQ(orb_write_channel_block(h, &bytes, relays.data()), 0u);
  }
  DWORD cpu_ = 0;
};

const std::vector<WORD> kInterrupts = {257, 0, 3, 1, 0, 1, 0, 0, 0, 0, 0, 1};
const std::vector<WORD> kWatchdog = {1283, 0, 0, 1, 0, 0, 1, 260, 0, 4, 0, 0};
const std::vector<WORD> kOutputPort = {258, 0, 3, 1, 0, 1, 1};

TEST_F(DigitalDriver, ModulesWithoutThemRefuseInterruptsTimersAndWatchdog) {
  for (WORD slot : {6, 7}) {
    DWORD d = Load(slot, 0, 0x8028), h = 0;
    EXPECT_EQ(Open(d, kInterrupts, &Count, &h), 3847u);
    EXPECT_EQ(Open(d, kInterrupts, nullptr, &h), 0u) << "inputs without a callback open";
    orb_close_channel(&h);
    EXPECT_EQ(Open(d, {1281, 0, 0, 13, 32, 1, 1}, nullptr, &h), 5600u);
    EXPECT_EQ(Open(d, kWatchdog, &Count, &h), 5600u);
    orb_clear_error();
  }
}

// Each rising edge of A1 (DAC1 at 4 V switched onto it and off) gives one event, less the
// one the module loses; after orb_close_channel no event comes.
TEST_F(DigitalDriver, InterruptEventsStopWithTheChannel) {
  DWORD adapter = Load(5, 0, 0x8080), module = Load(5, 1, 0x8028);
  DWORD matrix = 0, dac = 0, irq = 0;
  std::vector<WORD> m = {258, 0, 511, 0, 4, 4, 0, 0, 0, 0}, dw = {515, 0, 1, 0, 4, 1, 102, 0, 0, 0};
  ASSERT_EQ(orb_open_channel(adapter, 20, m.data(), nullptr, nullptr, &matrix), 0u);
  ASSERT_EQ(orb_open_channel(adapter, 20, dw.data(), nullptr, nullptr, &dac), 0u);
  int32_t volts[2] = {4000000, 0};
  DWORD bytes = 8;
  ASSERT_EQ(orb_write_channel_block(dac, &bytes, volts), 0u);
  ASSERT_EQ(Open(module, kInterrupts, &Count, &irq), 0u);
  for (int i = 0; i < 6; ++i) {
    Block(matrix, {96, 349});  // A1 to DAC1
    Block(matrix, {});
  }
  clock_.Advance(1);
  EXPECT_EQ(g_events.load(), 5);
  for (int i = 0; i < 3; ++i) {
    Block(matrix, {96, 349});
    Block(matrix, {});
  }
  ASSERT_EQ(orb_close_channel(&irq), 0u);  // with three events due
  for (int i = 0; i < 3; ++i) {
    Block(matrix, {96, 349});
    Block(matrix, {});
  }
  clock_.Advance(10);
  EXPECT_EQ(g_events.load(), 5);
}

// The watchdog starts at its first trigger; untriggered for longer than 260 ms it lets the
// output port go (A1 then reads what the adapter applies) and calls back once; a trigger
// then answers 0x11E0 until control 166 re-arms it.
TEST_F(DigitalDriver, WatchdogReleasesTheOutputPort) {
  DWORD module = Load(5, 1, 0x8028), port = 0, wd = 0, in = 0;
  ASSERT_EQ(Open(module, kOutputPort, nullptr, &port), 0u);
  ASSERT_EQ(orb_write_channel_uchar(port, 255), 0u);
  ASSERT_EQ(Open(module, kWatchdog, &Count, &wd), 0u);
  ASSERT_EQ(Open(module, {259, 0, 15, 1, 0, 1, 1}, nullptr, &in), 0u);
  auto a1 = [&] {
    WORD v = 0;
    EXPECT_EQ(orb_read_channel_ushort(in, &v), 0u);
    return v & 1;
  };
  clock_.Advance(1000);
  EXPECT_EQ(a1(), 1) << "not started before its first trigger";
  ASSERT_EQ(orb_trigger_channel(wd), 0u);
  clock_.Advance(200);
  ASSERT_EQ(orb_trigger_channel(wd), 0u);  // starts its time again
  clock_.Advance(260);
  EXPECT_EQ(a1(), 1);
  EXPECT_EQ(g_events.load(), 0);
  clock_.Advance(2);
  EXPECT_EQ(g_events.load(), 1);
  EXPECT_EQ(a1(), 0) << "released: the 100 kohm input pulls the pin down";
  EXPECT_EQ(orb_trigger_channel(wd) & 0xFFFF, 4576u);
  orb_clear_error();
  ASSERT_EQ(orb_channel_control(wd, 166, 0, nullptr), 0u);
  EXPECT_EQ(a1(), 1);
  clock_.Advance(300);
  EXPECT_EQ(g_events.load(), 2);
  ASSERT_EQ(orb_close_channel(&wd), 0u);
}

// A running timer counts down while it is read (100 ticks a reading); a standing one does not.
TEST_F(DigitalDriver, TimerReadingsTakeBusTime) {
  DWORD module = Load(5, 1, 0x8028);
  for (WORD t : {0, 2}) {
    DWORD h = 0;
    ASSERT_EQ(Open(module, {1281, t, t, 13, 32, 1, 1}, nullptr, &h), 0u);
    DWORD gate = 1;
    ASSERT_EQ(orb_channel_control(h, 122, 4, &gate), 0u);
    ASSERT_EQ(orb_write_channel_ushort(h, 0xFFFF), 0u);
    WORD first = 0, second = 0;
    ASSERT_EQ(orb_read_channel_ushort(h, &first), 0u);
    ASSERT_EQ(orb_read_channel_ushort(h, &second), 0u);
    EXPECT_EQ(first, 0xFFFF);
    EXPECT_EQ(second, t == 2 ? 0xFFFF : 0xFFFF - 100) << t;
    orb_close_channel(&h);
  }
}

}  // namespace
