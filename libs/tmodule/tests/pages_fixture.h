// a_tmodule's pages in a sheet that a test plug-in builds as the module plug-ins do, on a
// bench built for the test, driven through window messages and the UI driver.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "commctrl.h"
#include "mfc/propsheet.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "tmodule_fixture.h"
#include "tmodule_resource.h"

class CModuleInfo;

class PagesTest : public ModuleBenchTest {
 protected:
  using UiDriver = krt::testing::UiDriver;

  void SetUp() override {
    ModuleBenchTest::SetUp();
    const std::string bin = krt::testing::BuildDir() + "/bin";
    // The test plug-in and the recording performance.dll, then the installation.
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/tmodule_fixtures:" + bin).c_str(), 1);
    plugin_ = LoadLibraryA("plugin_fixture");
    ASSERT_NE(plugin_, nullptr) << w32::LastLoadErrorText();
    openSheet_ = reinterpret_cast<OpenSheetFn>(GetProcAddress(plugin_, "plugin_open_sheet"));
    openGeneric_ = reinterpret_cast<OpenGenericFn>(GetProcAddress(plugin_, "plugin_open_generic"));
    HMODULE krt1 = LoadLibraryA("krt1.dll");
    ASSERT_NE(krt1, nullptr) << w32::LastLoadErrorText();
    setUserMode_ = reinterpret_cast<WORD(WINAPI*)(WORD)>(GetProcAddress(krt1, "SetUserMode"));
    ASSERT_TRUE(openSheet_ && openGeneric_ && setUserMode_);
    setUserMode_(1);
  }
  void TearDown() override {
    if (sheet_ && ::IsWindow(sheet_)) ::DestroyWindow(sheet_);
    UiDriver::RunUntilIdle();
    if (setUserMode_) setUserMode_(0);
    ModuleBenchTest::TearDown();
  }

  void UserMode(WORD mode) { setUserMode_(mode); }

  // A sheet of the pages named (G, E, U, P) for the module at (0, slot, layer).
  HWND Open(int slot, const std::string& pages, int layer = 0) {
    sheet_ = openSheet_(0, slot, layer, pages.c_str());
    if (sheet_) UiDriver::Foreground(sheet_);
    UiDriver::RunUntilIdle();
    return sheet_;
  }
  // a_tmodule's own sheet, opened as a host opens a module's plug-in.
  HWND OpenGeneric(int slot, int layer = 0) {
    sheet_ = openGeneric_(0, 238, slot, layer);
    if (sheet_) UiDriver::Foreground(sheet_);
    UiDriver::RunUntilIdle();
    return sheet_;
  }
  HWND Tab() const { return ::GetDlgItem(sheet_, AFX_IDC_TAB_CONTROL); }
  // Shows page `index` by a click on its tab; its window.
  HWND ShowPage(int index) {
    if (index != UiDriver::TabSelection(Tab())) ui.ClickTab(Tab(), index);
    UiDriver::RunUntilIdle();
    return Page();
  }
  HWND Page() const { return HWND(::SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  HWND Item(int id) const { return ::GetDlgItem(Page(), id); }
  std::string Text(int id) const { return UiDriver::Text(Item(id)); }

  // The rows of the page's list, "description=value" (or the description alone).
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const auto& item : UiDriver::ListItems(Item(IDC_LIST_EEPROM))) {
      std::string row = item.texts.empty() ? std::string() : item.texts[0];
      if (item.texts.size() > 1 && !item.texts[1].empty()) row += "=" + item.texts[1];
      rows.push_back(row);
    }
    return rows;
  }
  // Double-clicks row `index` of the list (scrolled into view first).
  void DoubleClickRow(int index) {
    HWND list = Item(IDC_LIST_EEPROM);
    ::SendMessageA(list, LVM_ENSUREVISIBLE, WPARAM(index), FALSE);
    UiDriver::RunUntilIdle();
    ASSERT_TRUE(ui.DoubleClickListItem(list, index)) << index;
    UiDriver::RunUntilIdle();
  }
  void Click(int id) {
    ui.Click(Item(id));
    UiDriver::RunUntilIdle();
  }

  // Texts of the boxes shown since the last call.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts;
    const auto all = boxes.Boxes();
    for (size_t i = seenBoxes_; i < all.size(); ++i) texts.push_back(all[i].text);
    seenBoxes_ = all.size();
    return texts;
  }

  // The module's EEPROM and user area as the bench holds them.
  std::vector<uint8_t> Image(int slot, int layer = 0) {
    return B().View(0, [&](const bench::Board* b) { return b->ModuleAt(slot, layer)->eeprom.image; });
  }
  // Area 11, or {-1} when the module has none.
  std::vector<int> UserArea(int slot, int layer = 0) {
    return B().View(0, [&](const bench::Board* b) {
      const auto& areas = b->ModuleAt(slot, layer)->eeprom.areas;
      auto it = areas.find(11);
      if (it == areas.end()) return std::vector<int>{-1};
      return std::vector<int>(it->second.begin(), it->second.end());
    });
  }

  // A file of the test's home: its host path and its Windows path for the file dialogs.
  std::string HostFile(const std::string& name) const { return home() + "/" + name; }
  static std::string WindowsPath(std::string host) {
    for (char& c : host)
      if (c == '/') c = '\\';
    return "Z:" + host;
  }
  // An image file: area, count, then the words (as many as given).
  static std::string ImageFile(uint32_t area, uint32_t count, const std::vector<uint16_t>& words) {
    std::string bytes;
    for (uint32_t v : {area, count})
      for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i));
    for (uint16_t w : words) bytes += char(w & 0xFF), bytes += char(w >> 8);
    return bytes;
  }

  krt::testing::BoxResponder boxes;
  krt::testing::FileDialogResponder files;
  UiDriver ui;

 private:
  using OpenSheetFn = HWND (*)(DWORD, DWORD, DWORD, const char*);
  using OpenGenericFn = HWND (*)(DWORD, DWORD, DWORD, DWORD);
  HMODULE plugin_ = nullptr;
  OpenSheetFn openSheet_ = nullptr;
  OpenGenericFn openGeneric_ = nullptr;
  WORD(WINAPI* setUserMode_)(WORD) = nullptr;
  HWND sheet_ = nullptr;
  size_t seenBoxes_ = 0;
};
