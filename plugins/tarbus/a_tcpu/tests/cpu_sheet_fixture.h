// KRT32 in the test's process with a_tcpu from the build's bin folder: opening CPU modules
// as KRT32 opens a module node, the sheet's tabs and pages, and the CPU connections that
// ORBW32 holds open.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "mfc/propsheet.h"
#include "orb_calls.h"
#include "shell_fixture.h"
#include "testing/ui_driver.h"
#include "user/dialog_menus.h"

class CpuSheetTest : public ShellTest {
 protected:
  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    krt::testing::UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }
  static CWnd* MainFrame() { return AfxGetMainWnd(); }

  // KRT32 on the bench (the default bench for an empty text).
  void StartKrt32(const std::string& benchJson) {
    if (!benchJson.empty()) UseBench(benchJson);
    ASSERT_TRUE(Start());
    Pump();
  }
  // Runs what is queued as the program's message loop does.
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
    krt::testing::UiDriver::RunUntilIdle();
  }

  // The entry called as KRT32 calls a module plug-in, with the page flags given.
  HWND Open(WORD slot, DWORD flags = 0xFFFFFFFFu, WORD board = 0) {
    HMODULE library = ::LoadLibraryA("a_tcpu");
    EXPECT_NE(library, nullptr);
    auto entry = reinterpret_cast<HWND(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>(
        ::GetProcAddress(library, "a_tcpu"));
    EXPECT_NE(entry, nullptr);
    if (!entry) return nullptr;
    HWND sheet = entry(board, 238, slot, 0, flags, 0);
    Frame().TrackPluginWindow(sheet);
    Pump();
    return sheet;
  }

  // a_tcpu's filter in KRT32's chain, as KRT32 appends it when it loads the library itself.
  void ChainFilter() {
    auto filter = reinterpret_cast<BOOL(WINAPI*)(MSG*)>(::GetProcAddress(::LoadLibraryA("a_tcpu"), "a_tcpu_filter_msg"));
    ASSERT_NE(filter, nullptr);
    for (INT_PTR i = 0; i < Frame().filterChain.GetSize(); ++i)
      if (Frame().filterChain[i] == filter) return;
    Frame().filterChain.Add(filter);
  }

  static HWND TabOf(HWND sheet) { return ::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL); }
  static std::vector<std::string> Tabs(HWND sheet) { return krt::testing::UiDriver::TabItems(TabOf(sheet)); }
  static HWND PageOf(HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  HWND ShowPage(HWND sheet, const std::string& tab) {
    const std::vector<std::string> tabs = Tabs(sheet);
    for (size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] == tab) {
        ::SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
        Pump();
        return PageOf(sheet);
      }
    ADD_FAILURE() << "no tab " << tab;
    return nullptr;
  }

  // The texts of the message boxes shown since the last call.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts;
    for (size_t i = seenBoxes_; i < boxes.Count(); ++i) texts.push_back(boxes.Boxes()[i].text);
    seenBoxes_ = boxes.Count();
    return texts;
  }
  // A combo box's selected item ("" for none).
  static std::string Selected(HWND combo) {
    const int i = krt::testing::UiDriver::CurrentItem(combo);
    return i < 0 ? "" : krt::testing::UiDriver::Items(combo)[size_t(i)];
  }

  // A CPU connection's handle: ORBW32 numbers its handles in order, so the connections
  // opened between two marks are those above the first.
  static DWORD MarkHandle() {
    DWORD cpu = 0;
    EXPECT_EQ(orbcall::orb_connect_cpu(0, 0, 0, nullptr, &cpu) & 0xFFFF, 0u);
    const DWORD h = cpu;
    orbcall::orb_exit_cpu(&cpu);
    return h;
  }
  // The handles of (from, to) that are open CPU connections.
  static std::vector<DWORD> OpenConnections(DWORD from, DWORD to) {
    std::vector<DWORD> open;
    for (DWORD h = from + 1; h < to; ++h)
      if ((orbcall::orb_reacting(h) & 0xFFFF) != 0x0106) open.push_back(h);
    orbcall::orb_clear_error();
    return open;
  }

  // When the next popup menu is up: its item texts into *items, then a click on the item
  // `text` (Escape when it has none).
  void ChooseMenu(const std::string& text, std::vector<std::string>* items = nullptr) {
    ui.When([] { return user::ActivePopupMenu() != nullptr; }, [this, text, items] {
      HMENU menu = user::ActivePopupMenu();
      int chosen = -1;
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char buffer[100] = {};
        GetMenuStringA(menu, UINT(i), buffer, sizeof buffer, MF_BYPOSITION);
        if (items) items->push_back(buffer);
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
  }

  krt::testing::UiDriver ui;

 private:
  size_t seenBoxes_ = 0;
};
