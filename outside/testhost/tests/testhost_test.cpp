// The test host as a program: run as a child process against benches built in the test,
// with its output read through a pipe as it comes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/wires.h"
#include "session.h"
#include "testing/home.h"
#include "testing/wait.h"
#include "testing/watchdog.h"

extern char** environ;

namespace {

using krt::testing::BuildDir;
using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// How a child runs: on the virtual clock (as every run of the binary in the tests does),
// or in real time; with standard input closed or a pipe the test writes; in the test's
// KRT32_HOME or another.
struct ChildRun {
  bool realClock = false;
  bool input = false;
  std::string home;
};

// One testhost child: standard output and error through one pipe.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& benchFile, const ChildRun& run = {}) {
    int fds[2], in[2] = {-1, -1};
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (run.input) {
      signal(SIGPIPE, SIG_IGN);  // a write after the child ended fails instead
      EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    std::string program = BuildDir() + "/bin/testhost";
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copy = args;
    if (!run.realClock) copy.insert(copy.begin(), "--virtual-clock");
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("KRT32_BENCH", benchFile.c_str(), 1);
    setenv("KRT32_LIBRARY_PATH", (BuildDir() + "/tests/fixtures").c_str(), 1);
    std::string home = getenv("KRT32_HOME") ? getenv("KRT32_HOME") : "";
    if (!run.home.empty()) setenv("KRT32_HOME", run.home.c_str(), 1);
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    if (!run.home.empty()) setenv("KRT32_HOME", home.c_str(), 1);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
    if (run.input) {
      close(in[0]);
      in_ = in[1];
    }
  }
  ~Child() {
    CloseInput();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  void Write(const std::string& text) { EXPECT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // Reads output until it holds `what` (true) or the time-out passes or the output ends.
  bool ReadUntil(const std::string& what, int timeoutMs = krt::testing::kWaitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(what) == std::string::npos) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buffer[4096];
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return output_.find(what) != std::string::npos;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // Reads the rest of the output and waits for the exit; -1 when it did not end in time.
  // The watchdog gives the test as long as these waits may take: a run that keeps real time
  // or computes for long under the sanitizers is not a hang while its time-out runs.
  int Finish(int timeoutMs = krt::testing::kWaitMs) {
    krt::testing::AllowRealSeconds(static_cast<int>((timeoutMs + krt::testing::kWaitMs) / 1000) + 5);
    ReadUntil(std::string(1, '\0'), timeoutMs);  // to the end of the output
    int status = 0;
    bool ended = krt::testing::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void Signal(int sig) { kill(pid_, sig); }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1, in_ = -1;
  bool exited_ = false;
  std::string output_;
};

// The times of the host's end line "simulated time N.N s, wall time M.M s"; -1 when missing.
struct Times {
  double simulated = -1, wall = -1;
};
Times RunTimes(const std::string& out) {
  Times t;
  size_t at = out.rfind("testhost: simulated time ");
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at, "testhost: simulated time %lf s, wall time %lf s", &t.simulated, &t.wall);
  return t;
}

// The run's lines without those that hold the time of day or the run's times; a graph line
// keeps only its mark (chk_dig's timers count on the clock while the procedure computes:
// in real time their readings depend on how fast the host is).
std::vector<std::string> RunLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    bool stamped = false;
    for (const char* s : {"Test started on ", "test finished on ", "testhost: simulated time ", "testhost: report written"})
      stamped = stamped || line.find(s) != std::string::npos;
    if (line.rfind("[graph] ", 0) == 0) line = "[graph]";
    if (!stamped) lines.push_back(line);
  }
  return lines;
}

std::string ModuleBench(const std::string& item) {
  return R"({"boards": [{"board": 0, "kind": "ORB-240", "version": "B2", "serial": 240001, "modules": [
      {"slot": 3, "layer": 0, "kind": "ORB-P11"},
      {"slot": 4, "layer": 0, "kind": "T-X01"},
      {"slot": 4, "layer": 1, )" +
         item + "}]}]}";
}

std::string ChipBench(const std::string& kind, const std::string& chip) {
  return R"({"boards": [{"board": 0, "kind": ")" + kind + R"(", "chip": {)" + chip +
         R"(}, "modules": [{"slot": 3, "layer": 0, "kind": "ORB-P11"}]}]})";
}

