// chk_cpu's ORB-P11 and ORB-P12 procedures, driven as the test host drives them: the
// installed station cpu.json (or a bench built from it with a fault), the installed
// tolerance file, the operator's answers and cable actions and the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "bench/wires.h"
#include "chk/testing/plugin_run.h"
#include "orbw32.h"

namespace {

using chktest::PluginRun;

const char* const kP12Sections[] = {"testing 3.3V pin...", "testing GND pins...", "testing insulation of DATA pins (at 3V)...",
                                    "RAM test...", "FLASH test...", "testing parallel port...", "testing serial port...",
                                    "internal ETH test...", "ETH packet test...", "Checking MAC address..."};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class CpuTest : public chktest::PluginTest {
 protected:
  CpuTest() : PluginTest({"orbp11.tst", "orbp14.tst"}) {}

  // A run on `json` of the CPU module at slot:1, connected to it; the ORB-P12 with the
  // all-steps marker. The operator unplugs "eth1" for the loop-back test and plugs it in for
  // the packet test (unless `plug` is false).
  PluginRun& RunCpu(const std::string& json, WORD slot, bool plug = true, const std::function<void(PluginRun&)>& prepare = {}) {
    cpuSlot = slot;
    cpuLayer = 1;
    return Run("chk_cpu", json, slot, [&, plug](PluginRun& r) {
      std::snprintf(r.params.serialNumber, sizeof r.params.serialNumber, "%s", "1234");
      chk::WriteParamWord(&r.params, chk::kAllStepsOffset, chk::kAllStepsMarker);
      r.onText = [plug](const std::string& text, TestParams&) {
        if (text == "##oPlease disconnect all cables from module") bench::SetCablePlugged("eth1", false, nullptr);
        if (text == "##oPlease connect the ETH modules" && plug) bench::SetCablePlugged("eth1", true, nullptr);
      };
      if (prepare) prepare(r);
    });
  }
  static std::string Cpu() { return StationFile("cpu.json"); }
};

// Both modules of the station pass every section; the ORB-P12's MAC address is made from
// the serial number (1234: 0xD2 0x04) and its packet test exchanged the frames both ways.
TEST_F(CpuTest, StationModulesPass) {
  PluginRun& p12 = RunCpu(Cpu(), 1);
  EXPECT_EQ(p12.returned, 0) << p12.All();
  EXPECT_EQ(p12.params.result, 0u);
  for (const char* s : kP12Sections) EXPECT_EQ(p12.Verdict(s), "OK\n") << s << "\n" << p12.All();
  EXPECT_EQ(p12.Count("MAC address is: 40:4b:52:c:d2:4\n"), 1) << p12.All();
  EXPECT_EQ(p12.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(p12.CountPrefix("T-X01 MDD: version "), 1);
  EXPECT_FALSE(p12.Has("No packet test possible\n"));

  PluginRun& p11 = RunCpu(Cpu(), 3);
  EXPECT_EQ(p11.params.result, 0u) << p11.All();
  for (const char* s : {kP12Sections[0], kP12Sections[1], kP12Sections[2], kP12Sections[3], kP12Sections[4],
                        kP12Sections[5], kP12Sections[6]})
    EXPECT_EQ(p11.Verdict(s), "OK\n") << s << "\n" << p11.All();
  EXPECT_FALSE(p11.Has("internal ETH test..."));
}

// A fault of the module or of its lines is found by its section: result 21 with its text.
struct FaultCase {
  const char* name;
  WORD slot;
  std::string members;  // of the module under test
  bool plug;
  const char* text;     // a prefix of the failure's line
  int count = 1;        // its lines
};
const FaultCase kFaults[] = {
    {"OpenTxWinding", 1, R"("pins": {"openWindings": ["TX"]})", true,
     "TX pins of transformer are not OK (resistance to high)\n"},
    {"LeakA2ToA4", 1, R"("pins": {"leaks": [{"a": "A2", "b": "A4", "ohms": 1000}]})", true,
     "detected current flow between A2 and A4\n"},
    {"LostFrame", 1, R"("wireFaults": {"ETH": {"lostNext": 1}})", true, "got wrong value from index register 0x0124\n"},
    {"CableLeftUnplugged", 1, "", false, "RX and TX of tested module are not connected\n"},
    {"LptDataBitStuckLow", 1, R"("pins": {"stuckOutputs": {"3": false}})", true,
     "Hi bit 3 (pin A31) of LPT data register gives Lo output ("},
    {"NoEcho", 3, R"("wireFaults": {"COM": {"deadDriver": true}})", true, "transmission error (timeout)\n", 10},
    {"DataPinLeak", 3, R"("pins": {"leaks": [{"a": "A2", "b": "GND", "ohms": 1000}]})", true,
     "A2 seems to have connection to GND (I="},
    {"OpenGround", 3, R"("pins": {"openGround": ["A9"]})", true, "A9 does not seem to have connection to GND\n"},
    {"GpioPinStuckLow", 5, R"("pins": {"stuckOutputs": {"28": false}})", true, "voltage at pin A23 too low for log. 1 ("},
    {"TerminationTooHigh", 5, R"("pins": {"terminationOhms": 300})", true, "resistance between A1 and A3 too high ("},
    {"OrbP14OpenRxWinding", 5, R"("pins": {"openWindings": ["RX"]})", true,
     "RX pins of transformer are not OK (resistance to high)\n"},
};

class CpuFaultTest : public CpuTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CpuFaultTest, FaultGivesItsText) {
  const FaultCase& c = kFaults[GetParam()];
  const std::string json = c.members.empty() ? Cpu() : chktest::WithModule(Cpu(), c.slot, c.members);
  PluginRun& r = RunCpu(json, c.slot, c.plug);
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, 21u);
  EXPECT_EQ(r.CountPrefix(c.text), c.count) << r.All();
  EXPECT_EQ(r.Count("##wcr"), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, CpuFaultTest, ::testing::Range<size_t>(0, std::size(kFaults)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kFaults[info.param].name); });

