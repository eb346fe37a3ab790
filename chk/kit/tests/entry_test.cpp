// The entry frame of the test plug-ins, driven in process as the test host drives it:
// one parameter block, the two callbacks, benches built for each case.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chk/contract.h"
#include "orbw32.h"
#include "testing/home.h"
#include "win32/format.h"
#include "win32/module.h"

namespace {

using krt::testing::BuildDir;

// Holds what one run sends back through the two callbacks. RecordOutput appends the formatted
// texts in order of arrival; RecordDone copies status and result out of the parameter block at the
// moment of its call, so a test can compare them with what the block holds once TestFunction has
// returned.
struct Recorder {
  std::vector<std::string> texts;
  int doneCalls = 0;
  INT32 statusAtDone = 0;
  DWORD resultAtDone = 0;
  // Borrowed from the fixture and read by RecordDone without a null check, so after `recorder_ =
  // Recorder{}` it has to be set again before the next run.
  TestParams* params = nullptr;
  std::function<int(const std::string&)> answer;  // answers commands; 0 when unset
};
// The callbacks do not use their DWORD argument to find the recorder; they go through this
// pointer, which SetUp sets and TearDown clears. A run outside that span would dereference null.
Recorder* g_recorder = nullptr;

// The text is stored before `answer` is asked, and the answer becomes the callback's return value.
// An answer function may also change the parameter block, which is how the abort tests step in at
// a chosen text.
int RecordOutput(DWORD userData, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format, ap);
  va_end(ap);
  g_recorder->texts.push_back(text);
  return g_recorder->answer ? g_recorder->answer(text) : 0;
}

// Counts its calls rather than setting a flag, so that a test can demand exactly one.
void RecordDone(DWORD) {
  ++g_recorder->doneCalls;
  g_recorder->statusAtDone = chk::ReadTestStatus(g_recorder->params);
  g_recorder->resultAtDone = g_recorder->params->result;
}

constexpr char kSeparator[] = "------------------------------------------------------------\n";

// A carrier with a CPU module at 3:0, the test adapter at 4:0 and `item` (a module's JSON
// members) at 4:1.
std::string ModuleBench(const std::string& item, const std::string& board = "\"kind\": \"ORB-240\"") {
  // `board` is pasted in after "version" and "serial", and an empty `item` leaves out position 4:1
  // altogether, comma included, so the JSON stays well formed.
  return R"({"boards": [{"board": 0, "version": "B2", "serial": 240001, )" + board + R"(, "modules": [
      {"slot": 3, "layer": 0, "kind": "ORB-P11"},
      {"slot": 4, "layer": 0, "kind": "T-X01"})" +
         (item.empty() ? "" : ",\n      {\"slot\": 4, \"layer\": 1, " + item + "}") + "]}]}";
}

// A carrier or box unit whose own chip is the item under test.
std::string ChipBench(const std::string& kind, const std::string& chip) {
  // There is no adapter and no module at 4:1 here, but the CPU module at 3:0 has to stay: UseBench
  // connects to it.
  return R"({"boards": [{"board": 0, "kind": ")" + kind + R"(", "version": "A3", "serial": 77, "chip": {)" + chip +
         R"(}, "modules": [{"slot": 3, "layer": 0, "kind": "ORB-P11"}]}]})";
}

