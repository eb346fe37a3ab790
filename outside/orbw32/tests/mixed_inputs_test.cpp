// The mixed modules' analog inputs through ORBW32 (T-M02 types 44 and 45, T-M01): the
// internal measuring points, the ranges each input takes, the converter's raw codes and
// calibration per input and range.
#include <gtest/gtest.h>

#include <vector>

#include "orb_bench_test.h"

namespace {

namespace orb = bench::orb;

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-242", "modules": [
     {"slot": 1, "kind": "T-M02/U", "version": "B3", "temperature": 45,
      "signals": {"0": -10000000, "1": 2500000, "2": 12000000}, "uncalibratedRanges": {"0": [37]}},
     {"slot": 2, "kind": "T-M02", "type": 45, "version": "A1", "signals": {"0": 10000000}},
     {"slot": 3, "kind": "ORB-P11"},
     {"slot": 4, "kind": "T-M01", "temperature": 25, "signals": {"0": -10000000, "1": 5000000}},
     {"slot": 5, "kind": "T-M02/U", "version": "C1"}]}]})";

class MixedInputs : public OrbBenchTest {
 protected:
  MixedInputs() : OrbBenchTest(kBench) {}
  // An input of the module at the slot: T-M01's 30-byte record, else the 14-byte one.
  DWORD Open(WORD slot, WORD n, WORD flags, WORD range, DWORD* code = nullptr) {
    const WORD type = slot == 4 ? 112 : slot == 2 ? 45 : 44;
    DWORD driver = 0;
    EXPECT_EQ(orb_load_mdd(cpu_, slot, 0, 0, static_cast<WORD>(0x8000 + type), nullptr, &driver), 0u);
    std::vector<WORD> desc = slot == 4 ? std::vector<WORD>{1, 0x0202, n, n, flags, 1, 0, range, 0, 0, 20000, 0, 0, 0, 0}
                                       : std::vector<WORD>{0x0202, n, n, flags, 1, 0, range};
    DWORD ch = 0;
    const DWORD c = orb_open_channel(driver, DWORD(desc.size() * 2), desc.data(), nullptr, nullptr, &ch);
    if (code) *code = c & 0xFFFF;
    else EXPECT_EQ(c, 0u) << slot << " " << n << " " << range;
    orb_clear_error();
    return ch;
  }
  INT32 Long(DWORD ch) {
    INT32 v = 0;
    EXPECT_EQ(orb_read_channel_long(ch, &v), 0u);
    return v;
  }
  WORD Word(DWORD ch) {
    WORD w = 0;
    EXPECT_EQ(orb_read_channel_ushort(ch, &w), 0u);
    return w;
  }
};

// Inputs 4 to 7 read the module's own points: the reference (5 V on a T-M02 of letter 'B'),
// the supply, ground and the temperature sensor (T-M02 560 mV at 25 °C and 2 mV a degree;
// T-M01 ten-thousandths of a degree), each exactly.
TEST_F(MixedInputs, InternalPointsReadTheModulesOwnValues) {
  struct Case {
    WORD slot, n, range;
    INT32 value;
  } cases[] = {
      {1, 4, 102, 5000000}, {1, 5, 102, 3300000}, {1, 6, 102, 0}, {1, 7, 102, 600000},  // 45 °C
      {5, 4, 102, 2500000}, {5, 7, 102, 580000},                                       // letter 'C', 35 °C
      {2, 4, 36, 2500000},  {2, 5, 36, 3300000},                                       // T-M02/I, letter 'A'
      {4, 4, 102, 2500000}, {4, 5, 102, 3300000}, {4, 6, 102, 0}, {4, 7, 102, 250000},  // T-M01, 25 °C
  };
  for (const Case& c : cases) EXPECT_EQ(Long(Open(c.slot, c.n, 0, c.range)), c.value) << c.slot << " " << c.n;
}

