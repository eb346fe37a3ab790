// chk_ain's procedures, each run through the test host's run library in the test's
// process: the host's parameter block, callbacks and answers, a bench built in the test
// (or an installed station) with a CPU module, a T-X01 and the module above it, a tolerance
// file in the current folder and the virtual clock. The T-A01 runs take a tolerance of 10 %
// so that a sweep has 20 points a range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/adapter.h"
#include "bench/bench.h"
#include "bench/calibrator.h"
#include "bench/pins.h"
#include "chk/contract.h"
#include "chk/testing/procedure_test.h"
#include "chk/testing/run_texts.h"
#include "orbw32.h"
#include "run.h"
#include "session.h"
#include "ta07_limits.h"
#include "testing/home.h"
#include "win32/clock.h"
#include "win32/format.h"

namespace {

using krt::testing::BuildDir;
using krt::testing::WriteHostFile;

struct AinRun;
AinRun* g_run = nullptr;

// One run of TestFunction through the host's session: every text the procedure printed, a
// hook that sees each text as it comes, what the host showed and judged.
struct AinRun : chk::testing::RunTexts {
  std::function<void(const std::string&, TestParams&)> onText;
  TestParams params{};  // the session's block after the run
  // The operator's answers when no answers file is given:
  int answer = 0;   // to every "##y" question
  int confirm = 1;  // to every "##c" prompt
  std::function<int(const std::string&)> enter;  // the number entered at a "##i" prompt (else 0)
  int returned = -1;
  int doneCalls = 0;
  size_t openAtDone = 0;  // channels of the adapter and the module still open at the end
  WORD slot = 4;
  std::unique_ptr<testhost::Session> session;
  std::string shown;  // what the host showed (its transcript)
  testhost::Outcome outcome;
};

int Output(DWORD userData, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format, ap);
  va_end(ap);
  g_run->texts.push_back(text);
  if (!g_run->session) {  // a run made directly
    if (g_run->onText) g_run->onText(text, g_run->params);
    return text.rfind("##y", 0) == 0 ? g_run->answer : 0;
  }
  if (g_run->onText) g_run->onText(text, g_run->session->params());
  return g_run->session->OnText(userData, text);
}
void Done(DWORD userData) {
  ++g_run->doneCalls;
  bench::Bench* b = bench::Bench::Current();
  g_run->openAtDone = b->OpenChannels(0, g_run->slot, 0).size() + b->OpenChannels(0, g_run->slot, 1).size();
  if (g_run->session) g_run->session->OnDone(userData);
}

// The operator of a run without an answers file answers as the run says; the prompt is the
// procedure's last text.
std::optional<std::string> Ask(const std::string& kind, const std::string&) {
  const std::string& prompt = g_run->texts.back();
  if (kind == "question") return g_run->answer ? "y" : "n";
  if (kind == "prepare") return g_run->confirm ? "c" : "cancel";
  if (kind == "number") return std::to_string(g_run->enter ? g_run->enter(prompt) : 0);
  return "";
}

// A carrier with a CPU module at 3:0, the T-X01 at 4:0 (`adapter`: more of its members)
// and the module (its JSON members) at 4:1.
std::string Station(const std::string& module, const std::string& adapter = "") {
  return R"({"boards": [{"board": 0, "kind": "ORB-240", "version": "B2", "serial": 240001, "modules": [
      {"slot": 3, "layer": 0, "kind": "ORB-P11"},
      {"slot": 4, "layer": 0, "kind": "T-X01")" + adapter + R"(},
      {"slot": 4, "layer": 1, )" + module + "}]}]}";
}

std::string Ta01(int variant, const std::string& more = "") {
  return R"("kind": "T-A01", "variant": )" + std::to_string(variant) + R"(, "version": "C1")" + more;
}

const char kFast[] = "Leak = 1\nTolerance = 10\nADCDegression = 30\n";

const char* const kPinSections[] = {"testing connection of GND pins (at 5V)...",
                                    "testing insulation between input pins (at 5V)...",
                                    "testing insulation of input pins against GND (at 5V)..."};

class AinTest : public chk::testing::ProcedureTest {
 protected:
  void SetUp() override {
    ProcedureTest::SetUp();
    for (const char* f : {"ta01.tst", "ta02.tst", "ta03.tst", "ta04.tst"}) WriteHostFile((tst_ / f).string(), kFast);
    InstallTst("ta05.tst");  // the shipped ones
    InstallTst("ta07.tst");
    InstallTst("ta06.tst");
  }
  void TearDown() override {
    ProcedureTest::TearDown();
    g_run = nullptr;
  }

  AinRun& Run(const std::string& module, BYTE flags = 0, std::vector<bench::Fault> faults = {},
              const std::string& adapter = "") {
    return RunOn(Station(module, adapter), flags, std::move(faults));
  }
  // A run as the test host makes it (the calibrator on COM3), answered by the operator of
  // the fixture or from `answers` (an answers file's text, actions and all).
  AinRun& RunOn(const std::string& benchJson, BYTE flags = 0, std::vector<bench::Fault> faults = {}, WORD slot = 4,
                const std::optional<std::string>& answers = std::nullopt) {
    runs_.emplace_back(std::make_unique<AinRun>());
    AinRun& r = *runs_.back();
    r.onText = onText_;
    r.answer = answer_;
    r.confirm = confirm_;
    r.enter = enter_;
    r.slot = slot;
    g_run = &r;
    bench::UseBenchJson(benchJson);
    for (const bench::Fault& f : faults) bench::Bench::Current()->Inject(f);
    testhost::Options o;
    o.plugin = "chk_ain";
    o.adapter = {slot, 0};
    o.cpu = testhost::Position{3, 0};
    o.statistics = flags & chk::kFlagStatistics;
    o.mddTest = flags & chk::kFlagMddTest;
    o.calibratorPort = 3;
    o.virtualClock = true;
    if (r.answer != 0 && r.answer != 1) {
      // An answer to "##y" that the host never gives (it answers 1 or 0): the procedure is
      // called directly, as another host might call it.
      TestParams& p = r.params;
      testhost::FillParams(p, o, 0, &Output, &Done);
      r.returned = CallTestFunction("chk_ain", p);
      return r;
    }
    std::string error;
    std::optional<testhost::Answers> given =
        answers ? testhost::Answers::FromText(*answers, "answers", &error) : testhost::Answers::FromFunction(&Ask);
    EXPECT_TRUE(given) << error;
    if (!given) return r;
    r.session = std::make_unique<testhost::Session>(o, std::move(*given));
    r.session->ShowTo([&r](const std::string& text) { r.shown += text; });
    TestParams& p = r.session->params();
    testhost::FillParams(p, o, 0, &Output, &Done);
    r.returned = CallTestFunction("chk_ain", p);
    r.session->EndTimedActions();
    r.session->RemoveRunWiring();
    r.outcome.returned = r.returned;
    testhost::Evaluate(p, *r.session, r.outcome);
    r.params = p;
    return r;
  }

  static INT32 Dac1() {
    INT32 v = 0;
    bench::Bench::Current()->View(0, [&](const bench::Board* b) {
      if (const bench::Adapter* a = b ? bench::AdapterAt(*b, 4, 0) : nullptr) v = a->dacMicrovolts[0];
      return 0;
    });
    return v;
  }

  std::function<void(const std::string&, TestParams&)> onText_;
  int answer_ = 0;
  int confirm_ = 1;
  std::function<int(const std::string&)> enter_;
  std::vector<std::unique_ptr<AinRun>> runs_;
};

// An abort honoured: the end text left out, status 2 turned into result 1 with the failed
// verdict, every channel closed.
void ExpectAborted(AinRun& r) {
  EXPECT_EQ(r.Count("Test aborted on user request!\n"), 1) << r.All();
  EXPECT_EQ(r.Count("##wcr"), 1);
  EXPECT_EQ(r.params.result, 1u);
  EXPECT_EQ(chk::ReadTestStatus(&r.params), chk::kStatusFailed);
  EXPECT_EQ(r.CountPrefix("test completed"), 0);
  EXPECT_EQ(r.openAtDone, 0u);
}

void ExpectFailedWith21(const AinRun& r) {
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, 21u);
  EXPECT_EQ(r.CountPrefix("test completed, "), 1);
  EXPECT_EQ(r.Count("##wcr"), 1);
  EXPECT_EQ(r.doneCalls, 1);
}

// A sound T-A01/F passes every section; the MDD-TEST run leaves out the pin sections.
TEST_F(AinTest, SoundModulePassesEverySection) {
  for (BYTE flags : {BYTE{0}, chk::kFlagMddTest}) {
    SCOPED_TRACE(flags);
    AinRun& r = Run(Ta01(1), flags);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    std::string all = r.All();
    for (const char* s : kPinSections)
      EXPECT_EQ(all.find(std::string(s) + "OK\n") != std::string::npos, flags == 0) << s << "\n" << all;
    for (const char* s : {"testing functionality of SE-channels...OK\n", "testing functionality of DIFF-channels...OK\n",
                          "AIN statistics...OK\n", "test completed, no errors found\n"})
      EXPECT_NE(all.find(s), std::string::npos) << s << "\n" << all;
    EXPECT_LT(all.find("T-A01 MDD: version "), all.find("T-X01 MDD: version "));
    EXPECT_EQ(r.Count("##wcg"), 1);
    EXPECT_EQ(r.Count("##pc"), 0);
  }
}

