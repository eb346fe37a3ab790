// The T-F05's channels over the bench's SPC3 stations and DP master stations, on the
// virtual clock: the rate search, parametrization, the configuration check, data exchange
// with the slots, the watchdog, control commands, a new address, wrong parameters, a master
// that goes away and a line the master does not reach.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "bench/dp_slave.h"
#include "orbw32.h"
#include "testing/clock.h"
#include "win32/clock.h"

namespace {

// Slot 4 holds the bench file's master (expecting slot 0 an input of one byte, slot 1 an
// output of one byte; output byte 0x5A); slot 5 has none.
const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-F05", "variant": 1,
   "dpMaster": {"address": 3, "baud": 4, "config": "10 20", "watchdogMs": 200, "cycleMs": 10, "outputs": "5A"}},
  {"slot": 5, "kind": "T-F05", "variant": 1}]}]})";

using Ev = std::pair<uint8_t, uint8_t>;
std::mutex g_mutex;
std::vector<std::pair<DWORD, Ev>> g_events;

void CALLBACK Record(DWORD handle, void*, DWORD length, void* data) {
  if (length != 2) return;
  const auto* d = static_cast<const uint8_t*>(data);
  std::lock_guard lock(g_mutex);
  g_events.push_back({handle, {d[0], d[1]}});
}

std::vector<Ev> Events(DWORD handle) {
  std::lock_guard lock(g_mutex);
  std::vector<Ev> out;
  for (const auto& [h, e] : g_events)
    if (h == handle) out.push_back(e);
  return out;
}

bool Has(DWORD handle, Ev e) {
  for (const Ev& x : Events(handle))
    if (x == e) return true;
  return false;
}

constexpr Ev kBaud500k{8, 4}, kWaitConfig{4, 16}, kExchange{4, 32}, kWaitParams{4, 0};

class DpChannels : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(Bench());
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 4, 0, 0, 0x805B, nullptr, &mdd_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 5, 0, 0, 0x805B, nullptr, &other_), 0u);
    std::lock_guard lock(g_mutex);
    g_events.clear();
  }
  void TearDown() override {
    orb_exit_cpu(&cpu_);
    bench::ResetDpStations();
    bench::Bench::Install(nullptr);
  }
  virtual const char* Bench() const { return kBench; }
  static DWORD Open(DWORD mdd, WORD kind, WORD channel, WORD slot = 0, WORD address = 0) {
    uint8_t r[16] = {};
    const WORD words[8] = {kind, channel, slot, slot, address, WORD(kind == 0x0D01 ? 0 : 1), WORD(kind == 0x0D01), WORD(kind == 0x0503 ? 0xFFFF : 0)};
    for (int i = 0; i < 8; ++i) {
      r[2 * i] = uint8_t(words[i]);
      r[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(mdd, 16, r, kind == 0x0401 ? Record : nullptr, nullptr, &h), 0u);
    return h;
  }
  static DWORD Write(DWORD h, std::vector<uint8_t> data) {
    DWORD n = DWORD(data.size());
    return orb_write_channel_block(h, &n, data.data()) & 0xFFFF;
  }
  static std::vector<uint8_t> Read(DWORD h, DWORD n) {
    std::vector<uint8_t> out(n);
    EXPECT_EQ(orb_read_channel_block(h, &n, out.data()) & 0xFFFF, 0u);
    out.resize(n);
    return out;
  }
  static WORD Status(DWORD h) {
    DWORD n = 2;
    WORD status = 0;
    EXPECT_EQ(orb_channel_info(h, 72, &n, &status) & 0xFFFF, 0u);
    return status;
  }
  // A slave at address 3 configured with `ids` and started, its watchdog open.
  DWORD Start(DWORD mdd, std::vector<uint8_t> ids, WORD channel = 0, WORD address = 3) {
    const DWORD slave = Open(mdd, 0x0401, channel, 0, address);
    EXPECT_EQ(Write(slave, ids), 0u);
    EXPECT_EQ(orb_channel_control(slave, 166, 0, nullptr) & 0xFFFF, 0u);
    watchdog_ = Open(mdd, 0x0503, channel);
    EXPECT_EQ(orb_trigger_channel(watchdog_) & 0xFFFF, 0u);
    return slave;
  }
  // Advances with the watchdog triggered every 100 ms until `pred` holds.
  bool RunUntil(const std::function<bool()>& pred, int64_t limitMs = 3000, bool trigger = true) {
    for (int64_t t = 0; t < limitMs; t += 10) {
      if (pred()) return true;
      if (trigger && t % 100 == 0) orb_trigger_channel(watchdog_);
      clock_.Advance(10);
    }
    return pred();
  }
  DWORD cpu_ = 0, mdd_ = 0, other_ = 0, watchdog_ = 0;
  const std::string master_ = bench::BenchDpMasterName("0/4:0/DP");
};