class TesthostTest : public krt::testing::HomeTest {
 protected:
  std::string Bench(const std::string& json) {
    std::string path = home() + "/bench-" + std::to_string(++benches_) + ".json";
    WriteHostFile(path, json);
    return path;
  }
  std::vector<std::string> Args(const std::string& plugin, std::vector<std::string> more = {}) {
    std::vector<std::string> args{plugin, "--adapter", "4:0", "--cpu", "3:0", "--tester", "Tess",
                                  "--serial", "S-9", "--state", "Passed", "--report", report()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string report() const { return home() + "/report.txt"; }
  std::string Answers(const std::string& lines) {
    std::string path = home() + "/answers.txt";
    WriteHostFile(path, lines);
    return path;
  }

 private:
  int benches_ = 0;
};

// Every test plug-in runs under the host: header, identification, its answer for an item
// it does not test, the verdict and the done callback once, exit 1.
struct PluginCase {
  const char* plugin;
  std::string bench;
  const char* identification;
  const char* rejection;
};

const PluginCase& PluginCaseAt(size_t i) {
  static const PluginCase cases[] = {
      {"chk_ain", ModuleBench(R"("kind": "T-O05", "variant": 0)"), "Board: Type f0h, Version B/2, Ser.no.: 240001",
         "Unknown module"},
      {"chk_dig", ModuleBench(R"("kind": "T-D02", "variant": 3)"), "Board: Type f0h", "Module type not supported"},
      {"chk_relay", ModuleBench(R"("kind": "T-D10", "variant": 2)"), "Board: Type f0h",
         "Module type not yet supported"},
      {"chk_cnt", ModuleBench(R"("kind": "T-D02")"), "Board: Type f0h", "Module type not supported"},
      {"chk_opto", ModuleBench(R"("kind": "T-D04", "type": 23)"), "Board: Type f0h", "Module type not supported"},
      {"chk_anio", ModuleBench(R"("kind": "T-M02", "type": 46)"), "Board: Type f0h", "Module type not supported"},
      {"chk_mixed", ModuleBench(R"("kind": "T-M01", "variant": 1)"), "Board: Type f0h",
         "Module sub-type not supported"},
      {"chk_aout", ModuleBench(R"("kind": "T-O05", "variant": 6)"), "Board: Type f0h", "Module variant not supported"},
      {"chk_cond", ModuleBench(R"("kind": "T-X03", "type": 47)"), "Board: Type f0h", "Module type not supported"},
      {"chk_ser", ModuleBench(R"("kind": "T-S04", "type": 83)"), "Board: Type f0h", "Module type not supported"},
      {"chk_canb", ModuleBench(R"("kind": "T-F04", "type": 59, "variant": 3)"), "Board: Type f0h", "Module type not supported"},
      {"chk_sync", ModuleBench(R"("kind": "T-S03", "variant": 5)"), "Board: Type f0h",
         "Module variant not supported"},
      {"chk_fbus", ModuleBench(R"("kind": "T-F05", "type": 92)"), "Board: Type f0h", "Module type not supported"},
      {"chk_enc", ModuleBench(R"("kind": "T-S07", "type": 69)"), "Board: Type f0h", "Module type not supported"},
      {"chk_cpu", ModuleBench(R"("kind": "ORB-P14", "type": 13)"), "Board: Type f0h", "Module type not supported"},
      {"chk_lan", ModuleBench(R"("kind": "T-N03", "type": 79)"), "Board: Type f0h", "Module type not supported"},
      {"chk_brd", ChipBench("ORB-242", R"("variant": 7)"), "Board: Type f2h", "ORB-242 type not supported in this library"},
      {"chk_box243", ChipBench("ORB-244", R"("variant": 7)"), "CPU: Zox version",
         "ORB-243 variant not supported in this library"},
      {"chk_box244", ChipBench("ORB-243", R"("variant": 3)"), "CPU: Zox version", "Unknown board type"},
  };
  return cases[i];
}
constexpr size_t kPluginCases = 19;

class TesthostPluginTest : public TesthostTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(TesthostPluginTest, RunsToAFailVerdict) {
  const PluginCase& c = PluginCaseAt(GetParam());
  Child child(Args(c.plugin), Bench(c.bench));
  int code = child.Finish();
  const std::string& out = child.output();
  EXPECT_EQ(code, 1) << out;
  EXPECT_EQ(Count(out, "\nTest version: "), 1) << out;
  EXPECT_EQ(Count(out, c.identification), 1) << out;
  EXPECT_EQ(Count(out, "Test started on "), 1);
  EXPECT_EQ(Count(out, c.rejection), 1) << out;
  EXPECT_EQ(Count(out, "[verdict] failed\n"), 1) << out;
  EXPECT_EQ(Count(out, "[done] result 5, status 4\n"), 1) << out;
  EXPECT_EQ(Count(out, "test finished on "), 1);
  EXPECT_LT(out.find("[verdict]"), out.find("[done]"));
}

INSTANTIATE_TEST_SUITE_P(Plugins, TesthostPluginTest, ::testing::Range<size_t>(0, kPluginCases),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(PluginCaseAt(info.param).plugin);
                         });

TEST_F(TesthostTest, AnswersFileDrivesThePromptsAndThePassVerdict) {
  Child child(Args("chk_fixture", {"--answers", Answers("# fixture answers\nyes\nc\n110\n\n")}),
              Bench(ModuleBench(R"("kind": "T-A01", "variant": 1)")));
  EXPECT_EQ(child.Finish(), 0) << child.output();
  const std::string& out = child.output();
  for (const char* line : {"[question] Proceed with the fixture run?\nSecond line of the question\n",
                           "[answer] yes\n", "answer to the question: 1\n",
                           "[prepare] Connect A1-A2 before continuing\n", "[answer] confirmed\n",
                           "[number] Enter a resistance in ohms\n", "[answer] 110\n", "number: 110\n",
                           "[instruction] Remove the wiring\n", "[answer] acknowledged\n", "[progress] 7\n",
                           "[graph] #channel 0\n#[V]\t[mA]\n", "[graph] 1.500000\t2.250000\t1\n",
                           "power supply 5 V: 5.012 V................OK\n", "[verdict] passed\n",
                           "[done] result 0, status 3\n"})
    EXPECT_EQ(Count(out, line), 1) << line << "\n---\n" << out;
  std::string text = ReadHostFile(report());
  EXPECT_NE(text.find("power supply 5 V: 5.012 V................OK\n"), std::string::npos) << text;
  EXPECT_NE(text.find("verdict: passed\n"), std::string::npos);
  EXPECT_NE(text.find("tester: Tess\n"), std::string::npos);
  EXPECT_NE(text.find("done callback calls: 1\n"), std::string::npos);
}

TEST_F(TesthostTest, AnswersThatStopTheRun) {
  struct Case {
    const char* answers;
    const char* expected;  // in the output
    int exitCode;
  };
  const Case cases[] = {
      {"no\nc\n1\n\n", "test completed, 1 errors found\n", 1},                 // a "no" fails the fixture
      {"y\nabort\n", "[abort requested] by the operator\n", 1},                // the operator aborts
      {"y\n", "[abort requested] no answer to the prompt\n", 1},               // the answers run out
      {"maybe\n", "answers file line 1: \"maybe\" does not answer this prompt", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Child child(Args("chk_fixture", {"--answers", Answers(c.answers)}),
                Bench(ModuleBench(R"("kind": "T-A01", "variant": 1)")));
    EXPECT_EQ(child.Finish(), c.exitCode) << child.output();
    EXPECT_EQ(Count(child.output(), c.expected), 1) << child.output();
    EXPECT_EQ(Count(child.output(), "[verdict] failed\n"), 1) << child.output();
  }
}

TEST_F(TesthostTest, CtrlCAbortsARunningTest) {
  Child child(Args("chk_fixture", {"--answers", Answers("y\nc\n-1\n\n")}),
              Bench(ModuleBench(R"("kind": "T-A01", "variant": 1)")));
  ASSERT_TRUE(child.ReadUntil("waiting for an abort request\n")) << child.output();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Finish(), 1) << child.output();
  const std::string& out = child.output();
  EXPECT_EQ(Count(out, "[abort requested] by the operator (Ctrl-C)\n"), 1) << out;
  EXPECT_EQ(Count(out, "Test aborted on user request!\n"), 1) << out;
  EXPECT_EQ(Count(out, "[verdict] failed\n"), 1);
  EXPECT_EQ(Count(out, "[done] result 1, status 4\n"), 1) << out;
  EXPECT_NE(out.find("result 1 (aborted"), std::string::npos) << out;
}

TEST_F(TesthostTest, RunsThatCannotBeMadeExitWith2) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"chk_missing"}, "testhost: cannot load the test plug-in \"chk_missing\": "},
      {{"orbw32"}, "testhost: \"orbw32\" is no test plug-in: it has no TestFunction export\n"},
      {{"chk_relay", "--board", "x"}, "testhost: --board: not a board number: x\n"},
      {{}, "testhost: no test plug-in given\n"},
      {{"chk_ain", "--adapter", "4:15"}, "testhost: --adapter: layers are 0 to 15 and the module under test sits"},
      {{"chk_ain", "--module", "4:16"}, "testhost: --module: layers are 0 to 15 and the module under test sits"},
      {{"chk_cpu", "--step"}, "testhost: option --step needs a value\n"},
      {{"chk_cpu", "--step", "4294967296"}, "testhost: --step: not a step number (0 to 4294967295): 4294967296\n"},
  };
  std::string bench = Bench(ModuleBench(R"("kind": "T-D10")"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Child child(c.args, bench);
    EXPECT_EQ(child.Finish(), 2) << child.output();
    EXPECT_EQ(Count(child.output(), c.message), 1) << child.output();
  }
  // Identification that fails before any procedure ends without a verdict.
  Child child(Args("chk_relay"), Bench(ModuleBench(R"("kind": "T-X03", "slot": 5)")));
  EXPECT_EQ(child.Finish(), 2) << child.output();
  EXPECT_EQ(Count(child.output(), "testhost: the run ended without a verdict\n"), 1) << child.output();
  EXPECT_EQ(Count(child.output(), "[done] result 5, status 4\n"), 1);
}

