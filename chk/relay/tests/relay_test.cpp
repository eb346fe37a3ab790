// chk_relay's T-D10 test through TestFunction as the test host calls it, on the
// installation's t-d10.json station (a T-D10/NO above the adapter at slot 4, a T-D10/NC at
// slot 5) and on that station with faults of the module, on the virtual clock.
#include "chk/testing/plugin_run.h"

namespace {

using chktest::PluginRun;
using chktest::WithModule;

const char kInsulation[] = "testing insulation between pins (at 10V)...";
const char kRelays[] = "testing relais functionality  (at 5V)...";
const char kWatchdog[] = "testing watchdog...";

class RelayTest : public chktest::PluginTest {
 protected:
  RelayTest() : PluginTest({"td10.tst"}) {}
  PluginRun& RunRelay(WORD slot, const std::string& pins = "", BYTE flags = 0) {
    std::string json = StationFile("t-d10.json");
    if (!pins.empty()) json = WithModule(json, slot, "\"pins\": " + pins);
    return Run("chk_relay", json, slot, [&](PluginRun& r) { r.params.flags = flags; });
  }
};

// Both modules of the station pass: every section "OK", the module driver's version line,
// ten watchdog cycles (no trigger refused in cycle 0, ten time-outs).
TEST_F(RelayTest, BothModulesOfTheStationPass) {
  for (WORD slot : {4, 5}) {
    SCOPED_TRACE(slot);
    PluginRun& r = RunRelay(slot);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.moduleType, 16);
    EXPECT_EQ(r.params.variant, slot - 4);
    EXPECT_EQ(r.Count(slot == 4 ? "Module T-D10/NO:\n" : "Module T-D10/NC:\n"), 1);
    EXPECT_TRUE(r.Has("T-D10 MDD: version "));
    for (const char* s : {kInsulation, kRelays, kWatchdog}) EXPECT_EQ(r.Verdict(s), "OK\n") << s;
    EXPECT_LT(r.Index(kInsulation), r.Index(kRelays));
    EXPECT_LT(r.Index(kRelays), r.Index(kWatchdog));
    EXPECT_FALSE(r.Has("orb_"));
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_EQ(r.doneCalls, 1);
    // Every channel closed: no watchdog can call back after the plug-in returned.
    EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, slot, 1).empty());
    EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, slot, 0).empty());
  }
}

// Faults of the module and the lines they give (result 21).
TEST_F(RelayTest, FaultsAreFound) {
  struct Case {
    const char* what;
    WORD slot;
    std::string pins;
    std::vector<std::string> lines;  // each appears (as a text's start)
    std::vector<std::string> counted;  // each appears exactly so often: "N|text"
  } cases[] = {
      {"contact A of channel 3 welded", 4, R"({"stuckOutputs": {"3": 1}})",
       {"pins A_C and A_NO of non-active channel 3 are connected\n"}},
      {"relay 5 dead", 4, R"({"deadOutputs": [5]})",
       {"pins A_C and A_NC of active channel 5 are connected\n", "pins A_C and A_NO of active channel 5 are not connected\n",
        "pins B_C and B_NO of active channel 5 are not connected\n"}},
      {"relay 5 of the NC dead", 5, R"({"deadOutputs": [5]})",
       {"pins B_C and B_NC of active channel 5 are connected\n"}},
      {"a watchdog that never drops", 4, R"({"watchdogStuck": true})",
       {"missed 10 of 10 watchdog timeouts\n"},
       {"10|[2]pins B_C and B_NO of WD triggered channel 0 are connected ("}},
      {"a watchdog of the NC that never drops", 5, R"({"watchdogStuck": true})",
       {"missed 10 of 10 watchdog timeouts\n"},
       {"10|[2]pins B_C and B_NC of WD triggered channel 0 are not connected ("}},
      {"20 kohm between A7 and A12", 4, R"({"leaks": [{"a": "A7", "b": "A12", "ohms": 20000}]})",
       {"detected current flow between A7 and A12 of ", "detected current flow between A12 and A7 of "}},
      {"20 kohm from A9 to ground", 4, R"({"leaks": [{"a": "A9", "b": "GND", "ohms": 20000}]})", {},
       {"1|detected current flow between A9 and GND of "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunRelay(c.slot, c.pins);
    EXPECT_EQ(r.returned, 1);
    EXPECT_EQ(r.params.result, 21u) << r.All();
    for (const std::string& line : c.lines) EXPECT_TRUE(r.Has(line)) << line << r.All();
    for (const std::string& n : c.counted) {
      size_t bar = n.find('|');
      EXPECT_EQ(r.CountPrefix(n.substr(bar + 1)), std::stoi(n.substr(0, bar))) << n << r.All();
    }
    EXPECT_TRUE(r.Has("test completed, ")) << r.All();
  }
}

// An MDD-TEST run leaves the insulation out and starts with the relay test.
TEST_F(RelayTest, MddTestStartsWithTheRelays) {
  PluginRun& r = RunRelay(4, "", chk::kFlagMddTest);
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_FALSE(r.Has(kInsulation));
  size_t relays = r.Index(kRelays);
  ASSERT_NE(relays, std::string::npos);
  EXPECT_EQ(r.texts[relays - 1].rfind("---------", 0), 0u) << "right after the set-up's separator";
}

// An abort request in the watchdog cycles closes the watchdog channel (and every other):
// the run ends with the abort's text and no channel of the module is left open.
TEST_F(RelayTest, AbortInTheWatchdogCyclesClosesItsChannel) {
  PluginRun& r = Run("chk_relay", StationFile("t-d10.json"), 4, [](PluginRun& run) {
    run.params.flags = chk::kFlagMddTest;
    run.onText = [](const std::string& text, TestParams& p) {
      if (text.rfind("testing watchdog", 0) == 0) chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
    };
  });
  EXPECT_EQ(r.returned, 1);
  EXPECT_TRUE(r.Has("Test aborted on user request!\n")) << r.All();
  EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, 4, 1).empty());
  EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, 4, 0).empty());
}

// A trigger refused with 0x11E0 in cycle 0 is a failed check of its own (no "FAILED"
// line, no "OK"); in a later cycle it only re-arms the watchdog.
TEST_F(RelayTest, ARefusedTriggerFailsOnlyInCycleZero) {
  struct Case {
    int skip;  // passing triggers before the refused one
    DWORD result;
  } cases[] = {{0, 21}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    PluginRun& r = Run("chk_relay", StationFile("t-d10.json"), 4, [&](PluginRun& run) {
      run.params.flags = chk::kFlagMddTest;
      bench::Fault f;
      f.call = "orb_trigger_channel";
      f.code = 0x11E0;
      f.skip = c.skip;
      bench::Bench::Current()->Inject(f);
    });
    EXPECT_EQ(r.params.result, c.result) << r.All();
    EXPECT_EQ(r.CountPrefix("orb_trigger_channel(hCHwd): "), c.skip == 0 ? 1 : 0);
    EXPECT_EQ(r.Verdict(kWatchdog).rfind(c.skip == 0 ? "-----" : "OK\n", 0), 0u) << r.All();
    EXPECT_EQ(r.Count("test completed, 1 errors found\n"), c.skip == 0 ? 1 : 0);
  }
}

}  // namespace
