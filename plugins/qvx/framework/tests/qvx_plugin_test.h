// What the tests of the older family's module plug-ins share: KRT32 started in the test's
// process on a bench built for it, board 0 started, and the plug-in's windows worked with the
// UI driver; the boxes are counted from a mark, so a test sees those its own step showed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "testing/ui_driver.h"

class QvxPluginTest : public ShellTest {
 protected:
  using UiDriver = krt::testing::UiDriver;

  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }
  // Each case of a table on a fresh home, bench and KRT32.
  void NextCase() {
    TearDown();
    SetUp();
  }

  // KRT32 on the bench with board 0 started, as selecting it in the board list does.
  void StartBoard0(const std::string& json) {
    UseBench(json);
    ASSERT_TRUE(Start());
    CMainFrame& f = Frame();
    f.currentBoard = 0;
    f.currentBoardType = App().boards[0].boardType;
    f.StartCurrentBoard(3);
    UiDriver::RunUntilIdle();
    MarkBoxes();
  }

  // A double-click on a slot's node of KRT32's tree ("Slot 2: V-09 (Rev. A)"); the
  // visible window with `caption` it opened, or null.
  HWND DoubleClickSlot(const std::string& node, const std::string& caption) {
    EXPECT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, node)) << node;
    UiDriver::RunUntilIdle();
    return Window(caption);
  }

  // A button of a slot's main dialog pressed; the visible window with `caption` it opened,
  // or null.
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    Click(main, button);
    return Window(caption);
  }

  // The windows KRT32's plug-in host lists, and the one among them not in `before`, or null.
  std::vector<HWND> PluginWindows() {
    std::vector<HWND> windows;
    CMainFrame& f = Frame();
    for (INT_PTR i = 0; i < f.pluginWindows.GetSize(); ++i) windows.push_back(f.pluginWindows[i]);
    return windows;
  }
  HWND NewPluginWindow(const std::vector<HWND>& before) {
    for (HWND w : PluginWindows())
      if (std::find(before.begin(), before.end(), w) == before.end()) return w;
    return nullptr;
  }

  // The boxes shown since the mark, which then moves past them.
  void MarkBoxes() { boxMark_ = boxes.Count(); }
  std::vector<krt::testing::Box> NewBoxes() {
    std::vector<krt::testing::Box> all = boxes.Boxes();
    std::vector<krt::testing::Box> fresh(all.begin() + std::min(all.size(), boxMark_), all.end());
    boxMark_ = all.size();
    return fresh;
  }
  std::vector<std::string> NewBoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : NewBoxes()) texts.push_back(b.text);
    return texts;
  }

  // A mouse click on a dialog's control, and what follows from it.
  void Click(HWND dialog, int id) {
    HWND control = UiDriver::Control(dialog, id);
    ASSERT_NE(control, nullptr) << id;
    UiDriver::Foreground(::GetAncestor(dialog, GA_ROOT));
    ui.Click(control);
    UiDriver::RunUntilIdle();
  }
  void Choose(HWND dialog, int id, const std::string& item) {
    UiDriver::Foreground(::GetAncestor(dialog, GA_ROOT));
    ASSERT_TRUE(ui.ChooseInCombo(UiDriver::Control(dialog, id), item)) << id << " " << item;
    UiDriver::RunUntilIdle();
  }
  // The visible top-level window with this caption, or null.
  static HWND Window(const std::string& caption) {
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT))
      if (::IsWindow(w) && ::IsWindowVisible(w) && UiDriver::Text(w) == caption) return w;
    return nullptr;
  }
  static std::string Item(HWND dialog, int id) { return UiDriver::Text(UiDriver::Control(dialog, id)); }
  static bool Enabled(HWND dialog, int id) { return UiDriver::Enabled(UiDriver::Control(dialog, id)); }
  static std::vector<std::string> Items(HWND dialog, int id) { return UiDriver::Items(UiDriver::Control(dialog, id)); }
  // The selected item's text of a combo box, "" when none is selected.
  static std::string Selected(HWND dialog, int id) {
    HWND box = UiDriver::Control(dialog, id);
    const int at = UiDriver::CurrentItem(box);
    return at < 0 ? "" : UiDriver::Items(box).at(size_t(at));
  }

  // ---- value fields, sliders, the transfer and the module the bench holds
  static int Position(HWND dialog, int id) { return UiDriver::Position(UiDriver::Control(dialog, id)); }
  // Types into a field; leaving it is the next step's.
  void Enter(HWND dialog, int id, const std::string& text) {
    UiDriver::Foreground(dialog);
    ui.TypeInto(UiDriver::Control(dialog, id), text);
    UiDriver::RunUntilIdle();
  }
  // A key pressed in a control, which gets the focus first.
  void PressIn(HWND dialog, int id, UINT key) {
    UiDriver::Foreground(dialog);
    ::SetFocus(UiDriver::Control(dialog, id));
    ui.Press(key);
    UiDriver::RunUntilIdle();
  }
  // OK in a configuration dialog, its question answered Yes.
  void Accept(HWND config) {
    boxes.Answer(IDYES);
    Click(config, IDOK);
  }
  bench::Module ModuleAt(int board, int slot) {
    return B().View(uint16_t(board), [&](const bench::Board* b) { return *b->ModuleAt(uint16_t(slot), 0); });
  }
  std::vector<WORD> EepromWords(int board, int slot) {
    const bench::Module m = ModuleAt(board, slot);
    std::vector<WORD> words;
    for (uint32_t w = 0; w < 32; ++w) words.push_back(m.eeprom.Word(w));
    return words;
  }

  // ---- a calibration wizard, run modally from the configuration dialog by its button
  // `steps` acts on the running sheet (first shown as `firstStep`); a sheet still open
  // afterwards is cancelled.
  void RunWizard(HWND config, int button, const std::string& firstStep, const std::function<void(HWND sheet)>& steps) {
    bool ran = false;
    ui.WhenShown(firstStep, [&](HWND sheet) {
      steps(sheet);
      if (::IsWindow(sheet) && ::IsWindowVisible(sheet)) Click(sheet, IDCANCEL);
      ran = true;
    });
    Click(config, button);
    EXPECT_TRUE(ran);
  }
  static HWND Page(HWND sheet) { return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  void Next(HWND sheet) { Click(sheet, ID_WIZNEXT); }
  // A value typed on the current page, then Next.
  void Value(HWND sheet, int field, const std::string& typed) {
    ui.TypeInto(UiDriver::Control(Page(sheet), field), typed);
    UiDriver::RunUntilIdle();
    Next(sheet);
  }
  void Back(HWND sheet) { Click(sheet, ID_WIZBACK); }
  // A wizard button that is there to press.
  static bool On(HWND sheet, int id) {
    return UiDriver::Visible(::GetDlgItem(sheet, id)) && UiDriver::Enabled(::GetDlgItem(sheet, id));
  }

  // How many channels of the driver at `task` of board 0 stand open (its parameter word 1).
  WORD OpenChannelCount(int task) {
    return B().View(0, [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() || it->second.params.size() < 4 ? 0 : bench::Get16(it->second.params.data(), 2);
    });
  }

  UiDriver ui;

 private:
  size_t boxMark_ = 0;
};
