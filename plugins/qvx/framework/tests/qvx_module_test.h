// What the tests of the module plug-ins with a module object share beyond QvxPluginTest:
// a slot opened through KRT32's tree by its module's name, the slot's child dialogs opened
// by the main dialog's buttons, and the bench's view of the slot's module, EEPROM, driver
// copy and task.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "win32/path.h"

class QvxModuleTest : public QvxPluginTest {
 protected:
  void SetUp() override {
    QvxPluginTest::SetUp();
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }

  // A double-click on the node of `slot` whose text begins with "Slot <slot>: <model>";
  // the window KRT32's host then lists, or null.
  HWND OpenSlot(int slot, const std::string& model) {
    CMainFrame& f = Frame();
    const std::vector<HWND> before = PluginWindows();
    const std::string prefix = "Slot " + std::to_string(slot) + ": " + model;
    std::string text;
    for (const auto& item : UiDriver::TreeItems(f.m_wndTree.m_hWnd))
      if (item.text.rfind(prefix, 0) == 0) text = item.text;
    EXPECT_TRUE(ui.DoubleClickTreeItem(f.m_wndTree.m_hWnd, text)) << prefix;
    UiDriver::RunUntilIdle();
    return NewPluginWindow(before);
  }
  // A child dialog of `main` opened by its button, or null.
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    if (!main) return nullptr;
    Click(main, button);
    HWND child = Window(caption);
    EXPECT_NE(child, nullptr) << caption;
    return child;
  }
  // Board 1 of the installation's default bench made KRT32's current board.
  void SelectDefaultBoard1() {
    CMainFrame& f = Frame();
    HWND list = ::GetDlgItem(f.m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
    const std::vector<std::string> boards = UiDriver::Items(list);
    for (size_t i = 0; i < boards.size(); ++i)
      if (boards[i].rfind("Board 1:", 0) == 0) ::SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
    f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
    ASSERT_EQ(f.currentBoard, 1);
    UiDriver::RunUntilIdle();
    MarkBoxes();
  }

  // The one box shown since the mark, checked for its text, caption and icon (a box with
  // nothing in it when another number was shown).
  krt::testing::Box ExpectOneBox(const std::string& text, const std::string& caption, UINT icon) {
    std::vector<krt::testing::Box> shown = NewBoxes();
    EXPECT_EQ(shown.size(), 1u);
    if (shown.size() != 1) return {};
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(shown[0].caption, caption);
    EXPECT_EQ(shown[0].type & MB_ICONMASK, icon);
    return shown[0];
  }
  // An EEPROM value file as KRT1 writes it: section `key`, the 32 words.
  static std::string ValueFile(const std::string& key, const std::vector<WORD>& words) {
    std::string text = "; KRT1 EEPROM values\r\n" + key + "\r\nCount=32\r\n";
    for (size_t i = 0; i < 32; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "W%02zu=%04X\r\n", i, unsigned(i < words.size() ? words[i] : 0));
      text += line;
    }
    return text;
  }

  static bool Checked(HWND dialog, int id) { return UiDriver::CheckState(::GetDlgItem(dialog, id)) == BST_CHECKED; }

  // The main dialog's caption, model name in 20-point Arial, description and picture.
  void ExpectMainDialog(HWND main, const std::string& assistant, int modelId, const std::string& model,
                        int descriptionId, const std::string& description, int pictureId) {
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(UiDriver::Text(main), assistant);
    EXPECT_EQ(Item(main, modelId), model);
    EXPECT_EQ(Item(main, descriptionId), description);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(::GetDlgItem(main, modelId), WM_GETFONT, 0, 0));
    LOGFONTA face{};
    ASSERT_NE(font, nullptr);
    ASSERT_NE(::GetObjectA(font, sizeof face, &face), 0);
    EXPECT_STREQ(face.lfFaceName, "Arial");
    EXPECT_NE(::SendMessageA(::GetDlgItem(main, pictureId), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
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

  // ---- the bench's board `board`
  WORD Program(int task, int board = 0) {
    return B().View(uint16_t(board), [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() ? 0 : it->second.program;
    });
  }
  std::vector<WORD> ModuleWords(int slot, int board = 0) {
    return B().View(uint16_t(board), [&](const bench::Board* b) {
      std::vector<WORD> words;
      for (uint32_t w = 0; w < 32; ++w) words.push_back(b->ModuleAt(uint16_t(slot), 0)->eeprom.Word(w));
      return words;
    });
  }
  // The driver's EEPROM copy of the slot (empty before the board's start loaded it).
  std::vector<WORD> CopyWords(int slot) {
    return B().View(0, [&](const bench::Board* b) {
      auto it = b->qvx.copy.find(uint16_t(slot));
      return it == b->qvx.copy.end() ? std::vector<WORD>() : std::vector<WORD>(it->second.begin(), it->second.end());
    });
  }
  bench::Module Module(int slot, int board = 0) {
    return B().View(uint16_t(board), [&](const bench::Board* b) { return *b->ModuleAt(uint16_t(slot), 0); });
  }
  void ChangeModule(int slot, const std::function<void(bench::Module&)>& change, int board = 0) {
    B().Change(uint16_t(board), [&](bench::Board& b) {
      change(*b.ModuleAt(uint16_t(slot), 0));
      return bench::Code(0);
    });
  }
  // A control register's value, -1 when it was never written.
  int64_t Control(int slot, uint16_t index, int board = 0) {
    bench::Module m = Module(slot, board);
    return m.controls.count(index) ? int64_t(m.controls.at(index)) : -1;
  }
  // A folder for the driver files holding `file` (or not), as a Windows path.
  std::string DriverFolder(const std::string& file, bool withFile) {
    const std::string host = home() + "/drivers";
    if (withFile) krt::testing::WriteHostFile(host + "/" + file, std::string(400, 'v'));
    else krt::testing::WriteHostFile(host + "/readme.txt", "no drivers here");
    return w32::HostToWindows(host);
  }
};
