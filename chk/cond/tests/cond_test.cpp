// chk_cond's T-X03 procedure, driven as the test host drives it: one parameter block, the
// callbacks, the installed station t-x03.json (or a bench built from it with a fault), the
// installed tx03.tst as the run's tolerance file and the virtual clock.
#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chk/contract.h"
#include "chk/testing/procedure_test.h"
#include "chk/testing/run_texts.h"
#include "testing/home.h"
#include "win32/format.h"

namespace {

using krt::testing::BuildDir;
using krt::testing::ReadHostFile;

struct CondRun;
CondRun* g_run = nullptr;

struct CondRun : chk::testing::RunTexts {
  std::function<void(const std::string&, TestParams&)> onText;
  TestParams params{};
  int returned = -1;
  size_t openAtDone = 0;
};

int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format, ap);
  va_end(ap);
  g_run->texts.push_back(text);
  if (g_run->onText) g_run->onText(text, g_run->params);
  return 0;
}
void Done(DWORD) {
  bench::Bench* b = bench::Bench::Current();
  g_run->openAtDone = b->OpenChannels(0, 4, 0).size() + b->OpenChannels(0, 4, 1).size();
}

const std::string kModuleLine = R"({ "slot": 4, "layer": 1, "kind": "T-X03")";

// The installed station, its T-X03 given `more` members (its "pins" block, another serial).
std::string Station(const std::string& more = "") {
  std::string json = ReadHostFile(BuildDir() + "/bench/stations/t-x03.json");
  size_t at = json.find(kModuleLine);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos && !more.empty()) json.insert(at + kModuleLine.size(), ", " + more);
  return json;
}

const char* const kSections[] = {"testing connection of GND pins (at 5V)...", "testing functionality of address pins...",
                                 "testing functionality of AIN channel...", "AIN statistics...",
                                 "testing AOUT channel..."};

class CondTest : public chk::testing::ProcedureTest {
 protected:
  void SetUp() override {
    ProcedureTest::SetUp();
    InstallTst("tx03.tst");
  }
  void TearDown() override {
    ProcedureTest::TearDown();
    g_run = nullptr;
  }

  CondRun& Run(const std::string& bench, BYTE flags = 0, std::vector<bench::Fault> faults = {}) {
    runs_.emplace_back(std::make_unique<CondRun>());
    CondRun& r = *runs_.back();
    r.onText = onText_;
    g_run = &r;
    bench::UseBenchJson(bench);
    for (const bench::Fault& f : faults) bench::Bench::Current()->Inject(f);
    TestParams& p = r.params;
    p.board = 0;
    p.adapterSlot = 4;
    p.adapterLayer = 0;
    p.flags = flags;
    p.output = &Output;
    p.done = &Done;
    r.returned = CallTestFunction("chk_cond", p);
    return r;
  }

  std::function<void(const std::string&, TestParams&)> onText_;
  std::vector<std::unique_ptr<CondRun>> runs_;
};

// The station's T-X03 passes every section in order; its channel 0, uncalibrated in range
// 101, is calibrated on the way ("##pc" once) and a second run finds it calibrated.
TEST_F(CondTest, StationPassesEverySection) {
  CondRun& r = Run(Station());
  EXPECT_EQ(r.returned, 0) << r.All();
  EXPECT_EQ(r.params.result, 0u);
  EXPECT_EQ(r.params.moduleType, 46);
  std::string all = r.All();
  size_t last = 0;
  for (const char* s : kSections) {  // each in its turn, with "OK" before its separator
    size_t at = all.find(s, last);
    ASSERT_NE(at, std::string::npos) << s << "\n" << all;
    size_t end = all.find("-----", at);
    EXPECT_NE(all.substr(at, end - at).find("OK\n"), std::string::npos) << s << "\n" << all;
    last = end;
  }
  EXPECT_EQ(r.Count("FAILED\n"), 0);
  EXPECT_NE(all.find("T-X03   MDD: version "), std::string::npos);
  EXPECT_EQ(r.Count("##pc"), 1);
  EXPECT_EQ(r.Count("test completed, no errors found\n"), 1);
  EXPECT_EQ(r.Count("##wcg"), 1);
  EXPECT_EQ(r.openAtDone, 0u);

  CondRun& again = Run(Station());
  EXPECT_EQ(again.params.result, 0u) << again.All();
  EXPECT_EQ(again.Count("##pc"), 0);
}

