// The T-C01's counters and the pulse sources they count, on the virtual clock: each mode's
// reading from the bench's pulses and reference clock, the ends passed (overflow and
// underflow answered once), a Timer's reload, and a digital input reading a pulsing line.
#include <gtest/gtest.h>

#include <vector>

#include "bench/bench.h"
#include "bench/pulses.h"
#include "orbw32.h"
#include "testing/clock.h"

namespace {

// Pulses: DIN-0 1000 Hz, DIN-2 250 Hz, DIN-4/5 in quadrature at 500 Hz; DIN-1 stays low.
const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-C01", "pulses": {"0": 1000, "2": 250, "4": -500}}]}]})";

constexpr WORD kTimer = 0x0501, kUp = 0x0602, kDown = 0x0603, kFrequency = 0x0605, kPulsewidth = 0x0606,
               kPeriod = 0x0607, kIncremental = 0x0609;
constexpr WORD k1MHz = 5, k20MHz = 1, k1kHz = 14, k10Hz = 20;

class Counters : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 4, 0, 0, 0x8036, nullptr, &mdd_), 0u);
  }
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
  }
  // A counter's 24-byte record: mode, the counter twice, the clock code and the input pair.
  DWORD Open(WORD mode, WORD counter, WORD clock, WORD pair) {
    WORD record[12] = {mode, counter, counter, 1, 1, 1, 8, clock, 0, pair, 0, 0};
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(mdd_, 24, record, nullptr, nullptr, &h), 0u);
    return h;
  }
  // A 2-byte block read: the driver's code, the count in *value.
  static DWORD Read(DWORD h, WORD* value) {
    DWORD bytes = 2;
    *value = 0;
    DWORD code = orb_read_channel_block(h, &bytes, value) & 0xFFFF;
    if (code) orb_clear_error();
    return code;
  }
  static WORD Count(DWORD h) {
    WORD v = 0;
    EXPECT_EQ(Read(h, &v), 0u);
    return v;
  }
  DWORD cpu_ = 0, mdd_ = 0;
};

// Each mode counts its pair's pulses or its reference clock from the moment it opened.
TEST_F(Counters, EachModeReadsFromThePulsesAndTheReferenceClock) {
  struct Case {
    const char* what;
    WORD mode, clock, pair;
    int64_t ms;
    WORD count;
  } cases[] = {
      {"Up on DIN-0 at 1000 Hz", kUp, 0, 1, 1000, 1000},
      {"Up on DIN-2 at 250 Hz", kUp, 0, 2, 100, 25},
      {"Down from 65535", kDown, 0, 1, 100, 65435},
      {"Frequency: pulses in the last 100 ms", kFrequency, k10Hz, 2, 250, 25},
      {"Frequency before its first period", kFrequency, k10Hz, 2, 90, 0},
      {"Period: 1 MHz ticks of a 1000 Hz period", kPeriod, k1MHz, 1, 10, 1000},
      {"Period of 250 Hz", kPeriod, k1MHz, 2, 10, 4000},
      {"Pulsewidth: ticks of the high phase", kPulsewidth, k1MHz, 2, 10, 2000},
      {"Incremental, the second line leading", kIncremental, 0, 4, 100, 50},
      {"Up on a pair without pulses", kUp, 0, 8, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD h = Open(c.mode, 0, c.clock, c.pair);
    clock_.Advance(c.ms);
    EXPECT_EQ(Count(h), c.count);
    orb_close_channel(&h);
  }
}

// A Timer counts down from the count written at its reference clock and reloads at 0; it
// starts when the count is written.
TEST_F(Counters, ATimerCountsDownFromItsWrittenCountAndReloads) {
  DWORD h = Open(kTimer, 1, k1kHz, 2);
  clock_.Advance(50);
  WORD count = 1000;
  DWORD bytes = 2;
  ASSERT_EQ(orb_write_channel_block(h, &bytes, &count), 0u);
  EXPECT_EQ(Count(h), 1000);
  clock_.Advance(300);
  EXPECT_EQ(Count(h), 700);
  clock_.Advance(900);  // 1200 ticks: reloaded after 1000
  EXPECT_EQ(Count(h), 800);
}

// The first read after the count passed 65535 upwards answers 0xAAE0, after it passed 0
// downwards 0xABE0; the reads after it give the count again. A measure that does not fit
// in 16 bits answers 0xAAE0 at every read.
TEST_F(Counters, PassingAnEndIsAnsweredOnce) {
  DWORD up = Open(kUp, 0, 0, 1), down = Open(kDown, 1, 0, 1), back = Open(kIncremental, 2, 0, 1);
  clock_.Advance(2);
  WORD v = 0;
  EXPECT_EQ(Read(back, &v), bench::kCounterUnderflow) << "DIN-1 low: the pair counts down from 0";
  EXPECT_EQ(Count(back), 65534);
  clock_.Advance(65998);  // 66000 pulses
  EXPECT_EQ(Read(up, &v), bench::kCounterOverflow);
  EXPECT_EQ(Count(up), 66000 - 65536);
  EXPECT_EQ(Read(down, &v), bench::kCounterUnderflow);
  EXPECT_EQ(Count(down), 65536 + 65535 - 66000);
  orb_close_channel(&up);
  orb_close_channel(&down);

  DWORD period = Open(kPeriod, 0, k20MHz, 2);  // 80000 ticks of a 250 Hz period
  clock_.Advance(10);
  EXPECT_EQ(Read(period, &v), bench::kCounterOverflow);
  EXPECT_EQ(Read(period, &v), bench::kCounterOverflow);
}

// A digital input reads a pulsing line's level at the time of the reading: 250 Hz is high
// for 2 ms and low for 2 ms; DIN-5 leads DIN-4 by a quarter period.
TEST_F(Counters, ADigitalInputReadsAPulsingLinesLevel) {
  WORD din[12] = {0x0101, 0, 11, 0, 1, 0, 0};
  DWORD h = 0;
  ASSERT_EQ(orb_open_channel(mdd_, 24, din, nullptr, nullptr, &h), 0u);
  std::vector<int> line2, line4, line5;
  for (int ms = 0; ms < 8; ++ms) {
    WORD v = 0;
    ASSERT_EQ(orb_read_channel_ushort(h, &v), 0u);
    line2.push_back(v >> 2 & 1);
    line4.push_back(v >> 4 & 1);
    line5.push_back(v >> 5 & 1);
    EXPECT_EQ(v & 0x0003, 0x0001) << "1000 Hz seen at whole milliseconds: high; DIN-1 low";
    clock_.Advance(1);
  }
  int high = 0, changes = 0;
  for (size_t i = 0; i < line2.size(); ++i) {
    high += line2[i];
    changes += line2[i] != line2[(i + 1) % line2.size()];
  }
  EXPECT_EQ(high, 4);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(line4, line5) << "500 Hz: at whole milliseconds the quarter period shows as no difference";
}

// The T-D02/i's timers: their clock from line 16's pulses, their gate from line 37's level
// or timer 2's output, and BCD counting.
class Td02Timers : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
      {"slot": 3, "kind": "ORB-P11"},
      {"slot": 5, "kind": "T-D02", "variant": 1, "pulses": {"16": 10000, "37": 100}}]}]})");
    ASSERT_EQ(orb_init_lib(0), 0u);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    ASSERT_EQ(orb_load_mdd(cpu_, 5, 0, 0, 0x8028, nullptr, &mdd_), 0u);
  }
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
  }
  DWORD Open(WORD timer, WORD wiring, WORD mode) {
    WORD record[7] = {0x0501, timer, timer, wiring, mode, 1, 1};
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(mdd_, 14, record, nullptr, nullptr, &h), 0u);
    return h;
  }
  static void Gate(DWORD h, DWORD open) { EXPECT_EQ(orb_channel_control(h, 122, 4, &open), 0u); }
  static void Load(DWORD h, WORD count) { EXPECT_EQ(orb_write_channel_ushort(h, count), 0u); }
  static WORD Count(DWORD h) {
    WORD v = 0;
    EXPECT_EQ(orb_read_channel_ushort(h, &v), 0u);
    return v;
  }
  DWORD cpu_ = 0, mdd_ = 0;
};

