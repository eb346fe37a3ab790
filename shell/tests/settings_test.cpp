// The settings sheet through the menu: its pages, captions and hidden buttons by board
// type, OK and Cancel, the 16-bit limit of time-outs and task numbers, Browse, and the
// Tarbus time-out handed to KRT1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"
#include "krt1.h"
#include "shell_resource.h"
#include "testing/ui_driver.h"
#include "win32/path.h"

namespace {

using krt::testing::UiDriver;
using Lines = std::vector<std::string>;

// Board numbers here are what the tests pass to Select. Board 3 is the carrier started as type 16
// with two CPU modules, board 4 is a carrier whose T-A06 brings no Zox page, and board 5 has a
// type without settings pages.
const char kBench[] = R"({"boards": [
  {"board": 0, "kind": "QVX-8"}, {"board": 1, "kind": "QVX-2"}, {"board": 2, "kind": "QVX-6"},
  {"board": 3, "kind": "ORB-240", "configuredType": 16, "modules": [{"slot": 1, "kind": "ORB-P11"}, {"slot": 2, "kind": "ORB-P12"}]},
  {"board": 4, "kind": "ORB-1536", "modules": [{"slot": 1, "kind": "T-A06"}]},
  {"board": 5, "kind": "ORB-238"}]})";

// Each test selects a board, writes the frame's setting fields directly, opens the sheet through
// the menu command and then reads the same fields back. What the pages show is thus checked
// against known values, and what OK stores is checked without going through the pages again.
class SettingsTest : public ShellTest {
 protected:
  // The bench must be in place before Start, because the scan fills App().boards from it and
  // Select reads the board types there.
  void SetUp() override {
    ShellTest::SetUp();
    UseBench(kBench);
    ASSERT_TRUE(Start());
  }
  // Makes board the current one, as its type (or the given type) starts it.
  void Select(WORD board, int type = -1) {
    // Windows of the previous board are closed while it is still the current one. The board and
    // its type are then set together before the start, so that StartCurrentBoard sees a matching
    // pair.
    Frame().CloseAllPluginWindows();
    Frame().currentBoard = board;
    // Any type from 0 up overrides the scanned one; the default of -1 takes the type the scan
    // found.
    Frame().currentBoardType = type >= 0 ? type : App().boards[board].boardType;
    Frame().StartCurrentBoard(3);
  }
  // Opens the sheet through the menu; `step` runs while it is up.
  void WithSheet(std::function<void(HWND)> step) {
    // Proves that the step ran. Without it, a sheet that never came up would skip every
    // expectation inside the step and the test would still pass.
    bool shown = false;
    ui.WhenShown("Settings", [&](HWND sheet) {
      shown = true;
      step(sheet);
    });
    // The responder is registered first because the sheet comes up and ends within this call. The
    // step must therefore close the sheet itself with OK or Cancel, and it may capture the
    // caller's locals by reference.
    Frame().SendMessage(WM_COMMAND, ID_SETTINGS);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ui.FindByCaption("Settings"), nullptr) << "the sheet ended";
  }
  // Gives the page that is current at the time of the call, so a handle taken before GoTo still
  // means the earlier page and has to be fetched again.
  static HWND Page(HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static HWND Tab(HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)); }
  void GoTo(HWND sheet, int tab) {
    ui.ClickTab(Tab(sheet), tab);
    UiDriver::RunUntilIdle();
  }
  // The radio buttons as "<text>:<shown>:<checked>".
  static Lines Radios(HWND page) {
    // The order is fixed, as tests compare whole lists or take entry 2 for RAM. That radio's own
    // text ends in a colon, hence the doubled one in "RAM::shown:1".
    Lines lines;
    for (int id : {IDC_ZOX_NO_AUTOLOAD, IDC_ZOX_ROM, IDC_ZOX_RAM}) {
      HWND radio = ::GetDlgItem(page, id);
      lines.push_back(UiDriver::Text(radio) + ":" + (UiDriver::Visible(radio) ? "shown" : "hidden") + ":" +
                      std::to_string(UiDriver::CheckState(radio)));
    }
    return lines;
  }
  void Type(HWND page, int id, const std::string& text) {
    ui.TypeInto(::GetDlgItem(page, id), text);
    UiDriver::RunUntilIdle();
  }
  UiDriver ui;
};