// Without position options the host tests the installation's default bench's first
// station: the T-A01/F above the T-X01 at slot 4 of board 0, the CPU module at slot 3. Every
// plug-in that reads a default-bench module identifies it as its kind and variant (the
// variant word at EEPROM byte 14 holds no driver identifier) and reaches its dispatch; the
// second station holds a T-D02/i on board 5.
TEST_F(TesthostTest, DefaultsTestTheDefaultBenchsStation) {
  struct Case {
    std::vector<std::string> args;
    const char* identity;  // as the report gives it
  } cases[] = {
      // (An empty tolerance file folder ends the T-A01/F's test at once.)
      {{"chk_ain", "--tst", "<home>"}, "module type 36, variant 1,"},
      {{"chk_dig"}, "module type 36, variant 1,"},
      {{"chk_cpu"}, "module type 36, variant 1,"},
      {{"chk_brd"}, "module type 238, variant 0,"},
      // (An empty tolerance file folder ends the T-D02/i's test at once.)
      {{"chk_dig", "--board", "5", "--adapter", "5:0", "--cpu", "6:0", "--tst", "<home>"}, "module type 40, variant 1,"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.identity);
    c.args.insert(c.args.end(), {"--report", report()});
    for (std::string& a : c.args)
      if (a == "<home>") a = std::filesystem::path(report()).parent_path().string();
    Child child(c.args, BuildDir() + "/bench/default.json");
    child.Finish();
    const std::string& out = child.output();
    EXPECT_EQ(Count(out, "\nTest version: "), 1) << out;
    EXPECT_EQ(Count(out, "[verdict] "), 1) << out;
    EXPECT_EQ(Count(ReadHostFile(report()), c.identity), 1) << ReadHostFile(report());
  }
}

// The run has the tolerance file folder as its current folder: the installation's tst
// folder unless --tst names another. (The adapter's driver is made to fail, so that the
// run ends right after its tolerance file was read.)
TEST_F(TesthostTest, TheRunFindsItsToleranceFilesInTheTstFolder) {
  const std::string bench =
      Bench(R"({"faults": [{"call": "orb_load_mdd", "code": 41184}],)" + ModuleBench(R"("kind": "T-D02", "variant": 0)").substr(1));
  struct Case {
    std::vector<std::string> more;
    const char* text;
  } cases[] = {
      {{}, "orb_load_mdd(... 4,0,0,0x8080,NULL ...): "},
      {{"--tst", home()}, "Could not open the configuration file! Test aborted!\n"},
  };
  for (const Case& c : cases) {
    Child child(Args("chk_dig", c.more), bench);
    EXPECT_EQ(child.Finish(), 1);
    EXPECT_EQ(Count(child.output(), c.text), 1) << child.output();
  }
  Child missing(Args("chk_dig", {"--tst", home() + "/none"}), bench);
  EXPECT_EQ(missing.Finish(), 2);
  EXPECT_EQ(Count(missing.output(), "testhost: cannot use the tolerance file folder "), 1) << missing.output();
}

