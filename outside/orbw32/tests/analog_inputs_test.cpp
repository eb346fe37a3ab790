// What the analog-input modules add on ORBW32's channels: the noise of their inputs, the
// converter's code on raw data channels, and the calibration a reset drops after EEPROM
// word 40 was cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/home.h"

namespace {

const char* kBench = R"({"boards": [
  {"board": 0, "kind": "ORB-242", "modules": [
     {"slot": 1, "kind": "T-A06", "variant": 2, "signals": {"0": 1250000}, "noise": 5000, "noiseSeed": 3},
     {"slot": 2, "kind": "T-A07", "signals": {"0": -1250000}},
     {"slot": 3, "kind": "ORB-P11"},
     {"slot": 4, "kind": "T-A05", "signals": {"0": -3000000, "1": 9000000}},
     {"slot": 5, "kind": "T-A01", "variant": 1, "uncalibrated": true, "signals": {"0": -2500000}},
     {"slot": 6, "kind": "T-A06", "variant": 2, "converterBits": 24, "analogError": {"noise": [13, -13]}}
  ]}]})";

class AnalogInputs : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    bench::UseBenchJson(kBench);
    bench::ResetAnalogNoise();
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
  }
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
  }
  DWORD Open(WORD slot, WORD type, std::vector<uint16_t> words, DWORD* code = nullptr) {
    DWORD driver = 0;
    EXPECT_EQ(orb_load_mdd(cpu_, slot, 0, 0, static_cast<WORD>(0x8000 + type), nullptr, &driver), 0u);
    words.resize(19);
    DWORD ch = 0;
    const DWORD c = orb_open_channel(driver, words[0] == 1 ? 38 : 14, words.data(), nullptr, nullptr, &ch);
    if (code) *code = c;
    else EXPECT_EQ(c, 0u);
    return ch;
  }
  std::vector<INT32> Readings(DWORD ch, int n) {
    std::vector<INT32> out;
    for (int i = 0; i < n; ++i) {
      INT32 v = 0;
      EXPECT_EQ(orb_read_channel_long(ch, &v), 0u);
      out.push_back(v);
    }
    return out;
  }
  DWORD cpu_ = 0;
};

// A module's noise: spread around its signal with its deviation, the same series again for
// a fresh generator; a module without noise reads its signal every time.
TEST_F(AnalogInputs, NoiseIsGaussianAroundTheSignalAndRepeatable) {
  const DWORD ch = Open(1, 21, {1, 0x0202, 0, 0, 2});
  const std::vector<INT32> first = Readings(ch, 400);
  double mean = 0, square = 0;
  for (INT32 v : first) mean += v;
  mean /= first.size();
  for (INT32 v : first) square += (v - mean) * (v - mean);
  EXPECT_NEAR(mean, 1250000, 1000);
  EXPECT_NEAR(std::sqrt(square / first.size()), 5000, 750);
  bench::ResetAnalogNoise();
  EXPECT_EQ(Readings(ch, 400), first);
  const DWORD quiet = Open(2, 20, {1, 0x0202, 0, 0, 2});
  EXPECT_EQ(Readings(quiet, 3), (std::vector<INT32>{-1250000, -1250000, -1250000}));
}

