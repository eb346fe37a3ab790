// What the tests of a module plug-in with one slot under test share, on top of
// QvxModuleTest: KRT32 on the installation's default bench with board 1 chosen, the slot's
// windows and the bench's module in that slot, and the checks every plug-in on the
// framework passes through its entry: the main dialog's texts, the installation of its
// driver, the open-channels box and the refused Reset MDD.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_module_test.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

class QvxSlotTest : public QvxModuleTest {
 protected:
  // kind: the module's name in KRT32's tree ("V-34"), its node "Slot 8: V-34 (Rev. A)".
  QvxSlotTest(int slot, std::string kind) : slot_(slot), kind_(std::move(kind)) {}

  void SetUp() override {
    QvxModuleTest::SetUp();
    board_ = 0;
  }

  // KRT32 on the installation's default bench, with board 1 (its QVX-8) chosen in the list.
  void StartDefaultBoard1() {
    ASSERT_TRUE(Start());
    SelectDefaultBoard1();
    board_ = 1;
  }

  // A double-click on the slot's node in the tree; the window the host then lists, or null.
  using QvxModuleTest::OpenSlot;
  HWND OpenSlot() { return OpenSlot(slot_, kind_); }
  HWND OpenMain() {
    HWND main = OpenSlot();
    EXPECT_NE(main, nullptr);
    return main;
  }

  // The bench's module in the slot and the driver's task.
  std::vector<WORD> ModuleWords() { return QvxModuleTest::ModuleWords(slot_, board_); }
  bench::Module Module() { return QvxModuleTest::Module(slot_, board_); }
  WORD Program() { return QvxModuleTest::Program(slot_, board_); }
  // A control register's value, -1 when it was never written.
  int64_t Control(uint16_t index) { return QvxModuleTest::Control(slot_, index, board_); }
  void ChangeModule(const std::function<void(bench::Module&)>& change) {
    QvxModuleTest::ChangeModule(slot_, change, board_);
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
  void ExpectMainDialog(HWND main, const EntryTexts& t, const MainIds& ids) {
    QvxModuleTest::ExpectMainDialog(main, t.assistant, ids.model, t.model, ids.description, t.description, ids.picture);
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
  std::string kind_;  // the module's name in KRT32's tree ("V-34")
  int board_ = 0;
};
