// The CPU-module sheet through KRT32: the default bench's ORB-P11 opened by a double-click,
// its title, tabs, style, icon and owner; closing ends the CPU connection; the pages by
// page flags, module type and OS; a module that does not react or whose OS query fails;
// the dialog keys in KRT32's loop; the default bench's tasks, memory and macro answers and
// the pages' help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"

namespace {

using krt::testing::UiDriver;
using Tabs_ = std::vector<std::string>;

const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}},
    {"slot": 2, "kind": "ORB-P11", "cpu": {"os": "cezox"}},
    {"slot": 3, "kind": "ORB-P12", "cpu": {"os": "mini"}},
    {"slot": 4, "kind": "ORB-P12", "cpu": {"os": "ram"}},
    {"slot": 5, "kind": "ORB-P14", "cpu": {"os": "mini"}},
    {"slot": 6, "kind": "ORB-P14", "cpu": {"os": "ram"}},
    {"slot": 7, "kind": "ORB-P12", "cpu": {"os": "rom"}}]}]})";

TEST_F(CpuSheetTest, DefaultBenchOrbP11OpensByDoubleClickAndClosingEndsItsConnection) {
  StartKrt32("");
  CMainFrame& frame = Frame();
  const size_t shown = boxes.Count();
  for (bool closeAll : {false, true}) {
    SCOPED_TRACE(closeAll ? "Close All" : "WM_CLOSE");
    const DWORD before = MarkHandle();
    ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "ORB-P11"));
    Pump();
    ASSERT_EQ(frame.pluginWindows.GetSize(), 1);
    HWND sheet = frame.pluginWindows[0];
    EXPECT_EQ(UiDriver::Text(sheet), "ORB-P11 (Board: 0 Slot: 3 Layer: 0)");
    EXPECT_EQ(Tabs(sheet), (Tabs_{"Info", "OS", "Tasks", "Real Time Clock", "Memory", "Macro", "Display", "EEPROM",
                                  "EEPROM (User)", "Flash", "System Driver"}));
    EXPECT_EQ(DWORD(::GetWindowLongA(sheet, GWL_STYLE)) & 0xFFFF0000u, 0x90CA0000u);
    EXPECT_NE(::SendMessageA(sheet, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(::GetWindow(sheet, GW_OWNER), frame.m_hWnd);
    EXPECT_EQ(UiDriver::Text(::GetDlgItem(PageOf(sheet), 7002)), "ORB-P11");
    const std::vector<DWORD> open = OpenConnections(before, MarkHandle());
    ASSERT_EQ(open.size(), 1u);  // the sheet's own connection

    if (closeAll)
      frame.CloseAllPluginWindows();
    else
      ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(::IsWindow(sheet));
    EXPECT_EQ(orbcall::orb_reacting(open[0]) & 0xFFFF, 0x0106u);
    orbcall::orb_clear_error();
  }
  EXPECT_EQ(boxes.Count(), shown);
}

