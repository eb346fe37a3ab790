// chk_box243's box tests through TestFunction as the test host calls it, the operator's
// hands (the probe's walk, the card taken out and put back) on the bench as the prompts
// ask, on the installation's orb243.json station, on that station with faults and on a
// radio box of version A built here, on the virtual clock; and one run of the test host
// program with the station's answers.
#include <atomic>
#include <functional>
#include <string>

#include "bench/box.h"
#include "bench/slots.h"
#include "chk/testing/plugin_run.h"
#include "testing/home.h"

namespace {

using chktest::PluginRun;
using chktest::Replaced;

const char kFullMap[] = "##p1111111111 1111111111 1111111111 1111111111\n";

// A radio box ORB-244-1 of version A: an ORB-P11 at slot 1, a T-X01 in the I/O slot, the
// radio card's CIS; `board` more members of the box.
std::string RadioBox(const std::string& board = "") {
  return R"({"boards": [{"board": 0, "kind": "ORB-244", "version": "A1", "chip": {"variant": 1, "version": "A1"},
    "card": {"inserted": true, "cis": {"at": 28, "text": "Agere Systems 802.11b PC Card"}},)" +
         board + R"( "modules": [{"slot": 1, "layer": 0, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true}},
                  {"slot": 2, "layer": 0, "kind": "T-X01"}]}]})";
}

// The host's STOP once the probe left the last pin: status 1 while the run is going.
void PressStop() {
  INT32 running = chk::kStatusRunning;
  std::atomic_ref<INT32>(chktest::CurrentRun()->params.status).compare_exchange_strong(running, chk::kStatusAbortRequested);
}

// The operator at the box: walks slot 2 when asked to raise the pins (and presses STOP
// after it, `stopWalk`), takes the card out and puts it back when asked (unless it is left
// in).
struct Operator {
  bool leaveCardIn = false;
  bool stopWalk = false;
  void operator()(const std::string& t, TestParams&) const {
    std::string error;
    if (t == "##oPlease set each pin to Hi") {
      std::vector<int> pins;
      for (int n = 1; n <= 40; ++n) pins.push_back(n);
      std::function<void()> left;
      if (stopWalk) left = &PressStop;
      ASSERT_TRUE(bench::StartProbeWalk(0, 2, pins, left, &error)) << error;
    } else if (t == "##oPlease remove the CF-card" && !leaveCardIn) {
      ASSERT_TRUE(bench::SetCardInserted(0, false, &error)) << error;
    } else if (t == "##oPlease insert the CF-card") {
      ASSERT_TRUE(bench::SetCardInserted(0, true, &error)) << error;
    }
  }
};

class Box243Test : public chktest::PluginTest {
 protected:
  Box243Test() : PluginTest({"orb243.tst"}) { cpuSlot = 1; }
  void TearDown() override {
    bench::EndProbeWalk();
    PluginTest::TearDown();
  }
  // A run of the plug-in; the operator's walk ends with it, as the test host ends it.
  PluginRun& RunBox(const std::string& json, Operator op = {}, std::deque<int> answers = {}) {
    PluginRun& r = Run("chk_box243", json, 2, [&](PluginRun& run) {
      run.onText = op;
      run.answers = std::move(answers);
    });
    bench::EndProbeWalk();
    return r;
  }
  static std::string Station() { return StationFile("orb243.json"); }
};

// The ORB-243-COM of the station passes: slot 2's digital tests with the walk sending its
// full map, card detection, the card's identity, the LAN through board 10, no LED test; the
// entry recorded its two address-resolution commands and ran none.
TEST_F(Box243Test, TheStationPasses) {
  PluginRun& r = RunBox(Station());
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  chktest::ExpectTexts(r, {{"ORB-243-COM:\n", 1},
                           {kFullMap, 1},
                           {"CF032 Flash Card 32 found\n", 1},
                           {"Testing LEDs...", 0},
                           {"test completed, no errors found\n", 1}});
  const char* const sections[] = {"Testing I/O pins (digital)...", "Detecting the absence of the CF-card...",
                                  "Detecting the presence of the CF-card...", "Testing presence of CF (Test 2)...",
                                  "Testing LAN..."};
  chktest::ExpectSectionsPass(r, sections);
  EXPECT_EQ(krt::testing::ReadHostFile(home() + "/host-commands.log"), "arp -d 192.168.0.240\narp -d 192.168.0.250\n");
}

