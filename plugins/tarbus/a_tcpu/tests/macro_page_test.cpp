// The Macro page through KRT32 on the bench's CPU module: the prepared commands, sending
// and the log of status and answer bytes, the history, the unchecked send, the log's
// limit, the command keys in KRT32's loop, and the boot monitor's start command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"
#include "krt1.h"
#include "testing/home.h"

namespace {

using krt::testing::UiDriver;
using Lines_ = std::vector<std::string>;

constexpr int kUnchecked = 1045, kLog = 1023, kCommand = 1020, kSend = 1022, kDelete = 1024;

const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom", "tasks": [{"task": 258, "program": 258}]}}]}]})";

const w32::LazyProc<decltype(::orb_transfer_and_install)> Install("orbw32.dll", "orb_transfer_and_install");

// The key presses that reach the command field, as its window procedure gets them.
std::vector<WPARAM> g_keys;
WNDPROC g_fieldProc = nullptr;
LRESULT CALLBACK RecordKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN) g_keys.push_back(wParam);
  return ::CallWindowProcA(g_fieldProc, hwnd, msg, wParam, lParam);
}

class MacroPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
  }
  HWND OpenPage(WORD level = 0) {
    SetUserMode(level);
    page_ = ShowPage(Open(1), "Macro");
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  HWND Item(int id) const { return ::GetDlgItem(page_, id); }
  HWND Field() const { return ::GetDlgItem(Item(kCommand), 1001); }
  std::string Log() const { return UiDriver::Text(Item(kLog)); }
  Lines_ Commands() const { return UiDriver::Items(Item(kCommand)); }
  // Sends a text as typed into the command field, or a prepared entry as picked.
  void Send(const std::string& text) {
    ::SetWindowTextA(Field(), text.c_str());
    ui.Click(Item(kSend));
    Pump();
  }
  void SendEntry(const std::string& entry) {
    ASSERT_TRUE(ui.ChooseInCombo(Item(kCommand), entry)) << entry;
    Pump();
    ui.Click(Item(kSend));
    Pump();
  }
  static bench::Cpu CpuAt(WORD slot) {
    return bench::Bench::Current()->View(0, [&](const bench::Board* b) { return *b->ModuleAt(slot, 0)->cpu; });
  }
  Lines_ NewBoxes() {
    Lines_ texts;
    for (size_t i = seen_; i < boxes.Count(); ++i) texts.push_back(boxes.Boxes()[i].text);
    seen_ = boxes.Count();
    return texts;
  }

  HWND page_ = nullptr;
  size_t seen_ = 0;
};

TEST_F(MacroPageTest, PreparedCommandsInTheirOrder) {
  OpenPage();
  const Lines_ entries = Commands();
  ASSERT_EQ(entries.size(), 59u);
  EXPECT_EQ(entries[0], "");
  EXPECT_EQ(entries[1], "// ********** Communication PC - ORB-16 **********");
  EXPECT_EQ(entries[2], "00 00 // Check, if ORB-16 is ready.");
  EXPECT_EQ(entries[12], "24 06 00 00 00 00 a5 5a // Hardware reset");
  EXPECT_EQ(entries[13], "24 06 aE aF aG aH a5 5a // Start program at address. #a:address(32 Bit)");
  EXPECT_EQ(entries[16].rfind("22 42 00 A - Get free memory size.", 0), 0u);
  EXPECT_EQ(entries[58], "33 10 // Read status of on-board led.");
  EXPECT_FALSE(UiDriver::Visible(Item(kUnchecked)));  // user level 0
}

TEST_F(MacroPageTest, SendLogsStatusAndAnswerAndKeepsAHistory) {
  OpenPage();
  // The text before the comment is sent, its blank kept; the status block follows.
  SendEntry("00 00 // Check, if ORB-16 is ready.");
  EXPECT_EQ(Log(), "00 00  ->  00 00\r\n");
  EXPECT_EQ(Commands().at(0), "00 00 ");
  Send("01 20");
  EXPECT_EQ(Log(), "00 00  ->  00 00\r\n01 20 ->  00 00 01 00\r\n");  // ROM-Zox
  Send("01 20");
  EXPECT_EQ(Commands().size(), 61u);  // each text once
  Send("  01 20 // again ");
  const Lines_ history = Commands();
  ASSERT_EQ(history.size(), 62u);
  EXPECT_EQ(history[0], "01 20 ");  // the newest first
  EXPECT_EQ(history[1], "01 20");
  EXPECT_EQ(history[2], "00 00 ");
  // A section header sends nothing and adds nothing.
  const std::string logged = Log();
  SendEntry("// ********** Configuration **********");
  EXPECT_EQ(Commands().size(), 62u);
  EXPECT_EQ(Log(), logged);
  // A driver error: logged with its code, its box, still in the history.
  Send("30 00 01");
  EXPECT_EQ(Log().substr(Log().rfind("30 00 01")), "30 00 01 -> Error A10\r\n");
  ASSERT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(Commands()[0], "30 00 01");
  // Delete empties the log.
  ui.Click(Item(kDelete));
  Pump();
  EXPECT_EQ(Log(), "");
}