// chk_ain tests the default bench's T-A01/F above the T-X01 from end to end with the
// shipped tolerance files: every section passes; --statistics adds the inputs' statistics,
// --mdd-test leaves out the pin sections.
struct Ta01RunCase {
  std::vector<std::string> flags;
  bool pinSections, statistics;
};
void PrintTo(const Ta01RunCase& c, std::ostream* os) {
  *os << "chk_ain";
  for (const std::string& f : c.flags) *os << " " << f;
}
class TesthostTa01Test : public TesthostTest, public ::testing::WithParamInterface<Ta01RunCase> {};

TEST_P(TesthostTa01Test, ChkAinPassesTheDefaultBenchsTA01) {
  const Ta01RunCase& c = GetParam();
  std::vector<std::string> args{"--board", "0", "--module", "4:1", "--cpu", "3:0", "--report", report()};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  args.push_back("chk_ain");
  Child child(args, BuildDir() + "/bench/default.json");
  ASSERT_EQ(child.Finish(100000), 0) << child.output();
  const std::string& out = child.output();
  EXPECT_EQ(Count(out, "Module T-A01/F:\n"), 1) << out;
  EXPECT_LT(out.find("T-A01 MDD: version "), out.find("T-X01 MDD: version ")) << out;
  for (const char* s : {"testing connection of GND pins (at 5V)...OK\n", "testing insulation between input pins (at 5V)...OK\n",
                        "testing insulation of input pins against GND (at 5V)...OK\n"})
    EXPECT_EQ(Count(out, s), c.pinSections ? 1 : 0) << s << "\n" << out;
  for (const char* s : {"testing functionality of SE-channels...OK\n", "testing functionality of DIFF-channels...OK\n",
                        "test completed, no errors found\n", "[verdict] passed\n", "[done] result 0, status 3\n"})
    EXPECT_EQ(Count(out, s), 1) << s << "\n" << out;
  EXPECT_EQ(Count(out, "AIN statistics:\n"), c.statistics ? 1 : 0) << out;
  EXPECT_EQ(Count(out, "AIN statistics...OK\n"), c.statistics ? 0 : 1) << out;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Count(out, "\nChannel " + std::to_string(k) + ":\n"), c.statistics ? 1 : 0) << k;
  EXPECT_EQ(Count(out, "FAILED"), 0);
  // On the virtual clock the whole run's prescribed waits (4.5 s) pass in simulated time.
  if (c.pinSections) {
    EXPECT_GE(RunTimes(out).simulated, 4.4) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TesthostTa01Test,
                         ::testing::Values(Ta01RunCase{{}, true, false},
                                           Ta01RunCase{{"--statistics", "--mdd-test"}, false, true}),
                         [](const ::testing::TestParamInfo<Ta01RunCase>& info) {
                           return info.param.flags.empty() ? std::string("Whole") : std::string("StatisticsMddTest");
                         });

// chk_ain tests the T-A05 of its installed station from end to end with the host's
// defaults and the shipped tolerance files; channel 0 arrives uncalibrated and is
// calibrated on the way.
TEST_F(TesthostTest, ChkAinPassesTheTA05Station) {
  Child child({"--report", report(), "chk_ain"}, BuildDir() + "/bench/stations/t-a05.json");
  ASSERT_EQ(child.Finish(100000), 0) << child.output();
  const std::string& out = child.output();
  EXPECT_EQ(Count(out, "Module T-A05:\n"), 1) << out;
  EXPECT_LT(out.find("T-A05 MDD: version "), out.find("T-X01 MDD: version ")) << out;
  for (const char* s : {"testing connection of GND pins (at 5V)...OK\n", "testing insulation between input pins (at 5V)...OK\n",
                        "testing insulation of input pins against GND (at 5V)...OK\n",
                        "testing functionality of DIFF-channels...", "AIN statistics...OK\n",
                        "test completed, no errors found\n", "[verdict] passed\n", "[done] result 0, status 3\n"})
    EXPECT_EQ(Count(out, s), 1) << s << "\n" << out;
  EXPECT_EQ(Count(out, "[progress] c\n"), 1) << out;
  EXPECT_EQ(Count(out, "FAILED"), 0);
}

// chk_ain tests the T-A07/C of its installed station (7:1) on the virtual clock with the
// shipped ta07.tst.
TEST_F(TesthostTest, ChkAinPassesTheTA07CStation) {
  Child child({"--virtual-clock", "--module", "7:1", "--report", report(), "chk_ain"},
              BuildDir() + "/bench/stations/t-a07.json");
  ASSERT_EQ(child.Finish(100000), 0) << child.output();
  const std::string& out = child.output();
  for (const char* s : {"Module T-A07/C:\n", "testing GND pins (at 5V)...OK\n", "checking Vref (5V)...OK\n",
                        "testing -12V pins...OK\n", "checking R2 and R3 (200 Ohm)...OK\n", "testing DINs...OK\n",
                        "test completed, no errors found\n", "[verdict] passed\n", "[done] result 0, status 3\n"})
    EXPECT_EQ(Count(out, s), 1) << s << "\n" << out;
  EXPECT_LT(out.find("T-A07 MDD: version "), out.find("T-X01 MDD: version ")) << out;
  EXPECT_EQ(Count(out, "FAILED"), 0);
}

