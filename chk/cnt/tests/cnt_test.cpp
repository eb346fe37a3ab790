// chk_cnt's T-C01 test through TestFunction as the test host calls it, on the
// installation's t-c01.json station (a T-C01/L above the adapter at slot 4, a T-C01/c1 at
// slot 5), on that station with faults of the module and with the other variants, on the
// virtual clock; and one run of the test host program on the station with its answers.
#include "chk/testing/plugin_run.h"

namespace {

using chktest::PluginRun;
using chktest::WithModule;

const char* const kSections[] = {
    "testing insulation between pins (at 10V)...", "checking backward currents at DIN ch. (at 6V)...",
    "checking backward currents at DOUT ch. (at 6V)...", "checking backward currents at active DOUT ch. (at 6V)...",
    "checking DOUT functionality...", "checking counters...", "testing interrupts...", "testing LED..."};

class CntTest : public chktest::PluginTest {
 protected:
  CntTest() : PluginTest({"tc01-l.tst", "tc01-p.tst", "tc01-t.tst", "tc01-c1.tst"}) {}
  // `members`: JSON members added to the module at `slot` (its "pins" block, another variant).
  PluginRun& RunCnt(WORD slot, const std::string& members = "", BYTE flags = 0, std::deque<int> answers = {}) {
    std::string json = StationFile("t-c01.json");
    if (!members.empty()) json = WithModule(json, slot, members);
    return Run("chk_cnt", json, slot, [&](PluginRun& r) {
      r.params.flags = flags;
      r.answers = answers;
      // The measuring selector each input's switch-on was read with.
      r.onText = [this](const std::string& text, TestParams&) {
        if (text.rfind("Von=", 0) == 0) selectors_.push_back(OpenMeasuringSelector());
      };
    });
  }
  // The selector (11..14) of the ADC channel open on the adapter at 4:0 or 5:0.
  static int OpenMeasuringSelector() {
    for (uint16_t slot : {4, 5})
      for (const auto& d : bench::Bench::Current()->OpenChannels(0, slot, 0))
        if (d.size() >= 16 && (d[0] | d[1] << 8) == 514 && d[14] >= 11 && d[14] <= 14) return d[14];
    return 0;
  }
  std::vector<int> selectors_;
};

// The inputs' switching voltages of a run, by input (-1 where none was printed).
std::vector<double> SwitchOnVolts(const PluginRun& r) {
  std::vector<double> v(12, -1);
  for (size_t i = 0; i < r.texts.size(); ++i) {
    int k = -1;
    if (std::sscanf(r.texts[i].c_str(), "DIN %d...", &k) == 1 && k >= 0 && k < 12 && i + 1 < r.texts.size())
      std::sscanf(r.texts[i + 1].c_str(), "Von=%lfV", &v[static_cast<size_t>(k)]);
  }
  return v;
}

// Both modules of the station and the other two variants pass: every section "OK", each
// input's switch-on and switch-off, read on the second range (selector 12 or 14) where
// its level set is the high one.
TEST_F(CntTest, EveryVariantPasses) {
  struct Case {
    const char* what;
    WORD slot;
    std::string members;
    const char* heading;
    int highInputs;  // inputs 0..highInputs-1 switch near 11 V, the others near 3 V
  } cases[] = {
      {"T-C01/L", 4, "", "Module T-C01/L:\n", 0},
      {"T-C01/c1", 5, "", "Module T-C01/c1:\n", 4},
      {"T-C01/P", 4, R"("variant": 1)", "Module T-C01/P:\n", 12},
      {"T-C01/T", 4, R"("variant": 2)", "Module T-C01/T:\n", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    selectors_.clear();
    PluginRun& r = RunCnt(c.slot, c.members);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.moduleType, 54);
    EXPECT_EQ(r.Count(c.heading), 1);
    EXPECT_TRUE(r.Has("T-C01 MDD: version "));
    for (const char* s : kSections) EXPECT_EQ(r.Verdict(s), "OK\n") << s;
    EXPECT_EQ(r.Count("checking DIN threshold:\n"), 1);
    EXPECT_EQ(r.CountPrefix(" Voff="), 12);
    std::vector<double> von = SwitchOnVolts(r);
    ASSERT_EQ(selectors_.size(), 12u);
    for (int k = 0; k < 12; ++k) {
      const bool high = k < c.highInputs;
      EXPECT_NEAR(von[static_cast<size_t>(k)], high ? 11.0 : 2.95, high ? 0.3 : 0.15) << "input " << k;
      const bool range2 = std::string(c.what) == "T-C01/P" || (std::string(c.what) == "T-C01/c1" && k < 4);
      EXPECT_TRUE(range2 ? selectors_[k] == 12 || selectors_[k] == 14 : selectors_[k] == 11 || selectors_[k] == 13)
          << "input " << k << " on selector " << selectors_[k];
    }
    EXPECT_FALSE(r.Has("orb_")) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    // Every channel closed: no interrupt can call back after the plug-in returned.
    EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, c.slot, 1).empty());
    for (const auto& d : bench::Bench::Current()->OpenChannels(0, c.slot, 0))
      ADD_FAILURE() << "left open: kind " << (d[0] | d[1] << 8) << ", selector " << (d.size() > 14 ? d[14] : -1);
  }
}

