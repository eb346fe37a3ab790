// chk_brd's tests: the carriers' slot tests and the ORB-238 unit test run as the test host
// runs them, on the installation's station files and benches built from them, on the
// virtual clock. The operator's hands are the bench's (what the host's !place, !move,
// !walk and !dial do); the formatters and the pin walk's start are called directly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/slots.h"
#include "chk/testing/plugin_run.h"
#include "slots.h"
#include "win32/tone.h"

namespace {

std::atomic<int> g_beeps{0};
void CountTone(DWORD frequency, DWORD duration) {
  if (frequency == 440 && duration == 500) ++g_beeps;
}

const char kFullMap[] = "##p1111111111 1111111111 1111111111 1111111111\n";

// The host's STOP of a walk with stop: status 1 while the run is going.
void PressStop() {
  INT32 running = chk::kStatusRunning;
  std::atomic_ref<INT32>(chktest::CurrentRun()->params.status).compare_exchange_strong(running, chk::kStatusAbortRequested);
}

// The first number after `after` in a text, 0 when there is none.
int NumberAfter(const std::string& text, const char* after) {
  size_t at = text.find(after);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + std::strlen(after));
}

// The station's operator: places the spare into the first slot a prompt asks for and moves
// it on slot by slot, the CPU module where a prompt asks for it; walks each slot that holds
// a module with the probe; sets the dial switch to 42 when asked.
struct Operator {
  std::string spare = "T-X05";
  std::set<int> own;         // slots with their own module: nothing placed there
  std::set<int> leftEmpty;   // slots the operator leaves empty
  std::vector<int> skip;     // pins the walk passes over
  bool stop = false;         // STOP once the probe left the last pin
  bool walkAgain = false;    // on "Restart?", a walk without skip and stop
  std::vector<int> twice;    // pins the walk touches a second time, right after the first
  bool setDial = true;
  int cpuAt = 0;             // where the CPU module is (for the prompts that move it)
  std::function<void(const std::string&, TestParams&)> also;

  int spareAt = 0, walkSlot = 0;

  std::vector<int> WalkPins(bool plain) const {
    std::vector<int> pins;
    for (int n = 1; n <= 40; ++n) {
      if (!plain && std::find(skip.begin(), skip.end(), n) != skip.end()) continue;
      pins.push_back(n);
      if (!plain && std::find(twice.begin(), twice.end(), n) != twice.end()) pins.push_back(n);
    }
    return pins;
  }
  void Walk(bool plain) {
    std::string error;
    std::function<void()> left;
    if (stop && !plain) left = &PressStop;
    ASSERT_TRUE(bench::StartProbeWalk(0, static_cast<uint16_t>(walkSlot), WalkPins(plain), left, &error)) << error;
  }
  void operator()(const std::string& t, TestParams& p) {
    std::string error;
    if (t.rfind("##oPlace ", 0) == 0) {
      const int slot = NumberAfter(t, "on slot "), cpu = NumberAfter(t, "CPU on slot ");
      if (cpu && cpu != cpuAt) {
        ASSERT_TRUE(bench::MoveModule(0, static_cast<uint16_t>(cpuAt), static_cast<uint16_t>(cpu), &error)) << error;
        cpuAt = cpu;
      }
      walkSlot = leftEmpty.count(slot) ? 0 : slot;
      if (!own.count(slot) && !leftEmpty.count(slot) && spareAt != slot) {  // (a second prompt for the slot)
        if (spareAt == 0) ASSERT_TRUE(bench::PlaceSpare(0, spare, static_cast<uint16_t>(slot), &error)) << error;
        else ASSERT_TRUE(bench::MoveModule(0, static_cast<uint16_t>(spareAt), static_cast<uint16_t>(slot), &error)) << error;
        spareAt = slot;
      }
    } else if (t.rfind("##oPlease set each pin to Hi", 0) == 0 && walkSlot) {
      Walk(false);
    } else if (t.rfind("##yRestart?", 0) == 0 && walkAgain) {
      Walk(true);
    } else if (t.rfind("##oDen Wahlschalter", 0) == 0 && setDial) {
      ASSERT_TRUE(bench::SetDial(0, 42, &error)) << error;
    }
    if (also) also(t, p);
  }
};

// A station's text with more keys of its board 0.
std::string WithBoardKeys(std::string json, const std::string& keys) {
  const std::string at = "\"board\": 0, ";
  json.insert(json.find(at) + at.size(), keys + ", ");
  return json;
}
// ... with one more module in its list.
std::string WithModule(std::string json, const std::string& module) {
  const std::string at = "\"modules\": [";
  json.insert(json.find(at) + at.size(), module + ",");
  return json;
}

