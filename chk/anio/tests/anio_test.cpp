// chk_anio's T-M02 procedures, driven as the test host drives them: one parameter block, the
// installed station t-m02.json (or a bench built from it with a fault), the installed
// tm02u.tst and tm02i.tst as the run's tolerance files and the virtual clock.
#include <filesystem>
#include <string>
#include <vector>

#include "chk/testing/plugin_run.h"
#include "orbw32.h"

namespace {

using chktest::ExpectSectionsPass;
using chktest::PluginRun;
using chktest::WithFaults;
using chktest::WithModule;

const char* const kUSections[] = {
    "reading internal measurement channels...", "testing connection of GND pins (at 5V)...",
    "testing insulation of AIN and DIO pins (at 5V)...", "testing functionality of DIN channels...",
    "testing functionality of DOUT channels...", "testing functionality of AIN channels...", "AIN statistics",
    "testing AOUT channels (current)...", "testing AOUT channels (voltage)...",
};
const char* const kISections[] = {
    "reading internal measurement channels...", "testing connection of GND pins (at 5V)...",
    "testing insulation of AIN and DIO pins (at 5V)...", "testing functionality of DIN channels...",
    "testing functionality of DOUT channels...", "testing functionality of AIN channels...", "AIN statistics",
    "testing AOUT channels...",
};

class AnioTest : public chktest::PluginTest {
 protected:
  AnioTest() : PluginTest({"tm02u.tst", "tm02i.tst"}) {}

  // The installation's station, the module at `slot` given `members`.
  static std::string Station(WORD slot = 4, const std::string& members = "") {
    const std::string json = StationFile("t-m02.json");
    return members.empty() ? json : WithModule(json, slot, members);
  }

  PluginRun& RunAnio(const std::string& json, WORD slot = 4,
                     std::function<void(const std::string&, TestParams&)> onText = {}, BYTE flags = 0) {
    PluginRun& r = Run("chk_anio", json, slot, [&](PluginRun& run) {
      run.onText = onText;
      run.params.flags = flags;
    });
    closed_ = bench::Bench::Current()->OpenChannels(0, slot, 0).empty() &&
              bench::Bench::Current()->OpenChannels(0, slot, 1).empty();
    return r;
  }

  bool closed_ = false;
};

// The station's T-M02/u passes every section in order; its input 2, uncalibrated in range
// 102, is calibrated in the input section ("##pc" there once, then that range is swept);
// its output 2, of the same channel, in the output section. A second run on the same bench
// finds both calibrated.
TEST_F(AnioTest, VoltageModulePassesEverySectionAndCalibratesOnce) {
  PluginRun& r = RunAnio(Station());
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.params.moduleType, 44);
  ExpectSectionsPass(r, kUSections);
  EXPECT_EQ(r.Count("Module T-M02/u:\n"), 1);
  EXPECT_EQ(r.CountPrefix("T-M02 MDD: version "), 1);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  const size_t ain = r.Index(kUSections[5]), noise = r.Index(kUSections[6]), aout = r.Index(kUSections[8]);
  const size_t pc = r.Index("##pc");
  EXPECT_GT(pc, ain);
  EXPECT_LT(pc, noise);
  EXPECT_GT(r.Index("##pc", pc + 1), aout);
  EXPECT_EQ(r.Count("##pc"), 2);
  EXPECT_TRUE(closed_);
  // The input's calibration for range 102 is the module's now.
  bool calibrated = false;
  bench::Bench::Current()->View(0, [&](const bench::Board* b) -> bench::Code {
    const bench::Module* m = b ? b->ModuleAt(4, 1) : nullptr;
    calibrated = m && m->calibration.count(2u << 16 | 514u | 102u << 24);
    return 0;
  });
  EXPECT_TRUE(calibrated);

  PluginRun& again = RunAnio(Station());
  EXPECT_EQ(again.params.result, 0u) << again.All();
  EXPECT_EQ(again.Count("##pc"), 0);
}

// The station's T-M02/i passes its sections in order, its reference printed first.
TEST_F(AnioTest, CurrentModulePassesEverySection) {
  PluginRun& r = RunAnio(Station(), 5);
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.params.moduleType, 45);
  ExpectSectionsPass(r, kISections);
  EXPECT_EQ(r.Count("Module T-M02/i:\n"), 1);
  EXPECT_EQ(r.Count("\n reference voltage (2.50V)\n"), 1);
  EXPECT_EQ(r.Count("##pc"), 0);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_TRUE(closed_);
}

