// chk_box244's gateway test through TestFunction as the test host calls it (its share as
// drive H:, the CPU connection to the box's CPU module at slot 1), on the installation's
// orb244.json station and on that station with faults, on the virtual clock; and one run
// of the test host program on the station.
#include <filesystem>
#include <string>

#include "bench/bench.h"
#include "chk/testing/plugin_run.h"
#include "orbw32.h"
#include "run.h"
#include "testing/home.h"
#include "win32/path.h"

namespace {

using chktest::PluginRun;
using chktest::Replaced;

constexpr char kQuestion[] = "##yFirmware exists:\nCAN: 1.B\nLAN: 2.A\nWLAN: 1.C\nFlash anyway?";

class Box244Test : public chktest::PluginTest {
 protected:
  Box244Test() : PluginTest({}) { cpuSlot = 1; }
  void SetUp() override {
    PluginTest::SetUp();
    testhost::RegisterShareDrive();
  }

  PluginRun& RunBox(const std::string& json, std::deque<int> answers = {}) {
    return Run("chk_box244", json, 0, [&](PluginRun& r) { r.answers = std::move(answers); });
  }
  static std::string Station() { return StationFile("orb244.json"); }

  // The CPU module's network record (area 40, 30 bytes) as it is on the bench.
  static std::string NetworkRecord() {
    BYTE bytes[30] = {};
    EXPECT_EQ(orb_read_eeprom_area(0, 1, 0, 40, 0, 30, bytes, 0) & 0xFFFF, 0u);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  static std::string SystemIns() {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) { return b->ModuleAt(1, 0)->cpu->systemIns; });
  }
};

// The first run flashes without asking (the WLAN program is missing): the network record
// with the box's address and a MAC address from the module's type and serial number, the
// radio image in sector 126, the system INS; the CPU module comes back and runs the INS's
// WLAN program. A second run asks, and "no" keeps the record and the flash as they are;
// "yes" flashes again.
TEST_F(Box244Test, TheStationFlashesOnceThenAsks) {
  PluginRun& first = RunBox(Station());
  EXPECT_EQ(first.returned, 0) << first.All();
  EXPECT_EQ(first.params.result, 0u);
  EXPECT_FALSE(first.Has("##y")) << first.All();
  const size_t writing = first.Index("Writing firmware to FLASH");
  ASSERT_NE(writing, std::string::npos) << first.All();
  for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(first.texts[writing + i], ".") << first.All();
  EXPECT_EQ(first.texts[writing + 6], "OK\n");
  chktest::ExpectTexts(first, {{"CPU-Module: S/N: 120388\n", 1},
                               {"CAN-Module: S/N: 580422\n", 1},
                               {"Board:      S/N: 244017\n", 1},
                               {"WLAN: 1.C\n", 1},
                               {"test completed, no errors found\n", 1}});
  EXPECT_EQ(first.Verdict("Testing host interfaces (WLAN/LAN)..."), "OK\n");
  EXPECT_EQ(first.Verdict("Testing CAN interfaces..."), "OK\n");
  const std::string record = NetworkRecord();
  const unsigned char expected[30] = {0xEF, 1,    0x0C, 0x80, 1,    0,    0,    0,    0,    0,
                                      0xF0, 0,    0xA8, 0xC0, 0,    0xFF, 0xFF, 0xFF, 0,    0,
                                      0,    0,    0x40, 0x4B, 0x52, 12,   0x44, 0xD6, 0,    0};  // serial 120388
  EXPECT_EQ(record, std::string(reinterpret_cast<const char*>(expected), 30));
  EXPECT_EQ(SystemIns(), "H:\\POST\\QA\\ProbeHost\\ORB-244\\Gw1Firmware.ins");
  EXPECT_EQ(first.params.cpuHandle, 0u);  // the new connection, ended by the host after the run

  PluginRun& no = RunBox(Station(), {0});
  EXPECT_EQ(no.Count(kQuestion), 1) << no.All();
  EXPECT_FALSE(no.Has("Writing firmware to FLASH"));
  EXPECT_EQ(no.params.result, 0u) << no.All();
  EXPECT_EQ(NetworkRecord(), record);

  PluginRun& yes = RunBox(Station(), {1});
  EXPECT_EQ(yes.Count(kQuestion), 1);
  EXPECT_TRUE(yes.Has("Writing firmware to FLASH"));
  EXPECT_EQ(yes.params.result, 0u) << yes.All();
}

// The test host runs the installation's station (its share registered as H: by the host)
// and exits 0; the two address-resolution commands are recorded, not run.
TEST_F(Box244Test, TheTestHostRunsTheStation) {
  chktest::ExpectHostPasses(home(), "orb244.json", {"--board", "0", "--cpu", "1:0", "chk_box244"},
                            "Writing firmware to FLASH.....OK");
  EXPECT_EQ(krt::testing::ReadHostFile(home() + "/host-commands.log"),
            "arp -d 192.168.0.240\narp -d 192.168.0.250\n");
}