// A test calls UseBench first, then changes single fields of params_, then calls Run and questions
// recorder_. Block and recorder belong to the fixture and outlive a run, so a second Run without
// UseBench starts from what the first one left in the block.
class EntryTest : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // Run loads plug-ins by bare name, so both folders must be on the search path before the first
    // Run.
    setenv("KRT32_LIBRARY_PATH", (BuildDir() + "/bin:" + BuildDir() + "/tests/fixtures").c_str(), 1);
    recorder_.params = &params_;
    g_recorder = &recorder_;
  }
  void TearDown() override {
    // The connection is closed while the bench it was opened on is still installed. A test that
    // never connected has a zero handle and skips this.
    if (params_.cpuHandle) orb_exit_cpu(&params_.cpuHandle);
    g_recorder = nullptr;
    bench::Bench::Install(nullptr);
  }

  // Replaces the whole parameter block, so a preset such as moduleType, flags or auxiliary must be
  // written after this call or it is lost. The recorder is left alone; a test that runs twice
  // renews it itself.
  void UseBench(const std::string& json) {
    bench::UseBenchJson(json);
    params_ = TestParams{};
    params_.board = 0;
    params_.adapterSlot = 4;
    params_.adapterLayer = 0;
    params_.output = &RecordOutput;
    params_.done = &RecordDone;
    std::snprintf(params_.testerName, sizeof params_.testerName, "%s", "Tess Ter");
    std::snprintf(params_.serialNumber, sizeof params_.serialNumber, "%s", "SN-1");
    std::snprintf(params_.productionState, sizeof params_.productionState, "%s", "Passed");
    // Success is judged by the low 16 bits of the return code. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &params_.cpuHandle) & 0xFFFF, 0u);
  }

  // Returns TestFunction's own value, or -1 when the library or its export is not found, which
  // cannot be mistaken for the 0 and 1 the tests expect.
  int Run(const std::string& plugin) {
    HMODULE module = LoadLibraryA(plugin.c_str());
    EXPECT_NE(module, nullptr) << w32::LastLoadErrorText();
    if (!module) return -1;
    auto fn = reinterpret_cast<int (*)(TestParams*)>(GetProcAddress(module, "TestFunction"));
    EXPECT_NE(fn, nullptr);
    return fn ? fn(&params_) : -1;
  }

  // Compares whole texts, line end included: "##wcr" is sent without one, the rejection lines with
  // one.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& t : recorder_.texts) n += t == text;
    return n;
  }
  // Needs the complete text, unlike HasPrefix: a text with anything added after the dots of
  // "rewriting EEPROM to T-D01..." would not count.
  bool Has(const std::string& text) const { return Count(text) > 0; }
  bool HasPrefix(const std::string& prefix) const {
    for (const auto& t : recorder_.texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Joins the texts so that a line printed in several pieces can be searched as one; it also
  // serves as the message of failed checks.
  std::string All() const {
    std::string all;
    for (const auto& t : recorder_.texts) all += t;
    return all;
  }

  // What every run that got as far as the dispatch and did not pass ends with.
  void ExpectFailedEnd(DWORD result) {
    // The red and green marks exclude each other: a failed run sends "##wcr" once and "##wcg" not
    // at all.
    EXPECT_EQ(Count("##wcr"), 1);
    EXPECT_EQ(Count("##wcg"), 0);
    EXPECT_EQ(recorder_.doneCalls, 1);
    EXPECT_EQ(recorder_.resultAtDone, result);
    EXPECT_EQ(recorder_.statusAtDone, chk::kStatusFailed);
    // Checked at the done callback and again after the return, so a result changed in between is
    // noticed.
    EXPECT_EQ(params_.result, result);
    // Guards the index size() - 2 below. Three is the least this ending can have: the mark, the
    // separator and the finish line.
    ASSERT_GE(recorder_.texts.size(), 3u);
    EXPECT_EQ(recorder_.texts[recorder_.texts.size() - 2], kSeparator);
    EXPECT_TRUE(recorder_.texts.back().starts_with("test finished on ")) << recorder_.texts.back();
  }

  TestParams params_{};
  Recorder recorder_;
};

// Every plug-in identifies its item, prints the header and answers an item whose test it
// does not hold with its own rejection text.
struct MemberCase {
  // One row: the plug-in, the version its header must show, a bench with an item it turns down,
  // and the exact text it does so with. `boardLine` tells whether a "Board: Type" line is
  // expected.
  const char* plugin;
  const char* testVersion;
  std::string bench;
  const char* rejection;
  bool lateBanner;
  bool boardLine;
};

TEST_F(EntryTest, EveryPluginIdentifiesItsItemAndRejectsWhatItDoesNotTest) {
  // Some rows are turned down for the item's type, others for its variant alone, as with chk_aout,
  // whose text names the variant.
  const MemberCase cases[] = {
      {"chk_ain", "2.C.010", ModuleBench(R"("kind": "T-A01", "variant": 10)"), "Unknown module\n", false, true},
      {"chk_dig", "2.A.006", ModuleBench(R"("kind": "T-D02", "variant": 3)"),
       "Module type not supported in this library\n", false, true},
      {"chk_relay", "1.A.005", ModuleBench(R"("kind": "T-D10", "variant": 2)"), "Module type not yet supported\n",
       false, true},
      {"chk_cnt", "2.G.003", ModuleBench(R"("kind": "T-D02", "variant": 2)"),
       "Module type not supported in this library\n", false, true},
      {"chk_opto", "2.G.004", ModuleBench(R"("type": 23, "variant": 0)"),
       "Module type not supported in this library\n", false, true},
      {"chk_anio", "1.A.007", ModuleBench(R"("kind": "T-M02", "type": 46)"), "Module type not supported in this library\n",
       false, true},
      {"chk_mixed", "1.A.002", ModuleBench(R"("kind": "T-M01", "type": 113)"),
       "Module type not supported in this library\n", false, true},
      {"chk_aout", "1.B.001", ModuleBench(R"("kind": "T-O05", "variant": 6)"),
       "Module variant not supported in this library\n", false, true},
      {"chk_cond", "1.A.008", ModuleBench(R"("kind": "T-X03", "type": 47)"), "Module type not supported in this library\n",
       false, true},
      {"chk_ser", "1.A.007", ModuleBench(R"("kind": "T-S10", "type": 89, "variant": 1)"),
       "Module type not supported in this library\n", true, true},
      {"chk_canb", "1.B.001", ModuleBench(R"("kind": "T-F04", "type": 59, "variant": 1)"),
       "Module type not supported in this library\n", true, true},
      {"chk_sync", "1.A.008", ModuleBench(R"("kind": "T-S03", "type": 85)"),
       "Module type not supported in this library\n", true, true},
      {"chk_fbus", "1.A.005", ModuleBench(R"("kind": "T-F05", "type": 92, "variant": 0)"),
       "Module type not supported in this library\n", true, true},
      {"chk_enc", "1.A.006", ModuleBench(R"("kind": "T-S07", "type": 69, "variant": 4)"),
       "Module type not supported in this library\n", false, true},
      {"chk_cpu", "1.A.008", ModuleBench(R"("kind": "ORB-P12", "type": 13)"),
       "Module type not supported in this library\n", false, true},
      {"chk_lan", "1.A.003", ModuleBench(R"("kind": "T-N02", "type": 79)"), "Module type not supported in this library\n",
       false, true},
      {"chk_brd", "2.A.004", ChipBench("ORB-242", R"("eeprom": {"words": {"7": 7}})"), "ORB-242 type not supported in this library\n",
       false, true},
      {"chk_box243", "1.A.009", ChipBench("ORB-243", R"("variant": 5)"),
       "ORB-243 variant not supported in this library\n", false, false},
      {"chk_box244", "1.A.007", ChipBench("ORB-244", R"("variant": 3)"),
       "ORB-243 variant not supported in this library\n", false, false},
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.plugin);
    recorder_ = Recorder{};
    recorder_.params = &params_;
    UseBench(c.bench);
    EXPECT_EQ(Run(c.plugin), 1);
    ASSERT_FALSE(recorder_.texts.empty());
    EXPECT_EQ(recorder_.texts[0], kSeparator);
    EXPECT_TRUE(HasPrefix(std::string("Test version: ") + c.testVersion + ", author: "));
    // An equality, not a plain check: the two box-unit rows must not print the line.
    EXPECT_EQ(HasPrefix("Board: Type "), c.boardLine);
    EXPECT_TRUE(HasPrefix("CPU: Zox version "));
    size_t started = All().find("Test started on ");
    // Without this stop, npos + 16 + 24 would wrap to 39 and the next check would read an
    // unrelated piece of the output.
    ASSERT_NE(started, std::string::npos);
    // "Test started on " has 16 characters and the time 24, so the name starts 40 characters after
    // the find; " by Tess Ter\n" is the 13 that follow.
    EXPECT_EQ(All().substr(started + 16 + 24, 13), " by Tess Ter\n") << "a 24-character time text";
    EXPECT_EQ(Count(c.rejection), 1) << All();
    ExpectFailedEnd(chk::kResultNotSupported);
    EXPECT_NE(params_.moduleType, 0) << "the entry writes the type it found";
  }
}