// chk_ain tests the T-A06/C of its installed station on the virtual clock with the shipped
// ta06.tst, and the T-A06/I with the station's answers file and the calibrator on COM3, as
// the station's commands run them (the whole runs of every T-A06 go through the host's run
// library in chk/ain/tests).
TEST_F(TesthostTest, ChkAinPassesTheTA06Station) {
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> lines;
  } cases[] = {
      {{"--module", "6:1", "--answers", Answers("c\n")},
       {"Module T-A06/C:\n", "frequency dependency...OK\n", "checking AIN...OK\n"}},
      {{"--module", "4:1", "--calibrator-port", "3", "--answers", BuildDir() + "/bench/stations/t-a06-i.answers"},
       {"Module T-A06/I:\n", "frequency dependency...OK\n", "[action] !calibrator mA A33 A34\n", "[progress] c(3)\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = c.args;
    for (const char* a : {"--report", "", "chk_ain"}) args.push_back(a);
    args[args.size() - 2] = report();
    Child child(args, BuildDir() + "/bench/stations/t-a06.json");
    ASSERT_EQ(child.Finish(100000), 0) << child.output();
    const std::string& out = child.output();
    std::vector<const char*> lines = c.lines;
    for (const char* s : {"checking GND pins...OK\n", "checking 5V pins...OK\n", "checking DIN pins...OK\n",
                          "AIN statistics...OK\n", "[answer] confirmed\n", "test completed, no errors found\n",
                          "[verdict] passed\n", "[done] result 0, status 3\n"})
      lines.push_back(s);
    for (const char* s : lines) EXPECT_GE(Count(out, s), 1) << s << "\n" << out;
    EXPECT_EQ(Count(out, "[done] "), 1);
    EXPECT_LT(out.find("T-A06 MDD: version "), out.find("T-X01 MDD: version ")) << out;
    EXPECT_EQ(Count(out, "FAILED"), 0);
    EXPECT_EQ(Count(out, "Error in fluke725_"), 0);
  }
}

TEST_F(TesthostTest, HelpDocumentsTheOptionsAndExitStatus) {
  Child child({"--help"}, Bench(ModuleBench(R"("kind": "T-D10")")));
  EXPECT_EQ(child.Finish(), 0);
  for (const char* part : {"Usage: testhost [OPTIONS] PLUGIN", "--answers FILE", "--mdd-test", "--calibrator-port",
                           "--virtual-clock", "simulated time N.N s, wall time M.M s", "\n  !wire PIN PIN ",
                           "\n  !resistor PIN PIN OHMS", "\n  !pt100 PIN PIN ", "\n  !calibrator mA|V PIN PIN",
                           "\n  !remove PIN PIN ", "\n  !clear ", "\n  !place KIND SLOT ", "\n  !move FROM TO ",
                           "\n  !walk SLOT [skip PIN,...] [stop]\n", "\n  !dial N ", "Exit status: 0"})
    EXPECT_NE(child.output().find(part), std::string::npos) << part;
}

// chk_dig on the default bench's T-D02/i through the host on the virtual clock gives the
// lines, verdict and exit status of the same run in real time; its prescribed waits pass in
// simulated time, and only they: what it computes counts in wall time alone. (chk_ain's
// T-A01/F runs on the virtual clock in TesthostTa01Test; its sweeps compute for tens of
// seconds under the sanitizers, so a twin in real time would not fit a test's time.)
TEST_F(TesthostTest, TheVirtualClockRunsTheSameRunWithoutItsWaits) {
  constexpr double kPrescribedSeconds = 19.0;  // the sum of the waits chk_dig prescribes
  std::vector<std::string> args{"--board", "5", "--adapter", "5:0", "--cpu", "6:0", "--answers", Answers("\ny\n"), "chk_dig"};
  // The two runs at once, each with a home of its own: they share no bench state.
  std::string realHome = home() + "/real", virtualHome = home() + "/virtual";
  std::filesystem::create_directories(realHome);
  std::filesystem::create_directories(virtualHome);
  std::vector<std::string> realArgs = args, virtualArgs = args;
  realArgs.insert(realArgs.end(), {"--report", realHome + "/report.txt"});
  virtualArgs.insert(virtualArgs.end(), {"--report", virtualHome + "/report.txt"});
  Child real(realArgs, BuildDir() + "/bench/default.json", {.realClock = true, .home = realHome});
  Child simulated(virtualArgs, BuildDir() + "/bench/default.json", {.home = virtualHome});
  EXPECT_EQ(simulated.Finish(100000), 0) << simulated.output();
  EXPECT_EQ(real.Finish(100000), 0) << real.output();
  EXPECT_EQ(Count(simulated.output(), "[verdict] passed\n"), 1) << simulated.output();
  EXPECT_EQ(RunLines(simulated.output()), RunLines(real.output()));
  Times t = RunTimes(simulated.output()), r = RunTimes(real.output());
  EXPECT_GE(t.simulated, kPrescribedSeconds) << simulated.output();
  EXPECT_LT(t.simulated, r.simulated) << simulated.output();
  EXPECT_GE(r.wall, kPrescribedSeconds) << real.output();
  EXPECT_NEAR(r.simulated, r.wall, 0.2) << real.output();
  // The two compute alike at the same time; the waits cost the virtual run no wall time.
  EXPECT_LT(t.wall, r.wall - kPrescribedSeconds / 2) << simulated.output();
  std::string report = ReadHostFile(virtualHome + "/report.txt");
  EXPECT_NE(report.find("\nfinished: "), std::string::npos) << report;
  EXPECT_NE(report.find("\nsimulated time "), std::string::npos) << report;
}

// What a prompt waits for its answer costs no simulated time, whether the answer comes from
// the answers file or, after a while, from standard input.
TEST_F(TesthostTest, APromptsWaitCostsNoSimulatedTime) {
  const std::string bench = Bench(ModuleBench(R"("kind": "T-A01", "variant": 1)"));
  Child fromFile(Args("chk_fixture", {"--answers", Answers("y\nc\n110\n\n")}), bench);
  EXPECT_EQ(fromFile.Finish(), 0) << fromFile.output();
  EXPECT_LT(RunTimes(fromFile.output()).simulated, 0.5) << fromFile.output();
  EXPECT_GE(RunTimes(fromFile.output()).simulated, 0.0) << fromFile.output();

  Child typed(Args("chk_fixture"), bench, {.input = true});
  ASSERT_TRUE(typed.ReadUntil("[question] Proceed with the fixture run?")) << typed.output();
  // While the prompt waits the run stands still: nothing more comes for a while.
  constexpr int kDelayMs = 1500;
  EXPECT_FALSE(typed.ReadUntil("[answer]", kDelayMs)) << typed.output();
  typed.Write("y\nc\n110\n\n");
  EXPECT_EQ(typed.Finish(), 0) << typed.output();
  Times t = RunTimes(typed.output());
  EXPECT_GE(t.wall, kDelayMs / 1000.0) << typed.output();
  EXPECT_LT(t.simulated, 0.5) << typed.output();
}

// A procedure waiting for a callback that never comes ends by its wait's time-out, in
// simulated time.
TEST_F(TesthostTest, AHangEndsByItsWaitsOwnTimeOut) {
  Child child(Args("chk_fixture", {"--answers", Answers("y\nc\n-2\n\n")}),
              Bench(ModuleBench(R"("kind": "T-A01", "variant": 1)")));
  EXPECT_EQ(child.Finish(), 1) << child.output();
  EXPECT_EQ(Count(child.output(), "no callback within 30000 ms\n"), 1) << child.output();
  Times t = RunTimes(child.output());
  EXPECT_GE(t.simulated, 30.0) << child.output();
  EXPECT_LT(t.wall, 10.0) << child.output();
}

// Operator actions in the answers apply through the bench in their turn: those before an
// answer before it is given, those after the last answer once it is given; what the run
// wired is gone at its end.
TEST_F(TesthostTest, OperatorActionsApplyBetweenTheAnswers) {
  const std::string bench = Bench(ModuleBench(R"("type": 38)"));
  Child child(Args("chk_fixture", {"--answers", Answers("!wire A1 A2\n"
                                                         "\n"
                                                         "# the resistor first, then the wire goes\n"
                                                         "!resistor a3 gnd 470\n"
                                                         "!remove A2 A1\n"
                                                         "\n"
                                                         "\n"
                                                         "!wire A5 A6\n")}),
              bench);
  EXPECT_EQ(child.Finish(), 0) << child.output();
  const std::string& out = child.output();
  const char* expected[] = {
      "[action] !wire A1 A2\n",      "[answer] acknowledged\n",
      "wiring after step 1: A1-A2 0.01 ohm\n",
      "[action] !resistor A3 GND 470\n", "[action] !remove A2 A1\n",
      "[answer] acknowledged\n",       "wiring after step 2: A3-GND 470 ohm\n",
      "[answer] acknowledged\n",       "[action] !wire A5 A6\n",
      "wiring after step 3: A3-GND 470 ohm; A5-A6 0.01 ohm\n",
  };
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n---\n" << out;
    at = found + std::strlen(line);
  }
  // The bench holds none of it after the run.
  setenv("KRT32_BENCH", bench.c_str(), 1);
  bench::Bench::Install(nullptr);
  size_t wires = 99;
  bench::Bench::Current()->View(0, [&](const bench::Board* b) {
    wires = b->ModuleAt(4, 1)->wiring.size();
    return 0;
  });
  bench::Bench::Install(nullptr);
  EXPECT_EQ(wires, 0u);
}