TEST_F(SettingsTest, OlderFamilyPagesShowAndStoreTheSettingsOfTheType) {
  Select(0);  // QVX-8
  // A QVX-8 uses index 3 in all four arrays. The values are set after Select and before the sheet
  // opens, as the pages take them over when shown.
  Frame().zoxImage[3] = "C:\\zox\\qv8-1.img";
  Frame().timeout[3] = 77;
  Frame().installMdd[3] = 1;
  Frame().mddTask[3] = 11;
  WithSheet([&](HWND sheet) {
    EXPECT_EQ(UiDriver::TabItems(Tab(sheet)), (Lines{"Zox-Autoload", "Reset Timeout", "MDD"}));
    HWND zox = Page(sheet);
    // A path as the setting checks RAM and fills the file field. Choosing ROM below replaces the
    // path by the word "ROM" in the same string.
    EXPECT_EQ(Radios(zox), (Lines{"Do not autoload:hidden:0", "ROM:shown:0", "RAM::shown:1"}));
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(zox, IDC_ZOX_FILE)), "C:\\zox\\qv8-1.img");
    ui.Click(::GetDlgItem(zox, IDC_ZOX_ROM));
    UiDriver::RunUntilIdle();
    GoTo(sheet, 1);
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(Page(sheet), IDC_TIMEOUT_VALUE)), "77");
    Type(Page(sheet), IDC_TIMEOUT_VALUE, "120");
    GoTo(sheet, 2);
    HWND mdd = Page(sheet);
    EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(mdd, IDC_MDD_USE)), 1);
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(mdd, IDC_MDD_TASK)), "11");
    // The click turns the checked box off, so 1 becomes 0. The task number is stored all the same,
    // and 65535 is the largest value that passes.
    ui.Click(::GetDlgItem(mdd, IDC_MDD_USE));
    Type(mdd, IDC_MDD_TASK, "65535");
    ui.ClickButton(sheet, IDOK);
  });
  EXPECT_EQ(BoxTexts(), Lines{});
  EXPECT_EQ(Frame().zoxImage[3], "ROM");
  EXPECT_EQ(Frame().timeout[3], 120);
  EXPECT_EQ(Frame().installMdd[3], 0);
  EXPECT_EQ(Frame().mddTask[3], 65535);
  EXPECT_EQ(Frame().timeout[4], 50) << "the Tarbus time-out stays";
}

