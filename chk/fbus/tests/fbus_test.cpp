// chk_fbus's T-F05 test through TestFunction as the test host calls it, on the
// installation's t-f05.json station (a T-F05-2 above the adapter at slot 4 of board 0, a
// QVX-8 with a V-44 master as board 1, the cable "fieldbus" between them, which the
// operator plugs when asked), on that station with faults of the module, the master and
// the bus, on the virtual clock; and one run of the test host program on the station.
#include <filesystem>

#include "bench/fieldbus.h"
#include "chk/testing/plugin_run.h"
#include "qvxw32.h"
#include "win32/clock.h"

namespace {

using chktest::PluginRun;
using chktest::WithModule;

const char* const kSections[] = {"testing connection of GND pins (at 5V)...", "testing 5V pins...",
                                 "Testing communication with master..."};

class FbusTest : public chktest::PluginTest {
 protected:
  FbusTest() : PluginTest({"tf05.tst", "V044TASK.EXE"}) {}

  // A run on the station: `members` added to the T-F05, `edit` applied to the file's text.
  // The operator plugs the cable when asked to connect it, unless `plug` is false; `onText`
  // sees every text after that.
  PluginRun& RunFbus(const std::string& members = "", bool plug = true,
                     std::function<void(const std::string&, TestParams&)> onText = {},
                     const std::function<std::string(std::string)>& edit = {}) {
    std::string json = StationFile("t-f05.json");
    if (!members.empty()) json = WithModule(json, 4, members);
    if (edit) json = edit(json);
    return Run("chk_fbus", json, 4, [&](PluginRun& r) {
      r.onText = [plug, onText](const std::string& t, TestParams& p) {
        if (plug && t == "##oPlease connect cable to master") {
          std::string error;
          EXPECT_TRUE(bench::SetCablePlugged("fieldbus", true, &error)) << error;
        }
        if (onText) onText(t, p);
      };
    });
  }
  // The station with one text replaced.
  static std::function<std::string(std::string)> Replace(const std::string& what, const std::string& with) {
    return [what, with](std::string json) {
      const size_t at = json.find(what);
      EXPECT_NE(at, std::string::npos) << what;
      if (at != std::string::npos) json.replace(at, what.size(), with);
      return json;
    };
  }
  static bool AllClosed() { return bench::Bench::Current()->OpenChannels(0, 4, 1).empty(); }
  // The V-44's mode on the bench.
  static int MasterMode() {
    return bench::Bench::Current()->View(1, [](const bench::Board* bd) {
      const bench::Module* m = bd ? bd->ModuleAt(2, 0) : nullptr;
      return m && m->master ? int(m->master->mode) : -1;
    });
  }
};

// The station's T-F05-2 passes every section in order and uses board 1; so do a T-F05-1
// (one ground pair, one 5 V pin, channel 0) and a T-F05- (both pairs, channel 0). After the
// run the master is stopped and the library's selection gone.
TEST_F(FbusTest, EveryVariantPasses) {
  struct Case {
    const char* what;
    std::string members;
    const char* heading;
  } cases[] = {
      {"T-F05-2 (the station)", "", "Module T-F05-2:\n"},
      {"T-F05-1", R"("variant": 0)", "Module T-F05-1:\n"},
      {"T-F05-", R"("variant": 2)", "Module T-F05-:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunFbus(c.members);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.moduleType, 91);
    EXPECT_EQ(r.Count(c.heading), 1) << r.All();
    EXPECT_TRUE(r.Has("T-F02  MDD: version ")) << r.All();
    EXPECT_EQ(r.Count("##pFound QVX board 1 of type 8\n"), 1) << r.All();
    EXPECT_EQ(r.Count("##pUsing board 1 as master\n"), 1);
    chktest::ExpectSectionsPass(r, kSections);
    EXPECT_FALSE(r.Has("communication error")) << r.All();
    EXPECT_FALSE(r.Has("orb_")) << r.All();
    EXPECT_FALSE(r.Has("TF05_")) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(MasterMode(), bench::kMasterStop);
    EXPECT_EQ(qv8_get_selected_card(), 0xFFFF);
    std::string error;
    bench::SetCablePlugged("fieldbus", false, &error);
  }
}

// The test host runs the installation's station with its answers (the cable plugged before
// the prompt is acknowledged) and exits 0.
TEST_F(FbusTest, TheTestHostRunsTheStation) {
  chktest::ExpectHostPasses(home(), "t-f05.json",
                            {"--board", "0", "--module", "4:1", "--cpu", "3:0", "--answers",
                             krt::testing::BuildDir() + "/bench/stations/tf05.answers", "chk_fbus"},
                            "Using board 1 as master");
}

// With the cable left unplugged the master hears nothing: every byte of every channel the
// variant has is reported, b from 0x2A to 0x33, the answer 0.
TEST_F(FbusTest, AnUnpluggedCableReportsEveryByte) {
  struct Case {
    const char* what;
    std::string members;
    int channels;
  } cases[] = {{"T-F05-2", "", 2}, {"T-F05-1", R"("variant": 0)", 1}, {"T-F05-", R"("variant": 2)", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunFbus(c.members, false);
    EXPECT_EQ(r.params.result, 21u) << r.All();
    EXPECT_EQ(r.CountPrefix("communication error channel 0 (TMT="), 10) << r.All();
    EXPECT_EQ(r.CountPrefix("communication error channel 1(TMT="), c.channels == 2 ? 10 : 0);
    for (unsigned b = 0x2A; b <= 0x33; ++b) {
      char line[64];
      std::snprintf(line, sizeof line, "communication error channel 0 (TMT=%xh/RCV=0h)\n", b);
      EXPECT_EQ(r.Count(line), 1) << line;
    }
    EXPECT_EQ(r.Verdict(kSections[2]), "FAILED\n");
    EXPECT_TRUE(r.Has(c.channels == 2 ? "test completed, 20 errors found\n" : "test completed, 10 errors found\n"));
    EXPECT_TRUE(AllClosed());
  }
}

// Faults of the module, the master's board and the master, the lines they give and the
// result; the master's failures are no failed checks of their own.
TEST_F(FbusTest, FaultsAreFound) {
  struct Case {
    const char* what;
    std::string members;
    std::function<std::string(std::string)> edit;
    const char* line;  // a text's start
    DWORD result;
  } cases[] = {
      {"ground pin A9 open", R"("pins": {"openGround": ["A9"]})", {}, "GND pins A1 and A9 do not seem to be connected\n", 21},
      {"ground pin A19 open", R"("pins": {"openGround": ["A19"]})", {}, "GND pins A11 and A19 do not seem to be connected\n",
       21},
      {"the planes joined", R"("pins": {"leaks": [{"a": "GND1", "b": "GND2", "ohms": 1}]})", {},
       "GND pins A1 and A11 do seem to be connected (", 21},
      {"A2 at 4.5 V", R"("pins": {"fiveVolts": {"2": 4.5}})", {}, "Pin A1 does not deliver 5V (4.50V)\n", 21},
      {"A12 at 5.5 V", R"("pins": {"fiveVolts": {"12": 5.5}})", {}, "Pin A11 does not deliver 5V (5.50V)\n", 21},
      {"no QVX-8", "", Replace(R"("kind": "QVX-8")", R"("kind": "QVX-6")"), "No QV8 board found\n", 21},
      {"a master whose slave watchdog is 200 ms", "", Replace(R"("watchdogMs": 1000)", R"("watchdogMs": 200)"),
       "TF05_WATCHDOG_TIMEOUT\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunFbus(c.members, true, {}, c.edit);
    EXPECT_EQ(r.params.result, c.result) << r.All();
    EXPECT_TRUE(r.Has(c.line)) << c.line << "\n" << r.All();
    EXPECT_TRUE(AllClosed());
  }
  // The master search's failure is no failed check.
  PluginRun& none = RunFbus("", true, {}, Replace(R"("kind": "QVX-8")", R"("kind": "QVX-6")"));
  EXPECT_TRUE(none.Has("test completed, no errors found\n")) << none.All();
  EXPECT_FALSE(none.Has(kSections[2]));
}

// A master that fails in the middle of the exchange: the next byte of each channel is
// preceded by the master's step, and the channel's loop ends.
TEST_F(FbusTest, AMasterThatFailsEndsTheExchange) {
  PluginRun& r = RunFbus("", true, {}, [](std::string json) {
    return chktest::WithFaults(json, R"({"call": "v044_set_slave_byte", "code": 9, "skip": 60, "count": -1})");
  });
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.CountPrefix("Error in master thread at line 11"), 2) << r.All();
  EXPECT_LE(r.CountPrefix("communication error channel"), 1) << r.All();
  EXPECT_EQ(r.Count("Error accessing master\n"), 1);
  EXPECT_TRUE(AllClosed());
}

// A master that never reports stop mode: the worker ends by itself after its bounded poll
// and the library's end (the selection gone), the procedure reports the master and the run
// ends within seconds of the bench's time.
TEST_F(FbusTest, AMasterThatNeverStopsEndsTheWorker) {
  const int64_t start = w32::clock::NowMs();
  PluginRun& r = RunFbus("", true, {}, [](std::string json) {
    json = Replace(R"("firmware": "0x21",)", R"("firmware": "0x21", "startMode": 0,)")(json);
    return chktest::WithFaults(json, R"({"call": "v044_stop", "code": 1, "count": -1})");
  });
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_TRUE(r.Has("Error in master thread at line 87\n")) << r.All();
  EXPECT_EQ(r.Count("Error accessing master\n"), 1) << r.All();
  EXPECT_EQ(qv8_get_selected_card(), 0xFFFF) << "qv8_exit was not called";
  EXPECT_LT(w32::clock::NowMs() - start, 6000);
  EXPECT_TRUE(AllClosed());
}

// The operator's abort during the exchange: the worker is stopped (the master in stop mode
// after its qv8_exit) before the frame closes the channels and reports the abort.
TEST_F(FbusTest, AnAbortStopsTheMasterFirst) {
  int modeAtAbort = -1;
  bool channelsOpenAtAbort = false;
  PluginRun& r = RunFbus("", false, [&](const std::string& t, TestParams& p) {
    if (t.rfind("communication error channel 0 (TMT=2ch", 0) == 0) chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
    if (t == "Test aborted on user request!\n") {
      modeAtAbort = MasterMode();
      channelsOpenAtAbort = !AllClosed();
    }
  });
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, 1u);
  EXPECT_EQ(r.Count("Test aborted on user request!\n"), 1) << r.All();
  EXPECT_EQ(r.CountPrefix("communication error channel"), 3);
  EXPECT_EQ(modeAtAbort, bench::kMasterStop);
  EXPECT_FALSE(channelsOpenAtAbort);
  EXPECT_EQ(qv8_get_selected_card(), 0xFFFF);
}

// Without the master task's file there is no communication test and no failed check;
// without the tolerance file the test ends before any driver is loaded.
TEST_F(FbusTest, MissingFiles) {
  std::filesystem::remove("V044TASK.EXE");
  PluginRun& r = RunFbus();
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.Count("No communication test\n"), 1);
  EXPECT_FALSE(r.Has("##oPlease connect cable to master"));

  std::filesystem::remove("tf05.tst");
  PluginRun& missing = RunFbus();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_TRUE(missing.Has("Could not open the configuration file! Test aborted!\n")) << missing.All();
}

}  // namespace