class BrdTest : public chktest::PluginTest {
 protected:
  BrdTest() : PluginTest({"socketeer.tst"}) {}
  void SetUp() override {
    PluginTest::SetUp();
    g_beeps = 0;
    w32::SetToneListener(&CountTone);
  }
  void TearDown() override {
    w32::SetToneListener(nullptr);
    bench::EndProbeWalk();
    PluginTest::TearDown();
  }

  // chk_brd on board 0 of `json`, its CPU module at `cpu`:0, the operator `op`, the "##y"
  // answers `answers` (then yes).
  chktest::PluginRun& RunBrd(const std::string& json, WORD cpu, Operator& op, std::vector<int> answers = {}) {
    cpuSlot = cpu;
    if (!op.cpuAt) op.cpuAt = cpu;
    // Each run on the station as the bench file describes it: no placement of an earlier run.
    bench::Bench::Install(nullptr);
    std::filesystem::remove_all(home() + "/bench");
    return Run("chk_brd", json, 4, [&](chktest::PluginRun& r) {
      r.answers.assign(answers.begin(), answers.end());
      r.onText = [&op](const std::string& t, TestParams& p) { op(t, p); };
    });
  }
  chktest::PluginRun& RunOrb240(const std::string& json, Operator& op, std::vector<int> answers = {}) {
    return RunBrd(json, 7, op, std::move(answers));
  }
  chktest::PluginRun& RunOrb238(const std::string& json, Operator& op, std::vector<int> answers = {}) {
    op.own.insert(5);
    return RunBrd(json, 1, op, std::move(answers));
  }
};

TEST_F(BrdTest, TheStationsPassWithEveryWalkedSlotMapped) {
  {
    Operator op;
    chktest::PluginRun& r = RunOrb240(StationFile("orb240.json"), op);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1) << r.All();
    EXPECT_EQ(r.Count(kFullMap), 6) << "each of the six slots walked";
    EXPECT_EQ(r.Count("OK\n"), 1);
    EXPECT_EQ(g_beeps.load(), 6 * 40) << "one beep a pin";
  }
  {
    g_beeps = 0;
    Operator op;
    chktest::PluginRun& r = RunOrb238(StationFile("orb238.json"), op);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    chktest::ExpectSectionsPass(r, {"testing 12V supply...", "testing LEDs...", "testing dial switch..."});
    EXPECT_EQ(r.Count(kFullMap), 3) << "slots 2 to 4";
    EXPECT_EQ(r.Count("##p0000110110 0000000000 0000000000 0000000000\n"), 1) << "A5, A6, A8, A9 on slot 5";
    EXPECT_EQ(g_beeps.load(), 3 * 40 + 4);
    EXPECT_EQ(r.params.adapterSlot, 9) << "the controller's slot after the test";
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1) << r.All();
  }
}

TEST_F(BrdTest, TheTestHostPassesTheOrb240StationWithItsAnswers) {
  chktest::ExpectHostPasses(home(), "orb240.json",
                            {"--board", "0", "--cpu", "7:0", "--answers",
                             krt::testing::BuildDir() + "/bench/stations/orb240.answers", "chk_brd"},
                            "[action] !walk 6");
}

// An action the station cannot do ends the run, naming its line; what the run placed
// before goes back.
TEST_F(BrdTest, TheTestHostEndsARunWhoseActionFails) {
  const std::string answers = home() + "/bad.answers";
  std::ofstream(answers) << "!place T-X05 1\n\n!walk 1\n\n!place T-X05 2\n\n";
  const chktest::HostRun host = chktest::RunTestHost(
      home(), "bench/stations/orb240.json", {"--board", "0", "--cpu", "7:0", "--answers", answers, "chk_brd"});
  ASSERT_TRUE(host.ended);
  EXPECT_NE(host.text.find("[error] answers file line 5: !place T-X05 2: no spare T-X05 on board 0\n"),
            std::string::npos)
      << host.text;
  EXPECT_FALSE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0) << host.text;
  EXPECT_EQ(host.text.find("test completed, no errors found"), std::string::npos);
  // The spare is back on the bench: a second run places it again.
  chktest::ExpectHostPasses(home(), "orb240.json",
                            {"--board", "0", "--cpu", "7:0", "--answers",
                             krt::testing::BuildDir() + "/bench/stations/orb240.answers", "chk_brd"});
}

