// chk_dig's tests of the digital I/O modules, driven as the test host drives them: one
// parameter block, the callbacks, a bench with a CPU module, a T-X01 and the module above
// it, the installation's td11.tst in the current folder and the virtual clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chk/contract.h"
#include "chk/testing/procedure_test.h"
#include "chk/testing/run_texts.h"
#include "orbw32.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "win32/format.h"
#include "win32/module.h"

namespace {


struct DigRun;
DigRun* g_run = nullptr;

// One run of TestFunction: every text, the answer to the LED question and a hook that sees
// each text (to request an abort at a chosen point).
struct DigRun : chk::testing::RunTexts {
  int ledAnswer = 1;
  std::string abortAfter;  // a text after which the host requests an abort
  TestParams params{};
  int returned = -1;
  int doneCalls = 0;
};

int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format, ap);
  va_end(ap);
  g_run->texts.push_back(text);
  if (!g_run->abortAfter.empty() && text.rfind(g_run->abortAfter, 0) == 0)
    chk::WriteTestStatus(&g_run->params, chk::kStatusAbortRequested);
  if (text.rfind("##y", 0) == 0) return g_run->ledAnswer;
  return 0;
}
void Done(DWORD) { ++g_run->doneCalls; }

// A carrier with a CPU module at 3:0, the T-X01 at 4:0 (`adapter`: more of its members)
// and the module (its JSON members) at 4:1.
std::string Station(const std::string& module, const std::string& adapter) {
  return R"({"boards": [{"board": 0, "kind": "ORB-240", "version": "B2", "serial": 240001, "modules": [
      {"slot": 3, "layer": 0, "kind": "ORB-P11"},
      {"slot": 4, "layer": 0, "kind": "T-X01")" + adapter + R"(},
      {"slot": 4, "layer": 1, )" + module + "}]}]}";
}

const char kSep[] = "------------------------------------------------------------\n";

class DigTest : public chk::testing::ProcedureTest {
 protected:
  void SetUp() override {
    ProcedureTest::SetUp();
    InstallTst("td11.tst");
  }
  void TearDown() override {
    ProcedureTest::TearDown();
    g_run = nullptr;
  }

  // Runs chk_dig on the station's module; flags as the host sets them, type preset.
  DigRun& RunDig(const std::string& module, BYTE flags = 0, WORD presetType = 0, std::vector<bench::Fault> faults = {}) {
    runs_.emplace_back(std::make_unique<DigRun>());
    DigRun& r = *runs_.back();
    r.ledAnswer = ledAnswer_;
    r.abortAfter = abortAfter_;
    g_run = &r;
    bench::UseBenchJson(Station(module, adapter_));
    for (const bench::Fault& f : faults) bench::Bench::Current()->Inject(f);
    TestParams& p = r.params;
    p.board = 0;
    p.adapterSlot = 4;
    p.adapterLayer = 0;
    p.flags = flags;
    p.moduleType = presetType;
    p.output = &Output;
    p.done = &Done;
    std::snprintf(p.serialNumber, sizeof p.serialNumber, "%s", "S-1");
    std::snprintf(p.productionState, sizeof p.productionState, "%s", "Passed");
    r.returned = CallTestFunction("chk_dig", p);
    return r;
  }

  // The EEPROM words at byte offsets 12 and 14 of the module under test.
  static std::pair<int, int> IdentityWords() {
    BYTE w[4] = {};
    EXPECT_EQ(orb_read_eeprom(0, 4, 1, 12, 4, w) & 0xFFFF, 0u);
    return {w[0] | w[1] << 8, w[2] | w[3] << 8};
  }

  int ledAnswer_ = 1;
  std::string abortAfter_;
  std::string adapter_;  // more members of the T-X01
  std::vector<std::unique_ptr<DigRun>> runs_;
};

const char* const kPinSections[] = {
    "testing connection of A20 and A40 to GND (at 5V)...", "testing insulation between pins (at 5V)...",
    "testing insulation against GND (at 5V)..."};