// The calibrator's terminal pairs and the PT100 that a run's answers wired are off the
// station at the run's end: the next run finds nothing between those pins.
TEST_F(TesthostTest, TheRunsCalibratorWiringIsRemovedAtItsEnd) {
  bench::UseBenchJson(ModuleBench(R"("kind": "T-A06", "variant": 1)"));
  testhost::Options o;
  std::string error;
  auto session = [&](const char* answers) {
    auto a = testhost::Answers::FromText(answers, "answers", &error);
    EXPECT_TRUE(a) << error;
    auto s = std::make_unique<testhost::Session>(o, std::move(*a));
    s->ShowTo([](const std::string&) {});
    return s;
  };
  auto run = session("!calibrator V A4 A6\n!calibrator mA A13 A14\n!pt100 A3 A6\n\n");
  EXPECT_EQ(run->OnText(0, "##owire the station"), 0);
  EXPECT_EQ(Count(run->Transcript(), "[action] "), 3) << run->Transcript();
  EXPECT_EQ(Count(run->Transcript(), "[error] "), 0) << run->Transcript();
  run->RemoveRunWiring();
  for (const char* pins : {"A4 A6", "A13 A14", "A3 A6"}) {
    auto next = session(("!remove " + std::string(pins) + "\n\n").c_str());
    next->OnText(0, "##onext run");
    EXPECT_EQ(Count(next->Transcript(), std::string("[error] answers file line 1: !remove ") + pins +
                                           ": nothing is wired between "),
              1)
        << next->Transcript();
  }
  bench::Bench::Install(nullptr);
}

