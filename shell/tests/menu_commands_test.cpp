// The menu's tools through the menu, the accelerators and window messages: the INS editor
// and execution, the channel manager's checks, the versions box, the board switch program,
// the Windows CE wizards with and without ORBW32, the error-code viewer, the user levels
// and the change of an older-family board's type.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "shell_fixture.h"
#include "bench/bench.h"
#include "krt1.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/url_opener.h"
#include "testing/ui_driver.h"
#include "win32/path.h"

namespace {

using krt::testing::UiDriver;
using Lines = std::vector<std::string>;

const char kBench[] = R"({"qvxLibVersion": %VERSION%, "boards": [
  {"board": 0, "kind": "QVX-8"}, {"board": 1, "kind": "ORB-238"}]})";

class MenuTest : public ShellTest {
 protected:
  void StartOn(const std::string& version = "121832192") {  // 0x07430300
    std::string bench = kBench;
    bench.replace(bench.find("%VERSION%"), 9, version);
    UseBench(bench);
    ASSERT_TRUE(Start());
  }
  void TearDown() override {
    if (hiddenOrb_) App().orbw32 = hiddenOrb_;
    if (hiddenQvx_) App().qvxw32 = hiddenQvx_;
    ShellTest::TearDown();
  }
  void Command(UINT id) { Frame().SendMessage(WM_COMMAND, id); }
  // Whether the frame has posted command id (taken out of the queue).
  bool Posted(UINT id) {
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
      if (*it != id) continue;
      posted_.erase(it);
      return true;
    }
    MSG msg;
    while (::PeekMessageA(&msg, Frame().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (LOWORD(msg.wParam) == id) return true;
    return false;
  }
  // Closes the next modal window that comes up over the frame and gives its caption.
  void CloseNextModal(std::string* caption) {
    // The step runs in a library's modal loop, under that library's module state.
    HWND frame = Frame().m_hWnd;
    ui.When([frame] { HWND w = ::GetActiveWindow(); return w && w != frame && ::IsWindowVisible(w); },
            [caption] {
              HWND w = ::GetActiveWindow();
              *caption = UiDriver::Text(w);
              ::PostMessageA(w, WM_CLOSE, 0, 0);
            });
  }
  void HideOrbw32() { std::swap(hiddenOrb_, App().orbw32); }
  void HideQvxw32() { std::swap(hiddenQvx_, App().qvxw32); }
  // Presses keys at the frame as a user does and runs the loop as the application's does,
  // so that the frame's accelerators translate them.
  void PressAtFrame(UINT key, unsigned modifiers) {
    UiDriver::Foreground(Frame().m_hWnd);
    ::SetFocus(Frame().m_wndTree.m_hWnd);
    ui.Press(key, modifiers);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == Frame().m_hWnd && msg.message == WM_COMMAND) {
        posted_.push_back(LOWORD(msg.wParam));  // kept for Posted
        continue;
      }
      if (AfxGetApp()->PreTranslateMessage(&msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  std::string Title() { return UiDriver::Text(Frame().m_hWnd); }
  bool OrbSwitchItem() { return Frame().GetMenu()->GetMenuState(ID_ORB_SWITCH, MF_BYCOMMAND) != UINT(-1); }

  UiDriver ui;
  std::vector<UINT> posted_;
  HMODULE hiddenOrb_ = nullptr;
  HMODULE hiddenQvx_ = nullptr;
};

TEST_F(MenuTest, InsEditorAndExecutionByAcceleratorAreFollowedByStart) {
  StartOn();
  std::string caption;
  CloseNextModal(&caption);
  PressAtFrame('E', UiDriver::kControl);
  EXPECT_EQ(caption, "Quorva Installation file - []");
  EXPECT_TRUE(Posted(IDC_START));

  krt::testing::FileDialogResponder files;
  files.Cancel();
  PressAtFrame('I', UiDriver::kControl);
  EXPECT_EQ(files.Count(), 1u) << "A_QVX asked for the file";
  EXPECT_TRUE(Posted(IDC_START));
}

TEST_F(MenuTest, ChannelManagerNeedsQvxw32OfVersion7C003) {
  StartOn("121831423");  // 0x0742FFFF
  Command(ID_CHANNEL_MANAGER);
  EXPECT_EQ(BoxTexts(), Lines{"Old QVX library version (< 7.C.003). Please update QVX driver and library."});
  HideQvxw32();
  Command(ID_CHANNEL_MANAGER);
  EXPECT_EQ(BoxTexts().back(), "No QVX driver or library available. Please install QVX driver.");
  EXPECT_FALSE(Posted(IDC_START));
}

// From version 7.C.003 on the channel manager's modal sheet runs, after the plug-in windows
// have been closed, and the board is started again afterwards.
TEST_F(MenuTest, ChannelManagerOpensWithQvxw32Of7C003) {
  StartOn();  // 0x07430300
  HWND plugin = ::CreateWindowExA(0, "Static", "plug-in", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  Frame().TrackPluginWindow(plugin);
  std::string caption = "none";
  bool pluginOpen = true;
  HWND frame = Frame().m_hWnd;
  ui.When([frame] { HWND w = ::GetActiveWindow(); return w && w != frame && ::IsWindowVisible(w); },
          [&] {
            HWND sheet = ::GetActiveWindow();
            caption = UiDriver::Text(sheet);
            pluginOpen = ::IsWindow(plugin);
            ui.ClickButton(sheet, IDCANCEL);
          });
  Command(ID_CHANNEL_MANAGER);
  EXPECT_EQ(caption.rfind("Quorva Channel Manager", 0), 0u) << caption;
  EXPECT_FALSE(pluginOpen) << "closed before the sheet";
  EXPECT_EQ(BoxTexts(), Lines{});
  EXPECT_TRUE(Posted(IDC_START));
}

// QVXCHM is bound at the first use: a library that cannot be loaded gets the host's box.
TEST_F(MenuTest, ChannelManagerThatCannotBeLoadedGetsTheHostsBox) {
  krt::testing::WriteHostFile(home() + "/damaged/QVXCHM.so", "not a library");
  const char* path = std::getenv("KRT32_LIBRARY_PATH");
  setenv("KRT32_LIBRARY_PATH", (home() + "/damaged:" + (path ? path : "")).c_str(), 1);
  StartOn();
  Command(ID_CHANNEL_MANAGER);
  EXPECT_EQ(BoxTexts(), Lines{"Error! DLL could not be loaded!"});
  EXPECT_FALSE(Posted(IDC_START));
}

TEST_F(MenuTest, VersionsBoxTellsBothFamiliesOrNoBoard) {
  StartOn();
  Command(ID_VERSIONS);
  ASSERT_EQ(boxes.Count(), 1u);
  const krt::testing::Box box = boxes.Boxes()[0];
  EXPECT_EQ(box.caption, "KRT32 - Software Versions");
  EXPECT_TRUE(box.type & MB_ICONINFORMATION);
  const std::string rule = "\r\n" + std::string(57, '_') + "\r\n\r\n";
  const CKrt32App& a = App();
  const std::string qvx = std::string("QVX:\r\nDriver Version: ") + a.qvxDrvVersionText.GetString() +
                          "\r\nDriver Date: " + a.qvxDrvDateText.GetString() + "\r\nLibrary Version: " +
                          a.qvxLibVersionText.GetString() + "\r\nLibrary Date: " + a.qvxLibDateText.GetString() + "\r\n";
  const std::string orb = std::string("ORB:\r\nDriver Version: ") + a.orbDrvVersionText.GetString() +
                          "\r\nDriver Date: " + a.orbDrvDateText.GetString() + "\r\nLibrary Version: " +
                          a.orbLibVersionText.GetString() + "\r\nLibrary Date: " + a.orbLibDateText.GetString() + "\r\n";
  EXPECT_EQ(box.text, qvx + rule + orb);
  EXPECT_FALSE(a.qvxLibVersionText.IsEmpty());
  EXPECT_FALSE(a.orbLibVersionText.IsEmpty());
  HideOrbw32();
  Command(ID_VERSIONS);
  EXPECT_EQ(BoxTexts().back(), qvx + rule + "ORB:\r\nNo board installed.");
  HideQvxw32();
  Command(ID_VERSIONS);
  EXPECT_EQ(BoxTexts().back(), "QVX:\r\nNo board installed." + rule + "ORB:\r\nNo board installed.");
}

// The switch program is started from the installation's bin folder and waited for.
TEST_F(MenuTest, OrbSwitchWaitsForItsProgramOrTellsWhyItDidNotStart) {
  StartOn();
  const std::string base = home() + "/installation";
  const std::string program = base + "/bin/orb1536switch";
  krt::testing::WriteHostFile(program, "#!/bin/sh\necho ended > \"$KRT32_HOME/switch_ended\"\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  Frame().baseFolder = w32::HostToWindows(base).c_str();
  Command(ID_ORB_SWITCH);
  EXPECT_EQ(BoxTexts(), Lines{});
  EXPECT_EQ(krt::testing::ReadHostFile(home() + "/switch_ended"), "ended\n") << "it ended before the command did";

  Frame().baseFolder = w32::HostToWindows(home() + "/nothing").c_str();
  Command(ID_ORB_SWITCH);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "CreateProcess(...) failed. GetLastError() = 2");
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONSTOP);
}

// ORBW32 lets the boards go for two seconds while the wizard works; without ORBW32 the
// wizard runs at once.
TEST_F(MenuTest, WindowsCeWizardsRestartOrbw32WhenItIsThere) {
  StartOn();
  for (bool withOrb : {true, false}) {
    if (!withOrb) HideOrbw32();
    for (UINT command : {UINT(ID_UPDATE_WINCE), UINT(ID_CLEAN_BOOT)}) {
      SCOPED_TRACE(std::to_string(command) + (withOrb ? " with ORBW32" : " without ORBW32"));
      std::string caption = "none";
      CloseNextModal(&caption);
      const DWORD before = ::GetTickCount();
      Command(command);
      const DWORD took = ::GetTickCount() - before;
      EXPECT_NE(caption, "none") << "the wizard came up";
      if (withOrb) EXPECT_GE(took, 2000u);
      else EXPECT_LT(took, 2000u);
    }
  }
  EXPECT_EQ(BoxTexts(), Lines{});
  // ORBW32 is usable again after its restart.
  std::swap(hiddenOrb_, App().orbw32);
  BYTE info[64] = {};
  EXPECT_EQ(WORD(App().orb.orb_get_board_info(1, info)), 0);
}

// ORBW32 is initialised once, when KRT32 loads it: after rescans (a board-type change
// makes one) and a wizard's exit/init pair, the frame's one exit at the end leaves the
// library uninitialised, its connections closed.
TEST_F(MenuTest, RescansLeaveOneInitialisationForTheFramesExit) {
  HMODULE orb = LoadLibraryA("orbw32.dll");
  ASSERT_NE(orb, nullptr);
  auto orbExit = reinterpret_cast<DWORD(WINAPI*)()>(GetProcAddress(orb, "orb_exit_lib"));
  auto orbConnect = reinterpret_cast<DWORD(WINAPI*)(WORD, WORD, WORD, void*, DWORD*)>(GetProcAddress(orb, "orb_connect_cpu"));
  auto orbReacting = reinterpret_cast<DWORD(WINAPI*)(DWORD)>(GetProcAddress(orb, "orb_reacting"));
  ASSERT_TRUE(orbExit && orbConnect && orbReacting);
  // What earlier runs in this process left initialised is let go first.
  for (int i = 0; i < 1000; ++i) orbExit();
  StartOn();
  EXPECT_EQ(App().ScanBoards(), 0);
  EXPECT_EQ(App().ScanBoards(), 0);
  // The wizard's exit lets the boards go: the connection made before it is closed.
  DWORD pc = 0;
  ASSERT_EQ(WORD(orbConnect(1, 0, 0, nullptr, &pc)), 0);
  std::string caption;
  CloseNextModal(&caption);
  Command(ID_UPDATE_WINCE);
  EXPECT_EQ(WORD(orbReacting(pc)), WORD(bench::orb::kInvalidHandle)) << "the wizard's exit released the library";
  ASSERT_EQ(WORD(orbConnect(1, 0, 0, nullptr, &pc)), 0);
  EXPECT_EQ(WORD(orbReacting(pc)), 0);
  Close();
  EXPECT_EQ(WORD(orbReacting(pc)), WORD(bench::orb::kInvalidHandle)) << "the frame's exit ended the library";
}

TEST_F(MenuTest, ErrorCodeViewerIsNotListedWithThePluginWindows) {
  StartOn();
  Command(ID_TARBUS_ERROR_CODES);
  HWND viewer = ui.FindByCaption("Tarbus error codes");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(Frame().pluginWindows.GetSize(), 0);
  Frame().CloseAllPluginWindows();
  EXPECT_TRUE(::IsWindow(viewer));
  ::DestroyWindow(viewer);
}

// The help files' main pages open in the desktop's browser through the display's opener.
TEST_F(MenuTest, HelpCommandsOpenTheMainPagesOfTheirHelpFiles) {
  StartOn();
  krt::testing::UrlOpener opener;
  Command(ID_HELP_KRT32);
  Command(ID_HELP_CHANNEL_MANAGER);
  const std::string help = w32::WindowsToHost(std::string(Frame().baseFolder) + "\\help");
  EXPECT_EQ(opener.Urls(), (Lines{"file://" + help + "/krt32.htm", "file://" + help + "/chm.htm"}));
  EXPECT_EQ(BoxTexts(), Lines{});
}

TEST_F(MenuTest, UserLevelsTellTheirBoxTitleAndOrbSwitchItem) {
  StartOn();
  const struct {
    char key;
    WORD level;
    const char* box;
    const char* title;
  } cases[] = {
      {'S', 1, "The SUPERVISOR MODE ist activated!", "KRT32 - Supervisor mode (3.Q.005)"},
      {'D', 2, "The SUPER-SUPERVISOR MODE is activated!", "KRT32 - SuperSupervisor mode (3.Q.005)"},
      {'U', 0, "The USER MODE is activated!", "KRT32 (3.Q.005)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    PressAtFrame(c.key, UiDriver::kControl | UiDriver::kShift | UiDriver::kAlt);
    EXPECT_EQ(GetUserMode(), c.level);
    EXPECT_EQ(BoxTexts().back(), c.box);
    EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, 0u);
    EXPECT_EQ(Title(), c.title);
    EXPECT_EQ(OrbSwitchItem(), c.level != 0);
  }
  EXPECT_EQ(boxes.Count(), 3u);
}

// ---------------------------------------------------------------- board type

class BoardTypeTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    StartOn();
    SetUserMode(1);
  }
  static std::string Key(int board) { return "SYSTEM\\CurrentControlSet\\Services\\QVXDRV\\QVX" + std::to_string(board); }
  static DWORD CardType(int board) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Key(board).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFFu;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG read = RegQueryValueExA(key, "CardType", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? value : 0xFFFFFFFEu;
  }
  static uint32_t Set4Type(uint16_t board) {
    return B().View(board, [](const bench::Board* bd) {
      const auto& s = bd->qvx.set4;
      return uint32_t(s[16]) | uint32_t(s[17]) << 8 | uint32_t(s[18]) << 16 | uint32_t(s[19]) << 24;
    });
  }
  // Answers the board-type dialog with `typed` and OK, or cancels it (empty); false when
  // it did not come up.
  bool ChangeType(const std::string& typed) {
    bool shown = false;
    ui.WhenShown("Change Board Type", [&](HWND dialog) {
      shown = true;
      if (typed.empty()) {
        ui.ClickButton(dialog, IDCANCEL);
        return;
      }
      ui.TypeInto(::GetDlgItem(dialog, IDC_BOARD_TYPE), typed);
      UiDriver::RunUntilIdle();
      ui.ClickButton(dialog, IDOK);
    });
    Command(ID_CHANGE_BOARD_TYPE);
    return shown;
  }
};

TEST_F(BoardTypeTest, TheDriverKeepsTheTypeAndTheRescanStartsTheBoardAsIt) {
  EXPECT_EQ(CardType(0), 8u) << "the driver's key as installed";
  EXPECT_EQ(CardType(1), 0xFFFFFFFFu) << "no key for a Tarbus carrier";
  ASSERT_TRUE(ChangeType("7"));
  EXPECT_EQ(BoxTexts(), Lines{});
  EXPECT_EQ(CardType(0), 7u);
  EXPECT_EQ(Set4Type(0), 7u);
  EXPECT_EQ(App().boards[0].boardType, 7);
  EXPECT_EQ(Frame().currentBoard, 0);
  EXPECT_EQ(Frame().currentBoardType, 7);
  const Lines tree = TreeLines();
  ASSERT_GT(tree.size(), 1u);
  EXPECT_EQ(tree[0].rfind("QVX-7", 0), 0u) << tree[0];
  EXPECT_NE(tree[1].find("code=0x7"), std::string::npos) << tree[1];
}

TEST_F(BoardTypeTest, NothingIsWrittenAtLevel0OnWindows98OnCancelOrWithoutTheKey) {
  // Neither at level 0 nor on Windows 98 does the dialog come up (it would wait here).
  SetUserMode(0);
  Command(ID_CHANGE_BOARD_TYPE);
  EXPECT_EQ(boxes.Count(), 0u);
  SetUserMode(1);
  Frame().windowsVersion = [](DWORD* platform, DWORD* minor) { *platform = 1, *minor = 10; };
  Command(ID_CHANGE_BOARD_TYPE);
  EXPECT_EQ(BoxTexts(), Lines{"Not supported at this PC operation system platform!"});
  Frame().windowsVersion = nullptr;
  EXPECT_TRUE(ChangeType(""));
  Frame().currentBoard = 1;  // no driver key for a Tarbus carrier
  EXPECT_TRUE(ChangeType("7"));
  EXPECT_EQ(CardType(0), 8u);
  EXPECT_EQ(Set4Type(0), 0u);
  EXPECT_EQ(boxes.Count(), 1u);
  // A non-number gets the data exchange's message and the dialog stays.
  Frame().currentBoard = 0;
  ui.WhenShown("Change Board Type", [&](HWND dialog) {
    ui.TypeInto(::GetDlgItem(dialog, IDC_BOARD_TYPE), "x7");
    UiDriver::RunUntilIdle();
    ui.ClickButton(dialog, IDOK);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(BoxTexts().back(), "Please enter an integer.");
    EXPECT_TRUE(::IsWindow(dialog));
    ui.ClickButton(dialog, IDCANCEL);
  });
  Command(ID_CHANGE_BOARD_TYPE);
  EXPECT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(CardType(0), 8u);
}

// A parameter set that could not be read is never written back.
TEST_F(BoardTypeTest, AFailedReadOfTheParameterSetShowsTheDriversErrorAndWritesNothingBack) {
  bench::Fault fault;
  fault.call = "qv8_parameter_control";
  fault.code = 0x0817;  // class 8, code 23
  B().Inject(fault);
  ASSERT_TRUE(ChangeType("6"));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Card number is invalid or card is not installed");
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONSTOP);
  EXPECT_EQ(Set4Type(0), 0u);
  EXPECT_EQ(CardType(0), 6u) << "the key is written before";
  EXPECT_EQ(App().boards[0].boardType, 8) << "the driver still reports its type";
}

}  // namespace
