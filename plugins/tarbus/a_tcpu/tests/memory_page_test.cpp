// The Memory page through KRT32 on the bench's CPU module: sizes by OS, the dump lines, the
// window's moves at both ends of the address range, Goto, editing a line, and dump files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"
#include "testing/home.h"

namespace {

using krt::testing::UiDriver;
using Lines_ = std::vector<std::string>;

constexpr int kSize = 1078, kFree = 1079, kFreeRange = 1080, kList = 1017, kScroll = 1019, kAddress = 1026,
              kSave = 1021, kUpdate = 1106;

// Slot 1: an ORB-P11 under ROM-Zox with 1 MiB of RAM; slot 2 one under Cezox; slot 3 one
// with 128 KiB.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}},
    {"slot": 2, "kind": "ORB-P11", "cpu": {"os": "cezox"}},
    {"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom", "ram": {"size": 131072, "freeStart": 65536, "freeEnd": 131071}}}]}]})";

class MemoryPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
  }
  HWND OpenPage(WORD slot) {
    page_ = ShowPage(Open(slot), "Memory");
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  HWND Item(int id) const { return ::GetDlgItem(page_, id); }
  std::string Text(int id) const { return UiDriver::Text(Item(id)); }
  Lines_ Lines() const { return UiDriver::Items(Item(kList)); }
  std::string First() const { return Lines().at(1).substr(0, 8); }
  void Scroll(WORD code, WORD position = 0) {
    ::SendMessageA(page_, WM_VSCROLL, MAKEWPARAM(code, position), LPARAM(Item(kScroll)));
    Pump();
  }
  void Goto(const std::string& text) {
    ui.TypeInto(Item(kAddress), text);
    ::SetFocus(Item(kAddress));
    ui.Press(VK_RETURN);
    Pump();
  }
  // The module's memory, as the driver gives and takes it.
  static void Put(WORD slot, DWORD address, std::vector<BYTE> bytes) {
    DWORD cpu = 0;
    ASSERT_EQ(orbcall::orb_connect_cpu(0, slot, 0, nullptr, &cpu) & 0xFFFF, 0u);
    DWORD length = DWORD(bytes.size());
    EXPECT_EQ(orbcall::orb_write_memory(cpu, address, &length, bytes.data()) & 0xFFFF, 0u);
    orbcall::orb_exit_cpu(&cpu);
  }
  static BYTE At(WORD slot, DWORD address) {
    return bench::Bench::Current()->View(0, [&](const bench::Board* b) {
      const bench::Cpu& c = *b->ModuleAt(slot, 0)->cpu;
      auto it = c.memory.find(address / 4096);
      return it == c.memory.end() ? BYTE(0) : it->second[address % 4096];
    });
  }
  Lines_ NewBoxes() {
    Lines_ texts;
    for (size_t i = seen_; i < boxes.Count(); ++i) texts.push_back(boxes.Boxes()[i].text);
    seen_ = boxes.Count();
    return texts;
  }
  std::string Read(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Save(const char* start, const char* stop, const char* line, bool address, const char* file) {
    ui.WhenShown("Save memory", [=, this](HWND d) {
      EXPECT_EQ(UiDriver::Text(::GetDlgItem(d, 1172)), "1");
      ::SetDlgItemTextA(d, 1152, start);
      ::SetDlgItemTextA(d, 1153, stop);
      ::SetDlgItemTextA(d, 1172, line);
      ::SendMessageA(::GetDlgItem(d, 1173), BM_SETCHECK, address ? BST_CHECKED : BST_UNCHECKED, 0);
      ::SetDlgItemTextA(d, 1154, file);
      ui.ClickButton(d, IDOK);
      if (::IsWindow(d)) ui.ClickButton(d, IDCANCEL);  // a refused input keeps the dialog
    });
    ui.Click(Item(kSave));
    Pump();
  }

  HWND page_ = nullptr;
  size_t seen_ = 0;
};

TEST_F(MemoryPageTest, SizesAndFreeRangeByOs) {
  const struct {
    WORD slot;
    const char *size, *free, *range;
  } cases[] = {
      {1, "1.00 MB", "768.00 KB", "40000h - FFFFFh"},
      {2, "4.00 GB", "4.00 GB", "0h - FFFFFFFFh"},  // Cezox: the driver is not asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    OpenPage(c.slot);
    EXPECT_EQ(Text(kSize), c.size);
    EXPECT_EQ(Text(kFree), c.free);
    EXPECT_EQ(Text(kFreeRange), c.range);
  }
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(MemoryPageTest, DumpLinesShowTheModulesBytes) {
  Put(1, 0, {0x41, 0x7E, 0x0D, 0x20, 0x7D, 0x1F, 0xFF, 0x00});
  OpenPage(1);
  const Lines_ lines = Lines();
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "00000000:\t41\t7E\t0D\t20\t7D\t1F\tFF\t00\tA\xB7\xB7 }\xB7\xB7\xB7");
  EXPECT_EQ(lines[20].substr(0, 10), "00000098:\t");
  EXPECT_EQ(lines[21], "");
  // Update reads the module afresh.
  Put(1, 0x98, {'Z'});
  ui.Click(Item(kUpdate));
  Pump();
  EXPECT_EQ(Lines()[20], "00000098:\t5A\t00\t00\t00\t00\t00\t00\t00\tZ\xB7\xB7\xB7\xB7\xB7\xB7\xB7");
}

TEST_F(MemoryPageTest, WindowMovesStayInTheRangeAtBothEnds) {
  ChainFilter();
  OpenPage(1);
  Scroll(SB_LINEUP);
  EXPECT_EQ(First(), "00000000");
  Scroll(SB_LINEDOWN);
  EXPECT_EQ(First(), "00000008");
  Scroll(SB_PAGEDOWN);
  EXPECT_EQ(First(), "000000A8");
  Scroll(SB_PAGEUP);
  Scroll(SB_PAGEUP);
  EXPECT_EQ(First(), "00000000");
  EXPECT_EQ(UiDriver::Position(Item(kScroll)), 0);
  // The thumb at the bottom shows the last 160 bytes (outside the RAM: the read's box).
  Scroll(SB_THUMBPOSITION, 10000);
  EXPECT_EQ(First(), "FFFFFF5F");
  EXPECT_EQ(UiDriver::Position(Item(kScroll)), 10000);
  Scroll(SB_THUMBPOSITION, 0);
  EXPECT_EQ(First(), "00000000");
  EXPECT_EQ(NewBoxes().size(), 1u);

  // Goto: a hexadecimal address, the top one as the last window; no number, no move.
  Goto("1000");
  EXPECT_EQ(First(), "00001000");
  EXPECT_EQ(Text(kAddress), "1000");
  Goto("xyz");
  EXPECT_EQ(NewBoxes(), (Lines_{"Wrong address format!"}));
  EXPECT_EQ(First(), "00001000");
  Goto("FFFFFFFF");
  EXPECT_EQ(First(), "FFFFFF5F");
  // Near the top every step stays below the end: nothing wraps.
  Scroll(SB_LINEDOWN);
  EXPECT_EQ(First(), "FFFFFF5F");
  Scroll(SB_PAGEDOWN);
  EXPECT_EQ(First(), "FFFFFF5F");
  EXPECT_EQ(UiDriver::Position(Item(kScroll)), 9999);
  Scroll(SB_LINEUP);
  EXPECT_EQ(First(), "FFFFFF57");
  for (const std::string& box : NewBoxes()) EXPECT_EQ(box.rfind("ERROR (0x", 0), 0u) << box;

  // Page keys in the list, and the empty end lines, scroll the window.
  Goto("100");
  HWND list = Item(kList);
  ui.ClickItem(list, 3);
  Pump();
  ui.Press(VK_NEXT);
  Pump();
  EXPECT_EQ(First(), "000001A0");
  ui.Press(VK_PRIOR);
  ui.Press(VK_PRIOR);
  Pump();
  EXPECT_EQ(First(), "00000060");
  Goto("100");
  ui.ClickItem(list, 0);
  Pump();
  EXPECT_EQ(First(), "000000F8");
  EXPECT_EQ(UiDriver::CurrentItem(list), 1);
  ui.ClickItem(list, 21);
  Pump();
  EXPECT_EQ(First(), "00000100");
  EXPECT_EQ(UiDriver::CurrentItem(list), 20);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(MemoryPageTest, EditingALineWritesWhatWasTyped) {
  Put(1, 8, {1, 2, 3, 4, 5, 6, 7, 8});
  OpenPage(1);
  HWND list = Item(kList);
  std::string start, bytes;
  auto edit = [&](const char* text) {
    ui.WhenShown("Memory editor", [&, text](HWND d) {
      start = UiDriver::Text(::GetDlgItem(d, 1147));
      bytes = UiDriver::Text(::GetDlgItem(d, 1146));
      ::SetDlgItemTextA(d, 1146, text);
      ui.ClickButton(d, IDOK);
    });
    ui.DoubleClickItem(list, 2);
    Pump();
  };
  edit("1  2 3");
  EXPECT_EQ(start, "8");
  EXPECT_EQ(bytes, "01 02 03 04 05 06 07 08 ");
  EXPECT_EQ(std::vector<BYTE>({At(1, 8), At(1, 9), At(1, 10), At(1, 11)}), (std::vector<BYTE>{1, 2, 3, 4}));
  edit("1FF 0 41");
  EXPECT_EQ(std::vector<BYTE>({At(1, 8), At(1, 9), At(1, 10), At(1, 11)}), (std::vector<BYTE>{0xFF, 0, 0x41, 4}));
  EXPECT_EQ(Lines()[2], "00000008:\tFF\t00\t41\t04\t05\t06\t07\t08\t\xB7\xB7" "A\xB7\xB7\xB7\xB7\xB7");
  EXPECT_EQ(UiDriver::CurrentItem(list), 2);
  EXPECT_TRUE(NewBoxes().empty());
  // A piece that is no number writes nothing at all.
  edit("42 zz 43");
  EXPECT_EQ(NewBoxes(), (Lines_{"Error! Wrong input."}));
  EXPECT_EQ(At(1, 8), 0xFF);
  // A write the driver refuses shows its box.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_write_memory", .code = 0x0109, .count = -1});
  edit("55");
  bench::Bench::Current()->ClearFaults();
  ASSERT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(At(1, 8), 0xFF);
}

TEST_F(MemoryPageTest, SaveWritesTheDumpFileAndStopsAtAFailedPiece) {
  std::vector<BYTE> bytes(16);
  for (int i = 0; i < 16; ++i) bytes[size_t(i)] = BYTE(0xA0 + i);
  Put(3, 0x100, bytes);
  OpenPage(3);
  const std::string host = home() + "/drive_c/dump.txt";
  Save("100", "10F", "8", true, "C:\\dump.txt");
  EXPECT_EQ(Read(host),
            "\r00000100: A0 A1 A2 A3 A4 A5 A6 A7 \r00000108: A8 A9 AA AB AC AD AE AF "
            "\r\r\n******************************\r\r\nMemory dump: 100h to 10Fh");
  EXPECT_TRUE(NewBoxes().empty());

  Save("10F", "100", "8", false, "C:\\other.txt");
  EXPECT_EQ(NewBoxes(), (Lines_{"Stop address must be larger than start address!"}));
  Save("100", "10F", "8", false, "C:\\no\\such\\folder\\x.txt");
  EXPECT_EQ(NewBoxes(), (Lines_{"File error!"}));

  // The whole address space streams piece by piece until the first piece that fails: the
  // file keeps the bytes read before it, without the closing lines, and one box follows.
  Save("0", "FFFFFFFF", "65535", false, "C:\\dump.txt");
  const Lines_ shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("ERROR (0x", 0), 0u) << shown[0];
  std::string cut = Read(host);
  EXPECT_EQ(cut.size(), 2u * 65535u * 3u + 2u);  // two pieces in the 128 KiB, two line starts
  EXPECT_EQ(cut.find("Memory dump"), std::string::npos);
  EXPECT_EQ(cut.substr(0x100 * 3 + 1, 3), "A0 ");

  // A read error in the second piece of a range inside the RAM ends the file there.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_memory", .code = 0x0109, .count = 1, .skip = 1});
  Save("0", "1FFFF", "65535", false, "C:\\dump.txt");
  ASSERT_EQ(NewBoxes().size(), 1u);
  cut = Read(host);
  EXPECT_EQ(cut.size(), 65535u * 3u + 1u);
  EXPECT_EQ(cut.find("Memory dump"), std::string::npos);
}

}  // namespace