// Each fault of the module is found by its section and fails the run with result 21.
struct FaultCase {
  const char* name;
  std::string module;
  BYTE flags;
  std::vector<std::string> texts;  // prefixes, each found
  int count;                       // how often the first one is found
};
const FaultCase kFaultCases[] = {
    {"OpenGroundPin", Ta01(1, R"(, "pins": {"openGround": ["A2"]})"), 0,
     {"A2 does not seem to have connection to GND\n"}, 1},
    {"BridgedPins", Ta01(1, R"(, "pins": {"leaks": [{"a": "A1", "b": "A3", "ohms": 500}]})"), 0,
     {"detected current flow between A1 and A3 of ", "detected current flow between A3 and A1 of "}, 1},
    {"PinShortedToGround", Ta01(1, R"(, "pins": {"leaks": [{"a": "A5", "ohms": 1}]})"), 0,
     {"A5 seems to have connection to GND (current flow "}, 1},
    // Single-ended channel 1 and differential channel 1 fail at the first point of each range.
    {"DeadInput", Ta01(1, R"(, "pins": {"deadInputs": ["A5"]})"), chk::kFlagMddTest,
     {"ch 1 out of tolerance @ ", "ch 1 out of tolerance @ +-10.00V (Udac=-10.000V",
      "ch 1 out of tolerance @ +-0.25V (Udac=-0.250V"}, 16},
    {"NoisyChannel", Ta01(1, R"(, "pins": {"noisyChannels": {"2": 25}})"), chk::kFlagMddTest,
     {"DIFF ch 2 out of tolerance\n"}, 1},
    {"ChannelWithoutNoise", Ta01(1, R"(, "pins": {"noisyChannels": {"2": 0}})"), chk::kFlagMddTest,
     {"DIFF ch 2 out of tolerance\n"}, 1},
    // The current sweep ends where DAC1 would pass 10 V.
    {"OpenCurrentInput", Ta01(9, R"(, "pins": {"openCurrentInputs": [1]})"), chk::kFlagMddTest,
     {"ch 1 out of tolerance (Itest=", "test completed, 1 errors found\n"}, 1},
};

class AinFaultTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(AinFaultTest, ModuleFaultGivesItsText) {
  const FaultCase& c = kFaultCases[GetParam()];
  AinRun& r = Run(c.module, c.flags);
  ExpectFailedWith21(r);
  for (const std::string& t : c.texts) EXPECT_GE(r.CountPrefix(t), 1) << t << "\n" << r.All();
  EXPECT_EQ(r.CountPrefix(c.texts[0]), c.count) << r.All();
}

INSTANTIATE_TEST_SUITE_P(Faults, AinFaultTest, ::testing::Range<size_t>(0, std::size(kFaultCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kFaultCases[info.param].name); });

// With an acceptance window of 4 % of the full scale a channel that reads 5 % high fails in
// every range, and one 20 mV off fails where the window is narrower than 20 mV (+-0.25 V:
// 10 mV) only; the sound channels beside them pass.
struct OffCase {
  const char* name;
  const char* pins;
  std::vector<std::string> failing, passing;  // ranges
};
const OffCase kOffCases[] = {
    {"FivePercentHigh", R"({"channelGain": {"2": 0.05}})",
     {"+-10.00V", "+-5.00V", "+-2.50V", "+-2.00V", "+-1.25V", "+-1.00V", "+-0.50V", "+-0.25V"}, {}},
    {"TwentyMillivoltsOff", R"({"channelOffset": {"2": 20000}})", {"+-0.25V"},
     {"+-10.00V", "+-5.00V", "+-2.50V", "+-2.00V", "+-1.25V", "+-1.00V"}},
};

class AinOffTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(AinOffTest, ChannelFailsWithItsLines) {
  const OffCase& c = kOffCases[GetParam()];
  WriteHostFile((tst_ / "ta01.tst").string(), "Leak = 1\nTolerance = 4\nADCDegression = 30\n");
  AinRun& r = Run(Ta01(1, std::string(R"(, "pins": )") + c.pins), chk::kFlagMddTest);
  ExpectFailedWith21(r);
  for (const std::string& range : c.failing)
    EXPECT_EQ(r.CountPrefix("ch 2 out of tolerance @ " + range + " "), 2) << range << "\n" << r.All();  // SE and DIFF
  for (const std::string& range : c.passing)
    EXPECT_EQ(r.CountPrefix("ch 2 out of tolerance @ " + range + " "), 0) << range << "\n" << r.All();
  EXPECT_EQ(r.CountPrefix("ch "), r.CountPrefix("ch 2 out of tolerance @ ")) << "no other channel fails\n" << r.All();
}

INSTANTIATE_TEST_SUITE_P(Channels, AinOffTest, ::testing::Range<size_t>(0, std::size(kOffCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kOffCases[info.param].name); });

// The sound module's own noise is neither missing nor too much; --statistics shows it.
TEST_F(AinTest, StatisticsOfEveryChannel) {
  AinRun& sound = Run(Ta01(1), chk::kFlagMddTest | chk::kFlagStatistics);
  EXPECT_EQ(sound.params.result, 0u) << sound.All();
  for (int k = 0; k < 10; ++k) EXPECT_EQ(sound.Count("Channel " + std::to_string(k) + ":\n"), 1) << k;
  EXPECT_EQ(sound.Count("AIN statistics"), 1);
  EXPECT_EQ(sound.Count(":\n"), 1);
  EXPECT_EQ(sound.CountPrefix("DIFF ch "), 0);
}