// A lost frame ends chk_cpu's loop-back test at its first failed check: its line, one error,
// the separator; the packet test still runs.
TEST_F(CpuTest, LostFrameEndsTheLoopBackTest) {
  PluginRun& r = RunCpu(chktest::WithModule(Cpu(), 1, R"("wireFaults": {"ETH": {"lostNext": 1}})"), 1);
  EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1) << r.All();
  EXPECT_FALSE(r.Has("got wrong value from register 0x0000\n"));
  EXPECT_EQ(r.Verdict("ETH packet test..."), "OK\n") << r.All();
}

// A RAM word that reads wrong is reported with its address; the read failure too.
TEST_F(CpuTest, RamWordReadsWrong) {
  PluginRun& r = RunCpu(Cpu(), 1, true, [](PluginRun&) {
    bench::Bench::Current()->Inject(bench::Fault{"orb_read_memory", 0xA3E0, 1, 5, 0, 1, 1});
  });
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.CountPrefix("orb_read_memory(hCPUModule...): "), 1) << r.All();
  EXPECT_EQ(r.Count("RAM error @ addr. 7c5000 (read: 0x0 expected 0xbadf00d)\n"), 1) << r.All();
}

// The partner: one only at adapter slot - 1 is found; none gives no packet test while the
// other sections run.
TEST_F(CpuTest, PartnerBelowOrNone) {
  const std::string below = Replace(Replace(Cpu(), R"("slot": 2, "layer": 0, "kind": "T-N02")", R"("slot": 0, "layer": 0, "kind": "T-N02")"),
                                    "0/2:0/ETH", "0/0:0/ETH");
  PluginRun& found = RunCpu(below, 1);
  EXPECT_EQ(found.params.result, 0u) << found.All();
  EXPECT_EQ(found.Verdict("ETH packet test..."), "OK\n");

  const std::string none = Replace(Replace(Cpu(), R"("slot": 2, "layer": 0, "kind": "T-N02")", R"("slot": 6, "layer": 0, "kind": "T-N02")"),
                                   "0/2:0/ETH", "0/6:0/ETH");
  PluginRun& r = RunCpu(none, 1);
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.Count("Could not access ETH module\n"), 1);
  EXPECT_EQ(r.Count("No packet test possible\n"), 1);
  EXPECT_EQ(r.Verdict("ETH packet test..."), "(no section)");
  EXPECT_EQ(r.Verdict("internal ETH test..."), "OK\n");
  EXPECT_TRUE(r.Has("MAC address is: "));
}

// The MAC address check stops at a failed read: no address written or printed, result 6
// without a counted error; a stored address that starts with 0x40 is kept.
TEST_F(CpuTest, MacAddressCheck) {
  const std::string stored =
      chktest::WithModule(Cpu(), 1, R"("eeprom": {"words": {"2040": 4416, "2041": 13090, "2042": 21828}})");
  PluginRun& failed = RunCpu(stored, 1, true, [](PluginRun&) {
    bench::Bench::Current()->Inject(bench::Fault{"orb_read_channel_block", 0xA3E0, 1, 0, 0, 1, 1});
  });
  EXPECT_EQ(failed.params.result, 6u) << failed.All();
  EXPECT_EQ(failed.CountPrefix("orb_read_channel_block(...,MAC_Adress): "), 1) << failed.All();
  EXPECT_EQ(failed.Verdict("Checking MAC address..."), "FAILED\n");
  EXPECT_FALSE(failed.Has("MAC address is: "));

  PluginRun& kept = RunCpu(stored, 1);
  EXPECT_EQ(kept.params.result, 0u) << kept.All();
  EXPECT_EQ(kept.Count("MAC address is: 40:11:22:33:44:55\n"), 1) << kept.All();
}

