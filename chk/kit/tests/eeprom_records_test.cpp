// The production record's serial number and the network area's sequence, on hand-made byte
// images and on a bench built in the test.
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "bench/bench.h"
#include "chk/eeprom_records.h"
#include "orbw32.h"
#include "testing/clock.h"

namespace {

// The serial number is the u32 at byte 2, little-endian, whatever the bytes around it.
TEST(ProductionRecord, SerialIsTheWordAtByte2) {
  const struct {
    std::array<BYTE, 22> bytes;
    DWORD serial;
  } cases[] = {
      {{4, 0, 0x45, 0x23, 0x01, 0x00, 9, 3, 0xE5, 0x07}, 0x00012345},
      {{0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF}, 0x12345678},
      {{}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(chk::ProductionSerial(c.bytes.data()), c.serial);
}

class NetworkAreaTest : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(R"({ "boards": [ { "board": 0, "kind": "ORB-240", "connection": "local",
      "modules": [ { "slot": 2, "layer": 0, "kind": "T-N02", "serial": 74565 } ] } ] })");
  }
  void TearDown() override { bench::Bench::Install(nullptr); }

  static const bench::Eeprom& Eeprom() {
    static bench::Eeprom copy;
    bench::Bench::Current()->View(0, [](const bench::Board* b) -> bench::Code {
      copy = b->ModuleAt(2, 0)->eeprom;
      return 0;
    });
    return copy;
  }
};

// A first write creates the area and writes its checksum when asked; a second opening
// finds the area (its "exists" answer cleared) and reads the record whole.
TEST_F(NetworkAreaTest, CreateWriteThenReadBack) {
  std::array<BYTE, 36> record{};
  std::iota(record.begin(), record.end(), BYTE{0xE0});
  {
    chk::NetworkArea area(0, 2, 0, 36);
    ASSERT_EQ(area.Open() & 0xFFFF, 0u);
    BYTE production[22];
    ASSERT_EQ(chk::ReadProductionRecord(0, 2, 0, production) & 0xFFFF, 0u);
    EXPECT_EQ(chk::ProductionSerial(production), 74565u);
    ASSERT_EQ(area.Write(record.data(), true) & 0xFFFF, 0u);
    EXPECT_EQ(area.Close() & 0xFFFF, 0u);
  }
  const bench::Eeprom& e = Eeprom();
  ASSERT_EQ(e.areas.count(40), 1u);
  EXPECT_TRUE(std::equal(record.begin(), record.end(), e.areas.at(40).begin()));
  EXPECT_EQ(e.checksums.at(40), std::accumulate(record.begin(), record.end(), 0u) & 0xFFFF);

  chk::NetworkArea again(0, 2, 0, 36);
  ASSERT_EQ(again.Open() & 0xFFFF, 0u);  // the area exists: no error
  std::array<BYTE, 36> read{};
  ASSERT_EQ(again.Read(read.data()) & 0xFFFF, 0u);
  EXPECT_EQ(read, record);
  std::array<BYTE, 36> other{};
  ASSERT_EQ(again.Write(other.data(), false) & 0xFFFF, 0u);
  EXPECT_EQ(Eeprom().checksums.at(40), std::accumulate(record.begin(), record.end(), 0u) & 0xFFFF);  // not rewritten
}

// Opening an EEPROM that is not there fails with the driver's code, and closing it then
// calls nothing.
TEST_F(NetworkAreaTest, NoModuleGivesTheDriversCode) {
  chk::NetworkArea area(0, 6, 0, 30);
  EXPECT_NE(area.Open() & 0xFFFF, 0u);
  orb_clear_error();
  EXPECT_EQ(area.Close(), 0u);
}

}  // namespace