// T-A01/F/i: the current test instead of the voltage tests; the insulation test never
// drives the two inputs of one channel (joined by their shunt) against each other, so a
// sound module passes it; an uncalibrated one gets both reference currents per channel.
TEST_F(AinTest, CurrentInputsRunTheCurrentTest) {
  AinRun& r = Run(Ta01(9));
  EXPECT_EQ(r.params.result, 0u) << r.All();
  std::string all = r.All();
  EXPECT_NE(all.find("testing insulation between input pins (at 5V)...OK\n"), std::string::npos) << all;
  EXPECT_NE(all.find("testing functionality of DIFF-channels...OK\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("SE-channels"), std::string::npos);

  AinRun& uncal = Run(Ta01(9, R"(, "uncalibrated": true, "analogError": {"gain": 0.04, "offset": 300000})"),
                      chk::kFlagMddTest);
  EXPECT_EQ(uncal.params.result, 0u) << uncal.All();
  EXPECT_EQ(uncal.Count("##pc"), 10);
}

// T-A01/F50 sweeps its 50 V and 25 V ranges from -10 V, in steps of a fifth of the window.
TEST_F(AinTest, F50SweepsItsHighRangesWithinTheDacs) {
  AinRun& dead = Run(Ta01(13, R"(, "pins": {"deadInputs": ["A1"]})"), chk::kFlagMddTest);
  ExpectFailedWith21(dead);
  for (const char* t : {"ch 0 out of tolerance @ +-50.00V (Udac=-10.000V", "ch 0 out of tolerance @ +-25.00V (Udac=-10.000V",
                        "ch 0 out of tolerance @ +-10.00V (Udac=-10.000V", "ch 0 out of tolerance @ +-5.00V (Udac=-5.000V"})
    EXPECT_EQ(dead.CountPrefix(t), 2) << t << "\n" << dead.All();  // single-ended and differential
  EXPECT_EQ(dead.CountPrefix("ch 0 out of tolerance @ "), 8);

  // The second point of the 50 V range: one failed reading shows where DAC1 stands.
  INT32 at = 0;
  onText_ = [&](const std::string& t, TestParams&) {
    if (t.rfind("(0)orb_read_channel_long(hCHad): ", 0) == 0) at = Dac1();
  };
  bench::Fault second{"orb_read_channel_long", 0xA8E0, 3, 3, 0, 4, 1};
  AinRun& stepped = Run(Ta01(13), chk::kFlagMddTest, {second});
  ExpectFailedWith21(stepped);
  EXPECT_EQ(at, -10000000 + 1000000) << stepped.All();  // 50 V x 10 % / 5
}

// Each member sweeps the ranges of its own (a dead A1 fails channel 0 at the first point of
// each, single-ended and differential); T-A02/L and T-A02/5 have no channels 8, 9, 18, 19.
struct VariantCase {
  int variant;
  std::vector<std::string> ranges;
  const char* deadPins;
};
const VariantCase kVariantCases[] = {
    {2, {"+-10.00V", "+-5.00V", "+-2.50V", "+-2.00V", "+-1.25V", "+-1.00V", "+-0.50V", "+-0.25V"}, R"("A1")"},
    {3, {"+-10.00V", "+-5.00V", "+-2.50V", "+-2.00V", "+-1.25V", "+-1.00V", "+-0.50V", "+-0.25V"}, R"("A1")"},
    {4, {"+-10.00V", "+-5.00V", "+-2.50V"}, R"("A1")"},
    {5, {"+-10.00V", "+-5.00V", "+-2.50V"}, R"("A1")"},
    {6, {"+-10.00V", "+-5.00V", "+-2.50V"}, R"("A1")"},
    {7, {"+-10.00V", "+-2.50V"}, R"("A1", "A33", "A35")"},
    {8, {"+-5.00V", "+-2.50V"}, R"("A1", "A33", "A35")"},
};

class AinVariantTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(AinVariantTest, SweepsItsOwnRanges) {
  const VariantCase& c = kVariantCases[GetParam()];
  AinRun& r = Run(Ta01(c.variant, std::string(R"(, "pins": {"deadInputs": [)") + c.deadPins + "]}"), chk::kFlagMddTest);
  ExpectFailedWith21(r);
  for (const std::string& range : c.ranges)
    EXPECT_EQ(r.CountPrefix("ch 0 out of tolerance @ " + range + " "), 2) << range << "\n" << r.All();
  EXPECT_EQ(r.CountPrefix("ch 0 out of tolerance @ "), static_cast<int>(2 * c.ranges.size()));
  EXPECT_EQ(r.Count("test completed, " + std::to_string(2 * c.ranges.size()) + " errors found\n"), 1) << r.All();
}

INSTANTIATE_TEST_SUITE_P(Members, AinVariantTest, ::testing::Range<size_t>(0, std::size(kVariantCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "Variant" + std::to_string(kVariantCases[info.param].variant);
                         });

// A module without calibration is calibrated per channel and range ("##pc") and passes; a
// refused reference value fails that range only.
TEST_F(AinTest, UncalibratedModuleIsCalibratedPerRange) {
  const std::string uncalibrated = Ta01(1, R"(, "uncalibrated": true, "analogError": {"gain": 0.05, "offset": 40000})");
  AinRun& r = Run(uncalibrated, chk::kFlagMddTest);
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.Count("##pc"), (20 + 10) * 8);

  // (Another module: the first one keeps its calibration.)
  bench::Fault refused{"orb_channel_control", 0xA2E0, 1, 0, 0, 4, 1};
  AinRun& f = Run(uncalibrated + R"(, "serial": 7)", chk::kFlagMddTest, {refused});
  ExpectFailedWith21(f);
  EXPECT_EQ(f.CountPrefix("(0)orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): "), 1) << f.All();
  EXPECT_EQ(f.Count("test completed, 1 errors found\n"), 1);
  EXPECT_EQ(f.Count("##pc"), (20 + 10) * 8);
}

// The set-up's refusals: no tolerance file, a tolerance not above 0 (before any driver is
// loaded), an adapter driver that does not load, a self-test that fails twice.
TEST_F(AinTest, SetUpRefusals) {
  std::filesystem::remove(tst_ / "ta01.tst");
  AinRun& missing = Run(Ta01(1));
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_EQ(missing.CountPrefix("T-X01 MDD"), 0);

  for (const char* tolerance : {"0", "-1"}) {
    SCOPED_TRACE(tolerance);
    WriteHostFile((tst_ / "ta01.tst").string(), std::string("Leak = 1\nTolerance = ") + tolerance + "\nADCDegression = 30\n");
    AinRun& r = Run(Ta01(1));
    EXPECT_EQ(r.Count("Tolerance in ta01.tst must be above 0! Test aborted!\n"), 1) << r.All();
    EXPECT_EQ(r.params.result, 1u);
    EXPECT_EQ(r.CountPrefix("T-X01 MDD"), 0);
    EXPECT_EQ(r.CountPrefix("T-A01 MDD"), 0);
  }
  WriteHostFile((tst_ / "ta01.tst").string(), kFast);

  AinRun& noDriver = Run(Ta01(1), 0, {bench::Fault{"orb_load_mdd", 0xA0E0, 1, 0, 0, 4, 0}});
  EXPECT_EQ(noDriver.params.result, 3u) << noDriver.All();
  EXPECT_EQ(noDriver.CountPrefix("orb_load_mdd(... 4,0,0,0x8080,NULL ...): "), 1);

  AinRun& selftest = Run(Ta01(1), 0, {}, R"(, "adapter": {"supply5v": 4.0})");
  EXPECT_EQ(selftest.Count("T-X01 selftest:\n"), 2) << selftest.All();
  EXPECT_EQ(selftest.Count("Test aborted!\n"), 1);
  EXPECT_EQ(selftest.params.result, 1u);
  EXPECT_EQ(selftest.CountPrefix("testing "), 0);
}

// A file without "Leak" and "ADCDegression" gives limits of 0: every noise check fails,
// and the run ends.
TEST_F(AinTest, MissingLimitsReadAsZero) {
  WriteHostFile((tst_ / "ta01.tst").string(), "Tolerance = 10\n");
  AinRun& r = Run(Ta01(1), chk::kFlagMddTest);
  ExpectFailedWith21(r);
  EXPECT_EQ(r.CountPrefix("DIFF ch "), 10) << r.All();
}

// An abort during a sweep ends the run at once: the channels are closed, status 2 becomes
// result 1 with the failed verdict.
TEST_F(AinTest, AbortDuringASweep) {
  onText_ = [](const std::string& t, TestParams& p) {
    if (t == "testing functionality of SE-channels...") chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
  };
  AinRun& r = Run(Ta01(1), chk::kFlagMddTest);
  ASSERT_GE(r.texts.size(), 2u);
  ExpectAborted(r);
}

// A statistics channel that does not open ends the run at once with result 6, without the
// closing line; the channels are closed.
TEST_F(AinTest, StatisticsChannelThatDoesNotOpenEndsTheRun) {
  // Before the statistics: 20 single-ended and 10 differential channels in 8 ranges.
  bench::Fault statistics{"orb_open_channel", 0xA1E0, 1, (20 + 10) * 8, 0, 4, 1};
  AinRun& r = Run(Ta01(1), chk::kFlagMddTest, {statistics});
  EXPECT_EQ(r.CountPrefix("orb_open_channel(hCHad): "), 1) << r.All();
  EXPECT_EQ(r.params.result, 6u);
  EXPECT_EQ(r.CountPrefix("test completed"), 0);
  EXPECT_EQ(r.Count("##wcr"), 1);
  EXPECT_EQ(r.openAtDone, 0u);
}

// ---- T-A05 ----------------------------------------------------------------------------
// Runs with the shipped ta05.tst (a window and step of 100 mV: 150 points a channel).

std::string Ta05(const std::string& more = "") {
  return R"("kind": "T-A05", "version": "B2", "rangeCodes": [102, 102, 102, 102])" + more;
}

const char* const kTa05Sections[] = {
    "testing connection of GND pins (at 5V)...", "testing insulation between input pins (at 5V)...",
    "testing insulation of input pins against GND (at 5V)...", "testing functionality of DIFF-channels...",
    "AIN statistics"};

// The installed station: channel 0 arrives uncalibrated and is calibrated on the way, once
// in the station's life; --statistics shows each channel's; --mdd-test leaves out the pins.
TEST_F(AinTest, TA05PassesOnItsStation) {
  const std::string station = krt::testing::ReadHostFile(BuildDir() + "/bench/stations/t-a05.json");
  AinRun& first = RunOn(station);
  EXPECT_EQ(first.returned, 0) << first.All();
  EXPECT_EQ(first.params.result, 0u);
  const std::string all = first.All();
  EXPECT_EQ(first.Count("Module T-A05:\n"), 1) << all;
  EXPECT_LT(all.find("T-A05 MDD: version "), all.find("T-X01 MDD: version ")) << all;
  for (const char* section : kTa05Sections) {
    auto at = std::find(first.texts.begin(), first.texts.end(), section);
    ASSERT_NE(at, first.texts.end()) << section << "\n" << all;
    at = std::find_if(at + 1, first.texts.end(), [](const std::string& t) { return t.rfind("##", 0) != 0 && t != "..."; });
    ASSERT_NE(at, first.texts.end()) << section;
    EXPECT_EQ(*at, "OK\n") << section << "\n" << all;
  }
  EXPECT_EQ(first.CountPrefix("FAILED") + first.CountPrefix("DIL "), 0) << all;
  EXPECT_EQ(first.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(first.Count("##wcg"), 1);
  // Channel 0 calibrated between the section's heading and its sweep.
  ASSERT_EQ(first.Count("##pc"), 1) << all;
  EXPECT_LT(all.find("testing functionality of DIFF-channels..."), all.find("##pc"));

  AinRun& second = RunOn(station);
  EXPECT_EQ(second.params.result, 0u) << second.All();
  EXPECT_EQ(second.Count("##pc"), 0) << "the calibration stays with the module";

  AinRun& shortened = RunOn(station, chk::kFlagStatistics | chk::kFlagMddTest);
  EXPECT_EQ(shortened.params.result, 0u) << shortened.All();
  EXPECT_EQ(shortened.CountPrefix("testing connection"), 0);
  EXPECT_EQ(shortened.CountPrefix("testing insulation"), 0);
  EXPECT_EQ(shortened.Count("testing functionality of DIFF-channels..."), 1);
  EXPECT_EQ(shortened.Count("AIN statistics"), 1);
  EXPECT_EQ(shortened.Count(":\n"), 1);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(shortened.Count("Channel " + std::to_string(c) + ":\n"), 1) << c;
  EXPECT_EQ(shortened.CountPrefix("3000 samples got "), 4 + 1) << "each channel's and the adapter's";
}

// Each fault of the module is found where the procedure looks for it, and nothing else is.
struct Ta05FaultCase {
  const char* name;
  std::string module;
  std::vector<bench::Fault> faults;
  DWORD result;
  std::vector<std::pair<std::string, int>> lines;  // prefixes and how often each is found
  std::vector<std::string> absent;                 // prefixes not found
  std::vector<std::pair<std::string, int>> containing = {};  // parts of texts and how often
};
const Ta05FaultCase kTa05FaultCases[] = {
    {"RangeSwitchOn5V", R"("kind": "T-A05", "rangeCodes": [102, 102, 101, 102])", {}, 6,
     {{"DIL setting for channel 2 is not +/-10V\n", 1}, {"DIL setting", 1}, {"further test aborted\n", 1}},
     {"testing ", "test completed"}},
    {"RangeSwitchesUnreadable", Ta05(), {bench::Fault{"orb_read_channel_block", 0xA3E0, 1, 0, 0, 4, 1}}, 6,
     {{"orb_read_channel_block(hCHad_dil): ", 1}, {"further test aborted\n", 1}},
     {"DIL setting", "testing ", "test completed"}},
    {"GroundPinOpen", Ta05(R"(, "pins": {"openGround": ["A13"]})"), {}, 21,
     {{"A13 does not seem to have connection to GND\n", 1}, {"test completed, 1 errors found\n", 1}}, {},
     {{" does not seem to have connection to GND", 1}}},
    // The last pin of a group is measured against the first, every other pin against the last.
    {"FirstGroundPinOpen", Ta05(R"(, "pins": {"openGround": ["A1", "A11"]})"), {}, 21,
     {{"A1 does not seem", 1}, {"A10 does not seem", 1}, {"A11 does not seem", 1}, {"A20 does not seem", 1}},
     {},
     {{" does not seem to have connection to GND", 4}}},
    {"LeakBetweenChannels", Ta05(R"(, "pins": {"leaks": [{"a": "A14", "b": "A24", "ohms": 2000}]})"), {}, 21,
     {{"detected current flow between A14 and A24 of ", 1}, {"detected current flow between A24 and A14 of ", 1},
      {"detected ", 2}, {"test completed, 2 errors found\n", 1}},
     {}},
    {"InputToBusGround", Ta05(R"(, "pins": {"leaks": [{"a": "A36", "ohms": 2000}]})"), {}, 21,
     {{"A36 seems to have connection to GND (current flow ", 1}, {"test completed, 1 errors found\n", 1}},
     {"detected "}},
    {"GainOfChannel3", Ta05(R"(, "pins": {"channelGain": {"3": 0.03}})"), {}, 21,
     {{"ch 3 out of tolerance @ +-10V (Utest=-7.50", 1}, {"ch ", 1}, {"test completed, 1 errors found\n", 1}}, {}},
    // Channels 2 and 3 (both reading 3 % high) are never swept; the statistics run.
    {"ReferenceRefused",
     Ta05(R"(, "uncalibratedRanges": {"1": [102]}, "pins": {"channelGain": {"2": 0.03, "3": 0.03}})"),
     {bench::Fault{"orb_channel_control", 0xA2E0, 1, 0, 0, 4, 1}}, 21,
     {{"orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): ", 1}, {"##pc", 1}, {"AIN statistics", 1},
      {"test completed, 1 errors found\n", 1}},
     {"ch "}},
    {"ChannelWithoutNoise", Ta05(R"(, "pins": {"noisyChannels": {"2": 0}})"), {}, 21,
     {{"ch 2 out of tolerance\n", 1}, {"ch ", 1}, {"3000 samples got 1 different values\n", 1}}, {}},
    {"NoisyChannel", Ta05(R"(, "pins": {"noisyChannels": {"2": 5}})"), {}, 21,
     {{"ch 2 out of tolerance\n", 1}, {"ch ", 1}, {"3000 samples got ", 1}}, {}},
    // A sample that cannot be read ends that channel's sampling; what was taken is judged.
    {"SampleUnreadable", Ta05(), {bench::Fault{"orb_read_channel_ushort", 0xA8E0, 1, 500, 0, 4, 1}}, 21,
     {{"orb_read_channel_long(hCHad): ", 1}, {"ch ", 0}, {"test completed, 1 errors found\n", 1}}, {}},
};

class Ta05FaultTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(Ta05FaultTest, FaultGivesItsLines) {
  const Ta05FaultCase& c = kTa05FaultCases[GetParam()];
  AinRun& r = Run(c.module, 0, c.faults);
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, c.result) << r.All();
  EXPECT_EQ(r.Count("##wcr"), 1);
  EXPECT_EQ(r.openAtDone, 0u);
  for (const auto& [line, count] : c.lines) EXPECT_EQ(r.CountPrefix(line), count) << line << "\n" << r.All();
  for (const std::string& line : c.absent) EXPECT_EQ(r.CountPrefix(line), 0) << line << "\n" << r.All();
  for (const auto& [part, count] : c.containing) EXPECT_EQ(r.CountContaining(part), count) << part << "\n" << r.All();
}

INSTANTIATE_TEST_SUITE_P(Faults, Ta05FaultTest, ::testing::Range<size_t>(0, std::size(kTa05FaultCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kTa05FaultCases[info.param].name); });

// The set-up's refusals and ends: the tolerance file missing or with a tolerance not above
// 0 (before any driver is loaded), the module's driver not loading, the self-test failing
// twice; limits missing from the file read as 0.
TEST_F(AinTest, TA05SetUpAndLimits) {
  std::filesystem::rename(tst_ / "ta05.tst", tst_ / "kept.tst");
  AinRun& missing = Run(Ta05());
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_EQ(missing.CountPrefix("T-X01 MDD"), 0);

  WriteHostFile((tst_ / "ta05.tst").string(), "Leak = 1\nTolerance = 0\nADCDegression = 30\n");
  AinRun& zero = Run(Ta05());
  EXPECT_EQ(zero.Count("Tolerance in ta05.tst must be above 0! Test aborted!\n"), 1) << zero.All();
  EXPECT_EQ(zero.params.result, 1u);
  EXPECT_EQ(zero.CountPrefix("T-X01 MDD") + zero.CountPrefix("T-A05 MDD"), 0);

  // Without "Leak" every ground pin passes and an insulation current fails however small
  // (here 50 uA through leaks of 100 kohm, which the shipped limit lets pass); without
  // "ADCDegression" every channel's noise fails.
  WriteHostFile((tst_ / "ta05.tst").string(), "Tolerance = 1\n");
  AinRun& zeroLimits = Run(Ta05(R"(, "pins": {"leaks": [{"a": "A4", "b": "A6", "ohms": 100000}, {"a": "A34", "ohms": 100000}]})"));
  ExpectFailedWith21(zeroLimits);
  EXPECT_EQ(zeroLimits.CountContaining("does not seem"), 0) << zeroLimits.All();
  // The current a failure line names, in milliamperes (-1 without such a line).
  auto milliamps = [&](const std::string& prefix) {
    for (const std::string& t : zeroLimits.texts)
      if (t.rfind(prefix, 0) == 0) return std::stod(t.substr(prefix.size()));
    return -1.0;
  };
  EXPECT_NEAR(milliamps("A34 seems to have connection to GND (current flow "), 0.05, 0.015) << zeroLimits.All();
  EXPECT_NEAR(milliamps("detected current flow between A4 and A6 of "), 0.055, 0.015) << zeroLimits.All();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(zeroLimits.Count("ch " + std::to_string(c) + " out of tolerance\n"), 1) << c;
  std::filesystem::rename(tst_ / "kept.tst", tst_ / "ta05.tst");

  AinRun& noDriver = Run(Ta05(), 0, {bench::Fault{"orb_load_mdd", 0xA0E0, 1, 0, 0, 4, 1}});
  EXPECT_EQ(noDriver.params.result, 3u) << noDriver.All();
  EXPECT_EQ(noDriver.CountPrefix("orb_load_mdd(... 4,1,0,0x8020,NULL ...): "), 1) << noDriver.All();
  EXPECT_EQ(noDriver.CountPrefix("T-X01 selftest"), 0);

  AinRun& selftest = Run(Ta05(), 0, {}, R"(, "adapter": {"supply5v": 4.0})");
  EXPECT_EQ(selftest.Count("T-X01 selftest:\n"), 2) << selftest.All();
  EXPECT_EQ(selftest.Count("Test aborted!\n"), 1);
  EXPECT_EQ(selftest.params.result, 1u);
  EXPECT_EQ(selftest.CountPrefix("testing ") + selftest.CountPrefix("DIL "), 0);
}

// An abort during a sweep ends the run at once: the six channels are closed, status 2
// becomes result 1 with the failed verdict.
TEST_F(AinTest, TA05AbortDuringASweep) {
  onText_ = [](const std::string& t, TestParams& p) {
    if (t == "testing functionality of DIFF-channels...") chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
  };
  AinRun& r = Run(Ta05(), chk::kFlagMddTest);
  ExpectAborted(r);
  EXPECT_EQ(r.CountPrefix("AIN statistics"), 0);
}

// ---- T-A07 ----------------------------------------------------------------------------
// Runs with the shipped ta07.tst.

std::string Ta07(int variant, const std::string& more = "") {
  return R"("kind": "T-A07", "variant": )" + std::to_string(variant) + R"(, "version": "B1")" + more;
}

// The failure lines of the input sweeps.
int SweepFailures(const AinRun& r) { return r.CountPrefix("AIN ") - r.CountPrefix("AIN statistics"); }

// The text that follows a section's heading (its verdict), or "" when the heading is missing.
std::string VerdictOf(const AinRun& r, const std::string& heading) {
  auto at = std::find(r.texts.begin(), r.texts.end(), heading);
  if (at == r.texts.end() || at + 1 == r.texts.end()) return "";
  return *(at + 1);
}

const char* const kTa07PinSections[] = {"testing GND pins (at 5V)...", "checking Vref (5V)...", "testing -12V pins..."};

// A sound module of each variant passes every pin check, with the check of its own
// resistors or current sources; an MDD test run starts with the digital inputs.
struct Ta07VariantCase {
  int variant;
  const char* name;
  const char* ownCheck;  // nullptr: none
};
const Ta07VariantCase kTa07Variants[] = {
    {0, "S", nullptr},
    {1, "T", nullptr},
    {2, "P", "checking R1 (2k5)..."},
    {3, "I", "checking Ic..."},
    {4, "C", "checking R2 and R3 (200 Ohm)..."},
    {5, "V", nullptr},
    {6, "F", nullptr},
    {7, "R", "checking R1 (25k)..."},
};

class Ta07VariantTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(Ta07VariantTest, SoundModulePasses) {
  const Ta07VariantCase& c = kTa07Variants[GetParam()];
  AinRun& r = Run(Ta07(c.variant));
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.Count(std::string("Module T-A07/") + c.name + ":\n"), 1) << r.All();
  const std::string all = r.All();
  EXPECT_LT(all.find("T-A07 MDD: version "), all.find("T-X01 MDD: version ")) << all;
  for (const char* section : kTa07PinSections) EXPECT_EQ(VerdictOf(r, section), "OK\n") << section << "\n" << all;
  if (c.ownCheck) {
    EXPECT_EQ(VerdictOf(r, c.ownCheck), "OK\n") << all;
  }
  for (const char* other : {"checking R1 (", "checking Ic...", "checking R2 and R3 ("})
    EXPECT_EQ(r.CountPrefix(other), c.ownCheck && std::string(c.ownCheck).rfind(other, 0) == 0 ? 1 : 0) << other;
  EXPECT_EQ(VerdictOf(r, "testing DINs..."), "OK\n") << all;
  EXPECT_EQ(r.CountPrefix("FAILED"), 0) << all;
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(r.Count("##wcg"), 1);
  EXPECT_EQ(r.openAtDone, 0u);
}

INSTANTIATE_TEST_SUITE_P(Variants, Ta07VariantTest, ::testing::Range<size_t>(0, std::size(kTa07Variants)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string("Variant") + kTa07Variants[info.param].name;
                         });

// The installed station's four modules pass with the shipped tolerance file.
TEST_F(AinTest, TA07PassesOnItsStation) {
  const std::string station = krt::testing::ReadHostFile(BuildDir() + "/bench/stations/t-a07.json");
  const struct {
    WORD slot;
    const char* heading;
    const char* ownCheck;
  } modules[] = {{4, "Module T-A07/S:\n", nullptr},
                 {5, "Module T-A07/T:\n", nullptr},
                 {6, "Module T-A07/P:\n", "checking R1 (2k5)..."},
                 {7, "Module T-A07/C:\n", "checking R2 and R3 (200 Ohm)..."}};
  for (const auto& m : modules) {
    SCOPED_TRACE(m.heading);
    AinRun& r = RunOn(station, 0, {}, m.slot);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.Count(m.heading), 1);
    EXPECT_EQ(r.CountPrefix("T-A07 MDD: version "), 1);
    EXPECT_EQ(r.CountPrefix("T-X01 MDD: version "), 1);
    for (const char* section : kTa07PinSections) EXPECT_EQ(VerdictOf(r, section), "OK\n") << section;
    if (m.ownCheck) {
      EXPECT_EQ(VerdictOf(r, m.ownCheck), "OK\n");
    }
    EXPECT_EQ(VerdictOf(r, "testing DINs..."), "OK\n");
    EXPECT_EQ(r.CountPrefix("FAILED"), 0) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_EQ(r.Count("##wcg"), 1);
  }
}

