// ORBW32 channels: what they read and write of the modules' signals and lines.
#include <gtest/gtest.h>

#include <cstring>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/home.h"

namespace {

namespace orb = bench::orb;

constexpr double kStep16 = 20000000.0 / 65536;  // a 16-bit converter's step over +-10 V

// T-A06 at slot 1: factory calibrated, with a converter error. T-M02 at slot 2: its
// analog channels are not calibrated yet.
const char* kBench = R"({"boards": [
  {"board": 0, "kind": "ORB-242", "modules": [
     {"slot": 1, "kind": "T-A06", "signals": {"3": 2500000}, "analogError": {"gain": 0.01, "offset": 2000}},
     {"slot": 2, "kind": "T-M02", "uncalibrated": true, "analogError": {"gain": -0.02, "offset": -15000},
      "outputLimit": 10000000, "digitalIn": 5},
     {"slot": 3, "kind": "ORB-P11"},
     {"slot": 4, "kind": "T-A05", "rangeCodes": [36, 37, 101, 102]},
     {"slot": 5, "kind": "T-C01"},
     {"slot": 6, "kind": "T-D02", "variant": 1}
  ]}]})";

class Channels : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
  }
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
  }
  DWORD Driver(WORD slot, WORD type) {
    DWORD d = 0;
    EXPECT_EQ(orb_load_mdd(cpu_, slot, 0, 0, static_cast<WORD>(0x8000 + type), nullptr, &d), 0u);
    return d;
  }
  DWORD Open(DWORD driver, std::initializer_list<uint16_t> words, DWORD* code = nullptr) {
    uint16_t desc[19] = {};
    std::copy(words.begin(), words.end(), desc);
    DWORD ch = 0;
    DWORD c = orb_open_channel(driver, 14, desc, nullptr, nullptr, &ch);
    if (code) *code = c;
    else EXPECT_EQ(c, 0u);
    return ch;
  }
  void Signal(WORD slot, uint16_t index, int32_t value) {
    bench::Bench::Current()->Change(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(slot, 0)->signals[index] = value;
      return 0;
    });
  }
  template <class T>
  T Module(WORD slot, T bench::Module::*field) {
    return bench::Bench::Current()->View(0, [&](const bench::Board* b) { return b->ModuleAt(slot, 0)->*field; });
  }
  DWORD cpu_ = 0;
};

TEST_F(Channels, AnalogInputsReadTheirSignal) {
  DWORD drv = Driver(1, 21);
  DWORD corrected = Open(drv, {0x0202, 3, 3, 0, 1});
  DWORD raw = Open(drv, {0x0202, 3, 3, 4, 1});  // flag bit 2: uncorrected
  DWORD other = Open(drv, {0x0202, 4, 4, 0, 1});
  INT32 v = 0;
  ASSERT_EQ(orb_read_channel_long(corrected, &v), 0u);
  EXPECT_EQ(v, 2500000);  // factory calibrated: the signal itself
  ASSERT_EQ(orb_read_channel_long(raw, &v), 0u);
  EXPECT_EQ(v, 2527008);  // through the converter's gain and offset error, to its 20-bit step (19.07 uV)
  ASSERT_EQ(orb_read_channel_long(other, &v), 0u);
  EXPECT_EQ(v, 0);
  Signal(1, 3, -40000000);
  SHORT s = 0;
  ASSERT_EQ(orb_read_channel_short(corrected, &s), 0u);
  EXPECT_EQ(s, -32768);  // saturated to the type
  EXPECT_EQ(orb_write_channel_long(corrected, 5) & 0xFFFF, orb::kChannelKind);
  orb_clear_error();
  // Block: one i32 per channel from the first on.
  DWORD block = Open(drv, {0x0202, 2, 4, 0, 1});
  Signal(1, 2, 390625);  // whole steps of the converter
  Signal(1, 4, -781250);
  int32_t values[4] = {};
  uint32_t len = sizeof values;
  ASSERT_EQ(orb_read_channel_block(block, &len, values), 0u);
  EXPECT_EQ(len, 12u);
  EXPECT_EQ(values[0], 390625);
  EXPECT_EQ(values[1], -10000000);  // the converter saturates at the end of its span
  EXPECT_EQ(values[2], -781250);
}