TEST_F(EntryTest, UnreadableIdentificationEndsEarlyWithoutVerdict) {
  // No board 7: board information fails. A late-banner member prints no banner.
  UseBench(ModuleBench(R"("kind": "T-D10")"));
  // Set after UseBench, which resets the block and connects on board 0; the CPU handle is
  // therefore valid and just the board query fails.
  params_.board = 7;
  EXPECT_EQ(Run("chk_relay"), 1);
  ASSERT_EQ(recorder_.texts.size(), 2u) << All();
  EXPECT_EQ(recorder_.texts[0], kSeparator);
  EXPECT_TRUE(recorder_.texts[1].starts_with("orb_get_board_info: ")) << recorder_.texts[1];
  EXPECT_EQ(recorder_.doneCalls, 1);
  EXPECT_EQ(params_.result, chk::kResultNotSupported);
  EXPECT_EQ(chk::ReadTestStatus(&params_), chk::kStatusFailed);

  recorder_ = Recorder{};
  recorder_.params = &params_;
  // The block still names board 7 and still holds the first run's result and status, so this run
  // is judged by its texts and its done call.
  EXPECT_EQ(Run("chk_ser"), 1);
  ASSERT_EQ(recorder_.texts.size(), 1u) << All();
  EXPECT_TRUE(recorder_.texts[0].starts_with("orb_get_board_info: "));
  EXPECT_EQ(recorder_.doneCalls, 1);
}

