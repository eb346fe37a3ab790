// CCarrierInfo on a bench with one carrier of every served type: the central chip's slot
// by carrier type and preset, the carrier's name and chip id, both board numbers, the
// chip's identity read from that slot, and unknown types that change nothing.
#include <gtest/gtest.h>

#include <string>

#include "bench/bench_test.h"
#include "tarbus/carrier_info.h"
#include "testing/boxes.h"

namespace {

// Chips answer with the serial number 500000 + board (+1 for a kit board's second chip).
const char kBench[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238"},
  {"board": 1, "kind": "ORB-240"},
  {"board": 2, "kind": "ORB-241"},
  {"board": 3, "kind": "ORB-242", "chip": {"variant": 1}},
  {"board": 4, "kind": "ORB-243"},
  {"board": 5, "kind": "ORB-244"},
  {"board": 6, "kind": "ORB-768"},
  {"board": 7, "kind": "ORB-1024"},
  {"board": 8, "kind": "ORB-1536", "chip": {"version": "B2", "serial": 153608}},
  {"board": 9, "kind": "ORB-1536"}
]})";

constexpr WORD kNone = CCarrierInfo::kNoSlot;
constexpr WORD kUnknown = CCarrierInfo::kUnknownCarrier;

class CarrierInfo : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(kBench);
    StartOrbw32();
  }
};

TEST_F(CarrierInfo, ConstructionPresetsTheSlotOnly) {
  CCarrierInfo none;
  EXPECT_EQ(none.slot, DWORD(kNone));
  CCarrierInfo preset(13);
  EXPECT_EQ(preset.slot, 13u);
  EXPECT_EQ(preset.layer, 0u);
  EXPECT_EQ(std::string(preset.carrierName), "");
  EXPECT_EQ(preset.chipId, 0);
  EXPECT_EQ(preset.boardNumber, 0u);
  EXPECT_EQ(preset.Control(0), -1);  // no operation of its own
}

// Each case starts from a fresh object with the preset slot, layer 5 and board 77, so that
// what a call sets and what it leaves shows.
TEST_F(CarrierInfo, CarrierTypesGiveTheCentralChip) {
  struct Case {
    WORD board, type, preset;
    WORD result;
    DWORD slot;
    const char* name;
    WORD id;
    DWORD moduleType, serial;
    const char* model;
  } cases[] = {
      {0, 238, kNone, 0, 9, "ORB-238", 33006, 238, 500000, "ORB-238 Central-Chip"},
      {0, 238, 13, 0, 9, "ORB-238", 33006, 238, 500000, "ORB-238 Central-Chip"},
      {1, 240, kNone, 0, 9, "ORB-240", 34288, 240, 500001, "Central-Chip"},
      {2, 241, kNone, 0, 9, "ORB-241", 0, 241, 500002, "ORB-241 Central-Chip"},
      {3, 242, kNone, 0, 9, "ORB-242/x", 33010, 242, 500003, "ORB-242/4 Central-Chip"},
      {4, 243, kNone, 0, 12, "ORB-243", 33011, 243, 500004, "ORB-243 Central-Chip"},
      {4, 243, 13, 0, 12, "ORB-243", 33011, 243, 500004, "ORB-243 Central-Chip"},
      {4, 243, 0, 0, 12, "ORB-243", 33011, 243, 500004, "ORB-243 Central-Chip"},
      {5, 244, kNone, 0, 12, "ORB-244", 33012, 244, 500005, "ORB-244 Central-Chip"},
      {6, 768, kNone, 0, 12, "ORB-768", 0, 768, 500006, "ORB-768 Central-Chip"},
      {6, 768, 13, 0, 13, "ORB-768", 0, 768, 500007, "ORB-768 Central-Chip"},
      {7, 1024, kNone, 0, 12, "ORB-1024", 0, 1024, 500007, nullptr},
      {7, 1024, 13, 0, 13, "ORB-1024", 0, 1024, 500008, nullptr},
      {8, 1536, 5, 0, 0, "ORB-1536", 0, 1536, 153608, "ORB-1536 Central-Chip"},
      // Not served: nothing changes.
      {0, 239, kNone, kUnknown, kNone, "", 0, 0, 0, ""},
      {0, 239, 13, kUnknown, 13, "", 0, 0, 0, ""},
      {8, 65535, kNone, kUnknown, kNone, "", 0, 0, 0, ""},
  };
  krt::testing::BoxResponder boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " preset " << c.preset);
    CCarrierInfo info(c.preset);
    info.layer = 5;
    info.board = 77;
    EXPECT_EQ(info.SetCarrierType(c.board, c.type), c.result);
    const bool served = c.result != kUnknown;
    EXPECT_EQ(info.slot, c.slot);
    EXPECT_EQ(info.layer, served ? 0u : 5u);
    EXPECT_EQ(info.board, served ? DWORD(c.board) : 77u);
    EXPECT_EQ(info.boardNumber, served ? DWORD(c.board) : 0u);
    EXPECT_EQ(std::string(info.carrierName), c.name);
    EXPECT_EQ(info.chipId, c.id);
    EXPECT_EQ(info.moduleType, c.moduleType);
    EXPECT_EQ(info.serialNumber, c.serial);
    if (c.model) {
      EXPECT_EQ(std::string(info.modelName), c.model);
    }
    EXPECT_EQ(info.mddType, served ? 0x8000u + c.moduleType : 0u);
  }
  EXPECT_EQ(boxes.Count(), 0u);  // the caller shows what went wrong
}

