// The Display page through KRT32 on ORB-P11 and ORB-P12 modules: the display task installed
// under the progress dialog when it does not run (and nothing transferred when it does),
// every opening setting panel type 1 and font size 24, no task and no program file, the
// sliders, both lists and the text as the panel receives them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"
#include "krt1.h"
#include "testing/wait.h"

namespace {

using krt::testing::UiDriver;
using Texts = std::vector<std::string>;

constexpr int kText = 1030, kFont = 1032, kContrast = 1033, kBrightness = 1034, kType = 1035;
const char kDefaultText[] = "\r\n\r\n   Quorva KRT32 display";

// Board 0: an ORB-P11 without the display task; board 1: an ORB-P12 whose task runs with
// contrast 1000, brightness 3000, font 12 and panel type 2 in its parameters.
const char kBench[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}}]},
  {"board": 1, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "ORB-P12", "cpu": {"os": "ram", "tasks": [
    {"task": 769, "program": "0xA002", "params": "0000000000000000e803b80b0c000200"}]}}]}]})";

class DisplayPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
  }
  static bench::Cpu CpuOf(WORD board) {
    return bench::Bench::Current()->View(board, [](const bench::Board* b) { return *b->ModuleAt(1, 0)->cpu; });
  }
  HWND OpenPage(WORD board) {
    if (sheet_) Close();
    sheet_ = Open(1, 0xFFFFFFFFu, board);
    page_ = ShowPage(sheet_, "Display");
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  void Close() {
    ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
    Pump();
    sheet_ = nullptr;
  }
  HWND Item(int id) const { return ::GetDlgItem(page_, id); }
  std::string Selected(int combo) const { return CpuSheetTest::Selected(Item(combo)); }
  void Key(int slider, UINT key) {
    ::SetFocus(Item(slider));
    ui.Press(key);
    Pump();
  }

  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(DisplayPageTest, ATaskThatDoesNotRunIsInstalledUnderTheProgressDialog) {
  ::GetDesktopWindow();  // the window manager stands before the watcher's first look
  HWND sheet = Open(1, 0xFFFFFFFFu, 0);
  clock.Hold();
  std::string caption, text;
  std::atomic<bool> waited{false};
  std::thread watcher([&] {
    HWND dialog = nullptr;
    krt::testing::WaitUntil([&] {
      dialog = ::FindWindowA(nullptr, "Loading MDD...");
      return dialog && ::IsWindowVisible(dialog);
    });
    if (dialog) {
      waited = clock.WaitForSleepers(1);  // the page waits out its 500 ms with the dialog up
      caption = UiDriver::Text(dialog);
      HWND label = ::GetWindow(dialog, GW_CHILD);
      if (label) text = UiDriver::Text(label);
    }
    clock.Release();
  });
  const int64_t before = clock.Now();
  page_ = ShowPage(sheet, "Display");
  watcher.join();
  sheet_ = sheet;
  EXPECT_EQ(caption, "Loading MDD...");
  EXPECT_EQ(text, "Installing task for the display... \nThis can take up to 30 seconds.");
  EXPECT_TRUE(waited);
  EXPECT_EQ(::FindWindowA(nullptr, "Loading MDD..."), nullptr);
  EXPECT_GE(clock.Now() - before, 600);

  const bench::Cpu cpu = CpuOf(0);
  ASSERT_EQ(cpu.tasks.count(0x3F0), 1u);
  const bench::Task& task = cpu.tasks.at(0x3F0);
  EXPECT_EQ(task.program, 0xA002);
  EXPECT_EQ(task.irq, 0x79);
  EXPECT_EQ(task.flags, 0x800);
  EXPECT_NE(task.file.find("\\driver\\zoxtxtkb.exe"), std::string::npos) << task.file;
  // The task starts at contrast and brightness 2048; the opening gives type 1 and font 24.
  EXPECT_EQ(cpu.panel.type, 1);
  EXPECT_EQ(cpu.panel.fontSize, 24);
  EXPECT_EQ(cpu.panel.contrast, 2048);
  EXPECT_EQ(cpu.panel.brightness, 2048);
  EXPECT_EQ(cpu.panel.text, kDefaultText);
  EXPECT_EQ(cpu.panel.originX, 1);
  EXPECT_EQ(cpu.panel.originY, 1);
  EXPECT_EQ(UiDriver::Position(Item(kContrast)), 2048);
  EXPECT_EQ(UiDriver::Position(Item(kBrightness)), 2047);
  EXPECT_EQ(UiDriver::Text(Item(kText)), kDefaultText);
  EXPECT_EQ(NewBoxes(), Texts{});

  // Openings in a row: the task is found again, each dialog ends with its thread.
  for (int i = 0; i < 5; ++i) OpenPage(0);
  EXPECT_EQ(CpuOf(0).tasks.size(), 1u);
  EXPECT_EQ(::FindWindowA(nullptr, "Loading MDD..."), nullptr);
  EXPECT_EQ(NewBoxes(), Texts{});
}

TEST_F(DisplayPageTest, ARunningTaskIsUsedAndEveryOpeningSetsTypeOneAndFont24) {
  OpenPage(1);
  const bench::Cpu cpu = CpuOf(1);
  EXPECT_EQ(cpu.tasks.size(), 1u);  // nothing transferred
  EXPECT_EQ(cpu.panel.type, 1);
  EXPECT_EQ(cpu.panel.fontSize, 24);
  EXPECT_EQ(cpu.panel.contrast, 1000);
  EXPECT_EQ(cpu.panel.brightness, 3000);
  EXPECT_EQ(UiDriver::Position(Item(kContrast)), 1000);
  EXPECT_EQ(UiDriver::Position(Item(kBrightness)), 1095);  // the slider is inverted
  EXPECT_EQ(UiDriver::Items(Item(kType)), (Texts{"Hitachi SX16H003-ZZA", "Sharp LQ057Q3DC02"}));
  EXPECT_EQ(Selected(kType), "Hitachi SX16H003-ZZA");
  EXPECT_EQ(UiDriver::Items(Item(kFont)), (Texts{"8", "12", "14", "16", "18", "24"}));
  EXPECT_EQ(Selected(kFont), "24");
  EXPECT_EQ(NewBoxes(), Texts{});
}

TEST_F(DisplayPageTest, WithoutTaskOrProgramFileTheListsStayEmptyUntilAChangeShowsTheError) {
  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);
  const std::string empty = krt::testing::HomeDir() + "/empty_installation";
  std::filesystem::create_directories(empty);
  SetKrt32Path(w32::HostToWindows(empty).c_str());
  OpenPage(0);
  SetKrt32Path(base);
  EXPECT_TRUE(UiDriver::Items(Item(kType)).empty());
  EXPECT_TRUE(UiDriver::Items(Item(kFont)).empty());
  EXPECT_EQ(NewBoxes(), Texts{});
  EXPECT_TRUE(CpuOf(0).tasks.empty());
  SetKrt32Path(w32::HostToWindows(empty).c_str());
  ui.TypeInto(Item(kText), "x", false);
  Pump();
  SetKrt32Path(base);
  const Texts shown = NewBoxes();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].rfind("Error!\r\n\r\nError message: ", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("\r\nError code: 207 hex\r\n\r\n"), std::string::npos) << shown[0];
}

