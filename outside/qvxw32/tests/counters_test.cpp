// The counter modules V-47 and V-51 under their driver program 1062: channel kinds and the
// counters they refuse, the command register, counting on the bench clock (pulses, time
// base, encoder, measures), loads, latches and cascades.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "bench/bench.h"
#include "bench/qvx_counter.h"
#include "qvxw32.h"
#include "testing/clock.h"
#include "testing/home.h"

namespace {

// DIN-0 1000 Hz, DIN-1 300 Hz, DIN-2 250 Hz; DIN-3, DIN-4 and DIN-11 held high; a V-51
// beside it.
const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [
  {"slot": 5, "kind": "V-47", "pulses": {"0": 1000, "1": 300, "2": 250}, "digitalIn": "0x0818"},
  {"slot": 6, "kind": "V-51"}]}]})";

constexpr WORD kV47 = 5, kV51 = 6;

class QvxCounters : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    qv8_clear_error();
    ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
    krt::testing::WriteHostFile(home() + "/drive_c/mdd/QV8D2F00.LIB", std::string(300, 'c'));
    for (WORD task : {kV47, kV51}) ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D2F00.LIB", 0, task, 1062, 0, 0x800, 0), 0);
    command_ = Open(kV47, {0x401, 4, 4, 0, 1, 1});
    ASSERT_NE(command_, 0u);
  }
  void TearDown() override {
    qv8_exit();
    bench::Bench::Install(nullptr);
  }
  static DWORD Open(WORD task, std::initializer_list<WORD> words) {
    WORD set[14] = {};
    std::copy(words.begin(), words.end(), set);
    return mdd8_open_channel(task, 28, set);
  }
  // A counter channel: counter k to last, word 6 the mode word, 7 the input, 11 the time base.
  static DWORD Counter(WORD k, WORD last, WORD mode, WORD input, WORD size, WORD timeBase = 0, WORD task = kV47) {
    return Open(task, {0x601, k, last, 1, 1, 1, mode, input, 0, 0, 0, timeBase, 0, size});
  }
  void Send(BYTE command) { ASSERT_EQ(mdd8_write_channel_block(command_, 1, &command), 0); }
  std::vector<BYTE> Status() {
    std::vector<BYTE> s(3);
    EXPECT_EQ(mdd8_read_channel_block(command_, 3, s.data()), 3);
    return s;
  }
  WORD Pending() {
    BYTE c = 0, k = 0;
    qv8_get_error_class_and_code(&c, &k);
    return static_cast<WORD>(c << 8 | k);
  }

  DWORD command_ = 0;
};

TEST_F(QvxCounters, ChannelKindsAndTheCountersAModuleLacks) {
  struct Case {
    const char* name;
    DWORD handle;
    DWORD kind, length;
  };
  const Case cases[] = {
      {"16 bits", Counter(2, 2, 1, 0x8000, 2), MDD_KIND_WORD, 0},
      {"32 bits", Counter(0, 1, 0x2001, 0, 4), MDD_KIND_DWORD, 0},
      {"48 bits", Counter(0, 2, 0x8001, 0, 6), MDD_KIND_BLOCK, 6},
      {"encoder of type B", Counter(0, 1, 7, 0x3000, 4), MDD_KIND_BLOCK, 4},
      {"command register", command_, MDD_KIND_BLOCK, 3},
      {"interrupt mask", Open(kV47, {0x401, 1, 1, 0, 1, 1}), MDD_KIND_DWORD, 0},
      {"routing", Open(kV47, {0x401, 3, 3, 0, 1, 1}), MDD_KIND_BYTE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.handle, 0u);
    EXPECT_EQ(mdd8_get_channel_info(c.handle, MDD_INFO_KIND), c.kind);
    EXPECT_EQ(mdd8_get_channel_info(c.handle, MDD_INFO_BLOCK_LENGTH), c.length);
  }
  EXPECT_EQ(Pending(), 0);
  // The V-51 has counter 0 only, the V-47 no counter 3.
  EXPECT_NE(Counter(0, 0, 1, 0, 2, 0, kV51), 0u);
  for (const auto& [task, k, last] : {std::tuple<WORD, WORD, WORD>{kV51, 1, 1}, {kV51, 0, 1}, {kV47, 3, 3}, {kV47, 2, 3}}) {
    qv8_clear_error();
    EXPECT_EQ(Counter(k, last, 1, 0, last > k ? 4 : 2, 0, task), 0u) << task << " " << k << "-" << last;
    EXPECT_NE(Pending(), 0);
  }
}