// Calibration on demand: the corrected channel of an uncalibrated module does not open;
// one opened uncorrected takes the two reference points, and then it opens and reads true.
TEST_F(Channels, CalibrationOnDemandCorrectsInputs) {
  DWORD drv = Driver(2, 44);
  DWORD code = 0;
  EXPECT_EQ(Open(drv, {0x0202, 1, 1, 0, 1, 0, 102}, &code), 0u);
  EXPECT_EQ(code & 0xFFFF, orb::kNotCalibrated);
  orb_clear_error();
  DWORD cal = Open(drv, {0x0202, 1, 1, 4, 1, 0, 102});
  int32_t ref1 = 1000000, ref2 = 9000000;
  Signal(2, 1, ref1);
  ASSERT_EQ(orb_channel_control(cal, 101, 4, &ref1), 0u);
  Signal(2, 1, ref2);
  ASSERT_EQ(orb_channel_control(cal, 102, 4, &ref2), 0u);
  ASSERT_EQ(orb_close_channel(&cal), 0u);
  DWORD ch = Open(drv, {0x0202, 1, 1, 0, 1, 0, 102});
  ASSERT_NE(ch, 0u);
  for (int32_t applied : {5000000, -2000000, 0}) {
    Signal(2, 1, applied);
    INT32 v = 0;
    ASSERT_EQ(orb_read_channel_long(ch, &v), 0u);
    EXPECT_NEAR(v, applied, kStep16) << applied;  // within the converter's step
  }
  // Erasing the calibration makes the channel uncalibrated again.
  DWORD again = Open(drv, {0x0202, 1, 1, 4, 1, 0, 102});
  ASSERT_EQ(orb_channel_control(again, 105, 0, nullptr), 0u);
  EXPECT_EQ(Open(drv, {0x0202, 1, 1, 0, 1, 0, 102}, &code), 0u);
  EXPECT_EQ(code & 0xFFFF, orb::kNotCalibrated);
}

// Outputs hold what was written (clamped), drive it through their error, and after a
// calibration with reference and measured values drive what they hold.
TEST_F(Channels, AnalogOutputsHoldAndDrive) {
  DWORD drv = Driver(2, 44);
  DWORD out = Open(drv, {0x0203, 0, 0, 5, 1, 1, 102});  // uncorrected (calibrating)
  ASSERT_EQ(orb_write_channel_long(out, 4000000), 0u);
  INT32 v = 0;
  ASSERT_EQ(orb_read_channel_long(out, &v), 0u);
  EXPECT_EQ(v, 4000000);
  // The converter's code for 4 V (13107 steps of 305.18 uV), through its error.
  EXPECT_EQ(Module(2, &bench::Module::outputs)[0], 3904940);
  ASSERT_EQ(orb_write_channel_long(out, 25000000), 0u);
  orb_read_channel_long(out, &v);
  EXPECT_EQ(v, 10000000);  // clamped to the module's range
  // Calibration: references 1 V and 8 V, and what an instrument measured there.
  int32_t points[4] = {1000000, 8000000, 0, 0};
  for (int i = 0; i < 2; ++i) {
    orb_write_channel_long(out, points[i]);
    points[2 + i] = Module(2, &bench::Module::outputs)[0];
  }
  for (DWORD c = 101; c <= 104; ++c) ASSERT_EQ(orb_channel_control(out, c, 4, &points[c - 101]), 0u);
  DWORD corrected = Open(drv, {0x0203, 0, 0, 1, 1, 1, 102});
  ASSERT_NE(corrected, 0u);
  ASSERT_EQ(orb_write_channel_long(corrected, 6000000), 0u);
  EXPECT_NEAR(Module(2, &bench::Module::outputs)[0], 6000000, kStep16);
  // DAC blocks: one i32 per output.
  DWORD pair = Open(drv, {0x0203, 0, 1, 5, 1, 1, 102});
  int32_t dac[2] = {1000, -2000};
  uint32_t len = sizeof dac;
  ASSERT_EQ(orb_write_channel_block(pair, &len, dac), 0u);
  EXPECT_EQ(Module(2, &bench::Module::held)[1], -2000);
}