// Each input takes its module's ranges; any other code refuses the open (0x1402).
TEST_F(MixedInputs, InputsTakeTheirModulesRangesOnly) {
  struct Case {
    WORD slot, n, range;
    bool opens;
  } cases[] = {
      {1, 0, 37, false /* no calibration, below */}, {1, 1, 38, true}, {1, 2, 101, true}, {1, 3, 102, true},
      {1, 0, 129, false}, {1, 0, 36, false}, {1, 4, 102, true},  {1, 4, 37, false}, {1, 7, 38, false},
      {2, 0, 129, true},  {2, 0, 102, false}, {2, 4, 36, true},  {2, 4, 37, false}, {2, 7, 102, false},
      {4, 0, 102, true},  {4, 3, 101, false}, {4, 7, 102, true}, {4, 5, 37, false},
  };
  for (const Case& c : cases) {
    DWORD code = 0;
    const DWORD ch = Open(c.slot, c.n, 0, c.range, &code);
    EXPECT_EQ(ch != 0, c.opens) << c.slot << " " << c.n << " " << c.range;
    if (!c.opens && !(c.slot == 1 && c.n == 0 && c.range == 37)) {
      EXPECT_EQ(code, orb::kChannelValue) << c.range;
    }
  }
  // A raw data channel needs no calibration, but a range all the same.
  DWORD code = 0;
  EXPECT_NE(Open(1, 0, 2, 37), 0u);
  EXPECT_EQ(Open(1, 0, 2, 129, &code), 0u);
  EXPECT_EQ(code, orb::kChannelValue);
}

// Raw data channels: the T-M02's 12 bits and the T-M01's 14 bits, straight binary on the
// unipolar ranges and two's complement on the bipolar ones, not sign-extended, saturating;
// the T-M01's uncorrected temperature channel gives its code as a word.
TEST_F(MixedInputs, RawDataChannelsGiveTheConvertersCode) {
  struct Case {
    WORD slot, n, flags, range, code;
  } cases[] = {
      {1, 0, 2, 102, 0x0800},  // -10 V: -2048
      {1, 0, 2, 101, 0x0800},  // saturated at -5 V
      {1, 1, 2, 102, 0x0200},  // 2.5 V
      {1, 1, 2, 37, 0x0800},   // 2.5 V of 0 .. 5 V
      {1, 2, 2, 38, 0x0FFF},   // 12 V beyond 0 .. 10 V
      {1, 4, 2, 102, 0x0400},  // the 5 V reference
      {2, 0, 2, 129, 0x0800},  // 10 mA of 0 .. 20 mA
      {2, 4, 2, 36, 0x0FFF},   // the 2.5 V reference at the end of 0 .. 2.5 V
      {4, 0, 2, 102, 0x2000},  // -10 V: -8192
      {4, 1, 2, 102, 0x1000},  // 5 V
      {4, 7, 4, 102, 205},     // 25 °C as 250000 of 10000000
  };
  for (const Case& c : cases) EXPECT_EQ(Word(Open(c.slot, c.n, c.flags, c.range)), c.code) << c.slot << " " << c.n;
}

// Calibration belongs to the input and its range: an input of an index the bench file names
// in uncalibratedRanges opens uncalibrated there (an entry holds for the output of that
// index as well), and its own calibration opens it.
TEST_F(MixedInputs, CalibrationBelongsToTheInputAndItsRange) {
  DWORD code = 0;
  EXPECT_EQ(Open(1, 0, 0, 37, &code), 0u);
  EXPECT_EQ(code, orb::kNotCalibrated);
  EXPECT_NE(Open(1, 0, 0, 102), 0u);
  DWORD cal = Open(1, 0, 4, 37);
  ASSERT_NE(cal, 0u);
  auto apply = [](INT32 value) {
    bench::Bench::Current()->Change(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(1, 0)->signals[0] = value;
      return 0;
    });
  };
  INT32 ref1 = 1000000, ref2 = 4000000;
  apply(ref1);
  ASSERT_EQ(orb_channel_control(cal, 101, 4, &ref1), 0u);
  apply(ref2);
  ASSERT_EQ(orb_channel_control(cal, 102, 4, &ref2), 0u);
  const DWORD ch = Open(1, 0, 0, 37);
  ASSERT_NE(ch, 0u);
  EXPECT_NEAR(Long(ch), ref2, 400);
  // The output 0 of that module at 37 is refused the same way.
  DWORD driver = 0;
  ASSERT_EQ(orb_load_mdd(cpu_, 1, 0, 0, 0x8000 + 44, nullptr, &driver), 0u);
  WORD out[7] = {0x0203, 0, 0, 1, 1, 1, 37};
  DWORD outCh = 0;
  EXPECT_EQ(orb_open_channel(driver, sizeof out, out, nullptr, nullptr, &outCh) & 0xFFFF, orb::kNotCalibrated);
}

}  // namespace
