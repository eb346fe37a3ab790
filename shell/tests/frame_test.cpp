// The main frame: its folders, its settings in the registry, the saved placement, the tree's
// layout, the start of the selected board and the head of the filter chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"
// (after the fixture: win32/file.h and win32/registry.h spell DELETE differently)
#include "a_qvx.h"
#include "krt1.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "win32/path.h"

namespace {

// Board 3 stands second in the list, so a mix-up of list position and board number shows. Board 5
// does not react and serves as the unknown one.
constexpr char kBoards[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238"}, {"board": 3, "kind": "ORB-243"},
  {"board": 5, "kind": "ORB-238", "configuredType": 16, "reacting": false}]})";

// The marker keeps a missing value apart from one that is present but empty.
std::string ReadString(HKEY key, const char* name) {
  char text[MAX_PATH + 1] = {};
  return ReadRegString(key, name, text) == 1 ? text : "<missing>";
}
DWORD ReadDword(HKEY key, const char* name) {
  // No test expects this number, so a read that leaves the variable untouched fails the
  // comparison.
  DWORD value = 0xDEADBEEF;
  ReadRegDword(key, name, &value);
  return value;
}

// The program's name is dropped, then a last folder "bin" in either case of letters. Without such
// a folder only the name goes, and a path without a backslash gives an empty base.
TEST(BaseFolder, FromTheProgramsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"Z:\\opt\\krt\\bin\\krt32", "Z:\\opt\\krt"},
      {"C:\\KRT32\\BIN\\KRT32.EXE", "C:\\KRT32"},
      {"C:\\krt32.exe", "C:"},
      {"C:\\bin\\krt32.exe", "C:"},
      {"krt32.exe", ""},
      {"", ""},
  };
  for (auto [path, base] : cases) EXPECT_STREQ(BaseFolderFromProgramPath(path), base) << path;
}

