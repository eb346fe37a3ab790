// The module under test on the adapter's nets: networks of the adapter with a module model,
// against values computed by hand, and the faults the bench file injects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "bench/bench.h"
#include "bench/pins.h"
#include "bench/station.h"
#include "testing/home.h"

namespace {

using bench::Board;

// Relays: 80 A2-K2_2 with 349 C2_DAC1-K1_2 (A2 to DAC1); 96 A1-K2_2 with 349 (A1 to DAC1);
// 65 A3-K2_1 with 319 C2_DAC2-K1_1 (A3 to DAC2); 98 A1-R2 (A1 to ground). Path from DAC1
// to a side-0 row pin: RS1 10 + DAC line 127 + two relays of 119 = 375 ohms.
constexpr double kPath = 10 + 127 + 2 * 119;

std::string Station(const std::string& module) {
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 4, "kind": "T-X01", "adapter": {"noise": 0}}, {"slot": 4, "layer": 1, )" + module + "}]}]}";
}

class Pins : public krt::testing::HomeTest {
 protected:
  void TearDown() override { bench::Bench::Install(nullptr); }
  // Switches relays and DACs, settles the module's inputs, gives the board.
  void Set(std::vector<uint16_t> relays, double dac1, double dac2 = 0) {
    bench::Bench::Current()->Change(0, [&](Board& b) -> bench::Code {
      bench::Adapter* a = bench::AdapterAt(b, 4, 0);
      a->SwitchRelays(relays);
      a->dacMicrovolts[0] = static_cast<int32_t>(dac1 * 1e6);
      a->dacMicrovolts[1] = static_cast<int32_t>(dac2 * 1e6);
      bench::SettleStations(b);
      return 0;
    });
  }
  // The station's bench installed, and a second object on it (as another process's).
  void InstallWithAnother(const std::string& text, std::unique_ptr<bench::Bench>& other) {
    std::string error;
    bench::Bench::Install(bench::Bench::FromText(text, "/x/station.json", &error));
    ASSERT_NE(bench::Bench::Current(), nullptr) << error;
    other = bench::Bench::FromText(text, "/x/station.json", &error);
    ASSERT_NE(other, nullptr) << error;
  }
  template <class F>
  auto View(F f) {
    return bench::Bench::Current()->View(0, [&](const Board* b) { return f(*b, *b->ModuleAt(4, 1)); });
  }
  double Sense1() {
    return View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0).senseVolts[0]; });
  }
};

TEST_F(Pins, CurrentsThroughTheModulesPins) {
  struct Case {
    const char* what;
    std::string module;
    std::vector<uint16_t> relays;
    double milliamps;  // through RS1 at DAC1 = 5 V, DAC2 = 0
    double within;
  } cases[] = {
      {"a ground pin: 5 V over the path and 0.05 ohms", R"("kind": "T-A01/F", "variant": 1)", {80, 349},
       5 / (kPath + 0.05) * 1e3, 1e-6},
      {"a ground pin left open", R"("kind": "T-A01/F", "variant": 1, "pins": {"openGround": ["A2"]})", {80, 349}, 0,
       1e-6},
      {"an input: 1 Mohm to ground", R"("kind": "T-A01/F", "variant": 1)", {96, 349}, 5 / (kPath + 1e6) * 1e3, 1e-7},
      {"sound insulation between two inputs", R"("kind": "T-A01/F", "variant": 1)", {96, 349, 65, 319},
       5 / (kPath + 1e6) * 1e3, 1e-6},
      {"an insulation breakdown of 1 kohm between A1 and A3",
       R"("kind": "T-A01/F", "variant": 1, "pins": {"leaks": [{"a": "A1", "b": "A3", "ohms": 1000}]})",
       {96, 349, 65, 319}, 5 / (kPath + 1000 + kPath) * 1e3, 0.01},
      {"a current input's shunt of 50 ohms between A1 and A3", R"("kind": "T-A01/F/i", "variant": 9)",
       {96, 349, 65, 319}, 5 / (kPath + 50 + kPath) * 1e3, 0.01},
      {"an open current input", R"("kind": "T-A01/F/i", "variant": 9, "pins": {"openCurrentInputs": [0]})",
       {96, 349, 65, 319}, 5 / (kPath + 1e6) * 1e3, 1e-5},
  };
  for (const auto& c : cases) {
    bench::UseBenchJson(Station(c.module));
    Set(c.relays, 5);
    double ma = Sense1() / 10 * 1e3;
    EXPECT_NEAR(ma, c.milliamps, c.within) << c.what;
  }
}

