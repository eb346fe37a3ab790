// chk_aout's T-O05 procedures, driven as the test host drives them: one parameter block, the
// callbacks answering as the operator does, the installed station t-o05.json (or a bench
// built from it with a fault), the installed to05.tst as the run's tolerance file and the
// virtual clock.
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "chk/testing/plugin_run.h"

namespace {

using chktest::PluginRun;
using chktest::WithModule;

const char* const kSections[] = {
    "testing connection of GND pins (at 5V)...", "testing UNIOUT/BIPOUT channels (current)...",
    "testing UNIOUT/BIPOUT channels (voltage)...", "testing IOUT channels...", "testing reference inputs...",
    "testing LED...",
};

// The operator at the station: sees the LED blink; starts the endurance run when `endurance`.
void Operator(const std::string& text, bool endurance) {
  if (text == "##yDid the LED blink?") chktest::CurrentRun()->answers.push_front(1);
  if (text == "##yStart endurance test?") chktest::CurrentRun()->answers.push_front(endurance ? 1 : 0);
}

class AoutTest : public chktest::PluginTest {
 protected:
  AoutTest() : PluginTest({"to05.tst"}) {}

  // The installation's station, the T-O05 at `slot` given `members` (its "pins" block,
  // another variant or version).
  static std::string Station(WORD slot = 4, const std::string& members = "") {
    const std::string json = StationFile("t-o05.json");
    return members.empty() ? json : WithModule(json, slot, members);
  }

  // A run of the T-O05 above the adapter at `slot`:0; `onText` sees each text (after the
  // operator, who starts the endurance run only when `endurance`).
  PluginRun& RunAout(const std::string& json, WORD slot = 4,
                     std::function<void(const std::string&, TestParams&)> onText = {}, bool endurance = false) {
    PluginRun& r = Run("chk_aout", json, slot, [&](PluginRun& run) {
      run.defaultAnswer = 0;
      run.onText = [onText, endurance](const std::string& text, TestParams& p) {
        Operator(text, endurance);
        if (onText) onText(text, p);
      };
    });
    closed_ = bench::Bench::Current()->OpenChannels(0, slot, 0).empty() &&
              bench::Bench::Current()->OpenChannels(0, slot, 1).empty();
    return r;
  }

  bool closed_ = false;  // every channel of the last run closed when it returned
};

// The station's iT-O02/Ui passes every section in order; its output 1, uncalibrated in
// range 101, is calibrated on the way ("##pc" once) and a second run finds it calibrated.
TEST_F(AoutTest, VoltageStationPassesEverySection) {
  PluginRun& r = RunAout(Station());
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.params.moduleType, 50);
  EXPECT_EQ(r.params.variant, 0);
  chktest::ExpectSectionsPass(r, {kSections[0], kSections[1], kSections[2], kSections[3], kSections[4], kSections[5]});
  EXPECT_EQ(r.Count("FAILED\n"), 0);
  EXPECT_EQ(r.CountPrefix("T-O05 MDD: version "), 1);
  EXPECT_EQ(r.Count("Module iT-O02/Ui:\n"), 1);
  EXPECT_EQ(r.Count("##pc"), 1);
  EXPECT_EQ(r.Count("##oPlease watch LED"), 1);
  EXPECT_EQ(r.Count("##yStart endurance test?"), 1);
  EXPECT_EQ(r.CountPrefix("endurance test"), 0);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(r.Count("##wcg"), 1);
  EXPECT_TRUE(closed_);

  PluginRun& again = RunAout(Station());
  EXPECT_EQ(again.params.result, 0u) << again.All();
  EXPECT_EQ(again.Count("##pc"), 0);
}

// The station's iT-O02/F: ground pins and the drive of its buffered outputs, refilled by
// the driver's calls (no "T2"), the board's LED toggled on the way.
TEST_F(AoutTest, BufferedStationPasses) {
  PluginRun& r = RunAout(Station(5), 5);
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.params.variant, 4);
  chktest::ExpectSectionsPass(r, {kSections[0], kSections[1]});
  EXPECT_EQ(r.Count("Module iT-O02/F:\n"), 1);
  EXPECT_EQ(r.Count("T2"), 0) << r.All();
  EXPECT_EQ(r.CountPrefix("testing UNIOUT/BIPOUT channels (voltage)"), 0);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_TRUE(closed_);
}

// Each fault of the module is found by its section: result 21 with its text.
struct FaultCase {
  const char* name;
  std::string pins;  // the module's "pins" block
  std::vector<std::pair<std::string, int>> texts;  // prefix of a failure line, how often it comes
};
const FaultCase kFaultCases[] = {
    {"OpenGroundPin", R"({"openGround": ["A13"]})", {{"A13 does not seem to have connection to GND\n", 1}}},
    {"DeadOutput", R"({"deadOutputs": [2]})", {{"ch 2 @ range -10.0..10.0V did not deliver 10.0mA\n", 1}}},
    {"GainError",
     R"({"channelGain": {"3": 0.05}})",
     {{"voltage at ch 3 (@ range -10.0..10.0V) is out of tolerance (Utest=", 1},
      {"current at ch 3 (@ range 0..20mA) is out of tolerance", 1}}},
    {"ReferenceIgnored", R"({"referenceIgnored": [1]})", {{"voltage at ch 1 is out of tolerance (Uref=", 1}}},
    {"WrongLedReadback", R"({"ledReadback": 1})", {{"reading back LED status gave wrong result: 1\n", 25}}},
};

