// What the tests of a module plug-in with one slot under test share, on top of
// QvxPluginTest: KRT32 on the installation's default bench with board 1 chosen, the slot's
// windows opened through KRT32's tree and the main dialog's buttons, the bench's module in
// that slot, and the checks every plug-in on the framework passes through its entry: the
// main dialog's texts, the installation of its driver, the open-channels box and the
// refused Reset MDD.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

class QvxSlotTest : public QvxPluginTest {
 protected:
  // kind: the module's name in KRT32's tree ("V-34"), its node "Slot 8: V-34 (Rev. A)".
  QvxSlotTest(int slot, std::string kind) : slot_(slot), node_("Slot " + std::to_string(slot) + ": " + kind) {}

  void SetUp() override {
    QvxPluginTest::SetUp();
    board_ = 0;
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }

  // KRT32 on the installation's default bench, with board 1 (its QVX-8) chosen in the list.
  void StartDefaultBoard1() {
    ASSERT_TRUE(Start());
    CMainFrame& f = Frame();
    HWND list = ::GetDlgItem(f.m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
    std::vector<std::string> boards = krt::testing::UiDriver::Items(list);
    auto board1 = std::find_if(boards.begin(), boards.end(), [](const std::string& s) { return s.rfind("Board 1:", 0) == 0; });
    ASSERT_NE(board1, boards.end());
    ::SendMessageA(list, CB_SETCURSEL, WPARAM(board1 - boards.begin()), 0);
    f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
    ASSERT_EQ(f.currentBoard, 1);
    board_ = 1;
    krt::testing::UiDriver::RunUntilIdle();
    MarkBoxes();
  }

  // A double-click on the slot's node in the tree; the window the host then lists, or null.
  HWND OpenSlot() {
    CMainFrame& f = Frame();
    const std::vector<HWND> before = PluginWindows();
    std::string text;
    for (const auto& item : krt::testing::UiDriver::TreeItems(f.m_wndTree.m_hWnd))
      if (item.text.rfind(node_, 0) == 0) text = item.text;
    EXPECT_TRUE(ui.DoubleClickTreeItem(f.m_wndTree.m_hWnd, text)) << node_;
    krt::testing::UiDriver::RunUntilIdle();
    return NewPluginWindow(before);
  }
  HWND OpenMain() {
    HWND main = OpenSlot();
    EXPECT_NE(main, nullptr);
    return main;
  }
  // A child dialog opened by a button of the main dialog; null (and a failure) when none.
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    if (!main) return nullptr;
    Click(main, button);
    HWND child = Window(caption);
    EXPECT_NE(child, nullptr) << caption;
    return child;
  }
  static bool Checked(HWND dialog, int id) {
    return krt::testing::UiDriver::CheckState(::GetDlgItem(dialog, id)) == BST_CHECKED;
  }