// The bench file's master finds the slave: rate, parameters, configuration, data exchange,
// in that order and not inside the opening call; then its output byte reaches output slot
// 1 and input slot 0's byte reaches the master; the status word follows each state.
TEST_F(DpChannels, TheBenchMasterReachesDataExchange) {
  const DWORD slave = Open(mdd_, 0x0401, 0, 0, 3);
  EXPECT_EQ(Status(slave), 0x3001) << "passive idle, rate search";
  ASSERT_EQ(Write(slave, {0x10, 0x20}), 0u);
  ASSERT_EQ(orb_channel_control(slave, 166, 0, nullptr) & 0xFFFF, 0u);
  watchdog_ = Open(mdd_, 0x0503, 0);
  const DWORD in = Open(mdd_, 0x0D01, 0, 0), out = Open(mdd_, 0x0D02, 0, 1);
  EXPECT_TRUE(Events(slave).empty());
  ASSERT_TRUE(RunUntil([&] { return Has(slave, kBaud500k); }));
  EXPECT_EQ(Status(slave) & 0x0FC1, 0x0441) << "baud control at 500 k";
  ASSERT_TRUE(RunUntil([&] { return Has(slave, kExchange); }));
  EXPECT_EQ(Events(slave), (std::vector<Ev>{kBaud500k, kWaitConfig, kExchange}));
  EXPECT_EQ(Status(slave), 0x34A1) << "normal, DP control, 500 k, version 3";
  ASSERT_TRUE(RunUntil([&] { return Read(out, 1) == std::vector<uint8_t>{0x5A}; }));
  ASSERT_EQ(Write(in, {0x77}), 0u);
  EXPECT_TRUE(RunUntil([&] { return bench::DpMasterInputs(master_) == std::vector<uint8_t>{0x77}; }, 100));
  EXPECT_EQ(Events(slave).size(), 3u) << "an exchange that holds gives no more events";
}

// The master's configuration check against what the slave wrote.
TEST_F(DpChannels, AConfigurationThatDiffersIsReported) {
  const struct {
    std::vector<uint8_t> ids;
    Ev event;
  } cases[] = {{{0x10, 0x21}, {2, 1}}, {{0x11, 0x20}, {2, 0}}, {{0x10}, {2, 255}}, {{0x10, 0x20, 0x20}, {2, 255}}, {{}, {2, 255}}};
  for (const auto& c : cases) {
    const DWORD slave = Start(mdd_, c.ids);
    EXPECT_TRUE(RunUntil([&] { return Has(slave, c.event); })) << int(c.event.second);
    EXPECT_FALSE(Has(slave, kExchange));
    EXPECT_EQ(Status(slave) & 0x30, 0x10) << "waits for configuration";
    DWORD h = slave;
    orb_close_channel(&h);
    orb_close_channel(&watchdog_);
  }
}

// Without triggers the watchdog ends data exchange; the master parameterises again.
TEST_F(DpChannels, AWatchdogNotTriggeredEndsDataExchange) {
  const DWORD slave = Start(mdd_, {0x10, 0x20});
  ASSERT_TRUE(RunUntil([&] { return Has(slave, kExchange); }));
  ASSERT_TRUE(RunUntil([&] { return Has(slave, {9, 0}); }, 1000, false));
  const std::vector<Ev> events = Events(slave);
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[4], kWaitParams);
  ASSERT_TRUE(RunUntil([&] { return Events(slave).size() >= 7; }));
  EXPECT_EQ(Events(slave)[5], kWaitConfig);
  EXPECT_EQ(Events(slave)[6], kExchange);
}

// A test's master: control commands, a new address, wrong parameters, going away.
TEST_F(DpChannels, ATestMasterDrivesTheSlave) {
  const DWORD slave = Start(other_, {0x10, 0x20}, 1, 7);
  bench::DpMasterSpec spec;
  spec.address = 7;
  spec.baudCode = 9;
  spec.config = {0x10, 0x20};
  ASSERT_EQ(bench::JoinDpMaster("m", "0/5:0/DP", spec), bench::WireResult::kOk);
  ASSERT_TRUE(RunUntil([&] { return Has(slave, kExchange); }, 20000));
  EXPECT_EQ(Events(slave)[0], (Ev{8, 9}));
  EXPECT_EQ(Status(slave) & 0x0F00, 0x0900);
  ASSERT_TRUE(bench::DpMasterControl("m", 0x14));
  ASSERT_TRUE(RunUntil([&] { return Has(slave, {5, 0x14}); }));
  ASSERT_TRUE(bench::DpMasterSetSlaveAddress("m", 9));
  ASSERT_TRUE(RunUntil([&] { return Has(slave, {7, 9}); }));
  EXPECT_TRUE(RunUntil([&] { return bench::DpMasterExchanging("m"); }));
  ASSERT_TRUE(bench::DpMasterMarkParametersWrong("m", true));
  ASSERT_TRUE(RunUntil([&] { return Has(slave, {1, 0}); }, 20000));
  bench::LeaveDpMaster("m");
  ASSERT_TRUE(RunUntil([&] { return Has(slave, {3, 0}); }));
  EXPECT_EQ(Status(slave) & 0x00F1, 0x0000) << "offline, rate search";
}