TEST_F(Box243Test, TheTestHostRunsTheStationWithItsAnswers) {
  chktest::ExpectHostPasses(home(), "orb243.json",
                            {"--board", "0", "--cpu", "1:0", "--answers",
                             krt::testing::BuildDir() + "/bench/stations/orb243.answers", "chk_box243"},
                            "CF032 Flash Card 32 found");
}

// Faults of the box and their lines (result 21): the card left in the socket, another
// card, board 10 silent, shorts in the I/O slot with the digital module (whose walk then
// never sees the two pins: the operator stops it and does not restart) and, on a radio box
// of version A, with the adapter (both orders of the pair, DAC2's current negative).
TEST_F(Box243Test, FaultsAreFound) {
  const std::string short37 = R"("slotShorts": [{"slot": 2, "pins": ["A3", "A7"]}],)";
  struct Case {
    const char* what;
    std::string json;
    Operator op;
    const char* line;
    int lines, errors;
    DWORD result;  // a walk stopped without restart leaves the status aborted: the entry gives 1
  } cases[] = {
      {"the card left in", Station(), {true}, "CF-card detected\n", 1, 1, 21},
      {"another card", Replaced(Station(), "CF032 Flash Card 32MB", "XD064 Memory Card"), {}, "Could not find CF card\n", 1, 1,
       21},
      {"board 10 silent", Replaced(Station(), R"("board": 10, "aliasOf": 0)", R"("board": 10, "aliasOf": 0, "reacts": false)"),
       {}, "Ethernet connection via board 10 not working: ", 1, 1, 21},
      {"A3 to A7 with the T-X05", Replaced(Station(), R"("modules": [)", short37 + R"( "modules": [)"), {false, true},
       "Slot 2: ", 2, 3, 1},
      {"A3 to A7 on a radio box of version A", RadioBox(short37), {}, "detected current flow between A", 2, 2, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunBox(c.json, c.op, {0});
    EXPECT_EQ(r.params.result, c.result) << r.All();
    EXPECT_EQ(r.CountPrefix(c.line), c.lines) << r.All();
    EXPECT_TRUE(r.Has("test completed, " + std::to_string(c.errors) + " errors found\n")) << r.All();
  }
}

// A sound radio box of version A: the adapter's pair test finds nothing, the radio card is
// found, no digital test and no LED test.
TEST_F(Box243Test, ARadioBoxOfVersionAPasses) {
  PluginRun& r = RunBox(RadioBox());
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.Verdict("Testing I/O pins (analog)..."), "OK\n");
  EXPECT_EQ(r.Verdict("Testing presence of WLAN..."), "OK\n");
  EXPECT_TRUE(r.Has("Agere Systems 802.11b PC Card"));
  EXPECT_FALSE(r.Has("Testing I/O pins (digital)..."));
  EXPECT_FALSE(r.Has("Testing LEDs..."));
}

// Edges: board 10 silent at first and answering after its reset counts nothing; without
// orb243.tst the test ends at once with the message and result 1.
TEST_F(Box243Test, Edges) {
  PluginRun& late = RunBox(Replaced(Station(), R"("board": 10, "aliasOf": 0)",
                                    R"("board": 10, "aliasOf": 0, "faults": [{"call": "orb_board_reacting", "code": 1800, "count": 1}])"));
  EXPECT_EQ(late.params.result, 0u) << late.All();
  EXPECT_EQ(late.Verdict("Testing LAN..."), "OK\n");

  std::filesystem::remove(tst_ / "orb243.tst");
  PluginRun& missing = RunBox(Station());
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_FALSE(missing.Has("Testing I/O pins"));
}

}  // namespace