// A cable the answers plug stays plugged after the run (only wiring is the run's to
// remove); one the bench lacks fails in its turn and aborts the run.
TEST_F(TesthostTest, CablesArePluggedInTheirTurnAndStayAsTheRunLeftThem) {
  std::string json = ModuleBench(R"("type": 38)");
  json.insert(json.rfind('}'), R"(, "cables": [{"name": "lead", "a": "COM5", "b": "COM6", "plugged": false}])");
  const std::string bench = Bench(json);
  Child child(Args("chk_fixture", {"--answers", Answers("!plug lead\n\n!unplug lead\n\n!plug lead\n")}), bench);
  EXPECT_EQ(child.Finish(), 0) << child.output();
  EXPECT_EQ(Count(child.output(), "[action] !plug lead\n"), 2) << child.output();
  EXPECT_EQ(Count(child.output(), "[action] !unplug lead\n"), 1) << child.output();
  setenv("KRT32_BENCH", bench.c_str(), 1);
  bench::Bench::Install(nullptr);
  EXPECT_EQ(bench::CablePlugged("lead"), std::optional<bool>(true));
  bench::Bench::Install(nullptr);

  Child missing(Args("chk_fixture", {"--answers", Answers("!plug nowhere\n\n")}), bench);
  missing.Finish();
  EXPECT_EQ(Count(missing.output(), "the bench has no cable \"nowhere\""), 1) << missing.output();
}

// chk_cond on its installed station, as the station's run is made: the T-X03 passes.
TEST_F(TesthostTest, TheT_X03StationPasses) {
  Child child({"--board", "0", "--module", "4:1", "--cpu", "3:0", "--report", report(), "chk_cond"},
              BuildDir() + "/bench/stations/t-x03.json");
  EXPECT_EQ(child.Finish(100000), 0) << child.output();
  const std::string& out = child.output();
  EXPECT_EQ(Count(out, "test completed, no errors found\n"), 1) << out;
  EXPECT_EQ(Count(out, "[verdict] passed\n"), 1) << out;
  EXPECT_EQ(Count(out, "[done] result 0, status 3\n"), 1) << out;
}

// chk_lan on its installed station with the installed answers, which unplug and plug the
// partners' cables at the test's instructions: the T-N03 and the T-N02 pass.
TEST_F(TesthostTest, TheLanStationPasses) {
  for (const auto& [module, answers] : {std::pair{"1:1", "tn03.answers"}, std::pair{"3:1", "tn02.answers"}}) {
    SCOPED_TRACE(module);
    Child child({"--board", "0", "--module", module, "--cpu", "7:0", "--answers",
                 BuildDir() + "/bench/stations/" + answers, "--report", report(), "chk_lan"},
                BuildDir() + "/bench/stations/lan.json");
    EXPECT_EQ(child.Finish(100000), 0) << child.output();
    const std::string& out = child.output();
    EXPECT_EQ(Count(out, "FAILED"), 0) << out;
    EXPECT_EQ(Count(out, "test completed, no errors found\n"), 1) << out;
    EXPECT_EQ(Count(out, "[done] result 0, status 3\n"), 1) << out;
  }
}

// chk_cpu on its installed station with the installed answers (the FLASH test, the cable
// unplugged for the loop-back test and plugged for the packet test): the ORB-P12 passes all
// its steps.
TEST_F(TesthostTest, TheCpuStationPasses) {
  Child child({"--board", "0", "--module", "1:1", "--cpu", "1:1", "--all-steps", "--answers",
               BuildDir() + "/bench/stations/orbp12.answers", "--report", report(), "chk_cpu"},
              BuildDir() + "/bench/stations/cpu.json");
  EXPECT_EQ(child.Finish(100000), 0) << child.output();
  const std::string& out = child.output();
  EXPECT_EQ(Count(out, "FAILED"), 0) << out;
  EXPECT_EQ(Count(out, "RAM test...OK\n"), 1) << out;
  EXPECT_EQ(Count(out, "[action] !plug eth1\n[answer] acknowledged\nOK\n"), 1) << out;  // the packet test
  EXPECT_EQ(Count(out, "test completed, no errors found\n"), 1) << out;
  EXPECT_EQ(Count(out, "[done] result 0, status 3\n"), 1) << out;
}

// chk_aout on its installed station with the installed answers: the iT-O02/Ui passes without
// the endurance run, the iT-O02/F at 5:1 passes; with the endurance answers the run goes
// on until the STOP sixty seconds of the platform's clock after its start, and the
// procedure keeps its pass verdict.
TEST_F(TesthostTest, TheT_O05StationPasses) {
  const std::string station = BuildDir() + "/bench/stations/t-o05.json";
  const std::string answers = BuildDir() + "/bench/stations/to05.answers";
  for (const char* module : {"4:1", "5:1"}) {
    SCOPED_TRACE(module);
    Child child({"--board", "0", "--module", module, "--cpu", "3:0", "--answers", answers, "--report", report(), "chk_aout"},
                station);
    EXPECT_EQ(child.Finish(100000), 0) << child.output();
    const std::string& out = child.output();
    EXPECT_EQ(Count(out, "test completed, no errors found\n"), 1) << out;
    EXPECT_EQ(Count(out, "[verdict] passed\n"), 1) << out;
    EXPECT_EQ(Count(out, "endurance test of outputs"), 0) << out;
  }

  Child endurance({"--board", "0", "--module", "4:1", "--cpu", "3:0", "--answers",
                   BuildDir() + "/bench/stations/to05-endurance.answers", "--report", report(), "chk_aout"},
                  station);
  EXPECT_EQ(endurance.Finish(200000), 0) << endurance.output();
  const std::string& out = endurance.output();
  EXPECT_EQ(Count(out, "[stop] after 60 s\n"), 1) << out;
  size_t run = out.find("endurance test of outputs (press 'STOP' to end)...");
  ASSERT_NE(run, std::string::npos) << out;
  size_t did = out.find("Did ", run);
  ASSERT_NE(did, std::string::npos) << out;
  const std::string marks = out.substr(run, did - run);
  EXPECT_GE(Count(marks, "."), 3) << marks;
  EXPECT_GE(Count(marks, "+"), 3) << marks;
  EXPECT_GE(std::atoi(out.c_str() + did + 4), 3000) << out.substr(did, 40);
  EXPECT_EQ(Count(out, "test completed, no errors found\n"), 1) << out;
  EXPECT_EQ(Count(out, "[verdict] passed\n"), 1) << out;
  EXPECT_EQ(Count(out, "[done] result 0, status 3\n"), 1) << out;
}