  // The bench's module in the slot and the driver's task.
  std::vector<WORD> ModuleWords() {
    return B().View(board_, [&](const bench::Board* b) {
      std::vector<WORD> words;
      for (uint32_t w = 0; w < 32; ++w) words.push_back(b->ModuleAt(uint16_t(slot_), 0)->eeprom.Word(w));
      return words;
    });
  }
  bench::Module Module() {
    return B().View(board_, [&](const bench::Board* b) { return *b->ModuleAt(uint16_t(slot_), 0); });
  }
  WORD Program() {
    return B().View(board_, [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(slot_));
      return it == b->qvx.tasks.end() ? 0 : it->second.program;
    });
  }
  // A control register's value, -1 when it was never written.
  int64_t Control(uint16_t index) {
    const bench::Module m = Module();
    return m.controls.count(index) ? int64_t(m.controls.at(index)) : -1;
  }
  void ChangeModule(const std::function<void(bench::Module&)>& change) {
    B().Change(board_, [&](bench::Board& b) {
      change(*b.ModuleAt(uint16_t(slot_), 0));
      return bench::Code(0);
    });
  }
  void ApplyInputs(uint64_t levels) {
    ChangeModule([&](bench::Module& m) { m.digitalIn = levels; });
  }

  // ---- the checks through the entry

 public:
  // What a plug-in shows and answers at its entry.
  struct EntryTexts {
    std::string assistant, model, description;
    std::string errorCaption, appTitle;
    std::string notInstalled, anotherProgram;
    WORD program;
    std::string driverFile;  // "QV8D2200.LIB"
  };
  struct MainIds {
    int model, description, picture, config, inOut, resetMdd, exit;
  };

 protected:
  // The main dialog's caption, model name in 20-point Arial, description and picture.
  void ExpectMainDialog(HWND main, const EntryTexts& t, const MainIds& ids) {
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(krt::testing::UiDriver::Text(main), t.assistant);
    EXPECT_EQ(Item(main, ids.model), t.model);
    EXPECT_EQ(Item(main, ids.description), t.description);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(::GetDlgItem(main, ids.model), WM_GETFONT, 0, 0));
    LOGFONTA face{};
    ASSERT_NE(font, nullptr);
    ASSERT_NE(::GetObjectA(font, sizeof face, &face), 0);
    EXPECT_STREQ(face.lfFaceName, "Arial");
    EXPECT_NE(::SendMessageA(::GetDlgItem(main, ids.picture), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  }

  // The help command shows the plug-in's installed topic.
  void ExpectHelpTopic(HWND main, const std::string& topic) {
    ASSERT_NE(main, nullptr);
    testing::internal::CaptureStderr();
    ::SendMessageA(main, WM_COMMAND, ID_HELP, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/help/" + topic), std::string::npos) << said;
    EXPECT_EQ(said.find("not found"), std::string::npos) << said;
  }

  // The driver's installation on a free task, on one that runs it already, on one that runs
  // another program and from a folder without the program file; bench(tasks) is the test's
  // bench with those tasks on the board. `other` is the other program.
  void ExpectInstallation(const std::function<std::string(const std::string& tasks)>& bench, const EntryTexts& t,
                          const MainIds& ids, WORD other) {
    const std::string slot = std::to_string(slot_);
    struct Case {
      const char* name;
      std::string tasks;
      bool withFile;
      WORD programAfter;
      std::string box;  // empty: the main dialog opens
    };
    const Case cases[] = {
        {"free task", "", true, t.program, ""},
        {"task holds the program", R"({"task": )" + slot + R"(, "program": )" + std::to_string(t.program) + "}", true,
         t.program, ""},
        {"task holds another program", R"({"task": )" + slot + R"(, "program": )" + std::to_string(other) + "}", true,
         other, t.anotherProgram},
        {"no program file", "", false, 0, t.notInstalled},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      StartBoard0(bench(c.tasks));
      const std::string host = home() + "/drivers";
      krt::testing::WriteHostFile(host + (c.withFile ? "/" + t.driverFile : "/readme.txt"), std::string(400, 'v'));
      Frame().driverFolder = w32::HostToWindows(host).c_str();
      HWND main = OpenSlot();
      EXPECT_EQ(Program(), c.programAfter);
      std::vector<krt::testing::Box> shown = NewBoxes();
      if (c.box.empty()) {
        EXPECT_TRUE(shown.empty());
        ExpectMainDialog(main, t, ids);
      } else {
        EXPECT_EQ(main, nullptr);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.box);
        EXPECT_EQ(shown[0].caption, t.errorCaption);
        EXPECT_EQ(shown[0].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONSTOP | MB_TASKMODAL));
      }
      NextCase();
    }
  }

  // Channels of the slot open elsewhere: the box and both buttons disabled until a Reset MDD
  // closes them. Then with either child open the other does not open and Reset MDD is
  // refused; closing a child leaves no channel open. `ioChannels`: what the input/output
  // dialog holds open.
  void ExpectOpenChannelsAndRefusedReset(const EntryTexts& t, const MainIds& ids, const std::string& configCaption,
                                         const std::string& ioCaption, WORD ioChannels) {
    HWND main = OpenMain();
    ASSERT_NE(main, nullptr);
    Click(main, ids.exit);
    EXPECT_FALSE(::IsWindow(main));
    static const w32::LazyProc<decltype(::mdd8_open_channel)> open("qvxw32.dll", "mdd8_open_channel");
    const WORD set[6] = {0x101, 0, 0, 0, 1, 0};
    ASSERT_NE(open(WORD(slot_), sizeof set, set), 0u);
    main = OpenMain();
    ASSERT_NE(main, nullptr);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "There are opened MDD channels!\r\nPlease close all opened channels.");
    EXPECT_EQ(shown[0].caption, t.appTitle);
    EXPECT_EQ(shown[0].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONEXCLAMATION | MB_TASKMODAL));
    EXPECT_FALSE(Enabled(main, ids.config));
    EXPECT_FALSE(Enabled(main, ids.inOut));
    Click(main, ids.resetMdd);
    EXPECT_EQ(OpenChannelCount(slot_), 0);
    EXPECT_TRUE(Enabled(main, ids.config));
    EXPECT_TRUE(Enabled(main, ids.inOut));

    for (bool io : {false, true}) {
      SCOPED_TRACE(io ? ioCaption : configCaption);
      HWND child = OpenChild(main, io ? ids.inOut : ids.config, io ? ioCaption : configCaption);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(::GetWindow(child, GW_OWNER), main);
      const WORD channels = OpenChannelCount(slot_);
      EXPECT_EQ(channels, io ? ioChannels : 0);
      Click(main, io ? ids.config : ids.inOut);
      EXPECT_EQ(Window(io ? configCaption : ioCaption), nullptr);
      Click(main, ids.resetMdd);
      EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Please close windows before Reset MDD."});
      EXPECT_EQ(OpenChannelCount(slot_), channels);
      ::SendMessageA(child, WM_CLOSE, 0, 0);
      krt::testing::UiDriver::RunUntilIdle();
      EXPECT_FALSE(::IsWindow(child));
      EXPECT_EQ(OpenChannelCount(slot_), 0);
    }
  }

  int slot_;
  std::string node_;
  uint16_t board_ = 0;
};
