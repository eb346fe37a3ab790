// chk_mixed's T-M01 procedure, driven as the test host drives it: one parameter block, the
// installed station t-m01.json (or a bench built from it with a fault), the installed
// tm01b10.tst as the run's tolerance file and the virtual clock; one run goes through the
// test host.
#include <string>
#include <vector>

#include "chk/testing/plugin_run.h"

namespace {

using chktest::PluginRun;
using chktest::WithFaults;
using chktest::WithModule;

const char* const kSections[] = {
    "reading internal measurement channels...", "testing connection of GND pins (at 5V)...",
    "testing insulation of AIN and DIO pins (at 5V)...", "testing functionality of DIN channels...",
    "testing functionality of DOUT channels...", "testing functionality of AIN channels...", "AIN statistics",
    "testing AOUT channels (current)...", "testing AOUT channels (voltage)...",
};

class MixedTest : public chktest::PluginTest {
 protected:
  MixedTest() : PluginTest({"tm01b10.tst"}) {}

  static std::string Station(const std::string& members = "") {
    const std::string json = StationFile("t-m01.json");
    return members.empty() ? json : WithModule(json, 4, members);
  }

  PluginRun& RunMixed(const std::string& json, std::function<void(const std::string&, TestParams&)> onText = {},
                      BYTE flags = 0) {
    PluginRun& r = Run("chk_mixed", json, 4, [&](PluginRun& run) {
      run.onText = onText;
      run.params.flags = flags;
    });
    closed_ = bench::Bench::Current()->OpenChannels(0, 4, 0).empty() &&
              bench::Bench::Current()->OpenChannels(0, 4, 1).empty();
    return r;
  }

  bool closed_ = false;
};

// The station's T-M01/B10 passes every section in order, its temperature printed (a module
// at 25 degrees reads 250,000).
TEST_F(MixedTest, StationPassesEverySection) {
  PluginRun& r = RunMixed(Station(R"("temperature": 25.0)"));
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.params.moduleType, 112);
  chktest::ExpectSectionsPass(r, kSections);
  EXPECT_EQ(r.Count("Module T-M01/B10:\n"), 1);
  EXPECT_EQ(r.CountPrefix("T-M01 MDD: version "), 1);
  EXPECT_EQ(r.Count("INFO: temperature on module is 25.0 \xB0" "C\n"), 1) << r.All();
  EXPECT_EQ(r.Count("##pc"), 0);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_TRUE(closed_);
}

// Each fault of the module is found by its section: result 21 with its texts.
struct FaultCase {
  const char* name;
  std::string members;
  chktest::ExpectedTexts texts;  // prefix of a text, how often it comes (-1: at least once)
};
const FaultCase kFaultCases[] = {
    {"OpenGroundPin", R"("pins": {"openGround": ["A40"]})", {{"A40 does not seem to have connection to GND\n", 1}}},
    {"LeakBetweenInputs", R"("pins": {"leaks": [{"a": "A4", "b": "A21", "ohms": 20000}]})",
     {{"detected current flow between A4 and A21 of ", 1}, {"detected current flow between A21 and A4 of ", 1}}},
    {"StuckLastLine", R"("pins": {"stuckOutputs": {"17": 0}})",
     {{"DIN channel 17 did not switch on until ", 1}, {"voltage at Hi DOUT channel 17 too low (0.", 1}}},
    {"InputGain", R"("pins": {"channelGain": {"3": 0.02}})", {{"ch 3 out of tolerance (Utest=", 1}}},
    {"DeadOutput", R"("pins": {"deadOutputs": [2]})", {{"ch 2 did not deliver 10.0mA", 1}}},
    {"OutputGain", R"("pins": {"outputGain": {"1": 0.01}})", {{"AOUT ch 1 out of tolerance (Utest=", -1}}},
    {"NoiselessInput", R"("pins": {"noisyChannels": {"0": 0}})", {{"ch 0 out of tolerance\n", 1}}},
};

class MixedFaultTest : public MixedTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MixedFaultTest, FaultGivesItsText) {
  const FaultCase& c = kFaultCases[GetParam()];
  PluginRun& r = RunMixed(Station(c.members));
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 0);
  chktest::ExpectTexts(r, c.texts);
  EXPECT_TRUE(closed_);
}

INSTANTIATE_TEST_SUITE_P(Faults, MixedFaultTest, ::testing::Range<size_t>(0, std::size(kFaultCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kFaultCases[info.param].name); });