// A master on another line: the slave hears nothing; a closed slave channel gets no events.
TEST_F(DpChannels, ASlaveTheMasterDoesNotReachHearsNothing) {
  const DWORD lone = Start(other_, {0x10, 0x20});
  const DWORD slave = Open(mdd_, 0x0401, 1, 0, 3);
  ASSERT_TRUE(RunUntil([&] { return bench::DpMasterPresent(master_) && Has(slave, kBaud500k); }));
  clock_.Advance(500);
  EXPECT_TRUE(Events(lone).empty());
  EXPECT_EQ(Status(lone), 0x3001);
  DWORD h = slave;
  ASSERT_EQ(orb_close_channel(&h), 0u);
  const size_t before = Events(slave).size();
  clock_.Advance(500);
  EXPECT_EQ(Events(slave).size(), before);
}

// The telegrams are characters at the master's rate: the check of 244 identifier bytes at
// 9600 takes their 11 bits each on the line before data exchange, at 12 M next to nothing.
TEST_F(DpChannels, AnExchangeTakesItsTimeAtTheMastersRate) {
  const struct {
    uint8_t code;
    int64_t atLeastMs, atMostMs;
  } cases[] = {{9, 244 * 11 * 1000 / 9600, 2000}, {0, 0, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.code));
    const DWORD slave = Start(other_, std::vector<uint8_t>(244, 0x20));
    bench::DpMasterSpec spec;
    spec.baudCode = c.code;
    spec.config.assign(244, 0x20);
    ASSERT_EQ(bench::JoinDpMaster("m", "0/5:0/DP", spec), bench::WireResult::kOk);
    ASSERT_TRUE(RunUntil([&] { return Has(slave, kWaitConfig); }, 20000));
    const int64_t from = w32::clock::NowMs();
    ASSERT_TRUE(RunUntil([&] { return Has(slave, kExchange); }, 5000));
    EXPECT_GE(w32::clock::NowMs() - from, c.atLeastMs);
    EXPECT_LE(w32::clock::NowMs() - from, c.atMostMs);
    bench::LeaveDpMaster("m");
    DWORD h = slave;
    orb_close_channel(&h);
    orb_close_channel(&watchdog_);
    std::lock_guard lock(g_mutex);
    g_events.clear();
  }
}

// The bench file's master at the far end of a cable from the slave's port: unplugged, the
// slave hears nothing; plugged, data exchange; unplugged again, offline.
class DpCable : public DpChannels {
 protected:
  const char* Bench() const override {
    return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 3, "kind": "ORB-P11"},
      {"slot": 4, "kind": "T-F05", "variant": 1,
       "dpMaster": {"address": 3, "baud": 4, "config": "10 20", "watchdogMs": 200, "cycleMs": 10, "outputs": "5A"}},
      {"slot": 5, "kind": "T-F05", "variant": 1}]}],
      "cables": [{"name": "dp", "a": "0/4:0/DP", "b": "0/5:0/DP", "plugged": false}]})";
  }
};

TEST_F(DpCable, AnUnpluggedCableKeepsTheMasterAway) {
  const DWORD slave = Start(mdd_, {0x10, 0x20});
  ASSERT_FALSE(RunUntil([&] { return !Events(slave).empty(); }, 1000));
  EXPECT_EQ(Status(slave), 0x3001);
  ASSERT_TRUE(bench::SetCablePlugged("dp", true, nullptr));
  ASSERT_TRUE(RunUntil([&] { return Has(slave, kExchange); }));
  EXPECT_EQ(Events(slave)[0], kBaud500k);
  ASSERT_TRUE(bench::SetCablePlugged("dp", false, nullptr));
  ASSERT_TRUE(RunUntil([&] { return Has(slave, {3, 0}); }));
  EXPECT_EQ(Status(slave) & 1, 0);
}

}  // namespace
