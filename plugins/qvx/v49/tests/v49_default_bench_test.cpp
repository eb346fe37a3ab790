// A_V49 on the installation's default bench through KRT32: the V-49 of board 1 and the
// J-F03 of board 3 open their assistants from the tree, and a frame on bus "plant" reaches
// the V-49's test dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_resource.h"
#include "v49_test_fixture.h"

namespace {

using namespace v49test;
using namespace v49;

// Runs the assistants on the installation's own bench instead of one built for the test.
// SelectBoard moves the main frame to a board, a double click on its slot opens the assistant, and
// from there the configuration or the test dialog is reached. A board has to be selected before
// its slot can be opened.
class V49DefaultBench : public V49Test {
 protected:
  void SelectBoard(int board) {
    CMainFrame& f = Frame();
    HWND list = ::GetDlgItem(f.m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
    const std::vector<std::string> boards = UiDriver::Items(list);
    // The colon belongs to the prefix, so that "Board 1:" can't match a board 10.
    const std::string prefix = "Board " + std::to_string(board) + ":";
    for (size_t i = 0; i < boards.size(); ++i)
      if (boards[i].rfind(prefix, 0) == 0) ::SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the frame would not notice the new
    // selection without this message.
    f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(f.currentBoard, board);
    UiDriver::RunUntilIdle();
    MarkBoxes();
  }
};

TEST_F(V49DefaultBench, BothAssistantsOpenFromTheTree) {
  ASSERT_TRUE(Start());
  SelectBoard(1);
  HWND module = DoubleClickSlot("Slot 4: V-49 (Rev. B)", kAssistant);
  ExpectMainDialog(module, kAssistant, IDC_MODEL, "V-49", IDC_DESCRIPTION, kDescription, IDC_PICTURE);
  EXPECT_TRUE(NewBoxes().empty());
  Frame().CloseAllPluginWindows();
  UiDriver::RunUntilIdle();
  SelectBoard(3);
  HWND link = DoubleClickSlot("Channel A: J-F03 (Rev. B)", kLinkAssistant);
  ExpectMainDialog(link, kLinkAssistant, IDC_MODEL, "J-F03", IDC_DESCRIPTION, kDescription, IDC_PICTURE);
  EXPECT_TRUE(NewBoxes().empty());
  HWND config = OpenConfig(link, kLinkConfig);
  ASSERT_NE(config, nullptr);
  // The link runs from a 20 MHz quartz, where the V-49's dialog shows 8.
  EXPECT_EQ(Item(config, IDC_QUARTZ), "20");
  EXPECT_EQ(Item(config, IDC_BIT_RATE), "500.00");
}

TEST_F(V49DefaultBench, AFrameOnBusPlantReachesTheTestDialog) {
  ASSERT_TRUE(Start());
  SelectBoard(1);
  HWND main = DoubleClickSlot("Slot 4: V-49 (Rev. B)", kAssistant);
  ASSERT_NE(main, nullptr);
  HWND test = OpenTest(main);
  ASSERT_NE(test, nullptr);
  // The receive object must be active before the peer sends, or the frame would have nothing to
  // land in. The log row then gives the state, the identifier, the length and the data bytes in
  // hex with a space after each.
  ASSERT_TRUE(NewObject(test, {.name = "plant", .id = "00000321", .direction = "Receive", .activity = "Active"}));
  const std::string peer = Peer();
  ASSERT_EQ(bench::CanSend(peer, CanFrameOf(0x321, {0xCA, 0xFE})), bench::WireResult::kOk);
  ASSERT_TRUE(LogReaches(test, 1));
  EXPECT_EQ(LogRows(test), std::vector<std::string>{"OK|321|2|CA FE "});
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