// Faults of the module and the lines they give (result 21).
TEST_F(CntTest, FaultsAreFound) {
  struct Case {
    const char* what;
    std::string pins;
    std::vector<std::string> lines;  // each appears (as a text's start)
    std::deque<int> answers;
  } cases[] = {
      {"input 5 switching at 4 V", R"({"lineOnVolts": {"5": 4}})", {"DIN channel  5 did not switch on until 3.0+-0.120V\n"}},
      {"input 7 shorted: its ramp ends in the DACs' range, input 8 is measured",
       R"({"leaks": [{"a": "A23", "b": "A24", "ohms": 0.01}]})",
       {"DIN channel  7 did not switch on until 3.0+-0.120V\n", "DIN  8..."}},
      {"output 3 stuck on", R"({"stuckOutputs": {"3": 1}})", {"current at non-active channel  3 too high ("}},
      {"output 6 saturating at 1.2 V", R"({"saturationVolts": {"6": 1.2}})",
       {"Uce for channel  6 out of tolerance (spec. 0.4+-0.3 V @10.0 mA, is 1.3"}},
      {"counters counting both edges", R"({"bothEdges": true})",
       {"counter 1 (using DIN 2) did not count correctly (Ctest=500 / Ccounter=1000)\n"}},
      {"10 lost interrupts", R"({"lostInterrupts": 10})", {"missed 10 of 500 interrupts\n"}},
      {"no to the LED question", "", {"LED did not react\n"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunCnt(4, c.pins.empty() ? "" : "\"pins\": " + c.pins, 0, c.answers);
    EXPECT_EQ(r.params.result, 21u) << r.All();
    for (const std::string& line : c.lines) EXPECT_TRUE(r.Has(line)) << line << "\n" << r.All();
  }
  // The shorted input's ramp ran to the DACs' range and the next input switched.
  PluginRun& r = RunCnt(4, R"("pins": {"leaks": [{"a": "A23", "b": "A24", "ohms": 0.01}]})");
  std::vector<double> von = SwitchOnVolts(r);
  EXPECT_LT(von[7], 0);
  EXPECT_GT(von[8], 2.5);
}

// An MDD-TEST run starts with the thresholds right after the set-up; a T-C01 variant the
// procedure has no tolerance file for ends before any driver is loaded.
TEST_F(CntTest, MddTestAndAnUnknownVariant) {
  PluginRun& mdd = RunCnt(4, "", chk::kFlagMddTest);
  EXPECT_EQ(mdd.returned, 0) << mdd.All();
  size_t thresholds = mdd.Index("checking DIN threshold:\n");
  ASSERT_NE(thresholds, std::string::npos);
  EXPECT_EQ(mdd.texts[thresholds - 1].rfind("---------", 0), 0u);
  EXPECT_FALSE(mdd.Has(kSections[0]));
  EXPECT_FALSE(mdd.Has("checking backward"));

  PluginRun& v4 = RunCnt(4, R"("variant": 4)");
  EXPECT_EQ(v4.returned, 1);
  EXPECT_EQ(v4.params.result, 1u);
  EXPECT_TRUE(v4.Has("Could not open the configuration file! Test aborted!\n")) << v4.All();
  EXPECT_FALSE(v4.Has("T-X01 MDD: version ")) << "no driver loaded";
  EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, 4, 0).empty());
}

// The test host runs the installation's station with its answers file and exits 0.
TEST_F(CntTest, TheTestHostRunsTheStation) {
  const chktest::HostRun host = chktest::RunTestHost(
      home(), "bench/stations/t-c01.json",
      {"--board", "0", "--module", "4:1", "--cpu", "3:0", "--answers",
       krt::testing::BuildDir() + "/bench/stations/tc01.answers", "chk_cnt"});
  ASSERT_TRUE(host.ended) << "the test host did not end";
  EXPECT_TRUE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0) << host.text;
  EXPECT_NE(host.text.find("test completed, no errors found"), std::string::npos) << host.text;
}

}  // namespace
