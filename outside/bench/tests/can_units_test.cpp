// The older family's CAN units on the bench: the links a QVX-6's bench file fits, their
// SCC and link EEPROMs and ports, the V-49's port, the registers that read back, and both
// units of the default bench on its bus "plant".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/can_units.h"
#include "bench/wires.h"
#include "testing/clock.h"
#include "testing/home.h"

using namespace bench;

namespace {

class CanUnits : public krt::testing::VirtualClockTest {
 protected:
  void TearDown() override { Bench::Install(nullptr); }
};

uint16_t Word(const Board& b, uint16_t area, uint16_t word) {
  uint16_t v = 0xEEEE;
  EXPECT_TRUE(QvxReadDirect(b, area, word, &v)) << "area " << area << " word " << word;
  return v;
}

std::vector<std::string> LinkPorts(const Board& b) {
  std::vector<std::string> out;
  for (const PortSpec& p : DeclaredPorts(b, nullptr)) out.push_back(std::string(1, p.link) + "/" + p.name);
  return out;
}

// Links A (J-F03, revision B, timing words), C (a serial J-S04) and F (type code 72, J-F02:
// no port of the bench) fill their SCCs' words as KRT32's tree and the serial assistant
// read them, and their own EEPROMs at 32 + link.
TEST_F(CanUnits, LinksFillTheSccAndLinkEeproms) {
  Bench& b = UseBenchJson(R"({"boards": [{"board": 3, "kind": "QVX-6", "links": {
    "A": {"kind": "J-F03", "revision": 2, "eeprom": {"words": {"12": "0x0020", "15": 100}}, "can": {"CAN0": "plant"}},
    "C": {"kind": "J-S04"},
    "F": {"type": 72, "revision": 3}}}]})");
  b.View(3, [](const Board* bd) {
    EXPECT_EQ(Word(*bd, 1, 0), kSccWordVariant);
    EXPECT_EQ(Word(*bd, 1, 2), kSccDefaultType);
    EXPECT_EQ(Word(*bd, 1, 3), kSccDefaultClock);
    EXPECT_EQ(Word(*bd, 1, 8), kJF03TypeCode);
    EXPECT_EQ(Word(*bd, 1, 9), 2);
    EXPECT_EQ(Word(*bd, 1, 12), 0);  // link B: not fitted
    EXPECT_EQ(Word(*bd, 2, 8), 32);  // link C
    EXPECT_EQ(Word(*bd, 2, 9), 1);
    EXPECT_EQ(Word(*bd, 3, 12), 72);  // link F
    EXPECT_EQ(Word(*bd, 3, 13), 3);
    EXPECT_EQ(Word(*bd, 32, 1), kJF03TypeCode);
    EXPECT_EQ(Word(*bd, 32, 2), 2);
    EXPECT_EQ(Word(*bd, 32, 12), 0x0020);
    EXPECT_EQ(Word(*bd, 32, 15), 100);
    EXPECT_EQ(Word(*bd, 34, 1), 32);
    EXPECT_EQ(Word(*bd, 37, 1), 72);
    EXPECT_EQ(QvxDirectWords(*bd, 33), -1);  // link B has no EEPROM
    // A J-F03 link is a CAN unit; every other link is its SCC channel's serial line.
    EXPECT_EQ(LinkPorts(*bd), (std::vector<std::string>{"A/CAN0", "B/S", "C/S", "D/S", "E/S", "F/S"}));
    EXPECT_TRUE(IsCanLink(*bd, 0));
    EXPECT_FALSE(IsCanLink(*bd, 2));
    EXPECT_EQ(QvxLinkTypeCode(*bd, 5), 72);
    EXPECT_FALSE(QvxLinkTypeCode(*bd, 1));
    return 0;
  });
  // A QVX-6 without links keeps its zeroed SCC EEPROMs; its links are serial lines only.
  Bench& plain = UseBenchJson(R"({"boards": [{"board": 3, "kind": "QVX-6"}]})");
  plain.View(3, [](const Board* bd) {
    EXPECT_EQ(Word(*bd, 1, 0), 0);
    EXPECT_EQ(LinkPorts(*bd), (std::vector<std::string>{"A/S", "B/S", "C/S", "D/S", "E/S", "F/S"}));
    return 0;
  });
}