// An end before the dispatch: the last text is "Test aborted!" and no "##wcr" is sent, so
// ExpectFailedEnd does not fit here. The numbers in the error text are board, slot and layer.
TEST_F(EntryTest, MissingModuleIsReportedWithItsPlace) {
  UseBench(ModuleBench(""));
  EXPECT_EQ(Run("chk_dig"), 1);
  EXPECT_EQ(Count("orb_get_module_info(0,4,1 ...): No module at this position.\n"), 1) << All();
  EXPECT_EQ(recorder_.texts.back(), "Test aborted!\n");
  EXPECT_EQ(Count("##wcr"), 0);
  EXPECT_EQ(recorder_.doneCalls, 1);
  EXPECT_EQ(recorder_.statusAtDone, chk::kStatusFailed);
  EXPECT_EQ(params_.result, chk::kResultNotSupported);
}

TEST_F(EntryTest, BoardVersionNumberShowsAsLetter) {
  // The "version" key now stands twice in the JSON, "B2" and then 1. The expected B/0 relies on
  // the later one counting, as "B2" would show as B/2.
  UseBench(ModuleBench(R"("kind": "T-D10")", R"("kind": "ORB-240", "version": 1)"));
  Run("chk_relay");
  EXPECT_TRUE(Has("Board: Type f0h, Version B/0, Ser.no.: 240001\n")) << All();
}

TEST_F(EntryTest, MddTestBanner) {
  UseBench(ModuleBench(R"("kind": "T-D10")"));
  params_.flags = chk::kFlagMddTest;
  Run("chk_relay");
  EXPECT_EQ(recorder_.texts[0], "==========================MDD-TEST==========================\n");
  recorder_ = Recorder{};
  recorder_.params = &params_;
  // The flag is still set in the block, so the plain separator comes from the plug-in and not from
  // a cleared flag.
  Run("chk_cpu");  // the CPU-module tests have none
  EXPECT_EQ(recorder_.texts[0], kSeparator);
}

// A host-preset type 43 stands; the module's EEPROM identity becomes T-D01's only after a
// T-D01 test that ran and passed.
TEST_F(EntryTest, PresetTd01IsKeptAndTheIdentityRewrittenAfterAPass) {
  // Variant 0 is the fixture run that passes and so rewrites the identity; variant 1 fails its
  // checks and must leave it.
  struct Case {
    const char* plugin;
    int variant;
    bool rewritten;
    DWORD result;
  } cases[] = {
      {"chk_fixture", 0, true, chk::kResultPassed},
      {"chk_fixture", 1, false, chk::kResultChecksFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + " " + std::to_string(c.variant));
    UseBench(ModuleBench(R"("kind": "T-D02", "variant": )" + std::to_string(c.variant)));
    recorder_ = Recorder{};
    recorder_.params = &params_;
    // The block says 43 while the bench module is a T-D02, type 40, so block and EEPROM can be
    // told apart afterwards.
    params_.moduleType = 43;
    EXPECT_EQ(Run(c.plugin), c.result == chk::kResultPassed ? 0 : 1);
    EXPECT_EQ(params_.moduleType, 43);
    EXPECT_EQ(params_.variant, c.variant);
    EXPECT_EQ(params_.result, c.result);
    EXPECT_EQ(Has("rewriting EEPROM to T-D01..."), c.rewritten) << All();
    BYTE words[4] = {};
    // Four bytes from byte 12 are the 16-bit words 6 and 7, type and variant, low byte first: 43,
    // 0, 0, 0 reads as type 43, variant 0.
    ASSERT_EQ(orb_read_eeprom(0, 4, 1, 12, 4, words) & 0xFFFF, 0u);
    EXPECT_EQ(words[0] | words[1] << 8, c.rewritten ? 43 : 40);
    EXPECT_EQ(words[2], c.variant);
    if (c.rewritten) {
      EXPECT_EQ(words[3], 0);  // the variant word is written whole
    }
  }
}