TEST_F(MacroPageTest, PiecesThatAreNoNumberSendNothing) {
  OpenPage();
  for (const char* entry : {"26 f6 mL mH aE aF aG aH // Read block from address. #m:Number of byte(0...65531) "
                            "#a:address(32 Bit)",
                            "3b 02 SLN f // Init module with eeprom data. #SLN:Slot/Layer #f:0=only if bit 0 of "
                            "eeprom word 1 is 1, 1=always"}) {
    SendEntry(entry);
    EXPECT_EQ(NewBoxes(), (Lines_{"Error! Wrong input."}));
  }
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Commands().size(), 59u);
  // A piece longer than two digits sends its low byte: 1FF is FF.
  Send("01 1FF");
  EXPECT_EQ(Log(), "01 1FF -> Error A10\r\n");  // 01 FF: no command of the monitor's
}

TEST_F(MacroPageTest, UncheckedSendOnlyAtASupervisorLevelWithTheBoxChecked) {
  OpenPage(1);
  ASSERT_TRUE(UiDriver::Visible(Item(kUnchecked)));
  Send("30 00 01");  // one byte more than the format says: the check refuses it
  EXPECT_EQ(NewBoxes().size(), 1u);
  ui.Click(Item(kUnchecked));
  Pump();
  ASSERT_EQ(UiDriver::CheckState(Item(kUnchecked)), BST_CHECKED);
  Send("30 00 01");
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(CpuAt(1).led, 1);
  // Back at level 0 the checked send is used, whatever the box says.
  SetUserMode(0);
  Send("31 00 01");
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(CpuAt(1).led, 1);
  EXPECT_EQ(Log(), "30 00 01 -> Error A10\r\n30 00 01 ->  00 00\r\n31 00 01 -> Error A10\r\n");
}

TEST_F(MacroPageTest, LogEmptiesItselfNearItsLimit) {
  OpenPage();
  ::SendMessageA(Item(kLog), EM_SETLIMITTEXT, 1100, 0);  // lines start beyond 100: emptied
  const std::string line = "00 00 ->  00 00\r\n";
  for (int i = 0; i < 6; ++i) Send("00 00");
  EXPECT_EQ(Log().size(), 6 * line.size());
  Send("00 00");
  EXPECT_EQ(Log(), line);
}

TEST_F(MacroPageTest, CommandKeysInKrt32sLoop) {
  ChainFilter();
  OpenPage();
  ui.Click(Field());
  Pump();
  g_keys.clear();
  g_fieldProc = WNDPROC(::SetWindowLongPtrA(Field(), GWLP_WNDPROC, LONG_PTR(&RecordKeys)));
  for (UINT key : {UINT(VK_NUMPAD7), UINT(VK_NUMPAD8), UINT(VK_NUMPAD9), UINT(VK_NUMPAD0), UINT(VK_TAB),
                   UINT(VK_DIVIDE), UINT(VK_OEM_2), UINT('G'), UINT(VK_SPACE), UINT('A'), UINT(VK_BACK)})
    ui.Press(key);
  Pump();
  EXPECT_EQ(UiDriver::Text(Field()), "7890 ");
  // The keypad's digits arrive as the main keys; Tab, "/" and G never arrive.
  EXPECT_EQ(g_keys, (std::vector<WPARAM>{'7', '8', '9', '0', VK_SPACE, 'A', VK_BACK}));
  ::SetWindowLongPtrA(Field(), GWLP_WNDPROC, LONG_PTR(g_fieldProc));
  EXPECT_EQ(::GetFocus(), Field());  // Tab is swallowed
  ::SetWindowTextA(Field(), "");
  ui.Type("30 00");
  ui.Press(VK_RETURN);
  Pump();
  EXPECT_EQ(Log(), "30 00 ->  00 00\r\n");
  EXPECT_EQ(CpuAt(1).led, 1);
}

TEST_F(MacroPageTest, StartCommandRestartsTheModuleOrIsRefusedWithoutItsGuardBytes) {
  OpenPage();
  // A RAM Zox with a program installed on it.
  krt::testing::WriteHostFile(home() + "/drive_c/zox/orbp11-3.01r", "image");
  krt::testing::WriteHostFile(home() + "/drive_c/driver/t.exe", "MZ");
  DWORD cpu = 0;
  ASSERT_EQ(orbcall::orb_connect_cpu(0, 1, 0, nullptr, &cpu) & 0xFFFF, 0u);
  ASSERT_EQ(orbcall::orb_load_zox(cpu, "C:\\zox\\orbp11-3.01r") & 0xFFFF, 0u);
  OrbInstallRecord record{"C:\\driver\\t.exe", 0xA010, 0, 0x300, 0, 0, 0, 0x0008, 16};
  WORD task = 0;
  ASSERT_EQ(Install(cpu, &record, &task) & 0xFFFF, 0u);
  orbcall::orb_exit_cpu(&cpu);
  ASSERT_EQ(CpuAt(1).os, 2);

  Send("24 06 00 10 00 00 12 34");
  EXPECT_EQ(Log(), "24 06 00 10 00 00 12 34 ->  01 00\r\n");  // refused
  EXPECT_EQ(CpuAt(1).os, 2);
  SendEntry("24 06 00 00 00 00 a5 5a // Hardware reset");
  EXPECT_EQ(Log().substr(Log().find("24 06 00 00")), "24 06 00 00 00 00 A5 5A  ->  00 00\r\n");
  const bench::Cpu rom = CpuAt(1);
  EXPECT_EQ(rom.os, 1);
  EXPECT_EQ(rom.zox, "ROM");
  ASSERT_EQ(rom.tasks.size(), 1u);
  EXPECT_EQ(rom.tasks.begin()->first, 258);
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