// 70000 would be cut to 4464 in the frame's 16 bits: it is refused and the page stays.
TEST_F(SettingsTest, NumbersBeyondSixteenBitsAndNonNumbersAreRefused) {
  Select(0);
  // The first two rows fail on the range and the last on the digits, each with its own message.
  // The pages are 1 for the time-out and 2 for the MDD task.
  const struct {
    int tab, id;
    const char* typed;
    const char* message;
  } cases[] = {
      {1, IDC_TIMEOUT_VALUE, "70000", "Please enter an integer between 0 and 65535."},
      {2, IDC_MDD_TASK, "70000", "Please enter an integer between 0 and 65535."},
      {1, IDC_TIMEOUT_VALUE, "12a", "Please enter a positive integer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The responder keeps the boxes of earlier rounds, so the new one is counted from here.
    const size_t before = boxes.Count();
    WithSheet([&](HWND sheet) {
      GoTo(sheet, c.tab);
      Type(Page(sheet), c.id, c.typed);
      ui.ClickButton(sheet, IDOK);
      UiDriver::RunUntilIdle();
      ASSERT_EQ(boxes.Count(), before + 1);
      EXPECT_EQ(boxes.Boxes().back().text, c.message);
      EXPECT_TRUE(::IsWindow(sheet)) << "the sheet stays open";
      EXPECT_EQ(UiDriver::TabSelection(Tab(sheet)), c.tab) << "on the page";
      ui.ClickButton(sheet, IDCANCEL);
    });
  }
  // 50 and 11 are the values from before the first round: neither a refused OK nor the Cancel
  // after it stored anything.
  EXPECT_EQ(Frame().timeout[3], 50);
  EXPECT_EQ(Frame().mddTask[3], 11);
}

TEST_F(SettingsTest, ZoxPageOfEachOlderTypeAndCancel) {
  // `index` is the entry of zoxImage that belongs to the board's type: 0 for the QVX-2 on board 1
  // and 1 for the QVX-6 on board 2. A QVX-2 shows just the RAM radio, so a stored "ROM" appears
  // there as RAM with an empty file, and OK turns it into "".
  struct Case {
    WORD board;
    int index;
    const char* setting;
    Lines radios;
    const char* file;
    const char* stored;  // after OK
  } const cases[] = {
      {1, 0, "", {"Do not autoload:hidden:0", "ROM:hidden:0", "RAM::shown:1"}, "", ""},
      {1, 0, "ROM", {"Do not autoload:hidden:0", "ROM:hidden:0", "RAM::shown:1"}, "", ""},
      {1, 0, "C:\\zox\\qv2.img", {"Do not autoload:hidden:0", "ROM:hidden:0", "RAM::shown:1"}, "C:\\zox\\qv2.img",
       "C:\\zox\\qv2.img"},
      // No radio that the user sees is selected: the empty setting's is hidden.
      {2, 1, "", {"Do not autoload:hidden:1", "ROM:shown:0", "RAM::shown:0"}, "", ""},
      {2, 1, "ROM", {"Do not autoload:hidden:0", "ROM:shown:1", "RAM::shown:0"}, "", "ROM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.board) + " " + c.setting);
    Select(c.board);
    for (int answer : {IDCANCEL, IDOK}) {
      // Set again for each answer, since OK may change it: with "ROM" on board 1, Cancel leaves
      // "ROM" and OK leaves "".
      Frame().zoxImage[c.index] = c.setting;
      WithSheet([&](HWND sheet) {
        EXPECT_EQ(Radios(Page(sheet)), c.radios);
        EXPECT_EQ(UiDriver::Text(::GetDlgItem(Page(sheet), IDC_ZOX_FILE)), c.file);
        ui.ClickButton(sheet, answer);
      });
      EXPECT_EQ(Frame().zoxImage[c.index], answer == IDOK ? c.stored : c.setting);
    }
  }
}

TEST_F(SettingsTest, TarbusCarriersShowAZoxPagePerCpuTypeAndTellKrt1TheTimeout) {
  // The two modules are of different CPU types, so each gets a page and a setting of its own. The
  // empty setting selects "Do not autoload", which is visible here, unlike on the QVX-6.
  Select(3, 16);  // an ORB-16 with an ORB-P11 and an ORB-P12
  Frame().zoxOrbP11 = "ROM";
  Frame().zoxOrbP12 = "";
  WithSheet([&](HWND sheet) {
    EXPECT_EQ(UiDriver::TabItems(Tab(sheet)), (Lines{"Zox-Autoload ORB-P11", "Zox-Autoload ORB-P12", "Reset Timeout"}));
    EXPECT_EQ(Radios(Page(sheet)), (Lines{"Do not autoload:shown:0", "ROM:shown:1", "RAM::shown:0"}));
    ui.Click(::GetDlgItem(Page(sheet), IDC_ZOX_NO_AUTOLOAD));
    GoTo(sheet, 1);
    EXPECT_EQ(Radios(Page(sheet)), (Lines{"Do not autoload:shown:1", "ROM:shown:0", "RAM::shown:0"}));
    ui.Click(::GetDlgItem(Page(sheet), IDC_ZOX_RAM));
    Type(Page(sheet), IDC_ZOX_FILE, "C:\\zox\\p12.img");
    GoTo(sheet, 2);
    Type(Page(sheet), IDC_TIMEOUT_VALUE, "300");
    ui.ClickButton(sheet, IDOK);
  });
  EXPECT_EQ(Frame().zoxOrbP11, "");
  EXPECT_EQ(Frame().zoxOrbP12, "C:\\zox\\p12.img");
  EXPECT_EQ(Frame().timeout[4], 300);
  // Asks KRT1 itself, as the frame's field alone would not show that the value was handed on.
  EXPECT_EQ(GetTarbusTimeout(), 300);

  // All carriers share timeout[4], so the 300 stored for type 16 appears for this type too.
  Select(4);  // ORB-1536 without CPU modules
  WithSheet([&](HWND sheet) {
    EXPECT_EQ(UiDriver::TabItems(Tab(sheet)), (Lines{"Reset Timeout"}));
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(Page(sheet), IDC_TIMEOUT_VALUE)), "300");
    ui.ClickButton(sheet, IDCANCEL);
  });
}

