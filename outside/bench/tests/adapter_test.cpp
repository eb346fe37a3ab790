// The test adapter's nets: DC solutions of small networks against values computed by hand,
// the adapter's part of the bench file and of the state on disk.
#include <gtest/gtest.h>

#include <cmath>

#include "bench/adapter.h"
#include "bench/bench.h"
#include "testing/home.h"

namespace {

using bench::Adapter;
using bench::PinLoad;

// Relays: 194 C1_DAC1B-R2, 210 C1_DAC1-R2, 207 C1_DAC1B-A8, 175 C1_DAC2B-A8, 223 C1_DAC1-A8,
// 159 INA1-A8, 96 A1-K2_2, 317 C2_DAC2-K1_2. RS 10, DAC line 127, relay 135, ground 10 ohms.
TEST(AdapterNet, SmallNetworksByHand) {
  struct Case {
    const char* what;
    std::vector<uint16_t> relays;
    std::vector<PinLoad> loads;
    double dac1, dac2;
    double sense1, sense2;  // volts across RS1 / RS2
    const char* node;
    double volts;           // at `node`
  } cases[] = {
      {"DAC1B to ground: 5 V / (10 + 135 + 10)", {194}, {}, 5, 0, 5 * 10 / 155.0, 0, "R2", 5 * 10 / 155.0},
      {"main DAC1 line to ground adds 127", {210}, {}, 5, 0, 5 * 10 / 282.0, 0, "C1_DAC1", 5 * (135 + 10) / 282.0},
      {"pin load read by INA1", {223, 159}, {{"A8", "GND", 1000, {}}}, 5, 0, 5 * 10 / 1272.0, 0, "INA1",
       5 * 1000 / 1272.0},
      {"DAC2 through the K link to a pin on side 0", {96, 317}, {{"A1", "GND", 500, {}}}, 0, 5, 0, 5 * 10 / 907.0, "A1",
       5 * 500 / 907.0},
      {"two branches of 145 ohms in parallel", {194, 207}, {{"A8", "GND", 10, {}}}, 5, 0, 5 * 10 / 82.5, 0,
       "C1_DAC1B", 5 * 72.5 / 82.5},
      {"DAC1 into DAC2: the sink reads negative", {207, 175}, {}, 5, 0, 5 * 10 / 290.0, -5 * 10 / 290.0, "A8",
       5 * 145 / 290.0},
      {"a pin source drives current into a 0 V DAC", {207}, {{"A8", "GND", 1000, 5.0}}, 0, 0, -5 * 10 / 1145.0, 0,
       "A8", 5 * 145 / 1145.0},
      {"a load between two pins", {223, 96, 317}, {{"A8", "A1", 100, {}}}, 5, 0, 5 * 10 / 779.0, -5 * 10 / 779.0, "A1",
       5 * 407 / 779.0},
      {"an open input floats at 0 V", {}, {}, 5, 5, 0, 0, "INA1", 0},
      {"a net of pins joined to nothing driven", {111}, {}, 5, 0, 0, 0, "A1", 0},
  };
  for (const auto& c : cases) {
    Adapter a;
    a.relayOhms = 135;
    a.SwitchRelays(c.relays);
    a.loads = c.loads;
    a.dacMicrovolts[0] = static_cast<int32_t>(c.dac1 * 1e6);
    a.dacMicrovolts[1] = static_cast<int32_t>(c.dac2 * 1e6);
    bench::AdapterSolution s = bench::SolveAdapter(a);
    EXPECT_NEAR(s.senseVolts[0], c.sense1, 1e-6) << c.what;
    EXPECT_NEAR(s.senseVolts[1], c.sense2, 1e-6) << c.what;
    EXPECT_NEAR(s.Node(c.node), c.volts, 1e-6) << c.what;
  }
}

// One-way elements between A8 (DAC1, 272 ohms of path) and A1 (DAC2 at 0 V, 407 ohms):
// past its knee an element conducts through its forward resistance, below it and the
// other way round through its reverse resistance; of two in anti-parallel the one the
// voltage drives forward conducts.
TEST(AdapterNet, OneWayElements) {
  const PinLoad forward = bench::OneWay("A8", "A1", 0.7, 100, 1e6);   // from A8 to A1
  const PinLoad backward = bench::OneWay("A1", "A8", 1.5, 200, 1e9);  // from A1 to A8
  struct Case {
    const char* what;
    std::vector<PinLoad> loads;
    double dac1;
    double milliamps;  // from DAC1 into the net
  } cases[] = {
      {"forward past the knee", {forward}, 5, (5 - 0.7) / 779.0 * 1e3},
      {"forward below the knee: the reverse resistance", {forward}, 0.5, 0.5 / (679 + 1e6) * 1e3},
      {"reverse: the leakage", {forward}, -5, -5 / (679 + 1e6) * 1e3},
      {"anti-parallel, driven forward", {forward, backward}, 5, (5 - 0.7) / 779.0 * 1e3},
      // The forward element's 1 Mohm beside the conducting one: Vd from the nodal equation.
      {"anti-parallel, driven backward", {forward, backward}, -5,
       -(5 - (5 / 679.0 + 1.5 / 200) / (1 / 679.0 + 1 / 200.0 + 1e-6)) / 679.0 * 1e3},
      {"anti-parallel, below both knees", {forward, backward}, 0.6, 0.6 / (679 + 1 / (1e-6 + 1e-9)) * 1e3},
  };
  for (const auto& c : cases) {
    Adapter a;
    a.relayOhms = 135;
    a.SwitchRelays({223, 96, 317});
    a.dacMicrovolts[0] = static_cast<int32_t>(c.dac1 * 1e6);
    bench::AdapterSolution s = bench::SolveAdapter(a, c.loads);
    EXPECT_NEAR(s.senseVolts[0] / 10 * 1e3, c.milliamps, 2e-5 * std::fabs(c.milliamps) + 1e-7) << c.what;
    double through = 0;  // what the elements carry from A8 to A1
    for (size_t i = 0; i < c.loads.size(); ++i) through += c.loads[i].a == "A8" ? -s.loadAmps[i] : s.loadAmps[i];
    EXPECT_NEAR(through * 1e3, c.milliamps, 2e-5 * std::fabs(c.milliamps) + 1e-7) << c.what;
  }
}

TEST(AdapterNet, RelayFaultsAndDacRange) {
  Adapter a;
  a.stuckOpen = {194};
  a.stuckClosed = {146};
  a.SwitchRelays({194, 210, 600});  // 600: an empty entry
  EXPECT_EQ(a.ClosedRelays(), (std::vector<uint16_t>{146, 210}));
  a.SwitchRelays({});
  EXPECT_EQ(a.ClosedRelays(), (std::vector<uint16_t>{146}));

  a.dacLimitVolts = 8;
  a.dacOffsetVolts[0] = 0.5;
  a.dacMicrovolts[0] = 9000000;
  EXPECT_EQ(a.DacVolts(0), 8);
  a.dacMicrovolts[0] = -1000000;
  EXPECT_NEAR(a.DacVolts(0), -0.5, 1e-12);
}

class AdapterBench : public krt::testing::HomeTest {
 protected:
  void TearDown() override { bench::Bench::Install(nullptr); }
  static std::string Json(const std::string& adapter) {
    return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 4, "kind": "T-X01", "adapter": )" +
           adapter + "}]}]}";
  }
};