// An MDD-TEST run leaves the ground pins and the insulation out: the internal channels'
// separator is followed by the DIN heading.
TEST_F(AnioTest, MddTestGoesFromTheInternalChannelsToTheDigitalInputs) {
  PluginRun& r = RunAnio(Station(), 4, {}, chk::kFlagMddTest);
  EXPECT_EQ(r.params.result, 0u) << r.All();
  const size_t din = r.Index(kUSections[3]);
  ASSERT_NE(din, std::string::npos) << r.All();
  EXPECT_EQ(r.texts[din - 1].rfind("----------", 0), 0u) << r.texts[din - 1];
  EXPECT_EQ(r.texts[din - 2].rfind("INFO: temperature on module is ", 0), 0u) << r.texts[din - 2];
  EXPECT_FALSE(r.Has(kUSections[1]));
  EXPECT_FALSE(r.Has(kUSections[2]));
}

// Each fault of a module is found by its section: result 21 with its texts.
struct FaultCase {
  const char* name;
  WORD slot;
  std::string members;  // the module's members (its "pins" block, its version)
  chktest::ExpectedTexts texts;  // prefix of a text, how often it comes (-1: at least once)
};
const FaultCase kFaultCases[] = {
    {"OpenGroundPin", 4, R"("pins": {"openGround": ["A20"]})", {{"A20 does not seem to have connection to GND\n", 1}}},
    {"LeakBetweenPins", 4, R"("pins": {"leaks": [{"a": "A1", "b": "A11", "ohms": 20000}]})",
     {{"detected current flow between A1 and A11 of ", 1}, {"detected current flow between A11 and A1 of ", 1},
      {"detected current flow between A1 and GND", 0}, {"detected current flow between A11 and GND", 0}}},
    {"LeakToGround", 5, R"("pins": {"leaks": [{"a": "A13", "ohms": 20000}]})",
     {{"detected current flow between A13 and GND of ", 1}, {"detected current flow between A13 and A", 0}}},
    {"FiveVoltReference", 4, R"("pins": {"referenceVolts": 5.0})", {{"reference voltage is not 2.5V (5.00V)\n", 1}}},
    {"StuckLine", 4, R"("pins": {"stuckOutputs": {"12": 0}})",
     {{"DIN channel 12 did not switch on until ", 1}, {"voltage at Hi DOUT channel 12 too low ", 1}}},
    {"InputGain", 4, R"("pins": {"channelGain": {"1": 0.02}})", {{"ch 1 out of tolerance @ ", -1}}},
    {"DeadOutput", 4, R"("pins": {"deadOutputs": [1]})", {{"ch 1 did not deliver 10.0mA", 1}}},
    {"OutputGain", 4, R"("pins": {"outputGain": {"3": 0.05}})", {{"AOUT ch 3 out of tolerance @ ", -1}}},
    {"CurrentInputGain", 5, R"("pins": {"channelGain": {"2": 0.05}})", {{"ch 2 out of tolerance (Itest=", 1}}},
    {"CurrentOutputGain", 5, R"("pins": {"outputGain": {"0": 0.05}})", {{"AOUT ch 0 out of tolerance (Itest=", 1}}},
    {"NoiselessInput", 4, R"("pins": {"noisyChannels": {"3": 0}})", {{"ch 3 out of tolerance\n", 1}}},
};

class AnioFaultTest : public AnioTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(AnioFaultTest, FaultGivesItsText) {
  const FaultCase& c = kFaultCases[GetParam()];
  PluginRun& r = RunAnio(Station(c.slot, c.members), c.slot);
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, 21u);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 0);
  chktest::ExpectTexts(r, c.texts);
  EXPECT_TRUE(closed_);
}

INSTANTIATE_TEST_SUITE_P(Faults, AnioFaultTest, ::testing::Range<size_t>(0, std::size(kFaultCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kFaultCases[info.param].name); });

