// chk_lan's T-N02 and T-N03 procedure, driven as the test host drives it: the installed
// station lan.json (or a bench built from it with a fault), the installed tolerance files,
// the operator's cable actions at the procedure's instructions and the virtual clock.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "bench/wires.h"
#include "chk/testing/plugin_run.h"
#include "orbw32.h"

namespace {

using chktest::PluginRun;

// The module under test at slot:1, its partner's cable and the module's type byte.
struct Station {
  const char* name;
  WORD slot;
  const char* cable;
  const char* mac;  // printed for serial number 1234
};
const Station kStations[] = {
    {"TN03", 1, "eth1", "MAC address is: 40:4b:52:50:4:d2\n"},
    {"TN02", 3, "eth3", "MAC address is: 40:4b:52:51:4:d2\n"},
};

const char* const kSections[] = {"Testing transformer...", "Internal loop-back test...", "Packet test...",
                                 "Checking MAC address..."};

class LanTest : public chktest::PluginTest {
 protected:
  LanTest() : PluginTest({"tn02.tst", "tn03.tst"}) { cpuSlot = 7; }

  // A run on `json` of the module at slot:1. The operator unplugs the partner's cable for
  // the loop-back test and plugs it in for the packet test (unless `plug` is false).
  PluginRun& RunLan(const std::string& json, const Station& st, bool plug = true, const char* serial = "1234",
                    const std::function<void(PluginRun&)>& prepare = {}) {
    const std::string cable = st.cable;
    return Run("chk_lan", json, st.slot, [&, cable, plug](PluginRun& r) {
      std::snprintf(r.params.serialNumber, sizeof r.params.serialNumber, "%s", serial);
      r.onText = [cable, plug](const std::string& text, TestParams&) {
        if (text == "##oPlease disconnect all cables from module") bench::SetCablePlugged(cable, false, nullptr);
        if (text == "##oPlease connect the ETH modules" && plug) bench::SetCablePlugged(cable, true, nullptr);
      };
      if (prepare) prepare(r);
    });
  }

  static DWORD Port(WORD slot, WORD layer, DWORD port) {
    DWORD value = 0;
    EXPECT_EQ(orb_read_port(0, slot, layer, port, 4, 2, &value) & 0xFFFF, 0u);
    return value;
  }
  static std::string Lan() { return StationFile("lan.json"); }
};

// Each module of the station passes every section, its window and its partner's assigned
// where their slots put them; the MAC address written from the serial number stays when
// the module is tested again under another one.
TEST_F(LanTest, StationModulesPass) {
  for (const Station& st : kStations) {
    SCOPED_TRACE(st.name);
    PluginRun& r = RunLan(Lan(), st);
    EXPECT_EQ(r.returned, 0) << r.All();
    EXPECT_EQ(r.params.result, 0u);
    for (const char* s : kSections) EXPECT_EQ(r.Verdict(s), "OK\n") << s << "\n" << r.All();
    EXPECT_EQ(r.Count(st.mac), 1) << r.All();
    EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
    EXPECT_EQ(r.CountPrefix("T-X01 MDD: version "), 1);
    EXPECT_EQ(Port(st.slot, 1, 0x42), ((st.slot * 16u) | (st.slot + 1u)) * 256u);
    EXPECT_EQ(Port(st.slot + 1, 0, 0x42), (st.slot + 1u) * 0x1100u);

    PluginRun& again = RunLan(Lan(), st, true, "99");
    EXPECT_EQ(again.params.result, 0u) << again.All();
    EXPECT_EQ(again.Count(st.mac), 1) << again.All();
  }
}

// A fault of the module or of its port is found by its section: result 21 with its text.
struct FaultCase {
  const char* name;
  std::string members;  // of the T-N03 at 1:1
  bool plug;
  const char* text;
};
const FaultCase kFaults[] = {
    {"OpenTxWinding", R"("pins": {"openWindings": ["TX"]})", true, "TX pins of transformer are not OK\n"},
    {"OpenRxWinding", R"("pins": {"openWindings": ["RX"]})", true, "RX pins of transformer are not OK\n"},
    {"LeakA2ToA4", R"("pins": {"leaks": [{"a": "A2", "b": "A4", "ohms": 1000}]})", true,
     "detected current flow between A2 and A4\n"},
    {"LostFrame", R"("wireFaults": {"ETH": {"lostNext": 1}})", true, "got wrong value from index register 0x0124\n"},
    {"CableLeftUnplugged", "", false, "RX and TX of tested module are not connected\n"},
    {"LineControlRegister", R"("pins": {"registerValues": {"0x0112": 0}})", true,
     "got wrong value from index register 0x0112\n"},
};

class LanFaultTest : public LanTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LanFaultTest, FaultGivesItsText) {
  const FaultCase& c = kFaults[GetParam()];
  const std::string json = c.members.empty() ? Lan() : chktest::WithModule(Lan(), 1, c.members);
  PluginRun& r = RunLan(json, kStations[0], c.plug);
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, 21u);
  EXPECT_EQ(r.Count(c.text), 1) << r.All();
  EXPECT_EQ(r.Count("##wcr"), 1);
  EXPECT_TRUE(r.Has("MAC address is: ")) << r.All();  // the sections after it still run
}

