// The test adapter's driver through ORBW32: relay lists, DACs, ADC selectors, the
// calibration block and raw samples, on a bench built in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/adapter.h"
#include "bench/bench.h"
#include "orbw32.h"
#include "testing/home.h"

namespace {

// Drives a simulated test adapter through the public ORBW32 calls and compares the readings with
// values worked out from its circuit. Each test gets a new bench with a CPU in slot 3 and two
// adapters: slot 4 has a fixed ADC offset of 120, no noise and a 1 kohm load on A8, and slot 5 has
// no valid calibration. Tests open channels from ten-word records, set relays and DACs, then read
// back.
const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-X01", "version": "C1", "adapter": {"adcOffset": 120, "noise": 0,
   "loads": [{"a": "A8", "ohms": 1000}]}},
  {"slot": 5, "kind": "T-X01", "adapter": {"calibration": false}}]}]})";

class AdapterChannels : public krt::testing::HomeTest {
 protected:
  // The bench must be installed before the library starts, and the CPU connected before a driver
  // is loaded through its handle.
  void SetUp() override {
    HomeTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 4, 0, 0, 0x8080, nullptr, &device_), 0u);
  }
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
  }
  // The size passed is fixed at 20 bytes, so words must hold ten entries. Device 0 stands for the
  // slot 4 adapter.
  DWORD Open(std::vector<WORD> words, DWORD device = 0) {
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(device ? device : device_, 20, words.data(), nullptr, nullptr, &h) & 0xFFFF, 0u);
    return h;
  }
  // Opens a new channel at each call, and the tests leave it open until orb_exit_lib in TearDown.
  DWORD Adc(WORD selector) { return Open({514, 0, 0, 0, 1, 0, 102, selector, 0, 300}); }
  // A failed ASSERT leaves only this helper; the test itself runs on.
  void Relays(DWORD h, std::vector<WORD> list) {
    DWORD bytes = static_cast<DWORD>(2 * list.size());
    ASSERT_EQ(orb_write_channel_block(h, &bytes, list.data()), 0u);
  }
  // Both values are in microvolts and go out as one 8-byte block, so 5000000 sets 5 V.
  void Dacs(DWORD h, int32_t dac1, int32_t dac2) {
    int32_t v[2] = {dac1, dac2};
    DWORD bytes = 8;
    ASSERT_EQ(orb_write_channel_block(h, &bytes, v), 0u);
  }
  INT32 Read(DWORD h) {
    INT32 v = 0;
    EXPECT_EQ(orb_read_channel_long(h, &v), 0u);
    return v;
  }
  // Asks the simulated adapter directly, so a relay check doesn't rest on the library's own reads.
  std::vector<uint16_t> Closed() {
    std::vector<uint16_t> out;
    bench::Bench::Current()->View(0, [&](const bench::Board* bd) {
      out = bench::AdapterAt(*bd, 4, 0)->ClosedRelays();
      return 0;
    });
    return out;
  }
  DWORD cpu_ = 0, device_ = 0;
};

TEST_F(AdapterChannels, RelayListClosesExactlyItsRelays) {
  DWORD matrix = Open({258, 0, 511, 0, 4, 4, 0, 0, 0, 0});
  Relays(matrix, {96, 493, 512, 96});  // an empty entry and a duplicate
  EXPECT_EQ(Closed(), (std::vector<uint16_t>{96, 493}));
  // A list replaces the previous one, so 96 and 493 must open again.
  Relays(matrix, {194});
  EXPECT_EQ(Closed(), (std::vector<uint16_t>{194}));
  Relays(matrix, {});
  EXPECT_TRUE(Closed().empty());
  // Three bytes are not a whole number of two-byte entries.
  DWORD odd = 3;
  WORD list[2] = {1, 2};
  EXPECT_EQ(orb_write_channel_block(matrix, &odd, list), bench::orb::kBadParameter);
  EXPECT_EQ(orb_close_channel(&matrix), 0u);
}

