// What the tests of the digital module plug-ins share: KRT32 started in the test's process
// on a bench built for it (or the installation's default bench), the plug-in's sheet opened
// through the host, the program's loop pumped while virtual time passes, pages made current,
// the boxes shown, faults injected and the module's state on the bench read.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "testing/ui_driver.h"
#include "user/dialog_menus.h"

class ModulePluginTest : public ShellTest {
 protected:
  using UiDriver = krt::testing::UiDriver;

  explicit ModulePluginTest(std::string library) : library_(std::move(library)) {}

  void SetUp() override {
    ShellTest::SetUp();
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }
  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }
  // KRT32 on this bench (null: the installation's default bench).
  void StartKrt32(const char* bench, const char* commandLine = "") {
    if (bench) UseBench(bench);
    ASSERT_TRUE(Start(commandLine));
    Pump();
  }
  // The plug-in's sheet for the module at (board, slot, layer), as the host opens it.
  HWND Open(WORD slot, WORD layer = 0, WORD board = 0, DWORD boardType = 240) {
    HWND sheet = Frame().OpenModulePlugin(library_.c_str(), library_.c_str(), board, slot, layer, boardType);
    Frame().TrackPluginWindow(sheet);
    Pump();
    return sheet;
  }
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
    UiDriver::RunUntilIdle();
  }
  // Lets virtual time pass with the program's loop running, tick by tick.
  void Run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock.Advance(10);
      Pump();
    }
  }
  // The sheet's page at this tab, made current.
  HWND Page(HWND sheet, int tab) {
    ::SendMessageA(sheet, PSM_SETCURSEL, WPARAM(tab), 0);
    Pump();
    return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static HWND Item(HWND page, int id) { return ::GetDlgItem(page, id); }
  static std::string Text(HWND page, int id) { return UiDriver::Text(Item(page, id)); }
  static bool Checked(HWND page, int id) { return UiDriver::CheckState(Item(page, id)) == BST_CHECKED; }
  void Click(HWND page, int id) {
    ui.ClickButton(page, id);
    Pump();
  }
  // The item texts of the popup menu that `act` brings up (none when no menu comes),
  // clicking the item `text` when it has one, else Escape. Nothing is left waiting to catch
  // a later menu.
  std::vector<std::string> Menu(const std::function<void()>& act, const std::string& text = "") {
    auto items = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<bool>(false);
    ui.When([done] { return *done || user::ActivePopupMenu() != nullptr; }, [this, done, items, text] {
      HMENU menu = user::ActivePopupMenu();
      if (*done || !menu) return;
      int chosen = -1;
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char buffer[100] = {};
        GetMenuStringA(menu, UINT(i), buffer, sizeof buffer, MF_BYPOSITION);
        items->push_back(buffer);
        if (text == buffer) chosen = i;
      }
      if (chosen < 0) {
        ui.Press(VK_ESCAPE);
        return;
      }
      RECT r;
      ASSERT_TRUE(GetMenuItemRect(nullptr, menu, UINT(chosen), &r));
      HWND window = user::ActivePopupMenuWindow();
      POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ScreenToClient(window, &centre);
      ui.Click(window, centre);
    });
    act();
    Pump();
    *done = true;
    return *items;
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> out;
    auto all = boxes.Boxes();
    for (size_t i = mark_; i < all.size(); ++i) out.push_back(all[i].text);
    mark_ = all.size();
    return out;
  }
  // The next `count` calls of `call` on the module at `slot` of board 0 fail (-1: all).
  static void Inject(const char* call, int count, WORD slot) {
    bench::Fault f;
    f.call = call;
    f.code = 0x0A11;
    f.count = count;
    f.slot = slot;
    bench::Bench::Current()->Inject(f);
  }
  // f's answer for the module's state on the bench.
  template <class F>
  static auto Module(WORD slot, F f, WORD layer = 0, WORD board = 0) {
    return bench::Bench::Current()->View(board, [&](const bench::Board* b) { return f(*b->ModuleAt(slot, layer)); });
  }
  static uint16_t U16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

  UiDriver ui;
  size_t mark_ = 0;

 private:
  std::string library_;
};
