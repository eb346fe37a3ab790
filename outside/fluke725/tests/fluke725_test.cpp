// fluke725 against the bench's process calibrator on a PC port: each call's answer, the
// calibrator that says nothing, refuses or is not there, the lines a faulty calibrator
// answers, and the answer lines it accepts.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../src/answer.h"
#include "bench/bench_test.h"
#include "fluke725.h"
#include "testing/wait.h"
#include "win32/serial.h"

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

// A calibrator that answers what the test says, on a pseudo-terminal registered as COM7:
// each command line gets the next of its answers (sent as they are), "OK\r\n" once they are
// used up; Send puts bytes on the line between two commands.
class ScriptedCalibrator {
 public:
  explicit ScriptedCalibrator(std::vector<std::string> answers) : answers_(std::move(answers)) {
    char name[256] = {};
    EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    stop_ = eventfd(0, EFD_CLOEXEC);
    w32::RegisterSerialPort(7, name, nullptr);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedCalibrator() {
    uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
    w32::RegisterSerialPort(7, "", nullptr);
    for (int fd : {master_, slave_, stop_}) close(fd);
  }
  void Send(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    (void)!write(master_, bytes.data(), bytes.size());
  }
  // Bytes that came on the line and wait to be read at the port.
  int Waiting() const {
    int n = 0;
    return ioctl(slave_, FIONREAD, &n) == 0 ? n : -1;
  }

 private:
  void Serve() {
    std::string line;
    for (;;) {
      pollfd p[2] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (poll(p, 2, -1) < 0 || p[1].revents) return;
      char c = 0;
      if (read(master_, &c, 1) != 1) continue;
      if (c == '\r') continue;
      if (c != '\n') {
        line += c;
        continue;
      }
      line.clear();
      std::lock_guard lock(mutex_);
      const std::string answer = next_ < answers_.size() ? answers_[next_++] : "OK\r\n";
      (void)!write(master_, answer.data(), answer.size());
    }
  }

  std::vector<std::string> answers_;
  size_t next_ = 0;
  std::mutex mutex_;
  int master_ = -1, slave_ = -1, stop_ = -1;
  std::thread thread_;
};

// What a faulty calibrator answers to "LOWER?" is an error and never a value, and leaves
// nothing behind that the next command would take for its answer.
TEST_F(Fluke725, FaultyAnswersAreErrorsNeverValues) {
  struct Case {
    const char* name;
    std::string answer;
    WORD code;
  } cases[] = {
      {"not a number", "LOWER 12a\r\n", FLUKE725_MALFORMED},
      {"another command's answer", "OK\r\n", FLUKE725_MALFORMED},
      {"a bare line feed", "LOWER 5\n", FLUKE725_MALFORMED},
      {"longer than an answer", "LOWER 5" + std::string(40, '0') + "\r\n", FLUKE725_MALFORMED},
      {"a refusal", "ERR 7\r\n", FLUKE725_REFUSED},
      {"no line end", "LOWER 5", FLUKE725_NO_ANSWER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCalibrator calibrator({"OK\r\n", c.answer, "OK\r\n"});
    ASSERT_EQ(fluke725_init("COM7"), 0);
    INT32 value = 7;
    EXPECT_EQ(fluke725_read_lower(&value), c.code);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(fluke725_set_source(0), 0);
    fluke725_exit();
  }
}

// An answer that comes after its command gave up is not taken for the next command's.
TEST_F(Fluke725, ALateAnswerIsNotTheNextCommands) {
  ScriptedCalibrator calibrator({"OK\r\n", "", "OK\r\n"});
  ASSERT_EQ(fluke725_init("COM7"), 0);
  INT32 value = 7;
  EXPECT_EQ(fluke725_read_lower(&value), FLUKE725_NO_ANSWER);
  calibrator.Send("LOWER 5\r\n");
  ASSERT_TRUE(krt::testing::WaitUntil([&] { return calibrator.Waiting() == 9; }));
  EXPECT_EQ(fluke725_set_source(0), 0);
  EXPECT_EQ(value, 7);
  fluke725_exit();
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
