// The analog-output modules' ranges through ORBW32: what a range holds, which ranges a
// module lacks, and calibration kept per output and range.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "orb_bench_test.h"

namespace {

namespace orb = bench::orb;

// Slots 1, 2, 6 and 7 hold the same kind in different variants and versions, so a test can ask for
// one range on several of them and get different answers. Slot 1 starts with range 37 withheld on
// output 0, which the calibration test depends on.
const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-242", "modules": [
     {"slot": 1, "kind": "T-O05", "variant": 0, "version": "C5", "uncalibratedRanges": {"0": [37]}},
     {"slot": 2, "kind": "T-O05", "variant": 1, "version": "B2"},
     {"slot": 3, "kind": "ORB-P11"},
     {"slot": 4, "kind": "T-M02", "type": 45},
     {"slot": 5, "kind": "T-M01"},
     {"slot": 6, "kind": "T-O05", "variant": 2, "version": "C1"},
     {"slot": 7, "kind": "T-O05", "variant": 4, "version": "E1"}]}]})";

class OutputRanges : public OrbBenchTest {
 protected:
  OutputRanges() : OrbBenchTest(kBench) {}
  // Adds 0x8000 to the type, so 50 loads driver 0x8032 and 0x132 loads 0x8132. A failed load is
  // recorded without ending the test, since ASSERT cannot be used in a function that returns a
  // value.
  DWORD Driver(WORD slot, WORD type) {
    DWORD d = 0;
    EXPECT_EQ(orb_load_mdd(cpu_, slot, 0, 0, static_cast<WORD>(0x8000 + type), nullptr, &d), 0u);
    return d;
  }
  // A 14-byte output record {kind, n, n, flags, mode 4, parameter 1, range}; its code out.
  static DWORD Open(DWORD driver, WORD n, WORD flags, WORD range, DWORD* code = nullptr) {
    // The flags word decides more than one thing in these tests: 0 refuses an uncalibrated range
    // that 5 opens, and 3 selects the reference mode.
    WORD desc[7] = {0x0203, n, n, flags, 4, 1, range};
    DWORD ch = 0;
    DWORD c = orb_open_channel(driver, sizeof desc, desc, nullptr, nullptr, &ch);
    // With a code pointer a refusal is the caller's to judge, as the low 16 bits; without one it
    // fails the test.
    if (code) *code = c & 0xFFFF;
    else EXPECT_EQ(c, 0u) << range;
    orb_clear_error();
    return ch;
  }
};

TEST_F(OutputRanges, ValuesHoldWithinTheRangeOpened) {
  DWORD drv = Driver(1, 50);
  // A value beyond the range is held at its nearest end: 12000000 on range 102 reads back as
  // 10000000, and -1000000 on range 37 as 0. Range 38 holds 9000000 unchanged.
  struct Case {
    WORD range;
    bool word;  // the user range takes the 16-bit word
    int32_t written, held;
  } cases[] = {
      {102, false, 12000000, 10000000}, {102, false, -12000000, -10000000}, {101, false, 7000000, 5000000},
      {100, false, -3000000, -2500000}, {37, false, -1000000, 0},         {38, false, 9000000, 9000000},
      {36, false, 3000000, 2500000},    {129, false, 25000000, 20000000}, {165, true, 65535, 65535},
      {165, true, 32767, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.written);
    DWORD ch = Open(drv, 2, 5, c.range);
    ASSERT_EQ(c.word ? orb_write_channel_ushort(ch, WORD(c.written)) : orb_write_channel_long(ch, c.written), 0u);
    INT32 v = 0;
    ASSERT_EQ(orb_read_channel_long(ch, &v), 0u);
    EXPECT_EQ(v, c.held);
    // The bench keeps the value as written, before the limit is applied, so this compares with
    // written and not with held.
    EXPECT_EQ(bench::OutputAsked(0, 1, 0, 2), c.written);
    ASSERT_EQ(orb_close_channel(&ch), 0u);
  }
  // The user range's full word drives (nearly) 10 V.
  int32_t driven = bench::Bench::Current()->View(0, [](const bench::Board* b) { return b->ModuleAt(1, 0)->outputs.at(2); });
  // Depends on the order of the cases: the last one wrote 32767, so about 4999924 is expected,
  // still driven after its channel was closed.
  EXPECT_NEAR(driven, 10000000 * 32767.0 / 65535, 400);
}

TEST_F(OutputRanges, RangesAModuleLacksRefuseTheOpen) {
  struct Case {
    WORD slot, type, range;
    bool opens;
  } cases[] = {
      {1, 50, 129, true},  {1, 50, 165, true},  {2, 50, 129, false}, {2, 50, 165, false}, {2, 50, 102, true},
      {4, 45, 129, true},  {4, 45, 102, false}, {4, 45, 38, false},  {5, 112, 102, true}, {5, 112, 37, false},
      {1, 50, 177, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " range " << c.range);
    DWORD code = 0;
    WORD desc14[7] = {0x0203, 0, 0, 5, 4, 1, c.range};
    // Type 112 takes a longer record: a leading 1, the same seven words, then further fields; the
    // words not listed are zero.
    WORD desc30[15] = {1, 0x0203, 0, 0, 5, 4, 1, c.range, 0, 0, 20000};
    DWORD ch = 0;
    DWORD drv = Driver(c.slot, c.type);
    code = orb_open_channel(drv, c.type == 112 ? 30 : 14, c.type == 112 ? static_cast<void*>(desc30) : desc14, nullptr,
                            nullptr, &ch);
    EXPECT_EQ(code == 0, c.opens) << code;
    orb_clear_error();
    if (ch) orb_close_channel(&ch);
  }
}