// The default bench in KRT32: board 0's ORB-P11 has its clock and display, board 6's
// ORB-P14 its network records, which its first opening creates with their defaults.
TEST_F(CpuSheetTest, DefaultBenchClockDisplayAndNetworkPagesActOnTheBench) {
  StartKrt32("");
  auto module = [](WORD board, WORD slot) {
    return bench::Bench::Current()->View(board, [&](const bench::Board* b) { return *b->ModuleAt(slot, 0); });
  };
  HWND p11 = Open(3, 0xFFFFFFFFu, 0);
  HWND rtc = ShowPage(p11, "Real Time Clock");
  ASSERT_NE(rtc, nullptr);
  EXPECT_EQ(module(0, 3).cpu->rtcWritten.size(), 7u);  // read, corrected and written back
  SYSTEMTIME date{};
  date.wYear = 2030;
  date.wMonth = 7;
  date.wDay = 4;
  ::SendMessageA(::GetDlgItem(rtc, 1053), DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&date));
  ui.Click(::GetDlgItem(rtc, 1052));
  Pump();
  const std::vector<uint16_t> set = module(0, 3).cpu->rtcWritten;
  ASSERT_EQ(set.size(), 7u);
  EXPECT_EQ((std::vector<uint16_t>{set[3], set[4], set[5], set[6]}), (std::vector<uint16_t>{4, 7, 2030, 4}));
  ASSERT_NE(ShowPage(p11, "Display"), nullptr);
  const bench::DisplayPanel panel = module(0, 3).cpu->panel;
  EXPECT_EQ(panel.type, 1);
  EXPECT_EQ(panel.fontSize, 24);
  EXPECT_EQ(panel.text, "\r\n\r\n   Quorva KRT32 display");

  ASSERT_FALSE(module(6, 1).eeprom.areas.count(40));
  ASSERT_FALSE(module(6, 1).eeprom.areas.count(41));
  HWND p14 = Open(1, 0xFFFFFFFFu, 6);
  HWND tcpip = ShowPage(p14, "TCP/IP Configuration");
  ASSERT_NE(tcpip, nullptr);
  EXPECT_EQ(UiDriver::IpAddress(::GetDlgItem(tcpip, 13000)), 0xC0A800DDu);
  const std::vector<uint8_t> ip = module(6, 1).eeprom.areas.at(40);
  ASSERT_EQ(ip.size(), 36u);
  EXPECT_EQ((std::vector<uint8_t>(ip.begin() + 24, ip.begin() + 30)),
            (std::vector<uint8_t>{0x40, 0x4B, 0x52, 0x0E, 0xC9, 0x23}));  // serial 140233 = 0x223C9
  ASSERT_NE(ShowPage(p14, "WLAN Configuration"), nullptr);
  const std::vector<uint8_t> wlan = module(6, 1).eeprom.areas.at(41);
  ASSERT_EQ(wlan.size(), 400u);
  EXPECT_EQ(std::string(wlan.begin() + 32, wlan.begin() + 39), "ORB-244");
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("The the default parameters were successfully written", 0), 0u);
}

TEST_F(CpuSheetTest, PagesFollowFlagsModuleTypeAndOs) {
  StartKrt32(kBench);
  struct Case {
    WORD slot;
    DWORD flags;
    Tabs_ tabs;
  } cases[] = {
      {1, 0xFFFFFFFFu, {"Info", "OS", "Tasks", "Real Time Clock", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)",
                        "Flash", "System Driver"}},
      // Cezox: no Real Time Clock or Flash
      {2, 0xFFFFFFFFu, {"Info", "OS", "Tasks", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)"}},
      {3, 0xFFFFFFFFu, {"Info", "OS", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)"}},  // Mini-Zox: no Tasks
      {4, 0xFFFFFFFFu, {"Info", "OS", "Tasks", "Real Time Clock", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)",
                        "Flash", "System Driver", "TCP/IP Configuration", "WLAN Configuration"}},
      // The ORB-P14 has its network pages under any OS, and no Display.
      {5, 0xFFFFFFFFu, {"Info", "OS", "Memory", "Macro", "EEPROM", "EEPROM (User)", "TCP/IP Configuration",
                        "WLAN Configuration"}},
      {6, 0xFFFFFFFFu, {"Info", "OS", "Tasks", "Macro", "EEPROM", "EEPROM (User)", "Flash", "TCP/IP Configuration",
                        "WLAN Configuration"}},  // no Memory
      {1, 0, {"EEPROM (User)"}},
      {4, 0x40, {"EEPROM (User)", "Flash"}},
      {1, 0x2C, {"Tasks", "Memory", "Macro", "EEPROM (User)"}},
      // The OS page comes first and is shown at once: under ROM-Zox it adds Tasks, Flash,
      // System Driver and, for the ORB-P12, TCP/IP at the end, whatever the flags.
      {7, 0x12, {"OS", "EEPROM", "EEPROM (User)", "Tasks", "Flash", "System Driver", "TCP/IP Configuration"}},
      {7, 0x100, {"EEPROM (User)", "System Driver", "WLAN Configuration"}},  // WLAN by bit 8 or 9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " flags " << std::hex << c.flags);
    HWND sheet = Open(c.slot, c.flags);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(Tabs(sheet), c.tabs);
    ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CpuSheetTest, ModuleThatDoesNotReactOrFailsItsOsQueryGivesOneBoxAndTheFallback) {
  StartKrt32(kBench);
  CMainFrame& frame = Frame();
  for (const char* call : {"orb_reacting", "orb_get_os_version"}) {
    SCOPED_TRACE(call);
    const size_t shown = boxes.Count();
    const DWORD before = MarkHandle();
    bench::Bench::Current()->Inject(bench::Fault{.call = call, .code = 0x0109, .count = -1});
    ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "ORB-P14"));
    Pump();
    bench::Bench::Current()->ClearFaults();
    ASSERT_EQ(boxes.Count(), shown + 1);
    EXPECT_EQ(boxes.Boxes().back().text.rfind("ERROR (0x109):\n", 0), 0u) << boxes.Boxes().back().text;
    // KRT32 opened its fallback instead: a window that is no sheet of a_tcpu.
    ASSERT_EQ(frame.pluginWindows.GetSize(), 1);
    HWND fallback = frame.pluginWindows[0];
    EXPECT_EQ(TabOf(fallback), nullptr);
    EXPECT_EQ(UiDriver::Text(fallback).find("(Board: 0 Slot: 5"), std::string::npos);
    EXPECT_TRUE(OpenConnections(before, MarkHandle()).empty());  // the failed object ended its own
    frame.CloseAllPluginWindows();
    Pump();
  }
  // Called directly, the entry answers 0.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_reacting", .code = 0x0109, .count = -1});
  EXPECT_EQ(Open(1), nullptr);
  bench::Bench::Current()->ClearFaults();
}