TEST_F(AinTest, TA07MddTestStartsWithTheDigitalInputs) {
  AinRun& r = Run(Ta07(0), chk::kFlagMddTest);
  EXPECT_EQ(r.params.result, 0u) << r.All();
  const auto first = std::find_if(r.texts.begin(), r.texts.end(),
                                  [](const std::string& t) { return t.rfind("testing ", 0) == 0 || t.rfind("checking ", 0) == 0; });
  ASSERT_NE(first, r.texts.end()) << r.All();
  EXPECT_EQ(*first, "testing DINs...");
  for (const char* section : kTa07PinSections) EXPECT_EQ(r.Count(section), 0) << section;
}

// Each fault of the module is found by its check, with its line, and nothing else fails.
struct Ta07FaultCase {
  const char* name;
  std::string module;
  std::vector<std::pair<std::string, int>> lines;  // prefixes and how often each is found
};
const Ta07FaultCase kTa07Faults[] = {
    {"GroundsJoined", Ta07(0, R"(, "pins": {"leaks": [{"a": "A17", "b": "A29", "ohms": 1}]})"),
     {{"possible current flow between A17 and A29 or Tarbus-GND (", 1},
      {"possible current flow between A29 and A17 or Tarbus-GND (", 1},
      {"possible current flow ", 2},
      {"test completed, 2 errors found\n", 1}}},
    {"VrefHigh", Ta07(0, R"(, "pins": {"vrefVolts": {"3": 5.2}})"),
     {{"Vref for channel 3 is out of tolerance (5.200V)\n", 1}, {"Vref for channel ", 1},
      {"test completed, 1 errors found\n", 1}}},
    {"SupplyPinOpen", Ta07(0, R"(, "pins": {"openPins": ["A21"]})"),
     {{"-12V at pin 21 is out of tolerance (", 1}, {"-12V at pin ", 1}, {"test completed, 1 errors found\n", 1}}},
    {"R1High", Ta07(2, R"(, "pins": {"r1Ohms": {"0": 3300}})"),
     {{"R1 at ch 0 out of tolerance (", 1}, {"R1 at ch ", 1}, {"test completed, 1 errors found\n", 1}}},
    {"CurrentSourceLow", Ta07(3, R"(, "pins": {"sourceMilliamps": {"2": 2.5}})"),
     {{"Current source (4mA) for ch. 2 out of tolerance (2.", 1}, {"Current source ", 1},
      {"test completed, 1 errors found\n", 1}}},
    {"DinStaysOn", Ta07(0, R"(, "pins": {"lineOffVolts": {"1": -5}})"),
     {{"DIN 1 reads Hi on Lo input\n", 1}, {"DIN ", 1}, {"test completed, 1 errors found\n", 1}}},
};

