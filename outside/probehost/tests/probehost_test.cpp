// The test centre as KRT32 calls it: the record of a module above a T-X01, the test
// plug-in of its type run in the process, the report saved in the record's folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "probehost.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/ui_driver.h"
#include "win32/path.h"

namespace {

const char kBench[] = R"({"boards": [{"board": 2, "kind": "ORB-238", "modules": [
    {"slot": 3, "kind": "ORB-P11"}, {"slot": 4, "kind": "T-X01"},
    {"slot": 4, "layer": 1, "kind": "T-A06/R", "variant": 2}]}]})";

class ProbeHostTest : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    reports_ = home() + "/installation/testreports";
    UseBench(kBench);
    StartOrbw32();
    HMODULE module = LoadLibraryA("probehost.dll");
    ASSERT_NE(module, nullptr) << w32::LastLoadErrorText();
    probe_ = reinterpret_cast<int (*)(ModuleTestRecord*)>(GetProcAddress(module, "ProbeHost"));
    ASSERT_NE(probe_, nullptr);
  }
  ModuleTestRecord Record(WORD type) {
    ModuleTestRecord r{};
    r.slot = 4;
    r.adapterLayer = 0;
    r.board = 2;
    r.cpuSlot = 3;
    r.cpuLayer = 0;
    r.moduleType = type;
    std::strcpy(r.reportFolder, w32::HostToWindows(reports_).c_str());
    std::strcpy(r.programFolder, w32::HostToWindows(krt::testing::BuildDir() + "/bin").c_str());
    r.mode = kModuleTestModule;
    return r;
  }
  std::vector<std::string> Reports() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(reports_, ec)) files.push_back(e.path().string());
    return files;
  }

  int (*probe_)(ModuleTestRecord*) = nullptr;
  std::string reports_;
  krt::testing::BoxResponder boxes;
};

TEST_F(ProbeHostTest, RunsTheTypesPluginAndSavesTheReportInANewFolder) {
  krt::testing::VirtualClock clock;
  ModuleTestRecord record = Record(21);  // T-A06
  EXPECT_EQ(probe_(&record), 0);
  const std::vector<std::string> files = Reports();
  ASSERT_EQ(files.size(), 1u);
  const std::string report = krt::testing::ReadHostFile(files[0]);
  EXPECT_NE(report.find("plug-in: chk_ain\n"), std::string::npos) << report;
  EXPECT_NE(report.find("board 2, adapter 4:0, item 4:1, CPU 3:0"), std::string::npos) << report;
  EXPECT_NE(report.find("MDD test: no"), std::string::npos) << report;
  EXPECT_NE(report.find("module type 21, variant 2"), std::string::npos) << report;
  EXPECT_NE(report.find("\nverdict: "), std::string::npos) << report;

  record.mode = kModuleTestMdd;
  EXPECT_EQ(probe_(&record), 0);
  ASSERT_EQ(Reports().size(), 2u);
}

TEST_F(ProbeHostTest, NoTestRunsForATypeWithoutAPluginOrWithoutAReportFolder) {
  ModuleTestRecord record = Record(999);
  EXPECT_EQ(probe_(&record), 1);
  EXPECT_EQ(Reports(), std::vector<std::string>{});
  EXPECT_EQ(probe_(nullptr), 1);
  krt::testing::WriteHostFile(home() + "/file", "not a folder");
  record = Record(21);
  std::strcpy(record.reportFolder, w32::HostToWindows(home() + "/file/reports").c_str());
  EXPECT_EQ(probe_(&record), 1);
}

