// Runs of a test plug-in's TestFunction as the test host makes them, for the plug-ins'
// tests: one parameter block, the output and done callbacks, the operator's answers, a
// bench (a station file of the installation, or one built in the test) with its
// modules' faults and the installation's tolerance files, on the kit's procedure test.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chk/contract.h"
#include "chk/testing/procedure_test.h"
#include "chk/testing/run_texts.h"
#include "testing/home.h"
#include "win32/format.h"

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

}  // namespace chktest