// The reference's window and the internal points' range by variant and version letter:
// the T-M02/u judges 'D' against 5.0 V and from 'E' against 2.5 V; the T-M02/i 'E' against
// 2.5 V and every other letter against 5.0 V, its points 4 to 6 read in range 102 below
// 'F' and in 37 from 'F'.
TEST_F(AnioTest, ReferenceWindowAndRangeByVersionLetter) {
  struct Case {
    WORD slot;
    const char* version;
    const char* reference;  // the bench file's, "" for the module's own 2.5 V
    const char* failure;    // "" when the section passes
    int range;              // of internal point 4 (T-M02/i)
  } cases[] = {
      {4, "D1", "", "reference voltage is not 5.0V (2.50V)\n", 0},
      {4, "D1", "5.0", "", 0},
      {4, "F1", "", "", 0},
      {5, "E2", "5.0", "reference voltage is not 2.5V (5.00V)\n", 102},
      {5, "D2", "", "reference voltage is not 5.0V (2.50V)\n", 102},
      {5, "D2", "5.0", "", 102},
      {5, "F1", "5.0", "", 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.reference);
    std::string members = std::string(R"("version": ")") + c.version + "\"";
    if (*c.reference) members += std::string(R"(, "pins": {"referenceVolts": )") + c.reference + "}";
    int range = 0;
    PluginRun& r = RunAnio(Station(c.slot, members), c.slot, [&](const std::string& text, TestParams&) {
      if (text.rfind("\n reference voltage (", 0) != 0) return;
      for (const auto& d : bench::Bench::Current()->OpenChannels(0, c.slot, 1))
        if (d.size() == 14 && (d[0] | d[1] << 8) == 514 && (d[2] | d[3] << 8) == 4) range = d[12] | d[13] << 8;
    });
    if (*c.failure) {
      EXPECT_EQ(r.Count(c.failure), 1) << r.All();
      EXPECT_EQ(r.params.result, 21u);
    } else {
      EXPECT_EQ(r.Verdict("reading internal measurement channels..."), "OK\n") << r.All();
    }
    if (c.range) {
      EXPECT_EQ(range, c.range);
    }
  }
}

// A failed write of the digital channel ends the DOUT section on both variants: the
// T-M02/u counts it, the T-M02/i reports it (result 6) and counts none.
TEST_F(AnioTest, DigitalChannelFailuresCountOnTheVoltageModuleOnly) {
  for (WORD slot : {4, 5}) {
    SCOPED_TRACE(slot);
    const std::string fault =
        R"({"call": "orb_write_channel_ushort", "code": 1028, "count": 1, "slot": )" + std::to_string(slot) + R"(, "layer": 1})";
    PluginRun& r = RunAnio(WithFaults(Station(), fault), slot);
    EXPECT_EQ(r.CountPrefix("orb_write_channel_ushort(hCHdio): "), 1) << r.All();
    EXPECT_FALSE(r.Has("voltage at Lo DOUT channel")) << r.All();
    if (slot == 4) {
      EXPECT_EQ(r.params.result, 21u);
      EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1) << r.All();
    } else {
      EXPECT_EQ(r.params.result, 6u);
      EXPECT_EQ(r.Verdict("testing functionality of DOUT channels..."), "OK\n") << r.All();
      EXPECT_EQ(r.Count("test completed, no errors found\n"), 1) << r.All();
    }
  }
}

