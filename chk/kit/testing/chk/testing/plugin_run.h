// Runs of a test plug-in's TestFunction as the test host makes them, for the plug-ins'
// tests: one parameter block, the output and done callbacks, the operator's answers, a
// bench (a station file of the installation, or one built in the test) with its
// modules' faults and the installation's tolerance files, on the kit's procedure test.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "chk/contract.h"
#include "chk/testing/procedure_test.h"
#include "chk/testing/run_texts.h"
#include "testing/home.h"
#include "testing/wait.h"
#include "win32/format.h"

extern char** environ;

namespace chktest {

// One run: every text, the answers to the "##y" questions (1 yes, 0 no; the default answer
// when none are left) and a hook that sees each text as it comes.
struct PluginRun : chk::testing::RunTexts {
  std::deque<int> answers;
  int defaultAnswer = 1;
  std::function<void(const std::string&, TestParams&)> onText;
  TestParams params{};
  int returned = -1;
  int doneCalls = 0;
};

inline PluginRun*& CurrentRun() {
  static PluginRun* run = nullptr;
  return run;
}

inline int Output(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format, ap);
  va_end(ap);
  PluginRun& r = *CurrentRun();
  r.texts.push_back(text);
  if (r.onText) r.onText(text, r.params);
  if (text.rfind("##y", 0) == 0) {
    if (r.answers.empty()) return r.defaultAnswer;
    int a = r.answers.front();
    r.answers.pop_front();
    return a;
  }
  return 0;
}
inline void Done(DWORD) { ++CurrentRun()->doneCalls; }

// The fixture (the kit's procedure test) with the listed tolerance files of the installation.
class PluginTest : public chk::testing::ProcedureTest {
 protected:
  explicit PluginTest(std::vector<std::string> tstFiles) : tstFiles_(std::move(tstFiles)) {}
  void SetUp() override {
    ProcedureTest::SetUp();
    for (const std::string& f : tstFiles_) InstallTst(f);
  }
  void TearDown() override {
    ProcedureTest::TearDown();
    CurrentRun() = nullptr;
  }

  // A station file of the installation, its text.
  static std::string StationFile(const std::string& name) {
    std::ifstream in(krt::testing::BuildDir() + "/bench/stations/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs `plugin` on the module above the adapter at (adapterSlot, 0) of board 0 of the
  // bench `json` (CPU module at cpuSlot:cpuLayer). `prepare` sees the block before the call.
  PluginRun& Run(const std::string& plugin, const std::string& json, WORD adapterSlot,
                 const std::function<void(PluginRun&)>& prepare = {}) {
    runs_.emplace_back(std::make_unique<PluginRun>());
    PluginRun& r = *runs_.back();
    CurrentRun() = &r;
    bench::UseBenchJson(json);
    TestParams& p = r.params;
    p.board = 0;
    p.adapterSlot = adapterSlot;
    p.adapterLayer = 0;
    p.output = &Output;
    p.done = &Done;
    std::snprintf(p.serialNumber, sizeof p.serialNumber, "%s", "S-1");
    std::snprintf(p.productionState, sizeof p.productionState, "%s", "Passed");
    if (prepare) prepare(r);
    r.returned = CallTestFunction(plugin.c_str(), p, cpuSlot, cpuLayer);
    return r;
  }

  WORD cpuSlot = 3, cpuLayer = 0;  // the CPU module the runs connect to

 private:
  std::vector<std::string> tstFiles_;
  std::vector<std::unique_ptr<PluginRun>> runs_;
};

// A station's text with one module's JSON members ("kind": ... ) replaced: the module at
// `slot`:1 gets `members` (appended after its own, so that they take precedence).
inline std::string WithModule(std::string json, int slot, const std::string& members) {
  const std::string key = "\"slot\": " + std::to_string(slot) + ", \"layer\": 1,";
  size_t at = json.find(key);
  if (at == std::string::npos) return json;
  size_t end = json.find('}', json.find("\"production\"", at));  // the production block's end
  json.insert(end + 1, ", " + members);
  return json;
}

// A bench text with `from` replaced by `to` (its first place; the test fails where it is
// missing).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A station's text with bench-file faults of the driver's calls (the top level's "faults",
// e.g. `{"call": "orb_write_channel_long", "code": 1028, "count": 1, "slot": 4, "layer": 1}`).
inline std::string WithFaults(const std::string& json, const std::string& faults) {
  return "{ \"faults\": [" + faults + "], " + json.substr(json.find('{') + 1);
}

// The run's sections: each heading in this order, each with "OK\n".
inline void ExpectSectionsPass(const PluginRun& r, std::span<const char* const> sections) {
  size_t last = 0;
  for (const char* s : sections) {
    const size_t at = r.Index(s, last);
    ASSERT_NE(at, std::string::npos) << s << " (missing or out of order)\n" << r.All();
    EXPECT_EQ(r.Verdict(s), "OK\n") << s << "\n" << r.All();
    last = at;
  }
}
inline void ExpectSectionsPass(const PluginRun& r, std::initializer_list<const char*> sections) {
  ExpectSectionsPass(r, std::span<const char* const>(sections.begin(), sections.size()));
}

// Texts a run printed: each prefix exactly `count` times (-1: at least once).
using ExpectedTexts = std::vector<std::pair<std::string, int>>;
inline void ExpectTexts(const PluginRun& r, const ExpectedTexts& texts) {
  for (const auto& [text, count] : texts) {
    if (count < 0) {
      EXPECT_GE(r.CountPrefix(text), 1) << text << "\n" << r.All();
    } else {
      EXPECT_EQ(r.CountPrefix(text), count) << text << "\n" << r.All();
    }
  }
}

// One run of the installation's test host program, on the virtual clock, with the
// installation's bench file `benchFile` (relative to its base) and `args` (options and the
// plug-in); its exit status and everything it printed. A host that does not end within
// the wait's limit is killed and `ended` is false.
struct HostRun {
  bool ended = false;
  int status = -1;
  std::string text;
};
inline HostRun RunTestHost(const std::string& home, const std::string& benchFile, const std::vector<std::string>& args) {
  HostRun run;
  const std::string base = krt::testing::BuildDir();
  const std::string out = home + "/testhost.out";
  std::string program = base + "/bin/testhost";
  std::vector<std::string> all = {program, "--virtual-clock"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  setenv("KRT32_BENCH", (base + "/" + benchFile).c_str(), 1);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  unsetenv("KRT32_BENCH");
  if (spawned != 0) return run;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * krt::testing::kWaitMs);
  run.ended = true;
  while (waitpid(pid, &run.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &run.status, 0);
      run.ended = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling the child's end
  }
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  run.text = text.str();
  return run;
}

// A run of the test host on an installation's station that must pass: it ends, exits 0 and
// prints the end text (and `also`, when given).
inline void ExpectHostPasses(const std::string& home, const std::string& station, const std::vector<std::string>& args,
                             const std::string& also = "") {
  const HostRun host = RunTestHost(home, "bench/stations/" + station, args);
  ASSERT_TRUE(host.ended) << "the test host did not end";
  EXPECT_TRUE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0) << host.text;
  EXPECT_NE(host.text.find("test completed, no errors found"), std::string::npos) << host.text;
  if (!also.empty()) {
    EXPECT_NE(host.text.find(also), std::string::npos) << host.text;
  }
}

}  // namespace chktest