constexpr WORD kLineClock = 1 | 2 | 8, kSoftware1MHz = 0x8D, kLineGate = 1 | 4 | 32, kTimer2Gate = 1 | 4 | 16;
constexpr WORD kBinary0 = 0x20, kBcd0 = 0x10, kSquare = 0x23, kRate = 0x22;

TEST_F(Td02Timers, ClocksGatesAndBcd) {
  DWORD t0 = Open(0, kLineClock, kBinary0);
  Gate(t0, 1);
  Load(t0, 50000);
  clock_.Advance(10);
  EXPECT_EQ(Count(t0), 50000 - 100) << "10 ms of line 16's 10 kHz";
  orb_close_channel(&t0);

  DWORD t1 = Open(1, kLineGate, kBinary0);  // line 37: 100 Hz, high 5 ms of each 10
  Load(t1, 50000);
  clock_.Advance(20);
  EXPECT_EQ(Count(t1), 50000 - 10000) << "1 MHz for the 10 ms the gate was high";
  orb_close_channel(&t1);
  DWORD t0low = Open(0, kLineGate, kBinary0);  // line 17 stays low
  Load(t0low, 50000);
  clock_.Advance(20);
  EXPECT_EQ(Count(t0low), 50000) << "the count stands while the gate is low";
  orb_close_channel(&t0low);

  struct Case {
    WORD mode;
    WORD count;
  } cases[] = {{kSquare, 50000 - 5000}, {kRate, 50000 - 9990}};  // timer 2's 1 ms period
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DWORD t2 = Open(2, kSoftware1MHz, c.mode);
    Load(t2, 1000);
    DWORD gated = Open(0, kTimer2Gate, kBinary0);
    Load(gated, 50000);
    Gate(t2, 1);
    clock_.Advance(10);
    EXPECT_EQ(Count(gated), c.count);
    orb_close_channel(&gated);
    orb_close_channel(&t2);
  }

  DWORD bcd = Open(0, kSoftware1MHz, kBcd0);
  Load(bcd, 0x0100);  // 100 in BCD
  Gate(bcd, 1);
  clock_.Advance(1);
  EXPECT_EQ(Count(bcd), 0x9100) << "1000 ticks below 100: 9100 in four decimal digits";
}

// The bench file's pulses: a line from 0 to 63 and a frequency other than 0.
TEST(Pulses, BadEntriesStopTheStartWithTheirPointer) {
  struct Case {
    const char* pulses;
    const char* pointer;
  } cases[] = {
      {R"({"64": 10})", "/boards/0/modules/0/pulses/64"},
      {R"({"x": 10})", "/boards/0/modules/0/pulses/x"},
      {R"({"3": 0})", "/boards/0/modules/0/pulses/3"},
      {R"({"3": "fast"})", "/boards/0/modules/0/pulses/3"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto b = bench::Bench::FromText(std::string(R"({"boards": [{"board": 7, "kind": "ORB-240", "modules": [)") +
                                        R"({"slot": 3, "kind": "T-C01", "pulses": )" + c.pulses + "}]}]}",
                                    "t.json", &error);
    EXPECT_EQ(b, nullptr) << c.pulses;
    EXPECT_NE(error.find(std::string("t.json: ") + c.pointer + ":"), std::string::npos) << error;
  }
}

}  // namespace
