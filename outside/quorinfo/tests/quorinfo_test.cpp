// The board list record of QUORINFO.
#include <gtest/gtest.h>

#include <cstring>

#include "bench/bench.h"
#include "quorinfo.h"
#include "testing/home.h"

namespace {

// Copies the bytes out because the record is a plain byte array without a promised alignment.
uint32_t U32(const uint8_t* r, int at) { uint32_t v; std::memcpy(&v, r + at, 4); return v; }

class Quorinfo : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    bench::UseBenchJson(R"({"boards": [
      {"board": 0, "kind": "ORB-240", "configuredType": 16, "connection": "local",
       "quorinfo": {"address": 768, "interrupt": 10, "identifier": 240}},
      {"board": 3, "kind": "QVX-7", "connection": "serial", "quorinfo": {"port": 2, "speed": 57600, "blockSize": 256}},
      {"board": 9, "kind": "ORB-1536", "connection": "tcpip", "quorinfo": {"server": "10.0.0.5", "connectionNumber": 4}},
      {"board": 12, "kind": "QVX-8", "connection": 7}
    ]})");
  }
  void TearDown() override { bench::Bench::Install(nullptr); }
  // Ten bytes longer than the 250-byte record, so a write past its end lands in memory the test
  // can check.
  uint8_t rec[260];
  DWORD Get(DWORD board) {
    // The filler makes stray writes and skipped fields visible: past the size, what the call
    // leaves alone still reads 0xAA.
    std::memset(rec, 0xAA, sizeof rec);
    uint32_t size = 250;
    std::memcpy(rec, &size, 4);
    return quor_get_board_parameters(board, rec);
  }
};

TEST_F(Quorinfo, RecordsByConnectionKind) {
  ASSERT_EQ(Get(0), 0u);
  EXPECT_EQ(U32(rec, 0), 250u);
  EXPECT_EQ(U32(rec, 8), 0u);
  EXPECT_EQ(U32(rec, 12), 16u);  // configured as a generic Tarbus board
  EXPECT_EQ(U32(rec, 16), 768u);
  EXPECT_EQ(U32(rec, 20), 10u);
  EXPECT_EQ(U32(rec, 40), 240u);
  EXPECT_EQ(rec[250], 0xAA);  // nothing beyond the record

  ASSERT_EQ(Get(3), 0u);
  EXPECT_EQ(U32(rec, 8), 1u);
  // The bench gives this board no configuredType; the 7 follows from its kind, QVX-7.
  EXPECT_EQ(U32(rec, 12), 7u);
  EXPECT_EQ(U32(rec, 16), 2u);
  EXPECT_EQ(U32(rec, 20), 57600u);
  EXPECT_EQ(U32(rec, 32), 256u);

  ASSERT_EQ(Get(9), 0u);
  EXPECT_EQ(U32(rec, 8), 6u);
  EXPECT_EQ(U32(rec, 12), 1536u);
  EXPECT_STREQ(reinterpret_cast<const char*>(rec + 16), "10.0.0.5");
  EXPECT_EQ(U32(rec, 216), 4u);

  // Connection 7 is neither local nor serial, so the record takes the server layout.
  ASSERT_EQ(Get(12), 0u);
  EXPECT_EQ(U32(rec, 8), 7u);  // a kind the callers skip is still reported as configured
}

TEST_F(Quorinfo, UnconfiguredBoardsAndDriverType) {
  // Board 1 is absent from the bench above, while 100 is outside the range of board numbers.
  EXPECT_NE(Get(1), 0u);
  EXPECT_NE(Get(100), 0u);
  // Starts at a value no board here has, so the 1 below must have been written by the call.
  WORD type = 99;
  EXPECT_EQ(quor_get_driver_type(3, &type), 0u);
  EXPECT_EQ(type, 1);
  EXPECT_NE(quor_get_driver_type(4, &type), 0u);
}

TEST_F(Quorinfo, DefaultBench) {
  bench::Bench::Install(nullptr);  // the installation's default bench
  int configured = 0;
  // Get returns 0 for a configured board, so each comparison adds 1 to the count.
  for (DWORD b = 0; b < 100; ++b) configured += Get(b) == 0;
  EXPECT_EQ(configured, 9);  // boards 0 to 7 and 11
  ASSERT_EQ(Get(1), 0u);
  EXPECT_EQ(U32(rec, 12), 8u);
}

}  // namespace
