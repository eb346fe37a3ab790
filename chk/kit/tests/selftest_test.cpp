// The adapter self-test, the duplicate scan and the EEPROM dump against benches built in
// the test: the default adapter passes; adapters with a fault fail with their texts.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "bench/adapter.h"
#include "bench/bench.h"
#include "chk/matrix.h"
#include "chk/report.h"
#include "chk/selftest.h"
#include "orbw32.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "win32/format.h"

namespace {

// Collects the printed texts, one entry per output call. The optional hook lets a test act when a
// chosen text appears.
struct Host {
  std::vector<std::string> texts;
  std::function<void(const std::string&)> onText;
};
// The output callback is a plain function without an object parameter, so it finds the fixture's
// host here. The pointer is valid only between SetUp and TearDown, and Output dereferences it
// without a check.
Host* g_host = nullptr;

int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format, ap);
  va_end(ap);
  g_host->texts.push_back(text);
  // The hook runs before the caller gets control back, so a status it writes is in place when the
  // self-test next looks at it.
  if (g_host->onText) g_host->onText(text);
  return 0;
}

// Board 0: a CPU module at 3, the adapter at 4:0 with `adapter` as its block (its ADC
// without noise unless the block sets it, so that texts are exact), the item under test
// (T-A01/F) at 4:1, and `more` modules.
std::string Bench(std::string adapter = "{}", const std::string& more = "") {
  // Puts the noise setting right behind the opening brace, so the block has to start with one. The
  // comma depends on whether members follow: an empty block gets the setting alone, while one that
  // sets supply3v3 gets the setting, a comma and then supply3v3.
  if (adapter.find("\"noise\"") == std::string::npos)
    adapter.insert(1, adapter.size() > 2 ? "\"noise\": 0, " : "\"noise\": 0");
  // The text in more goes straight behind the last module, so it has to bring its own leading
  // comma.
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 3, "kind": "ORB-P11"},
    {"slot": 4, "kind": "T-X01", "version": "C1", "adapter": )" + adapter + R"(},
    {"slot": 4, "layer": 1, "kind": "T-A01/F", "variant": 1})" + more + "]}]}";
}

// A test installs its bench and opens the library on it, mostly through Use, then calls the code
// under test with device_ and p_. Use starts p_ afresh, but host_ lasts for the whole test, so a
// test with several runs clears the texts and the hook itself.
class SelfTestTest : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    g_host = &host_;
  }
  void TearDown() override {
    // Closes from the inside out: the CPU handle, the library, then the bench they run on. cpu_ is
    // still 0 if a test never got as far as connecting.
    if (cpu_) orb_exit_cpu(&cpu_);
    orb_exit_lib();
    bench::Bench::Install(nullptr);
    g_host = nullptr;
  }
  // The order is fixed: the library opens on the installed bench, and loading the adapter's driver
  // needs the CPU handle. No layer is set for the item under test, because the code looks for it
  // one layer above the adapter.
  void Use(const std::string& json) {
    bench::UseBenchJson(json);
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 4, 0, 0, chk::kAdapterDriver, nullptr, &device_), 0u);
    p_ = TestParams{};
    p_.adapterSlot = 4;
    p_.moduleType = 36;
    p_.variant = 1;
    p_.output = &Output;
    // Also overwrites an abort status left by an earlier run in the same test.
    chk::WriteTestStatus(&p_, chk::kStatusRunning);
  }
  DWORD SelfTest() { return chk::AdapterSelftest(device_, &p_); }
  std::string All() const {
    std::string s;
    for (const auto& t : host_.texts) s += t;
    return s;
  }
  bool Has(const std::string& text) const { return All().find(text) != std::string::npos; }
  // Asks the simulated adapter which relays are closed. This can differ from chk::MatrixState(),
  // the table that the router keeps.
  std::vector<uint16_t> Closed() {
    std::vector<uint16_t> out;
    bench::Bench::Current()->View(0, [&](const bench::Board* bd) {
      out = bench::AdapterAt(*bd, 4, 0)->ClosedRelays();
      return 0;
    });
    return out;
  }
  Host host_;
  TestParams p_{};
  DWORD cpu_ = 0, device_ = 0;
};