const char* const kIoSections[] = {"testing functionality of input channels...",
                                   "testing functionality of output channels..."};
const char* const kTimerSections[] = {"testing interrupts...", "testing timer...", "testing watchdog..."};

// Each member passes on a sound module: its sections in order, each "OK", the module
// driver's version line before the adapter's, the verdict after the LED question.
TEST_F(DigTest, SoundModulesPass) {
  struct Case {
    const char* name;
    std::string module;
    WORD preset;
    const char* heading;
    bool timers;
  } cases[] = {
      {"T-D02", R"("kind": "T-D02", "variant": 0, "version": "B1")", 0, "Module T-D02:\n", false},
      {"T-D02/i", R"("kind": "T-D02", "variant": 1, "version": "B1")", 0, "Module T-D02/i:\n", true},
      {"T-D03", R"("kind": "T-D03", "variant": 2, "version": "B1")", 0, "Module T-D03:\n", false},
      {"T-D01", R"("kind": "T-D01", "variant": 1, "version": "B1")", 0, "Module T-D01:\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DigRun& r = RunDig(c.module, 0, c.preset);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.doneCalls, 1);
    EXPECT_EQ(r.Count(c.heading), 1);
    size_t mdd = r.Index("T-D11 MDD: version "), adapter = r.Index("T-X01 MDD: version ");
    ASSERT_NE(mdd, std::string::npos);
    EXPECT_EQ(adapter, mdd + 1);
    std::vector<std::string> sections(std::begin(kPinSections), std::end(kPinSections));
    sections.insert(sections.end(), std::begin(kIoSections), std::end(kIoSections));
    if (c.timers) sections.insert(sections.end(), std::begin(kTimerSections), std::end(kTimerSections));
    sections.push_back("testing LED...");
    size_t at = 0;
    for (const std::string& s : sections) {
      size_t i = r.Index(s);
      ASSERT_NE(i, std::string::npos) << s << "\n" << r.All();
      EXPECT_GT(i, at) << s;
      at = i;
      // "OK" right after the heading (the LED's after its question).
      size_t ok = i + 1;
      while (ok < r.texts.size() && r.texts[ok] != "OK\n" && r.texts[ok] != kSep) ++ok;
      EXPECT_EQ(r.texts[ok], "OK\n") << s;
    }
    EXPECT_FALSE(r.Has("testing interrupts") && !c.timers);
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_EQ(r.Count("##wcg"), 1);
    EXPECT_EQ(std::string(c.name) == "T-D02/i", r.Has("##g")) << "the T-D02/i's timer graph";
  }
}

// The T-D01 identifies as T-D02/i while it is tested; afterwards its words 12 and 14 hold
// 43 and the old variant's low byte. A T-D02 with the host's preset 43 is tested as T-D01.
TEST_F(DigTest, Td01IsTestedAsTd02iAndGetsItsIdentityBack) {
  struct Case {
    std::string module;
    WORD preset;
    int variantWord;
  } cases[] = {
      {R"("kind": "T-D01", "variant": 3)", 0, 3},
      {R"("kind": "T-D02", "variant": 1)", 43, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    DigRun& r = RunDig(c.module, 0, c.preset);
    EXPECT_EQ(r.Count("Module T-D01:\n"), 1) << r.All();
    // The adapter's self-test dumps the module's EEPROM: type 40, variant word 0x0101.
    EXPECT_NE(r.All().find("\n00: 01|20|02|00|00|00|00|00|00|00|00|00|28|00|01|01\n"), std::string::npos) << r.All();
    EXPECT_EQ(r.Count("rewriting EEPROM to T-D01..."), 1);
    EXPECT_EQ(r.params.result, 0u) << r.All();
    EXPECT_EQ(IdentityWords(), std::make_pair(43, c.variantWord & 0xFF));
  }
}

// The identity words after runs that end early, or whose identity write fails.
TEST_F(DigTest, Td01IdentityAfterEarlyEndsAndFailedWrites) {
  // A failing identity write: the tests still run; no failed check gives result 15.
  DigRun& failed = RunDig(R"("kind": "T-D01", "variant": 1)", 0, 0, {{"orb_write_eeprom", 0xA0E0, 1}});
  EXPECT_EQ(failed.Count("test completed, no errors found\n"), 1) << failed.All();
  EXPECT_TRUE(failed.Has("orb_write_eeprom(...): "));
  EXPECT_EQ(failed.params.result, 15u);
  EXPECT_EQ(IdentityWords(), std::make_pair(43, 1));

  // No td11.tst: nothing is written, no driver loaded.
  std::filesystem::remove(tst_ / "td11.tst");
  DigRun& missing = RunDig(R"("kind": "T-D01", "variant": 2)");
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1);
  EXPECT_FALSE(missing.Has("T-X01 MDD"));
  EXPECT_FALSE(missing.Has("rewriting EEPROM"));
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_EQ(IdentityWords(), std::make_pair(43, 2));

  // The module driver does not load: the words the module had are written back.
  InstallTst("td11.tst");
  DigRun& noDriver = RunDig(R"("kind": "T-D01", "variant": 2)", 0, 0, {{"orb_load_mdd", 0xA4E0, 1, 1}});
  EXPECT_TRUE(noDriver.Has("orb_load_mdd(... 4,1,0,0x8028,NULL ...): ")) << noDriver.All();
  EXPECT_EQ(noDriver.params.result, 3u);
  EXPECT_FALSE(noDriver.Has("rewriting EEPROM"));
  EXPECT_EQ(IdentityWords(), std::make_pair(43, 2));
}

// Faults of the module, each found by its section with its text (and by no other check
// that a sound pin would pass); result 21.
TEST_F(DigTest, ModuleFaultsAreFound) {
  struct Case {
    const char* pins;  // the module's "pins" block
    bool mdd;          // an MDD-TEST run (no pin tests) suffices
    const char* text;  // the start of the detail line
    const char* absent = nullptr;  // the start of a line that must not come
  } cases[] = {
      {R"({"openGround": ["A40"]})", false, "A40 does not seem to have connection to GND\n"},
      {R"({"leaks": [{"a": "A5", "b": "A6", "ohms": 1000}]})", false, "detected current flow between A5 and A6 of "},
      // A pin pair is judged on the partner's (DAC2) current: A7's own current to GND
      // makes no pair of it.
      {R"({"leaks": [{"a": "A7", "ohms": 1}]})", false, "detected current flow between pin A7 and GND of ",
       "detected current flow between A7 and "},
      {R"({"lineOnVolts": {"3": 3.2}})", true, "input channel  3 did not switch on until 3.0 V\n"},
      {R"({"lineOffVolts": {"4": 0.9}})", true, "input channel  4 did not switch off before 0.9 V\n"},
      {R"({"lineOffVolts": {"4": 1.0}})", true, "input channel  4 did not switch off before 1.0 V\n"},  // the limit fails
      {R"({"stuckOutputs": {"6": 0}})", true, "voltage at Hi output channel  6 too low ("},
      {R"({"stuckOutputs": {"6": 1}})", true, "voltage at Lo output channel  6 too high ("},
      {R"({"lostInterrupts": 2})", true, "missed 1 of 500 interrupts\n"},
      {R"({"standingTimers": [1]})", true, "timer 1 didn't count to zero (ffff)\n"},
      {R"({"watchdogStuck": true})", true, "voltage on Tri-State pin too high: "},
      {R"({"ledReadback": 0})", true, "reading back LED status gave wrong result: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pins);
    DigRun& r = RunDig(std::string(R"("kind": "T-D02", "variant": 1, "version": "B1", "pins": )") + c.pins,
                  c.mdd ? chk::kFlagMddTest : 0);
    EXPECT_TRUE(r.Has(c.text)) << r.All();
    if (c.absent) {
      EXPECT_FALSE(r.Has(c.absent)) << r.All();
    }
    EXPECT_EQ(r.params.result, 21u);
    EXPECT_TRUE(r.Has("test completed, ")) << r.All();
    EXPECT_EQ(r.Count("##wcr"), 1);
  }
}

}  // namespace

namespace {

// MDD-TEST runs: which sections run, and the driver's refusals of what a module lacks.
TEST_F(DigTest, MddTestRuns) {
  struct Case {
    const char* module;
    bool pinTests;
    std::vector<std::string> present, absent;
  } cases[] = {
      {R"("kind": "T-D02", "variant": 0, "version": "B1")", false, {},
       {"testing interrupts...", "testing timer...", "testing watchdog...", "testing Callback", "testing DEVICE_"}},
      {R"("kind": "T-D03", "variant": 2, "version": "B1")", false, {}, {"testing interrupts...", "testing DEVICE_"}},
      {R"("kind": "T-D01", "variant": 1, "version": "B1")", true, {"testing interrupts...", "testing watchdog..."}, {}},
      {R"("kind": "T-D02", "variant": 1, "version": "A1")", false,
       {"testing interrupts...", "Timer not supported for Rev. A\n", "Watchdog not supported for Rev. A\n"},
       {"testing timer...", "testing watchdog..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    DigRun& r = RunDig(c.module, chk::kFlagMddTest);
    EXPECT_EQ(r.params.result, 0u) << r.All();
    EXPECT_EQ(r.Count("==========================MDD-TEST==========================\n"), 1);
    for (const char* s : kPinSections) EXPECT_EQ(r.Has(s), c.pinTests) << s;
    for (const std::string& s : c.present) EXPECT_TRUE(r.Has(s)) << s;
    for (const std::string& s : c.absent) EXPECT_FALSE(r.Has(s)) << s;
  }

  // A driver that answers otherwise: the interrupt channel (the 77th channel opened on the
  // module, after 38 input and 38 output channels) opens with another code.
  DigRun& r = RunDig(R"("kind": "T-D02", "variant": 0, "version": "B1")", chk::kFlagMddTest, 0,
                     {{"orb_open_channel", 0x0F08, 1, 76, 0, 4, 1}});
  EXPECT_EQ(r.Count("testing Callback...FAILED\n"), 1) << r.All();
  EXPECT_EQ(r.Count("MDD gave Error Code f08h on unsupported callback\n"), 1);
  EXPECT_EQ(r.params.result, 21u);
}

// The LED: a wrong read-back and a "no" give one "FAILED"; a watchdog that never releases
// ends its loop at the first pass.
TEST_F(DigTest, LedAndWatchdogFailures) {
  ledAnswer_ = 0;
  DigRun& r = RunDig(R"("kind": "T-D02", "variant": 1, "version": "B1", "pins": {"ledReadback": 0, "watchdogStuck": true})",
                     chk::kFlagMddTest);
  ASSERT_NE(r.Index("testing LED..."), std::string::npos) << r.All();
  EXPECT_EQ(r.Count("FAILED\n"), 2) << "the LED's and the watchdog's";
  EXPECT_EQ(r.Count("reading back LED status gave wrong result: 0\n"), 25);
  EXPECT_EQ(r.Count("LED did not react\n"), 1);
  int tristate = 0;
  for (const auto& t : r.texts) tristate += t.rfind("voltage on Tri-State pin too high: ", 0) == 0;
  EXPECT_EQ(tristate, 1);
  EXPECT_FALSE(r.Has("missed ")) << "no pass completed, no time-out missed";
  EXPECT_EQ(r.Count("test completed, 27 errors found\n"), 1) << r.All();
}

// The frame: abort points, the self-test's second attempt, the calibration defaults and
// driver failures that fail no check.
TEST_F(DigTest, FrameEdgeCases) {
  const std::string td02 = R"("kind": "T-D02", "variant": 0, "version": "B1")";
  // An abort found right after the drivers are loaded: nothing more is printed, status 2.
  abortAfter_ = "Version B/1; S/N ";
  DigRun& early = RunDig(td02, chk::kFlagMddTest);
  EXPECT_EQ(early.Count("Test aborted on user request!\n"), 1) << early.All();
  EXPECT_FALSE(early.Has("T-X01 MDD"));
  EXPECT_EQ(early.params.result, 1u);
  EXPECT_EQ(early.Count("##wcr"), 1);
  EXPECT_EQ(chk::ReadTestStatus(&early.params), chk::kStatusFailed);

  // An abort in the input test ends it at its first channel.
  abortAfter_ = "testing functionality of input channels...";
  DigRun& inputs = RunDig(td02, chk::kFlagMddTest);
  size_t heading = inputs.Index(abortAfter_);
  ASSERT_NE(heading, std::string::npos);
  EXPECT_EQ(inputs.texts[heading + 1], "Test aborted on user request!\n");
  EXPECT_EQ(inputs.params.result, 1u);
  abortAfter_.clear();

  // A self-test that fails once is made again; the T-D03 makes one attempt only.
  bench::Fault once{"orb_read_channel_long", 0xA8E0, 1, 2, 0, 4, 0};  // the self-test's zero reference
  DigRun& retried = RunDig(td02, chk::kFlagMddTest, 0, {once});
  EXPECT_EQ(retried.Count("T-X01 selftest:\n"), 2) << retried.All();
  EXPECT_EQ(retried.params.result, 0u) << retried.All();
  DigRun& single = RunDig(R"("kind": "T-D03", "variant": 2)", chk::kFlagMddTest, 0, {once});
  EXPECT_EQ(single.Count("T-X01 selftest:\n"), 1);
  EXPECT_EQ(single.Count("Test aborted!\n"), 1);
  EXPECT_NE(single.params.result, 0u);
  EXPECT_FALSE(single.Has("testing functionality"));

  // Driver failures alone: "no errors found" and result 6 (a T-D03 goes on when a channel
  // does not close).
  DigRun& driver = RunDig(R"("kind": "T-D03", "variant": 2)", chk::kFlagMddTest, 0,
                          {{"orb_close_channel", 0xA3E0, 2, 0, 0, 4, 1}});
  EXPECT_EQ(driver.Count("test completed, no errors found\n"), 1) << driver.All();
  EXPECT_TRUE(driver.Has("orb_close_channel(hCHdio): "));
  EXPECT_EQ(driver.params.result, 6u);

  // An unreadable calibration block: both lines, the defaults, the test goes on.
  adapter_ = R"(, "adapter": {"calibration": false})";
  DigRun& defaults = RunDig(td02, chk::kFlagMddTest);
  EXPECT_EQ(defaults.Count("**Using default values\n"), 2) << "the self-test's and the frame's";
  EXPECT_TRUE(defaults.Has("**Could not read calibration data from EEPROM! ("));
  EXPECT_TRUE(defaults.Has("testing LED..."));
}

// The T-D03 tests lines 0..15 and 20..35 only; the T-D02's 16..18 and 36..38 are single
// lines of their own.
TEST_F(DigTest, ChannelSetsOfTheMembers) {
  const std::string late = R"("pins": {"lineOnVolts": {"16": 9, "36": 9}})";
  DigRun& td03 = RunDig(R"("kind": "T-D03", "variant": 2, )" + late, chk::kFlagMddTest);
  EXPECT_EQ(td03.params.result, 0u) << td03.All();
  DigRun& td02 = RunDig(R"("kind": "T-D02", "variant": 0, )" + late, chk::kFlagMddTest);
  EXPECT_EQ(td02.Count("input channel 16 did not switch on until 3.0 V\n"), 1) << td02.All();
  EXPECT_EQ(td02.Count("input channel 36 did not switch on until 3.0 V\n"), 1);
  EXPECT_EQ(td02.Count("test completed, 2 errors found\n"), 1);
}

// Each run counts only its own interrupts: two T-D01 runs on a module that loses one of
// its 500 both miss one.
TEST_F(DigTest, EachRunCountsItsOwnInterrupts) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    DigRun& r = RunDig(R"("kind": "T-D01", "variant": 1, "pins": {"lostInterrupts": 1})", chk::kFlagMddTest);
    EXPECT_EQ(r.Count("missed 1 of 500 interrupts\n"), 1) << r.All();
  }
}

}  // namespace