class Ta07FaultTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(Ta07FaultTest, FaultGivesItsLines) {
  const Ta07FaultCase& c = kTa07Faults[GetParam()];
  AinRun& r = Run(c.module);
  ExpectFailedWith21(r);
  EXPECT_EQ(r.openAtDone, 0u);
  for (const auto& [line, count] : c.lines) EXPECT_EQ(r.CountPrefix(line), count) << line << "\n" << r.All();
}

INSTANTIATE_TEST_SUITE_P(Faults, Ta07FaultTest, ::testing::Range<size_t>(0, std::size(kTa07Faults)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kTa07Faults[info.param].name); });

// A failed read in the R1 check ends it with one counted error (the other channels are not
// measured); the run goes on.
TEST_F(AinTest, TA07FailedReadEndsTheResistorCheck) {
  onText_ = [](const std::string& t, TestParams&) {
    if (t == "checking R1 (2k5)...")
      bench::Bench::Current()->Inject(bench::Fault{"orb_read_channel_long", 0xA8E0, 4, 0, 0, 4, 0});  // all four reads
  };
  AinRun& r = Run(Ta07(2));
  ExpectFailedWith21(r);
  EXPECT_EQ(r.CountPrefix("orb_read_channel_long(hCHadc): "), 1) << r.All();
  EXPECT_EQ(r.CountPrefix("R1 at ch "), 0);
  EXPECT_EQ(VerdictOf(r, "checking R1 (2k5)..."), "FAILED\n");
  EXPECT_EQ(VerdictOf(r, "testing DINs..."), "OK\n");
  EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1);
}

// The set-up's ends: no tolerance file (no driver loaded), the module's driver not loading,
// the time-out not set (result 2 after a run without errors); a tolerance file without
// limits gives windows of 0, which fail without hanging.
TEST_F(AinTest, TA07SetUp) {
  std::filesystem::rename(tst_ / "ta07.tst", tst_ / "kept.tst");
  AinRun& missing = Run(Ta07(0));
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_EQ(missing.CountPrefix("T-X01 MDD") + missing.CountPrefix("T-A07 MDD"), 0);

  WriteHostFile((tst_ / "ta07.tst").string(), "Leak = 1\n");
  AinRun& zero = Run(Ta07(0));
  ExpectFailedWith21(zero);
  EXPECT_EQ(zero.CountPrefix("-12V at pin "), 2) << zero.All();
  EXPECT_GE(SweepFailures(zero), 4 * 30) << zero.All();  // the sweeps' points
  std::filesystem::rename(tst_ / "kept.tst", tst_ / "ta07.tst");

  AinRun& noDriver = Run(Ta07(0), 0, {bench::Fault{"orb_load_mdd", 0xA0E0, 1, 0, 0, 4, 1}});
  EXPECT_EQ(noDriver.params.result, 3u) << noDriver.All();
  EXPECT_EQ(noDriver.CountPrefix("orb_load_mdd(... 4,1,0,0x8014,NULL ...): "), 1) << noDriver.All();
  EXPECT_EQ(noDriver.CountPrefix("T-X01 selftest"), 0);

  AinRun& timeout = Run(Ta07(0), 0, {bench::Fault{"orb_set_timeout", 0xA0E0, 1, 0, 0}});
  EXPECT_EQ(timeout.CountPrefix("orb_set_timeout(0,50): "), 1) << timeout.All();
  EXPECT_EQ(timeout.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(timeout.params.result, 2u);
}


// The station's T-A07/S answered yes calibrates its four channels and clears its EEPROM
// word at byte 80; an answer of 2 calibrates without clearing it; no keeps the stored
// calibration. Its T-A07/T calibrates its uncalibrated channel 1 once in its life.
TEST_F(AinTest, TA07CalibrationOnTheStation) {
  const std::string station = krt::testing::ReadHostFile(BuildDir() + "/bench/stations/t-a07.json");
  auto word80 = [] {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) { return b->ModuleAt(4, 1)->eeprom.Word(40); });
  };
  struct {
    int answer;
    int calibrations;
    bool cleared;
  } cases[] = {{1, 4, true}, {2, 4, false}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answer_ = c.answer;
    onText_ = [](const std::string& t, TestParams&) {
      if (t == "checking AIN...")
        bench::Bench::Current()->Change(0, [](bench::Board& b) -> bench::Code {
          const uint8_t word[2] = {0x34, 0x12};
          return b.ModuleAt(4, 1)->eeprom.Write(80, 2, word);
        });
    };
    AinRun& r = RunOn(station);
    EXPECT_EQ(r.params.result, 0u) << r.All();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.Count("##pc(" + std::to_string(k) + ")"), c.calibrations ? 1 : 0) << k;
    EXPECT_EQ(r.Count("##pContinuing without calibration. This may cause false errors."), c.answer == 0 ? 1 : 0);
    EXPECT_EQ(word80(), c.cleared ? 0 : 0x1234);
  }
  answer_ = 0;
  onText_ = nullptr;

  AinRun& first = RunOn(station, 0, {}, 5);
  EXPECT_EQ(first.params.result, 0u) << first.All();
  EXPECT_EQ(first.Count("##pc(1)"), 1) << first.All();
  EXPECT_EQ(first.CountPrefix("##pc("), 1);
  AinRun& second = RunOn(station, chk::kFlagStatistics, {}, 5);
  EXPECT_EQ(second.params.result, 0u) << second.All();
  EXPECT_EQ(second.CountPrefix("##pc("), 0) << "the calibration stays with the module";
  EXPECT_EQ(second.CountPrefix("500 samples got "), 8) << second.All();
}

// Faults of the inputs: each found by the sweeps or the statistics, with its lines.
TEST_F(AinTest, TA07InputFaults) {
  // A 2 % gain error on a T-A07/V fails the points beyond the window of 100 mV only (2 % of
  // more than 5 V), and the sweep goes on to its end.
  AinRun& gain = Run(Ta07(5, R"(, "pins": {"channelGain": {"0": 0.02}})"), chk::kFlagMddTest);
  ExpectFailedWith21(gain);
  const int failing = gain.CountPrefix("AIN 0 out of tolerance (Vtest=");
  EXPECT_GE(failing, 30) << gain.All();
  EXPECT_LE(failing, 50);
  EXPECT_EQ(SweepFailures(gain), failing);
  EXPECT_EQ(gain.CountPrefix("AIN 0 out of tolerance (Vtest=-9.5"), 1) << gain.All();
  EXPECT_EQ(gain.CountPrefix("AIN 0 out of tolerance (Vtest=9.500"), 1) << gain.All();
  for (const std::string& t : gain.texts)
    if (t.rfind("AIN 0 out of tolerance (Vtest=", 0) == 0) {
      EXPECT_GT(std::fabs(std::stod(t.substr(30))), 4.9) << t;
    }

  // A silent channel ends its sweep with one "Timeout" after 1,000 tries of 11 ms (the
  // dropped first read's wait running out is no failure); channel 3 is calibrated and swept;
  // the silent channel's statistics fail on no samples.
  answer_ = 1;
  uint64_t calibrating = 0, timedOut = 0;
  onText_ = [&](const std::string& t, TestParams&) {
    if (t == "##pc(2)") calibrating = bench::NowMs();
    if (t == "orb_read_channel_long(hCHad): Timeout\n") timedOut = bench::NowMs();
  };
  AinRun& silent = Run(Ta07(0, R"(, "pins": {"silentChannels": [2]})"), chk::kFlagMddTest);
  answer_ = 0;
  onText_ = nullptr;
  // The calibration's two waits of 300 ms, then the dropped read's and the reading's waits.
  EXPECT_GE(timedOut - calibrating, 2 * 300 + 2 * 1000 * 11u);
  EXPECT_LT(timedOut - calibrating, 2 * 300 + 2 * 1001 * 11u + 500);
  ExpectFailedWith21(silent);
  EXPECT_EQ(silent.Count("orb_read_channel_long(hCHad): Timeout\n"), 1) << silent.All();
  EXPECT_EQ(silent.Count("##pc(3)"), 1);
  EXPECT_EQ(SweepFailures(silent), 0) << silent.All();
  EXPECT_EQ(silent.Count("ch 2 out of tolerance\n"), 1);
  EXPECT_EQ(silent.CountPrefix("ch "), 1);
  EXPECT_EQ(silent.Count("0 samples got 0 different values\n"), 1) << silent.All();
  EXPECT_EQ(silent.Count("test completed, 2 errors found\n"), 1);

  // Too much noise and none at all fail the statistics of that channel alone, each printed.
  for (const char* noise : {"5000", "0"}) {
    AinRun& r = Run(Ta07(0, std::string(R"(, "pins": {"noisyChannels": {"2": )") + noise + "}}"), chk::kFlagMddTest);
    ExpectFailedWith21(r);
    EXPECT_EQ(r.Count("ch 2 out of tolerance\n"), 1) << noise << "\n" << r.All();
    EXPECT_EQ(r.CountPrefix("ch "), 1) << noise;
    EXPECT_EQ(r.CountPrefix("1000 samples got "), 1) << noise;
  }
}