TEST_F(SelfTestTest, DefaultAdapterPasses) {
  Use(Bench());
  EXPECT_EQ(SelfTest(), chk::kResultPassed);
  std::string sep = chk::kSeparator;
  std::string expected = sep + "Tarbus Scan: OK\n" + sep +
                         "T-X01 selftest:\n"
                         "power consumption at 3.3 V:  85.000 mA\n"
                         "power consumption at +12 V:  42.000 mA\n"
                         "power consumption at -12 V:  -21.000 mA\n"
                         "power supply 3.3 V: 3.300 V..............................OK\n"
                         "power supply 5 V: 5.000 V................................OK\n"
                         "voltage at DAC1 (expected 5V): 5.000 V...................OK\n"
                         "voltage at DAC1 (expected -5V): -5.000 V.................OK\n"
                         "voltage at DAC2 (expected 5V): 5.000 V...................OK\n"
                         "voltage at DAC2 (expected -5V): -5.000 V.................OK\n"
                         // 5 V over RS 10 + relay 119 + ground 10 ohms, as 5 / (10 + 129) expects
                         "output current at DAC1 (expected 36.0 mA): 35.971 mA.....OK\n"
                         "output current at DAC2 (expected 36.0 mA): 35.971 mA.....OK\n" +
                         sep + "EEPROM dump (slot 4, layer 1):";
  // Compared as a prefix, with the closing separator checked apart. The bytes of the dump in
  // between are left to the EepromDump test.
  EXPECT_EQ(All().substr(0, expected.size()), expected);
  EXPECT_EQ(All().substr(All().size() - sep.size()), sep);
  EXPECT_TRUE(Closed().empty()) << "the self-test leaves every relay open";
  EXPECT_EQ(chk::ReadTestStatus(&p_), chk::kStatusRunning);
}

// The installation's default bench holds a sound adapter too.
TEST_F(SelfTestTest, InstallationsAdapterPasses) {
  // Does the steps of Use by hand, because the bench comes from a file and not from JSON text. The
  // statistics flag adds the sampling of the analog input to the run.
  std::string error;
  auto b = bench::Bench::FromFile(krt::testing::BuildDir() + "/bench/default.json", &error);
  ASSERT_TRUE(b) << error;
  bench::Bench::Install(std::move(b));
  ASSERT_EQ(orb_init_lib(0), 0u);
  ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
  ASSERT_EQ(orb_load_mdd(cpu_, 4, 0, 0, chk::kAdapterDriver, nullptr, &device_), 0u);
  p_.adapterSlot = 4;
  p_.moduleType = 36;
  p_.variant = 1;
  p_.output = &Output;
  p_.flags = chk::kFlagStatistics;
  EXPECT_EQ(SelfTest(), chk::kResultPassed) << All();
}