// The T-M02/i's outputs are measured at 24 currents from 12 mA down to 0.5 mA: a failed
// write of the first current leaves 0 mA where 12 mA is asked; one of the 24th leaves 1 mA
// where 0.5 mA is asked; the 25th write is the output's 0 after its test (reported only).
TEST_F(AnioTest, CurrentOutputsTakeTwentyFourCurrents) {
  struct Case {
    int skip;
    const char* failure;  // the failure's end: what was asked
  } cases[] = {
      {1, "mA / Ida=12.000mA)\n"},
      {24, "mA / Ida=0.500mA)\n"},
      {25, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    const std::string fault = R"({"call": "orb_write_channel_long", "code": 1028, "count": 1, "skip": )" +
                              std::to_string(c.skip) + R"(, "slot": 5, "layer": 1})";
    PluginRun& r = RunAnio(WithFaults(Station(), fault), 5);
    EXPECT_EQ(r.CountPrefix("orb_write_channel_long(hCHda): "), 1) << r.All();
    if (c.failure) {
      EXPECT_EQ(r.CountPrefix("AOUT ch 0 out of tolerance (Itest="), 1) << r.All();
      EXPECT_EQ(r.CountContaining(c.failure), 1) << r.All();
      EXPECT_EQ(r.params.result, 21u);
    } else {
      EXPECT_EQ(r.Verdict("testing AOUT channels..."), "OK\n") << r.All();
      EXPECT_EQ(r.params.result, 6u);
    }
  }
}

// The driver's failures the procedures leave open: an internal point whose read failed is
// judged on 0 (the reference then fails its window, the ground passes); a noise channel
// that does not open ends the run with result 6 and its channels closed. (The T-M02/i's
// module channels opened before its noise channel: four internal points, 18 digital
// groups each way, four inputs.)
TEST_F(AnioTest, FailedInternalReadIsJudgedOnZeroAndAFailedNoiseChannelEndsTheRun) {
  const std::string readFault = R"({"call": "orb_read_channel_long", "code": 1028, "count": 1, "slot": 4, "layer": 1})";
  PluginRun& internal = RunAnio(WithFaults(Station(), readFault));
  EXPECT_EQ(internal.CountPrefix("orb_read_channel_long(hCHad): "), 1) << internal.All();
  EXPECT_EQ(internal.Count("reference voltage is not 2.5V (0.00V)\n"), 1) << internal.All();
  EXPECT_FALSE(internal.Has("AGND is not 0V"));
  EXPECT_EQ(internal.Count("test completed, 2 errors found\n"), 1);

  const std::string openFault =
      R"({"call": "orb_open_channel", "code": 1028, "count": 1, "skip": 44, "slot": 5, "layer": 1})";
  PluginRun& noise = RunAnio(WithFaults(Station(), openFault), 5);
  EXPECT_EQ(noise.params.result, 6u) << noise.All();
  EXPECT_EQ(noise.CountPrefix("orb_open_channel(hCHad): "), 1);
  EXPECT_NE(noise.Index("orb_open_channel(hCHad): ", noise.Index("AIN statistics")), std::string::npos);
  EXPECT_FALSE(noise.Has("testing AOUT channels..."));
  EXPECT_FALSE(noise.Has("test completed"));
  EXPECT_TRUE(closed_);
}

// A T-M02/u input that reads saturated (0xF700 and above) has its samples discarded: its
// reads end after 30,000 with one failure, and the run goes on to the outputs.
TEST_F(AnioTest, SaturatedInputEndsItsNoiseSamplingWithOneFailure) {
  PluginRun& r = RunAnio(Station(4, R"("pins": {"saturatedInputs": [2]})"));
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.Verdict("AIN statistics"), "FAILED\n");
  EXPECT_EQ(r.Count("ch 2 out of tolerance\n"), 1) << r.All();
  EXPECT_EQ(r.Count("0 samples got 0 different values\n"), 1) << r.All();
  EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1) << r.All();
  EXPECT_EQ(r.Verdict("testing AOUT channels (voltage)..."), "OK\n");
}

// A tolerance file that is missing, or whose "Tolerance" would never let a T-M02/u sweep
// advance (0, negative, missing), ends the run before any driver is loaded.
TEST_F(AnioTest, ToleranceThatCannotEndASweepStopsTheRunFirst) {
  std::filesystem::remove(tst_ / "tm02u.tst");
  PluginRun& missing = RunAnio(Station());
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_FALSE(missing.Has("T-X01 MDD"));
  for (const char* tolerance : {"Tolerance = 0\n", "Tolerance = -2\n", ""}) {
    SCOPED_TRACE(tolerance);
    krt::testing::WriteHostFile((tst_ / "tm02u.tst").string(),
                                std::string("Leak = 1\n") + tolerance +
                                    "LevelTrue = 3000000\nLevelFalse = 1000000\nADCDegression = 30\n");
    PluginRun& r = RunAnio(Station());
    EXPECT_EQ(r.Count("Tolerance in tm02u.tst must be above 0! Test aborted!\n"), 1) << r.All();
    EXPECT_EQ(r.params.result, 1u);
    EXPECT_FALSE(r.Has("T-X01 MDD"));
    EXPECT_FALSE(r.Has("T-M02 MDD"));
  }
}