// A preset type 43 stands; a T-D01 run that ends before its tests (here: no tolerance
// file in the current folder) leaves the module's identity words as they were.
TEST_F(EntryTest, PresetTd01IsKeptAndAnEarlyEndLeavesTheIdentity) {
  UseBench(ModuleBench(R"("kind": "T-D02", "variant": 1)"));
  params_.moduleType = 43;
  EXPECT_EQ(Run("chk_dig"), 1);
  EXPECT_EQ(params_.moduleType, 43);
  EXPECT_EQ(params_.variant, 1);
  EXPECT_EQ(Count("Could not open the configuration file! Test aborted!\n"), 1) << All();
  EXPECT_FALSE(Has("rewriting EEPROM to T-D01...")) << All();
  BYTE words[4] = {};
  ASSERT_EQ(orb_read_eeprom(0, 4, 1, 12, 4, words) & 0xFFFF, 0u);
  EXPECT_EQ(words[0] | words[1] << 8, 40);
  EXPECT_EQ(words[2], 1);
  // Unlike a missing module, a missing tolerance file ends the run after the dispatch, so the red
  // mark and the finish line are there, with the result "aborted".
  ExpectFailedEnd(chk::kResultAborted);
}

TEST_F(EntryTest, AuxiliaryWordOfOptoAndCanModules) {
  struct Case { int type; const char* version; SHORT expected; };
  // The same versions are tried on both types: A2 gives 0 and A4 gives 2 for either, while B2 and
  // C6 give 2 for type 24 and 4 for type 29.
  const Case opto[] = {{24, "B2", 2}, {24, "A2", 0}, {24, "A4", 2}, {24, "C6", 2},
                       {29, "B2", 4}, {29, "A2", 0}, {29, "A4", 2}, {29, "C6", 4}};
  for (const Case& c : opto) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.version);
    UseBench(ModuleBench("\"type\": " + std::to_string(c.type) + ", \"variant\": 2, \"version\": \"" + c.version +
                         "\""));
    // A value no row expects, so that an expected 0 proves the entry wrote the word.
    params_.auxiliary = 99;
    Run("chk_opto");
    EXPECT_EQ(params_.auxiliary, c.expected);
  }
  // Both variants get the same production state, so the difference between 1 and 0 comes from the
  // variant.
  for (int variant : {2, 0}) {
    UseBench(ModuleBench("\"kind\": \"T-F04\", \"variant\": " + std::to_string(variant)));
    std::snprintf(params_.productionState, sizeof params_.productionState, "%s", "ABCx-1");
    Run("chk_canb");
    EXPECT_EQ(params_.auxiliary, variant == 2 ? 1 : 0);
  }
}

// The warning does not correct anything: type 60 is still in the block after the run.
TEST_F(EntryTest, OutdatedOutputModuleTypeIsWarnedAndKept) {
  UseBench(ModuleBench(R"("type": 60, "variant": 4)"));
  Run("chk_aout");
  EXPECT_EQ(Count("wrong type number (60 instead of 50) for this module\n"), 1) << All();
  EXPECT_EQ(params_.moduleType, 60);
  UseBench(ModuleBench(R"("kind": "T-O05", "variant": 6)"));
  recorder_ = Recorder{};
  recorder_.params = &params_;
  Run("chk_aout");
  EXPECT_EQ(Count("Module variant not supported in this library\n"), 1) << All();
}