TEST_F(AdapterBench, BlockOfTheBenchFile) {
  bench::Bench& b = bench::UseBenchJson(Json(R"({"senseOhms": [12, 11], "supply5v": 4.0, "dacOffset": [0.25, 0],
      "calibration": {"senseMicroOhms": [12000000, 11000000]}, "stuckOpen": [194],
      "loads": [{"a": "A20", "ohms": 0.5}, {"a": "A1", "b": "A2", "ohms": 1000, "volts": 2.5}]})"));
  b.View(0, [](const bench::Board* bd) {
    const Adapter* a = bench::AdapterAt(*bd, 4, 0);
    EXPECT_TRUE(a);
    if (!a) return 0;
    EXPECT_EQ(a->senseOhms[0], 12);
    EXPECT_EQ(a->supplyVolts[1], 4.0);
    EXPECT_EQ(a->dacOffsetVolts[0], 0.25);
    EXPECT_EQ(a->calibration.rsMicroOhm[1], 11000000u);
    EXPECT_EQ(a->calibration.gain[0], 930);  // defaults stay
    EXPECT_EQ(a->stuckOpen.count(194), 1u);
    EXPECT_EQ(a->loads.size(), 2u);
    EXPECT_EQ(a->loads[0].b, "GND");
    return 0;
  });
  struct Bad {
    const char* block;
    const char* message;
  } bad[] = {
      {R"({"senseOhms": [10]})", "/boards/0/modules/0/adapter/senseOhms: a list of 2 numbers is expected"},
      {R"({"stuckOpen": [512]})", "/boards/0/modules/0/adapter/stuckOpen/0: relays are numbered 0 to 511"},
      {R"({"loads": [{"a": "A41", "ohms": 1}]})", "/boards/0/modules/0/adapter/loads/0/a: unknown node \"A41\""},
      {R"({"loads": [{"a": "A1"}]})", "/boards/0/modules/0/adapter/loads/0/ohms: the resistance is missing"},
      {R"({"calibration": 3})", "/boards/0/modules/0/adapter/calibration: false (damaged) or an object is expected"},
      {R"({"relayOhms": 0})", "/boards/0/modules/0/adapter/relayOhms: a number from 0.001 to 1e+06 is expected"},
  };
  for (const auto& x : bad) {
    std::string error;
    EXPECT_FALSE(bench::Bench::FromText(Json(x.block), "b.json", &error)) << x.block;
    EXPECT_NE(error.find(x.message), std::string::npos) << error;
  }
}

// Switched relays and DAC values are hardware state: a new process sees them.
TEST_F(AdapterBench, StateOnDisk) {
  std::string text = Json("{}");
  bench::Bench& b = bench::UseBenchJson(text);
  ASSERT_EQ(b.Change(0, [](bench::Board& bd) -> bench::Code {
    Adapter* a = bench::AdapterAt(bd, 4, 0);
    a->SwitchRelays({96, 493});
    a->dacMicrovolts[1] = -5000000;
    return 0;
  }), 0);
  bench::Bench& again = bench::UseBenchJson(text);
  again.View(0, [](const bench::Board* bd) {
    const Adapter* a = bench::AdapterAt(*bd, 4, 0);
    EXPECT_EQ(a->ClosedRelays(), (std::vector<uint16_t>{96, 493}));
    EXPECT_EQ(a->dacMicrovolts[1], -5000000);
    return 0;
  });
}

}  // namespace
