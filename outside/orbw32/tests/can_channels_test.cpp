// The T-F04's channels over the bench's CAN buses, on the virtual clock: frames between its
// two controllers and a test's port at the time they end, remote frames answered, the bus
// status (acknowledgement and stuff errors, the warning level, bus off and back), the
// controller's registers, stop and start, and a busy bus.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "bench/bench.h"
#include "bench/can_controller.h"
#include "bench/wires.h"
#include "orbw32.h"
#include "testing/clock.h"
#include "win32/clock.h"

namespace {

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-F04", "variant": 1, "can": {"CAN0": "a", "CAN1": "a"}},
  {"slot": 5, "kind": "T-F04", "variant": 1, "wireFaults": {"CAN1": {"busyCalls": 1}}}]}]})";

struct Event {
  DWORD handle;
  int64_t ms;
  std::vector<uint8_t> data;
};
std::mutex g_mutex;
std::vector<Event> g_events;

void CALLBACK Record(DWORD handle, void*, DWORD length, void* data) {
  std::lock_guard lock(g_mutex);
  const auto* d = static_cast<const uint8_t*>(data);
  g_events.push_back({handle, w32::clock::NowMs(), std::vector<uint8_t>(d, d + length)});
}

std::vector<Event> Events(DWORD handle) {
  std::lock_guard lock(g_mutex);
  std::vector<Event> out;
  for (const Event& e : g_events)
    if (e.handle == handle) out.push_back(e);
  return out;
}
std::vector<uint32_t> Statuses(DWORD handle) {
  std::vector<uint32_t> out;
  for (const Event& e : Events(handle)) out.push_back(e.data[0] | e.data[1] << 8 | e.data[2] << 16 | uint32_t(e.data[3]) << 24);
  return out;
}

constexpr uint32_t kAck = 4 | 3u << 16, kStuff = 4 | 1u << 16;

class CanChannels : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 4, 0, 0, 0x803A, nullptr, &mdd_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 5, 0, 0, 0x803A, nullptr, &lone_), 0u);
    std::lock_guard lock(g_mutex);
    g_events.clear();
  }
  void TearDown() override {
    orb_exit_cpu(&cpu_);
    bench::Bench::Install(nullptr);
  }
  static DWORD Open(DWORD mdd, WORD kind, WORD first, WORD last, WORD channel, DWORD id = 0, WORD flags = 0) {
    uint8_t r[16] = {};
    auto put16 = [&](int at, WORD v) {
      r[at] = uint8_t(v);
      r[at + 1] = uint8_t(v >> 8);
    };
    put16(0, kind);
    put16(2, first);
    put16(4, last);
    put16(6, channel);
    for (int i = 0; i < 4; ++i) r[8 + i] = uint8_t(id >> (8 * i));
    put16(12, flags);
    put16(14, kind >> 8 == 0x0D ? 0xFFFF : 0);
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(mdd, 16, r, Record, nullptr, &h), 0u);
    return h;
  }
  static DWORD Controller(DWORD mdd, WORD channel, WORD quantum = 500, WORD idBits = 11) {
    DWORD h = Open(mdd, 0x0401, 100, 100, channel);
    EXPECT_EQ(Configure(h, quantum, idBits), 0u);
    return h;
  }
  static DWORD Configure(DWORD h, WORD quantum, WORD idBits = 11) {
    const WORD timing[7] = {quantum, 13, 2, 1, 1, 1, idBits};
    DWORD n = 14;
    return orb_write_channel_block(h, &n, timing) & 0xFFFF;
  }
  static DWORD Write(DWORD h, std::vector<uint8_t> data) {
    DWORD n = DWORD(data.size());
    return orb_write_channel_block(h, &n, data.data()) & 0xFFFF;
  }
  void Run(int64_t ms) { clock_.Advance(ms); }
  DWORD cpu_ = 0, mdd_ = 0, lone_ = 0;
};

