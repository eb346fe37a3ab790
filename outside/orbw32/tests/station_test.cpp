// The module under test through its own driver while it sits on the test adapter: what a
// procedure reads of it follows from what the adapter applies to its pins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/home.h"

namespace {

// The T-A01/F's converter and the adapter's ADC without noise, so that readings are exact.
const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-X01", "adapter": {"noise": 0}},
  {"slot": 4, "layer": 1, "kind": "T-A01/F", "variant": 1, "pins": {"noise": 0, "channelGain": {"3": 0.04}}},
  {"slot": 5, "kind": "T-X01", "adapter": {"noise": 0}},
  {"slot": 5, "layer": 1, "kind": "T-D02", "variant": 1, "pins": {"stuckOutputs": {"2": 0}}}]}]})";

class Station : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
  }
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
  }
  DWORD Load(WORD slot, WORD layer, WORD program) {
    DWORD d = 0;
    EXPECT_EQ(orb_load_mdd(cpu_, slot, layer, 0, program, nullptr, &d), 0u);
    return d;
  }
  DWORD Open(DWORD device, std::vector<WORD> words) {
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(device, static_cast<DWORD>(2 * words.size()), words.data(), nullptr, nullptr, &h) & 0xFFFF,
              0u);
    return h;
  }
  void Write(DWORD h, std::vector<int32_t> v) {
    DWORD bytes = static_cast<DWORD>(4 * v.size());
    ASSERT_EQ(orb_write_channel_block(h, &bytes, v.data()), 0u);
  }
  void Relays(DWORD h, std::vector<WORD> list) {
    DWORD bytes = static_cast<DWORD>(2 * list.size());
    ASSERT_EQ(orb_write_channel_block(h, &bytes, list.data()), 0u);
  }
  DWORD cpu_ = 0;
};

// A sweep point: DAC1 on pin A1 (relays 96, 349), the adapter's DAC1 reading and the
// module's own reading of its channel in the range it was opened with.
TEST_F(Station, AModuleInputReadsWhatTheDacApplies) {
  DWORD adapter = Load(4, 0, 0x8080), module = Load(4, 1, 0x8024);
  DWORD matrix = Open(adapter, {258, 0, 511, 0, 4, 4, 0, 0, 0, 0});
  DWORD dac = Open(adapter, {515, 0, 1, 0, 4, 1, 102, 0, 0, 0});
  double path = 10 + 127 + 2 * 119;
  auto lsb = [](double fs) { return fs / 32768; };
  struct Case {
    const char* what;
    std::vector<WORD> relays;
    WORD kind, channel, range;
    double dac;
    double expected;  // microvolts the module reads
  } cases[] = {
      {"single-ended channel 0 (A1), 10 V range", {96, 349}, 513, 0, 102, 4.0, 4e6 * 1e6 / (1e6 + path)},
      {"clipped at the 2.5 V range's end", {96, 349}, 513, 0, 100, 4.0, 32767 * lsb(2.5e6)},
      {"differential channel 0: A1 against A3", {96, 349}, 514, 0, 101, -3.0, -3e6 * 1e6 / (1e6 + path)},
      {"an open input reads 0", {}, 513, 0, 102, 4.0, 0},
      {"channel 3 (A13, one relay to C1_DAC1) with its gain 4 % off", {13 * 16 + 6}, 513, 3, 102, 2.0,
       2e6 * 1e6 / (1e6 + 10 + 127 + 119) * 1.04},
  };
  for (const auto& c : cases) {
    Relays(matrix, c.relays);
    Write(dac, {static_cast<int32_t>(c.dac * 1e6), 0});
    DWORD ch = Open(module, {c.kind, c.channel, c.channel, 0, 1, c.range, 30000, 1, 1});
    INT32 v = 0;
    ASSERT_EQ(orb_read_channel_long(ch, &v), 0u) << c.what;
    EXPECT_NEAR(v, c.expected, lsb(c.range == 100 ? 2.5e6 : c.range == 101 ? 5e6 : 10e6)) << c.what;
    orb_close_channel(&ch);
  }
}

// The T-D02's input on A1 switches as DAC1 ramps; its outputs reach the adapter's ADC.
TEST_F(Station, DigitalLinesOnTheAdapter) {
  DWORD adapter = Load(5, 0, 0x8080), module = Load(5, 1, 0x8028);
  DWORD matrix = Open(adapter, {258, 0, 511, 0, 4, 4, 0, 0, 0, 0});
  DWORD dac = Open(adapter, {515, 0, 1, 0, 4, 1, 102, 0, 0, 0});
  DWORD port = Open(module, {259, 0, 15, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Relays(matrix, {96, 349});
  struct Step {
    double dac;
    WORD bit0;
  } ramp[] = {{1.0, 0}, {2.3, 0}, {2.45, 1}, {1.3, 1}, {1.1, 0}};
  for (const auto& s : ramp) {
    Write(dac, {static_cast<int32_t>(s.dac * 1e6), 0});
    WORD v = 0;
    ASSERT_EQ(orb_read_channel_ushort(port, &v), 0u);
    EXPECT_EQ(v & 1, s.bit0) << s.dac;
  }
  // Outputs: A2 (line 1) and A3 (line 2, stuck low) to INA2 through the K links, read by
  // selector 14; 5 V behind 47 ohms onto the 100 kohm input and the relays' high-impedance ADC.
  Write(dac, {0, 0});
  ASSERT_EQ(orb_channel_control(port, 171, 0, nullptr), 0u);
  ASSERT_EQ(orb_write_channel_ushort(port, 0x0006), 0u);
  DWORD adc = Open(adapter, {514, 0, 0, 0, 1, 0, 102, 14, 0, 300});
  struct Out {
    std::vector<WORD> relays;
    double volts;
  } outs[] = {{{5 * 16 + 0, 256 + 7 * 16 + 13}, 5 * 100e3 / (100e3 + 47)}, {{4 * 16 + 0, 256 + 7 * 16 + 13}, 0}};
  for (const auto& o : outs) {
    Relays(matrix, o.relays);
    INT32 uv = 0;
    ASSERT_EQ(orb_read_channel_long(adc, &uv), 0u);
    EXPECT_NEAR(uv - 120, o.volts * 1e6, 2) << o.relays[0];
  }
}

}  // namespace
