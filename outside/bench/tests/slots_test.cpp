// The carriers' slots: the bench file's slot keys, the operator's placements as shared
// state, and the pins of a digital module in its slot with the board's faults and the probe.
#include <gtest/gtest.h>

#include <string>

#include "bench/bench.h"
#include "bench/registers.h"
#include "bench/slots.h"
#include "testing/home.h"

namespace {

using bench::Bench;
using bench::Board;

std::string Carrier(const std::string& keys) {
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 1, "layer": 0, "kind": "ORB-P11"}], "spares": [{"kind": "T-X05", "serial": 7}], )" + keys + "}]}";
}

class Slots : public krt::testing::HomeTest {
 protected:
  void TearDown() override {
    bench::EndProbeWalk();
    Bench::Install(nullptr);
  }
  // The levels of the T-X05 at (slot, 0) with the pins of `outputs` driving `driven`.
  uint64_t Levels(uint16_t slot, uint64_t outputs, uint64_t driven) {
    return Bench::Current()->View(0, [&](const Board* b) {
      return bench::SlotPinLevels(*b, *b->ModuleAt(slot, 0), outputs, driven);
    });
  }
};

TEST_F(Slots, BadSlotKeysAreNamed) {
  struct Case {
    const char* keys;
    const char* message;
  } cases[] = {
      {R"("slotShorts": [{"slot": 1, "pins": ["A3"]}])", "/boards/0/slotShorts/0/pins: two pins are expected"},
      {R"("slotShorts": [{"slot": 1, "pins": ["A3", "A3"]}])", "/boards/0/slotShorts/0/pins: two different pins"},
      {R"("slotShorts": [{"pins": ["A3", "A4"]}])", "/boards/0/slotShorts/0/slot: the slot is missing"},
      {R"("slotOpens": [{"slot": 16, "pin": "A5"}])", "/boards/0/slotOpens/0/slot: slots are 0 to 15"},
      {R"("slotOpens": [{"slot": 1, "pin": "A41"}])", "/boards/0/slotOpens/0/pin: a pin A1..A40 is expected"},
      {R"("dial": 256)", "/boards/0/dial: the number 256 is larger than 255"},
      {R"("spares": [{"slot": 2, "kind": "T-X05"}])", "/boards/0/spares/0: a spare module sits in no slot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string error;
    EXPECT_EQ(Bench::FromText(Carrier(c.keys), "/x/a.json", &error), nullptr);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(Bench::FromText(R"({"boards": [{"board": 0, "kind": "ORB-240", "dial": 3}]})", "/x/a.json", &error),
            nullptr);
  EXPECT_NE(error.find("/boards/0/dial: only an ORB-238 has a dial switch"), std::string::npos) << error;
}

// Where the operator put a module is the board's shared state: a bench of the same file
// loaded afresh (another process) finds it there, and it goes back the same way.
TEST_F(Slots, PlacementsAreSharedState) {
  const std::string json = Carrier(R"("dial": 7)");
  bench::UseBenchJson(json);
  std::string error;
  ASSERT_EQ(bench::SpareLayer(0, "T-X05"), 0);
  ASSERT_TRUE(bench::PlaceSpare(0, "T-X05", 2, &error)) << error;
  EXPECT_FALSE(bench::PlaceSpare(0, "T-X05", 3, &error));
  EXPECT_EQ(error, "no spare T-X05 on board 0");
  EXPECT_FALSE(bench::MoveModule(0, 2, 1, &error));
  EXPECT_EQ(error, "slot 1 is taken");
  ASSERT_TRUE(bench::MoveModule(0, 2, 4, &error)) << error;
  ASSERT_TRUE(bench::SetDial(0, 42, &error)) << error;
  bench::UseBenchJson(json);
  const uint32_t serialAt4 = Bench::Current()->View(0, [](const Board* b) {
    const bench::Module* m = b->ModuleAt(4, 0);
    return m && !b->ModuleAt(2, 0) ? m->serial : 0u;
  });
  EXPECT_EQ(serialAt4, 7u);
  EXPECT_EQ(bench::DialValue(0), 42);
  EXPECT_FALSE(bench::MoveModule(0, 2, 3, &error));
  EXPECT_EQ(error, "no module in slot 2");
  ASSERT_TRUE(bench::ReturnModule(0, 4, 0, bench::kSpareSlot, 0, &error)) << error;
  EXPECT_EQ(bench::SpareLayer(0, "T-X05"), 0);
}

// The pins of a T-X05 in its slot: its outputs, the board's short and open pin, the probe
// for its readings and the end of its walk.
TEST_F(Slots, ADigitalModuleReadsItsSlotsPins) {
  bench::UseBenchJson(Carrier(R"("slotShorts": [{"slot": 2, "pins": ["A3", "A7"]}],
                                 "slotOpens": [{"slot": 2, "pin": "A9"}])"));
  std::string error;
  ASSERT_TRUE(bench::PlaceSpare(0, "T-X05", 2, &error)) << error;
  const uint64_t a3 = 1ull << 2, a7 = 1ull << 6, a9 = 1ull << 8, a40 = 1ull << 39;
  EXPECT_EQ(Levels(2, a3 | a40, a3 | a40), a3 | a7 | a40) << "A7 follows A3 through the short";
  EXPECT_EQ(Levels(2, a9, a9), a9) << "an open pin still reads its own output";
  int left = 0;
  ASSERT_TRUE(bench::StartProbeWalk(0, 2, {9, 3}, [&left] { ++left; }, &error)) << error;
  EXPECT_EQ(Levels(2, 0, 0), 0u) << "the probe on A9 does not reach the module";
  for (int i = 0; i < bench::kProbeReadings; ++i) bench::NoteSlotReading(0, 2);
  EXPECT_EQ(bench::ProbePin(0, 2), 9);
  bench::NoteSlotReading(0, 1);  // another slot's reading
  bench::NoteSlotReading(0, 2);
  EXPECT_EQ(bench::ProbePin(0, 2), 3);
  EXPECT_EQ(Levels(2, 0, 0), a3 | a7);
  EXPECT_EQ(Levels(2, a7, 0), 0u) << "an output driving low beats the probe";
  for (int i = 0; i < bench::kProbeReadings; ++i) bench::NoteSlotReading(0, 2);
  EXPECT_EQ(left, 1) << "the last pin left";
  EXPECT_EQ(bench::ProbePin(0, 2), 0);
}

}  // namespace
