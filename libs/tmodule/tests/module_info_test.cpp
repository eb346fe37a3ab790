// CModuleInfo on a bench: identification and production records, the ORB-1536's board
// information, chip versions, the user area, titles and the error boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_info.h"
#include "testing/boxes.h"
#include "tmodule_fixture.h"

namespace {

// Area 27 with a month of 13: version 4, serial 1, 15.13.2021, state "Passed".
const char kBadDate[] = "0400" "01000000" "0f0d" "e507" "5061737365640000000000" "00";

const std::string kBench = std::string(R"({"boards": [
  {"board": 0, "kind": "ORB-238", "modules": [
     {"slot": 1, "kind": "T-A06/R", "variant": 2, "version": "C2", "serial": 410233,
      "production": {"version": 4, "serial": 77, "date": "2021-02-11", "state": "Ok", "extra": 9}},
     {"slot": 2, "kind": "T-D02", "reacts": false},
     {"slot": 3, "kind": "ORB-P11", "chipVersion": 5},
     {"slot": 4, "kind": "T-A07", "identifyError": 34273},
     {"slot": 5, "kind": "T-A07", "production": {"version": 3, "extra": 7, "state": "1stTest", "date": "1999-12-31"}},
     {"slot": 6, "kind": "T-A07", "production": {"state": "PassedFinal"}},
     {"slot": 6, "layer": 1, "kind": "T-A07", "production": {"state": " Blank"}},
     {"slot": 7, "kind": "T-A07", "production": false},
     {"slot": 8, "kind": "T-A07", "production": "blank"},
     {"slot": 10, "kind": "T-A07", "eeprom": {"areas": {"27": ")") + kBadDate + R"("}}},
     {"slot": 11, "kind": "T-A07", "chipVersion": 2585, "version": 2650, "eeprom": {"areas": {"11": 40}}},
     {"slot": 12, "kind": "T-A07", "chipVersion": 65280, "version": 65402}
   ]},
  {"board": 5, "kind": "ORB-1536", "chip": {"version": "A3", "serial": 153602}},
  {"board": 6, "kind": "ORB-1536"}
]})";

class ModuleInfo : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    UseBench(kBench);
  }
  // Identifies the module at (board, slot, layer) into the object m.
  WORD Read(CModuleInfo& m, DWORD board, DWORD slot, DWORD layer = 0) {
    m.board = board;
    m.slot = slot;
    m.layer = layer;
    return m.ReadModuleInfo();
  }
};

TEST_F(ModuleInfo, IdentityAndProductionRecord) {
  CModuleInfo m;
  EXPECT_EQ(m.mddHandle, 0u);
  EXPECT_EQ(m.loadingDialog, nullptr);
  EXPECT_EQ(m.eepromWords, nullptr);
  EXPECT_EQ(m.Control(0), -1);

  ASSERT_EQ(Read(m, 0, 1), 0);
  EXPECT_EQ(m.moduleType, 21u);
  EXPECT_EQ(m.subType, 2u);
  EXPECT_EQ(m.version, 0x0243u);
  EXPECT_EQ(m.mddType, 0x8015u);
  EXPECT_EQ(m.serialNumber, 77u);  // the production record's
  EXPECT_EQ(m.productionDate, 11u | 2u << 8 | 2021u << 16);
  EXPECT_EQ(m.productionExtra, 9);
  EXPECT_EQ(std::string(m.GetModelName()), "T-A06/R");
  EXPECT_EQ(std::string(m.GetVersionText()), "C.2");
  EXPECT_EQ(std::string(m.GetProductionState()), "Ok");
  EXPECT_EQ(std::string(m.GetProductionDate()), "2021-02-11");
  EXPECT_EQ(std::string(m.GetDescription()).substr(0, 2), "\x95 ");
  EXPECT_EQ(std::string(m.GetTitle()), "T-A06/R (Board: 0 Slot: 1 Layer: 0)");

  // Record version 3: the further byte keeps what the last record version 4 gave.
  ASSERT_EQ(Read(m, 0, 5), 0);
  EXPECT_EQ(m.productionExtra, 9);
  EXPECT_EQ(std::string(m.productionDateText), "1999-12-31");
  EXPECT_EQ(std::string(m.GetTitle()), "T-A07/S (Board: 0 Slot: 5 Layer: 0)");
}