INSTANTIATE_TEST_SUITE_P(Faults, LanFaultTest, ::testing::Range<size_t>(0, std::size(kFaults)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kFaults[info.param].name); });

// A lost frame is reported and counted at each check of the loop-back test that it fails:
// its event, its status and length, and each of the 100 words (the first 20 errors printed).
TEST_F(LanTest, LoopBackChecksAllGoOnAfterALostFrame) {
  PluginRun& r = RunLan(chktest::WithModule(Lan(), 1, R"("wireFaults": {"ETH": {"lostNext": 1}})"), kStations[0]);
  EXPECT_EQ(r.Count("got wrong value from register 0x0000\n"), 1) << r.All();
  EXPECT_EQ(r.Count("received data not correct\n"), 19) << r.All();
  EXPECT_EQ(r.Count("test completed, 101 errors found\n"), 1) << r.All();
  EXPECT_EQ(r.Verdict("Packet test..."), "OK\n");
}

// A partner only at adapter slot - 1 is not one for chk_lan: no packet test, the other
// sections run. The T-N02 at 3:1 has the T-N02 at 2:0 below; its own partner moves to 5:0.
TEST_F(LanTest, PartnerOnlyBelowGivesNoPacketTest) {
  std::string json = Lan();
  for (auto [from, to] : {std::pair{R"("slot": 4, "layer": 0, "kind": "T-N03")", R"("slot": 5, "layer": 0, "kind": "T-N03")"},
                          std::pair{"0/4:0/ETH", "0/5:0/ETH"}}) {
    size_t at = json.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    json.replace(at, std::string(from).size(), to);
  }
  PluginRun& r = RunLan(json, kStations[1]);
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.Count("Could not access ETH module 2\n"), 1);
  EXPECT_EQ(r.Count("No packet test possible\n"), 1);
  EXPECT_EQ(r.Verdict("Packet test..."), "(no section)");
  for (const char* s : {kSections[0], kSections[1], kSections[3]}) EXPECT_EQ(r.Verdict(s), "OK\n") << s;
}

// A window the module already has is taken over: nothing is written to its ports.
TEST_F(LanTest, WindowAlreadyEnabledIsTakenOver) {
  PluginRun& r = RunLan(Lan(), kStations[0], true, "1234", [](PluginRun&) {
    const DWORD base = 0x5000, on = 1;
    ASSERT_EQ(orb_write_port(0, 1, 1, 0x42, 4, 2, &base) & 0xFFFF, 0u);
    ASSERT_EQ(orb_write_port(0, 1, 1, 0x40, 4, 2, &on) & 0xFFFF, 0u);
  });
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(Port(1, 1, 0x42), 0x5000u);
}

// The MAC address check stops at a failed read: it neither writes an address nor reports
// one, and its failure is the run's result (6) without a counted error. An address that
// starts with 0x40 is kept.
TEST_F(LanTest, MacAddressCheck) {
  const std::string stored =
      chktest::WithModule(Lan(), 1, R"("eeprom": {"words": {"2040": 4416, "2041": 13090, "2042": 21828}})");
  PluginRun& failed = RunLan(stored, kStations[0], true, "1234", [](PluginRun&) {
    bench::Bench::Current()->Inject(bench::Fault{"orb_read_channel_block", 0xA3E0, 1, 0, 0, 1, 1});
  });
  EXPECT_EQ(failed.params.result, 6u) << failed.All();
  EXPECT_EQ(failed.CountPrefix("orb_read_channel_block(...,MAC_Adress): "), 1) << failed.All();
  EXPECT_EQ(failed.Verdict("Checking MAC address..."), "FAILED\n");
  EXPECT_FALSE(failed.Has("MAC address is: "));
  EXPECT_EQ(failed.Count("test completed, no errors found\n"), 1);

  PluginRun& blank = RunLan(Lan(), kStations[0], true, "1234", [](PluginRun&) {
    bench::Bench::Current()->Inject(bench::Fault{"orb_read_channel_block", 0xA3E0, 1, 0, 0, 1, 1});
  });
  EXPECT_EQ(blank.params.result, 6u);
  PluginRun& after = RunLan(Lan(), kStations[0], true, "77");
  EXPECT_EQ(after.Count("MAC address is: 40:4b:52:50:0:4d\n"), 1) << after.All();  // nothing was written before

  PluginRun& kept = RunLan(stored, kStations[0]);
  EXPECT_EQ(kept.params.result, 0u) << kept.All();
  EXPECT_EQ(kept.Count("MAC address is: 40:11:22:33:44:55\n"), 1) << kept.All();
}

// A missing tolerance file ends the run before any driver is loaded.
TEST_F(LanTest, MissingToleranceFile) {
  std::filesystem::remove(tst_ / "tn03.tst");
  PluginRun& r = RunLan(Lan(), kStations[0]);
  EXPECT_EQ(r.Count("Could not open the configuration file! Test aborted!\n"), 1) << r.All();
  EXPECT_EQ(r.params.result, 1u);
  EXPECT_FALSE(r.Has("T-X01 MDD"));
}

}  // namespace