// A T-A06 input's noise follows its record's filter frequency: the module's deviation at the
// no-filter rate 42000, the square root of F / 42000 of it below; a record without a
// frequency in 1 .. 42000 filters nothing.
TEST_F(AnalogInputs, TheTA06NoiseFollowsTheFilterFrequency) {
  struct Case {
    uint32_t filter;
    double deviation;
  } cases[] = {{42000, 5000}, {50, 172.5}, {60, 206.2}, {10500, 2500}, {0, 5000}, {42001, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    bench::ResetAnalogNoise();
    DWORD ch = Open(1, 21, {1, 0x0202, 0, 0, 2, 0, 0, 0, 0, 0, uint16_t(c.filter), uint16_t(c.filter >> 16)});
    const std::vector<INT32> readings = Readings(ch, 400);
    double mean = 0, square = 0;
    for (INT32 v : readings) mean += v;
    mean /= readings.size();
    for (INT32 v : readings) square += (v - mean) * (v - mean);
    EXPECT_NEAR(mean, 1250000, c.deviation / 5);
    EXPECT_NEAR(std::sqrt(square / readings.size()), c.deviation, c.deviation * 0.15);
    EXPECT_EQ(orb_close_channel(&ch), 0u);
  }
}

// The converter steps a bench file lists are added to the module's successive conversions
// in turn: a raw data channel reads them as codes (24 bits, unextended), a calibrated one
// as their value.
TEST_F(AnalogInputs, ListedConverterStepsAddToSuccessiveConversionsInTurn) {
  const DWORD raw = Open(6, 21, {1, 0x0202, 0, 0, 2, 0, 2});
  EXPECT_EQ(Readings(raw, 3), (std::vector<INT32>{13, 0xFFFFF3, 13}));
  const DWORD calibrated = Open(6, 21, {1, 0x0202, 1, 1, 2});
  EXPECT_EQ(Readings(calibrated, 2), (std::vector<INT32>{-15, 15}));  // 13 steps of 1.19 uV
}

// Raw data channels give the converter's code in the driver's width: the T-A07's 24-bit
// offset code (0x800000 at 0 V) through the unsigned read, the T-A05's offset binary saturating at
// the range's ends, the T-A01's 14 bits unextended; they open on an uncalibrated module.
TEST_F(AnalogInputs, RawDataChannelsGiveTheConvertersCode) {
  DWORD u = 0;
  ASSERT_EQ(orb_read_channel_ulong(Open(2, 20, {1, 0x0202, 0, 0, 2, 0, 2}), &u), 0u);
  EXPECT_EQ(u, 0x700000u);  // -1.25 V of +-10 V in 24 bits, offset binary
  WORD w = 0;
  ASSERT_EQ(orb_read_channel_ushort(Open(4, 32, {0x0202, 0, 0, 2, 1, 101, 2}), &w), 0u);
  EXPECT_EQ(w, 0x8000 - 19660);  // the uncorrected -3 V (on the converter's step) of +-5 V
  ASSERT_EQ(orb_read_channel_ushort(Open(4, 32, {0x0202, 1, 1, 2, 1, 37, 2}), &w), 0u);
  EXPECT_EQ(w, 0xFFFF);  // 9 V beyond 0 .. 5 V
  DWORD code = 0;
  Open(5, 36, {0x0201, 0, 0, 0, 1, 102, 10000}, &code);
  EXPECT_EQ(code, bench::orb::kNotCalibrated);
  orb_clear_error();
  SHORT s = 0;
  ASSERT_EQ(orb_read_channel_short(Open(5, 36, {0x0201, 0, 0, 2, 1, 102, 10000}), &s), 0u);
  EXPECT_EQ(s, 0x3800);  // -2048 in 14 bits
}

// EEPROM word 40 written 0: the next reset drops the calibration; other words, and the
// header's word 40 as delivered (0), keep it.
TEST_F(AnalogInputs, AResetAfterWord40WasClearedDropsTheCalibration) {
  auto calibrated = [] {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) {
      const bench::Module* m = b->ModuleAt(1, 0);
      return !m->uncalibrated && !m->calibration.empty();
    });
  };
  const DWORD ch = Open(1, 21, {1, 0x0202, 0, 0, 2});
  INT32 ref = 1000000;
  ASSERT_EQ(orb_channel_control(ch, 101, 4, &ref), 0u);
  ref = 2000000;
  bench::Bench::Current()->Change(0, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(1, 0)->signals[0] = 2500000;
    return 0;
  });
  ASSERT_EQ(orb_channel_control(ch, 102, 4, &ref), 0u);
  ASSERT_TRUE(calibrated());
  WORD value = 5;
  ASSERT_EQ(orb_write_eeprom(0, 1, 0, 82, 2, &value), 0u);  // word 41
  ASSERT_EQ(orb_reset_board(0, 100), 0u);
  EXPECT_TRUE(calibrated());
  value = 0;
  ASSERT_EQ(orb_write_eeprom(0, 1, 0, 80, 2, &value), 0u);
  EXPECT_TRUE(calibrated());  // until the reset
  ASSERT_EQ(orb_reset_board(0, 100), 0u);
  EXPECT_FALSE(calibrated());
  DWORD code = 0;
  Open(1, 21, {1, 0x0202, 0, 0, 2}, &code);
  EXPECT_EQ(code, bench::orb::kNotCalibrated);
}

}  // namespace