// Faults of the box and how the test ends: the flash steps and a CPU module that does not
// come back end the test at once (no end text, the system INS not written where the step
// before failed, no stale handle in the block); the host interfaces and the CAN frame are
// counted and the test goes on to its end.
TEST_F(Box244Test, FaultsEndTheTestOrAreCounted) {
  const std::string emptyShare = home() + "/empty-share";
  std::filesystem::create_directories(emptyShare);
  struct Case {
    const char* what;
    std::string json;
    bool noInsFile;  // H: is a share without the INS file
    DWORD result;
    const char* line;
    int lines;
    bool endText, insWritten;
  } cases[] = {
      {"sector 126 bad", Replaced(Station(), R"("sectorSize": 131072)", R"("sectorSize": 131072, "badSectors": [126])"),
       false, 21, "Error: firmware in flash has errors\n", 1, false, false},
      {"no system INS at the fixed path", Station(), true, 21, "Error writing system INS to flash: ", 1, false, false},
      {"the CPU module does not come back",
       Replaced(Station(), R"("boards": [)",
                R"("faults": [{"call": "orb_connect_cpu", "board": 0, "slot": 1, "skip": 1, "code": 1800},
                              {"call": "orb_exit_cpu", "board": 0, "slot": 1, "code": 1800, "count": -1}], "boards": [)"),
       false, 2, "orb_connect_cpu(0,1,0 ...): ", 1, false, true},
      {"board 10 silent", Replaced(Station(), R"("board": 10, "aliasOf": 0)", R"("board": 10, "aliasOf": 0, "reacts": false)"),
       false, 21, "Ethernet connection via board 10 not working: ", 1, true, true},
      {"a lost CAN frame",
       Replaced(Station(), R"("CAN1": "a" })", R"("CAN1": "a" }, "wireFaults": {"CAN0": {"lostNext": 1}})"), false, 21,
       "communication error (TMT=", 8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.noInsFile) {
      ASSERT_TRUE(w32::RegisterDrive('H', emptyShare));
    }
    PluginRun& r = RunBox(c.json);
    if (c.noInsFile) {
      std::filesystem::remove(home() + "/dosdevices");
      testhost::RegisterShareDrive();
    }
    EXPECT_EQ(r.params.result, c.result) << r.All();
    EXPECT_EQ(r.CountPrefix(c.line), c.lines) << r.All();
    EXPECT_EQ(r.Has("test completed, "), c.endText) << r.All();
    if (c.endText) {
      EXPECT_TRUE(r.Has("test completed, " + std::to_string(c.lines) + " errors found\n"));
    }
    EXPECT_EQ(!SystemIns().empty(), c.insWritten);
    EXPECT_EQ(r.params.cpuHandle, 0u);
  }
}

// Edges: a board 10 that answers 0x501 once is asked four times more and needs no reset (a
// reset of it would fail here); an ORB-244-2 asks before the CAN test and "no" skips it; an
// abort during the host interfaces ends the test with result 1 and status 2.
TEST_F(Box244Test, Edges) {
  const std::string busyOnce = Replaced(
      Station(), R"("board": 10, "aliasOf": 0)",
      R"("board": 10, "aliasOf": 0, "faults": [{"call": "orb_board_reacting", "code": 1281, "count": 1},
                                                {"call": "orb_reset_board", "code": 1800, "count": -1}])");
  PluginRun& busy = RunBox(busyOnce);
  EXPECT_EQ(busy.params.result, 0u) << busy.All();
  EXPECT_EQ(busy.Verdict("Testing host interfaces (WLAN/LAN)..."), "OK\n");

  PluginRun& second = RunBox(Replaced(Station(), R"("chip": { "variant": 1,)", R"("chip": { "variant": 2,)"), {0});
  EXPECT_EQ(second.Count("ORB-244-2:\n"), 1) << second.All();
  EXPECT_EQ(second.Count("##yTest CAN interface (suitable connectors needed)?"), 1);
  EXPECT_FALSE(second.Has("Testing CAN interfaces..."));
  EXPECT_EQ(second.params.result, 0u);

  PluginRun& aborted = Run("chk_box244", Station(), 0, [](PluginRun& r) {
    r.onText = [](const std::string& text, TestParams& p) {
      if (text == "Testing host interfaces (WLAN/LAN)...") chk::WriteTestStatus(&p, chk::kStatusAbortRequested);
    };
  });
  EXPECT_EQ(aborted.Count("Test aborted on user request!\n"), 1) << aborted.All();
  EXPECT_FALSE(aborted.Has("Testing CAN interfaces..."));
  EXPECT_EQ(aborted.params.result, 1u);
  EXPECT_EQ(chk::ReadTestStatus(&aborted.params), chk::kStatusFailed);
}

}  // namespace