// An adapter whose calibration block cannot be read: the frame's lines, and the default
// 10.0 ohms for both sense resistors serve the currents (the adapter's own are 10 ohms):
// a sound module passes, and 20 kohm between A1 and A11 reads about 0.25 mA through the second.
TEST_F(AnioTest, UnreadableAdapterCalibrationServesTheDefaults) {
  for (const char* pins : {"", R"("pins": {"leaks": [{"a": "A1", "b": "A11", "ohms": 20000}]})"}) {
    SCOPED_TRACE(pins);
    std::string json = Station(4, pins);
    const std::string at = "\"serial\": 128071,";
    json.replace(json.find(at), at.size(), at + " \"adapter\": {\"calibration\": false},");
    PluginRun& r = RunAnio(json);
    EXPECT_EQ(r.CountPrefix("**Could not read calibration data from EEPROM! ("), 2) << "the self-test's and the frame's";
    EXPECT_EQ(r.Count("**Using default values\n"), 2) << r.All();
    if (*pins) {
      EXPECT_EQ(r.CountPrefix("detected current flow between A1 and A11 of 0.2"), 1) << r.All();
      EXPECT_EQ(r.params.result, 21u);
    } else {
      EXPECT_EQ(r.params.result, 0u) << r.All();
    }
  }
}

// The driver's calibration on the station: input 2's range 102 refuses its normal opening,
// opens in calibration mode and, after 101 and 102 (at two voltages on its pin), opens
// normally; output 2 in range 102
// the same after 101 to 104; a range not listed opens at once.
TEST_F(AnioTest, UncalibratedRangeOpensAfterItsCalibration) {
  bench::UseBenchJson(Station());
  DWORD cpu = 0, driver = 0;
  ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu) & 0xFFFF, 0u);
  ASSERT_EQ(orb_load_mdd(cpu, 4, 1, 0, 0x802c, nullptr, &driver) & 0xFFFF, 0u);
  auto open = [&](std::vector<WORD> words, DWORD* h) {
    std::vector<BYTE> bytes;
    for (WORD w : words) bytes.insert(bytes.end(), {static_cast<BYTE>(w & 0xFF), static_cast<BYTE>(w >> 8)});
    return orb_open_channel(driver, static_cast<DWORD>(bytes.size()), bytes.data(), nullptr, nullptr, h) & 0xFFFF;
  };
  auto control = [](DWORD h, DWORD code, INT32 value) { return orb_channel_control(h, code, 4, &value) & 0xFFFF; };
  DWORD h = 0;
  EXPECT_EQ(open({514, 2, 2, 0, 1, 0, 101}, &h), 0u);
  orb_close_channel(&h);
  EXPECT_EQ(open({514, 2, 2, 0, 1, 0, 102}, &h), bench::orb::kNotCalibrated);
  orb_clear_error();
  ASSERT_EQ(open({514, 2, 2, 4, 1, 0, 102}, &h), 0u);
  // The operator's source on the input's pin A21 gives the two points.
  auto source = [](double volts) {
    std::string error;
    EXPECT_TRUE(bench::ChangeWiring(0, 4, 0, [&](std::vector<bench::PinLoad>& w) {
      w.clear();
      bench::PinLoad l;
      l.a = "A21";
      l.ohms = 1;
      l.volts = volts;
      w.push_back(l);
    }, &error)) << error;
  };
  source(-7.5);
  EXPECT_EQ(control(h, 101, -7500000), 0u);
  source(7.5);
  EXPECT_EQ(control(h, 102, 7500000), 0u);
  orb_close_channel(&h);
  EXPECT_EQ(open({514, 2, 2, 0, 1, 0, 102}, &h), 0u);
  orb_close_channel(&h);

  EXPECT_EQ(open({515, 2, 2, 1, 1, 1, 102}, &h), bench::orb::kNotCalibrated);
  orb_clear_error();
  ASSERT_EQ(open({515, 2, 2, 5, 1, 1, 102}, &h), 0u);
  EXPECT_EQ(control(h, 101, -7500000), 0u);
  EXPECT_EQ(control(h, 103, -7500000), 0u);
  EXPECT_EQ(control(h, 102, 7500000), 0u);
  EXPECT_EQ(control(h, 104, 7500000), 0u);
  orb_close_channel(&h);
  EXPECT_EQ(open({515, 2, 2, 1, 1, 1, 102}, &h), 0u);
  orb_close_channel(&h);
  orb_exit_cpu(&cpu);
}

}  // namespace