// The first start has the defaults and folders from the program's place; closing writes
// every key; the next start reads them.
TEST_F(ShellTest, SettingsWrittenOnCloseAndReadAtTheNextStart) {
  UseBench(kBoards);
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  // The expected base is the build folder in its Windows form. Paths are compared without regard
  // to case, as Windows treats them.
  const CString base = w32::HostToWindows(krt::testing::BuildDir()).c_str();
  EXPECT_STRCASEEQ(f.baseFolder, base);
  EXPECT_STRCASEEQ(f.driverFolder, base + "\\driver");
  EXPECT_STRCASEEQ(f.tarbusModuleTablePath, base + "\\bin\\tarbusmod.txt");
  EXPECT_STRCASEEQ(f.moduleTablePath7, base + "\\bin\\module.txt");
  EXPECT_STRCASEEQ(f.moduleTablePath8, base + "\\bin\\module.txt");
  EXPECT_STRCASEEQ(f.jportTablePath, base + "\\bin\\jport.txt");
  // The order QV2, QV6, QV7, QV8 is the index order of zoxImage, timeout, mddTask and installMdd
  // alike.
  const char* const zoxNames[4] = {"\\zox\\qv2-*.*", "\\zox\\qv6-*.*", "\\zox\\qv7-*.*", "\\zox\\qv8-*.*"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STRCASEEQ(f.zoxImage[i], base + zoxNames[i]);
    EXPECT_EQ(f.timeout[i], 50);
    EXPECT_EQ(f.mddTask[i], 11);
    EXPECT_EQ(f.installMdd[i], 1);
  }
  // The fifth timeout has no QV family; it is stored under the TARBUS key.
  EXPECT_EQ(f.timeout[4], 50);
  EXPECT_STREQ(f.zoxOrbP11, "ROM");
  EXPECT_STREQ(f.zoxOrbP12, "ROM");
  // The getters must report the same folders as the frame's own members.
  char kept[MAX_PATH + 1] = {};
  GetKrt32Path(kept);
  EXPECT_STRCASEEQ(kept, base);
  GetMddPath(kept);
  EXPECT_STRCASEEQ(kept, base + "\\driver");

  // Settings changed during the run are saved on close.
  f.currentBoard = 3;
  // The changes to the QV settings hit a different family each, so a value saved under the wrong
  // key would be noticed.
  f.mddTask[2] = 14;
  f.zoxImage[3] = "C:\\ZOX\\QV8-3B.01";
  f.timeout[1] = 70;
  f.installMdd[0] = 0;
  f.zoxOrbP12 = "C:\\ZOX\\P12.BIN";
  f.timeout[4] = 90;
  Close();

  HKEY key = nullptr;
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32", &key), 1);
  EXPECT_STRCASEEQ(ReadString(key, "path").c_str(), base);
  RegCloseKey(key);
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32\\SETTINGS", &key), 1);
  EXPECT_EQ(ReadDword(key, "board"), 3u);
  EXPECT_STRCASEEQ(ReadString(key, "mdd_path").c_str(), base + "\\driver");
  RegCloseKey(key);
  // Each row differs from the defaults 11, 50 and 1 or from the default image in just the one
  // value changed above: QV2 the install flag, QV6 the timeout, QV7 the task, QV8 the image.
  struct {
    const char* key;
    DWORD task, timeout, install;
    std::string zox;
  } const qvx[] = {
      {"QV2", 11, 50, 0, std::string(base + zoxNames[0])},
      {"QV6", 11, 70, 1, std::string(base + zoxNames[1])},
      {"QV7", 14, 50, 1, std::string(base + zoxNames[2])},
      {"QV8", 11, 50, 1, "C:\\ZOX\\QV8-3B.01"},
  };
  for (const auto& q : qvx) {
    SCOPED_TRACE(q.key);
    ASSERT_EQ(CreateReg((std::string("SOFTWARE\\Quorva\\KRT32\\") + q.key).c_str(), &key), 1);
    EXPECT_EQ(ReadDword(key, "mdd_task"), q.task);
    EXPECT_EQ(ReadDword(key, "timeout"), q.timeout);
    EXPECT_EQ(ReadDword(key, "install_mdd"), q.install);
    EXPECT_STRCASEEQ(ReadString(key, "zox").c_str(), q.zox.c_str());
    RegCloseKey(key);
  }
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32\\TARBUS", &key), 1);
  EXPECT_EQ(ReadString(key, "orbp11 zox"), "ROM");
  EXPECT_EQ(ReadString(key, "orbp12 zox"), "C:\\ZOX\\P12.BIN");
  EXPECT_EQ(ReadDword(key, "timeout"), 90u);
  // A non-zero install flag reads as on.
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32\\QV7", &key), 1);
  // Written between the close and the next start, so that no running frame saves over it. The 5
  // has to come back as 1, and the timeout of 33 proves that the key itself was read.
  WriteRegDword(key, "install_mdd", 5);
  WriteRegDword(key, "timeout", 33);
  RegCloseKey(key);

  ASSERT_TRUE(Start());
  CMainFrame& g = Frame();
  EXPECT_EQ(g.selectedBoard, 3);
  EXPECT_EQ(g.currentBoard, 3);
  EXPECT_EQ(g.mddTask[2], 14);
  EXPECT_EQ(g.timeout[1], 70);
  EXPECT_EQ(g.timeout[2], 33);
  EXPECT_EQ(g.installMdd[0], 0);
  EXPECT_EQ(g.installMdd[2], 1);
  EXPECT_STREQ(g.zoxImage[3], "C:\\ZOX\\QV8-3B.01");
  EXPECT_STREQ(g.zoxOrbP12, "C:\\ZOX\\P12.BIN");
  EXPECT_EQ(g.timeout[4], 90);

  // A frame whose creation failed before it read the settings leaves them as they are.
  (new CMainFrame)->PostNcDestroy();
  // A save by the unused frame would have put its own values in place of these.
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32\\TARBUS", &key), 1);
  EXPECT_EQ(ReadString(key, "orbp12 zox"), "C:\\ZOX\\P12.BIN");
  RegCloseKey(key);
  ASSERT_EQ(CreateReg("SOFTWARE\\Quorva\\KRT32", &key), 1);
  EXPECT_STRCASEEQ(ReadString(key, "path").c_str(), base);
  RegCloseKey(key);
}

// Reading stops at a missing SETTINGS, QV2 or QV6 key; QV7, QV8 and TARBUS may be missing alone.
TEST_F(ShellTest, LoadSettingsStopsAtTheFirstKeysOnly) {
  UseBench(kBoards);
  // Writing a value also creates its key, so the calls below decide which keys exist. A failed
  // ASSERT in here leaves only the lambda, not the test.
  auto write = [](const char* sub, const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateReg((std::string("SOFTWARE\\Quorva\\KRT32\\") + sub).c_str(), &key), 1);
    WriteRegDword(key, name, value);
    RegCloseKey(key);
  };
  write("SETTINGS", "board", 3);
  write("QV6", "timeout", 61);
  write("TARBUS", "timeout", 62);  // not reached: QV2 is missing
  ASSERT_TRUE(Start());
  // SETTINGS comes before the gap and is read. QV6 and TARBUS lie behind the missing QV2, so both
  // timeouts keep the default 50 instead of 61 and 62.
  EXPECT_EQ(Frame().selectedBoard, 3);
  EXPECT_EQ(Frame().timeout[1], 50);
  EXPECT_EQ(Frame().timeout[4], 50);
  // The frame is still open and has saved nothing, so QV2 is still missing and the call reports
  // the early stop with 0.
  EXPECT_EQ(Frame().LoadSettings(), 0);
  // With QV2 in place, reading passes QV6 and goes on over the missing QV7 and QV8 to TARBUS.
  write("QV2", "timeout", 21);
  EXPECT_EQ(Frame().LoadSettings(), 1);  // QV7 and QV8 are missing
  EXPECT_EQ(Frame().timeout[0], 21);
  EXPECT_EQ(Frame().timeout[1], 61);
  EXPECT_EQ(Frame().timeout[4], 62);
}