TEST_F(CanUnits, BadLinksNameTheirPlace) {
  const std::string qvx6 = R"({"boards": [{"board": 3, "kind": "QVX-6", )";
  struct Case {
    std::string text, message;
  } cases[] = {
      {qvx6 + R"("links": {"A": {"kind": "J-X99"}}}]})", "/boards/0/links/A/kind: unknown J-Port kind \"J-X99\""},
      {qvx6 + R"("links": {"G": {"kind": "J-F03"}}}]})", "/boards/0/links/G: links are A to F"},
      {qvx6 + R"("links": {"A": {"revision": 2}}}]})", "/boards/0/links/A/revision: a link's \"kind\" or \"type\" is missing"},
      {qvx6 + R"("links": {"A": {"kind": "J-F03", "revision": 256}}}]})",
       "/boards/0/links/A/revision: a number 0 to 255 is expected"},
      {qvx6 + R"("links": {"A": {"kind": "J-F03", "eeprom": {"words": {"64": 1}}}}}]})",
       "/boards/0/links/A/eeprom/words/64: words 0 to 63 are expected"},
      {qvx6 + R"("links": {"A": {"kind": "J-F03", "eeprom": {"words": {"3": "0x1G"}}}}}]})",
       "/boards/0/links/A/eeprom/words/3: a number 0 to 65535 is expected"},
      {qvx6 + R"("links": {"A": {"kind": "J-F03", "eeprom": {"size": 4}}}}]})",
       "/boards/0/links/A/eeprom/size: a link's EEPROM takes \"words\""},
      {qvx6 + R"("modules": [{"slot": 1, "kind": "V-49"}], "links": {"B": {"kind": "J-F03"}}}]})",
       "/boards/0/links/B: slot 1 holds a module, not the SCC of link B"},
      {R"({"boards": [{"board": 1, "kind": "QVX-8", "links": {"A": {"kind": "J-F03"}}}]})",
       "/boards/0/links/A: only a QVX-6 has J-Port links"},
      // A serial link has no CAN port for the wiring.
      {qvx6 + R"("links": {"C": {"kind": "J-S04", "can": {"CAN0": "plant"}}}}]})",
       "/boards/0/links/C/can/CAN0: this link has no port \"CAN0\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Bench::FromText(c.text, "t.json", &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error << "\n expected: " << c.message;
  }
}

// DOUT-0/1 of a V-49 and the links' LEDs are registers that read back, in every process
// (volatile state).
TEST_F(CanUnits, OutputsReadBack) {
  Bench& b = UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 4, "kind": "V-49"}]},
    {"board": 3, "kind": "QVX-6", "links": {"A": {"kind": "J-F03"}, "D": {"kind": "J-F03"}}}]})");
  ASSERT_EQ(b.ChangeVolatile(1, [](Board& bd) {
    SetV49Output(*bd.ModuleAt(4, 0), 1, true);
    return 0;
  }), 0);
  ASSERT_EQ(b.ChangeVolatile(3, [](Board& bd) {
    SetQvxLinkLed(bd, 3, true);
    return 0;
  }), 0);
  b.View(1, [](const Board* bd) {
    const Module& m = *bd->ModuleAt(4, 0);
    EXPECT_TRUE(IsV49Module(m));
    EXPECT_FALSE(V49Output(m, 0));
    EXPECT_TRUE(V49Output(m, 1));
    return 0;
  });
  b.View(3, [](const Board* bd) {
    EXPECT_FALSE(QvxLinkLed(*bd, 0));
    EXPECT_TRUE(QvxLinkLed(*bd, 3));
    return 0;
  });
}

// The default bench: board 1's V-49 in slot 4 (revision B, 500 kBit/s at 8 MHz, interrupt
// 125) and board 3's J-F03 at link A (revision B, 20 MHz, 500 kBit/s) share the bus "plant":
// a frame one node sends the other receives.
TEST_F(CanUnits, TheDefaultBenchsUnitsShareThePlantBus) {
  std::string error;
  auto owned = Bench::FromFile(krt::testing::BuildDir() + "/bench/default.json", &error);
  ASSERT_TRUE(owned) << error;
  Bench::Install(std::move(owned));
  Bench& b = *Bench::Current();
  b.View(1, [](const Board* bd) {
    const Module* m = bd->ModuleAt(4, 0);
    EXPECT_TRUE(m && IsV49Module(*m));
    EXPECT_EQ(Word(*bd, 4, 0), 0x0231);
    const std::vector<uint16_t> timing = {Word(*bd, 4, 2), Word(*bd, 4, 3), Word(*bd, 4, 4), Word(*bd, 4, 5),
                                          Word(*bd, 4, 6), Word(*bd, 4, 7), Word(*bd, 4, 9), Word(*bd, 4, 10)};
    EXPECT_EQ(timing, (std::vector<uint16_t>{125, 13, 2, 1, 1, 1, 0, 125}));
    return 0;
  });
  b.View(3, [](const Board* bd) {
    EXPECT_TRUE(IsCanLink(*bd, 0));
    EXPECT_EQ(Word(*bd, 1, 9), 2);
    std::vector<uint16_t> words;
    for (uint16_t w : {1, 2, 12, 13, 14, 15, 16, 17, 18, 19}) words.push_back(Word(*bd, 32, w));
    EXPECT_EQ(words, (std::vector<uint16_t>{64, 2, 0x0020, 8, 0, 100, 16, 3, 1, 1}));
    return 0;
  });
  ASSERT_EQ(CanInit("1/4/CAN0", 500000), WireResult::kOk);
  ASSERT_EQ(CanInit("3/A/CAN0", 500000), WireResult::kOk);
  CanFrame f;
  f.id = 0x123;
  f.length = 2;
  f.data = {0xAB, 0xCD};
  uint64_t done = 0;
  ASSERT_EQ(CanSend("1/4/CAN0", f, &done), WireResult::kOk);
  EXPECT_FALSE(CanReceive("3/A/CAN0"));  // on its way
  clock_.Advance(static_cast<int64_t>((done - WireNowNs()) / 1000000) + 1);
  std::optional<CanFrame> got = CanReceive("3/A/CAN0");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->id, 0x123u);
  EXPECT_EQ(got->data[1], 0xCD);
}

}  // namespace
