// Tests of the program qvxcomld run as processes of the test's machine: the bench shared
// through its file, the program started and run to its end, the machine's service and
// server processes ended after each test.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "bench/bench_test.h"
#include "loader_fixture.h"
#include "testing/machine.h"
#include "win32/path.h"

namespace qvxcomld::testing {

class ProgramTest : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    // The program shares the machine's bench through its file.
    const std::string file = home() + "/bench.json";
    krt::testing::WriteHostFile(file, R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {"os": "ram"}}]})");
    setenv("KRT32_BENCH", file.c_str(), 1);
    bench::Bench::Install(nullptr);
  }
  void TearDown() override {
    krt::testing::Machine::End();
    unsetenv("KRT32_BENCH");
    BenchTest::TearDown();
  }

  static std::string Program() { return w32::HostToWindows(krt::testing::BuildDir() + "/bin/qvxcomld"); }

  // Starts the program with its arguments; its process handle.
  static HANDLE Start(const std::string& arguments) {
    std::string line = "\"" + Program() + "\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }
  // Runs the program with its arguments to its end; its exit code.
  static DWORD Run(const std::string& arguments) {
    HANDLE process = Start(arguments);
    EXPECT_EQ(WaitForSingleObject(process, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0xDEAD;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }

  static std::map<uint16_t, uint16_t> Tasks() { return BoardTasks(); }
  void ClearTasks() {
    B().Change(1, [](bench::Board& b) {
      std::erase_if(b.qvx.tasks, [](const auto& t) { return t.first != 0; });
      return bench::Code{0};
    });
  }
};

}  // namespace qvxcomld::testing
