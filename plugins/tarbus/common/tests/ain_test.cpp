// What the AIN page does alike on the four input plug-ins (a_ta06, a_ta07, a_ta01, a_ta05),
// through KRT32's plug-in host on benches built in the tests: the repetition period,
// erasing the module's calibration, and the input wizard of the modules with sensors
// (a_ta06, a_ta07). Each plug-in's own behaviour is tested in its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ain_plugin_test.h"
#include "bench/bench.h"
#include "commctrl.h"
#include "testing/ui_driver.h"

namespace {

struct Plugin {
  const char* library;
  const char* module;  // the bench's module at slot 1
  int reset, repetition;
  // What the page shows when the erase's write fails, between the question and the message.
  std::vector<std::string> eraseFailure;
  size_t boxesAfterReset;  // opening uncorrected after the carrier's reset
};

std::ostream& operator<<(std::ostream& os, const Plugin& p) { return os << p.library; }

const Plugin kPlugins[] = {
    {"a_ta06", R"({"slot": 1, "kind": "T-A06"})", 4001, 4035, {}, 4},
    {"a_ta07", R"({"slot": 1, "kind": "T-A07"})", 4010, 4068, {}, 0},
    {"a_ta01", R"({"slot": 1, "kind": "T-A01"})", 8016, 8018, {"ERROR (0x1c03):\nEEPROM access failed."}, 0},
    {"a_ta05", R"({"slot": 1, "kind": "T-A05", "rangeCodes": [102, 37, 101, 36]})", 4001, 4009, {}, 0},
};

class AinPagesTest : public AinPluginTest, public testing::WithParamInterface<Plugin> {
 protected:
  AinPagesTest() : AinPluginTest(GetParam().library) {}
  void Click(HWND page, int id) {
    ui.ClickButton(page, id);
    Pump();
  }
};

// 5 and Enter in the repetition edit, through KRT32's loop and the plug-in's filter.
TEST_P(AinPagesTest, ARepetitionPeriodBelowTenBecomesTen) {
  const Plugin& p = GetParam();
  StartKrt32(ModuleBench(p.module));
  HWND sheet = Open(1);
  const std::string filterName = std::string(p.library) + "_filter_msg";
  auto filter = reinterpret_cast<PluginFilterProc>(::GetProcAddress(::GetModuleHandleA(p.library), filterName.c_str()));
  ASSERT_NE(filter, nullptr);
  bool chained = false;
  for (INT_PTR i = 0; i < Frame().filterChain.GetSize(); ++i) chained |= Frame().filterChain[i] == filter;
  if (!chained) Frame().filterChain.Add(filter);  // loaded by an earlier test's KRT32
  HWND page = Ain(sheet);
  ui.TypeInto(Item(page, p.repetition), "5");
  ui.Press(VK_RETURN);
  Pump();
  EXPECT_EQ(UiDriver::Text(Item(page, p.repetition)), "10");
}

// Erasing: No writes nothing; Yes writes word 40 = 0 with both messages, and the next reset
// drops the calibration; a failing write says so.
TEST_P(AinPagesTest, ResetAllCalibrationData) {
  const Plugin& p = GetParam();
  StartKrt32(ModuleBench(p.module));
  HWND sheet = Open(1);
  HWND page = Ain(sheet);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});  // a calibrated module opens without a box
  auto word40 = [] {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) { return b->modules[0].eeprom.Word(40); });
  };
  const uint16_t before = word40();
  boxes.SetFallback([](const krt::testing::Box& b) { return b.type & MB_YESNO ? IDNO : IDOK; });
  Click(page, p.reset);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Erase the calibration data for all channels ?"});
  EXPECT_EQ(word40(), before);

  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_write_eeprom", .code = 0x1C03});
  boxes.SetFallback([](const krt::testing::Box& b) { return b.type & MB_YESNO ? IDYES : IDOK; });
  Click(page, p.reset);
  std::vector<std::string> failed = {"Erase the calibration data for all channels ?"};
  failed.insert(failed.end(), p.eraseFailure.begin(), p.eraseFailure.end());
  failed.push_back("Not all calibration data could be erased successfully.");
  EXPECT_EQ(NewBoxes(), failed);
  EXPECT_EQ(word40(), before);

  Click(page, p.reset);
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase the calibration data for all channels ?",
                                                  "Calibration data for all channels successfully erased.",
                                                  "The calibration data will be erased after next restart or reset."}));
  EXPECT_EQ(word40(), 0u);
  // The open channels stay as they are until the carrier's reset; after it the module opens
  // uncorrected.
  ASSERT_FALSE(Rows(page).empty());
  for (auto& row : Rows(page)) EXPECT_EQ(row[5], "on");
  ::SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  auto reset = reinterpret_cast<DWORD(WINAPI*)(WORD, WORD)>(::GetProcAddress(::GetModuleHandleA("orbw32.dll"), "orb_reset_board"));
  ASSERT_NE(reset, nullptr);
  ASSERT_EQ(reset(0, 100), 0u);
  page = Ain(Open(1));
  EXPECT_EQ(NewBoxes().size(), p.boxesAfterReset);
  ASSERT_FALSE(Rows(page).empty());
  for (auto& row : Rows(page)) EXPECT_EQ(row[5], "off");
}

