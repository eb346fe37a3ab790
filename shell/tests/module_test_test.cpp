// The module test of the tree's context menu: which right clicks offer it, the record the
// test centre gets in both modes, the boxes of its results, and on the installation's
// default bench the test of the ORB-1536's T-A06 with the real test centre.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "krt1.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "user/dialog_menus.h"
#include "win32/path.h"

namespace {

using krt::testing::UiDriver;
using Lines = std::vector<std::string>;

const char kBench[] = R"({"boards": [{"board": 3, "kind": "ORB-1536", "modules": [
    {"slot": 1, "kind": "T-D02"}, {"slot": 1, "layer": 1, "kind": "T-A07"}, {"slot": 3, "kind": "ORB-P11"},
    {"slot": 5, "kind": "T-X01"}, {"slot": 5, "layer": 1, "kind": "T-A06/R", "variant": 2}]}]})";

class ModuleTestMenu : public ShellTest {
 protected:
  void StartOn(const std::string& bench, bool standIn = true) {
    if (standIn) {
      const char* path = std::getenv("KRT32_LIBRARY_PATH");
      setenv("KRT32_LIBRARY_PATH",
             (krt::testing::BuildDir() + "/tests/shell_probehost:" + (path ? path : "")).c_str(), 1);
    }
    UseBench(bench);
    ASSERT_TRUE(Start());
  }
  HWND Tree() { return Frame().m_wndTree.m_hWnd; }
  // Right-clicks the item and, when a menu comes up, presses these keys in it; whether a
  // menu came up. The chosen command is carried out before it returns.
  bool RightClick(const std::string& item, std::vector<UINT> keys = {VK_ESCAPE}) {
    bool menu = false;
    UiDriver::Foreground(Frame().m_hWnd);
    ui.When([] { return user::ActivePopupMenuWindow() != nullptr; }, [&] {
      menu = true;
      for (UINT key : keys) ui.Press(key);
    });
    EXPECT_TRUE(ui.RightClickTreeItem(Tree(), item)) << item;
    UiDriver::RunUntilIdle();
    UiDriver::RunUntilIdle();
    return menu;
  }
  std::string Recorded() { return krt::testing::ReadHostFile(home() + "/probe_record.txt"); }

  UiDriver ui;
};

// Only a module at sub-slot 1 or more above a T-X01 offers the test.
TEST_F(ModuleTestMenu, OnlyAModuleAboveATestAdapterOffersTheTest) {
  StartOn(kBench);
  EXPECT_TRUE(RightClick("T-A06/R"));
  EXPECT_FALSE(RightClick("T-X01")) << "sub-slot 0";
  EXPECT_FALSE(RightClick("ORB-P11")) << "sub-slot 0";
  EXPECT_FALSE(RightClick("T-A07/S")) << "above a T-D02";
  EXPECT_FALSE(RightClick("Slot 5")) << "no module node";
  EXPECT_EQ(Recorded(), "");
  EXPECT_EQ(BoxTexts(), Lines{});
}

// At user level 0 the menu holds the module test alone (a second Down comes back to it)
// and the record's mode is 0; above it the MDD test follows with mode 3, the module test
// has mode 1. Every field of the record in both.
TEST_F(ModuleTestMenu, TheRecordCarriesThePositionsTheTypeTheFoldersAndTheMode) {
  StartOn(kBench);
  const std::string base = Frame().baseFolder.GetString();
  const std::string folders = base + "\\testreports\n" + base + "\\bin\n";
  const std::string fields = "slot 5 layer 0 board 3 cpu 3:0 type 21 mode ";
  SetUserMode(0);
  ASSERT_TRUE(RightClick("T-A06/R", {VK_DOWN, VK_DOWN, VK_RETURN}));
  SetUserMode(1);
  ASSERT_TRUE(RightClick("T-A06/R", {VK_DOWN, VK_DOWN, VK_RETURN}));
  ASSERT_TRUE(RightClick("T-A06/R", {VK_DOWN, VK_RETURN}));
  EXPECT_EQ(Recorded(), fields + "0\n" + folders + fields + "3\n" + folders + fields + "1\n" + folders);
  const std::string saved = "Test-Report was saved at:\r\n" + base + "\\testreports";
  EXPECT_EQ(BoxTexts(), (Lines{saved, saved, saved}));
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONINFORMATION);
  SetUserMode(0);
}

TEST_F(ModuleTestMenu, ResultsAndAMissingTestCentreHaveTheirBoxes) {
  StartOn(kBench);
  krt::testing::WriteHostFile(home() + "/probe_result", "1\n");
  ASSERT_TRUE(RightClick("T-A06/R", {VK_DOWN, VK_RETURN}));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Error calling test!");
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONSTOP);
}

// A test centre that cannot be loaded (here a damaged file found first) gets the German box.
TEST_F(ModuleTestMenu, WithoutTheTestCentreTheBoxSaysSoInGerman) {
  krt::testing::WriteHostFile(home() + "/damaged/probehost.so", "not a library");
  const char* path = std::getenv("KRT32_LIBRARY_PATH");
  setenv("KRT32_LIBRARY_PATH", (home() + "/damaged:" + (path ? path : "")).c_str(), 1);
  StartOn(kBench, false);
  ASSERT_TRUE(RightClick("T-A06/R", {VK_DOWN, VK_RETURN}));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "probehost.dll Kann nicht geladen werden.");
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONSTOP);
}

// The installation's default bench: the ORB-1536 (board 5) has a T-A06 above a T-X01; its
// module test runs through the real test centre and saves a report.
TEST_F(ModuleTestMenu, OnTheDefaultBenchTheTestOfTheOrb1536sTA06SavesAReport) {
  StartOn(krt::testing::ReadHostFile(krt::testing::BuildDir() + "/bench/default.json"), false);
  Frame().currentBoard = 5;
  Frame().currentBoardType = App().boards[5].boardType;
  Frame().StartCurrentBoard(3);
  ASSERT_TRUE(RightClick("T-A06/R", {VK_DOWN, VK_RETURN}));
  const std::string folder = std::string(Frame().baseFolder.GetString()) + "\\testreports";
  EXPECT_EQ(BoxTexts().back(), "Test-Report was saved at:\r\n" + folder);
  std::vector<std::string> reports;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(w32::WindowsToHost(folder), ec))
    reports.push_back(krt::testing::ReadHostFile(e.path().string()));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("plug-in: chk_ain\n"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("board 5, adapter 1:0, item 1:1, CPU 6:0"), std::string::npos) << reports[0];
  std::filesystem::remove_all(w32::WindowsToHost(folder), ec);
}

}  // namespace
