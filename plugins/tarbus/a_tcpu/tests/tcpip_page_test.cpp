// The TCP/IP Configuration page through KRT32 on ORB-P12 and ORB-P14 modules: the record
// created byte for byte where area 40 is missing, an existing record shown and rewritten
// as it is but for the two addresses, Apply's offsets per layout, and each failure with
// its two boxes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_module.h"
#include "cpu_sheet_fixture.h"
#include "tcpu/ip_config_record.h"
#include "win32/crt.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kIp = 13000, kApply = 13001, kMask = 13002;

// Boards 0 to 2: an ORB-P12 (serial 0x12345), an ORB-P14 under Windows CE (the same
// serial), an ORB-P12 without a serial number; board 3 an ORB-P12 whose area 40 exists:
// marker 0x12, owner 0x800E, odd header words and trailer; board 4 an ORB-P14 whose area
// 40 is too short for its record, board 5 an ORB-P11.
const char kBench[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "ORB-P12", "serial": 74565,
    "production": {"version": 4, "date": "2021-01-18", "state": "Passed"}, "cpu": {"os": "rom"}}]},
  {"board": 1, "kind": "ORB-240", "modules": [{"slot": 1, "kind": "ORB-P14", "serial": 74565,
    "production": {"version": 4, "date": "2021-01-18", "state": "Passed"}, "cpu": {"os": "ce"}}]},
  {"board": 2, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "ORB-P12", "serial": 0,
    "production": {"version": 4, "date": "2021-01-18", "state": "Passed"}, "cpu": {"os": "ram"}}]},
  {"board": 3, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "ORB-P12", "cpu": {"os": "rom"},
    "eeprom": {"areas": {"40": "12020e800700080009000100a8c000ffffff11223344aabbccddeeff7777"}}}]},
  {"board": 4, "kind": "ORB-240", "modules": [{"slot": 1, "kind": "ORB-P14", "cpu": {"os": "ce"},
    "eeprom": {"areas": {"40": "0102030405"}}}]},
  {"board": 5, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}}]}]})";

class TcpipPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
  }
  // The sheet, then the page (whose opening reads the record), with `fault` injected
  // between the two when given.
  HWND OpenPage(WORD board, const char* fault = nullptr) {
    HWND sheet = Open(1, 0xFFFFFFFFu, board);
    if (fault) bench::Bench::Current()->Inject(bench::Fault{.call = fault, .code = 0x0109, .count = 1});
    page_ = ShowPage(sheet, "TCP/IP Configuration");
    bench::Bench::Current()->ClearFaults();
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  DWORD Address(int id) const {
    DWORD value = 0;
    ::SendMessageA(::GetDlgItem(page_, id), IPM_GETADDRESS, 0, LPARAM(&value));
    return value;
  }
  void Apply(DWORD ip, DWORD mask) {
    ::SendMessageA(::GetDlgItem(page_, kIp), IPM_SETADDRESS, 0, LPARAM(ip));
    ::SendMessageA(::GetDlgItem(page_, kMask), IPM_SETADDRESS, 0, LPARAM(mask));
    ui.Click(::GetDlgItem(page_, kApply));
    Pump();
  }
  bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(page_, id)) != FALSE; }
  static std::optional<Bytes> Area40(WORD board) {
    return bench::Bench::Current()->View(board, [](const bench::Board* b) -> std::optional<Bytes> {
      const auto& areas = b->ModuleAt(1, 0)->eeprom.areas;
      auto it = areas.find(40);
      if (it == areas.end()) return std::nullopt;
      return it->second;
    });
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const krt::testing::Box& b : boxes.Boxes()) texts.push_back(b.text);
    return texts;
  }

  HWND page_ = nullptr;
};