class AoutFaultTest : public AoutTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(AoutFaultTest, FaultGivesItsText) {
  const FaultCase& c = kFaultCases[GetParam()];
  PluginRun& r = RunAout(Station(4, R"("pins": )" + c.pins));
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, 21u);
  EXPECT_EQ(r.CountPrefix("test completed, "), 1);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 0);
  EXPECT_EQ(r.Count("##wcr"), 1);
  for (const auto& [text, count] : c.texts) EXPECT_EQ(r.CountPrefix(text), count) << text << "\n" << r.All();
  EXPECT_TRUE(closed_);
}

INSTANTIATE_TEST_SUITE_P(Faults, AoutFaultTest, ::testing::Range<size_t>(0, std::size(kFaultCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kFaultCases[info.param].name); });

// A wrong LED read-back is the LED section's only failure; the sections before it pass.
TEST_F(AoutTest, OnlyTheFaultsSectionFails) {
  PluginRun& r = RunAout(Station(4, R"("pins": {"ledReadback": 1})"));
  chktest::ExpectSectionsPass(r, {kSections[0], kSections[1], kSections[2], kSections[3], kSections[4]});
  EXPECT_EQ(r.Verdict("testing LED..."), "FAILED\n") << r.All();
  EXPECT_EQ(r.Count("test completed, 25 errors found\n"), 1) << r.All();
}

// The version letter: from 'C' on A17, A27 and A37 are no ground pins and are not
// measured (open ones fail a 'B'); the LED is tested from 'E' on.
TEST_F(AoutTest, VersionLetterDecidesGroundPinsAndLed) {
  const std::string open = R"("pins": {"openGround": ["A17", "A27", "A37"]})";
  PluginRun& b = RunAout(Station(4, R"("variant": 0, "version": "B2", )" + open));
  EXPECT_EQ(b.params.result, 21u) << b.All();
  for (const char* pin : {"A17", "A27", "A37"})
    EXPECT_EQ(b.Count(std::string(pin) + " does not seem to have connection to GND\n"), 1) << pin << b.All();
  EXPECT_EQ(b.Count("testing LED..."), 0);

  PluginRun& c = RunAout(Station(4, R"("variant": 0, "version": "C2", )" + open));
  EXPECT_EQ(c.params.result, 0u) << c.All();
  EXPECT_EQ(c.CountPrefix("testing LED"), 0);
  EXPECT_EQ(c.Count("##oPlease watch LED"), 0);

  PluginRun& e = RunAout(Station());
  EXPECT_EQ(e.Count("testing LED..."), 1);
}