TEST_F(EntryTest, UnidentifiedCpuModuleIsTakenFromItsEeprom) {
  // The module reports type 65535, and the entry then takes words 6 and 7 of the EEPROM, here 12
  // and 3, as type and variant.
  UseBench(ModuleBench(R"("type": 65535, "eeprom": {"words": {"0": 0, "6": 12, "7": 3}})"));
  Run("chk_cpu");
  EXPECT_EQ(params_.moduleType, 12);
  EXPECT_EQ(params_.variant, 3);
  EXPECT_TRUE(HasPrefix("CPU: Zox version "));
  // A host-preset ORB-P14 prints no operating-system line.
  recorder_ = Recorder{};
  recorder_.params = &params_;
  // Only the type is changed; bench, connection and the other fields are those of the first run.
  params_.moduleType = 14;
  Run("chk_cpu");
  EXPECT_FALSE(HasPrefix("CPU: Zox version ")) << All();
}

TEST_F(EntryTest, BoxUnitRecordsItsAddressCommandsAndRejectsOtherTypes) {
  UseBench(ChipBench("ORB-243", R"("variant": 9)"));
  Run("chk_box243");
  EXPECT_EQ(Count("ORB-243 variant not supported in this library\n"), 1) << All();
  // The log is compared whole, so a further command, a missing one or another order fails the
  // test.
  EXPECT_EQ(krt::testing::ReadHostFile(home() + "/host-commands.log"),
            "arp -d 192.168.0.240\narp -d 192.168.0.250\n");
  recorder_ = Recorder{};
  recorder_.params = &params_;
  UseBench(ChipBench("ORB-240", R"("variant": 2)"));
  Run("chk_brd");
  EXPECT_EQ(Count("ORB-S type not supported in this library\n"), 1) << All();
}

// The frame around a procedure, with the fixture plug-in's prompting procedure.
TEST_F(EntryTest, PassedProcedureGivesPassVerdict) {
  UseBench(ModuleBench(R"("kind": "T-A01", "variant": 1, "version": "C3")"));
  // Texts starting with "##i" ask for a number and get 110; the later "number: 110" shows that the
  // callback's return value reached the procedure. Other texts get 1.
  recorder_.answer = [](const std::string& text) { return text.starts_with("##i") ? 110 : 1; };
  EXPECT_EQ(Run("chk_fixture"), 0);
  EXPECT_TRUE(Has("Module FIXTURE:\n"));
  EXPECT_TRUE(Has("Version C/3; S/N SN-1; Production state Passed\n")) << All();
  EXPECT_TRUE(Has("number: 110\n"));
  EXPECT_EQ(Count("##wcg"), 1);
  EXPECT_EQ(recorder_.doneCalls, 1);
  EXPECT_EQ(recorder_.statusAtDone, chk::kStatusPassed);
  EXPECT_EQ(params_.result, chk::kResultPassed);
}

TEST_F(EntryTest, AbortDuringProcedureFailsTheRunWhateverItReturned) {
  UseBench(ModuleBench(R"("kind": "T-A01", "variant": 1)"));
  recorder_.answer = [this](const std::string& text) {
    // Written from inside the output callback, so the request arrives while the procedure is still
    // running.
    if (text == "waiting for an abort request\n") chk::WriteTestStatus(&params_, chk::kStatusAbortRequested);
    return text.starts_with("##i") ? -1 : 1;
  };
  EXPECT_EQ(Run("chk_fixture"), 1);
  EXPECT_TRUE(Has("Test aborted on user request!\n"));
  ExpectFailedEnd(chk::kResultAborted);
}

TEST_F(EntryTest, AbortRequestAfterTheProcedureDoesNotChangeTheVerdict) {
  UseBench(ModuleBench(R"("kind": "T-A01", "variant": 1)"));
  recorder_.answer = [this](const std::string& text) {
    // The procedure has already reported its success when the request comes in. The status at the
    // done callback must then be "passed", so the entry has to overwrite the request rather than
    // obey it.
    if (text == "test completed, no errors found\n") chk::WriteTestStatus(&params_, chk::kStatusAbortRequested);
    return text.starts_with("##i") ? 5 : 1;
  };
  EXPECT_EQ(Run("chk_fixture"), 0);
  EXPECT_EQ(Count("##wcg"), 1);
  EXPECT_EQ(recorder_.statusAtDone, chk::kStatusPassed);
}

}  // namespace