TEST_F(TcpipPageTest, AMissingAreaGetsTheDefaultRecordOfTheModuleType) {
  struct Case {
    WORD board;
    Bytes record;
  } cases[] = {
      {0, {0xEF, 1, 0x0C, 0x80, 1, 0, 0, 0, 0, 0, 0xDD, 0, 0xA8, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0,
           0x40, 0x4B, 0x52, 0x0C, 0x45, 0x23, 0, 0}},
      {1, {0xEF, 1, 0x0C, 0x80, 1, 0, 0, 0, 0, 0, 0, 0, 0xDD, 0, 0xA8, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0,
           0x40, 0x4B, 0x52, 0x0E, 0x45, 0x23, 4, 0, 4, 0, 0, 0}},
      // No serial number: the runtime's generator, unseeded, gives 41 first.
      {2, {0xEF, 1, 0x0C, 0x80, 1, 0, 0, 0, 0, 0, 0xDD, 0, 0xA8, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0,
           0x40, 0x4B, 0x52, 0x0C, 0x29, 0x00, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    srand(1);
    ASSERT_FALSE(Area40(c.board));
    OpenPage(c.board);
    EXPECT_EQ(Area40(c.board), c.record);
    EXPECT_EQ(Address(kIp), 0xC0A800DDu);
    EXPECT_EQ(Address(kMask), 0u);
    EXPECT_TRUE(Enabled(kApply) && Enabled(kIp) && Enabled(kMask));
    // Apply writes the addresses at the layout's offsets and nothing else.
    Apply(0x0A000001, 0xFF000000);
    Bytes expected = c.record;
    const size_t at = c.record.size() == 30 ? 10 : 12;
    const Bytes addresses = {0x01, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xFF};
    std::copy(addresses.begin(), addresses.end(), expected.begin() + at);
    EXPECT_EQ(Area40(c.board), expected);
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TcpipPageTest, AnExistingRecordIsShownAndRewrittenAsItIsButForTheAddresses) {
  const Bytes before = *Area40(3);
  OpenPage(3);
  EXPECT_EQ(Address(kIp), 0xC0A80001u);  // bytes 01 00 a8 c0
  EXPECT_EQ(Address(kMask), 0xFFFFFF00u);
  Apply(0xC0A80002, 0xFFFF0000);
  Bytes expected = before;
  const Bytes addresses = {0x02, 0x00, 0xA8, 0xC0, 0x00, 0x00, 0xFF, 0xFF};
  std::copy(addresses.begin(), addresses.end(), expected.begin() + 10);
  EXPECT_EQ(Area40(3), expected);
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TcpipPageTest, AnotherModuleTypeReadsAndWritesNothing) {
  CCpuModule module;
  module.board = 5;
  module.slot = 1;
  ASSERT_EQ(module.ReadModuleInfo(), 0);
  ASSERT_EQ(module.moduleType, 11u);
  DWORD ip = 1, mask = 1;
  EXPECT_EQ(module.ReadIpConfig(&ip, &mask), 0);
  EXPECT_EQ(ip, 0u);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(module.WriteIpConfig(0x0A000001, 0xFF000000), 0);
  EXPECT_FALSE(Area40(5));
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TcpipPageTest, EachFailureShowsTheModulesBoxAndThePagesBox) {
  const std::string kRead = "Unable to get IP configuration from EEPROM.";
  struct Case {
    const char* name;
    WORD board;
    const char* fault;  // the call that fails once at opening, or null
  } cases[] = {
      {"open", 0, "orb_open_eeprom"},
      {"create", 0, "orb_create_eeprom_area"},
      {"write of the default record", 1, "orb_write_eeprom_area"},
      {"an area too short for the record", 4, nullptr},  // the read fails, the create finds it there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Bytes> before = Area40(c.board);
    const size_t seen = boxes.Count();
    OpenPage(c.board, c.fault);
    ASSERT_EQ(boxes.Count(), seen + 2);
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(texts[seen].rfind("ERROR (0x", 0), 0u) << texts[seen];
    EXPECT_NE(texts[seen].find("\n\n" + kRead), std::string::npos) << texts[seen];
    EXPECT_EQ(texts[seen + 1], "Error reading IP-Address and subnet mask");
    EXPECT_FALSE(Enabled(kApply) || Enabled(kIp) || Enabled(kMask));
    if (!c.fault || std::string(c.fault) != "orb_write_eeprom_area") {
      EXPECT_EQ(Area40(c.board), before);
    }
    ::SendMessageA(::GetParent(page_), WM_CLOSE, 0, 0);
    Pump();
  }
  // A failed Apply: the same two boxes in the writer's words; the next Apply writes again.
  OpenPage(0);
  const size_t seen = boxes.Count();
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_write_eeprom_area", .code = 0x0109, .count = 1});
  Apply(0x0A000001, 0xFF000000);
  ASSERT_EQ(boxes.Count(), seen + 2);
  EXPECT_NE(Texts()[seen].find("\n\nUnable to write IP configuration to EEPROM."), std::string::npos);
  EXPECT_EQ(Texts()[seen + 1], "Error setting IP-address and subnet mask");
  Apply(0x0A000001, 0xFF000000);
  EXPECT_EQ(boxes.Count(), seen + 2);
  EXPECT_EQ((*Area40(0))[10], 0x01);
}

}  // namespace
