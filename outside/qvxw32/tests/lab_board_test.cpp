// The lab board QVX-2's own I/O behind its base driver's channels (program 0x4FF at task
// 11): what its digital and analog channels read and drive, and what its variants refuse.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "qvxw32.h"
#include "testing/clock.h"
#include "testing/home.h"

namespace {

constexpr WORD kTask = 11;

class LabBoard : public krt::testing::VirtualClockTest {
 protected:
  void TearDown() override {
    qv8_exit();
    bench::Bench::Install(nullptr);
    VirtualClockTest::TearDown();
  }
  // A QVX-2 (board 2) of `cardKind` with its base driver running; `more` adds keys to its
  // qvx block.
  void Start(int cardKind, const std::string& more = "") {
    bench::Bench::Install(nullptr);
    bench::UseBenchJson(R"({"boards": [{"board": 2, "kind": "QVX-2", "qvx": {"cardKind": )" +
                        std::to_string(cardKind) + more + "}}]}");
    qv8_set_error_handling(nullptr);
    ASSERT_EQ(qv2_start(2, 0, 0, 0, 0, nullptr, 50), 0);
    krt::testing::WriteHostFile(home() + "/drive_c/mdd/QV2D0000.LIB", "x");
    ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV2D0000.LIB", 0, kTask, 0x4FF, 0, 0x800, 0), 0);
  }
  static DWORD Open(WORD device, WORD first, WORD last, WORD flags = 0, WORD range = 0) {
    const WORD set[8] = {device, first, last, flags, 1, 1, range, 0};
    return mdd8_open_channel(kTask, 16, set);
  }
  static WORD Pending() {
    BYTE c = 0, k = 0;
    qv8_get_error_class_and_code(&c, &k);
    return static_cast<WORD>(c << 8 | k);
  }
  static bench::QvxLabIo Lab() {
    return bench::Bench::Current()->View(2, [](const bench::Board* b) { return b->qvx.lab; });
  }
};

// Each variant's converters take only their own ranges and kinds of input; what they lack
// is refused at opening as a wrong RANGE, an index the board lacks as a wrong INDEXLAST.
TEST_F(LabBoard, VariantsRefuseWhatTheirHardwareLacks) {
  struct Case {
    int cardKind;
    WORD device, first, range;
    WORD diagnosis;  // 0: opens
  } cases[] = {
      {0, 0x201, 15, 102, 0},      {0, 0x202, 7, 37, 0},        {0, 0x201, 0, 66, 0},
      {0, 0x201, 0, 129, 0x010C},  {0, 0x201, 0, 103, 0x010C},  {0, 0x203, 1, 129, 0},
      {0, 0x203, 0, 100, 0x010C},  {0, 0x203, 2, 102, 0x0104},  {0, 0x202, 8, 102, 0x0104},
      {1, 0x202, 0, 101, 0},       {1, 0x202, 0, 102, 0x010C},  {1, 0x201, 0, 101, 0x010C},
      {1, 0x203, 0, 101, 0},       {1, 0x203, 0, 102, 0x010C},  {2, 0x201, 3, 102, 0},
      {2, 0x202, 3, 102, 0},       {2, 0x201, 3, 101, 0x010C},  {2, 0x203, 1, 102, 0},
      {2, 0x203, 1, 38, 0x010C},   {3, 0x203, 0, 37, 0},        {3, 0x202, 0, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cardKind) + " " + std::to_string(c.device) + " " + std::to_string(c.range));
    Start(c.cardKind);
    const DWORD h = Open(c.device, c.first, c.first, 0, c.range);
    if (c.diagnosis == 0) {
      EXPECT_NE(h, 0u);
      EXPECT_EQ(Pending(), 0);
    } else {
      EXPECT_EQ(h, 0u);
      EXPECT_EQ(Pending(), QVX_ERR_MDD_SERVICE);
      EXPECT_EQ(mdd8_get_diagnosis(), c.diagnosis);
    }
    qv8_exit();
  }
}