TEST_F(AdapterChannels, ReadingsFollowTheRouting) {
  DWORD matrix = Open({258, 0, 511, 0, 4, 4, 0, 0, 0, 0});
  DWORD dac = Open({515, 0, 1, 0, 4, 1, 102, 0, 0, 0});
  Dacs(dac, 5000000, -2000000);
  EXPECT_EQ(Read(Adc(1)), 120);
  EXPECT_EQ(Read(Adc(5)), 120 - 3300000);  // supplies read with inverted sign
  EXPECT_EQ(Read(Adc(6)), 120 - 5000000);
  // The DAC values set above return with their own sign plus the offset: 5000120 here and -1999880
  // for selector 8.
  EXPECT_EQ(Read(Adc(7)), 120 + 5000000);
  EXPECT_EQ(Read(Adc(8)), 120 - 2000000);
  EXPECT_EQ(Read(Adc(9)), 120) << "no relay closed, no current";
  Relays(matrix, {194});  // C1_DAC1B-R2: 5 V over 10 + 119 + 10 ohms
  // The reading is the drop over 10 of the 139 ohms: 359712 uV, or 359832 with the offset.
  EXPECT_EQ(Read(Adc(9)), 120 + static_cast<INT32>(std::round(5e6 * 10 / 139)));
  Relays(matrix, {223, 159});  // DAC1 onto A8 (1 kohm to ground), INA1 on A8
  // The 1256 ohms are 10 + 127 + 119 in the path plus the 1000 ohm load, which gives 3980892 uV
  // before the offset.
  INT32 expected = static_cast<INT32>(std::round(5e6 * 1000 / 1256));
  EXPECT_NEAR(Read(Adc(12)), 120 + expected, 1);
  EXPECT_NEAR(Read(Adc(11)), 120 + expected, 1) << "INB1 open reads 0";
  // Supply currents: raw = (mA * 1e6 - offset) / gain with the calibration block's values.
  EXPECT_EQ(Read(Adc(2)), static_cast<INT32>(std::round((85e6 + 13.4e6) / 930)));
  // -10.64e6 / -260 rounds to 40923; the 120 offset has no part in the current readings.
  EXPECT_EQ(Read(Adc(4)), static_cast<INT32>(std::round((-21e6 + 10.36e6) / -260)));
}

TEST_F(AdapterChannels, CalibrationBlock) {
  DWORD cal = Open({1025, 1, 1, 0, 1, 1, 0, 0, 0, 0});
  uint8_t block[80] = {};
  DWORD size = 80;
  ASSERT_EQ(orb_read_channel_block(cal, &size, block), 0u);
  EXPECT_EQ(size, 80u);
  uint32_t rs1 = 0;
  int32_t offset = 0;
  std::memcpy(&rs1, block + 12, 4);
  // This is the offset behind selector 2 in ReadingsFollowTheRouting, where subtracting it appears
  // as + 13.4e6.
  std::memcpy(&offset, block + 20, 4);
  EXPECT_EQ(rs1, 10000000u);
  EXPECT_EQ(offset, -13400000);

  DWORD other = 0;
  ASSERT_EQ(orb_load_mdd(cpu_, 5, 0, 0, 0x8080, nullptr, &other), 0u);
  // Opening succeeds even without valid calibration; the error comes with the first read.
  DWORD damaged = Open({1025, 1, 1, 0, 1, 1, 0, 0, 0, 0}, other);
  EXPECT_EQ(orb_read_channel_block(damaged, &size, block), bench::adapter::kCalibrationDamaged);
}

TEST_F(AdapterChannels, RawSamplesOfBothWidths) {
  DWORD matrix = Open({258, 0, 511, 0, 4, 4, 0, 0, 0, 0});
  DWORD dac = Open({515, 0, 1, 0, 4, 1, 102, 0, 0, 0});
  DWORD raw = Open({514, 0, 0, 6, 1, 0, 102, 12, 0, 1});
  Relays(matrix, {223, 159});
  Dacs(dac, -5000000, 0);  // A8 at -5 V * 1000 / (10 + 127 + 119 + 1000)
  double volts = -5.0 * 1000 / 1256;
  WORD narrow = 0;
  DWORD wide = 0;
  ASSERT_EQ(orb_read_channel_ushort(raw, &narrow), 0u);
  ASSERT_EQ(orb_read_channel_ulong(raw, &wide), 0u);
  // Steps of 20 V / 4096 make -3.98 V the code -815, which is 0xCD1 in 12 bits.
  EXPECT_EQ(narrow, static_cast<WORD>(std::lround(volts / (20.0 / 4096)) & 0xFFF));
  // The finer step gives -13045, or 0xCD0B in 16 bits, moved up one byte to 0xCD0B00.
  EXPECT_EQ(wide, (static_cast<DWORD>(std::lround(volts / (20.0 / 65536))) & 0xFFFF) << 8);
  INT32 v;
  EXPECT_EQ(orb_read_channel_long(raw, &v), bench::orb::kChannelCommand) << "raw channels give no microvolts";
  DWORD bad = 0;
  std::vector<WORD> unknown = {999, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Calls the library directly because Open expects success.
  EXPECT_EQ(orb_open_channel(device_, 20, unknown.data(), nullptr, nullptr, &bad), bench::orb::kBadParameter);
}

}  // namespace