// Every version letter is judged against the 2.5 V reference (a T-M02 of letter 'B' or 'D'
// would be judged against 5.0 V).
TEST_F(MixedTest, EveryVersionIsJudgedAgainstTwoPointFiveVolts) {
  for (const char* version : {"B1", "D2", "G1"}) {
    SCOPED_TRACE(version);
    PluginRun& ok = RunMixed(Station(std::string(R"("version": ")") + version + "\""));
    EXPECT_EQ(ok.Verdict(kSections[0]), "OK\n") << ok.All();
    PluginRun& five = RunMixed(Station(std::string(R"("version": ")") + version + R"(", "pins": {"referenceVolts": 5.0})"));
    EXPECT_EQ(five.Count("reference voltage is not 2.5V (5.00V)\n"), 1) << five.All();
  }
}

// The input sweep takes 200 points, -10.0 V to 9.9 V: a failed module reading at the 200th
// reading of input 0's sweep is reported, one a reading later falls on input 1's discarded
// readings and is not (the module's readings before: four internal points, four discarded).
// The output sweep takes 41 points: the 41st reading of output 0 fails while output 0 is
// open, one a reading later while output 1 is.
TEST_F(MixedTest, SweepsTakeTwoHundredAndFortyOnePoints) {
  auto readFault = [](int skip) {
    return R"({"call": "orb_read_channel_long", "code": 1028, "count": 1, "skip": )" + std::to_string(skip) +
           R"(, "slot": 4, "layer": 1})";
  };
  PluginRun& last = RunMixed(WithFaults(Station(), readFault(4 + 4 + 199)));
  EXPECT_EQ(last.CountPrefix("orb_read_channel_long(hCHad): "), 1) << last.All();
  PluginRun& beyond = RunMixed(WithFaults(Station(), readFault(4 + 4 + 200)));
  EXPECT_EQ(beyond.CountPrefix("orb_read_channel_long(hCHad): "), 0) << beyond.All();
  EXPECT_EQ(beyond.Verdict(kSections[5]), "OK\n");

  // Before the output sweep: the inputs' 4 x 204 readings and one of each output's drive.
  const int before = 4 + 4 * 204 + 4;
  for (int extra : {40, 41}) {
    SCOPED_TRACE(extra);
    int output = -1;
    PluginRun& r = RunMixed(WithFaults(Station(), readFault(before + extra)), [&](const std::string& text, TestParams&) {
      if (text.rfind("orb_read_channel_long(hCHda): ", 0) != 0) return;
      for (const auto& d : bench::Bench::Current()->OpenChannels(0, 4, 1))
        if (d.size() == 30 && (d[2] | d[3] << 8) == 515) output = d[4] | d[5] << 8;
    });
    EXPECT_EQ(r.CountPrefix("orb_read_channel_long(hCHda): "), 1) << r.All();
    EXPECT_EQ(output, extra == 40 ? 0 : 1);
  }
}

// Noise codes of 0xF700 and above count like any other: a saturated input's 3,000 samples
// are all counted (at their code less 8192) and pass.
TEST_F(MixedTest, SaturatedNoiseCodesCountLikeAnyOther) {
  PluginRun& r = RunMixed(Station(R"("pins": {"saturatedInputs": [1]})"), {}, chk::kFlagStatistics);
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.Count("Channel 1:\n"), 1);
  EXPECT_EQ(r.CountPrefix("mean value: 55040."), 1) << r.All();  // 0xF700 at index 0xF700 - 8192
  EXPECT_FALSE(r.Has("ch 1 out of tolerance"));
}

// A missing tolerance file ends the run before any driver is loaded; a "Tolerance" of 0
// is a window only: its points fail and the run ends.
TEST_F(MixedTest, ToleranceFileMissingOrZero) {
  std::filesystem::remove(tst_ / "tm01b10.tst");
  PluginRun& missing = RunMixed(Station());
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_FALSE(missing.Has("T-X01 MDD"));
  krt::testing::WriteHostFile((tst_ / "tm01b10.tst").string(),
                              "Leak = 1\nTolerance = 0\nLevelTrue = 3000000\nLevelFalse = 1000000\n"
                              "MaxTestVoltage = 5000000\nMinTestVoltage = 2000000\nTestCurrent = 10\nADCDegression = 30\n");
  PluginRun& zero = RunMixed(Station());
  EXPECT_EQ(zero.params.result, 21u) << zero.All();
  EXPECT_EQ(zero.Verdict(kSections[5]), "FAILED\n");
}

// The test host runs the installation's station and exits 0.
TEST_F(MixedTest, TheTestHostRunsTheStation) {
  const chktest::HostRun host = chktest::RunTestHost(home(), "bench/stations/t-m01.json",
                                                     {"--board", "0", "--module", "4:1", "--cpu", "3:0", "chk_mixed"});
  ASSERT_TRUE(host.ended) << "the test host did not end";
  EXPECT_TRUE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0) << host.text;
  EXPECT_NE(host.text.find("test completed, no errors found"), std::string::npos) << host.text;
}

}  // namespace