TEST_F(CpuSheetTest, FilterGivesTheSheetItsDialogKeysInKrt32sLoop) {
  StartKrt32(kBench);
  HMODULE library = ::LoadLibraryA("a_tcpu");
  auto filter = reinterpret_cast<BOOL(WINAPI*)(MSG*)>(::GetProcAddress(library, "a_tcpu_filter_msg"));
  ASSERT_NE(filter, nullptr);
  auto dummy = reinterpret_cast<DWORD(WINAPI*)(DWORD)>(::GetProcAddress(library, "a_tcpu_dummy"));
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy(0x12345678u), 0x12345678u);
  // KRT32 appends the filter when it first loads the library itself.
  bool inChain = false;
  for (INT_PTR i = 0; i < Frame().filterChain.GetSize(); ++i) inChain |= Frame().filterChain[i] == filter;
  if (!inChain) Frame().filterChain.Add(filter);

  HWND sheet = Open(1);
  ASSERT_TRUE(::IsWindow(sheet));
  HWND page = PageOf(sheet);
  ui.Click(::GetDlgItem(page, 7002));
  Pump();
  ASSERT_EQ(::GetFocus(), ::GetDlgItem(page, 7002));
  ui.Press(VK_TAB);
  Pump();
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(page, 7006));
}

TEST_F(CpuSheetTest, DefaultBenchOrbP11ShowsItsTasksMemoryAndMacroAnswers) {
  StartKrt32("");
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "ORB-P11"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  HWND sheet = Frame().pluginWindows[0];

  HWND tasks = ShowPage(sheet, "Tasks");
  ASSERT_NE(tasks, nullptr);
  HWND tree = ::GetDlgItem(tasks, 1007);
  HTREEITEM task0 = UiDriver::FindTreeItem(tree, "Tasks\\Task 0 (0h)");
  ASSERT_NE(task0, nullptr);
  ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(task0));
  Pump();
  EXPECT_EQ(UiDriver::Items(::GetDlgItem(tasks, 1008)),
            (Tabs_{"Number of task:    0", "Type of task:      NI", "Number of program: 0h"}));

  HWND memory = ShowPage(sheet, "Memory");
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(UiDriver::Items(::GetDlgItem(memory, 1017)).at(1).substr(0, 10), "00000000:\t");
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(memory, 1080)), "40000h - FFFFFh");

  HWND macro = ShowPage(sheet, "Macro");
  ASSERT_NE(macro, nullptr);
  ::SetWindowTextA(::GetDlgItem(::GetDlgItem(macro, 1020), 1001), "01 20");
  ui.Click(::GetDlgItem(macro, 1022));
  Pump();
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(macro, 1023)), "01 20 ->  00 00 01 00\r\n");  // ROM-Zox
  EXPECT_EQ(boxes.Count(), 0u);

  // Each page's help topic.
  const struct {
    const char *tab, *topic;
  } help[] = {{"Tasks", "krt32_help_orbp11_tasks.htm"},
              {"Memory", "krt32_help_orbp11_memory.htm"},
              {"Macro", "krt32_help_orbp11_macro.htm"}};
  for (const auto& h : help) {
    HWND page = ShowPage(sheet, h.tab);
    testing::internal::CaptureStderr();
    ::SendMessageA(page, WM_COMMAND, ID_HELP, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(h.topic), std::string::npos) << said;
  }
}

}  // namespace