TEST_F(QvxCounters, ACounterCountsItsInputWhileItRunsAndReadsWhatTheLastFreezeLatched) {
  const DWORD up = Counter(0, 0, 1, 0, 2), down = Counter(1, 1, 2, 0x6000, 2);
  ASSERT_NE(up, 0u);
  EXPECT_EQ(Status(), std::vector<BYTE>({0, 0, 0}));
  Send(0x21);
  clock_.Advance(300);
  EXPECT_EQ(Status(), std::vector<BYTE>({1, 0, 0}));
  EXPECT_EQ(mdd8_read_channel_word(up), 0);  // nothing latched yet
  Send(0x28);
  EXPECT_EQ(mdd8_read_channel_word(up), 300);
  clock_.Advance(100);
  EXPECT_EQ(mdd8_read_channel_word(up), 300);
  Send(0x22);
  clock_.Advance(100);
  Send(0x28);
  EXPECT_EQ(mdd8_read_channel_word(up), 400);
  EXPECT_EQ(Status()[0], 0);
  // Load: the register into the count; a reset clears it (3 bytes); 16 bits wrap.
  ASSERT_EQ(mdd8_write_channel_word(up, 65530), 0);
  EXPECT_EQ(mdd8_read_channel_word(up), 400);  // the latch, not the register
  Send(0x24);
  Send(0x21);
  clock_.Advance(10);
  Send(0x28);
  EXPECT_EQ(mdd8_read_channel_word(up), 4);
  const BYTE reset[3] = {0x30, 0, 0};
  ASSERT_EQ(mdd8_write_channel_block(command_, 3, reset), 0);
  Send(0x28);
  EXPECT_EQ(mdd8_read_channel_word(up), 0);
  // Counter 1 counts DIN-6, which does not pulse, down: two counters at once.
  ASSERT_EQ(mdd8_write_channel_word(down, 7), 0);
  Send(0x44);
  Send(0x61);
  clock_.Advance(5);
  Send(0x68);
  EXPECT_EQ(mdd8_read_channel_word(down), 7);
  EXPECT_EQ(mdd8_read_channel_word(up), 5);
  EXPECT_EQ(Status(), std::vector<BYTE>({1, 1, 0}));
}