// A data frame from channel 0 reaches channel 1's receive object and receive-all channel
// when its last bit has passed; the sending object hears of it then too.
TEST_F(CanChannels, AFrameArrivesOnTheOtherChannelAtItsEnd) {
  Controller(mdd_, 0);
  Controller(mdd_, 1);
  const DWORD tx = Open(mdd_, 0x0D02, 0, 0, 0, 0x123);
  const DWORD rx = Open(mdd_, 0x0D01, 0, 0, 1, 0x123);
  const DWORD other = Open(mdd_, 0x0D01, 0, 0, 1, 0x124);
  const DWORD all = Open(mdd_, 0x0401, 0, 0, 1);
  ASSERT_EQ(orb_write_channel_ulong(all, 0), 0u);
  const int64_t sent = w32::clock::NowMs();
  ASSERT_EQ(Write(tx, {0x11, 0x22, 0x33}), 0u);
  bench::CanFrame f;
  f.id = 0x123;
  f.length = 3;
  f.data = {0x11, 0x22, 0x33};
  const int64_t due = sent + int64_t((uint64_t(bench::CanFrameBits(f)) * 8000 + 999999) / 1000000);
  EXPECT_TRUE(Events(rx).empty()) << "nothing arrives inside the write";
  Run(50);
  ASSERT_EQ(Events(rx).size(), 1u);
  EXPECT_EQ(Events(rx)[0].data, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(Events(rx)[0].ms, due);
  ASSERT_EQ(Events(tx).size(), 1u);
  EXPECT_EQ(Events(tx)[0].data, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_TRUE(Events(other).empty());
  ASSERT_EQ(Events(all).size(), 1u);
  EXPECT_EQ(Events(all)[0].data, (std::vector<uint8_t>{0x23, 0x01, 0, 0, 0, 0, 3, 0, 0x11, 0x22, 0x33, 0, 0, 0, 0, 0}));
  // A closed channel hears nothing more.
  ASSERT_EQ(orb_close_channel(const_cast<DWORD*>(&rx)), 0u);
  ASSERT_EQ(Write(tx, {1}), 0u);
  Run(50);
  EXPECT_EQ(Events(all).size(), 2u);
}

// A receive object's block read gives the data of the last frame of its identifier that
// arrived (nothing before the first: length 0); a transceiver line (record kind 0) reads
// back what was written, unless the bench file holds it stuck.
TEST_F(CanChannels, AReceiveObjectKeepsTheLastFrameAndATransceiverLineReadsBack) {
  Controller(mdd_, 0);
  Controller(mdd_, 1);
  const DWORD tx = Open(mdd_, 0x0D02, 0, 0, 0, 0x42);
  const DWORD rx = Open(mdd_, 0x0D01, 0, 0, 1, 0x42);
  uint8_t buffer[8] = {};
  DWORD n = 8;
  ASSERT_EQ(orb_read_channel_block(rx, &n, buffer), 0u);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(Write(tx, {1, 2, 3}), 0u);
  Run(50);
  ASSERT_EQ(Write(tx, {4, 5}), 0u);
  n = 8;
  ASSERT_EQ(orb_read_channel_block(rx, &n, buffer), 0u);
  EXPECT_EQ(n, 3u) << "the second frame has not ended yet";
  Run(50);
  n = 8;
  ASSERT_EQ(orb_read_channel_block(rx, &n, buffer), 0u);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);

  const DWORD line = Open(mdd_, 0, 0, 0, 1, 0x42);
  BYTE level = 0xFE;
  ASSERT_EQ(orb_read_channel_uchar(line, &level), 0u);
  EXPECT_EQ(level, 0);
  ASSERT_EQ(orb_write_channel_uchar(line, 1), 0u);
  ASSERT_EQ(orb_read_channel_uchar(line, &level), 0u);
  EXPECT_EQ(level, 1);
  ASSERT_EQ(bench::Bench::Current()->ChangeVolatile(0, [](bench::Board& bd) {
    bench::SetCanStuckTransceiver(*bd.ModuleAt(4, 0), 1, false);
    return bench::Code{0};
  }), 0);
  ASSERT_EQ(orb_read_channel_uchar(line, &level), 0u);
  EXPECT_EQ(level, 0);
  EXPECT_NE(orb_read_channel_uchar(rx, &level) & 0xFFFF, 0u) << "a receive object has no level";
}

// A transmit object with flag 0x40 keeps a block as its answer; a receive object's remote
// frame (control 166) is answered with it, and the answering object sends it on 166 too.
TEST_F(CanChannels, ARemoteFrameIsAnsweredWithTheStoredData) {
  Controller(mdd_, 0);
  Controller(mdd_, 1);
  const DWORD answer = Open(mdd_, 0x0D02, 0, 0, 0, 0x55, 0x60);
  const DWORD rx = Open(mdd_, 0x0D01, 0, 0, 1, 0x55);
  ASSERT_EQ(Write(answer, {0xAB, 0xCD}), 0u);
  Run(20);
  EXPECT_TRUE(Events(rx).empty()) << "the answer is only stored";
  ASSERT_EQ(orb_channel_control(rx, 166, 0, nullptr), 0u);
  Run(20);
  ASSERT_EQ(Events(rx).size(), 1u);
  EXPECT_EQ(Events(rx)[0].data, (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(Events(answer).size(), 1u);
  ASSERT_EQ(orb_channel_control(answer, 166, 0, nullptr), 0u);
  Run(20);
  EXPECT_EQ(Events(rx).size(), 2u);
}

// Alone on its bus a node's frames are not acknowledged: an acknowledgement error each,
// the warning level at the 12th (96), bus off at the 32nd; then it sends nothing until a
// configuration makes it error-active again.
TEST_F(CanChannels, UnacknowledgedFramesLeadToBusOffAndAConfigurationBack) {
  const DWORD ctl = Controller(lone_, 0);
  const DWORD tx = Open(lone_, 0x0D02, 0, 0, 0, 7);
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(Write(tx, {uint8_t(i)}), 0u) << i;
    Run(5);
  }
  std::vector<uint32_t> expected;
  for (int i = 1; i <= 32; ++i) {
    expected.push_back(kAck);
    if (i == 12) expected.push_back(1);
    if (i == 32) expected.push_back(2);
  }
  EXPECT_EQ(Statuses(ctl), expected);
  EXPECT_TRUE(Events(tx).empty());
  EXPECT_EQ(Write(tx, {1}), 0xA5E0u);
  ASSERT_EQ(Configure(ctl, 500), 0u);
  Run(5);
  EXPECT_EQ(Statuses(ctl).back(), 0u);
  EXPECT_EQ(Write(tx, {1}), 0u);
}

// Nodes at different rates: the sender has no acknowledgement, the other a stuff error.
TEST_F(CanChannels, ANodeAtAnotherRateSeesAStuffError) {
  const DWORD c0 = Controller(mdd_, 0, 500);
  const DWORD c1 = Controller(mdd_, 1, 250);
  const DWORD tx = Open(mdd_, 0x0D02, 0, 0, 0, 9);
  const DWORD rx = Open(mdd_, 0x0D01, 0, 0, 1, 9);
  ASSERT_EQ(Write(tx, {1, 2}), 0u);
  Run(10);
  EXPECT_EQ(Statuses(c0), (std::vector<uint32_t>{kAck}));
  EXPECT_EQ(Statuses(c1), (std::vector<uint32_t>{kStuff}));
  EXPECT_TRUE(Events(rx).empty());
}

// A stopped controller (167) is off the bus, a configuration keeps it so, 166 starts it.
TEST_F(CanChannels, AStoppedControllerStaysOffTheBusUntilStarted) {
  const DWORD c0 = Controller(mdd_, 0);
  const DWORD c1 = Controller(mdd_, 1);
  const DWORD tx = Open(mdd_, 0x0D02, 0, 0, 1, 3);
  ASSERT_EQ(orb_channel_control(c0, 167, 0, nullptr), 0u);
  ASSERT_EQ(Configure(c0, 500), 0u);
  ASSERT_EQ(Write(tx, {1}), 0u);
  Run(10);
  EXPECT_EQ(Statuses(c1), (std::vector<uint32_t>{kAck}));
  ASSERT_EQ(orb_channel_control(c0, 166, 0, nullptr), 0u);
  ASSERT_EQ(Write(tx, {1}), 0u);
  Run(10);
  EXPECT_EQ(Statuses(c1), (std::vector<uint32_t>{kAck}));
  EXPECT_EQ(Events(tx).size(), 1u);
}

// The diagnosis channel reads the timing as written, the error counters and the status.
TEST_F(CanChannels, TheDiagnosisChannelReadsTheControllersRegisters) {
  Controller(lone_, 0, 250, 29);
  const DWORD tx = Open(lone_, 0x0D02, 0, 0, 0, 0x1ABCDEF);
  ASSERT_EQ(Write(tx, {}), 0u);
  Run(5);
  uint8_t r[256];
  DWORD n = 256;
  const DWORD diag = Open(lone_, 0x0A02, 0, 255, 0);
  ASSERT_EQ(orb_read_channel_block(diag, &n, r), 0u);
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 14), (std::vector<uint8_t>{250, 0, 13, 0, 2, 0, 1, 0, 1, 0, 1, 0, 29, 0}));
  EXPECT_EQ(r[0x10], 8) << "one unacknowledged frame";
  EXPECT_EQ(r[0x14], 1) << "on the bus, error active";
  EXPECT_EQ(r[0x15], 3) << "an acknowledgement error";
  const DWORD other = Open(lone_, 0x0A02, 0, 255, 1);
  n = 256;
  ASSERT_EQ(orb_read_channel_block(other, &n, r), 0u);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 256), std::vector<uint8_t>(256, 0)) << "never configured";
}