INSTANTIATE_TEST_SUITE_P(InputPlugins, AinPagesTest, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<Plugin>& info) { return std::string(info.param.library); });

// ---- The input wizard of the T-A06 and T-A07.
struct WizardCase {
  int subType;
  const char* item;
  int channel;
  const char* range;
  std::vector<const char*> first, second;  // typed on the value pages, Next after each
  bool finish;
  std::vector<int32_t> stored;  // the bench's reference values for the channel, none: empty
  std::vector<std::string> boxes;
  uint16_t stampFormat;  // of the stamp the channel page wrote, none: 0
};

struct SensorPlugin {
  const char* library;
  const char* kind;  // the bench's module kind
  const char* pt100Item;  // the channel page's sixth item on sub type 1
  std::vector<WizardCase> cases;
};

std::ostream& operator<<(std::ostream& os, const SensorPlugin& p) { return os << p.library; }

const SensorPlugin kSensorPlugins[] = {
    {"a_ta06",
     "T-A06",
     "AIN-5 PT100",
     {
         {1, "AIN-5 PT100", 5, "-200 ...  850 \xB0" "C", {"100"}, {"300"}, true, {100000, 300000}, {}, 2},
         {1, "AIN-1 DIFF", 1, "-200 ...  850 \xB0" "C", {"1"}, {"2.5"}, true, {1000, 2500}, {}, 2},
         {1, "AIN-1 DIFF", 1, "-200 ...  850 \xB0" "C", {}, {}, false, {}, {}, 2},
         {5, "AIN-2 DIFF", 2, "-12.5 ... +12.5 V", {"10.5", "-5"}, {"5"}, true, {-5000000, 5000000},
          {"Reference signal is out of range"}, 2},
     }},
    {"a_ta07",
     "T-A07",
     "AIN-1 (PT100)",
     {
         {0, "AIN-0 DIFF", 0, "AIN-0 range: ", {}, {}, false, {}, {"Wrong range"}, 0},
         {1, "AIN-1 (PT100)", 5, "AIN-1 (PT100) range: -200 ...  850 \xB0" "C", {"100"}, {"300"}, true, {1000000, 3000000}, {}, 1},
         {1, "AIN-1 (PT100)", 5, "AIN-1 (PT100) range: -200 ...  850 \xB0" "C", {}, {}, false, {}, {}, 1},
         {5, "AIN-2 DIFF", 2, "AIN-2 range: -12.5 ... +12.5 V", {"-5"}, {"5"}, true, {-5000000, 5000000}, {}, 1},
     }},
};

class ChannelWizardTest : public AinPluginTest, public testing::WithParamInterface<SensorPlugin> {
 public:
  // What a channel's 38-byte record says.
  struct Record {
    uint16_t first;
    uint32_t flags, sampleMode, sensor;
    uint16_t oversampling;
    bool operator==(const Record&) const = default;
  };