TEST_F(Pins, AnalogInputReadsItsPinsThroughItsConverter) {
  double pin = 3.0 * 1e6 / (1e6 + kPath);  // A1 behind the path, 1 Mohm input
  auto code = [](double volts, double fs) { return std::clamp(std::round(volts * 1e6 / (fs / 32768)), -32768.0, 32767.0); };
  struct Case {
    const char* what;
    std::string pins;
    uint16_t kind, channel, range;
    double expected;  // microvolts
  } cases[] = {
      {"single-ended channel 0 in the 10 V range", "{}", 513, 0, 102, code(pin, 10e6) * 10e6 / 32768},
      {"clipped by the 0.5 V range", "{}", 513, 0, 105, 32767 * 0.5e6 / 32768},
      {"differential channel 0: A1 against A3 (0 V)", "{}", 514, 0, 101, code(pin, 5e6) * 5e6 / 32768},
      {"channel 10 is A3, at 0 V", "{}", 513, 10, 102, 0},
      {"gain out of tolerance", R"({"channelGain": {"0": 0.05}})", 513, 0, 102, code(pin * 1.05, 10e6) * 10e6 / 32768},
      {"offset out of tolerance", R"({"channelOffset": {"0": 20000}})", 513, 0, 102,
       code(pin + 0.02, 10e6) * 10e6 / 32768},
      {"a dead input does not reach the converter", R"({"deadInputs": ["A1"]})", 513, 0, 102, 0},
      {"... nor for its differential channel", R"({"deadInputs": ["A1"]})", 514, 0, 102, 0},
  };
  for (const auto& c : cases) {
    bench::UseBenchJson(Station(R"("kind": "T-A01/F", "variant": 1, "pins": )" + std::string(c.pins).insert(1, R"("noise": 0)" + std::string(c.pins.size() > 2 ? ", " : ""))));
    Set({96, 349}, 3);
    bench::AnalogReading r;
    ASSERT_TRUE(View([&](const Board& b, const bench::Module& m) {
      return bench::ReadAnalogPins(b, m, {c.kind, c.channel, 0, c.range}, &r);
    })) << c.what;
    EXPECT_NEAR(static_cast<double>(r.value), c.expected, 1) << c.what;
  }
}

TEST_F(Pins, DigitalOutputsDriveAndInputsSwitchWithHysteresis) {
  // Line 0 (A1) switched to output and high: 5 V behind 47 ohms onto its 100 kohm input.
  struct Out {
    const char* what;
    std::string pins;
    std::vector<uint16_t> relays;
    double volts;
  } outs[] = {
      {"high into its own input", "{}", {}, 5 * 100e3 / (100e3 + 47)},
      {"limited to 10 mA into 129 ohms to ground", R"({"outputMilliamps": 10})", {98}, 10e-3 / (1 / 129.0 + 1 / 100e3)},
      {"a dead output drives nothing", R"({"deadOutputs": [0]})", {}, 0},
  };
  for (const auto& c : outs) {
    bench::UseBenchJson(Station(R"("kind": "T-D02", "variant": 1, "pins": )" + c.pins));
    bench::Bench::Current()->Change(0, [&](Board& b) -> bench::Code {
      b.ModuleAt(4, 1)->outputLines = 1;
      b.ModuleAt(4, 1)->digitalOut = 1;
      bench::AdapterAt(b, 4, 0)->SwitchRelays(c.relays);
      return 0;
    });
    double v = View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0).Pin(1); });
    EXPECT_NEAR(v, c.volts, 1e-6) << c.what;
  }
  // Input A1 from DAC1 (A1 at DAC1 x 100k / (100k + 375)): on at 2.4 V, off at 1.15 V.
  bench::UseBenchJson(Station(R"("kind": "T-D02", "variant": 1)"));
  struct Step {
    double dac;
    bool level;
  } ramp[] = {{2.3, false}, {2.5, true}, {1.2, true}, {1.1, false}, {2.0, false}};
  for (const auto& s : ramp) {
    Set({96, 349}, s.dac);
    EXPECT_EQ(View([](const Board& b, const bench::Module& m) { return *bench::DigitalPinLevels(b, m) & 1; }), s.level)
        << s.dac;
  }
  EXPECT_EQ(View([](const Board&, const bench::Module& m) { return m.interruptEdges; }), 1u);
}

TEST_F(Pins, NoiseSpreadFollowsItsSetting) {
  struct Case {
    std::string pins;
    double sd;
  } cases[] = {{"{}", 0.8}, {R"({"noisyChannels": {"0": 6}})", 6}, {R"({"noise": 0})", 0}};
  for (const auto& c : cases) {
    bench::UseBenchJson(Station(R"("kind": "T-A01/F", "variant": 1, "pins": )" + c.pins));
    double sum = 0, sq = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
      bench::AnalogReading r;
      View([&](const Board& b, const bench::Module& m) { return bench::ReadAnalogPins(b, m, {514, 0, 6, 102}, &r); });
      sum += r.code;
      sq += static_cast<double>(r.code) * r.code;
    }
    double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
    EXPECT_NEAR(sd, c.sd, 0.1 * c.sd + 0.05) << c.pins;  // quantisation adds about 0.29 codes in quadrature
  }
}

TEST_F(Pins, AModuleAnsweringAnotherVariantKeepsItsOwnPins) {
  bench::UseBenchJson(Station(R"("kind": "T-A01/F", "variant": 9, "answersVariant": 1)"));
  View([](const Board&, const bench::Module& m) {
    EXPECT_EQ(m.eeprom.image[14], 1);
    EXPECT_EQ(m.eeprom.image[15], 0) << "no driver identifier unless the bench file gives one";
    auto loads = bench::ModulePinLoads(m);
    EXPECT_TRUE(std::any_of(loads.begin(), loads.end(), [](const bench::PinLoad& l) { return l.a == "A1" && l.b == "A3"; }))
        << "the current input's shunt";
    return 0;
  });
}

