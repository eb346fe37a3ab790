// The batch mode as a real process: krt32 "/i:<file>" runs the file, shows no main window and
// ends with the result as its exit status, telling a result that 8 bits cannot carry on
// standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "testing/home.h"

namespace {

struct RunResult {
  int status = -1;
  std::string stderrText;
  std::string spy;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The last line of a text (without its line end).
std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

class Batch : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    krt::testing::WriteHostFile(home() + "/bench.json", R"({"boards": [{"board": 0, "kind": "ORB-238"}]})");
    krt::testing::WriteHostFile(home() + "/ins/pass.ins", "ORBRESET BOARD=0\r\n");
    krt::testing::WriteHostFile(home() + "/ins/bad.ins", "M8LOADMODUL 1\r\n");
  }
  RunResult Krt32(const std::string& argument) {
    const std::string errors = home() + "/stderr.txt";
    const std::string spy = home() + "/spy.txt";
    // The leak checker's statistics of suppressed leaks are no output of the program's.
    const std::string command = "LSAN_OPTIONS=print_suppressions=0 KRT32_HEADLESS=1 KRT32_HOME=" + Quoted(home()) +
                                " KRT32_BENCH=" + Quoted(home() + "/bench.json") + " KRT32_SPY=" + Quoted(spy) +
                                " timeout 60 " + Quoted(krt::testing::BuildDir() + "/bin/krt32") + " " +
                                Quoted(argument) + " </dev/null >/dev/null 2>" + Quoted(errors);
    RunResult run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.stderrText = krt::testing::ReadHostFile(errors);
    run.spy = krt::testing::ReadHostFile(spy);
    return run;
  }
};

TEST_F(Batch, ExitStatusAndResultLine) {
  struct {
    std::string file;
    int status;
    std::string lastLine;  // empty: no result line
  } const cases[] = {
      {home() + "/ins/pass.ins", 0, ""},
      {home() + "/ins/bad.ins", 4615 & 0xFF, "Installation result: 4615"},
      {home() + "/ins/missing.ins", 519 & 0xFF, "Installation result: 519"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const RunResult run = Krt32("/i:" + c.file);
    ASSERT_NE(run.status, 124) << "krt32 did not end (a main window?)";
    EXPECT_EQ(run.status, c.status) << run.stderrText;
    if (c.lastLine.empty()) EXPECT_EQ(run.stderrText.find("Installation result:"), std::string::npos) << run.stderrText;
    else EXPECT_EQ(LastLine(run.stderrText), c.lastLine) << run.stderrText;
    // No main window was made.
    EXPECT_EQ(run.spy.find("KRT32 (3.Q.005)"), std::string::npos) << run.spy;
  }
}

}  // namespace
