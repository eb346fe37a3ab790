// A_PORTCFG as KRT32 opens it: a serial channel of the communication driver's tree items,
// on a QVX-6 whose channel C is a J-Port serial module, installs the installation's kernel
// driver, which starts, and shows the installation wizard's General page for the interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "testing/machine.h"
#include "testing/ui_driver.h"

namespace {

using krt::testing::UiDriver;

// A QVX-6 whose SCC 2 carries a J-S11 (revision 1) on an ESCC 85130 at 18.43 MHz.
const char* kBench = R"({"boards": [{"board": 0, "kind": "QVX-6", "connection": "local", "version": 1,
  "modules": [{"slot": 2, "layer": 0, "kind": "V-32", "version": 7,
               "eeprom": {"words": {"2": 1, "3": "0x1843", "8": 1, "9": 1}}}]}]})";

class PortCfgFromKrt32 : public ShellTest {
 protected:
  void TearDown() override {
    machine.End();
    ShellTest::TearDown();
  }
  krt::testing::Machine machine;
  UiDriver ui;
};

TEST_F(PortCfgFromKrt32, ChannelCInstallsTheDriverAndShowsTheWizardsGeneralPage) {
  UseBench(kBench);
  ASSERT_TRUE(Start());
  CMainFrame& frame = Frame();
  frame.currentBoard = 0;
  frame.currentBoardType = App().boards[0].boardType;
  frame.StartCurrentBoard(3);
  UiDriver::RunUntilIdle();
  boxes.Answer(IDYES);  // install the driver now
  std::string texts[6];
  bool shown = false;
  ui.When(
      [&] {
        HWND sheet = ui.FindByCaption("Properties for Quorva Communication wizard - General");
        return sheet && UiDriver::Visible(sheet);
      },
      [&] {
        HWND sheet = ui.FindByCaption("Properties for Quorva Communication wizard - General");
        HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        shown = page != nullptr;
        const int ids[] = {1014, 1005, 1010, 1011, 1013, 1012};
        for (int i = 0; i < 6 && page; ++i) texts[i] = UiDriver::Text(::GetDlgItem(page, ids[i]));
        ui.ClickButton(sheet, IDCANCEL);
      });
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "Channel C"));
  UiDriver::RunUntilIdle();
  ASSERT_TRUE(shown);
  EXPECT_EQ(texts[0], "[QVX-6]");
  EXPECT_EQ(texts[1], "J-S11");
  EXPECT_EQ(texts[2], "ESCC (85130)");
  EXPECT_EQ(texts[3], "18.43 MHz");
  // The installed driver runs and reports its version; it does not know the device yet.
  EXPECT_EQ(texts[4], "QVXCOM 1.00");
  EXPECT_EQ(texts[5], "device not installed yet");
  const std::vector<std::string> shownBoxes = BoxTexts();
  ASSERT_EQ(shownBoxes.size(), 2u);
  EXPECT_EQ(shownBoxes[0], "QVXCOM driver is not present.\nInstall it now?");
  EXPECT_EQ(shownBoxes[1], "Driver successfully installed!");
  EXPECT_EQ(krt::testing::ReadHostFile(krt::testing::HomeDir() + "/drive_c/WINDOWS/SYSTEM32/DRIVERS/QVXCOM.SYS"),
            krt::testing::ReadHostFile(krt::testing::BuildDir() + "/driver/QVXCOM.SYS"));
}

}  // namespace