TEST_F(SettingsTest, BrowseChoosesAnImageInTheZoxFolderAndKeepsTheCurrentFolder) {
  Select(0);
  // The answer must be waiting before Browse is clicked, because the dialog is answered during the
  // click.
  krt::testing::FileDialogResponder files;
  files.Answer("C:\\images\\qv8-2.img");
  char before[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryA(sizeof before, before);
  WithSheet([&](HWND sheet) {
    ui.Click(::GetDlgItem(Page(sheet), IDC_ZOX_BROWSE));
    UiDriver::RunUntilIdle();
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(Page(sheet), IDC_ZOX_FILE)), "C:\\images\\qv8-2.img");
    EXPECT_EQ(Radios(Page(sheet))[2], "RAM::shown:1");
    ui.ClickButton(sheet, IDOK);
  });
  // Checked again because the ASSERT in the step leaves just the lambda, and Questions()[0] needs
  // an entry.
  ASSERT_EQ(files.Count(), 1u);
  const user::FileDialogQuestion q = files.Questions()[0];
  EXPECT_EQ(q.request.initialDir, std::string(Frame().baseFolder) + "\\zox");
  EXPECT_EQ(q.request.initialName, "*.*");
  EXPECT_TRUE(q.flags & OFN_HIDEREADONLY);
  ASSERT_EQ(q.request.filters.size(), 1u);
  EXPECT_EQ(q.request.filters[0], std::make_pair(std::string("Zox (*.*)"), std::string("*.*")));
  char after[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(after, before);
  EXPECT_EQ(Frame().zoxImage[3], "C:\\images\\qv8-2.img");
}

// A board type without pages: the menu item is greyed and the command shows nothing.
TEST_F(SettingsTest, SettingsAreGreyedForATypeWithoutPages) {
  CMenu* menu = Frame().GetMenu();
  ASSERT_NE(menu, nullptr);
  CMenu* options = menu->GetSubMenu(1);
  ASSERT_NE(options, nullptr);
  // Board 5 comes first, so the second round also shows that a greyed item is enabled again.
  for (WORD board : {WORD(5), WORD(0)}) {
    Select(board);
    // No menu is really opened, so the message that makes the frame update the item is sent by
    // hand: popup position 1, not the system menu.
    Frame().SendMessage(WM_INITMENUPOPUP, WPARAM(options->m_hMenu), MAKELPARAM(1, FALSE));
    const bool greyed = (options->GetMenuState(ID_SETTINGS, MF_BYCOMMAND) & MF_GRAYED) != 0;
    EXPECT_EQ(greyed, board == 5) << board;
  }
  // The loop ended on board 0. WithSheet can't serve here, as it expects a sheet to appear.
  Select(5);
  Frame().SendMessage(WM_COMMAND, ID_SETTINGS);
  EXPECT_EQ(ui.FindByCaption("Settings"), nullptr);
}

}  // namespace