// "!stop after SECONDS" presses the host's STOP that many seconds of the run's clock after
// the answer before it: a run that waits for it passes, and keeps its verdict.
TEST_F(TesthostTest, TimedStopEndsARunThatWaitsForIt) {
  Child child(Args("chk_fixture", {"--answers", Answers("y\nc\n-3\n\n!stop after 60\n")}),
              Bench(ModuleBench(R"("kind": "T-A01", "variant": 1)")));
  EXPECT_EQ(child.Finish(), 0) << child.output();
  const std::string& out = child.output();
  EXPECT_EQ(Count(out, "[action] !stop after 60\n"), 1) << out;
  EXPECT_EQ(Count(out, "[stop] after 60 s\n"), 1) << out;
  size_t at = out.find("STOP after ");
  ASSERT_NE(at, std::string::npos) << out;
  int ms = std::atoi(out.c_str() + at + 11);
  EXPECT_GE(ms, 59900) << out;
  EXPECT_LE(ms, 60100) << out;
  EXPECT_EQ(Count(out, "[verdict] passed\n"), 1) << out;
  EXPECT_EQ(Count(out, "[done] result 0, status 3\n"), 1) << out;
}

// An answers file with an action the host cannot apply ends it before anything runs.
TEST_F(TesthostTest, BadActionsEndTheHostBeforeTheRun) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"!dance", "answers file line 3: unknown action \"!dance\"\n"},
      {"!wire A1", "answers file line 3: !wire PIN PIN: takes 2 arguments, not 1\n"},
      {"!wire A1 A41", "answers file line 3: !wire PIN PIN: \"A41\" is no pin (A1..A40 or GND)\n"},
      {"!wire A7 a7", "answers file line 3: !wire PIN PIN: the two pins are the same\n"},
      {"!resistor A1 A2 -5", "answers file line 3: !resistor PIN PIN OHMS: \"-5\" is no resistance in ohms"},
      {"!resistor A1 A2 1k", "answers file line 3: !resistor PIN PIN OHMS: \"1k\" is no resistance in ohms"},
      {"!clear now", "answers file line 3: !clear: takes no arguments, not 1\n"},
      {"!pt100 A3", "answers file line 3: !pt100 PIN PIN: takes 2 arguments, not 1\n"},
      {"!calibrator mV A4 A6", "answers file line 3: !calibrator mA|V PIN PIN: \"mV\" is no terminal pair (mA or V)\n"},
      {"!calibrator V A4 GND", "answers file line 3: !calibrator mA|V PIN PIN: the calibrator's terminals go to connector pins"},
      {"!plug", "answers file line 3: !plug NAME: takes 1 argument, not 0\n"},
      {"!stop after", "answers file line 3: !stop after SECONDS: takes 2 arguments, not 1\n"},
      {"!stop after -1", "answers file line 3: !stop after SECONDS: \"-1\" is no number of seconds above 0\n"},
      {"!stop after 0", "answers file line 3: !stop after SECONDS: \"0\" is no number of seconds above 0\n"},
      {"!stop in 5", "answers file line 3: !stop after SECONDS: \"in\" is not \"after\"\n"},
      {"!card away", "answers file line 3: !card out|in: \"away\" is neither out nor in\n"},
      {"!card", "answers file line 3: !card out|in: takes 1 argument, not 0\n"},
      {"!place T-X05", "answers file line 3: !place KIND SLOT: takes 2 arguments, not 1\n"},
      {"!place T-X05 16", "answers file line 3: !place KIND SLOT: \"16\" is no slot (0..15)\n"},
      {"!move 3 3", "answers file line 3: !move FROM TO: the two slots are the same\n"},
      {"!walk", "answers file line 3: !walk SLOT [skip PIN,...] [stop]: takes 1 to 4 arguments, not 0\n"},
      {"!walk 1 skip A5,A41 stop", "answers file line 3: !walk SLOT [skip PIN,...] [stop]: \"A41\" is no pin (A1..A40)\n"},
      {"!walk 1 halt", "answers file line 3: !walk SLOT [skip PIN,...] [stop]: \"halt\" is neither"},
      {"!dial 256", "answers file line 3: !dial N: \"256\" is no dial setting (0..255)\n"},
  };
  const std::string bench = Bench(ModuleBench(R"("type": 38)"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Child child(Args("chk_fixture", {"--answers", Answers(std::string("y\n# a comment\n") + c.line + "\n")}), bench);
    EXPECT_EQ(child.Finish(), 2) << child.output();
    EXPECT_EQ(Count(child.output(), c.message), 1) << child.output();
    EXPECT_EQ(Count(child.output(), "Test version: "), 0) << child.output();
    EXPECT_FALSE(std::filesystem::exists(report()));
  }
}

}  // namespace
