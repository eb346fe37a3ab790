// chk_opto's test of the opto I/O modules through TestFunction as the test host calls it,
// on the installation's opto.json station (a T-D07/L above the adapter at slot 4, a T-D04/X
// at slot 5), on that station with faults of the module and with other types, variants and
// versions, on the virtual clock; and one run of the test host program on the station with
// its answers.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>

#include "chk/testing/plugin_run.h"
#include "bench/call_hooks.h"
#include "orbw32.h"

namespace {

using chktest::PluginRun;
using chktest::WithModule;

const char* const kInsulation = "testing insulation between pins (at 10V)...";
const char* const kBackward = "measure backward current of all channels (at 5V)...";
const char* const kActive = "backward currents on active output channels (at 6V)...";
const char* const kOutputs = "testing functionality of output channels (at 5V)...";
const char* const kThresholds = "testing thresholds of input channels:\n";
const char* const kConfig = "testing the output channels in the configuration-time...";

// One input channel's graph: its rows (V, mA, state) as sent.
struct GraphRow {
  double v, ma;
  int state;
};
std::map<int, std::vector<GraphRow>> Graphs(const PluginRun& r) {
  std::map<int, std::vector<GraphRow>> graphs;
  int channel = -1;
  for (const std::string& t : r.texts) {
    int c = 0;
    GraphRow row{};
    if (std::sscanf(t.c_str(), "##g#channel %d\n", &c) == 1) {
      channel = c;
      graphs[c];
    } else if (channel >= 0 && std::sscanf(t.c_str(), "##g%lf\t%lf\t%d", &row.v, &row.ma, &row.state) == 3) {
      graphs[channel].push_back(row);
    }
  }
  return graphs;
}

class OptoTest : public chktest::PluginTest {
 protected:
  OptoTest() : PluginTest({"td12-l.tst", "td12-p.tst", "td12-x.tst"}) {}
  // `members`: JSON members added to the module at `slot` (its "pins" block, another kind,
  // variant or version); `faults`: the bench's faults of driver calls.
  PluginRun& RunOpto(WORD slot, const std::string& members = "", std::deque<int> answers = {0}, BYTE flags = 0,
                     const std::string& faults = "") {
    std::string json = StationFile("opto.json");
    if (!members.empty()) json = WithModule(json, slot, members);
    if (!faults.empty()) json = chktest::WithFaults(json, faults);
    return Run("chk_opto", json, slot, [&](PluginRun& r) {
      r.params.flags = flags;
      r.answers = answers;
      r.defaultAnswer = 0;
    });
  }
  static void ExpectAllClosed(WORD slot) {
    EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, slot, 1).empty());
    for (const auto& d : bench::Bench::Current()->OpenChannels(0, slot, 0))
      ADD_FAILURE() << "left open: kind " << (d[0] | d[1] << 8);
  }
};

// The sections of a run in their order, each heading once; the others absent.
void ExpectSections(const PluginRun& r, const std::vector<const char*>& present) {
  size_t last = 0;
  for (const char* s : {kInsulation, kBackward, kActive, kOutputs, kThresholds, kConfig}) {
    const bool wanted = std::find(present.begin(), present.end(), s) != present.end();
    EXPECT_EQ(r.Count(s), wanted ? 1 : 0) << s << "\n" << r.All();
    if (!wanted) continue;
    const size_t at = r.Index(s);
    EXPECT_GE(at, last) << s << " out of order";
    last = at;
  }
}

// Both modules of the station pass with their sections in order: the T-D07/L with a graph
// per input (twelve) and both threshold verdicts each, the T-D04/X without thresholds.
TEST_F(OptoTest, TheStationsModulesPass) {
  struct Case {
    WORD slot;
    const char* heading;
    WORD type;
    std::vector<const char*> sections;
    int inputs;
  } cases[] = {
      {4, "Module T-D07/L:\n", 26, {kInsulation, kBackward, kActive, kOutputs, kThresholds, kConfig}, 12},
      {5, "Module T-D04/X:\n", 29, {kInsulation, kBackward, kActive, kOutputs, kConfig}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    PluginRun& r = RunOpto(c.slot);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.moduleType, c.type);
    EXPECT_EQ(r.Count(c.heading), 1);
    EXPECT_TRUE(r.Has("T-D12 MDD: version "));
    ExpectSections(r, c.sections);
    for (const char* s : c.sections)
      if (s != kThresholds) {
        EXPECT_EQ(r.Verdict(s), "OK\n") << s << "\n" << r.All();
      }
    const auto graphs = Graphs(r);
    EXPECT_EQ(static_cast<int>(graphs.size()), c.inputs);
    for (const auto& [channel, rows] : graphs) {
      EXPECT_TRUE(channel < 6 || (channel >= 10 && channel < 16)) << channel;
      ASSERT_FALSE(rows.empty()) << channel;
      EXPECT_EQ(rows.front().state, 0);
      EXPECT_EQ(rows.back().state, 1);
    }
    EXPECT_EQ(r.CountPrefix("Threshold voltage (rising edge)= "), c.inputs);
    EXPECT_EQ(r.CountPrefix("Threshold voltage (falling edge) = "), c.inputs);
    EXPECT_EQ(r.CountPrefix("|    Von="), c.inputs);
    EXPECT_EQ(r.CountPrefix("|      "), 0) << "no details asked for";
    EXPECT_FALSE(r.Has("FAILED")) << r.All();
    EXPECT_FALSE(r.Has("orb_")) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    ExpectAllClosed(c.slot);
  }
}