// The judgements are strict: a value exactly at a band's edge passes, one just beyond fails
// (the shipped tolerance file: Leak 0.1 mA, tol 0.01).
TEST(Ta07Limits, AValueAtAnEdgePasses) {
  using ain::ta07::Agrees;
  using ain::ta07::AtMost;
  using ain::ta07::Within;
  const double leak = 1 * 0.1, tol = 1 * 0.01;
  const double vref = tol * 5000000, window = tol * 5000000;  // the /S sweep's
  const struct {
    const char* what;
    bool passes, expected;
  } cases[] = {
      {"ground current at Leak", AtMost(leak, leak), true},
      {"ground current just above Leak", AtMost(std::nextafter(leak, 1.0), leak), false},
      {"Vref at 5 V + tol x 5 V", Within(5000000 + vref, 5000000 - vref, 5000000 + vref), true},
      {"Vref at 5 V - tol x 5 V", Within(5000000 - vref, 5000000 - vref, 5000000 + vref), true},
      {"Vref 1 uV above", Within(5000000 + vref + 1, 5000000 - vref, 5000000 + vref), false},
      {"Vref 1 uV below", Within(5000000 - vref - 1, 5000000 - vref, 5000000 + vref), false},
      {"sweep point at its window above", Agrees(1250000 + window, 1250000, window), true},
      {"sweep point at its window below", Agrees(1250000 - window, 1250000, window), true},
      {"sweep point 1 uV beyond", Agrees(1250000 + window + 1, 1250000, window), false},
      {"a resistor of no current (not a number)", Within(std::nan(""), 2300, 2750), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.passes, c.expected) << c.what;
}

// An adapter whose calibration block cannot be read: both lines (the self-test's and the
// frame's), and R1 = 10.0 ohms measures the currents: a source of 2.5 mA reads 2.5 mA,
// the sound ones pass.
TEST_F(AinTest, TA07UnreadableAdapterCalibration) {
  AinRun& r = Run(Ta07(3, R"(, "pins": {"sourceMilliamps": {"2": 2.5}})"), 0, {}, R"(, "adapter": {"calibration": false})");
  ExpectFailedWith21(r);
  EXPECT_EQ(r.CountPrefix("**Could not read calibration data from EEPROM! ("), 2) << r.All();
  EXPECT_EQ(r.Count("**Using default values\n"), 2);
  const std::string line = "Current source (4mA) for ch. 2 out of tolerance (";
  const auto at = std::find_if(r.texts.begin(), r.texts.end(), [&](const std::string& t) { return t.rfind(line, 0) == 0; });
  ASSERT_NE(at, r.texts.end()) << r.All();
  EXPECT_NEAR(std::stod(at->substr(line.size())), 2.5, 0.01) << *at;
  EXPECT_EQ(r.CountPrefix("Current source "), 1);
  EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1);
}

// A read failing after 200 samples ends that channel's sampling; the 200 are judged (and
// pass), the other channels take their 3000.
TEST_F(AinTest, TA07EarlyEndOfSamplingJudgesTheSamplesTaken) {
  // Channel 0's six dropped reads, then 200 samples.
  AinRun& r = Run(Ta07(5), chk::kFlagMddTest | chk::kFlagStatistics,
                  {bench::Fault{"orb_read_channel_ulong", 0xA0E0, 1, 6 + 200, 0, 4, 1}});
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.CountPrefix("200 samples got "), 1) << r.All();
  EXPECT_EQ(r.CountPrefix("3000 samples got "), 1 + 3) << "the adapter's self-test's and three channels'\n" << r.All();
  EXPECT_EQ(r.CountPrefix("FAILED"), 0);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
}

// An abort ends the run at the next poll, in the digital inputs' check as in a sweep.
TEST_F(AinTest, TA07Abort) {
  for (const char* at : {"testing DINs...", "checking AIN..."}) {
    SCOPED_TRACE(at);
    onText_ = [at](const std::string& t, TestParams& p) {
      if (t == at) chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
    };
    AinRun& r = Run(Ta07(4), chk::kFlagMddTest);
    ExpectAborted(r);
    EXPECT_EQ(r.CountPrefix("AIN statistics"), 0);
  }
}

// ---- T-A06 ----------------------------------------------------------------------------
// A section's verdict: its last text before the next rule (prompts come in between).
std::string SectionVerdict(const AinRun& r, const std::string& heading) {
  auto at = std::find(r.texts.begin(), r.texts.end(), heading);
  if (at == r.texts.end()) return "";
  auto end = std::find_if(at, r.texts.end(), [](const std::string& t) { return t.rfind("----", 0) == 0; });
  return end == at + 1 ? "" : *(end - 1);
}

// Runs with the shipped ta06.tst; the last prompt is confirmed unless a test says otherwise.

std::string Ta06(int variant, const std::string& more = "") {
  return R"("kind": "T-A06", "variant": )" + std::to_string(variant) + R"(, "version": "C2")" + more;
}

const char* const kTa06PinSections[] = {"checking GND pins...", "checking 5V pins...", "checking DIN pins..."};

// A sound module of each variant passes its pin checks, its own checks and the statistics
// (the slow form waiting 125 ms a sample: 25 minutes on the virtual clock).
struct Ta06VariantCase {
  int variant;
  const char* name;
  std::vector<const char*> ownChecks;
  bool slow;
};
const Ta06VariantCase kTa06Variants[] = {
    {0, "S", {}, true},
    {3, "2R", {"checking 12V pins...", "frequency dependency...", "checking AIN..."}, false},
    {5, "C", {"frequency dependency...", "checking AIN..."}, false},
    {6, "V", {"checking AIN..."}, false},
    {8, "R", {"checking AIN..."}, false},
    {9, "4", {"checking AIN..."}, false},
};

class Ta06VariantTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(Ta06VariantTest, SoundModulePasses) {
  const Ta06VariantCase& c = kTa06Variants[GetParam()];
  const DWORD start = GetTickCount();
  AinRun& r = Run(Ta06(c.variant));
  const DWORD took = GetTickCount() - start;
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.Count(std::string("Module T-A06/") + c.name + ":\n"), 1) << r.All();
  const std::string all = r.All();
  EXPECT_LT(all.find("T-A06 MDD: version "), all.find("T-X01 MDD: version ")) << all;
  for (const char* section : kTa06PinSections) EXPECT_EQ(VerdictOf(r, section), "OK\n") << section << "\n" << all;
  for (const char* section : c.ownChecks) EXPECT_EQ(VerdictOf(r, section), "OK\n") << section << "\n" << all;
  for (const char* other : {"checking 12V pins...", "frequency dependency...", "checking AIN..."})
    EXPECT_EQ(r.Count(other), std::count(c.ownChecks.begin(), c.ownChecks.end(), std::string(other))) << other;
  EXPECT_EQ(VerdictOf(r, "AIN statistics..."), "OK\n") << all;
  EXPECT_EQ(r.Count("##cEntfernen Sie alle Widerst\xE4nde und trennen Sie die Verbindung zum Fluke 725 Kalibrator."), 1);
  EXPECT_EQ(r.CountPrefix("##pc("), 0);
  EXPECT_EQ(r.CountPrefix("FAILED"), 0) << all;
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(r.Count("##wcg"), 1);
  EXPECT_EQ(r.openAtDone, 0u);
  EXPECT_EQ(took >= 4 * 3000 * 125, c.slow) << took;
}

INSTANTIATE_TEST_SUITE_P(Variants, Ta06VariantTest, ::testing::Range<size_t>(0, std::size(kTa06Variants)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string("Variant") + std::to_string(kTa06Variants[info.param].variant);
                         });

// Each fault of the module is found by its check, with its lines, and nothing else fails.
struct Ta06FaultCase {
  const char* name;
  std::string module;
  std::vector<std::pair<std::string, int>> lines;  // prefixes and how often each is found
  std::string adapter = "";
};
const Ta06FaultCase kTa06Faults[] = {
    // DAC1 on a ground joined to the bus drives the bus ground in the pair measurements too.
    {"GroundOnTheBus", Ta06(5, R"(, "pins": {"leaks": [{"a": "A16", "ohms": 1}]})"),
     {{"GND pin A16 seems to be connected to Tarbus\n", 1}, {"GND pin A16 seems to be connected to A", 3},
      {"GND pin ", 4}, {"test completed, 4 errors found\n", 1}}},
    {"GroundsJoined", Ta06(5, R"(, "pins": {"leaks": [{"a": "A6", "b": "A26", "ohms": 1}]})"),
     {{"GND pin A6 seems to be connected to A26\n", 1}, {"GND pin A26 seems to be connected to A6\n", 1},
      {"GND pin ", 2}, {"test completed, 2 errors found\n", 1}}},
    {"SupplyLow", Ta06(5, R"(, "pins": {"supplyVolts": {"1": 4.95}})"),
     {{"5V pin of channel 1 out of tolerance (4.950V)\n", 1}, {"5V pin ", 1}, {"test completed, 1 errors found\n", 1}}},
    {"DinLate", Ta06(5, R"(, "pins": {"lineOnVolts": {"2": 3.5}})"),
     {{"DIN pin of channel 2 did switch on after 3.000V (3.500V)\n", 1}, {"DIN pin ", 1},
      {"test completed, 1 errors found\n", 1}}},
    {"DinNeverOn", Ta06(5, R"(, "pins": {"lineOnVolts": {"0": 6}})"),
     {{"DIN pin of channel 0 did not switch on until (5.010V)\n", 1}, {"DIN pin ", 1},
      {"test completed, 1 errors found\n", 1}}},
    {"DinLowOff", Ta06(5, R"(, "pins": {"lineOffVolts": {"3": 0.5}})"),
     {{"DIN pin of channel 3 did switch off under 1.000V (0.500V)\n", 1}, {"DIN pin ", 1},
      {"test completed, 1 errors found\n", 1}}},
    {"FilterDrift", Ta06(5, R"(, "pins": {"filterDrift": {"0": 2000}})"),
     {{"AIN 0 out of tolerance (drift=", 1}, {"AIN ", 2}, {"test completed, 1 errors found\n", 1}}},
    {"ChannelWithoutNoise", Ta06(5, R"(, "pins": {"noisyChannels": {"2": 0}})"),
     {{"ch 2 out of tolerance\n", 1}, {"ch ", 1}, {"test completed, 1 errors found\n", 1}}},
    // A DAC 200 mV off (the self-test's window is wide) is trimmed 2000 steps, 100 mV, and
    // fails the millivolt check at once.
    {"DacNotTrimmed", Ta06(6),
     {{"DAC1 could not be trimmed to 2.5V (2.", 1}, {"DAC", 1}, {"AIN ", 1}, {"##pc", 0},
      {"test completed, 1 errors found\n", 1}},
     R"(, "adapter": {"dacOffset": [0.2, 0]})"},
};