 protected:
  ChannelWizardTest() : AinPluginTest(GetParam().library) {}

  // The channels the page reads (raw-data channels left out), by channel.
  static std::vector<Record> Opened() {
    auto u32 = [](const std::vector<uint8_t>& d, size_t at) {
      return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
    };
    std::vector<Record> out;
    for (auto& d : bench::Bench::Current()->OpenChannels(0, 1, 0))
      if (d.size() == 38 && !(u32(d, 12) & 2))
        out.push_back({uint16_t(d[4] | d[5] << 8), u32(d, 12), u32(d, 16), u32(d, 24), uint16_t(d[36] | d[37] << 8)});
    std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.first < b.first; });
    return out;
  }
};

std::ostream& operator<<(std::ostream& os, const ChannelWizardTest::Record& r) {
  return os << "{ch " << r.first << " flags " << r.flags << " mode " << r.sampleMode << " sensor " << r.sensor
            << " overs " << r.oversampling << "}";
}

// The input wizard per variant through the UI driver: the channel page's items and texts,
// "Wrong range" where the module has none to calibrate, the references reaching the bench
// (scaled by the pages of the variants that scale), an entry outside the range refused, the
// stamp, and afterwards every channel opened with its own sensor, the calibrated one
// corrected after Finish, the others (and all after Cancel) uncorrected as before.
TEST_P(ChannelWizardTest, InputWizardSendsTheReferencesAndGivesTheChannelsTheirSensorsBack) {
  const SensorPlugin& p = GetParam();
  for (const WizardCase& c : p.cases) {
    SCOPED_TRACE(std::string(c.item) + " sub type " + std::to_string(c.subType) + (c.finish ? " finish" : " cancel"));
    StartKrt32(ModuleBench(std::string(R"({"slot": 1, "kind": ")") + p.kind + R"(", "uncalibrated": true, "variant": )" +
                           std::to_string(c.subType) + "}"));
    HWND page = Ain(Open(1));
    const std::vector<Record> before = Opened();
    NewBoxes();
    ChannelPage shown;
    ui.WhenShown("Step 1 of 5", [&](HWND sheet) {
      shown = ChooseChannel(sheet, c.item);
      if (!c.finish) return Press(sheet, IDCANCEL);
      EnterReferences(sheet, c.channel, 1000000, c.first, 3000000, c.second);
    });
    ui.ClickButton(page, 4000);
    Pump();
    EXPECT_EQ(shown.items.size(), c.subType == 1 ? 8u : 4u);
    if (c.subType == 1) {
      EXPECT_EQ(shown.items[5], p.pt100Item);
    }
    EXPECT_EQ(shown.range, c.range);
    EXPECT_EQ(shown.shown, "Current calibration parameters:\r\nChannel is not calibrated\r\n");
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_EQ(StoredReferences(c.channel), c.stored);
    uint16_t stampFormat = 0;
    bench::Bench::Current()->ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
      for (auto& [key, bytes] : b.ModuleAt(1, 0)->stamps)
        if ((key >> 16 & 0xFF) == uint32_t(c.channel) && bytes.size() >= 2) stampFormat = uint16_t(bytes[0] | bytes[1] << 8);
      return 0;
    });
    EXPECT_EQ(stampFormat, c.stampFormat);
    // Each channel as it was opened before, with its own sensor; the calibrated one corrected.
    std::vector<Record> expected = before;
    for (Record& r : expected)
      if (c.finish && r.first == c.channel) r.flags = 0;
    EXPECT_EQ(Opened(), expected);
    EXPECT_EQ(Rows(page)[size_t(c.channel)][5], c.finish ? "on" : "off");
    TearDown();
    SetUp();
  }
}

INSTANTIATE_TEST_SUITE_P(SensorPlugins, ChannelWizardTest, testing::ValuesIn(kSensorPlugins),
                         [](const testing::TestParamInfo<SensorPlugin>& info) { return std::string(info.param.library); });

}  // namespace