// The run ends configuration time with its board's reset: the output its last section
// left switched on conducts again, across the 2 V that section left on it; a new
// configuration time switches it off until the next reset.
TEST_F(OptoTest, TheBoardsResetEndsConfigurationTime) {
  PluginRun& r = RunOpto(4);
  ASSERT_EQ(r.params.result, 0u) << r.All();
  // The DAC1 current through its 10 ohm sense resistor.
  auto milliamps = [] {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) { return bench::SolveStation(*b, 4, 0).senseVolts[0] * 100; });
  };
  EXPECT_GT(milliamps(), 1) << "output 19 conducts";
  DWORD cpu = 0;
  ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu) & 0xFFFF, 0u);
  ASSERT_EQ(orb_write_io_word(cpu, 0x40a, 4) & 0xFFFF, 0u);
  EXPECT_LT(std::fabs(milliamps()), 0.02);
  ASSERT_EQ(orb_reset_board(0, 10) & 0xFFFF, 0u);
  EXPECT_GT(milliamps(), 1);
  orb_exit_cpu(&cpu);
}

// Answered yes, the threshold section prints every point of both ramps as a table row.
TEST_F(OptoTest, DetailsPrintEveryPoint) {
  PluginRun& r = RunOpto(4, "", {1});
  EXPECT_EQ(r.params.result, 0u) << r.All();
  size_t points = 0;
  for (const auto& [channel, rows] : Graphs(r)) points += rows.size();
  // The rising rows (graph rows but the overshoot's) and the falling rows.
  EXPECT_GT(r.CountPrefix("|      "), 12 * 20);
  EXPECT_LT(static_cast<size_t>(r.CountPrefix("|      ")), points + 12 * 20);
  EXPECT_EQ(r.Count("The input voltage will be decreased untill the logic switches\n"), 12);
  // Only an answer of exactly 1 asks for them.
  PluginRun& two = RunOpto(4, "", {2});
  EXPECT_EQ(two.params.result, 0u) << two.All();
  EXPECT_EQ(two.CountPrefix("|      "), 0);
}