TEST_F(DisplayPageTest, SlidersListsAndTextReachThePanel) {
  OpenPage(1);
  auto panel = [] { return CpuOf(1).panel; };
  Key(kBrightness, VK_HOME);  // left end: full brightness
  EXPECT_EQ(panel().brightness, 4095);
  Key(kBrightness, VK_END);
  EXPECT_EQ(panel().brightness, 0);
  Key(kContrast, VK_END);  // the contrast slider sends its position as it is
  EXPECT_EQ(panel().contrast, 4095);
  Key(kContrast, VK_HOME);
  Key(kContrast, VK_RIGHT);
  EXPECT_EQ(panel().contrast, 1);

  ASSERT_TRUE(ui.ChooseInCombo(Item(kFont), "12"));
  Pump();
  EXPECT_EQ(panel().fontSize, 12);
  ASSERT_TRUE(ui.ChooseInCombo(Item(kType), "Sharp LQ057Q3DC02"));
  Pump();
  EXPECT_EQ(panel().type, 2);
  EXPECT_EQ(panel().fontSize, 12);

  // A text of 12,000 characters goes as its first 9,999 and a zero byte; an empty one as
  // the zero byte alone. (Text set by the program notifies nothing in a multi-line edit:
  // the last character is typed.)
  std::string text;
  for (int i = 0; i < 11999; ++i) text += char('a' + i % 26);
  ::SetWindowTextA(Item(kText), text.c_str());
  ui.TypeInto(Item(kText), "Z", false);
  Pump();
  const std::string sent = panel().text;
  EXPECT_EQ(sent.size(), 9999u);
  EXPECT_TRUE(sent == text.substr(0, 9999));
  ::SetWindowTextA(Item(kText), "x");
  ui.TypeInto(Item(kText), "", false);
  ui.Press(VK_BACK);
  Pump();
  EXPECT_EQ(UiDriver::Text(Item(kText)), "");
  EXPECT_EQ(panel().text, "");
  EXPECT_EQ(NewBoxes(), Texts{});
}

}  // namespace