// The faults of the slots: a row each, its texts and the board's end.
TEST_F(BrdTest, SlotFaultsAreFoundAndCounted) {
  const std::string station = StationFile("orb240.json");
  const std::string adapterAt1 = R"({"slot": 1, "layer": 0, "kind": "T-X01"})";
  const std::string short37 = R"("slotShorts": [{"slot": 1, "pins": ["A3", "A7"]}])";
  struct Row {
    const char* name;
    std::string json;
    Operator op;
    std::vector<int> answers;
    chktest::ExpectedTexts texts;
    const char* end;
  };
  // A short hides a pin from the walk: the operator stops once the probe left A40.
  Operator adapterShorted;
  adapterShorted.own = {1};
  adapterShorted.stop = true;
  Operator moduleShorted;
  moduleShorted.stop = true;
  Operator stopped;
  stopped.skip = {5, 40};
  stopped.stop = true;
  Operator nobody;
  nobody.leftEmpty = {1, 2, 3, 4, 5, 6};
  Row rows[] = {
      {"A3-A7 with a T-X01", WithBoardKeys(WithModule(station, adapterAt1), short37), adapterShorted, {0},
       {{"detected current flow between A3 and A7 of ", 1}, {"detected current flow between A7 and A3 of ", 1},
        {"detected current flow", 2}, {"FAILED\n", 1}, {"slot 1 pin A7 is missing!\n", 1}, {"slot 1 pin ", 1}},
       "test completed, 3 errors found\n"},
      {"A3-A7 with a T-X05", WithBoardKeys(station, short37), moduleShorted, {0},
       {{"Slot 1: A7  seem to have connection to A3\n", 1}, {"Slot 1: A3  seem to have connection to A7\n", 1},
        {"Slot 1: ", 2}, {"slot 1 pin A3 is missing!\n", 1}, {"slot 1 pin A7 is missing!\n", 1}},
       "test completed, 3 errors found\n"},
      {"walk stopped without A5 and A40", station, stopped, {0},
       {{"slot 1 pin A5 is missing!\n", 1}, {"slot 1 pin A40 is missing!\n", 1}, {"slot 1 pin ", 2},
        {"##oPlace T-X05 or T-X01 on slot 2", 0}},
       "test completed, 1 errors found\n"},
      // A slot without a module is an error of the board, not a pass.
      {"no module in any slot", station, nobody, {},
       {{"orb_get_module_info(0,1,0 ...): ", 2}, {"orb_get_module_info(0,6,0 ...): ", 2}},
       "test completed, 6 errors found\n"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    chktest::PluginRun& r = RunOrb240(row.json, row.op, row.answers);
    chktest::ExpectTexts(r, row.texts);
    EXPECT_EQ(r.Count(row.end), 1) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 0);
    EXPECT_NE(r.params.result, 0u);
    EXPECT_EQ(r.returned, 1);
    bench::EndProbeWalk();
  }
}

