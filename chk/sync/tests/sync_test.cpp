// chk_sync's T-S03 test through TestFunction as the test host calls it, on the
// installation's t-s03.json station (a T-S03/U above the adapter at slot 4), on that station
// with faults of the module, with the other variants and production states, on the virtual
// clock; and one run of the test host program on the station.
#include <algorithm>
#include <filesystem>

#include "chk/testing/plugin_run.h"
#include "orbw32.h"

namespace {

using chktest::PluginRun;
using chktest::WithFaults;
using chktest::WithModule;

const char* const kGround = "testing connection of GND pins...";
const char* const kSources = "testing constant current pins...";
const char* const kDinLeaks = "testing DIN pins for leaks...";
const char* const kDoutLeaks = "testing DOUT pins for leaks...";
const char* const kDin = "testing DIN pins...";
const char* const kDout = "testing DOUT pins...";
const char* const kRs232 = "testing communication (RS232)...";
const char* const kRs422 = "testing communication (RS422)...";
const char* const kInterrupts = "testing interrupts...";
const char* const kStationSections[] = {kGround, kDinLeaks, kDoutLeaks, kDin, kDout, kRs232, kRs422, kInterrupts};

class SyncTest : public chktest::PluginTest {
 protected:
  SyncTest() : PluginTest({"ts03.tst"}) {}
  // `members`: JSON members added to the T-S03 (its "pins" block, "wireFaults", a variant).
  PluginRun& RunSync(const std::string& members = "", const std::function<void(PluginRun&)>& prepare = {},
                     const std::string& faults = "") {
    std::string json = StationFile("t-s03.json");
    if (!members.empty()) json = WithModule(json, 4, members);
    if (!faults.empty()) json = WithFaults(json, faults);
    return Run("chk_sync", json, 4, prepare);
  }
  static bool AllClosed() {
    return bench::Bench::Current()->OpenChannels(0, 4, 0).empty() && bench::Bench::Current()->OpenChannels(0, 4, 1).empty();
  }
  static std::function<void(PluginRun&)> Production(const char* state) {
    return [state](PluginRun& r) { std::snprintf(r.params.productionState, sizeof r.params.productionState, "%s", state); };
  }
};

// The station's T-S03/U passes every section, in order, RS422 included; the run leaves no
// channel open.
TEST_F(SyncTest, TheStationPasses) {
  PluginRun& r = RunSync();
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.params.moduleType, 84);
  EXPECT_EQ(r.params.variant, 1);
  EXPECT_EQ(r.Count("Module T-S03/U:\n"), 1);
  EXPECT_TRUE(r.Has("T-S03 MDD: version ")) << r.All();
  chktest::ExpectSectionsPass(r, kStationSections);
  EXPECT_FALSE(r.Has(kSources));
  EXPECT_FALSE(r.Has("orb_")) << r.All();
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_TRUE(AllClosed());
}

// The test host runs the installation's station and exits 0.
TEST_F(SyncTest, TheTestHostRunsTheStation) {
  const chktest::HostRun host = chktest::RunTestHost(
      home(), "bench/stations/t-s03.json", {"--board", "0", "--module", "4:1", "--cpu", "3:0", "chk_sync"});
  ASSERT_TRUE(host.ended) << "the test host did not end";
  EXPECT_TRUE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0) << host.text;
  EXPECT_NE(host.text.find("test completed, no errors found"), std::string::npos) << host.text;
}