// A voltage out of range gives code 1 and a current out of range gives 8. A later failure replaces
// the code of an earlier one, so clamped DACs, which fail both checks, end with 8: 3.5 V / 139
// ohms = 25.180 mA. Relay 194 joins the DAC1B row to the R2 column, so with it stuck open only the
// DAC1 current drops to 0.
TEST_F(SelfTestTest, FaultsFailWithTheirTexts) {
  struct Case {
    const char* what;
    // The current is worked out from the voltage over the sense resistor. With a real resistor of
    // 25 ohms, 5 V / (25 + 129) = 32.468 mA flows and drops 0.8117 V, which the default of 10 ohms
    // turns into 81.169 mA.
    std::string adapter;
    WORD moduleType;
    DWORD result;
    // The calibration block moves the expected value as well as the reading. A block that claims 2
    // ohms expects 5 / (2 + 129) = 38.2 mA, while the real 35.971 mA over 10 ohms reads as 0.35971
    // V / 2 = 179.856 mA. A claimed 0 expects 5 / 129 = 38.8 mA and has to read as 0.000, not as
    // infinity.
    std::vector<std::string> texts;
  } cases[] = {
      {"3.3 V supply low", R"({"supply3v3": 2.8})", 36, 1,
       {"power supply 3.3 V: 2.800 V..........................FAILED\n"}},
      {"3.3 V supply at its excluded limit", R"({"supply3v3": 3.63})", 36, 1,
       {"power supply 3.3 V: 3.630 V..........................FAILED\n"}},
      {"5 V supply at 4 V", R"({"supply5v": 4.0})", 36, 1,
       {"power supply 5 V: 4.000 V............................FAILED\n"}},
      {"... which a type-58 unit accepts", R"({"supply5v": 4.0})", 58, 0,
       {"power supply 5 V: 4.000 V................................OK\n"}},
      {"DAC1 offset", R"({"dacOffset": [0.8, 0]})", 36, 1,
       {"voltage at DAC1 (expected 5V): 5.800 V...............FAILED\n",
        "voltage at DAC1 (expected -5V): -4.200 V.............FAILED\n",
        "voltage at DAC2 (expected 5V): 5.000 V...................OK\n"}},
      {"DACs clamped at 3.5 V: the last failure's code", R"({"dacLimit": 3.5})", 36, 8,
       {"voltage at DAC2 (expected -5V): -3.500 V.............FAILED\n",
        "output current at DAC2 (expected 36.0 mA): 25.180 mA.FAILED\n"}},
      {"relay 194 stuck open", R"({"stuckOpen": [194]})", 36, 8,
       {"output current at DAC1 (expected 36.0 mA): 0.000 mA.FAILED\n",
        "output current at DAC2 (expected 36.0 mA): 35.971 mA.....OK\n"}},
      {"relay 146 stuck closed loads nothing the self-test measures", R"({"stuckClosed": [146]})", 36, 0, {}},
      {"damaged calibration block: the defaults serve", R"({"calibration": false})", 36, 0,
       {"**Could not read calibration data from EEPROM! (1c03)\n**Using default values\n",
        "output current at DAC1 (expected 36.0 mA): 35.971 mA.....OK\n"}},
      {"damaged block on an adapter whose RS1 is not the default", R"({"calibration": false, "senseOhms": [25, 10]})",
       36, 8, {"**Using default values\n", "output current at DAC1 (expected 36.0 mA): 81.169 mA.FAILED\n"}},
      {"calibration block naming the wrong sense resistor", R"({"calibration": {"senseMicroOhms": [2000000, 10000000]}})",
       36, 8, {"output current at DAC1 (expected 38.2 mA): 179.856 mA.FAILED\n"}},
      {"calibration block with a sense resistor of 0", R"({"calibration": {"senseMicroOhms": [0, 10000000]}})", 36, 8,
       {"output current at DAC1 (expected 38.8 mA): 0.000 mA.FAILED\n"}},
      {"a saturated current reading is marked", R"({"supplyMilliamps": [2000, 42, 600]})", 36, 0,
       {"power consumption at 3.3 V: >1846.599 mA\n", "power consumption at -12 V: >509.640 mA\n"}},
  };
  for (const auto& c : cases) {
    host_.texts.clear();
    Use(Bench(c.adapter));
    p_.moduleType = c.moduleType;
    EXPECT_EQ(SelfTest(), c.result) << c.what << "\n" << All();
    for (const auto& t : c.texts) EXPECT_TRUE(Has(t)) << c.what << ": " << t << "\n" << All();
    // The dump follows only a run that has passed, so its heading has to agree with the result
    // code.
    EXPECT_EQ(Has("EEPROM dump"), c.result == 0) << c.what;
    // Looking for 146 in the JSON picks out the one case with a relay stuck closed. That relay is
    // still closed afterwards, while the other cases have to end with all relays open.
    EXPECT_EQ(Closed(), (c.adapter.find("146") != std::string::npos ? std::vector<uint16_t>{146} : std::vector<uint16_t>{}))
        << c.what;
    // Each round closes what it opened, because TearDown would reach only the handles of the last
    // one.
    orb_exit_cpu(&cpu_);
    orb_exit_lib();
  }
}