// What each production record gives: serial number, state, date texts and the further byte.
TEST_F(ModuleInfo, ProductionRecords) {
  struct Case {
    DWORD slot, layer;
    DWORD serial;
    const char* state;
    const char* date;
    BYTE extra;
  } cases[] = {
      {5, 0, 100080, "", "1999-12-31", 0x55},  // a state that begins with a digit; version 3
      {6, 0, 100096, "PassedFinal", "2020-01-01", 0},  // eleven letters and no zero byte
      {6, 1, 100097, "", "2020-01-01", 0},       // a state that begins with a blank
      {7, 0, 0, "", "", 0},                     // no production record
      {8, 0, 0, "", "", 0},                     // never written: 0xFF in every byte
      {10, 0, 1, "Passed", "", 0},              // month 13: no date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " layer " << c.layer);
    CModuleInfo m;
    m.productionExtra = 0x55;
    ASSERT_EQ(Read(m, 0, c.slot, c.layer), 0);
    EXPECT_EQ(m.moduleType, 20u);
    EXPECT_EQ(m.serialNumber, c.serial);
    EXPECT_EQ(std::string(m.productionState), c.state);
    EXPECT_EQ(std::string(m.productionDateText), c.date);
    EXPECT_EQ(m.productionExtra, c.extra);
    EXPECT_EQ(std::string(m.modelName), "T-A07/S");
  }
}

// Positions that do not identify read as unknown hardware, without a box.
TEST_F(ModuleInfo, AbsentAndUnidentifiedModules) {
  krt::testing::BoxResponder boxes;
  struct Case {
    DWORD board, slot;
  } cases[] = {{0, 14}, {0, 2}, {0, 4}};  // 0x502, 0xC02, 0x85E1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    CModuleInfo m;
    EXPECT_EQ(Read(m, c.board, c.slot), 0);
    EXPECT_EQ(m.moduleType, 0u);
    EXPECT_EQ(m.subType, 0u);
    EXPECT_EQ(m.version, 0u);
    EXPECT_EQ(m.mddType, 0x8000u);
    EXPECT_EQ(std::string(m.modelName), "Unknown Hardware");
    EXPECT_EQ(std::string(m.description), "This hardware cannot be specified.");
    EXPECT_EQ(std::string(m.versionText), "");
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ModuleInfo, Orb1536CentralChipThroughBoardInformation) {
  CModuleInfo m;
  ASSERT_EQ(Read(m, 5, 0), 0);
  EXPECT_EQ(m.moduleType, 1536u);
  EXPECT_EQ(m.version, 0x0341u);
  EXPECT_EQ(m.serialNumber, 153602u);
  EXPECT_EQ(m.mddType, 0x8600u);
  EXPECT_EQ(std::string(m.modelName), "ORB-1536 Central-Chip");
  EXPECT_EQ(std::string(m.description), "Central chip of the ORB-1536 card in local PCI slot");

  // A board whose information fails: its code, and unknown hardware.
  B().Inject({.call = "orb_get_board_info", .code = 1800, .count = -1, .board = 6});
  CModuleInfo failing;
  EXPECT_EQ(Read(failing, 6, 0), 1800);
  EXPECT_EQ(failing.moduleType, 0u);
  EXPECT_EQ(failing.version, 0u);
  EXPECT_EQ(std::string(failing.modelName), "Unknown Hardware");
}

// Version words: the low byte's letter, a point and the high byte's number.
TEST_F(ModuleInfo, VersionTexts) {
  struct Case {
    DWORD slot;
    DWORD version;
    const char* text;
  } cases[] = {{1, 0x0243, "C.2"}, {11, 0x0A5A, "Z.10"}, {12, 0xFF7A, "z.255"}};
  for (const Case& c : cases) {
    CModuleInfo m;
    ASSERT_EQ(Read(m, 0, c.slot), 0);
    EXPECT_EQ(m.version, c.version);
    EXPECT_EQ(std::string(m.versionText), c.text);
  }
}

TEST_F(ModuleInfo, ChipVersions) {
  struct Case {
    DWORD slot;
    DWORD parts[3];
    const char* text;
  } cases[] = {
      {1, {3, 3, 1}, "C (3)"},                      // the port's 0x0319
      {11, {10, 3, 1}, "J(10)"},                    // 0x0A19: cut to the field
      {12, {255, 0, 0}, "255"},                     // no letter for it
      {3, {5, 0xFFFFFFFF, 0xFFFFFFFF}, "E (5)"},    // a CPU module answers its macro
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    CModuleInfo m;
    ASSERT_EQ(Read(m, 0, c.slot), 0);
    ASSERT_EQ(m.ReadChipVersion(), 0);
    EXPECT_EQ(m.chipVersion[0], c.parts[0]);
    EXPECT_EQ(m.chipVersion[1], c.parts[1]);
    EXPECT_EQ(m.chipVersion[2], c.parts[2]);
    EXPECT_EQ(std::string(m.chipText), c.text);
  }
}