class Ta06FaultTest : public AinTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(Ta06FaultTest, FaultGivesItsLines) {
  const Ta06FaultCase& c = kTa06Faults[GetParam()];
  AinRun& r = Run(c.module, 0, {}, c.adapter);
  ExpectFailedWith21(r);
  EXPECT_EQ(r.openAtDone, 0u);
  for (const auto& [line, count] : c.lines) EXPECT_EQ(r.CountPrefix(line), count) << line << "\n" << r.All();
}

INSTANTIATE_TEST_SUITE_P(Faults, Ta06FaultTest, ::testing::Range<size_t>(0, std::size(kTa06Faults)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kTa06Faults[info.param].name); });

// A 2 % gain error of a +-10 V input fails the points beyond the window of 1 % + 50 mV
// (about 5 V) only, and the sweep goes on to its end; a drift of 2000 codes is what the
// check prints.
TEST_F(AinTest, TA06InputFaults) {
  AinRun& gain = Run(Ta06(5, R"(, "pins": {"channelGain": {"0": 0.02}})"));
  ExpectFailedWith21(gain);
  const int failing = gain.CountPrefix("AIN 0 out of tolerance (Vtest=");
  EXPECT_GE(failing, 44) << gain.All();
  EXPECT_LE(failing, 52);
  EXPECT_EQ(SweepFailures(gain), failing);
  EXPECT_EQ(gain.CountPrefix("AIN 0 out of tolerance (Vtest=-10.0"), 1) << gain.All();
  EXPECT_EQ(gain.CountPrefix("AIN 0 out of tolerance (Vtest=10.0"), 1) << gain.All();
  for (const std::string& t : gain.texts)
    if (t.rfind("AIN 0 out of tolerance (Vtest=", 0) == 0) {
      EXPECT_GT(std::fabs(std::stod(t.substr(30))), 5.0) << t;
    }

  AinRun& drift = Run(Ta06(5, R"(, "pins": {"filterDrift": {"0": 2000}})"));
  for (const std::string& t : drift.texts)
    if (t.rfind("AIN 0 out of tolerance (drift=", 0) == 0) {
      EXPECT_NEAR(std::stoi(t.substr(30)), 2000, 200) << t;
    }

  // The T-A06/R sweeps channels 0 and 1 over +-5 mV in 11 points of 1 mV, channel 3 over
  // +-50 mV in 21 points of 5 mV, each within ten steps: reading 75 % too much fails the
  // points beyond 1.3 mV (8) and 6.7 mV (18).
  AinRun& ranges = Run(Ta06(8, R"(, "pins": {"channelGain": {"0": 0.75, "3": 0.75}})"));
  ExpectFailedWith21(ranges);
  EXPECT_EQ(ranges.CountPrefix("AIN 0 out of tolerance (Vtest="), 8) << ranges.All();
  EXPECT_EQ(ranges.CountPrefix("AIN 3 out of tolerance (Vtest="), 18) << ranges.All();
  EXPECT_EQ(SweepFailures(ranges), 26);
}