// The T-O05's current outputs (variants 0 and 2), its reference mode (3: codes 145 to 148
// and 165 on any version) and the 17-word records of its buffered outputs (driver 0x8132).
TEST_F(OutputRanges, TheT_O05sOwnRanges) {
  // The mode travels in Open's flags argument. On slot 2, range 165 is refused with 5 but opens
  // with 3, and 149 is refused just past the last reference code.
  struct Case {
    WORD slot, mode, range;
    bool opens;
  } cases[] = {
      {6, 5, 129, true},  {2, 5, 129, false}, {2, 3, 145, true},  {2, 3, 148, true},  {2, 3, 165, true},
      {2, 5, 165, false}, {2, 3, 149, false}, {2, 3, 102, false}, {1, 5, 145, false}, {6, 3, 146, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " mode " << c.mode << " range " << c.range);
    DWORD code = 0;
    DWORD ch = Open(Driver(c.slot, 50), 1, c.mode, c.range, &code);
    EXPECT_EQ(code == 0, c.opens) << code;
    if (ch) orb_close_channel(&ch);
  }
  DWORD buffered = Driver(7, 0x132);
  for (WORD range : {WORD{102}, WORD{38}, WORD{129}}) {
    SCOPED_TRACE(range);
    // The range is the eighth word here, not the seventh as in Open's record.
    WORD desc[17] = {0, 0x0203, 2, 2, 5, 0, 4, range, 10, 1, 0, 0, 0, 160, 0, 60000, 0};
    DWORD ch = 0;
    DWORD code = orb_open_channel(buffered, sizeof desc, desc, nullptr, nullptr, &ch);
    EXPECT_EQ(code == 0, range != 129) << code;
    orb_clear_error();
    if (ch) orb_close_channel(&ch);
  }
}

// Calibrating one range calibrates only that range; erasing it leaves the others.
TEST_F(OutputRanges, CalibrationBelongsToTheOutputAndItsRange) {
  DWORD drv = Driver(1, 50);
  DWORD code = 0;
  // Flags 0 demands a calibrated range, so this open is refused and leaves no handle to close.
  Open(drv, 0, 0, 37, &code);
  EXPECT_EQ(code, orb::kNotCalibrated);  // withheld on this output and range only
  DWORD other = Open(drv, 0, 0, 38);
  ASSERT_NE(other, 0u);
  ASSERT_EQ(orb_close_channel(&other), 0u);

  // Flags 5 opens the range although it is uncalibrated, which gives the controls below a channel
  // to calibrate through.
  DWORD cal = Open(drv, 0, 5, 37);
  int32_t points[4] = {1000000, 4000000, 1000100, 3999800};
  // Controls 101 to 104 each take one point, points[c - 101]. The fourth is sent after the loop
  // because the expected answer changes with it.
  for (DWORD c = 101; c <= 103; ++c) {
    ASSERT_EQ(orb_channel_control(cal, c, 4, &points[c - 101]), 0u);
    DWORD early = 0;
    Open(drv, 0, 0, 37, &early);
    EXPECT_EQ(early, orb::kNotCalibrated) << "after " << c;  // only all four points correct it
  }
  ASSERT_EQ(orb_channel_control(cal, 104, 4, &points[3]), 0u);
  DWORD corrected = Open(drv, 0, 0, 37);
  ASSERT_NE(corrected, 0u);

  // Returns the first reference value, the 32 bits at byte 2 of information 135; memcpy is used
  // because that offset is not aligned for an INT32.
  auto values = [](DWORD ch) {
    BYTE b[18] = {};
    DWORD size = sizeof b;
    EXPECT_EQ(orb_channel_info(ch, 135, &size, b), 0u);
    INT32 ref1 = 0;
    std::memcpy(&ref1, b + 2, 4);
    return ref1;
  };
  DWORD on38 = Open(drv, 0, 5, 38);
  DWORD on37 = Open(drv, 0, 5, 37);
  // This handle sent no points itself; it reads the 1000000 that control 101 stored through cal,
  // so calibration is shared by the handles on one output and range.
  EXPECT_EQ(values(on37), 1000000);
  EXPECT_EQ(values(on38), 0);  // another range of the same output
  // Control 105 erases the calibration of the handle's own range: sent on range 38 it leaves range
  // 37 at 1000000, and only the second erase brings that to 0.
  ASSERT_EQ(orb_channel_control(on38, 105, 0, nullptr), 0u);
  EXPECT_EQ(values(on37), 1000000);
  ASSERT_EQ(orb_channel_control(on37, 105, 0, nullptr), 0u);
  EXPECT_EQ(values(on37), 0);
  for (DWORD* h : {&cal, &corrected, &on38, &on37}) orb_close_channel(h);
}

}  // namespace
