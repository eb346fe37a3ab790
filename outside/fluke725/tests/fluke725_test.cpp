// fluke725 against the bench's process calibrator on a PC port: each call's answer, the
// calibrator that says nothing, refuses or is not there, and the answer lines it accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../src/answer.h"
#include "bench/bench_test.h"
#include "fluke725.h"

namespace {

class Fluke725 : public bench::BenchTest {
 protected:
  void Use(const std::string& calibrator) {
    UseBench(R"({"calibrator": )" + calibrator + R"(, "boards": [{"board": 6, "kind": "ORB-240"}]})");
    ASSERT_NE(bench::Bench::Current(), nullptr);
  }
  void TearDown() override {
    fluke725_exit();
    BenchTest::TearDown();
  }
};

TEST_F(Fluke725, EachCallIsAnsweredByTheCalibratorOnItsPort) {
  Use(R"({"com": 3, "readBackOffset": 100})");
  ASSERT_EQ(fluke725_init("COM3"), 0);
  INT32 value = -1;
  EXPECT_EQ(fluke725_select_source(0, 0), 0);
  EXPECT_EQ(fluke725_set_source(4000000), 0);
  EXPECT_EQ(fluke725_read_lower(&value), 0);
  EXPECT_EQ(value, 0);  // mA+ wired to nothing: no current flows
  EXPECT_EQ(fluke725_select_source(4, 1), 0);
  EXPECT_EQ(fluke725_set_source(2500), 0);
  EXPECT_EQ(fluke725_read_lower(&value), 0);
  EXPECT_EQ(value, 250100);  // the set 25 °C in ten-thousandths, off by readBackOffset
  EXPECT_EQ(fluke725_exit(), 0);
  for (WORD code : {fluke725_select_source(0, 0), fluke725_set_source(0), fluke725_read_lower(&value), fluke725_exit()})
    EXPECT_EQ(code, FLUKE725_NOT_INITIALISED);
  EXPECT_EQ(value, 250100);
}

TEST_F(Fluke725, RefusalsAbsencesAndSilence) {
  Use(R"({"com": 3})");
  INT32 value = 7;
  EXPECT_EQ(fluke725_read_lower(&value), FLUKE725_NOT_INITIALISED);
  for (const char* port : {"COM9", "LPT1", "COM03", "COM3x", ""}) EXPECT_EQ(fluke725_init(port), FLUKE725_PORT_NOT_OPENED) << port;
  EXPECT_EQ(fluke725_init(nullptr), FLUKE725_PORT_NOT_OPENED);
  ASSERT_EQ(fluke725_init("COM3"), 0);
  EXPECT_EQ(fluke725_set_source(100), FLUKE725_REFUSED);  // no function selected
  EXPECT_EQ(fluke725_select_source(9, 9), FLUKE725_REFUSED);
  EXPECT_EQ(fluke725_select_source(0, 0), 0);
  EXPECT_EQ(fluke725_set_source(25000000), FLUKE725_REFUSED);  // beyond 24 mA
  EXPECT_EQ(fluke725_set_source(-1), FLUKE725_REFUSED);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(fluke725_init("COM3"), 0);  // opened again: the first closed
  fluke725_exit();

  bench::Bench::Install(nullptr);
  Use(R"({"com": 3, "silent": true})");
  EXPECT_EQ(fluke725_init("COM3"), FLUKE725_NO_ANSWER);
  EXPECT_EQ(fluke725_exit(), FLUKE725_NOT_INITIALISED);  // none open after the failure
}

TEST(Fluke725Answer, LinesAcceptedAndMalformed) {
  struct Case {
    const char* line;
    fluke725::Answer::Kind kind;
    int32_t value;
  } cases[] = {
      {"OK\r\n", fluke725::Answer::kOk, 0},
      {"ERR 3\r\n", fluke725::Answer::kError, 3},
      {"LOWER -250100\r\n", fluke725::Answer::kLower, -250100},
      {"LOWER 2147483647\r\n", fluke725::Answer::kLower, 2147483647},
      {"LOWER 2147483648\r\n", fluke725::Answer::kMalformed, 0},
      {"LOWER \r\n", fluke725::Answer::kMalformed, 0},
      {"LOWER 12a\r\n", fluke725::Answer::kMalformed, 0},
      {"ERR\r\n", fluke725::Answer::kMalformed, 0},
      {"OK\n", fluke725::Answer::kMalformed, 0},
      {"ok\r\n", fluke725::Answer::kMalformed, 0},
      {"", fluke725::Answer::kMalformed, 0},
  };
  for (const Case& c : cases) {
    const fluke725::Answer a = fluke725::ParseAnswer(c.line, std::strlen(c.line));
    EXPECT_EQ(a.kind, c.kind) << c.line;
    if (c.kind != fluke725::Answer::kMalformed) {
      EXPECT_EQ(a.value, c.value) << c.line;
    }
  }
}

}  // namespace