TEST_F(SelfTestTest, DriverFailures) {
  Use(Bench());
  // Only the parameter moves to slot 6, while device_ still belongs to the adapter at slot 4. The
  // module query goes by the parameter and fails before the self-test prints its heading.
  p_.adapterSlot = 6;  // no adapter there
  EXPECT_EQ(SelfTest(), chk::kResultDriverCall);
  EXPECT_TRUE(Has("orb_get_module_info(0,6,0...): No module at this position.\n")) << All();
  EXPECT_FALSE(Has("T-X01 selftest"));

  host_.texts.clear();
  p_.adapterSlot = 4;
  // The last number is how many calls pass before the fault strikes: 2 for the third reading here,
  // 0 for the first write below. A failed zero reading ends the run before anything is measured.
  bench::Bench::Current()->Inject({"orb_read_channel_long", 0x0109, 1, 2});  // the third zero reading
  EXPECT_EQ(SelfTest(), chk::kResultDriverCall);
  EXPECT_TRUE(Has("orb_read_channel_long(hCHadc): Timeout: the board did not answer in time.\n")) << All();
  EXPECT_FALSE(Has("power consumption"));

  host_.texts.clear();
  bench::Bench::Current()->ClearFaults();
  // Unlike a failed zero reading, this fault lets the later checks run up to the DAC2 current. The
  // code it leaves still keeps the dump from being printed.
  bench::Bench::Current()->Inject({"orb_write_channel_block", 0x0109, 1, 0});  // the first DAC write
  EXPECT_EQ(SelfTest(), chk::kResultDriverCall) << "a failed call is code 6, the test goes on";
  EXPECT_TRUE(Has("orb_write_channel_block(hCHdac): Timeout: the board did not answer in time.\n")) << All();
  EXPECT_TRUE(Has("output current at DAC2"));
  EXPECT_FALSE(Has("EEPROM dump"));
}

