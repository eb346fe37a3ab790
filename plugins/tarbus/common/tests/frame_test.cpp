// The Tarbus module plug-in frame, through the fixture plug-in a_tfixture that KRT32's
// plug-in host opens on benches built in the tests: the sheet's pages, title, style, icon
// and owner; identification before the pages; the filter and the dialog keys in KRT32's
// loop; two sheets of one module; closing frees everything and closes the channels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "commctrl.h"
#include "mfc/propsheet.h"
#include "module_info.h"
#include "shell_fixture.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

namespace {

using krt::testing::UiDriver;

constexpr int kOwnTab = 3;  // Info, EEPROM, EEPROM (User), then the plug-in's own page
constexpr int kFirstEdit = 1001, kSecondEdit = 1002, kResultText = 1003;

// A carrier with a T-D02 in slot 1 (no CPU module: its driver runs on the PC) and a module
// in slot 2 that does not answer.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-D02", "variant": 1},
    {"slot": 2, "kind": "T-A06", "reacts": false}]}]})";

struct Alive {
  int sheets, pages, contexts;
  bool operator==(const Alive&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Alive& a) {
  return os << "{" << a.sheets << " sheets, " << a.pages << " pages, " << a.contexts << " contexts}";
}

class FrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string build = krt::testing::BuildDir();
    setenv("KRT32_LIBRARY_PATH", (build + "/tests/tarbus_plugins:" + build + "/bin").c_str(), 1);
  }
  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }

  // KRT32 on the test's bench; "/svmode" gives the supervisor level.
  void StartKrt32(bool supervisor) {
    UseBench(kBench);
    ASSERT_TRUE(Start(supervisor ? "/svmode" : ""));
    Pump();
  }
  // Opens the module as KRT32 opens a module node with the fixture as its plug-in.
  HWND Open(int slot) {
    if (!::GetModuleHandleA("a_tfixture")) firstLoad_ = true;
    HWND sheet = Frame().OpenModulePlugin("a_tfixture", "a_tfixture", 0, WORD(slot), 0, 238);
    Frame().TrackPluginWindow(sheet);
    Pump();
    return sheet;
  }
  // Runs what is queued as the program's message loop does.
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
    UiDriver::RunUntilIdle();
  }

  template <class F>
  F Proc(const char* name) {
    auto proc = reinterpret_cast<F>(::GetProcAddress(::GetModuleHandleA("a_tfixture"), name));
    EXPECT_NE(proc, nullptr) << name;
    return proc;
  }
  Alive Living() {
    int counts[3] = {};
    Proc<void (*)(int*)>("a_tfixture_alive")(counts);
    return {counts[0], counts[1], counts[2]};
  }
  CModuleInfo* Context(HWND sheet, DWORD* typeAtPages = nullptr, DWORD* channel = nullptr) {
    return Proc<CModuleInfo* (*)(HWND, DWORD*, DWORD*)>("a_tfixture_sheet_context")(sheet, typeAtPages, channel);
  }
  static HWND TabOf(HWND sheet) { return ::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL); }
  static HWND PageOf(HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  HWND ShowPage(HWND sheet, int index) {
    ::SendMessageA(sheet, PSM_SETCURSEL, WPARAM(index), 0);
    Pump();
    return PageOf(sheet);
  }
  HWND ShowOwnPage(HWND sheet) { return ShowPage(sheet, kOwnTab); }
  static size_t OpenChannels(int slot) { return bench::Bench::Current()->OpenChannels(0, WORD(slot), 0).size(); }

  UiDriver ui;
  bool firstLoad_ = false;  // this test's KRT32 loaded the plug-in
};

TEST_F(FrameTest, SheetHoldsThePagesOfTheUserLevelUnderItsTitleStyleAndIcon) {
  struct Case {
    bool supervisor;
    std::vector<std::string> tabs;
  } cases[] = {
      {false, {"Info", "EEPROM", "EEPROM (User)", "Fixture"}},
      {true, {"Info", "EEPROM", "EEPROM (User)", "Fixture", "Expert", "Performance"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.supervisor ? "supervisor" : "user");
    const size_t shown = boxes.Count();
    StartKrt32(c.supervisor);
    HWND sheet = Open(1);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::TabItems(TabOf(sheet)), c.tabs);
    EXPECT_EQ(UiDriver::Text(sheet), "T-D02/i (Board: 0 Slot: 1 Layer: 0)");
    EXPECT_EQ(DWORD(::GetWindowLongA(sheet, GWL_STYLE)) & 0xFFFF0000u, 0x90CA0000u);
    HICON icon = Proc<HICON (*)()>("a_tfixture_icon")();
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(HICON(::SendMessageA(sheet, WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_EQ(::GetWindow(sheet, GW_OWNER), Frame().m_hWnd);
    // The pages were made after the identification, which the General page shows.
    DWORD typeAtPages = 0;
    CModuleInfo* context = Context(sheet, &typeAtPages);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(typeAtPages, 40u);
    EXPECT_EQ(context->mddType, 0x8000u + 40u);
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(PageOf(sheet), 7002)), "T-D02/i");
    EXPECT_EQ(boxes.Count(), shown);
    TearDown();
    SetUp();
  }
}

TEST_F(FrameTest, ModuleThatDoesNotAnswerStillGetsItsSheet) {
  StartKrt32(false);
  HWND sheet = Open(2);
  ASSERT_TRUE(::IsWindow(sheet));
  CModuleInfo* context = Context(sheet);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->moduleType, 0u);
  EXPECT_EQ(context->mddType, 0x8000u);
  EXPECT_EQ(UiDriver::TabItems(TabOf(sheet)).size(), 4u);
  EXPECT_NE(UiDriver::Text(sheet).find("(Board: 0 Slot: 2 Layer: 0)"), std::string::npos);
}