// A module of two isolated pin groups (a test model on the T-C01, which has no model of its
// own): group 1 has its ground pin A2, an input A1 (1 Mohm) and a 5 V source behind 10 ohms
// on A3, all against its ground GND1; group 2 only its ground pin A6.
const bench::ModuleModel kTwoGroups = {
    [](const bench::Module& m) { return m.type == 54; },
    [](const bench::Module&, std::vector<bench::PinLoad>& out) {
      out.push_back({"A2", "GND1", 0.05, {}, {}});
      out.push_back({"A1", "GND1", 1e6, {}, {}});
      out.push_back({"A3", "GND1", 10, 5.0, {}});
      out.push_back({"A6", "GND2", 0.05, {}, {}});
    },
    nullptr, nullptr};

class IsolatedGroups : public Pins {
 protected:
  void SetUp() override {
    Pins::SetUp();
    bench::AddModuleModel(&kTwoGroups);
  }
  void TearDown() override {
    bench::RemoveModuleModel(&kTwoGroups);
    Pins::TearDown();
  }
  bench::AdapterSolution Solve() {
    return View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0); });
  }
};

TEST_F(IsolatedGroups, AFloatingGroupsVoltagesAreDefined) {
  struct Case {
    const char* what;
    std::string pins;
    std::vector<uint16_t> relays;
    double ground;  // GND1 against the bus ground
  } cases[] = {
      {"tied to nothing: near the bus ground", "{}", {}, 0},
      {"its ground pin on DAC1 at 3 V", "{}", {80, 349}, 3},
      {"... with an insulation as good as none", R"({"insulationOhms": 1e15})", {80, 349}, 3},
      {"its ground pin half way between DAC1 and DAC2 at 0 V", "{}", {80, 349, 81, 319}, 1.5},
  };
  for (const auto& c : cases) {
    bench::UseBenchJson(Station(R"("kind": "T-C01", "pins": )" + c.pins));
    Set(c.relays, 3);
    bench::AdapterSolution s = Solve();
    double ground = s.Node("GND1");
    ASSERT_TRUE(std::isfinite(ground) && std::isfinite(s.Pin(3)) && std::isfinite(s.Pin(1))) << c.what;
    EXPECT_NEAR(ground, c.ground, 2e-3) << c.what;
    EXPECT_NEAR(s.Pin(3) - ground, 5, 1e-6) << c.what << ": the group's source drives against its own ground";
    EXPECT_NEAR(s.Pin(1) - ground, 0, 1e-5) << c.what << ": its input against its own ground";
  }
}

// The T-A05: four isolated channels, each group of pins A(10c+1)..A(10c+10) on a ground of
// its own. Relays: 98 A1-R2 (A1 to ground); 48 A4-K2_2 with 349 (A4 to DAC1).
TEST_F(Pins, TA05GroupsFloatApartAndStayDefined) {
  bench::UseBenchJson(Station(R"("kind": "T-A05")"));
  Set({}, 3);
  bench::AdapterSolution loose = View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0); });
  for (const char* g : {"GND1", "GND2", "GND3", "GND4"}) EXPECT_NEAR(loose.Node(g), 0, 1e-6) << g;

  // Group 1's ground pin A2 on DAC1 at 3 V: its ground follows, the others float half way
  // between it and the bus ground (each through the insulation alone), defined.
  Set({80, 349}, 3);
  bench::AdapterSolution s = View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0); });
  EXPECT_NEAR(s.Node("GND1"), 3, 1e-3);
  for (const char* g : {"GND2", "GND3", "GND4"}) {
    ASSERT_TRUE(std::isfinite(s.Node(g))) << g;
    EXPECT_NEAR(s.Node(g), 1.5, 1e-3) << g;
  }
  for (int pin : {1, 3, 4, 6, 10}) EXPECT_NEAR(s.Pin(pin), s.Node("GND1"), 1e-3) << "A" << pin << " on group 1";
  EXPECT_NEAR(s.Pin(11), s.Node("GND2"), 1e-6) << "A11 on group 2";
}

