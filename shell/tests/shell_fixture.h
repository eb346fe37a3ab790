// Starts KRT32's application object in the test's process, as the program does, on a bench
// built for the test; the outside libraries come from the build's bin folder by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "krt32_app.h"
#include "main_frame.h"
#include "testing/boxes.h"
#include "testing/clock.h"

class ShellTest : public bench::BenchTest {
 protected:
  void SetUp() override;
  // Destroys the main window (which saves the settings) when it is still there, and the
  // application object.
  void TearDown() override;

  // AfxWinInit with this command line (the switches only), then InitInstance; its result.
  BOOL Start(const std::string& commandLine = "");
  // Ends the run as closing the main window does (WM_CLOSE), then ExitInstance; its result.
  int Close();

  CKrt32App& App() { return *app_; }
  CMainFrame& Frame();  // the main frame of a started application

  // The tree as lines, depth first: two blanks per level, the text, then
  // " [image] code=0x%08X slot/sub-slot" (code, slot and sub-slot from the frame's
  // tree-node record of the item).
  std::vector<std::string> TreeLines();
  // Texts of the board list.
  std::vector<std::string> BoardListTexts();

  // The texts of the boxes shown so far.
  std::vector<std::string> BoxTexts() const;

  krt::testing::BoxResponder boxes;
  // Sleep and the bench run on virtual time, so the scan's pause passes at once.
  krt::testing::VirtualClock clock;

 private:
  std::unique_ptr<CKrt32App> app_;
  std::string commandLine_;
};