TEST_F(BrdTest, SocketeerFaultsAreFoundAndCounted) {
  const std::string station = StationFile("orb238.json");
  std::string weak = station;
  const std::string adapter = R"("kind": "T-X01", "version": "C1", "serial": 128061,)";
  weak.insert(weak.find(adapter) + adapter.size(), R"( "adapter": { "dacLimit": 7.5 },)");
  Operator plain, dialLeft;
  dialLeft.setDial = false;
  struct Row {
    const char* name;
    std::string json;
    Operator* op;
    std::vector<int> answers;
    chktest::ExpectedTexts texts;
  } rows[] = {
      {"12 V supply weak", weak, &plain, {}, {{"DAC1 did not reach 8V (7.50V) -> 12V supply is not OK\n", 1},
                                             {"DAC1 did not reach -8V (-7.50V) -> 12V supply is not OK\n", 1}}},
      {"red denied", station, &plain, {1, 0, 1, 1},
       {{"LEDs did not switch on red\n", 1}, {"LEDs did not switch on", 1}, {"LEDs did not switch off", 0}}},
      {"dial left at 7", station, &dialLeft, {}, {{"got wrong number from dial switch\n", 1}}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    Operator op = *row.op;
    chktest::PluginRun& r = RunOrb238(row.json, op, row.answers);
    chktest::ExpectTexts(r, row.texts);
    EXPECT_EQ(r.Count(row.name == std::string("12 V supply weak") ? "test completed, 2 errors found\n"
                                                                   : "test completed, 1 errors found\n"),
              1)
        << r.All();
    EXPECT_EQ(r.params.result, chk::kResultChecksFailed);
  }
  // The red pass denied: one "FAILED" before its one reason, and no "OK" for the LEDs.
  Operator op;
  chktest::PluginRun& r = RunOrb238(station, op, {1, 0, 1, 1});
  EXPECT_EQ(r.Verdict("testing LEDs..."), "FAILED\n");
  EXPECT_EQ(r.Index("LEDs did not switch on red\n"), r.Index("FAILED\n", r.Index("testing LEDs...")) + 1);
}

// The edges of the slot loops: a pin raised twice, the ORB-242/6 family's CPU moves, a
// restart after a STOP, an abort during the connection test.
TEST_F(BrdTest, SlotLoopEdges) {
  const std::string station = StationFile("orb240.json");
  {
    SCOPED_TRACE("a pin raised twice");
    Operator op;
    op.twice = {5};
    op.own = {};
    chktest::PluginRun& r = RunOrb240(station, op);
    EXPECT_EQ(g_beeps.load(), 6 * 40) << "a pin seen before beeps no more";
    EXPECT_EQ(r.CountPrefix("##p0") + r.CountPrefix("##p1"), 6 * 41) << "the empty map and a line a pin, no more";
    EXPECT_EQ(r.params.result, 0u) << r.All();
  }
  {
    SCOPED_TRACE("ORB-242/6");
    const std::string orb2426 = R"({"boards": [{"board": 0, "kind": "ORB-242", "chip": {"variant": 2},
        "modules": [{"slot": 6, "layer": 0, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true}}],
        "spares": [{"kind": "T-D02"}]}]})";
    Operator op;
    op.spare = "T-D02";
    chktest::PluginRun& r = RunBrd(orb2426, 6, op);
    EXPECT_EQ(r.CountPrefix("##oPlace T-D02 test module on slot "), 6);
    EXPECT_EQ(r.Count("##oPlace T-D02 test module on slot %d and CPU on slot 1"), 0) << "formatted";
    EXPECT_EQ(op.cpuAt, 1) << "moved for slots 3 to 6";
    EXPECT_EQ(r.Count(kFullMap), 6);
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1) << r.All();
    EXPECT_EQ(r.params.result, 0u);
  }
  {
    SCOPED_TRACE("restart after a stop");
    Operator op;
    op.skip = {5, 40};
    op.stop = true;
    op.walkAgain = true;
    chktest::PluginRun& r = RunOrb240(station, op, {1});
    EXPECT_EQ(r.Count("slot 1 pin A5 is missing!\n"), 1);
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1) << "the restart takes the error back\n" << r.All();
    EXPECT_EQ(r.Count(kFullMap), 6);
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.status, chk::kStatusPassed);
  }
  {
    SCOPED_TRACE("abort during the connection test");
    Operator op;
    bool asked = false;
    op.also = [&asked](const std::string& t, TestParams& p) {
      if (!asked && t.rfind("##oPlace T-X05 or T-X01 on slot 1", 0) == 0) {
        asked = true;
        chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
      }
    };
    chktest::PluginRun& r = RunOrb240(station, op);
    const size_t aborted = r.Index("Test aborted on user request!\n");
    ASSERT_NE(aborted, std::string::npos) << r.All();
    EXPECT_EQ(r.Index("##oPlease set each pin to Hi"), aborted + 1) << "the same slot's pin-level test goes on";
    EXPECT_LT(r.Index(kFullMap), r.Index("##oPlace T-X05 or T-X01 on slot 2"));
    EXPECT_EQ(r.Count(kFullMap), 6);
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1) << r.All();
  }
}

// ---- Called directly ------------------------------------------------------------------------

TEST(BrdFormatters, ListMarkAndMissing) {
  char list[256] = "x: ";
  // A5, A9, A12 and A40; A9 left out.
  EXPECT_EQ(brd::FormatPinList(0x0910, 0, 0x80, 8, list), 3);
  EXPECT_STREQ(list, "x: A5 A12 A40 ");
  char map[44];
  std::memcpy(map, "0000000000 0000000000 0000000000 0000000000", 44);
  brd::MarkPinMap(0x0201, 0x8000, 0x80, map);  // A1, A10, A32, A40
  EXPECT_STREQ(map, "1000000001 0000000000 0000000000 0100000001");
  char missing[41];
  std::memset(missing, '0', 40);
  brd::MarkMissingPins(0xFFEF, 0xFFFF, 0x7F, missing);  // all but A5 and A40
  EXPECT_EQ(std::string(missing), std::string(4, '0') + "M" + std::string(34, '0') + "M");
}

class BrdDirectTest : public chk::testing::ProcedureTest {};

// A walk that starts with every pin seen ends at once: its prompt and its empty map, no
// question; nothing but the module's port is read.
TEST_F(BrdDirectTest, AFullSeenMaskEndsAtOnce) {
  bench::UseBenchJson(R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
      {"slot": 7, "layer": 0, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true}},
      {"slot": 2, "layer": 0, "kind": "T-X05"}]}]})");
  chktest::PluginRun r;
  chktest::CurrentRun() = &r;
  TestParams& p = r.params;
  p.cpuSlot = 7;
  p.output = &chktest::Output;
  EXPECT_EQ(brd::SlotPinLevelTest(&p, 2, 0, 0xFFFF, 0xFFFF, 0xFF), 0u);
  EXPECT_EQ(r.texts, (std::vector<std::string>{"##oPlease set each pin to Hi", "##p    \n",
                                               "##p0000000000 0000000000 0000000000 0000000000\n"}));
  chktest::CurrentRun() = nullptr;
  orb_exit_cpu(&p.cpuHandle);
}

}  // namespace