// The FLASH section: skipped without a text for tester "KRT32", declined by "no".
TEST_F(CpuTest, FlashSectionByTesterAndAnswer) {
  PluginRun& krt = RunCpu(Cpu(), 3, true, [](PluginRun& r) {
    std::snprintf(r.params.testerName, sizeof r.params.testerName, "%s", "KRT32");
  });
  EXPECT_EQ(krt.params.result, 0u) << krt.All();
  EXPECT_FALSE(krt.Has("FLASH"));
  EXPECT_EQ(krt.Verdict("testing parallel port..."), "OK\n");

  PluginRun& no = RunCpu(Cpu(), 3, true, [](PluginRun& r) { r.answers = {0}; });
  EXPECT_EQ(no.params.result, 0u) << no.All();
  EXPECT_EQ(no.Count("No FLASH test on user request!\n"), 1);
  EXPECT_EQ(no.Verdict("FLASH test..."), "(no section)");
}

// The ORB-P12's step selector without the all-steps marker: of steps 0 to 3 only the
// selected one runs; the sections from the FLASH test on always.
TEST_F(CpuTest, StepSelectorRunsOneOfTheFirstSteps) {
  PluginRun& r = RunCpu(Cpu(), 1, true, [](PluginRun& run) {
    chk::WriteParamWord(&run.params, chk::kAllStepsOffset, 0);
    chk::WriteParamWord(&run.params, chk::kStepSelectorOffset, 2);
  });
  EXPECT_EQ(r.params.result, 0u) << r.All();
  EXPECT_EQ(r.Verdict(kP12Sections[2]), "OK\n");
  for (const char* s : {kP12Sections[0], kP12Sections[1], kP12Sections[3]}) EXPECT_EQ(r.Verdict(s), "(no section)") << s;
  EXPECT_EQ(r.Verdict("Checking MAC address..."), "OK\n");
}

// The 3.3 V pin is judged by its size: -3.2 V passes.
TEST_F(CpuTest, NegativeSupplyReadingPasses) {
  const std::string json = Replace(Cpu(), R"("kind": "T-X01", "version": "C1", "serial": 128073,)",
                                   R"("kind": "T-X01", "version": "C1", "serial": 128073,
          "adapter": { "loads": [{ "a": "A21", "b": "GND", "volts": -3.2, "ohms": 0.001 }] },)");
  PluginRun& r = RunCpu(json, 1);
  EXPECT_EQ(r.Verdict("testing 3.3V pin..."), "OK\n") << r.All();
  EXPECT_EQ(r.params.result, 0u) << r.All();
}

// The ORB-P14 writes its network record from the production record's serial number
// (140066 = 0x22322: 0x2320 after the fold) and prints its MAC address; run again, it keeps
// the stored record (an EEPROM write would now fail) and prints its address. Serial 0x12345
// folds to 0x2344.
TEST_F(CpuTest, OrbP14NetworkRecord) {
  PluginRun& r = RunCpu(Cpu(), 5);
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  for (const char* s : {"testing 3.3V pin...", "testing GND pins...", "testing ethernet transformer...",
                        "testing CPU GPIO...", "testing FPGA GPIO...", "testing RS232..."})
    EXPECT_EQ(r.Verdict(s), "OK\n") << s << "\n" << r.All();
  EXPECT_EQ(r.Count("MAC address is: 40:4b:52:e:20:23\n"), 1) << r.All();
  BYTE record[36] = {};
  DWORD length = 36;
  ASSERT_EQ(orb_open_eeprom(0, 5, 1, 0) & 0xFFFF, 0u);
  ASSERT_EQ(orb_read_eeprom_area(0, 5, 1, 40, 0, length, record, 0) & 0xFFFF, 0u);
  orb_close_eeprom(0, 5, 1, 0);
  const BYTE head[] = {0xEF, 1, 0x0E, 0x80, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record, head, sizeof head), 0);
  const BYTE address[] = {0xDD, 0, 0xA8, 0xC0, 0, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(record + 12, address, sizeof address), 0);
  EXPECT_EQ(record[30], 4);
  EXPECT_EQ(record[32], 4);

  PluginRun& again = RunCpu(Cpu(), 5, true, [](PluginRun&) {
    bench::Bench::Current()->Inject(bench::Fault{"orb_write_eeprom_area", 0xA3E0, -1, 0, 0, 5, 1});
  });
  EXPECT_EQ(again.params.result, 0u) << again.All();
  EXPECT_EQ(again.Count("MAC address is: 40:4b:52:e:20:23\n"), 1) << again.All();

  PluginRun& other = RunCpu(chktest::WithModule(Cpu(), 5, R"("production": {"version": 4, "serial": 74565})"), 5);
  EXPECT_EQ(other.Count("MAC address is: 40:4b:52:e:44:23\n"), 1) << other.All();
}

}  // namespace