// Each fault of the module is found by its section: result 21 with its text.
struct FaultCase {
  const char* name;
  std::string pins;  // the module's "pins" block
  std::string text;  // prefix of the failure line
  int count;         // how often it is found
};
const FaultCase kFaultCases[] = {
    {"OpenGroundPin", R"({"openGround": ["A5"]})", "A5 does not seem to have connection to GND\n", 1},
    // Bit 3 of offset 8 drives A16; A19 is the thirteenth address output.
    {"AddressOutputStuckLow", R"({"stuckOutputs": {"9": 0}})", "voltage at Hi pin A16 too low (", 1},
    {"AddressOutputStuckHigh", R"({"stuckOutputs": {"12": 1}})", "voltage at Lo pin A19 too high (", 1},
    {"InputGainError", R"({"channelGain": {"9": 0.05}})", "AIN out of tolerance (Utest=", 1},
    {"DeadOutput", R"({"deadOutputs": [7]})", "AOUT out of tolerance (Utest=", 1},
    {"InputWithoutNoise", R"({"noisyChannels": {"4": 0}})", "AIN out of tolerance\n", 1},
    {"NoisyInput", R"({"noisyChannels": {"4": 6}})", "AIN out of tolerance\n", 1},
};

class CondFaultTest : public CondTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CondFaultTest, FaultGivesItsText) {
  const FaultCase& c = kFaultCases[GetParam()];
  CondRun& r = Run(Station(R"("pins": )" + c.pins));
  EXPECT_EQ(r.returned, 1) << r.All();
  EXPECT_EQ(r.params.result, 21u);
  EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1) << r.All();
  EXPECT_EQ(r.Count("##wcr"), 1);
  EXPECT_EQ(r.CountPrefix(c.text), c.count) << r.All();
  EXPECT_EQ(r.openAtDone, 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, CondFaultTest, ::testing::Range<size_t>(0, std::size(kFaultCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kFaultCases[info.param].name); });

// A channel whose calibration is refused ends the input section at once: the remaining
// channels are not tested, the section shows only its failure line.
TEST_F(CondTest, RefusedCalibrationLeavesTheOtherChannelsUntested) {
  CondRun& r = Run(Station(R"("pins": {"refuseCalibration": [0], "channelGain": {"5": 0.05}})"));
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.Count("##pc"), 1);
  EXPECT_EQ(r.CountPrefix("orb_channel_control(hCHx03, CTRL_CALIB_REFVAL1): "), 1) << r.All();
  EXPECT_EQ(r.CountPrefix("AIN out of tolerance (Utest="), 0);  // channel 5 is never swept
  std::string all = r.All();
  size_t section = all.find("testing functionality of AIN channel...##pcorb_channel_control(");
  ASSERT_NE(section, std::string::npos) << all;
  size_t end = all.find("-----", section);
  EXPECT_EQ(all.substr(section, end - section).find("OK\n"), std::string::npos) << all;
  EXPECT_EQ(all.substr(section, end - section).find("FAILED\n"), std::string::npos) << all;
  EXPECT_EQ(r.Count("test completed, 1 errors found\n"), 1);
}

// A failing noise test with the statistics and MDD-TEST flags prints the statistics twice.
TEST_F(CondTest, FailingNoiseWithBothFlagsPrintsTheStatisticsTwice) {
  CondRun& r = Run(Station(R"("pins": {"noisyChannels": {"4": 0}})"), chk::kFlagStatistics | chk::kFlagMddTest);
  EXPECT_EQ(r.params.result, 21u) << r.All();
  EXPECT_EQ(r.Count("3000 samples got 1 different values\n"), 2) << r.All();  // all samples alike
  EXPECT_EQ(r.Count("AIN out of tolerance\n"), 1);
}

// A missing tolerance file ends the run before any driver is loaded; a port that refuses
// its write ends it at once with result 6, the channels closed.
TEST_F(CondTest, SetUpAndPortRefusals) {
  std::filesystem::remove(tst_ / "tx03.tst");
  CondRun& missing = Run(Station());
  EXPECT_EQ(missing.Count("Could not open the configuration file! Test aborted!\n"), 1) << missing.All();
  EXPECT_EQ(missing.params.result, 1u);
  EXPECT_EQ(missing.CountPrefix("T-X01 MDD"), 0);
  InstallTst("tx03.tst");

  CondRun& port = Run(Station(), 0, {bench::Fault{"orb_write_port", 0xA3E0, 1, 0, 0, 4, 1}});
  EXPECT_EQ(port.CountPrefix("orb_write_port(): "), 1) << port.All();
  EXPECT_EQ(port.params.result, 6u);
  EXPECT_EQ(port.CountPrefix("test completed"), 0);
  EXPECT_EQ(port.openAtDone, 0u);
}

}  // namespace
