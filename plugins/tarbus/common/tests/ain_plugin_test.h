// What the tests of the analog-input plug-ins share: KRT32 started in the test's process on a
// bench built for it, the plug-in's sheet opened through the host for a module of board 0
// (an ORB-238), the program's loop pumped, and the AIN page's list read.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"
#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "testing/ui_driver.h"

class AinPluginTest : public ShellTest {
 protected:
  using UiDriver = krt::testing::UiDriver;
  static constexpr int kAinTab = 3;
  static constexpr int kList = 8000, kSingle = 8001, kContinuous = 8003, kCombo = 8005;

  explicit AinPluginTest(std::string library) : library_(std::move(library)) {}

  void SetUp() override {
    ShellTest::SetUp();
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }
  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }
  // KRT32 on this bench (the installation's default bench when empty).
  void StartKrt32(const std::string& bench) {
    if (!bench.empty()) UseBench(bench);
    ASSERT_TRUE(Start());
    Pump();
  }
  // The plug-in's sheet for the module at (slot, layer) of board 0, as the host opens it.
  HWND Open(int slot, int layer = 0) {
    HWND sheet = Frame().OpenModulePlugin(library_.c_str(), library_.c_str(), 0, WORD(slot), WORD(layer), 238);
    Frame().TrackPluginWindow(sheet);
    Pump();
    return sheet;
  }
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
    UiDriver::RunUntilIdle();
  }
  // Runs the program's loop until `done` holds (a worker posts from its own thread).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      if (done()) return true;
    }
    return false;
  }
  // Lets virtual time pass with the program's loop running.
  void Run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock.Advance(10);
      Pump();
    }
  }
  // The sheet's AIN page, made current.
  HWND Ain(HWND sheet) {
    ::SendMessageA(sheet, PSM_SETCURSEL, kAinTab, 0);
    Pump();
    return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static HWND Item(HWND page, int id) { return ::GetDlgItem(page, id); }
  static std::vector<std::string> Columns(HWND list) {
    std::vector<std::string> out;
    for (int c = 0;; ++c) {
      char text[80] = {};
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT;
      col.pszText = text;
      col.cchTextMax = sizeof text;
      if (!::SendMessageA(list, LVM_GETCOLUMNA, WPARAM(c), LPARAM(&col))) break;
      out.push_back(text);
    }
    return out;
  }
  // The AIN list's rows, each its cells' texts.
  static std::vector<std::vector<std::string>> Rows(HWND page) {
    std::vector<std::vector<std::string>> out;
    for (auto& item : UiDriver::ListItems(Item(page, kList))) out.push_back(item.texts);
    return out;
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> out;
    auto all = boxes.Boxes();
    for (size_t i = mark_; i < all.size(); ++i) out.push_back(all[i].text);
    mark_ = all.size();
    return out;
  }

  UiDriver ui;
  size_t mark_ = 0;

 private:
  std::string library_;
};