// Faults of the module and the lines they give (result 21), or a run that passes.
TEST_F(OptoTest, FaultsAreFound) {
  struct Case {
    const char* what;
    std::string members;
    DWORD result;
    chktest::ExpectedTexts texts;
  } cases[] = {
      {"a leak between A3 and A8", R"("pins": {"leaks": [{"a": "A3", "b": "A8", "ohms": 1000}]})", 21,
       {{"detected current flow between A3 and A8 of ", 1}, {"detected current flow between A8 and A3 of ", 1}}},
      {"a class-4 input without its diode", R"("pins": {"reverseDiodes": {"2": false}})", 21,
       {{"backward current at input channel  2 too low (", 1}, {"backward current at", 1}}},
      {"a class-0 output with a diode", R"("version": "A2", "pins": {"reverseDiodes": {"6": true}})", 21,
       {{"backward current at output channel  6 too high (", 1}, {"backward current at channel  6 too high (", 1}}},
      {"an output stuck on", R"("pins": {"stuckOutputs": {"7": 1}})", 21,
       {{"current at non-active output channel  7 too high (", 1}}},
      {"an output switching off after 60 ms", R"("pins": {"slowOutputs": {"16": 60}})", 0, {{"FAILED", 0}}},
      {"an output switching off after 200 ms", R"("pins": {"slowOutputs": {"16": 200}})", 21,
       {{"current at non-active output channel 16 too high (", 1}}},
      {"a high Uce", R"("pins": {"saturationVolts": {"8": 1.5}})", 21,
       {{"Uce for channel  8 out of tolerance (spec. ", 1}}},
      {"an input on at 1 V", R"("pins": {"lineOnVolts": {"3": 1}})", 21,
       {{"input channel  3 did switch on before 2.0 V\n", 1}, {"Threshold voltage (falling edge) = ", 11}}},
      {"an input that never switches on", R"("pins": {"lineOnVolts": {"4": 20}})", 21,
       {{"input channel 4 did not switch on until 3.5 V\n", 1}, {"FAILED: ", 1},
        {"The input voltage will be decreased untill the logic switches\n", 11}}},
      {"a shorted input", R"("pins": {"leaks": [{"a": "A11", "b": "A12", "ohms": 0.01}]})", 21,
       {{"input channel 5 did not switch on until 3.5 V\n", 1}, {"Threshold voltage (rising edge)= ", 11}}},
      {"an output conducting in configuration time", R"("pins": {"configOutputs": [9]})", 21,
       {{"channel  9 ... Failed\n", 1}, {"channel ", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunOpto(4, c.members);
    EXPECT_EQ(r.params.result, c.result) << r.All();
    chktest::ExpectTexts(r, c.texts);
  }
  // The input that never switches on: rising rows, all off, until one reaches the level
  // true.
  PluginRun& r = RunOpto(4, R"("pins": {"lineOnVolts": {"4": 20}})");
  const std::vector<GraphRow> rows = Graphs(r)[4];
  ASSERT_GT(rows.size(), 2u);
  for (const GraphRow& row : rows) EXPECT_EQ(row.state, 0);
  EXPECT_LT(rows[rows.size() - 2].v, 3.5);
  EXPECT_GE(rows.back().v, 3.5);
  EXPECT_LT(rows.back().v, 3.6);
  // The shorted input's ramp ended at the DACs' range: DAC1 from 0 to 10 V.
  PluginRun& shorted = RunOpto(4, R"("pins": {"leaks": [{"a": "A11", "b": "A12", "ohms": 0.01}]})");
  EXPECT_EQ(Graphs(shorted)[5].size(), 201u);
}

// Types, variants and versions.
TEST_F(OptoTest, TypesVariantsAndVersions) {
  // A T-D09: insulation, backward currents, thresholds; in an MDD-TEST run thresholds only.
  PluginRun& td09 = RunOpto(4, R"("kind": "T-D09")");
  EXPECT_EQ(td09.params.result, 0u) << td09.All();
  ExpectSections(td09, {kInsulation, kBackward, kThresholds});
  EXPECT_EQ(Graphs(td09).size(), 20u);
  PluginRun& mdd = RunOpto(4, R"("kind": "T-D09")", {0}, chk::kFlagMddTest);
  EXPECT_EQ(mdd.params.result, 0u) << mdd.All();
  ExpectSections(mdd, {kThresholds});
  // Other types in an MDD-TEST run: outputs, thresholds, configuration time.
  PluginRun& mddTd07 = RunOpto(4, "", {0}, chk::kFlagMddTest);
  ExpectSections(mddTd07, {kOutputs, kThresholds, kConfig});

  // Version A5 doubles Uce and its window: a saturation voltage of twice the nominal one
  // passes on an A5 and fails on a B5.
  struct Uce {
    const char* version;
    int errors;
  } uces[] = {{"A5", 0}, {"B5", 1}};
  for (const Uce& u : uces) {
    SCOPED_TRACE(u.version);
    PluginRun& r = RunOpto(4, std::string(R"("version": ")") + u.version + R"(", "pins": {"saturationVolts": {"6": 0.5}})");
    EXPECT_EQ(r.CountPrefix("Uce for channel  6 out of tolerance"), u.errors) << r.All();
  }

  // Letter A judges the switch-on against LevelFalse less 0.5 V.
  PluginRun& a2 = RunOpto(4, R"("version": "A2", "pins": {"lineOnVolts": {"3": 1.9}})");
  EXPECT_EQ(a2.params.result, 0u) << a2.All();
  PluginRun& b2 = RunOpto(4, R"("version": "B2", "pins": {"lineOnVolts": {"3": 1.9}})");
  EXPECT_TRUE(b2.Has("input channel  3 did switch on before 2.0 V\n")) << b2.All();

  // The overshoot ends at 6 V on variant 0 and at 12 V on the others; rows at 10 V and
  // above show two decimals.
  struct Overshoot {
    const char* members;
    double upper;
    const char* von;
  } overshoots[] = {{"", 6.0, "|    Von=2."}, {R"("variant": 1)", 12.0, "|    Von=10."}};
  for (const Overshoot& o : overshoots) {
    SCOPED_TRACE(o.members);
    PluginRun& r = RunOpto(4, o.members);
    EXPECT_EQ(r.params.result, 0u) << r.All();
    for (const auto& [channel, rows] : Graphs(r)) {
      double top = 0;
      for (const GraphRow& row : rows) top = std::max(top, row.v);
      EXPECT_GE(top, o.upper) << channel;
      EXPECT_LT(top, o.upper + 0.1) << channel;
    }
    EXPECT_EQ(r.CountPrefix(o.von), 12) << r.All();
  }
  PluginRun& p = RunOpto(4, R"("variant": 1)");
  for (const std::string& t : p.texts)
    if (t.rfind("|    Von=", 0) == 0) {
      EXPECT_EQ(t.find('.'), 11u) << t;  // "|    Von=10.94 V"
    }

  // No tolerance file: variant 3, and a T-D04/X without td12-x.tst.
  PluginRun& v3 = RunOpto(4, R"("variant": 3)");
  EXPECT_EQ(v3.params.result, 1u);
  EXPECT_TRUE(v3.Has("Could not open the configuration file! Test aborted!\n")) << v3.All();
  EXPECT_FALSE(v3.Has("T-X01 MDD: version ")) << "no driver loaded";
  std::filesystem::remove(tst_ / "td12-x.tst");
  PluginRun& x = RunOpto(5);
  EXPECT_EQ(x.params.result, 1u) << x.All();

  // Keys missing from the file read 0: a LevelTrue of 0 ends every rising ramp at once.
  {
    std::ofstream tst(tst_ / "td12-l.tst");
    tst << "Leak = 1\n";
  }
  PluginRun& empty = RunOpto(4);
  EXPECT_EQ(empty.params.result, 21u) << empty.All();
  EXPECT_EQ(empty.Count("input channel 0 did not switch on until 0.0 V\n"), 1) << empty.All();
  EXPECT_EQ(empty.CountPrefix("##g0"), 0);
  EXPECT_EQ(empty.Count("test completed, no errors found\n"), 0);
}

// A driver failure stays reported: a T-D09 whose first relay write of the backward
// currents fails ends with result 6, though its threshold section passes.
TEST_F(OptoTest, ADriverFailureBeforeTheThresholdsStays) {
  // The adapter's block writes before the backward section: counted in a first run.
  std::atomic<int> calls{0}, before{-1};
  for (int n = 0; n < 2000; ++n) bench::OnCall("orb_write_channel_block", n, [&] { ++calls; });
  PluginRun& counted = Run("chk_opto", WithModule(StationFile("opto.json"), 4, R"("kind": "T-D09")"), 4,
                           [&](PluginRun& r) {
                             r.onText = [&](const std::string& text, TestParams&) {
                               if (text == kBackward) before = calls.load();
                             };
                           });
  bench::ClearCallHooks();
  ASSERT_EQ(counted.params.result, 0u) << counted.All();
  ASSERT_GT(before.load(), 0);
  // Its two DAC writes and the channel's two relay writes, then the examined third one.
  const std::string fault = R"({"call": "orb_write_channel_block", "code": 1028, "count": 1, "skip": )" +
                            std::to_string(before.load() + 4) + "}";
  PluginRun& r = RunOpto(4, R"("kind": "T-D09")", {0}, 0, fault);
  EXPECT_EQ(r.params.result, 6u) << r.All();
  const size_t failure = r.Index("orb_write_channel_block(hCHcpsa): ");
  EXPECT_GT(failure, r.Index(kBackward));
  EXPECT_LT(failure, r.Index(kThresholds));
  EXPECT_FALSE(r.Has("FAILED")) << r.All();
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
}

// The test host runs the installation's station with its answers file and exits 0.
TEST_F(OptoTest, TheTestHostRunsTheStation) {
  const chktest::HostRun host = chktest::RunTestHost(
      home(), "bench/stations/opto.json",
      {"--board", "0", "--module", "4:1", "--cpu", "3:0", "--answers",
       krt::testing::BuildDir() + "/bench/stations/opto.answers", "chk_opto"});
  ASSERT_TRUE(host.ended) << "the test host did not end";
  EXPECT_TRUE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0) << host.text;
  EXPECT_NE(host.text.find("test completed, no errors found"), std::string::npos) << host.text;
  EXPECT_NE(host.text.find("[graph] #channel 15"), std::string::npos) << host.text;
}

}  // namespace