// Inputs convert the applied signals by range (4096 counts per full scale unipolar, 2048 per
// half scale bipolar, clamped to the span), a pair as input k against k + 8; corrected
// channels are exact, uncorrected ones carry the converter's error.
TEST_F(LabBoard, AnalogInputsConvertTheSignalsByRange) {
  Start(0, R"(, "signals": {"0": 2500000, "1": -1250000, "8": 625000}, "analogError": {"gain": 0.01, "offset": -3})");
  struct Case {
    WORD device, input, flags, range;
    SHORT counts;
  } cases[] = {
      {0x201, 0, 0, 102, 512},   {0x201, 0, 0, 38, 1024},   {0x201, 0, 0, 36, 4095},  // clamped
      {0x201, 1, 0, 101, -512},  {0x201, 1, 0, 69, -1024},  {0x201, 1, 0, 37, 0},     // below a unipolar span
      {0x201, 8, 0, 98, 2047},   {0x201, 2, 0, 102, 0},     {0x202, 0, 0, 102, 384},  // 2.5 V - 0.625 V
      {0x202, 1, 0, 102, -256},  {0x201, 0, 4, 102, 514},                             // 512 * 1.01 - 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.input) + " " + std::to_string(c.range));
    DWORD h = Open(c.device, c.input, c.input, c.flags, c.range);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(mdd8_read_channel_short(h), c.counts);
    mdd8_close_channel(&h);
  }
  // A block of inputs: one short each.
  const DWORD block = Open(0x201, 0, 1, 0, 102);
  SHORT values[2] = {};
  ASSERT_EQ(mdd8_read_channel_block(block, 4, values), 4);
  EXPECT_EQ(values[0], 512);
  EXPECT_EQ(values[1], -256);
}

// DIN reads the applied levels; DOUT keeps what was written, and the lines drive it only
// while CONTROL 0 is 1.
TEST_F(LabBoard, DigitalOutputsDriveTheLinesOnlyWhileEnabled) {
  Start(0, R"(, "digitalIn": "0x8001")");
  const DWORD din = Open(0x101, 0, 15), upper = Open(0x101, 12, 15);
  EXPECT_EQ(mdd8_read_channel_word(din), 0x8001);
  EXPECT_EQ(mdd8_read_channel_word(upper), 0x8);
  const DWORD bit3 = Open(0x102, 3, 3), bit5 = Open(0x102, 5, 5), control = Open(0x401, 0, 0);
  ASSERT_EQ(mdd8_write_channel_byte(bit3, 1), 0);
  ASSERT_EQ(mdd8_write_channel_byte(bit5, 1), 0);
  EXPECT_EQ(mdd8_read_channel_byte(bit3), 1);
  EXPECT_EQ(Lab().DrivenLines(), 0);  // disabled
  ASSERT_EQ(mdd8_write_channel_byte(control, 1), 0);
  EXPECT_EQ(Lab().DrivenLines(), 0x28);
  ASSERT_EQ(mdd8_write_channel_byte(bit5, 0), 0);
  EXPECT_EQ(Lab().DrivenLines(), 0x08);
  EXPECT_EQ(mdd8_read_channel_byte(control), 1);
  ASSERT_EQ(mdd8_write_channel_byte(control, 0), 0);
  EXPECT_EQ(Lab().DrivenLines(), 0);
  EXPECT_EQ(Lab().doutWritten, 0x08);  // kept for when they are enabled again
}

// What another process writes to the outputs and lines is the board's: its held codes
// answer reads here, its outputs drive by their range, uncorrected with the converter's
// error.
TEST_F(LabBoard, OutputsAndLinesAreSeenByASecondProcess) {
  Start(0, R"(, "analogError": {"gain": 0.01, "offset": -4})");
  const DWORD aout0 = Open(0x203, 0, 0, 0, 102), aout1 = Open(0x203, 1, 1, 4, 129);
  EXPECT_EQ(mdd8_read_channel_short(aout0), 0);  // nothing written yet
  pid_t child = fork();
  if (child == 0) {
    const DWORD a0 = Open(0x203, 0, 0, 4, 102), a1 = Open(0x203, 1, 1, 0, 129);
    const DWORD bit0 = Open(0x102, 0, 0), control = Open(0x401, 0, 0);
    const bool ok = a0 && a1 && mdd8_write_channel_short(a0, 1024) == 0 && mdd8_write_channel_short(a1, 2048) == 0 &&
                    mdd8_write_channel_byte(bit0, 1) == 0 && mdd8_write_channel_byte(control, 1) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(mdd8_read_channel_short(aout0), 1024);
  EXPECT_EQ(mdd8_read_channel_short(aout1), 2048);
  bench::QvxLabIo lab = Lab();
  EXPECT_EQ(lab.outputs.at(0), std::lround((1024 * 1.01 - 4) * 10 / 2048 * 1e6));  // written uncorrected
  EXPECT_EQ(lab.outputs.at(1), 10000000);                                        // 10 mA, corrected
  EXPECT_EQ(lab.DrivenLines(), 1);
  // Written here, corrected: exact.
  ASSERT_EQ(mdd8_write_channel_short(aout0, -1024), 0);
  EXPECT_EQ(Lab().outputs.at(0), -5000000);
}

}  // namespace