// The T-A07: four isolated groups (Vref, IN1, IN2, DIN, GND of a channel), each floating
// and defined, its reference 5 V above its own ground; on the bus ground the -12 V pins
// and the T-A07/I's current sources; R1 of the T-A07/P from Vref to IN1.
TEST_F(Pins, TA07SourcesOfItsPins) {
  struct Case {
    const char* what;
    std::string module;
    std::function<double(const bench::AdapterSolution&)> measure;
    double expected, within;
  } cases[] = {
      {"Vref of channel 0 above its group's ground", R"("kind": "T-A07", "variant": 0)",
       [](const bench::AdapterSolution& s) { return s.Pin(1) - s.Node("GND1"); }, 5, 1e-6},
      {"Vref of channel 3 loaded by 1 ohm", R"("kind": "T-A07", "variant": 0, "pins": {"leaks": [{"a": "A34", "b": "GND4", "ohms": 1}]})",
       [](const bench::AdapterSolution& s) { return s.Pin(34) - s.Node("GND4"); }, 5.0 / 3, 1e-3},
      {"a -12 V pin: the supply less a diode", R"("kind": "T-A07", "variant": 0)",
       [](const bench::AdapterSolution& s) { return s.Pin(21); }, -11.3, 1e-6},
      {"an idle current source: its 12 V", R"("kind": "T-A07", "variant": 3)",
       [](const bench::AdapterSolution& s) { return s.Pin(33); }, 12, 1e-3},
      {"IN1 of a T-A07/P: 1 Mohm below R1 of 2.7 kohm", R"("kind": "T-A07", "variant": 2)",
       [](const bench::AdapterSolution& s) { return s.Pin(3) - s.Node("GND1"); }, 5 * 1e6 / (1e6 + 2700 + 2), 1e-5},
      {"a group floats near the bus ground", R"("kind": "T-A07", "variant": 0)",
       [](const bench::AdapterSolution& s) { return s.Node("GND3"); }, 0, 1e-3},
      // Its faults.
      {"Vref of channel 3 at its own voltage", R"("kind": "T-A07", "variant": 0, "pins": {"vrefVolts": {"3": 5.2}})",
       [](const bench::AdapterSolution& s) { return s.Pin(34) - s.Node("GND4"); }, 5.2, 1e-6},
      {"an open -12 V pin floats near the bus ground", R"("kind": "T-A07", "variant": 0, "pins": {"openPins": ["A21"]})",
       [](const bench::AdapterSolution& s) { return s.Pin(21); }, 0, 1e-3},
      {"an open Vref pin floats near its group's ground", R"("kind": "T-A07", "variant": 0, "pins": {"openPins": ["A1"]})",
       [](const bench::AdapterSolution& s) { return s.Pin(1) - s.Node("GND1"); }, 0, 1e-3},
      {"R1 of its own value", R"("kind": "T-A07", "variant": 2, "pins": {"r1Ohms": {"0": 3300}})",
       [](const bench::AdapterSolution& s) { return s.Pin(3) - s.Node("GND1"); }, 5 * 1e6 / (1e6 + 3300 + 2), 1e-5},
  };
  for (const auto& c : cases) {
    bench::UseBenchJson(Station(c.module));
    Set({}, 0);
    bench::AdapterSolution s = View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0); });
    const double v = c.measure(s);
    ASSERT_TRUE(std::isfinite(v)) << c.what;
    EXPECT_NEAR(v, c.expected, c.within) << c.what;
  }

  // The current source into 100 ohms: limited to 4 mA.
  bench::UseBenchJson(Station(R"("kind": "T-A07", "variant": 3)"));
  std::string error;
  ASSERT_TRUE(bench::ChangeWiring(0, 4, 0, [](std::vector<bench::PinLoad>& w) { w.push_back({"A8", "GND", 100, {}, {}}); },
                                  &error))
      << error;
  bench::AdapterSolution s = View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0); });
  EXPECT_NEAR(s.Pin(8) / 100 * 1e3, 4, 1e-3);

  // A source limited to its own current, and an open one.
  for (const auto& [pins, milliamps] : {std::pair{R"({"sourceMilliamps": {"0": 2.5}})", 2.5}, {R"({"openPins": ["A8"]})", 0.0}}) {
    bench::UseBenchJson(Station(std::string(R"("kind": "T-A07", "variant": 3, "pins": )") + pins));
    ASSERT_TRUE(bench::ChangeWiring(0, 4, 0, [](std::vector<bench::PinLoad>& w) { w.push_back({"A8", "GND", 100, {}, {}}); },
                                    &error))
        << error;
    s = View([](const Board& b, const bench::Module&) { return bench::SolveStation(b, 4, 0); });
    EXPECT_NEAR(s.Pin(8) / 100 * 1e3, milliamps, 1e-3) << pins;
  }
}

// DIN of channel 1 (A16) switches on at 2.5 V and off at 1 V against its group's ground,
// holding between; a DIN whose off level is below any input stays on.
TEST_F(Pins, TA07DigitalInputHysteresis) {
  for (const char* pins : {"", R"(, "pins": {"lineOffVolts": {"1": -5}})"}) {
    bench::UseBenchJson(Station(std::string(R"("kind": "T-A07", "variant": 0)") + pins));
    const bool stuck = *pins != 0;
    auto apply = [&](double volts) {
      std::string error;
      ASSERT_TRUE(bench::ChangeWiring(0, 4, 0,
                                      [&](std::vector<bench::PinLoad>& w) {
                                        w.clear();
                                        w.push_back({"A16", "GND2", 1, volts, {}});
                                      },
                                      &error))
          << error;
    };
    auto line1 = [&] { return View([](const Board& b, const bench::Module& m) { return *bench::DigitalPinLevels(b, m) >> 1 & 1; }); };
    const struct {
      double volts;
      uint64_t level;
    } steps[] = {{1.5, 0}, {2.6, 1}, {1.5, 1}, {0.9, stuck ? 1u : 0u}, {1.5, stuck ? 1u : 0u}, {2.6, 1}};
    for (const auto& step : steps) {
      apply(step.volts);
      EXPECT_EQ(line1(), step.level) << step.volts << " V" << pins;
    }
    EXPECT_EQ(View([](const Board& b, const bench::Module& m) { return *bench::DigitalPinLevels(b, m) & ~2ull; }), 0u);
  }
}

TEST_F(Pins, TA05PinsThroughTheirGroup) {
  struct Case {
    const char* what;
    std::string pins;
    std::vector<uint16_t> relays;
    double ohms;  // between the pin on DAC1 and A1 on the adapter's ground (119 + 10 ohms)
    double within;
  } cases[] = {
      {"ground pins A2 and A1: a few ohms apart", "", {80, 349, 98}, 2, 1e-3},
      {"... through their own resistance", R"(, "pins": {"groundOhms": 5})", {80, 349, 98}, 10, 1e-3},
      // The plus input: 1 Mohm to its group, in parallel 2 Mohm to the minus input and its 1 Mohm.
      {"input A4 to its group", "", {48, 349, 98}, 750e3 + 1, 100},  // the insulation's 1e8 aside
      {"... with a leak of 10 kohm to the group's ground", R"(, "pins": {"leaks": [{"a": "A4", "b": "GND1", "ohms": 10000}]})",
       {48, 349, 98}, 1 / (1 / 750e3 + 1 / 10e3) + 1, 1},
  };
  for (const auto& c : cases) {
    bench::UseBenchJson(Station(R"("kind": "T-A05")" + c.pins));
    Set(c.relays, 5);
    double amps = Sense1() / 10;
    EXPECT_NEAR(5 / amps - kPath - 129, c.ohms, c.within) << c.what;
  }
}

