// KRT32 opens a_tmodule's generic module sheet for the default bench's test adapter T-X01,
// which the module table gives to a_tmodule, and the sheet takes its dialog keys in the
// program's own loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "testing/ui_driver.h"

namespace {

using krt::testing::UiDriver;

class TModuleSheetTest : public ShellTest {
 protected:
  // Runs what is queued as the program's message loop does.
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
  }
};

TEST_F(TModuleSheetTest, DoubleClickOnTheTestAdapterOpensTheGenericSheet) {
  ASSERT_TRUE(Start("/svmode"));  // on the installation's default bench
  CMainFrame& frame = Frame();
  UiDriver ui;
  Pump();
  const size_t shownAtStart = boxes.Count();
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "T-X01"));
  Pump();
  ASSERT_EQ(frame.pluginWindows.GetSize(), 1);
  HWND sheet = frame.pluginWindows[0];
  EXPECT_EQ(UiDriver::Text(sheet), "T-X01 (Board: 0 Slot: 4 Layer: 0)");
  EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)),
            (std::vector<std::string>{"Info", "EEPROM", "EEPROM (User)", "Performance"}));
  EXPECT_EQ(boxes.Count(), shownAtStart);

  // The General page's fields, one Tab after the other.
  HWND page = HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, 7002)), "T-X01");
  ui.Click(::GetDlgItem(page, 7002));
  Pump();
  ASSERT_EQ(::GetFocus(), ::GetDlgItem(page, 7002));
  ui.Press(VK_TAB);
  Pump();
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(page, 7006));
  ui.Press(VK_TAB);
  Pump();
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(page, 7004));
}

}  // namespace