TEST_F(SelfTestTest, DuplicateOnTheBusOnlyWarns) {
  // Kind and variant both have to match: 6:0 and 7:1 are reported, but not the T-A07 at 7:0 or the
  // variant 2 at slot 8. The tested item at 4:1 is not reported as its own duplicate.
  Use(Bench("{}", R"(, {"slot": 6, "kind": "T-A01/F", "variant": 1}, {"slot": 7, "layer": 0, "kind": "T-A07"},
      {"slot": 7, "layer": 1, "kind": "T-A01/F", "variant": 1}, {"slot": 8, "kind": "T-A01/F", "variant": 2})"));
  EXPECT_EQ(chk::ScanTarbusDuplicates(&p_), chk::kResultDuplicateModule);
  EXPECT_EQ(All(), std::string(chk::kSeparator) +
                       "Tarbus Scan: WARNING!\n"
                       "Found module identical to tested module on slot 6, layer 0\n"
                       "Found module identical to tested module on slot 7, layer 1\n");
  host_.texts.clear();
  // The scan runs again inside the self-test, where its warning leaves the result code alone.
  EXPECT_EQ(SelfTest(), chk::kResultPassed);
}

TEST_F(SelfTestTest, Statistics) {
  // The block names the noise itself, so Bench adds no zero noise and the samples spread.
  Use(Bench(R"({"noise": 1.5, "seed": 7})"));
  p_.flags = chk::kFlagStatistics;
  EXPECT_EQ(SelfTest(), chk::kResultPassed) << All();
  EXPECT_TRUE(Has(std::string(chk::kSeparator) + "AIN statistics of T-X01:\n3000 samples got ")) << All();
  EXPECT_TRUE(Has(". : <1.0%;    # : "));
  // The two views differ on purpose: the router's table still holds the route, 146 = 9 * 16 + 2,
  // while the relays of the adapter are all open again.
  EXPECT_EQ(chk::MatrixState().relays[146], 1) << "INA1 routed to ground";
  EXPECT_TRUE(Closed().empty());
}

TEST_F(SelfTestTest, AbortRequests) {
  Use(Bench());
  // With the request pending from the start, the scan and the self-test each stop behind their own
  // heading. Nothing has failed by then, so the code is Passed, and only the status, which moves
  // from requested to aborted, tells that the run was cut short.
  chk::WriteTestStatus(&p_, chk::kStatusAbortRequested);
  EXPECT_EQ(SelfTest(), chk::kResultPassed);
  EXPECT_EQ(All(), std::string(chk::kSeparator) + "Tarbus Scan: " + chk::kSeparator +
                       "T-X01 selftest:\nTest aborted on user request!\n");
  EXPECT_EQ(chk::ReadTestStatus(&p_), chk::kStatusAborted);

  // Requested while the 5 V supply is measured, after a failed 3.3 V supply.
  host_.texts.clear();
  Use(Bench(R"({"supply3v3": 2.0})"));
  // The request comes with the text of the 5 V check, so that line is still printed and the DAC1
  // voltage is the first check left out.
  host_.onText = [&](const std::string& t) {
    if (t.rfind("power supply 5 V", 0) == 0) chk::WriteTestStatus(&p_, chk::kStatusAbortRequested);
  };
  // An abort keeps the code collected so far: here that of the 3.3 V failure, and Passed in the
  // two runs without a failure.
  EXPECT_EQ(SelfTest(), chk::kResultAborted) << "the code so far";
  EXPECT_TRUE(Has("................................OK\nTest aborted on user request!\n")) << All();
  EXPECT_FALSE(Has("voltage at DAC1"));
  host_.onText = nullptr;

  // Requested while the relay of the DAC1 current check is closed: all channels are
  // closed, the relays stay as switched.
  host_.texts.clear();
  Use(Bench());
  host_.onText = [&](const std::string& t) {
    if (t.rfind("output current at DAC1", 0) == 0) chk::WriteTestStatus(&p_, chk::kStatusAbortRequested);
  };
  EXPECT_EQ(SelfTest(), chk::kResultPassed);
  EXPECT_TRUE(Has(".....OK\nTest aborted on user request!\n")) << All();
  host_.onText = nullptr;
}

TEST_F(SelfTestTest, EepromDump) {
  Use(Bench());
  EXPECT_EQ(chk::DumpModuleEeprom(&p_), chk::kResultPassed);
  // The last 15 bytes of a line whose first byte is given apart. The item's dump is four lines of
  // 16, so 64 bytes.
  std::string zeros = "|00|00|00|00|00|00|00|00|00|00|00|00|00|00|00\n";
  EXPECT_EQ(All(), std::string(chk::kSeparator) +
                       "EEPROM dump (slot 4, layer 1):\n"
                       "00: 01|20|02|00|00|00|00|00|00|00|00|00|24|00|01|00\n"
                       "10: 41" + zeros + "20: 00" + zeros + "30: 00" + zeros);

  host_.texts.clear();
  // The item is looked for at adapterLayer + 1, here layer 2. The message stands on the same line
  // as the heading, because the line break comes only with the first bytes.
  p_.adapterLayer = 1;  // nothing at 4:2
  EXPECT_EQ(chk::DumpModuleEeprom(&p_), chk::kResultNotSupported);
  EXPECT_EQ(All(), std::string(chk::kSeparator) + "EEPROM dump (slot 4, layer 2):No module found\n");

  host_.texts.clear();
  p_.adapterLayer = 0;
  bench::Bench::Current()->Inject({"orb_read_eeprom", 0x1C03, 1});
  EXPECT_EQ(chk::DumpModuleEeprom(&p_), chk::kResultEeprom);
  EXPECT_TRUE(Has("EEPROM dump (slot 4, layer 1):Error reading EEPROM\n")) << All();

  host_.texts.clear();
  // An aborted dump prints the heading alone and still returns Passed, so the code does not show
  // whether any bytes were read.
  chk::WriteTestStatus(&p_, chk::kStatusAbortRequested);
  EXPECT_EQ(chk::DumpModuleEeprom(&p_), chk::kResultPassed);
  EXPECT_EQ(All(), std::string(chk::kSeparator) + "EEPROM dump (slot 4, layer 1):");
}

// The item's place by board type, and the board's own EEPROM with auxiliary 8.
TEST_F(SelfTestTest, EepromDumpPlaces) {
  // Written out in full because Bench builds a different kind of board and puts an item on it.
  // Here the place follows from the board, and no item is plugged in.
  Use(R"({"boards": [{"board": 0, "kind": "ORB-1536", "modules": [{"slot": 3, "kind": "ORB-P11"},
      {"slot": 4, "kind": "T-X01"}]}, {"board": 1, "kind": "ORB-240"}]})");
  p_.auxiliary = 8;
  EXPECT_EQ(chk::DumpModuleEeprom(&p_), chk::kResultPassed);
  std::string all = All();
  EXPECT_NE(all.find("EEPROM dump (slot 0, layer 0):\n00: "), std::string::npos) << all;
  EXPECT_NE(all.find("\n40: "), std::string::npos) << "80 bytes: five lines";
  EXPECT_EQ(all.find("\n50: "), std::string::npos);

  host_.texts.clear();
  p_.auxiliary = 0;
  p_.board = 1;
  // adapterSlot is still 4, yet the dump reports slot 9, layer 0: for this type the place does not
  // come from the adapter's position.
  p_.moduleType = 240;
  EXPECT_EQ(chk::DumpModuleEeprom(&p_), chk::kResultPassed);
  EXPECT_TRUE(Has("EEPROM dump (slot 9, layer 0):\n00: ")) << All();
}

}  // namespace
