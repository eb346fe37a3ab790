// chk_enc's SSI encoder test through TestFunction as the test host calls it, on the
// installation's t-s07.json station (a T-S07 of version D1 above the adapter at slot 4), on
// that station with faults of the module and as the other variants and versions, on the
// virtual clock; and one run of the test host program on the station.
#include "chk/testing/plugin_run.h"

namespace {

using chktest::PluginRun;
using chktest::WithModule;

const char* const kSections[] = {"testing GND pins...", "testing insulation of DATA pins...",
                                 "testing functionality of DATA inputs...", "testing functionality of DATA outputs..."};

class EncTest : public chktest::PluginTest {
 protected:
  EncTest() : PluginTest({"ts07.tst"}) {}
  // `members`: JSON members added to the T-S07 (its "pins" block, a variant, a version).
  PluginRun& RunEnc(const std::string& members = "", const std::string& faults = "") {
    std::string json = StationFile("t-s07.json");
    if (!members.empty()) json = WithModule(json, 4, members);
    if (!faults.empty()) json = chktest::WithFaults(json, faults);
    return Run("chk_enc", json, 4);
  }
  static bool AllClosed() {
    return bench::Bench::Current()->OpenChannels(0, 4, 0).empty() && bench::Bench::Current()->OpenChannels(0, 4, 1).empty();
  }
};

// The station's T-S07 passes its four sections in order; so do the other variants and
// version classes with the sections and layouts they take.
TEST_F(EncTest, EveryVariantPasses) {
  struct Case {
    const char* what;
    std::string members;
    bool outputs;
  } cases[] = {
      {"T-S07 D1 (the station)", "", true},
      {"T-S07 C2", R"("version": "C2")", false},
      {"T-S07 B1", R"("version": "B1")", false},
      {"T-S08 B1", R"("variant": 1, "version": "B1")", false},
      {"T-S08 D1", R"("variant": 1)", false},
      {"T-S07/M D1", R"("variant": 4)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunEnc(c.members);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.moduleType, 68);
    EXPECT_TRUE(r.Has("T-S07 MDD: version ")) << r.All();
    if (c.outputs) {
      chktest::ExpectSectionsPass(r, kSections);
    } else {
      const char* const three[] = {kSections[0], kSections[1], kSections[2]};
      chktest::ExpectSectionsPass(r, three);
      EXPECT_FALSE(r.Has(kSections[3]));
    }
    EXPECT_FALSE(r.Has("orb_")) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_TRUE(AllClosed());
  }
}

// The test host runs the installation's station and exits 0.
TEST_F(EncTest, TheTestHostRunsTheStation) {
  chktest::ExpectHostPasses(home(), "t-s07.json", {"--board", "0", "--module", "4:1", "--cpu", "3:0", "chk_enc"});
}

// Faults and the lines they give in their section, by layout: which lines a variant and
// version test shows in what a stuck bit does to them.
TEST_F(EncTest, FaultsAreFound) {
  struct Case {
    const char* what;
    std::string members;
    const char* section;
    const char* line;  // a text's start
  } cases[] = {
      {"ground pin A10 open", R"("pins": {"openGround": ["A10"]})", kSections[0], "A10 does not seem to have connection to GND\n"},
      {"a DATA pin leaking", R"("pins": {"leaks": [{"a": "A8", "ohms": 1000}]})", kSections[1],
       "A8 seems to have connection to GND\n"},
      {"bit 7 stuck, four pairs", R"("pins": {"stuckInputs": [7]})", kSections[2], "DATA on on inputs A8/A9 was Lo on Hi input\n"},
      {"bit 7 stuck, two channels", R"("version": "C1", "pins": {"stuckInputs": [7]})", kSections[2],
       "DATA on channel B was Lo on Hi input\n"},
      {"bit 10 stuck, named lines", R"("version": "B1", "pins": {"stuckInputs": [10]})", kSections[2],
       "DATA- of ch. A was Lo on Hi input\n"},
      {"bit 15 stuck, eight pairs", R"("variant": 4, "pins": {"stuckInputs": [15]})", kSections[2],
       "DATA on on inputs A18/A19 was Lo on Hi input\n"},
      {"a dead output", R"("pins": {"deadOutputs": [5]})", kSections[3], "voltage on outputs A6/A7 was too low on Hi level ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunEnc(c.members);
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
  // A T-S08 before 'C' tests DATA+ of channel A alone: channel B's stuck bit goes unseen.
  PluginRun& s08 = RunEnc(R"("variant": 1, "version": "B1", "pins": {"stuckInputs": [9]})");
  EXPECT_EQ(s08.params.result, 0u) << s08.All();
}

// A port read that fails ends the test at once with result 6, the channels closed.
TEST_F(EncTest, AFailedPortReadEndsTheTest) {
  PluginRun& r = RunEnc("", R"({"call": "orb_read_port", "code": 3074, "skip": 1, "count": 1})");
  EXPECT_EQ(r.params.result, 6u) << r.All();
  EXPECT_TRUE(r.Has("orb_read_port(): ")) << r.All();
  EXPECT_FALSE(r.Has("test completed"));
  EXPECT_FALSE(r.Has(kSections[3]));
  EXPECT_TRUE(AllClosed());
}

}  // namespace