TEST_F(FrameTest, FilterGivesTheSheetItsDialogKeysInKrt32sLoop) {
  StartKrt32(false);
  HWND sheet = Open(1);
  auto filter = Proc<BOOL(WINAPI*)(MSG*)>("a_tfixture_filter_msg");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter(nullptr), FALSE);
  // KRT32 appends it to its chain when it first loads the library; an earlier test of this
  // process may have loaded it for a KRT32 of its own.
  if (!firstLoad_) Frame().filterChain.Add(filter);
  const INT_PTR chain = Frame().filterChain.GetSize();
  ASSERT_GE(chain, 1);
  EXPECT_EQ(Frame().filterChain[chain - 1], filter);

  HWND page = ShowOwnPage(sheet);
  ASSERT_EQ(UiDriver::Text(::GetDlgItem(page, kResultText)), "LoadMdd 0, channel 0");
  ui.Click(::GetDlgItem(page, kFirstEdit));
  Pump();
  ASSERT_EQ(::GetFocus(), ::GetDlgItem(page, kFirstEdit));
  ui.Press(VK_TAB);
  Pump();
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(page, kSecondEdit));

  // Without the filter in KRT32's chain the key reaches the edit, which keeps the focus.
  Frame().filterChain.RemoveAt(chain - 1);
  ui.Press(VK_TAB);
  Pump();
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(page, kSecondEdit));
}

TEST_F(FrameTest, TwoSheetsOfOneModuleWorkApartAndClosingFreesEverything) {
  StartKrt32(true);
  const Alive none{0, 0, 0};
  HWND first = Open(1);
  HWND second = Open(1);
  ASSERT_TRUE(::IsWindow(first) && ::IsWindow(second));
  ASSERT_NE(first, second);
  EXPECT_EQ(Living(), (Alive{2, 4, 2}));  // each: the own page and the expert page
  EXPECT_NE(Context(first), Context(second));

  // Each own page loads the driver and opens its channel on its own context.
  for (HWND sheet : {first, second})
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(ShowOwnPage(sheet), kResultText)), "LoadMdd 0, channel 0");
  DWORD firstChannel = 0, secondChannel = 0;
  Context(first, nullptr, &firstChannel);
  Context(second, nullptr, &secondChannel);
  EXPECT_NE(firstChannel, 0u);
  EXPECT_NE(secondChannel, 0u);
  EXPECT_NE(firstChannel, secondChannel);
  const std::vector<uint8_t> record = {0x03, 0x01, 0x00, 0x00, 0x07, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bench::Bench::Current()->OpenChannels(0, 1, 0), (std::vector<std::vector<uint8_t>>{record, record}));

  // WM_CLOSE ends one sheet; the other still works.
  ::SendMessageA(first, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_EQ(Living(), (Alive{1, 2, 1}));
  EXPECT_EQ(OpenChannels(1), 1u);
  ASSERT_TRUE(::IsWindow(second));
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(ShowPage(second, 0), 7002)), "T-D02/i");

  // KRT32's Close All ends the other.
  Frame().CloseAllPluginWindows();
  Pump();
  EXPECT_FALSE(::IsWindow(second));
  EXPECT_EQ(Living(), none);
  EXPECT_EQ(OpenChannels(1), 0u);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FrameTest, FailedCloseLeavesTheHandleZeroSoNothingClosesItAgain) {
  StartKrt32(false);
  HWND sheet = Open(1);
  ShowOwnPage(sheet);
  ASSERT_EQ(OpenChannels(1), 1u);
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_close_channel", .code = 0x0106});
  DWORD handle = 1;
  EXPECT_EQ(Proc<WORD (*)(HWND, DWORD*)>("a_tfixture_close_channel")(sheet, &handle), 0x0106);
  EXPECT_EQ(handle, 0u);
  // The sheet's end asks the driver no more: the channel whose close failed stays open there.
  ::SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(Living(), (Alive{0, 0, 0}));
  EXPECT_EQ(OpenChannels(1), 1u);
}

}  // namespace