// The reference code each reference channel opens with, by variant and version letter:
// 165 for all from a letter, 145 + ch before (seen while each channel's failure is
// reported, with every output ignoring its reference).
TEST_F(AoutTest, ReferenceCodesByVariantAndLetter) {
  struct Case {
    const char* identity;
    std::vector<int> codes;
  } cases[] = {
      {R"("variant": 1, "version": "C2")", {145, 146, 147, 148}},
      {R"("variant": 1, "version": "D1")", {165, 165, 165, 165}},
      {R"("variant": 3, "version": "B1")", {145, 146, 147, 148}},
      {R"("variant": 0, "version": "C2")", {165, 165, 165, 165}},
      {R"("variant": 2, "version": "B3")", {145, 146, 147, 148}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    std::vector<int> codes;
    PluginRun& r = RunAout(Station(4, std::string(c.identity) + R"(, "pins": {"referenceIgnored": [0, 1, 2, 3]})"),
                     4, [&](const std::string& text, TestParams&) {
                       if (text.rfind("voltage at ch ", 0) == 0 && text.find("(Uref=") != std::string::npos)
                         for (const auto& d : bench::Bench::Current()->OpenChannels(0, 4, 1))
                           if (d.size() == 14 && d[0] == 0x03 && d[1] == 0x02 && d[6] == 3) codes.push_back(d[12] | d[13] << 8);
                     });
    EXPECT_EQ(codes, c.codes) << r.All();
  }
}

// Variants 1 and 3 have no current outputs: nothing of that section is printed; variants
// 0 and 2 test them.
TEST_F(AoutTest, CurrentOutputsOnlyOnVariantsZeroAndTwo) {
  for (int variant : {0, 1, 2, 3}) {
    SCOPED_TRACE(variant);
    PluginRun& r = RunAout(Station(4, R"("variant": )" + std::to_string(variant) + R"(, "version": "E2")"));
    EXPECT_EQ(r.params.result, 0u) << r.All();
    EXPECT_EQ(r.CountPrefix("testing IOUT channels..."), variant == 0 || variant == 2 ? 1 : 0);
  }
}

// A module that identifies with the outdated type number 60 is tested as type 50 after the
// warning.
TEST_F(AoutTest, TypeSixtyIsTestedAsFiftyAfterTheWarning) {
  PluginRun& r = RunAout(Station(4, R"("type": 60)"));
  EXPECT_EQ(r.Count("wrong type number (60 instead of 50) for this module\n"), 1) << r.All();
  EXPECT_EQ(r.Count("Module iT-O02/Ui:\n"), 1);
  EXPECT_EQ(r.params.result, 0u) << r.All();
}

// The tolerance file: missing, or with a "Tolerance" that would never let a sweep end
// (0, negative), ends the run before any driver is loaded.
TEST_F(AoutTest, TolerancesThatCannotEndASweepStopTheRunFirst) {
  std::filesystem::remove(tst_ / "to05.tst");
  PluginRun& missing = RunAout(Station());
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_EQ(missing.CountPrefix("T-X01 MDD"), 0);
  for (const char* tolerance : {"0", "-1"}) {
    SCOPED_TRACE(tolerance);
    krt::testing::WriteHostFile((tst_ / "to05.tst").string(),
                                std::string("Leak = 1\nTolerance = ") + tolerance +
                                    "\nTestCurrent = 10\nMinTestVoltage = 4000000\nMaxTestVoltage = 9000000\n");
    PluginRun& r = RunAout(Station());
    EXPECT_EQ(r.Count("Tolerance in to05.tst must be above 0! Test aborted!\n"), 1) << r.All();
    EXPECT_EQ(r.params.result, 1u);
    EXPECT_EQ(r.CountPrefix("T-X01 MDD"), 0);
    EXPECT_EQ(r.CountPrefix("T-O05 MDD"), 0);
  }
  // The buffered variants do not read the key.
  PluginRun& f = RunAout(Station(5), 5);
  EXPECT_EQ(f.params.result, 0u) << f.All();
}

// An abort during the reference inputs ends the run there (status 2, result 1), every
// channel closed; the host's STOP during the endurance run ends only the run, and the
// procedure finishes with its verdict.
TEST_F(AoutTest, AbortInTheReferenceSectionAndStopInTheEnduranceRun) {
  INT32 statusAtAbortText = 0;
  PluginRun& aborted = RunAout(Station(), 4, [&](const std::string& text, TestParams& p) {
    if (text == "testing reference inputs...") chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
    if (text == "Test aborted on user request!\n") statusAtAbortText = chk::ReadTestStatus(&p);
  });
  EXPECT_EQ(aborted.Count("Test aborted on user request!\n"), 1) << aborted.All();
  EXPECT_EQ(statusAtAbortText, chk::kStatusAborted);
  EXPECT_EQ(aborted.params.result, 1u);
  EXPECT_EQ(aborted.Count("testing LED..."), 0);
  EXPECT_TRUE(closed_);

  PluginRun& stopped = RunAout(
      Station(), 4,
      [&](const std::string& text, TestParams& p) {
        if (text == "+") chk::WriteTestStatus(&p, chk::kStatusAbortRequested);  // STOP after 500 steps
      },
      true);
  EXPECT_EQ(stopped.Count("endurance test of outputs (press 'STOP' to end)..."), 1) << stopped.All();
  EXPECT_EQ(stopped.Count("+"), 1);
  EXPECT_EQ(stopped.Count("Did 501 output tests\n"), 1) << stopped.All();
  EXPECT_EQ(stopped.Count("Test aborted on user request!\n"), 0);
  EXPECT_EQ(stopped.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(stopped.params.result, 0u);
  EXPECT_EQ(stopped.returned, 0);
  EXPECT_EQ(stopped.params.status, chk::kStatusPassed);
  EXPECT_TRUE(closed_);
}

// A buffered output whose driver never calls back: each of its ramp steps waits its
// second, prints "T2" and refills the output itself, and its currents are judged all the
// same (they reach the target within the voltage limits, or the run would fail).
TEST_F(AoutTest, SilentBuffersAreRefilledByTheProcedure) {
  PluginRun& r = RunAout(Station(5, R"("pins": {"silentBuffers": [0]})"), 5);
  EXPECT_EQ(r.params.result, 0u) << r.All();
  chktest::ExpectSectionsPass(r, {kSections[0], kSections[1]});
  // Output 0 in its two ranges, from 0 V in 50 mV steps to between 4 V and 9 V.
  EXPECT_GE(r.Count("T2"), 2 * 81) << r.All();
  EXPECT_LE(r.Count("T2"), 2 * 181) << r.All();
  EXPECT_TRUE(closed_);
}

}  // namespace