TEST_F(QvxCounters, ModesCountTheirInputsTimeBaseAndEncoderOrMeasure) {
  struct Case {
    const char* name;
    WORD mode, input, timeBase;
    int32_t encoder;  // steps the encoder moves while the counter runs
    WORD expected;    // after 100 ms
  };
  const Case cases[] = {
      {"up, DIN-2", 1, 0x1000, 0, 0, 25},
      {"down, DIN-2", 2, 0x1000, 0, 0, WORD(-25)},
      {"up/down type A: DIN-0 up, DIN-1 down", 3, 0, 0, 0, 70},
      {"up/down type B: DIN-3 high counts DIN-2 down", 4, 0x1000, 0, 0, WORD(-25)},
      {"timer at 1 kHz", 0x45, 0, 14, 0, WORD(-100)},
      {"encoder of type A", 6, 0, 0, -7, WORD(-7)},
      {"frequency in 10 ms units", 0x3C9, 0, 17, 0, 10},
      {"period of DIN-2 in 10 us", 0x3CB, 0x1000, 8, 0, 400},
      {"pulse width of DIN-0 in 1 us", 0x3CA, 0, 5, 0, 500},
      {"speed of DIN-2", 0x3CC, 0x1000, 0, 0, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD h = Counter(0, 0, c.mode, c.input, 2, c.timeBase);
    ASSERT_NE(h, 0u);
    Send(0x21);
    clock_.Advance(100);
    if (c.encoder)
      bench::Bench::Current()->Change(1, [&](bench::Board& b) {
        bench::SetQvxEncoderPosition(*b.ModuleAt(kV47, 0), 0, c.encoder);
        return bench::Code(0);
      });
    Send(0x28);
    EXPECT_EQ(mdd8_read_channel_word(h), c.expected);
    Send(0x22);
    ASSERT_EQ(mdd8_close_channel(&h), 0);
    bench::Bench::Current()->Change(1, [&](bench::Board& b) {
      bench::SetQvxEncoderPosition(*b.ModuleAt(kV47, 0), 0, 0);
      return bench::Code(0);
    });
  }
}

TEST_F(QvxCounters, CascadesCarryAndAnEncoderOfTypeBCountsBothWays) {
  // Counters 0-1-2 as one 48-bit count from a loaded value.
  DWORD wide = Counter(0, 2, 0x8001, 0, 6);
  ASSERT_NE(wide, 0u);
  const BYTE load[6] = {0xF0, 0xFF, 0xFF, 0xFF, 0x01, 0x00};
  ASSERT_EQ(mdd8_write_channel_block(wide, 6, load), 0);
  Send(0x24);
  Send(0x21);
  EXPECT_EQ(Status(), std::vector<BYTE>({1, 1, 1}));
  clock_.Advance(100);
  Send(0x28);
  BYTE bytes[6] = {};
  ASSERT_EQ(mdd8_read_channel_block(wide, 6, bytes), 6);
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 6), std::vector<BYTE>({0x54, 0x00, 0x00, 0x00, 0x02, 0x00}));
  Send(0x22);
  ASSERT_EQ(mdd8_close_channel(&wide), 0);

  // Counters 1-2 as 32 bits of DIN-6 (no pulses): a load and read as a dword.
  DWORD pair = Counter(1, 2, 0x4001, 0x6000, 4);
  ASSERT_EQ(mdd8_write_channel_dword(pair, 0x00030004), 0);
  Send(0x44);
  Send(0x48);
  EXPECT_EQ(mdd8_read_channel_dword(pair), 0x00030004u);
  ASSERT_EQ(mdd8_close_channel(&pair), 0);

  // The encoder of type B on counters 0 and 1: backward steps in bytes 0-1, forward in 2-3.
  DWORD encoder = Counter(0, 1, 7, 0x3000, 4);
  Send(0x61);
  auto move = [](int32_t steps) {
    bench::Bench::Current()->Change(1, [&](bench::Board& b) {
      bench::SetQvxEncoderPosition(*b.ModuleAt(kV47, 0), 0, steps);
      return bench::Code(0);
    });
  };
  move(5);
  Send(0x68);
  move(-11);
  Send(0x68);
  BYTE steps[4] = {};
  ASSERT_EQ(mdd8_read_channel_block(encoder, 4, steps), 4);
  EXPECT_EQ(std::vector<BYTE>(steps, steps + 4), std::vector<BYTE>({0x10, 0x00, 0x05, 0x00}));
}

TEST_F(QvxCounters, TheInputsReadThePulsesAtTheTime) {
  DWORD din = Open(kV47, {0x101, 0, 11, 0, 1, 0});
  ASSERT_NE(din, 0u);
  // DIN-2 at 250 Hz is high for the first 2 ms of each 4; the held lines stay high.
  int high = 0;
  for (int i = 0; i < 8; ++i) {
    clock_.Advance(1);
    const WORD w = mdd8_read_channel_word(din);
    EXPECT_EQ(w & 0xFF8, 0x818) << i;
    high += (w >> 2) & 1;
  }
  EXPECT_EQ(high, 4);
}

}  // namespace