class Placement : public ShellTest {
 protected:
  // Adds or replaces the given values and removes none, so what an earlier step or a close has
  // written stays in force.
  void WriteFrame(const std::vector<std::pair<const char*, int>>& values) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateReg("Software\\Quorva\\KRT32\\Frame", &key), 1);
    for (auto [name, value] : values) WriteRegDword(key, name, DWORD(value));
    RegCloseKey(key);
  }
  CRect FrameRect() {
    CRect r;
    Frame().GetWindowRect(&r);
    return r;
  }
};

TEST_F(Placement, SavedOnCloseAndAppliedOnlyWhenComplete) {
  UseBench(kBoards);
  // Without "Right" nothing is applied.
  WriteFrame({{"Status", SW_SHOWNORMAL}, {"Top", 40}, {"Left", 50}, {"Bottom", 340}});
  ASSERT_TRUE(Start());
  const CRect byDefault = FrameRect();
  EXPECT_NE(byDefault.Width(), 0);
  // The saved corner must not be taken over piecemeal when one edge is missing.
  EXPECT_FALSE(byDefault.left == 50 && byDefault.top == 40);
  Close();

  RECT work{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  WriteFrame({{"Status", SW_SHOWNORMAL}, {"Top", 40}, {"Left", 50}, {"Bottom", 340}, {"Right", 450}});
  ASSERT_TRUE(Start());
  // The saved numbers count from the corner of the work area, while GetWindowRect gives screen
  // coordinates, hence the offset. With a work area at 0,0 the window spans 50,40 to 450,340.
  EXPECT_EQ(FrameRect(), CRect(50 + work.left, 40 + work.top, 450 + work.left, 340 + work.top));
  // Closing writes the window's normal position back.
  Frame().MoveWindow(60, 70, 500, 400);
  Close();
  HKEY key = nullptr;
  ASSERT_EQ(CreateReg("Software\\Quorva\\KRT32\\Frame", &key), 1);
  EXPECT_EQ(ReadDword(key, "Status"), DWORD(SW_SHOWNORMAL));
  EXPECT_EQ(ReadDword(key, "Left"), 60u);
  EXPECT_EQ(ReadDword(key, "Top"), 70u);
  // Edges are stored, not sizes: left 60 plus width 500 gives 560, and top 70 plus height 400
  // gives 470.
  EXPECT_EQ(ReadDword(key, "Right"), 560u);
  EXPECT_EQ(ReadDword(key, "Bottom"), 470u);
  RegCloseKey(key);

  // A place beyond the screen keeps an icon's room of the window on it.
  WriteFrame({{"Left", 5000}, {"Right", 5300}, {"Top", 4000}, {"Bottom", 4200}});
  ASSERT_TRUE(Start());
  const CRect beyond = FrameRect();
  // On a screen 1024 wide with icons of 32, a left edge of 5000 is pulled back to 992. The window
  // is moved, not cut: its width stays 5300 - 5000 = 300.
  EXPECT_EQ(beyond.left, ::GetSystemMetrics(SM_CXSCREEN) - ::GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(beyond.top, ::GetSystemMetrics(SM_CYSCREEN) - ::GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(beyond.Width(), 300);
}

TEST_F(ShellTest, TreeFillsTheClientAreaWithTwoPixelMargins) {
  UseBench(kBoards);
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  // The second size is smaller than the first, so the tree has to follow a later resize and not
  // just the first layout.
  for (CSize size : {CSize(640, 480), CSize(420, 300)}) {
    f.MoveWindow(0, 0, size.cx, size.cy);
    f.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CRect client, bar, status, tree;
    f.GetClientRect(&client);
    f.m_wndDlgBar2.GetWindowRect(&bar);
    f.m_wndStatusBar.GetWindowRect(&status);
    f.m_wndTree.GetWindowRect(&tree);
    // Only the tree is converted to client coordinates; of the bar and the status bar just the
    // heights are used, which are the same in both systems.
    f.ScreenToClient(&tree);
    EXPECT_EQ(tree, CRect(2, bar.Height() + 2, client.right - 2, client.bottom - status.Height() - 2)) << size.cx;
  }
}

TEST_F(ShellTest, FrameAfterCreation) {
  UseBench(kBoards);
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  CString title;
  f.GetWindowText(title);
  // The batch test searches its spy output for this same title to show that no main window was
  // made. If the title changes, change it there too, or that check can no longer fail.
  EXPECT_STREQ(title, "KRT32 (3.Q.005)");
  EXPECT_EQ(g_splashDialog, nullptr);
  ASSERT_EQ(f.filterChain.GetSize(), 1);
  EXPECT_EQ(f.filterChain[0], &a_qvx_filter_msg);
  // The tree code picks images by number, such as 38 and 39 for slots and 40 for IO Peek, so the
  // count and order of the images matter.
  EXPECT_EQ(f.imageList.GetImageCount(), 45);
  EXPECT_EQ(f.m_wndTree.GetDlgCtrlID(), IDC_BOARD_TREE);
  EXPECT_TRUE(f.m_wndTree.GetStyle() & TVS_DISABLEDRAGDROP);
  EXPECT_EQ(f.m_wndTree.GetImageList(TVSIL_NORMAL)->GetSafeHandle(), f.imageList.GetSafeHandle());
  UINT id = 0, style = 0;
  int width = 0;
  f.m_wndStatusBar.GetPaneInfo(2, id, style, width);
  EXPECT_TRUE(style & SBPS_STRETCH);
  // The board bar's buttons and the main menu's commands.
  for (int control : {IDC_BOARD_LIST, IDC_RESET, IDC_START, IDC_HELP_BUTTON})
    EXPECT_NE(::GetDlgItem(f.m_wndDlgBar2.m_hWnd, control), nullptr) << control;
  CMenu* menu = f.GetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuItemCount(), 5);
  for (UINT command : {UINT(ID_APP_EXIT), UINT(ID_SETTINGS), UINT(ID_WINDOW_CLOSE_ALL), UINT(ID_INS_EDITOR),
                       UINT(ID_TARBUS_ERROR_CODES), UINT(ID_HELP_KRT32), UINT(ID_APP_ABOUT)})
    EXPECT_NE(menu->GetMenuState(command, MF_BYCOMMAND), UINT(-1)) << command;
  // GetMenuState answers -1 for a command that the menu does not hold, so the entry has to be
  // absent, not merely greyed.
  EXPECT_EQ(menu->GetMenuState(ID_ORB_SWITCH, MF_BYCOMMAND), UINT(-1));  // user level 0
}

// A selection in the board list starts the new board; a board that is neither of a known type
// nor reacting only says so.
TEST_F(ShellTest, BoardListSelectionStartsTheBoard) {
  UseBench(kBoards);
  ASSERT_TRUE(Start());
  EXPECT_EQ(BoardListTexts(), (std::vector<std::string>{"Board 0: ORB-238 [local]", "Board 3: ORB-243 [local]",
                                                       "Board 5: Tarbus board (unknown) [local]"}));
  CMainFrame& f = Frame();
  HWND list = ::GetDlgItem(f.m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
  ::SendMessageA(list, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL sends no notification of its own, so the test sends the one that a user's choice
  // would cause. List position 1 is board 3.
  f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
  EXPECT_EQ(f.currentBoard, 3);
  EXPECT_EQ(f.currentBoardType, 243);
  EXPECT_EQ(boxes.Count(), 0u);

  ::SendMessageA(list, CB_SETCURSEL, 2, 0);
  f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
  EXPECT_EQ(f.currentBoard, 5);
  // The type of a board that could not be determined; the configured type 16 is not taken over.
  EXPECT_EQ(f.currentBoardType, 0xFFFF);
  // An ASSERT, because the next check reads box 0 and needs it to exist.
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Quorva Tarbus carrier board not reacting."});
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));

  // Start says so in the status bar's first pane.
  f.SendMessage(WM_COMMAND, IDC_START);
  EXPECT_STREQ(f.m_wndStatusBar.GetPaneText(1), "Start ...");
  // The count runs on from the selection: one box from there and one more from Start.
  EXPECT_EQ(boxes.Count(), 2u);
}

}  // namespace
