// chk_canb's T-F04 test through TestFunction as the test host calls it, on the
// installation's t-f04.json station (a T-F04/H above the adapter at slot 4), on that station
// with faults of the module and with the other variants and versions, on the virtual clock;
// and one run of the test host program on the station.
#include <filesystem>
#include <string>
#include <vector>

#include "chk/testing/plugin_run.h"

namespace {

using chktest::PluginRun;
using chktest::WithModule;

const char* const kSections[] = {"testing connection of GND pins...", "testing 5V pins...",   "testing data pins...",
                                 "testing communication...",          "testing transceiver...", "testing termination resistors..."};

class CanbTest : public chktest::PluginTest {
 protected:
  CanbTest() : PluginTest({"tf04.tst"}) {}
  // `members`: JSON members added to the T-F04 (its "pins" block, "wireFaults", a variant).
  PluginRun& RunCanb(const std::string& members = "", BYTE flags = 0) {
    std::string json = StationFile("t-f04.json");
    if (!members.empty()) json = WithModule(json, 4, members);
    return Run("chk_canb", json, 4, [&](PluginRun& r) { r.params.flags = flags; });
  }
  static bool AllClosed() {
    return bench::Bench::Current()->OpenChannels(0, 4, 0).empty() && bench::Bench::Current()->OpenChannels(0, 4, 1).empty();
  }
};

// The station's T-F04/H passes every section, in order; so do a T-F04/F (fault-tolerant
// channels, no transceiver section) and a T-F04/M (one of each) of either version class.
TEST_F(CanbTest, EveryVariantPasses) {
  struct Case {
    const char* what;
    std::string members;
    const char* heading;
    bool transceiver;
  } cases[] = {
      {"T-F04/H C1 (the station)", "", "Module T-F04/H:\n", true},
      {"T-F04/F C1", R"("variant": 2)", "Module T-F04/F:\n", false},
      {"T-F04/F B4", R"("variant": 2, "version": "B4")", "Module T-F04/F:\n", false},
      {"T-F04/M A5", R"("variant": 3, "version": "A5")", "Module T-F04/M:\n", true},
      {"T-F04/M B4", R"("variant": 3, "version": "B4")", "Module T-F04/M:\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunCanb(c.members);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.moduleType, 58);
    EXPECT_EQ(r.Count(c.heading), 1);
    EXPECT_TRUE(r.Has("T-F04  MDD: version ")) << r.All();
    std::vector<const char*> sections(std::begin(kSections), std::end(kSections));
    if (!c.transceiver) {
      std::erase_if(sections, [](const char* s) { return std::string(s) == "testing transceiver..."; });
      EXPECT_FALSE(r.Has("testing transceiver..."));
    }
    chktest::ExpectSectionsPass(r, sections);
    EXPECT_FALSE(r.Has("orb_")) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_TRUE(AllClosed());
  }
}

// The test host runs the installation's station and exits 0.
TEST_F(CanbTest, TheTestHostRunsTheStation) {
  chktest::ExpectHostPasses(home(), "t-f04.json", {"--board", "0", "--module", "4:1", "--cpu", "3:0", "chk_canb"});
}

// Faults of the module and the lines they give (result 21) in the section they belong to.
TEST_F(CanbTest, FaultsAreFound) {
  struct Case {
    const char* what;
    std::string members;
    const char* section;
    const char* line;  // a text's start
  } cases[] = {
      {"ground planes joined", R"("pins": {"leaks": [{"a": "GND1", "b": "GND2", "ohms": 1}]})", kSections[0],
       "current flow between GND planes detected ("},
      {"ground pin A24 open", R"("pins": {"openGround": ["A24"]})", kSections[0],
       "A24 does not seem to have connection to GND\n"},
      {"A17 at 4.5 V", R"("pins": {"fiveVolts": {"17": 4.5}})", kSections[1], "A17 does not deliver 5V (4.5"},
      {"A22 idle at 1 V", R"("pins": {"idleVolts": {"22": 1.0}})", kSections[2], "A22 does not deliver 2.5V (1.0"},
      {"A12 idle at 4 V on a T-F04/F", R"("variant": 2, "pins": {"idleVolts": {"12": 4.0}})", kSections[2],
       "A12 does not deliver 5.0V (4.0"},
      {"A33 idle at 1 V on a T-F04/M", R"("variant": 3, "pins": {"idleVolts": {"33": 1.0}})", kSections[2],
       "A33 does not deliver 0V (1.0"},
      {"a stuck transceiver", R"("pins": {"stuckTransceiver": {"0": 0}})", kSections[4], "transeiver error (RX=0, TX=1)\n"},
      {"a transceiver stuck high on channel 1", R"("pins": {"stuckTransceiver": {"1": 1}})", kSections[4],
       "transceiver error on channel 1 (RX=1, TX=0)\n"},
      {"a terminator that does not switch", R"("pins": {"fixedTermination": [0]})", kSections[5],
       "current difference (Rbus=on/Rbus=off) is too low on ch. 0 (0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunCanb(c.members);
    EXPECT_EQ(r.params.result, 21u) << r.All();
    EXPECT_TRUE(r.Has(c.line)) << c.line << "\n" << r.All();
    EXPECT_EQ(r.Verdict(c.section), "FAILED\n") << r.All();
    for (const char* s : kSections) {
      if (s != c.section && r.Has(s)) {
        EXPECT_EQ(r.Verdict(s), "OK\n") << s << "\n" << r.All();
      }
    }
    EXPECT_TRUE(AllClosed());
  }
}

// A frame that never arrives leaves the receive buffer zeroed: every byte is reported.
TEST_F(CanbTest, ALostFrameReportsEveryByte) {
  PluginRun& r = RunCanb(R"("wireFaults": {"CAN0": {"lostNext": 1}})");
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.CountPrefix("communication error (TMT="), 8) << r.All();
  EXPECT_EQ(r.CountContaining("/RCV=0)\n"), 8);
  EXPECT_TRUE(r.Has("communication error (TMT=cb/RCV=0)\n"));
  EXPECT_TRUE(r.Has("test completed, 8 errors found\n"));
  EXPECT_EQ(r.Verdict(kSections[3]), "FAILED\n");
}

// A busy bus is asked again every 10 ms, 100 times at most: a send that is busy 100 times
// goes out; one busy 101 times is given up.
TEST_F(CanbTest, ABusyBusIsRetriedAHundredTimes) {
  PluginRun& patient = RunCanb(R"("wireFaults": {"CAN0": {"busyCalls": 100}})");
  EXPECT_EQ(patient.params.result, 0u) << patient.All();
  EXPECT_FALSE(patient.Has("timeout accessing module"));

  PluginRun& r = RunCanb(R"("wireFaults": {"CAN0": {"busyCalls": 101}})");
  size_t timeout = r.Index("timeout accessing module\n");
  ASSERT_NE(timeout, std::string::npos) << r.All();
  EXPECT_EQ(r.texts[timeout + 1], "orb_write_channel_block(hCHcan[0]): CAN bus busy.\n");
  EXPECT_EQ(r.CountPrefix("communication error (TMT="), 8);
  EXPECT_EQ(r.params.result, 21u);
  EXPECT_TRUE(AllClosed());
}

// Which lines and limits each variant and version takes: variant 3 judges its channel 0 by
// current and channel 1 by voltage, with limits by version; variant 1 checks both
// transceiver lines, variant 3 only channel 0's; variant 0 measures without judging.
TEST_F(CanbTest, VariantsAndVersionsChooseTheirChecks) {
  const std::string both = R"("fixedTermination": [0, 1])";
  struct Limits {
    const char* version;
    const char* lower;  // of the voltage method on channel 1
  } limits[] = {{"B4", "|0.160V)"}, {"C1", "|0.800V)"}, {"A5", "|0.800V)"}};
  for (const Limits& l : limits) {
    SCOPED_TRACE(l.version);
    PluginRun& r = RunCanb(std::string(R"("variant": 3, "version": ")") + l.version + R"(", "pins": {)" + both + "}");
    EXPECT_TRUE(r.Has("current difference (Rbus=on/Rbus=off) is too low on ch. 0 (")) << r.All();
    EXPECT_FALSE(r.Has("current difference (Rbus=on/Rbus=off) is too low on ch. 1"));
    EXPECT_EQ(r.CountPrefix("voltage difference (Rbus=on/Rbus=off) is too low on ch. 1 ("), 1) << r.All();
    EXPECT_EQ(r.CountContaining(l.lower), 1) << r.All();
  }

  PluginRun& v1 = RunCanb(R"("pins": {"stuckTransceiver": {"1": 0}})");
  EXPECT_TRUE(v1.Has("transeiver error (RX=0, TX=1)\n")) << v1.All();
  PluginRun& v3 = RunCanb(R"("variant": 3, "pins": {"stuckTransceiver": {"1": 0}})");
  EXPECT_EQ(v3.params.result, 0u) << v3.All();
  EXPECT_EQ(v3.Verdict(kSections[4]), "OK\n");

  PluginRun& v0 = RunCanb(R"("variant": 0, "pins": {"idleVolts": {"22": 1.0}, )" + both + "}");
  EXPECT_EQ(v0.params.result, 0u) << v0.All();
  EXPECT_EQ(v0.Count("Module T-F04/-:\n"), 1);
  EXPECT_EQ(v0.Verdict(kSections[2]), "OK\n");
  EXPECT_EQ(v0.Verdict(kSections[5]), "OK\n");
}

// An MDD-TEST run goes from the set-up straight to the transfer; without its tolerance file
// the test ends before any driver is loaded.
TEST_F(CanbTest, MddTestAndAMissingFile) {
  PluginRun& mdd = RunCanb("", chk::kFlagMddTest);
  EXPECT_EQ(mdd.returned, 0) << mdd.All();
  size_t transfer = mdd.Index(kSections[3]);
  ASSERT_NE(transfer, std::string::npos);
  EXPECT_EQ(mdd.texts[transfer - 1].rfind("---------", 0), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(mdd.Has(kSections[i]));
  EXPECT_EQ(mdd.Verdict(kSections[5]), "OK\n");
  EXPECT_TRUE(AllClosed());

  std::filesystem::remove("tf04.tst");
  PluginRun& r = RunCanb();
  EXPECT_EQ(r.returned, 1);
  EXPECT_EQ(r.params.result, 1u);
  EXPECT_TRUE(r.Has("Could not open the configuration file! Test aborted!\n")) << r.All();
  EXPECT_FALSE(r.Has("T-X01 MDD: version ")) << "no driver loaded";
}

}  // namespace