// Faults of the module and the lines they give (result 21) in the sections they belong to;
// the other sections pass.
TEST_F(SyncTest, FaultsAreFound) {
  struct Case {
    const char* what;
    std::string members;
    std::vector<const char*> sections, lines;  // failing sections; parts of texts printed
  } cases[] = {
      {"ground pin A19 open", R"("pins": {"openGround": ["A19"]})", {kGround},
       {"A19 does not seem to have connection to GND\n"}},
      {"a leak between DCD A and DSR B", R"("pins": {"leaks": [{"a": "A1", "b": "A12", "ohms": 1000}]})", {kDinLeaks},
       {"A1 seems to have connection to GND or A12(I=", "A12 seems to have connection to GND or A1(I="}},
      {"DSR stuck high", R"("pins": {"stuckStatusBits": {"2": 1}})", {kDin},
       {"pins for DSR (A2), Ri (A8) and CLKio (A10) are Lo but hardware sees DSR=1 "}},
      {"CTS of channel B stuck low", R"("pins": {"stuckStatusBits": {"16": 0}})", {kDin},
       {"pin for CTS (A16) is Hi but hardware sees CTS=0\n"}},
      {"DCD of channel A stuck high", R"("pins": {"stuckStatusBits": {"1": 1}})", {kDin},
       {"pin for DCD (A1) is Lo but hardware sees DCD=1\n"}},
      {"a dead DTR driver", R"("pins": {"deadOutputs": [7]})", {kDoutLeaks, kDout},
       {"pin for DTR (A7) delivers ", "V but HW is set to Hi\n", "A7 seems to have connection to GND (I="}},
      {"a weak current source on a T-S03/C", R"("variant": 3, "pins": {"sourceMilliamps": {"25": 2.0}})", {kSources},
       {"current source at A25 is too low (I="}},
      {"one lost interrupt", R"("pins": {"lostInterrupts": 1})", {kInterrupts}, {"Received 99 of 100 interrupts\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunSync(c.members);
    EXPECT_EQ(r.params.result, 21u) << r.All();
    for (const char* line : c.lines) EXPECT_GE(r.CountContaining(line), 1) << line << "\n" << r.All();
    for (const char* s : {kGround, kSources, kDinLeaks, kDoutLeaks, kDin, kDout, kRs232, kRs422, kInterrupts}) {
      if (!r.Has(s)) continue;
      const bool failing = std::find(c.sections.begin(), c.sections.end(), s) != c.sections.end();
      EXPECT_EQ(r.Verdict(s), failing ? "FAILED\n" : "OK\n") << s << "\n" << r.All();
    }
    EXPECT_TRUE(AllClosed());
  }
}

// A garbled byte is printed in lower-case hexadecimal and the pattern goes on: every byte
// from channel A arrives complemented.
TEST_F(SyncTest, AGarbledByteIsReportedAndThePatternGoesOn) {
  PluginRun& r = RunSync(R"("wireFaults": {"A": {"garbledFirst": true}})");
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_TRUE(r.Has("Error sending from ch. 0 to ch. 1: TMT=aa RCV=55\n")) << r.All();
  EXPECT_TRUE(r.Has("Error sending from ch. 0 to ch. 1: TMT=1 RCV=fe\n"));
  EXPECT_EQ(r.CountPrefix("Error sending from ch. 0 to ch. 1: "), 2 * 18 + 100);
  EXPECT_FALSE(r.Has("Error sending from ch. 1 to ch. 0: "));
  EXPECT_EQ(r.Verdict(kRs232), "FAILED\n");
}

// Which sections each variant runs: RS422 on the T-S03/U only, CLKio on the T-S03/R only,
// the current sources on the T-S03/C only, which skips the leak test of A5 and A15.
TEST_F(SyncTest, VariantsChooseTheirSections) {
  struct Case {
    const char* members;
    const char* heading;
    bool rs422, sources;
    int failures;  // of the fault members add
  } cases[] = {
      {R"("variant": 0, "pins": {"stuckStatusBits": {"10": 0}})", "Module T-S03/-:\n", false, false, 0},
      {R"("variant": 1, "pins": {"stuckStatusBits": {"10": 0}})", "Module T-S03/U:\n", true, false, 0},
      {R"("variant": 2, "pins": {"stuckStatusBits": {"10": 0}})", "Module T-S03/R:\n", false, false, 1},
      {R"("variant": 3, "pins": {"deadOutputs": [5, 15]})", "Module T-S03/C:\n", false, true, 0},
      {R"("variant": 1, "pins": {"deadOutputs": [5, 15]})", "Module T-S03/U:\n", true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    PluginRun& r = RunSync(c.members);
    EXPECT_EQ(r.Count(c.heading), 1) << r.All();
    EXPECT_EQ(r.Has(kRs422), c.rs422);
    EXPECT_EQ(r.Has(kSources), c.sources);
    EXPECT_EQ(r.params.result, c.failures ? 21u : 0u) << r.All();
    if (c.failures) {
      EXPECT_TRUE(r.Has("test completed, " + std::to_string(c.failures) + " errors found\n")) << r.All();
    }
  }
  PluginRun& clkio = RunSync(R"("variant": 2, "pins": {"stuckStatusBits": {"10": 0}})");
  EXPECT_TRUE(clkio.Has("pin A10 is Hi and the rest of DSR (A2), Ri (A8) and CLKio (A10) are Lo but hardware sees "))
      << clkio.All();
}

// The status word's row follows the production state text, compared whole: a module of the
// state "A3xooo" reads Ri and CLKio inverted.
TEST_F(SyncTest, TheProductionStateChoosesTheStatusRow) {
  struct Case {
    const char* module;  // the module's production state
    const char* text;    // the one the host gives
    bool passes;
  } cases[] = {
      {"A3xooo", "A3xooo", true},
      {"A3xooo ", "A3xooo ", true},
      {"Passed", "A3xooo", false},
      {"A3xooo", "a3xooo", false},
      {"A3xooo", "A3xooo ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + "|" + c.text);
    PluginRun& r = RunSync(std::string(R"("production": {"state": ")") + c.module + R"("})", Production(c.text));
    EXPECT_EQ(r.params.result, c.passes ? 0u : 21u) << r.All();
    EXPECT_EQ(r.Verdict(kDin), c.passes ? "OK\n" : "FAILED\n");
  }
}

// Without a window the procedure enables one at its slot's base; a window already enabled
// (here by the host, elsewhere) is taken over from port 0x42 and no port is written.
TEST_F(SyncTest, AnEnabledWindowIsTakenOver) {
  DWORD base = 0;
  PluginRun& fresh = RunSync();
  EXPECT_EQ(fresh.params.result, 0u) << fresh.All();
  ASSERT_EQ(orb_read_port(0, 4, 1, 0x42, 4, 2, &base), 0u);
  EXPECT_EQ(base, 0x4500u);

  PluginRun& r = RunSync("", [](PluginRun&) {
    const DWORD moved = 0x6000;
    ASSERT_EQ(orb_write_port(0, 4, 1, 0x42, 4, 2, &moved), 0u);
  });
  EXPECT_EQ(r.params.result, 0u) << r.All();
  ASSERT_EQ(orb_read_port(0, 4, 1, 0x42, 4, 2, &base), 0u);
  EXPECT_EQ(base, 0x6000u);
}

// A window that cannot be set up ends the run with 15 before any test, the adapter's
// channels closed.
TEST_F(SyncTest, AWindowThatCannotBeSetUpEndsTheRun) {
  for (const char* call : {"orb_read_port", "orb_write_port"}) {
    SCOPED_TRACE(call);
    PluginRun& r =
        RunSync("", {}, std::string(R"({"call": ")") + call + R"(", "code": 1028, "count": 1, "slot": 4, "layer": 1})");
    EXPECT_EQ(r.params.result, 15u) << r.All();
    EXPECT_EQ(r.CountPrefix(std::string(call) + "(): "), 1) << r.All();
    EXPECT_FALSE(r.Has(kGround));
    EXPECT_FALSE(r.Has("test completed"));
    EXPECT_TRUE(AllClosed());
  }
}

// The host's abort request ends the pin tests at their next pass; once the communication
// tests run it is not acted on, and the run ends through its end text.
TEST_F(SyncTest, AnAbortStopsThePinTestsOnly) {
  auto abortAt = [](const char* heading) {
    return [heading](PluginRun& r) {
      r.onText = [heading](const std::string& text, TestParams& p) {
        if (text == heading) p.status = 1;
      };
    };
  };
  PluginRun& pins = RunSync("", abortAt(kDin));
  EXPECT_EQ(pins.params.result, 1u) << pins.All();
  EXPECT_EQ(pins.params.status, 4);
  EXPECT_TRUE(pins.Has("Test aborted on user request!\n"));
  EXPECT_FALSE(pins.Has(kDout));
  EXPECT_TRUE(AllClosed());

  PluginRun& late = RunSync("", abortAt(kRs232));
  EXPECT_EQ(late.Verdict(kInterrupts), "OK\n") << late.All();
  EXPECT_FALSE(late.Has("Test aborted on user request!\n"));
  EXPECT_EQ(late.Count("test completed, no errors found\n"), 1);
  EXPECT_TRUE(AllClosed());
}

// An MDD-TEST run goes from the set-up straight to the communication; without its
// tolerance file the test ends before any driver is loaded.
TEST_F(SyncTest, MddTestAndAMissingFile) {
  PluginRun& mdd = RunSync("", [](PluginRun& r) { r.params.flags = chk::kFlagMddTest; });
  EXPECT_EQ(mdd.returned, 0) << mdd.All();
  const size_t first = mdd.Index(kRs232);
  ASSERT_NE(first, std::string::npos) << mdd.All();
  EXPECT_EQ(mdd.texts[first - 1].rfind("---------", 0), 0u);
  for (const char* s : {kGround, kDinLeaks, kDoutLeaks, kDin, kDout}) EXPECT_FALSE(mdd.Has(s));
  EXPECT_EQ(mdd.Verdict(kInterrupts), "OK\n");
  EXPECT_TRUE(AllClosed());

  std::filesystem::remove("ts03.tst");
  PluginRun& r = RunSync();
  EXPECT_EQ(r.returned, 1);
  EXPECT_EQ(r.params.result, 1u);
  EXPECT_TRUE(r.Has("Could not open the configuration file! Test aborted!\n")) << r.All();
  EXPECT_FALSE(r.Has("T-X01 MDD: version ")) << "no driver loaded";
}

}  // namespace
