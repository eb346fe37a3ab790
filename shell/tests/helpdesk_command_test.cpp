// Tools > Helpdesk File on the installation's default bench: the report's boards through the
// UI driver, and KRT32's own board started again afterwards.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "a_qvx.h"
#include "shell_fixture.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

namespace {

class HelpdeskCommandTest : public ShellTest {};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

TEST_F(HelpdeskCommandTest, BoardsOfTheDefaultBench) {
  ASSERT_TRUE(Start());
  CMainFrame& frame = Frame();
  // KRT32's board is the QVX-6 (board 3); the report starts every board after it as well.
  frame.currentBoard = 3;
  frame.currentBoardType = App().boards[3].boardType;
  frame.StartCurrentBoard(3);
  static const w32::LazyProc<WORD()> selected("qvxw32.dll", "qv8_get_selected_card");
  ASSERT_EQ(selected(), 3);

  krt::testing::UiDriver ui;
  ui.WhenShown("QUORVA Helpdesk File", [&](HWND dialog) {
    ui.TypeInto(krt::testing::UiDriver::Control(dialog, 14004), "C:\\report.txt");
    ui.Click(krt::testing::UiDriver::Control(dialog, 14016));
    ui.Later([&, dialog] { ui.ClickButton(dialog, IDOK); });
  });
  frame.SendMessage(WM_COMMAND, ID_HELPDESK_FILE);

  EXPECT_EQ(BoxTexts().back(), "The helpdesk file was successfully created at:\nC:\\report.txt");
  EXPECT_EQ(selected(), 3);  // started again: its windows talk to it, not to the last board asked
  const std::string text = krt::testing::ReadHostFile(home() + "/drive_c/report.txt");
  const std::vector<std::string> lines = Lines(text);
  std::vector<std::string> headings;
  for (const std::string& l : lines)
    if (l.rfind("BOARD NO. ", 0) == 0) headings.push_back(l);
  EXPECT_EQ(headings, (std::vector<std::string>{"BOARD NO. 000 (ORB-238):", "BOARD NO. 001 ():", "BOARD NO. 002 ():",
                                                "BOARD NO. 003 ():", "BOARD NO. 004 ():", "BOARD NO. 005 (ORB-1536):",
                                                "BOARD NO. 006 (ORB-240):", "BOARD NO. 007 (ORB-240):",
                                                "BOARD NO. 011 ():"}));
  // The ORB-238's central chip.
  auto at = std::find(lines.begin(), lines.end(), "BOARD NO. 000 (ORB-238):");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(std::vector<std::string>(at + 2, at + 8),
            (std::vector<std::string>{"Board Number:     0", "Board Type:       0x238", "Serial Number:    238017",
                                      "Board Version:    B.2", "Production State: Passed",
                                      "Production Date:  2021-03-09"}));
  // A_QVX's module text of the QVX-8, as A_QVX gives it.
  DWORD size = 0;
  a_qvx_get_board_info_string(1, 8, &size, nullptr);
  std::string module(size, '\0');
  ASSERT_EQ(a_qvx_get_board_info_string(1, 8, &size, module.data()), 0u);
  module.resize(std::strlen(module.c_str()));
  std::string stored;
  for (char c : module) stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_NE(text.find("***** MODULES ON BOARD NO. 001 *****\r\n" + std::string(36, '*') + "\r\n()\r\n\r\n" + stored +
                      "\r\n"),
            std::string::npos);
}

}  // namespace