// The station's modules pass with the shipped files, answered as the station's commands
// answer them: the /C with its last prompt confirmed, the /I and the /T with their answers
// files (the calibrator on COM3), which calibrate their uncalibrated inputs; the /I run
// again, its current loops wired, finds its channels calibrated.
TEST_F(AinTest, TA06StationPassesWithItsAnswersFiles) {
  const std::string station = krt::testing::ReadHostFile(BuildDir() + "/bench/stations/t-a06.json");
  auto file = [](const char* name) { return krt::testing::ReadHostFile(BuildDir() + "/bench/stations/" + name); };
  struct Case {
    WORD slot;
    std::string answers;
    const char* module;
    std::vector<const char*> calibrated;
  } cases[] = {
      {6, "c\n", "Module T-A06/C:\n", {}},
      {4, file("t-a06-i.answers"), "Module T-A06/I:\n", {"##pc(1)", "##pc(3)"}},
      {5, file("t-a06-t.answers"), "Module T-A06/T:\n", {"##pc(0)"}},
      {4, "!wire A4 A6\n!wire A14 A16\n!wire A24 A26\n!wire A34 A36\n\n!clear\nc\n", "Module T-A06/I:\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    AinRun& r = RunOn(station, 0, {}, c.slot, c.answers);
    EXPECT_EQ(r.outcome.exitCode, 0) << r.shown;
    EXPECT_EQ(r.outcome.verdict, testhost::Verdict::Pass);
    EXPECT_EQ(r.Count(c.module), 1) << r.shown;
    EXPECT_EQ(SectionVerdict(r, "checking AIN..."), "OK\n") << r.shown;
    EXPECT_EQ(r.CountPrefix("##pc("), static_cast<int>(c.calibrated.size())) << r.shown;
    for (const char* line : c.calibrated) EXPECT_EQ(r.Count(line), 1) << line;
    EXPECT_EQ(r.CountPrefix("Error in fluke725_") + r.CountPrefix("##oError in fluke725_"), 0) << r.shown;
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_EQ(r.openAtDone, 0u);
  }
}

// An uncalibrated input is calibrated on demand once ("##pc"), its calibration kept by the
// module; the other channels are swept at once.
TEST_F(AinTest, TA06CalibratesOnDemand) {
  for (int variant : {5, 9}) {
    SCOPED_TRACE(variant);
    const std::string json = Station(Ta06(variant, R"(, "uncalibratedRanges": {"1": [0]})"));
    AinRun& first = RunOn(json);
    EXPECT_EQ(first.params.result, 0u) << first.All();
    EXPECT_EQ(first.Count("##pc(1)"), 1) << first.All();
    EXPECT_EQ(first.CountPrefix("##pc("), 1);
    AinRun& second = RunOn(json);
    EXPECT_EQ(second.params.result, 0u) << second.All();
    EXPECT_EQ(second.CountPrefix("##pc("), 0) << "the calibration stays with the module";
  }
}

// The set-up's ends: no tolerance file (no driver loaded); a file without limits reads them
// 0 and the run ends, failing; the module's driver not loading.
TEST_F(AinTest, TA06SetUp) {
  std::filesystem::rename(tst_ / "ta06.tst", tst_ / "kept.tst");
  AinRun& missing = Run(Ta06(5));
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_EQ(missing.CountPrefix("T-X01 MDD") + missing.CountPrefix("T-A06 MDD"), 0);

  WriteHostFile((tst_ / "ta06.tst").string(), "Leak = 1\n");
  AinRun& zero = Run(Ta06(5));
  ExpectFailedWith21(zero);
  EXPECT_EQ(zero.CountPrefix("DIN pin of channel "), 4) << zero.All();
  EXPECT_EQ(zero.CountPrefix("AIN statistics..."), 1);
  std::filesystem::rename(tst_ / "kept.tst", tst_ / "ta06.tst");

  AinRun& noDriver = Run(Ta06(5), 0, {bench::Fault{"orb_load_mdd", 0xA0E0, 1, 0, 0, 4, 1}});
  EXPECT_EQ(noDriver.params.result, 3u) << noDriver.All();
  EXPECT_EQ(noDriver.CountPrefix("orb_load_mdd(... 4,1,0,0x8015,NULL ...): "), 1) << noDriver.All();
}

// A cancelled last prompt aborts the run at the statistics' first poll; an abort asked for
// in a sweep ends the run there.
TEST_F(AinTest, TA06Abort) {
  confirm_ = 0;
  AinRun& cancelled = Run(Ta06(0));
  ExpectAborted(cancelled);
  EXPECT_EQ(cancelled.Count("AIN statistics..."), 1);
  EXPECT_EQ(cancelled.CountPrefix("ch "), 0);
  confirm_ = 1;

  onText_ = [](const std::string& t, TestParams& p) {
    if (t == "checking AIN...") chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
  };
  AinRun& r = Run(Ta06(5));
  ExpectAborted(r);
  EXPECT_EQ(r.CountPrefix("AIN statistics"), 0);
  onText_ = nullptr;
}

// ---- T-A06/I and T-A06/T: the process calibrator on COM3 -------------------------------

// The station of Station() with the calibrator on COM3 (`calibrator`: its block).
std::string CalibratorStation(const std::string& module, const std::string& calibrator = R"({"com": 3})") {
  return R"({"calibrator": )" + calibrator + ", " + Station(module).substr(1);
}

// The operator at the adapter 0:4:0: does what the "##o", "##i" and "##c" lines ask
// (wires, the resistors of the number entered, the PT100 and the calibrator's pairs) and
// clears the wiring at the last prompt.
void Wire(const std::function<void(std::vector<bench::PinLoad>&)>& change) {
  std::string error;
  ASSERT_TRUE(bench::ChangeWiring(0, 4, 0, change, &error)) << error;
}
void Calibrator(bench::CalibratorPair pair, int a, int b) {
  std::string error;
  ASSERT_TRUE(bench::PlaceCalibrator(0, 4, 0, pair, a, b, &error)) << error;
}
void Between(std::vector<bench::PinLoad>& w, int a, int b, double ohms) {
  std::erase_if(w, [&](const bench::PinLoad& l) { return l.a == "A" + std::to_string(a) && l.b == "A" + std::to_string(b); });
  w.push_back({"A" + std::to_string(a), "A" + std::to_string(b), ohms, {}, {}});
}
void Operator(const std::string& t, TestParams&) {
  int a = 0, b = 0, c = 0, d = 0;
  if (t.rfind("##oConnect A4-A6", 0) == 0) {
    Wire([](std::vector<bench::PinLoad>& w) {
      for (int ch = 0; ch < 4; ++ch) Between(w, 10 * ch + 4, 10 * ch + 6, 0);
    });
  } else if (std::sscanf(t.c_str(), "##oConnect mA+ (Fluke) to A%d and mA- (Fluke) to A%d", &a, &b) == 2) {
    Calibrator(bench::CalibratorPair::kMilliamps, a, b);
  } else if (std::sscanf(t.c_str(), "##iSchliessen sie einen Widerstand (ca. %d Ohm) an A%d gegen A%d", &c, &a, &b) == 3) {
    Wire([&](std::vector<bench::PinLoad>& w) { Between(w, a, b, c); });
  } else if (std::sscanf(t.c_str(), "##cVerbinden Sie Buchse V (Fluke 725) mit A%d und Buchse COM (Fluke 725) mit A%d. "
                                    "Schliessen Sie einen PT100 zwischen A%d und A%d",
                         &a, &b, &c, &d) == 4) {
    Wire([&](std::vector<bench::PinLoad>& w) { Between(w, c, d, bench::Pt100Ohms(bench::RoomCelsius())); });
    Calibrator(bench::CalibratorPair::kVolts, a, b);
  } else if (t.rfind("##cEntfernen Sie alle", 0) == 0) {
    Wire([](std::vector<bench::PinLoad>& w) { w.clear(); });
    int removed = 0;
    std::string error;
    ASSERT_TRUE(bench::UnplaceCalibrator(0, 4, 0, 0, 0, &removed, &error)) << error;
  }
}
int ResistorOhms(const std::string& t) {
  int ohms = 0;
  return std::sscanf(t.c_str(), "##iSchliessen sie einen Widerstand (ca. %d", &ohms) == 1 ? ohms : 0;
}

// The channels' "AIN <c> out of tolerance" lines.
int OutOfTolerance(const AinRun& r) {
  return static_cast<int>(std::count_if(r.texts.begin(), r.texts.end(), [](const std::string& t) {
    return t.size() > 6 && t.rfind("AIN ", 0) == 0 && t.find(" out of tolerance (") == 5;
  }));
}

class Ta06CalibratorTest : public AinTest {
 protected:
  void SetUp() override {
    AinTest::SetUp();
    onText_ = &Operator;
    enter_ = &ResistorOhms;
  }
};

// Uncalibrated current and thermocouple inputs are calibrated with the calibrator on demand
// and then pass their sweeps; the calibration stays with the module for the next run.
TEST_F(Ta06CalibratorTest, CalibratedOnDemandAndSwept) {
  const std::string all = R"(, "uncalibratedRanges": {"0": [0], "1": [0], "2": [0], "3": [0]})";
  for (int variant : {4, 1}) {
    SCOPED_TRACE(variant);
    const std::string json = CalibratorStation(Ta06(variant, variant == 1 ? all.substr(0, all.size() - 1) + R"(, "4": [0], "5": [0], "6": [0], "7": [0]})" : all));
    AinRun& first = RunOn(json);
    EXPECT_EQ(first.returned, 0) << first.All();
    EXPECT_EQ(first.params.result, 0u) << first.All();
    EXPECT_EQ(SectionVerdict(first, "checking AIN..."), "OK\n") << first.All();
    EXPECT_EQ(first.CountPrefix("##pc("), 4) << first.All();
    EXPECT_EQ(OutOfTolerance(first), 0);
    EXPECT_EQ(first.CountPrefix("Error in fluke725_"), 0) << first.All();
    EXPECT_EQ(first.Count("test completed, no errors found\n"), 1);
    EXPECT_EQ(first.openAtDone, 0u);
    AinRun& second = RunOn(json);
    EXPECT_EQ(second.params.result, 0u) << second.All();
    EXPECT_EQ(second.CountPrefix("##pc("), 0) << second.All();
    EXPECT_EQ(second.CountPrefix("##i"), 0);
  }
}

// The thermocouple sweep measures 13 points a channel, 10 to 1210 degrees a hundred apart:
// inputs that read 50 % too much fail each of them.
TEST_F(Ta06CalibratorTest, ThermocoupleSweepMeasuresThirteenPointsAChannel) {
  AinRun& r = RunOn(CalibratorStation(Ta06(1, R"(, "pins": {"channelGain": {"0": 0.5, "1": 0.5, "2": 0.5, "3": 0.5}})")));
  ExpectFailedWith21(r);
  EXPECT_EQ(OutOfTolerance(r), 52) << r.All();
  for (int c = 0; c < 4; ++c)
    for (int point = 0; point < 13; ++point) {
      const std::string line = "AIN " + std::to_string(c) + " out of tolerance (Ttest=" + std::to_string(10 + 100 * point) + ".000|";
      EXPECT_EQ(r.CountPrefix(line), 1) << line << "\n" << r.All();
    }
}

// What goes wrong with the calibrator or the module: its lines, and the run's result.
struct Ta06CalibratorFault {
  const char* name;
  std::string bench;
  std::vector<std::pair<std::string, int>> lines;  // prefixes and how often each is found
  int outOfTolerance;
  DWORD result;
};
const Ta06CalibratorFault kTa06CalibratorFaults[] = {
    // A broken shunt carries nothing: the sweep ends where the DACs pass 10 V, one error.
    {"OpenCurrentInput", CalibratorStation(Ta06(4, R"(, "pins": {"openCurrentInputs": [2]})")),
     {{"AIN 2 out of tolerance (Itest=", 1}, {"test completed, 1 errors found\n", 1}}, 1, 21},
    // No calibrator on the port: the calibration on demand says so at each call.
    {"NoCalibrator", Station(Ta06(4, R"(, "uncalibratedRanges": {"1": [0]})")),
     {{"##pc(1)", 1},
      {"Error in fluke725_init: 1\n", 1},
      {"Error in fluke725_read_lower: 4\n", 2},
      {"orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): ", 1}},
     0, 21},
    // A calibrator whose display does not read what it sources ends the sweep: the test
    // equipment failed.
    {"ReadBackOff", CalibratorStation(Ta06(1), R"({"com": 3, "readBackOffset": 100})"),
     {{"##oError in fluke725_read_lower: 0\n", 1}, {"##wcr", 1}}, 0, 6},
    {"SilentCalibrator", CalibratorStation(Ta06(1), R"({"com": 3, "silent": true})"),
     {{"Error in fluke725_init: 2\n", 1}, {"##oError in fluke725_read_lower: ", 1}}, 0, 6},
};

class Ta06CalibratorFaultTest : public Ta06CalibratorTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(Ta06CalibratorFaultTest, FaultGivesItsLines) {
  const Ta06CalibratorFault& c = kTa06CalibratorFaults[GetParam()];
  AinRun& r = RunOn(c.bench);
  EXPECT_EQ(r.params.result, c.result) << r.All();
  EXPECT_EQ(r.openAtDone, 0u) << r.All();
  EXPECT_EQ(OutOfTolerance(r), c.outOfTolerance) << r.All();
  for (const auto& [line, count] : c.lines) EXPECT_EQ(r.CountPrefix(line), count) << line << "\n" << r.All();
}

INSTANTIATE_TEST_SUITE_P(Faults, Ta06CalibratorFaultTest, ::testing::Range<size_t>(0, std::size(kTa06CalibratorFaults)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(kTa06CalibratorFaults[info.param].name);
                         });

// An entered 0 for the 250 ohm resistor sends no second reference: the PT100 channel keeps
// one of its two calibrations, and the thermocouple channel does not open calibrated (one
// error, nothing swept); the next run asks again.
TEST_F(Ta06CalibratorTest, OnePt100ReferenceLeavesTheInputUncalibrated) {
  enter_ = [](const std::string& t) { return ResistorOhms(t) == 250 ? 0 : ResistorOhms(t); };
  const std::string json = CalibratorStation(Ta06(1, R"(, "uncalibratedRanges": {"2": [0], "6": [0]})"));
  AinRun& r = RunOn(json);
  ExpectFailedWith21(r);
  EXPECT_EQ(r.Count("##pc(2)"), 1) << r.All();
  EXPECT_EQ(r.CountPrefix("##oorb_open_channel(hCHad): "), 1) << r.All();
  EXPECT_EQ(r.CountPrefix("##iSchliessen sie einen Widerstand (ca. 250 Ohm) an A23 gegen A26"), 1);
  EXPECT_EQ(r.CountPrefix("orb_channel_control("), 0) << r.All();
  EXPECT_EQ(r.CountPrefix("##cVerbinden Sie Buchse V (Fluke 725) mit A24"), 1) << "calibrated, not swept";
  EXPECT_EQ(r.CountPrefix("##cVerbinden Sie Buchse V (Fluke 725) mit A34"), 1);
  EXPECT_EQ(OutOfTolerance(r), 0);
  EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1);
  enter_ = &ResistorOhms;
  AinRun& again = RunOn(json);
  EXPECT_EQ(again.Count("##pc(2)"), 1) << again.All();
  EXPECT_EQ(again.params.result, 0u) << again.All();
}

// An abort asked for in the thermocouple sweep ends the run there, the calibrator closed.
TEST_F(Ta06CalibratorTest, AbortInTheThermocoupleSweep) {
  onText_ = [](const std::string& t, TestParams& p) {
    Operator(t, p);
    if (t.rfind("##cVerbinden Sie Buchse V", 0) == 0) chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
  };
  AinRun& r = RunOn(CalibratorStation(Ta06(1)));
  EXPECT_EQ(r.Count("##oTest aborted on user request!\n"), 1) << r.All();
  EXPECT_EQ(r.Count("##wcr"), 1);
  EXPECT_EQ(r.params.result, 1u) << r.All();
  EXPECT_EQ(r.CountPrefix("test completed"), 0);
  EXPECT_EQ(r.CountPrefix("AIN statistics"), 0);
  EXPECT_EQ(r.openAtDone, 0u);
}

}  // namespace