// The prompts of a run come as boxes and a dialog on the run's thread; Abort in the run's
// window asks the test to stop. The test plug-in here is the test kit's prompting fixture,
// installed under the name of the T-A01's plug-in.
TEST_F(ProbeHostTest, PromptsComeAsBoxesAndAbortStopsTheRun) {
  // Two folders below the build's bin folder, as the fixture's own run path expects.
  const std::string bin = home() + "/tests/fixtures";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directory_symlink(krt::testing::BuildDir() + "/bin", home() + "/bin");
  std::filesystem::copy_file(krt::testing::BuildDir() + "/tests/fixtures/chk_fixture.so", bin + "/chk_ain.so");
  UseBench(R"({"boards": [{"board": 2, "kind": "ORB-238", "modules": [
      {"slot": 3, "kind": "ORB-P11"}, {"slot": 4, "kind": "T-X01"},
      {"slot": 4, "layer": 1, "kind": "T-A01/F", "variant": 1}]}]})");
  ModuleTestRecord record = Record(36);
  std::strcpy(record.programFolder, w32::HostToWindows(bin).c_str());
  boxes.Answer(IDYES);
  boxes.Answer(IDOK);
  krt::testing::UiDriver ui;
  HMODULE probehost = ::GetModuleHandleA("probehost");
  // A dialog is found as soon as its frame exists; its controls are there once it shows.
  ui.When([&] { return krt::testing::UiDriver::Visible(ui.FindDialog(probehost, 101)); }, [&] {
    HWND number = ui.FindDialog(probehost, 101);
    ::SetDlgItemTextA(number, 1002, "-1");
    ui.ClickButton(number, IDOK);
  });
  ui.When([&] { HWND run = ui.FindDialog(probehost, 100);
                return run && krt::testing::UiDriver::Text(::GetDlgItem(run, 1000)).find("waiting for an abort") !=
                                  std::string::npos; },
          [&] { ui.ClickButton(ui.FindDialog(probehost, 100), 1003); });
  EXPECT_EQ(probe_(&record), 0);
  EXPECT_EQ(ui.FindDialog(probehost, 100), nullptr) << "the run's window is gone";
  const std::vector<std::string> files = Reports();
  ASSERT_EQ(files.size(), 1u);
  const std::string report = krt::testing::ReadHostFile(files[0]);
  ASSERT_EQ(boxes.Count(), 4u) << report;
  EXPECT_EQ(boxes.Boxes()[0].text, "Proceed with the fixture run?\nSecond line of the question");
  EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, UINT(MB_YESNOCANCEL));
  EXPECT_EQ(boxes.Boxes()[1].text, "Connect A1-A2 before continuing");
  EXPECT_EQ(boxes.Boxes()[2].text, "Remove the wiring");
  EXPECT_EQ(boxes.Boxes()[3].text, "Module test aborted.\r\nResult: 1 (aborted, or tolerance file missing)\r\n\r\n"
                                   "Test-Report:\r\n" + w32::HostToWindows(files[0]));
  EXPECT_EQ(boxes.Boxes()[3].type & MB_ICONMASK, UINT(MB_ICONWARNING));
  for (const char* line : {"answer to the question: 1\n", "confirmation: 1\n", "number: -1\n",
                           "[abort requested] by the operator\n", "Test aborted on user request!\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n---\n" << report;
}

// On the default bench the test of board 5's T-D02 above its T-X01 reads its tolerance
// file from the installation's tst folder, as the test host does; the closing box tells the
// verdict, the result and the report's path, a run that did not pass with a warning.
TEST_F(ProbeHostTest, TheClosingBoxTellsTheVerdictOfARunWithOrWithoutItsToleranceFile) {
  struct Case {
    bool tstFolder;
    const char* first;
    UINT icon;
    const char* line;
  };
  const Case cases[] = {
      {true, "Module test passed.\r\nResult: 0 (passed)\r\n\r\nTest-Report:\r\n", MB_ICONINFORMATION,
       "\nverdict: passed\n"},
      {false, "Module test aborted.\r\nResult: 1 (aborted, or tolerance file missing)\r\n\r\nTest-Report:\r\n",
       MB_ICONWARNING, "Could not open the configuration file! Test aborted!\n"},
  };
  UseBench(krt::testing::ReadHostFile(krt::testing::BuildDir() + "/bench/default.json"));
  krt::testing::VirtualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tstFolder ? "with the tst folder" : "without it");
    std::error_code ec;
    std::filesystem::remove_all(reports_, ec);
    ModuleTestRecord record = Record(40);
    record.board = 5;
    record.slot = 5;
    record.cpuSlot = 6;
    if (!c.tstFolder) {
      std::filesystem::create_directories(home() + "/elsewhere/bin");
      std::strcpy(record.programFolder, w32::HostToWindows(home() + "/elsewhere/bin").c_str());
    }
    const size_t before = boxes.Count();
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(probe_(&record), 0);
    EXPECT_EQ(std::filesystem::current_path().string(), here) << "the caller's folder comes back";
    const std::vector<std::string> files = Reports();
    ASSERT_EQ(files.size(), 1u);
    const std::string report = krt::testing::ReadHostFile(files[0]);
    EXPECT_NE(report.find(c.line), std::string::npos) << report;
    ASSERT_GT(boxes.Count(), before) << report;
    const std::string text = boxes.Boxes().back().text;
    EXPECT_EQ(text, c.first + w32::HostToWindows(files[0]));
    EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, c.icon);
  }
}

}  // namespace