TEST_F(CarrierInfo, FailingBoardInformationOfAnOrb1536IsReturned) {
  B().Inject({.call = "orb_get_board_info", .code = 1800, .count = -1, .board = 9});
  CCarrierInfo info;
  EXPECT_EQ(info.SetCarrierType(9, 1536), 1800);
  EXPECT_EQ(info.slot, 0u);
  EXPECT_EQ(info.layer, 0u);
  EXPECT_EQ(info.boardNumber, 9u);
  EXPECT_EQ(std::string(info.carrierName), "ORB-1536");
  EXPECT_EQ(info.moduleType, 0u);
  EXPECT_EQ(std::string(info.modelName), "Unknown Hardware");
}

// A chip that does not answer is unknown hardware, and the call still succeeds.
TEST_F(CarrierInfo, SilentChipStillSucceeds) {
  B().Inject({.call = "orb_get_module_info", .code = 0x0502, .count = -1, .board = 4});
  CCarrierInfo info;
  EXPECT_EQ(info.SetCarrierType(4, 243), 0);
  EXPECT_EQ(info.slot, 12u);
  EXPECT_EQ(info.moduleType, 0u);
  EXPECT_EQ(info.chipId, 33011);
}

// One object over several boards, as the support report uses it: an unknown type keeps
// the name and identity of the carrier set before.
TEST_F(CarrierInfo, UnknownTypeKeepsWhatAnEarlierCallSet) {
  CCarrierInfo info;
  ASSERT_EQ(info.SetCarrierType(4, 243), 0);
  for (WORD type : {WORD(239), WORD(0), WORD(0xFFFF)}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(info.SetCarrierType(0, type), kUnknown);
    EXPECT_EQ(info.board, 4u);
    EXPECT_EQ(info.boardNumber, 4u);
    EXPECT_EQ(info.slot, 12u);
    EXPECT_EQ(std::string(info.carrierName), "ORB-243");
    EXPECT_EQ(info.chipId, 33011);
    EXPECT_EQ(info.moduleType, 243u);
    EXPECT_EQ(info.serialNumber, 500004u);
    EXPECT_EQ(std::string(info.modelName), "ORB-243 Central-Chip");
  }
  // A kit board after another carrier still takes its first chip, not the slot left before.
  ASSERT_EQ(info.SetCarrierType(0, 238), 0);
  ASSERT_EQ(info.slot, 9u);
  EXPECT_EQ(info.SetCarrierType(6, 768), 0);
  EXPECT_EQ(info.slot, 12u);
  EXPECT_EQ(info.serialNumber, 500006u);
  // ... and a preset holds for every kit board the object is set to.
  CCarrierInfo second(13);
  ASSERT_EQ(second.SetCarrierType(4, 243), 0);
  EXPECT_EQ(second.SetCarrierType(7, 1024), 0);
  EXPECT_EQ(second.slot, 13u);
  EXPECT_EQ(second.serialNumber, 500008u);
}

}  // namespace
