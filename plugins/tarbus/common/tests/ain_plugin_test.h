// What the tests of the analog-input plug-ins share: KRT32 started in the test's process on a
// bench built for it, the plug-in's sheet opened through the host for a module of board 0
// (an ORB-238), the program's loop pumped, the AIN page's list read, and the input wizard
// driven page by page.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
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
  // The plug-in the next Open opens.
  void UseLibrary(std::string library) { library_ = std::move(library); }

  void SetUp() override {
    ShellTest::SetUp();
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }
  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }
  // A bench of board 0, an ORB-238, with these modules (JSON objects, each with its comma).
  static std::string ModuleBench(const std::string& module, const std::string& more = "") {
    return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [)" + module + more + "]}]}";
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

  // ---- The channel settings dialog.
  // Double-clicks the list's row and runs `step` on the settings dialog that comes up with
  // this caption; false when none came.
  bool Settings(HWND page, int row, const std::string& caption, const std::function<void(HWND)>& step) {
    HWND list = Item(page, kList);
    ::SendMessageA(list, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
    bool shown = false;
    ui.WhenShown(caption, [&, step](HWND dialog) {
      shown = true;
      step(dialog);
    });
    if (!ui.DoubleClickListItem(list, row)) return false;
    Pump();
    return shown;
  }
  // A combo's items and the text of its selection ("" for none).
  struct Combo {
    std::vector<std::string> items;
    std::string selected;
    bool operator==(const Combo&) const = default;
  };
  static Combo ReadCombo(HWND dialog, int id) {
    HWND combo = ::GetDlgItem(dialog, id);
    Combo out{ComboTexts(combo), ""};
    const int at = int(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (at >= 0 && at < int(out.items.size())) out.selected = out.items[size_t(at)];
    return out;
  }
  // Chooses the item in the dialog's combo as a user does (from a step of its modal loop).
  void Choose(HWND dialog, int id, const std::string& text) {
    EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(dialog, id), text)) << text;
    UiDriver::RunUntilIdle();
  }

  // ---- The input wizard.
  static constexpr int kFirstValue = 7049, kSecondValue = 7051;  // the value pages' edits
  static constexpr int kChannelCombo = 4001, kRangeText = 4002, kCalibrationText = 4003;
  static void Press(HWND sheet, int id) {
    ::SendMessageA(::GetDlgItem(sheet, id), BM_CLICK, 0, 0);
    UiDriver::RunUntilIdle();
  }
  static HWND Current(HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static std::vector<std::string> ComboTexts(HWND combo) {
    std::vector<std::string> out;
    for (int i = 0; i < int(::SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i) {
      char text[40] = {};
      ::SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      out.push_back(text);
    }
    return out;
  }
  // The signal on an input of the module at slot 1 of board 0.
  static void Apply(int channel, int32_t signal) {
    bench::Bench::Current()->ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(1, 0)->signals[uint16_t(channel)] = signal;
      return 0;
    });
  }
  // The bench's reference values of the channel's calibration (of that kind unless -1); none: empty.
  static std::vector<int32_t> StoredReferences(int channel, int kind = -1) {
    std::vector<int32_t> stored;
    bench::Bench::Current()->ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
      for (auto& [key, cal] : b.ModuleAt(1, 0)->calibration)
        if ((key >> 16 & 0xFF) == uint32_t(channel) && (kind < 0 || (key & 0xFFFF) == uint32_t(kind)))
          stored = {cal.ref1, cal.ref2};
      return 0;
    });
    return stored;
  }
  // What the channel page (of the T-A06, T-A07 and T-A05) listed and showed for the item chosen.
  struct ChannelPage {
    std::vector<std::string> items;
    std::string range, shown;
  };
  // From the start page: Next, `item` chosen on the channel page, its texts read, Next.
  ChannelPage ChooseChannel(HWND sheet, const char* item) {
    ChannelPage out;
    Press(sheet, ID_WIZNEXT);
    HWND p = Current(sheet);
    out.items = ComboTexts(::GetDlgItem(p, kChannelCombo));
    EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, kChannelCombo), item));
    UiDriver::RunUntilIdle();
    out.range = UiDriver::Text(::GetDlgItem(p, kRangeText));
    out.shown = UiDriver::Text(::GetDlgItem(p, kCalibrationText));
    Press(sheet, ID_WIZNEXT);
    return out;
  }
  // On the value pages: each entry typed and Next, the first ones with `signal1` on the
  // channel, the second ones with `signal2`; then Finish.
  static void EnterReferences(HWND sheet, int channel, int32_t signal1, const std::vector<const char*>& first,
                              int32_t signal2, const std::vector<const char*>& second) {
    Apply(channel, signal1);
    for (const char* v : first) {
      ::SetWindowTextA(::GetDlgItem(Current(sheet), kFirstValue), v);
      Press(sheet, ID_WIZNEXT);
    }
    Apply(channel, signal2);
    for (const char* v : second) {
      ::SetWindowTextA(::GetDlgItem(Current(sheet), kSecondValue), v);
      Press(sheet, ID_WIZNEXT);
    }
    Press(sheet, ID_WIZFINISH);
  }

  UiDriver ui;
  size_t mark_ = 0;

 private:
  std::string library_;
};