TEST_F(IsolatedGroups, ALeakIsMeasuredAsItsResistance) {
  // DAC1 at 5 V onto group 1's ground pin A2; what the adapter measures through RS1.
  auto parallel = [](double a, double b) { return a * b / (a + b); };
  const double ins = 100e6, grounded = 0.05 + 119 + 10;  // group 2's pin A6 on R2 (relay 18)
  struct Case {
    const char* what;
    std::string pins;
    std::vector<uint16_t> relays;
    double ohms;  // from A2 to the bus ground
  } cases[] = {
      {"sound insulation: to the bus and through the other group", "{}", {80, 349}, parallel(ins, 2 * ins)},
      {"insulation of 1 Mohm from the bench file", R"({"insulationOhms": 1e6})", {80, 349}, parallel(1e6, 2e6)},
      {"a leak of 47 kohm to the bus ground", R"({"leaks": [{"a": "GND1", "ohms": 47000}]})", {80, 349},
       parallel(47000, parallel(ins, 2 * ins))},
      {"a leak of 10 kohm between the groups, group 2 grounded",
       R"({"leaks": [{"a": "GND1", "b": "GND2", "ohms": 10000}]})", {80, 349, 18}, parallel(ins, 10000 + grounded)},
      {"a leak from a pin of group 1 to the bus ground", R"({"leaks": [{"a": "A1", "b": "GND", "ohms": 2000}]})",
       {80, 349}, parallel(1e6 + 2000, parallel(ins, 2 * ins))},
  };
  for (const auto& c : cases) {
    bench::UseBenchJson(Station(R"("kind": "T-C01", "pins": )" + c.pins));
    Set(c.relays, 5);
    double amps = Sense1() / 10;
    EXPECT_NEAR(5 / amps - kPath - 0.05, c.ohms, c.ohms * 1e-3) << c.what;  // the solver's 1e12 leaks aside
  }
}

}  // namespace