TEST_F(Channels, DigitalLinesLedsCountersAndConfiguration) {
  DWORD drv = Driver(2, 44);
  DWORD in = Open(drv, {0x0101, 0, 3, 1, 1, 0});
  DWORD out = Open(drv, {0x0102, 4, 7, 1, 1, 1});
  DWORD lines = Open(drv, {0x0103, 0, 7, 1, 1, 1});
  BYTE b = 0;
  ASSERT_EQ(orb_read_channel_uchar(in, &b), 0u);
  EXPECT_EQ(b, 5);  // lines the test applied
  ASSERT_EQ(orb_write_channel_uchar(out, 0x0A), 0u);
  EXPECT_EQ(Module(2, &bench::Module::digitalOut), 0xA0u);
  WORD w = 0;
  ASSERT_EQ(orb_read_channel_ushort(lines, &w), 0u);
  EXPECT_EQ(w, 0x05);  // all lines inputs: the applied levels
  ASSERT_EQ(orb_channel_control(lines, 171, 0, nullptr), 0u);  // to output
  orb_read_channel_ushort(lines, &w);
  EXPECT_EQ(w, 0xA0);
  ASSERT_EQ(orb_channel_control(lines, 172, 0, nullptr), 0u);  // back to input
  DWORD l = 0;
  orb_read_channel_ulong(lines, &l);
  EXPECT_EQ(l, 0x05u);
  EXPECT_EQ(orb_write_channel_uchar(in, 1) & 0xFFFF, orb::kChannelKind);
  orb_clear_error();

  // The carrier's chip: one LED byte each, written as a block.
  DWORD chip = Driver(9, 242);
  DWORD leds = Open(chip, {0x0402, 0, 15, 0, 0, 0});
  uint8_t pattern[16] = {2, 0, 2};
  uint32_t len = 16;
  ASSERT_EQ(orb_write_channel_block(leds, &len, pattern), 0u);
  uint8_t seen[16] = {};
  ASSERT_EQ(orb_read_channel_block(leds, &len, seen), 0u);
  EXPECT_EQ(std::memcmp(pattern, seen, 16), 0);

  // Counters: a 2-byte block sets the value a later read gives.
  DWORD counter = Open(Driver(5, 54), {0x0602, 1, 1, 1, 1, 1, 8});
  uint16_t start = 0x1234, got = 0;
  len = 2;
  ASSERT_EQ(orb_write_channel_block(counter, &len, &start), 0u);
  ASSERT_EQ(orb_read_channel_block(counter, &len, &got), 0u);
  EXPECT_EQ(got, 0x1234);

  // A configuration channel answers the module's range codes.
  DWORD config = Open(Driver(4, 32), {0x0401, 1, 1, 0, 1, 0, 0});
  uint16_t codes[4] = {};
  len = 8;
  ASSERT_EQ(orb_read_channel_block(config, &len, codes), 0u);
  EXPECT_EQ(codes[2], 101);
  len = 0;
  EXPECT_EQ(orb_write_channel_block(config, &len, nullptr), 0u);  // a bare command
}

// A timer counts down at 1 MHz on the bench clock while its software gate is open.
TEST_F(Channels, TimersRunOnTheBenchClock) {
  uint64_t now = 1000;
  bench::SetClockSource([&] { return now; });
  DWORD d02 = Driver(6, 40);
  DWORD timer = Open(d02, {0x0501, 0, 0, 0x8D, 0x20, 1, 1});  // software gate, 1 MHz, mode 0
  ASSERT_EQ(orb_write_channel_ushort(timer, 50000), 0u);
  now += 10;
  WORD count = 0;
  ASSERT_EQ(orb_read_channel_ushort(timer, &count), 0u);
  EXPECT_EQ(count, 50000);  // the gate is closed
  uint32_t open = 1, close = 0;
  ASSERT_EQ(orb_channel_control(timer, 122, 4, &open), 0u);
  now += 20;
  orb_read_channel_ushort(timer, &count);
  EXPECT_EQ(count, 30000);
  ASSERT_EQ(orb_channel_control(timer, 122, 4, &close), 0u);
  now += 100;
  orb_read_channel_ushort(timer, &count);
  EXPECT_EQ(count, 29900);  // the running reading took 100 ticks; it stands while closed
  orb_read_channel_ushort(timer, &count);
  EXPECT_EQ(count, 29900);
  DWORD periodic = Open(d02, {0x0501, 1, 1, 0x85, 0x22, 1, 1});  // no gate, mode 2
  ASSERT_EQ(orb_write_channel_ushort(periodic, 1000), 0u);
  now += 7;  // 7000 ticks: seven periods
  orb_read_channel_ushort(periodic, &count);
  EXPECT_EQ(count, 1000);
  bench::SetClockSource({});
}

TEST_F(Channels, InjectedReadFaultsAndHandles) {
  DWORD ch = Open(Driver(1, 21), {0x0202, 3, 3, 0, 1});
  bench::Bench::Current()->Inject({"orb_read_channel_long", 0xA8E0, 2, 0, 0, 1, 0});
  INT32 v = 0;
  EXPECT_EQ(orb_read_channel_long(ch, &v) & 0xFFFF, 0xA8E0);  // not ready, twice
  EXPECT_EQ(orb_read_channel_long(ch, &v) & 0xFFFF, 0xA8E0);
  EXPECT_EQ(bench::Bench::Current()->Pending(bench::Family::Orb), 0xA8E0);
  EXPECT_EQ(orb_read_channel_long(ch, &v), 0u);
  EXPECT_EQ(v, 2500000);
  EXPECT_EQ(orb_close_channel(&ch), 0u);
  EXPECT_EQ(orb_read_channel_long(ch, &v) & 0xFFFF, orb::kInvalidHandle);
  EXPECT_EQ(orb_trigger_channel(12345) & 0xFFFF, orb::kInvalidHandle);
}

}  // namespace