TEST_F(ModuleInfo, ChipVersionFailures) {
  CModuleInfo port;
  ASSERT_EQ(Read(port, 0, 1), 0);
  B().Inject({.call = "orb_read_port", .code = 0x0C02, .count = 1});
  EXPECT_EQ(port.ReadChipVersion(), 0x0C02);
  EXPECT_EQ(std::string(port.chipText), "");

  // A failing macro: the connection's end answers, and the version stays unknown.
  CModuleInfo cpu;
  ASSERT_EQ(Read(cpu, 0, 3), 0);
  B().Inject({.call = "orb_send_macro", .code = 0x0A10, .count = 1});
  EXPECT_EQ(cpu.ReadChipVersion(), 0);
  EXPECT_EQ(cpu.chipVersion[0], 0xFFFFFFFFu);
  EXPECT_EQ(std::string(cpu.chipText), "");

  B().Inject({.call = "orb_connect_cpu", .code = 0x0503, .count = 1});
  EXPECT_EQ(cpu.ReadChipVersion(), 0x0503);
}

TEST_F(ModuleInfo, UserAreaAndWords) {
  CModuleInfo m;
  ASSERT_EQ(Read(m, 0, 11), 0);
  BYTE buffer[64] = {};
  WORD size = 20;
  EXPECT_EQ(m.ReadUserArea(buffer, &size), 6112);  // larger than the buffer: nothing read
  EXPECT_EQ(size, 40);
  EXPECT_EQ(m.WriteUserAreaWord(4, 0xBEEF), 0);
  size = sizeof buffer;
  EXPECT_EQ(m.ReadUserArea(buffer, &size), 0);
  EXPECT_EQ(size, 40);
  EXPECT_EQ(buffer[4], 0xEF);
  EXPECT_EQ(buffer[5], 0xBE);

  CModuleInfo none;
  ASSERT_EQ(Read(none, 0, 1), 0);
  size = sizeof buffer;
  EXPECT_NE(none.ReadUserArea(buffer, &size), 0);  // no user area
  EXPECT_EQ(size, 0);

  EXPECT_EQ(m.WriteEepromWord(40, 0x1234), 0);
  EXPECT_NE(m.WriteEepromWord(0x10000, 1), 0);  // beyond the EEPROM
}

// No supply-current channel is open: the first read's error is shown, and nothing is written.
TEST_F(ModuleInfo, PowerWithoutChannels) {
  krt::testing::BoxResponder boxes;
  CModuleInfo m;
  double at3V3 = -1, at12V = -1, atMinus12V = -1;
  EXPECT_EQ(m.ReadPower(&at3V3, &at12V, &atMinus12V), 1);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("ERROR (0x", 0), 0u);
  EXPECT_EQ(at3V3, -1);
  EXPECT_EQ(atMinus12V, -1);
}

// The boxes: the driver's text (or the unknown-code text), stop icon and OK.
TEST_F(ModuleInfo, ErrorBoxes) {
  krt::testing::BoxResponder boxes;
  CModuleInfo m;
  EXPECT_EQ(m.ShowChannelError(0, 3), 0);
  EXPECT_EQ(m.ShowErrorText("extra", 0), 0);
  EXPECT_EQ(boxes.Count(), 0u);

  EXPECT_EQ(m.ShowError(0x502), 0x502);
  EXPECT_EQ(m.ShowChannelError(0x502, -2), 0x502);
  EXPECT_EQ(m.ShowChannelError(0x502, 4), 0x502);
  EXPECT_EQ(m.ShowError(0x1234), 0x1234);
  EXPECT_EQ(m.ShowChannelError(0x1234, 0), 0x1234);
  EXPECT_EQ(m.ShowErrorText("Check the cable.", 0x502), 0x502);
  EXPECT_EQ(m.ShowErrorText("Check the cable.", 0x1234), 0x1234);
  const std::vector<std::string> texts = {
      "ERROR (0x502):\nNo module at this position.",
      "ERROR (0x502) at channel -2:\nNo module at this position.",
      "ERROR (0x502) at channel 4:\nNo module at this position.",
      "ERROR (0x1234):\nUnknown Error Code (0x1234)",
      "ERROR (0x1234) at channel 0:\nUnknown Error Code (0x1234)",
      "ERROR (0x502):\nNo module at this position.\n\nCheck the cable.",
      "ERROR (0x1234):\nUnknown Error Code\n\nCheck the cable.",
  };
  auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(shown[i].text, texts[i]);
    EXPECT_EQ(shown[i].type, UINT(MB_ICONSTOP | MB_OK));
  }
}

}  // namespace