// A busy bus answers the driver's busy code; a test's port on the bus sends and receives.
TEST_F(CanChannels, ABusyBusAndATestPortOnTheBus) {
  Controller(lone_, 1);
  const DWORD tx = Open(lone_, 0x0D02, 0, 0, 1, 0x10);
  EXPECT_EQ(Write(tx, {1}), 0xA4E0u);
  ASSERT_EQ(bench::JoinTestPort("can", bench::PortKind::Can, "0/5:0/CAN1"), bench::WireResult::kOk);
  const std::string port = bench::TestPort("can");
  ASSERT_EQ(bench::CanInit(port, 125000), bench::WireResult::kOk);
  ASSERT_EQ(Write(tx, {5, 6}), 0u);
  Run(5);
  std::optional<bench::CanFrame> got = bench::CanReceive(port);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->id, 0x10u);
  EXPECT_EQ(got->length, 2);
  const DWORD rx = Open(lone_, 0x0D01, 0, 0, 1, 0x20);
  bench::CanFrame f;
  f.id = 0x20;
  f.length = 1;
  f.data[0] = 0x77;
  ASSERT_EQ(bench::CanSend(port, f), bench::WireResult::kOk);
  Run(5);
  ASSERT_EQ(Events(rx).size(), 1u);
  EXPECT_EQ(Events(rx)[0].data, std::vector<uint8_t>{0x77});
  bench::LeaveTestPort("can");
}

}  // namespace