namespace {

// The T-A07's own keys, read for a T-A07 alone.
TEST(PinsBlock, TA07MistakesNameTheirPlace) {
  struct Bad {
    const char* pins;
    const char* message;
  } bad[] = {
      {R"({"vrefVolts": {"4": 5}})", "/boards/0/modules/1/pins/vrefVolts/4: a channel 0..3 is expected"},
      {R"({"vrefVolts": {"3": "high"}})", "/boards/0/modules/1/pins/vrefVolts/3: a number is expected"},
      {R"({"r1Ohms": {"0": 0}})", "/boards/0/modules/1/pins/r1Ohms/0: a number from 1 to 1e+06 is expected"},
      {R"({"sourceMilliamps": {"2": -1}})", "/boards/0/modules/1/pins/sourceMilliamps/2: a number from 0 to 100 is expected"},
      {R"({"openPins": "A21"})", "/boards/0/modules/1/pins/openPins: a list of pins is expected"},
      {R"({"openPins": ["A20", "A22"]})", "/boards/0/modules/1/pins/openPins/1: a Vref, -12 V or Ic pin is expected"},
      {R"({"openPins": ["B1"]})", "/boards/0/modules/1/pins/openPins/0: a pin A1..A40 is expected"},
      {R"({"silentChannels": [8]})", "/boards/0/modules/1/pins/silentChannels/0: a number from 0 to 7 is expected"},
      {R"({"silentChannels": {"2": 1}})", "/boards/0/modules/1/pins/silentChannels: a list of channels is expected"},
  };
  for (const auto& x : bad) {
    std::string error;
    EXPECT_FALSE(bench::Bench::FromText(Station(R"("kind": "T-A07", "pins": )" + std::string(x.pins)), "b.json", &error))
        << x.pins;
    EXPECT_NE(error.find(x.message), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(bench::Bench::FromText(
      Station(R"("kind": "T-A07", "pins": {"vrefVolts": {"0": 5.2}, "openPins": ["A1", "A21", "A33"], "r1Ohms": {"3": 3300},
              "sourceMilliamps": {"2": 2.5}, "silentChannels": [0, 7]})"),
      "b.json", &error))
      << error;
}

TEST(PinsBlock, MistakesNameTheirPlace) {
  struct Bad {
    const char* pins;
    const char* message;
  } bad[] = {
      {R"({"openGround": ["B2"]})", "/boards/0/modules/1/pins/openGround/0: a pin A1..A40 is expected"},
      {R"({"leaks": [{"a": "A1", "b": "A41", "ohms": 5}]})", "/boards/0/modules/1/pins/leaks/0/b: a pin A1..A40 is expected"},
      {R"({"leaks": [{"a": "A1"}]})", "/boards/0/modules/1/pins/leaks/0/ohms: the resistance is missing"},
      {R"({"stuckOutputs": {"3": 2}})", "/boards/0/modules/1/pins/stuckOutputs/3: 0 (stuck low) or 1 (stuck high)"},
      {R"({"channelGain": {"x": 0.1}})", "/boards/0/modules/1/pins/channelGain/x: a channel number is expected"},
      {R"({"inputOhms": 0})", "/boards/0/modules/1/pins/inputOhms: a number from 1 to 1e+12 is expected"},
      {R"({"insulationOhms": -5})", "/boards/0/modules/1/pins/insulationOhms: a number from 1 to 1e+15 is expected"},
      {R"({"leaks": [{"a": "GND", "ohms": 5}]})", "/boards/0/modules/1/pins/leaks/0/a: a pin A1..A40 is expected"},
      {R"({"leaks": [{"a": "GND9", "ohms": 5}]})", "/boards/0/modules/1/pins/leaks/0/a: a pin A1..A40 is expected"},
      {R"({"saturationVolts": {"6": -1}})", "/boards/0/modules/1/pins/saturationVolts/6: a number from 0 to 30 is expected"},
      {R"({"bothEdges": 1})", "/boards/0/modules/1/pins/bothEdges: true or false is expected"},
      {R"({"referenceIgnored": 1})", "/boards/0/modules/1/pins/referenceIgnored: a list of outputs is expected"},
      {R"({"silentBuffers": [64]})", "/boards/0/modules/1/pins/silentBuffers/0: a number from 0 to 63 is expected"},
      {R"({"fiveVolts": {"41": 4.5}})", "/boards/0/modules/1/pins/fiveVolts/41: a pin number 1..40 is expected"},
      {R"({"idleVolts": {"22": "low"}})", "/boards/0/modules/1/pins/idleVolts/22: a number is expected"},
      {R"({"stuckTransceiver": {"2": 0}})", "/boards/0/modules/1/pins/stuckTransceiver/2: channel 0 or 1 is expected"},
      {R"({"stuckTransceiver": {"0": 2}})", "/boards/0/modules/1/pins/stuckTransceiver/0: 0 or 1 is expected"},
      {R"({"fixedTermination": [2]})", "/boards/0/modules/1/pins/fixedTermination/0: a number from 0 to 1 is expected"},
      {R"({"referenceVolts": 31})", "/boards/0/modules/1/pins/referenceVolts: a number from -30 to 30 is expected"},
      {R"({"saturatedInputs": 2})", "/boards/0/modules/1/pins/saturatedInputs: a list of inputs is expected"},
      {R"({"outputGain": {"16": 0.1}})", "/boards/0/modules/1/pins/outputGain/16: outputs are 0 to 15"},
      {R"({"vccVolts": {"8": 4.5}})", "/boards/0/modules/1/pins/vccVolts/8: channels are 0 to 7"},
      {R"({"missingClamps": ["B2"]})", "/boards/0/modules/1/pins/missingClamps/0: a pin A1..A40 is expected"},
      {R"({"weakRts": [8]})", "/boards/0/modules/1/pins/weakRts/0: a number from 0 to 7 is expected"},
      {R"({"reverseDiodes": {"20": true}})", "/boards/0/modules/1/pins/reverseDiodes/20: channels are 0 to 19"},
      {R"({"reverseDiodes": {"3": 1}})", "/boards/0/modules/1/pins/reverseDiodes/3: true (a diode) or false (none) is expected"},
      {R"({"slowOutputs": {"6": -1}})", "/boards/0/modules/1/pins/slowOutputs/6: a number from 0 to 1e+06 is expected"},
      {R"({"configOutputs": [20]})", "/boards/0/modules/1/pins/configOutputs/0: a number from 0 to 19 is expected"},
      {R"({"stuckStatusBits": {"41": 1}})", "/boards/0/modules/1/pins/stuckStatusBits/41: a pin number 1..40 is expected"},
      {R"({"stuckStatusBits": {"2": 2}})", "/boards/0/modules/1/pins/stuckStatusBits/2: 0 or 1 is expected"},
      {R"({"sourceMilliamps": {"25": -1}})", "/boards/0/modules/1/pins/sourceMilliamps/25: a number from 0 to 1000 is expected"},
  };
  for (const auto& x : bad) {
    std::string error;
    EXPECT_FALSE(bench::Bench::FromText(Station(R"("kind": "T-A01/F", "pins": )" + std::string(x.pins)), "b.json", &error))
        << x.pins;
    EXPECT_NE(error.find(x.message), std::string::npos) << error;
  }
}

}  // namespace

// The bench keeps a station's solution from a read until the board changes: every change
// after a read is seen by the next one, whether it moves a DAC, switches relays, comes from
// another process (a second bench object) or adds a module model; the adapter's ADC reads
// the same solution.
TEST_F(Pins, AReadAfterAChangeSolvesTheChangedStation) {
  const std::string text = Station(R"("kind": "T-A01/F", "variant": 1)");
  std::unique_ptr<bench::Bench> other;
  ASSERT_NO_FATAL_FAILURE(InstallWithAnother(text, other));
  auto dac1 = [](bench::Bench& b, double volts) {
    b.ChangeVolatile(0, [&](Board& bd) -> bench::Code {
      bench::AdapterAt(bd, 4, 0)->dacMicrovolts[0] = static_cast<int32_t>(volts * 1e6);
      return 0;
    });
  };
  // The module's loads as the shipped model gives them, or A1 to ground through 1 kohm alone.
  static const bench::ModuleModel kKiloOhm = {
      [](const bench::Module& m) { return m.type == 36; },
      [](const bench::Module&, std::vector<bench::PinLoad>& out) { out.push_back({"A1", "GND", 1000, {}, {}}); },
      nullptr, nullptr};
  const std::vector<uint16_t> a1ToDac1 = {96, 349};
  struct Case {
    const char* change;
    std::function<void()> apply;
    double milliamps;  // through RS1
  } cases[] = {
      {"relays A1 to DAC1, 5 V", [&] { Set(a1ToDac1, 5); }, 5 / (kPath + 1e6) * 1e3},
      {"DAC1 2 V", [&] { dac1(*bench::Bench::Current(), 2); }, 2 / (kPath + 1e6) * 1e3},
      {"every relay open", [&] { Set({}, 2); }, 0},
      {"relays again", [&] { Set(a1ToDac1, 2); }, 2 / (kPath + 1e6) * 1e3},
      {"DAC1 3 V by another process", [&] { dac1(*other, 3); }, 3 / (kPath + 1e6) * 1e3},
      {"a model of its own", [&] { bench::AddModuleModel(&kKiloOhm); }, 3 / (kPath + 1000) * 1e3},
      {"the model gone", [&] { bench::RemoveModuleModel(&kKiloOhm); }, 3 / (kPath + 1e6) * 1e3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.apply();
    for (int read = 0; read < 2; ++read) EXPECT_NEAR(Sense1() / 10 * 1e3, c.milliamps, 1e-6);
    int32_t adc = 0;
    const std::vector<uint16_t> sense1 = {bench::adapter::kKindAdc, 0, 0, 0, 0, 0, 0, bench::adapter::kSelSense1};
    ASSERT_EQ(View([&](const Board& b, const bench::Module&) { return bench::StationReadLong(b, 4, 0, sense1, &adc); }), 0);
    EXPECT_NEAR((adc - 120) * 1e-6 / 10 * 1e3, c.milliamps, 1e-4);
  }
}

// The operator's wiring on the module's pins is part of the station's nets, for this
// process and for another on the same bench (a second bench object); it changes the digital
// inputs at once; without a module on an adapter there is nothing to wire.
TEST_F(Pins, TheOperatorsWiringJoinsTheStationsNets) {
  const std::string text = Station(R"("kind": "T-A01/F", "variant": 1)");
  std::string error;
  bench::Bench::Install(bench::Bench::FromText(text, "/x/station.json", &error));
  ASSERT_NE(bench::Bench::Current(), nullptr) << error;
  Set({96, 349, 65, 319}, 5);  // A1 to DAC1 at 5 V, A3 to DAC2 at 0 V
  EXPECT_NEAR(Sense1() / 10 * 1e3, 5 / (kPath + 1e6) * 1e3, 1e-6);
  ASSERT_TRUE(bench::ChangeWiring(0, 4, 0, [](std::vector<bench::PinLoad>& w) { w.push_back({"A1", "A3", 1000, {}, {}}); },
                                  &error))
      << error;
  EXPECT_NEAR(Sense1() / 10 * 1e3, 5 / (kPath + 1000 + kPath) * 1e3, 0.01);
  auto other = bench::Bench::FromText(text, "/x/station.json", &error);
  ASSERT_NE(other, nullptr) << error;
  double otherMilliamps = other->View(0, [](const Board* b) { return bench::SolveStation(*b, 4, 0).senseVolts[0]; }) / 10 * 1e3;
  EXPECT_NEAR(otherMilliamps, 5 / (kPath + 1000 + kPath) * 1e3, 0.01);
  ASSERT_TRUE(bench::ChangeWiring(0, 4, 0, [](std::vector<bench::PinLoad>& w) { w.clear(); }, &error));
  EXPECT_NEAR(Sense1() / 10 * 1e3, 5 / (kPath + 1e6) * 1e3, 1e-6);

  // A T-D02/i's input A1 follows a wire to its output A2 driven high.
  bench::UseBenchJson(Station(R"("kind": "T-D02", "variant": 1)"));
  bench::Bench::Current()->ChangeVolatile(0, [](Board& b) -> bench::Code {
    bench::Module* m = b.ModuleAt(4, 1);
    m->outputLines = 0x2;
    m->digitalOut = 0x2;
    bench::SettleStations(b);
    return 0;
  });
  auto line0 = [&] { return View([](const Board& b, const bench::Module& m) { return *bench::DigitalPinLevels(b, m) & 1; }); };
  EXPECT_EQ(line0(), 0u);
  ASSERT_TRUE(bench::ChangeWiring(0, 4, 0, [](std::vector<bench::PinLoad>& w) { w.push_back({"A1", "A2", 0.01, {}, {}}); },
                                  &error));
  EXPECT_EQ(line0(), 1u);

  for (auto [slot, layer] : {std::pair<uint16_t, uint16_t>{4, 1}, {3, 0}}) {
    EXPECT_FALSE(bench::ChangeWiring(0, slot, layer, [](std::vector<bench::PinLoad>&) {}, &error));
    EXPECT_EQ(error, "no module under test on a test adapter at board 0, adapter " + std::to_string(slot) + ":" +
                         std::to_string(layer));
  }
  EXPECT_FALSE(bench::ChangeWiring(7, 4, 0, [](std::vector<bench::PinLoad>&) {}, &error));
  EXPECT_EQ(error, "no board 7 on the bench");
}

// A change that sets only DAC values (as the driver's DAC block writes say) gives a reading
// the same solution a fresh solve of the station would, with a linear network or not; a
// change of relays after it is solved anew; the live file takes the new DAC values for
// another process, with what another process changed just before kept.
TEST_F(Pins, ADacOnlyChangeGivesTheFreshSolution) {
  const std::string text = Station(R"("kind": "T-A01/F", "variant": 1)");
  std::unique_ptr<bench::Bench> other;
  ASSERT_NO_FATAL_FAILURE(InstallWithAnother(text, other));
  std::string error;
  auto dacs = [](bench::Bench& b, double v1, double v2, bool marked) {
    b.ChangeVolatile(0, [&](Board& bd) -> bench::Code {
      bench::Adapter* a = bench::AdapterAt(bd, 4, 0);
      a->dacMicrovolts[0] = static_cast<int32_t>(v1 * 1e6);
      a->dacMicrovolts[1] = static_cast<int32_t>(v2 * 1e6);
      if (marked) bench::MarkDacOnlyChange();
      return 0;
    });
  };
  auto expectFresh = [&](const char* what) {
    SCOPED_TRACE(what);
    View([](const Board& b, const bench::Module& m) {
      const bench::AdapterSolution kept = bench::SolveStation(b, 4, 0);
      const bench::AdapterSolution fresh = bench::SolveAdapter(*bench::AdapterAt(b, 4, 0), bench::ModulePinLoads(m));
      auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-12 + 1e-9 * std::fabs(want)); };
      for (int side = 0; side < 2; ++side)
        for (int row = 0; row < 2; ++row)
          for (int i = 0; i < 16; ++i) near(kept.lines[side][row][i], fresh.lines[side][row][i]);
      for (int d = 0; d < 2; ++d) near(kept.senseVolts[d], fresh.senseVolts[d]);
      for (int g = 0; g < bench::kIsolatedGroups; ++g) near(kept.groundVolts[g], fresh.groundVolts[g]);
      EXPECT_EQ(kept.loadAmps.size(), fresh.loadAmps.size());
      for (size_t l = 0; l < std::min(kept.loadAmps.size(), fresh.loadAmps.size()); ++l)
        near(kept.loadAmps[l], fresh.loadAmps[l]);
      return 0;
    });
  };
  // A1 on DAC1 and A3 on DAC2 through 1 kohm between them; then a diode from A1 to ground,
  // which makes the network one that is not linear.
  static const bench::ModuleModel kLinear = {
      [](const bench::Module& m) { return m.type == 36; },
      [](const bench::Module&, std::vector<bench::PinLoad>& out) { out.push_back({"A1", "A3", 1000, {}, {}}); },
      nullptr, nullptr};
  static const bench::ModuleModel kDiode = {
      [](const bench::Module& m) { return m.type == 36; },
      [](const bench::Module&, std::vector<bench::PinLoad>& out) {
        out.push_back({"A1", "A3", 1000, {}, {}});
        out.push_back(bench::OneWay("A1", "GND", 0.6, 50, 1e8));
      },
      nullptr, nullptr};
  for (const bench::ModuleModel* model : {&kLinear, &kDiode}) {
    SCOPED_TRACE(model == &kLinear ? "linear" : "with a diode");
    bench::AddModuleModel(model);
    Set({96, 349, 65, 319}, 1, 0);
    expectFresh("relays switched");
    for (auto [v1, v2] : {std::pair{2.5, -3.0}, {7.25, 1.0}, {12.0, -0.5}, {0.0, 0.0}}) {
      dacs(*bench::Bench::Current(), v1, v2, true);
      expectFresh("DACs set");
    }
    bench::Bench::Current()->ChangeVolatile(0, [](Board& bd) -> bench::Code {  // A3 let go
      bench::AdapterAt(bd, 4, 0)->SwitchRelays({96, 349});
      return 0;
    });
    expectFresh("relays switched again");
    dacs(*bench::Bench::Current(), -6, 2, true);
    expectFresh("DACs after the relays");
    bench::RemoveModuleModel(model);
  }

  // Another process sees the DAC values; what it changed just before stays.
  auto dacsOf = [](bench::Bench& b) {
    return b.View(0, [](const Board* bd) {
      const bench::Adapter* a = bench::AdapterAt(*bd, 4, 0);
      return std::pair{a->dacMicrovolts[0], a->dacMicrovolts[1]};
    });
  };
  dacs(*bench::Bench::Current(), 1.5, -1.5, true);
  EXPECT_EQ(dacsOf(*other), (std::pair{1500000, -1500000}));
  other->ChangeVolatile(0, [](Board& bd) -> bench::Code {
    bench::AdapterAt(bd, 4, 0)->SwitchRelays({96, 349, 65, 319});
    return 0;
  });
  dacs(*bench::Bench::Current(), 0.5, 2, true);
  auto third = bench::Bench::FromText(text, "/x/station.json", &error);
  ASSERT_NE(third, nullptr) << error;
  EXPECT_EQ(dacsOf(*third), (std::pair{500000, 2000000}));
  EXPECT_EQ(third->View(0, [](const Board* bd) { return bench::AdapterAt(*bd, 4, 0)->ClosedRelays(); }),
            (std::vector<uint16_t>{65, 96, 319, 349}));
  expectFresh("after another process's relays");
}
