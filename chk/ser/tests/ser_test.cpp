// chk_ser's T-S04, T-S10 and T-S01 tests through TestFunction as the test host calls it, on
// the installation's serial.json station (a T-S04 above the adapter at slot 4, a T-S10/4xx at
// slot 5, a T-S01 at slot 6), on that station with faults of the modules and the adapter,
// on the virtual clock; and one run of the test host program on the station.
#include "chk/testing/plugin_run.h"

namespace {

using chktest::ExpectedTexts;
using chktest::PluginRun;
using chktest::WithFaults;
using chktest::WithModule;

constexpr WORD kTs04 = 4, kTs10 = 5, kTs01 = 6;

const char* const kTs04Sections[] = {"testing connection of GND pins...", "testing I/O pins for leaks...",
                                     "testing RS232 communication...", "testing RS422 communication...",
                                     "testing RS485 communication..."};
const char* const kTs10Sections[] = {"testing insulation (at 5V)...", "testing RS422 communication...",
                                     "testing RS485 communication..."};
const char* const kTs01Sections[] = {"testing connection of GND pins...", "testing Vcc pins...",
                                     "testing I/O pins for leaks...",     "testing RTS pins...",
                                     "testing communication..."};

// The station's text with the adapter at `slot` given an "adapter" block.
std::string WithAdapter(std::string json, int slot, const std::string& block) {
  const std::string key = "\"slot\": " + std::to_string(slot) + ", \"layer\": 0, \"kind\": \"T-X01\",";
  json.insert(json.find(key) + key.size(), " \"adapter\": " + block + ",");
  return json;
}

class SerTest : public chktest::PluginTest {
 protected:
  SerTest() : PluginTest({"ts04.tst", "ts10.tst", "ts01.tst"}) {}
  // The module above the adapter at `slot`, with `members` added to it (its "pins",
  // "wireFaults", a variant) and `faults` of the driver's calls.
  PluginRun& RunSer(WORD slot, const std::string& members = "", const std::string& faults = "",
                    const std::string& adapter = "") {
    std::string json = StationFile("serial.json");
    if (!members.empty()) json = WithModule(json, slot, members);
    if (!adapter.empty()) json = WithAdapter(json, slot, adapter);
    if (!faults.empty()) json = WithFaults(json, faults);
    return Run("chk_ser", json, slot);
  }
  static bool AllClosed(WORD slot) {
    return bench::Bench::Current()->OpenChannels(0, slot, 0).empty() &&
           bench::Bench::Current()->OpenChannels(0, slot, 1).empty();
  }
};

// The station's three modules pass every section, in order, with no driver failure.
TEST_F(SerTest, TheStationsModulesPass) {
  struct Case {
    WORD slot;
    const char* heading;
    const char* mdd;
    std::vector<const char*> sections;
    WORD type;
  } cases[] = {
      {kTs04, "Module T-S04:\n", "T-S04 MDD: version ", {std::begin(kTs04Sections), std::end(kTs04Sections)}, 82},
      {kTs10, "Module T-S10/4xx:\n", "T-S10 MDD: version ", {std::begin(kTs10Sections), std::end(kTs10Sections)}, 88},
      {kTs01, "Module T-S01:\n", "T-S01 MDD: version ", {std::begin(kTs01Sections), std::end(kTs01Sections)}, 253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    PluginRun& r = RunSer(c.slot);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    EXPECT_EQ(r.params.moduleType, c.type);
    EXPECT_EQ(r.Count(c.heading), 1) << r.All();
    EXPECT_TRUE(r.Has(c.mdd)) << r.All();
    size_t at = 0;
    for (const char* s : c.sections) {
      const size_t i = r.Index(s, at);
      ASSERT_NE(i, std::string::npos) << s << "\n" << r.All();
      EXPECT_EQ(r.Verdict(s), "OK\n") << s << "\n" << r.All();
      at = i;
    }
    EXPECT_FALSE(r.Has("orb_")) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_TRUE(AllClosed(c.slot));
  }
}

// Faults of the modules, the adapter and the driver's calls, and the lines they give (result
// 21).
TEST_F(SerTest, FaultsAreFound) {
  struct Case {
    const char* what;
    WORD slot;
    std::string members, faults, adapter;
    ExpectedTexts texts;
  } cases[] = {
      {"T-S04: ground pin A29 open", kTs04, R"("pins": {"openGround": ["A29"]})", "", "",
       {{"A29 does not seem to have connection to GND\n", 1}, {"A10 does not seem", 0}}},
      {"T-S04: a receiver leaking 2 mA", kTs04, R"("pins": {"leaks": [{"a": "A23", "ohms": 1500}]})", "", "",
       {{"A23 seems to have connection to GND (I=1.9", 1}, {"A22 seems", 0}}},
      {"T-S04: channel C's driver dead", kTs04, R"("wireFaults": {"C": {"deadDriver": true}})", "", "",
       {{"A24 seems to have connection to GND (I=", 1}, {"A25 seems to have connection to GND (I=", 1},
        {"A27 seems to have connection to GND (I=", 1}, {"A34 seems", 0}, {"receive timeout error on ch. C\n", 1}}},
      {"T-S04: channel B's loop open", kTs04, "", "", R"({"stuckOpen": [120]})",
       {{"receive timeout error on ch. B\n", 1}, {"receive timeout error on ch. C", 0}, {"test completed, 1 errors found\n", 1}}},
      {"T-S04: channel A garbles its blocks", kTs04, R"("wireFaults": {"A": {"garbledFirst": true}})", "", "",
       {{"transmission error on ch. A (TMT: cah / RCV: 35h)\n", -1}, {"transmission error on ch. A (TMT: ", 150},
        {"transmission error on ch. B", 0}, {"test completed, 150 errors found\n", 1}}},
      {"T-S04: control 190 failed", kTs04, "",
       R"({"call": "orb_channel_control", "code": 1028, "count": 1, "slot": 4, "layer": 1})", "",
       {{"orb_channel_control(hCHcom...[0]): ", 1}, {"FAILED\n", 0}, {"test completed, 1 errors found\n", 1}}},
      {"T-S10: channels 0 and 1 joined", kTs10, R"("pins": {"leaks": [{"a": "GND1", "b": "GND2", "ohms": 1000}]})", "", "",
       {{"A5 does not seem to be isolated from A10 (", 1}, {"A10 does not seem to be isolated from A5 (", 1},
        {"A15 does not seem", 0}, {"test completed, 2 errors found\n", 1}}},
      {"T-S10: channel 3 leaking to the bus", kTs10, R"("pins": {"leaks": [{"a": "GND4", "ohms": 1000}]})", "", "",
       {{"A20 does not seem to be isolated from Tarbus (", 1}, {"A5 does not seem", 0}, {"test completed, 1 errors found\n", 1}}},
      {"T-S10: channel C does not send", kTs10, R"("wireFaults": {"C": {"deadDriver": true}})", "", "",
       {{"receive timeout error on ch. C\n", 1}, {"receive timeout error on ch. C->A\n", 1},
        {"receive timeout error on ch. A->C", 0}, {"test completed, 2 errors found\n", 1}}},
      {"T-S01: a Vcc pin at 4.5 V", kTs01, R"("pins": {"vccVolts": {"3": 4.5}})", "", "",
       {{"Vcc at pin A16 out of tolerance (4.500V)\n", 1}, {"Vcc at pin A11", 0}}},
      {"T-S01: RxD of channel 2 without its limiter", kTs01, R"("pins": {"missingClamps": ["A12"]})", "", "",
       {{"current at A12 (RxD) too low (", 1}, {"current at A7 ", 0}}},
      {"T-S01: RTS of channel 1 does not sink", kTs01, R"("pins": {"weakRts": [1]})", "", "",
       {{"current at A8 on Hi level too low (", 1}, {"current at A3 ", 0}}},
      {"T-S01: channel 1 never echoes", kTs01, R"("wireFaults": {"B": {"deadDriver": true}})", "", "",
       {{"Ch. 1: communication error (RCV timeout)\n", 3}, {"Ch. 0: ", 0}, {"FAILED\n", 0},
        {"test completed, 3 errors found\n", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRun& r = RunSer(c.slot, c.members, c.faults, c.adapter);
    EXPECT_EQ(r.params.result, 21u) << r.All();
    chktest::ExpectTexts(r, c.texts);
    EXPECT_TRUE(AllClosed(c.slot));
  }
}

// A block short of its last byte is a receive timeout for the T-S04, which collects the
// whole block, and passes on the T-S10, which judges the first byte that arrived; a block
// whose first read failed is collected by the further reads (result 6, no failed check).
TEST_F(SerTest, TheBlockCompletesByTheModulesRule) {
  PluginRun& ts04 = RunSer(kTs04, R"("wireFaults": {"A": {"lostEvery": 10}})");
  EXPECT_EQ(ts04.params.result, 21u) << ts04.All();
  EXPECT_EQ(ts04.Count("receive timeout error on ch. A\n"), 3) << ts04.All();  // RS232, RS422, RS485 A to B
  EXPECT_EQ(ts04.CountPrefix("transmission error"), 0);

  PluginRun& ts10 = RunSer(kTs10, R"("wireFaults": {"C": {"lostEvery": 10}})");
  EXPECT_EQ(ts10.params.result, 0u) << ts10.All();

  PluginRun& read = RunSer(kTs04, "", R"({"call": "orb_read_channel_block", "code": 1028, "count": 1, "slot": 4, "layer": 1})");
  EXPECT_EQ(read.params.result, 6u) << read.All();
  EXPECT_EQ(read.CountPrefix("orb_read_channel_block(hCHcom...): "), 1);
  EXPECT_EQ(read.CountPrefix("receive timeout"), 0);
  EXPECT_EQ(read.Count("test completed, no errors found\n"), 1);
}

// T-S01 pins routed over one and over two relays are held to half and a quarter of the
// limiter current: the same leak without a limiter (0.4 mA at 8 V) fails A8, routed over one
// relay, and passes A3, routed over two.
TEST_F(SerTest, TheLimiterCurrentFollowsTheRoute) {
  PluginRun& r = RunSer(kTs01, R"("pins": {"missingClamps": ["A3", "A8"], "leaks": [{"a": "A3", "ohms": 20000}, {"a": "A8", "ohms": 20000}]})");
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.CountPrefix("current at A8 (RTS) too low ("), 1) << r.All();  // one relay: L / 2
  EXPECT_EQ(r.CountPrefix("current at A3 (RTS) too low ("), 0) << r.All();     // two relays: L / 4
}

// The T-S10's RS485 blocks run 0xCB, 0xCB, 0xCA, 0xC8, ... each the one before XOR the
// pass; a sender that garbles first bytes shows them all (channel A sends to B twice: as
// the first channel and as the second's partner).
TEST_F(SerTest, TheFirstBytesRunByThePass) {
  PluginRun& r = RunSer(kTs10, R"("wireFaults": {"A": {"garbledFirst": true}})");
  std::vector<std::string> lines;
  for (const std::string& t : r.texts)
    if (t.rfind("transmission error on ch. A->B (TMT: ", 0) == 0) lines.push_back(t);
  ASSERT_EQ(lines.size(), 100u) << r.All();
  EXPECT_EQ(lines[0], "transmission error on ch. A->B (TMT: cbh / RCV: 34h)\n");
  EXPECT_EQ(lines[1], "transmission error on ch. A->B (TMT: cbh / RCV: 34h)\n");
  EXPECT_EQ(lines[2], "transmission error on ch. A->B (TMT: cah / RCV: 35h)\n");
  EXPECT_EQ(lines[3], "transmission error on ch. A->B (TMT: c8h / RCV: 37h)\n");
  EXPECT_EQ(r.CountPrefix("transmission error on ch. B->A"), 0);
}

// The T-S10's variants: 0 runs RS232 on every channel without control codes; beyond 1 only
// the insulation.
TEST_F(SerTest, TheT10VariantsRunTheirTests) {
  PluginRun& rs232 = RunSer(kTs10, R"("variant": 0)", R"({"call": "orb_channel_control", "code": 1028, "count": -1, "slot": 5, "layer": 1})");
  EXPECT_EQ(rs232.params.result, 0u) << rs232.All();
  EXPECT_EQ(rs232.Count("Module T-S10/232:\n"), 1);
  EXPECT_EQ(rs232.Verdict("testing RS232 communication..."), "OK\n") << rs232.All();
  EXPECT_FALSE(rs232.Has("testing RS422"));
  EXPECT_FALSE(rs232.Has("orb_"));

  PluginRun& other = RunSer(kTs10, R"("variant": 2)");
  EXPECT_EQ(other.params.result, 0u) << other.All();
  EXPECT_EQ(other.Verdict("testing insulation (at 5V)..."), "OK\n");
  EXPECT_EQ(other.CountContaining("communication"), 0) << other.All();
}

// With the T-S01's port base unreadable the procedure leaves the register word alone (the
// address would be the CPU's own I/O word 4); its drivers stay off, so the echo fails.
TEST_F(SerTest, AnUnreadablePortBaseTouchesNoRegister) {
  PluginRun& r = RunSer(kTs01, "", R"({"call": "orb_read_port", "code": 1028, "count": -1, "slot": 6, "layer": 1})");
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.CountPrefix("orb_read_port(): "), 1) << r.All();
  EXPECT_EQ(r.CountPrefix("orb_read_io_word"), 0);
  EXPECT_EQ(r.CountContaining("communication error (RCV timeout)"), 24);
  EXPECT_EQ(r.Verdict("testing RTS pins..."), "OK\n");
  const bool touched = bench::Bench::Current()->View(0, [](const bench::Board* bd) {
    const bench::Module* cpu = bd->ModuleAt(3, 0);
    return cpu->cpu->io.count(4) != 0;
  });
  EXPECT_FALSE(touched);
}

// A missing tolerance file ends the run before any driver is loaded.
TEST_F(SerTest, AMissingToleranceFileEndsTheRun) {
  std::filesystem::remove("ts04.tst");
  PluginRun& r = RunSer(kTs04);
  EXPECT_EQ(r.params.result, 1u);
  EXPECT_EQ(r.Count("Could not open the configuration file! Test aborted!\n"), 1);
  EXPECT_FALSE(r.Has("T-X01 MDD"));
}

// The test host runs the station's T-S10/4xx and exits 0.
TEST_F(SerTest, TheTestHostRunsTheStation) {
  const chktest::HostRun host = chktest::RunTestHost(
      home(), "bench/stations/serial.json", {"--board", "0", "--module", "5:1", "--cpu", "3:0", "chk_ser"});
  ASSERT_TRUE(host.ended) << "the test host did not end";
  EXPECT_TRUE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0) << host.text;
  EXPECT_NE(host.text.find("test completed, no errors found"), std::string::npos) << host.text;
}

}  // namespace
