// A_PORTCFG as KRT32 opens it: a serial channel of the communication driver's tree items,
// on a QVX-6 whose channel C is a J-Port serial module, installs the installation's kernel
// driver, which starts, and shows the installation wizard's General page for the interface;
// the wizard completed installs the device, whose sheet installs the board-side programs
// through qvxcomld.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "testing/machine.h"
#include "testing/ui_driver.h"
#include "win32/path.h"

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
  // KRT32 with its board 0 started; its frame.
  CMainFrame& StartKrt32() {
    EXPECT_TRUE(Start());
    CMainFrame& frame = Frame();
    frame.currentBoard = 0;
    frame.currentBoardType = App().boards[0].boardType;
    frame.StartCurrentBoard(3);
    UiDriver::RunUntilIdle();
    return frame;
  }
  // Runs `step` with the installation wizard once it shows its General page.
  void OnWizard(std::function<void(HWND sheet)> step) {
    ui.When(
        [this] {
          HWND sheet = ui.FindByCaption(kWizard);
          HWND page = sheet ? reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
          return page && UiDriver::Visible(page);
        },
        [this, step] { step(ui.FindByCaption(kWizard)); });
  }
  static constexpr const char* kWizard = "Properties for Quorva Communication wizard - General";

  krt::testing::Machine machine;
  UiDriver ui;
};

TEST_F(PortCfgFromKrt32, ChannelCInstallsTheDriverAndShowsTheWizardsGeneralPage) {
  UseBench(kBench);
  CMainFrame& frame = StartKrt32();
  boxes.Answer(IDYES);  // install the driver now
  std::string texts[6];
  bool shown = false;
  OnWizard([&](HWND sheet) {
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

// The wizard completed with the installation's driver folder as the program folder
// installs the device; the sheet then opens for it and installs the programs now through
// qvxcomld, which the offer registers as the starter service.
TEST_F(PortCfgFromKrt32, TheCompletedWizardInstallsTheDeviceAndQvxcomldItsPrograms) {
  // qvxcomld's processes share the bench through its file.
  const std::string file = krt::testing::HomeDir() + "/bench.json";
  krt::testing::WriteHostFile(file, kBench);
  setenv("KRT32_BENCH", file.c_str(), 1);
  bench::Bench::Install(nullptr);
  CMainFrame& frame = StartKrt32();
  const std::string driverFolder = w32::HostToWindows(krt::testing::BuildDir() + "/driver");
  boxes.Answer(IDYES);  // install the kernel driver now
  bool finished = false;
  OnWizard([&](HWND sheet) {
    ::SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    UiDriver::RunUntilIdle();
    HWND tasklist = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ::SetWindowTextA(::GetDlgItem(tasklist, 1016), driverFolder.c_str());
    ::SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    UiDriver::RunUntilIdle();
    ::SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    finished = true;
  });
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "Channel C"));
  UiDriver::RunUntilIdle();
  ASSERT_TRUE(finished);
  EXPECT_EQ(BoxTexts().back(), "Device successfully installed!\n");

  // The device known: the sheet; its Onboard programs page installs the programs now.
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "Channel C"));
  UiDriver::RunUntilIdle();
  HWND sheet = ui.FindByCaption("Serial interface");
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(UiDriver::Visible(sheet));
  ::SendMessageA(sheet, PSM_SETCURSEL, 2, 0);
  UiDriver::RunUntilIdle();
  HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  boxes.Answer(IDYES);  // install the starter service
  ui.ClickButton(page, 1006);
  UiDriver::RunUntilIdle();
  const std::vector<std::string> texts = BoxTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "The service 'QVXCOMLD.EXE' is not\ninstalled. Do you want to install it now?");
  EXPECT_EQ(texts.back(), "Communication tasks\nsuccessfully installed!");
  // The page sees the programs run on the board, once this process's virtual time has
  // caught up with the start that qvxcomld gave the board on the real clock.
  ::SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
  UiDriver::RunUntilIdle();
  HWND tasklist = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_TRUE(clock.AdvanceUntil([&] { return ::SendMessageA(tasklist, 0x7A55, 1, 0) != 0; }, 120000, 100));
  ::SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
  UiDriver::RunUntilIdle();
  page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, 1003)), "installed");
  ::DestroyWindow(sheet);
  krt::testing::Machine::End();
  unsetenv("KRT32_BENCH");
}

}  // namespace
