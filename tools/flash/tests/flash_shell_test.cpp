// The Flash Assistant as KRT32 opens it on the installation's default bench: board 1's
// Flash item opens it modally, Flash informations shows the board's flash device, and after
// Exit KRT32 starts the board again. The INS folder it starts in is the registry's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flash_ids.h"
#include "shell_fixture.h"
#include "testing/ui_driver.h"

namespace {

using krt::testing::UiDriver;

class FlashFromKrt32 : public ShellTest {
 protected:
  std::string Pane(int index) { return Frame().m_wndStatusBar.GetPaneText(index).GetString(); }
  UiDriver ui;
};

TEST_F(FlashFromKrt32, BoardOnesFlashItemOpensTheAssistant) {
  std::filesystem::create_directories(home() + "/drive_c/myins");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Quorva\\KRT32\\SETTINGS", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "ins_file_path", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\MYINS"), 9), ERROR_SUCCESS);
  RegCloseKey(key);
  bench::Bench::Install(nullptr);  // the installation's default bench
  ASSERT_NE(bench::Bench::Current(), nullptr);
  ASSERT_TRUE(Start());
  CMainFrame& frame = Frame();
  frame.currentBoard = 1;
  frame.currentBoardType = App().boards[1].boardType;
  ASSERT_EQ(frame.currentBoardType, 8);
  frame.StartCurrentBoard(3);
  UiDriver::RunUntilIdle();
  std::string maker, device, folder;
  bool closed = false;
  ui.WhenShown("Flash - Assistant", [&](HWND assistant) {
    char current[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof current, current);
    folder = current;
    ui.WhenShown("FLASH Status Information", [&](HWND status) {
      maker = UiDriver::Text(GetDlgItem(status, IDC_STATUS_MAKER));
      device = UiDriver::Text(GetDlgItem(status, IDC_STATUS_DEVICE));
      ui.ClickButton(status, IDOK);
    });
    SendMessageA(assistant, WM_COMMAND, ID_FLASH_INFORMATIONS, 0);
    frame.SetPaneText(1, "in the Assistant");
    ui.ClickButton(assistant, IDOK);
    closed = true;
  });
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "Flash"));
  UiDriver::RunUntilIdle();
  ASSERT_TRUE(closed);
  EXPECT_EQ(folder, "C:\\MYINS");
  EXPECT_EQ(maker, "AMD (=01h)");
  EXPECT_EQ(device, "29F040 (=A4h)");
  EXPECT_EQ(UiDriver::Visible(ui.FindByCaption("Flash - Assistant")), false);
  // The start after Exit: its result in the status bar and the board's tree again.
  EXPECT_EQ(Pane(1), "No error");
  EXPECT_EQ(Pane(2), "Zox: 3B.01R");
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
