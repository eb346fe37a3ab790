// The memory window through a_qvx_memory: sizes, the view and its moves, address
// conversion, overwriting a line and dumping a range, against the bench's board memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "item_window_fixture.h"

namespace {

using krt::testing::UiDriver;

const w32::LazyProc<ItemProc> Memory("A_QVX", "a_qvx_memory");
const w32::LazyProc<BOOL(MSG*)> Filter("A_QVX", "a_qvx_filter_msg");

// A key as KRT32's message loop hands it to the library's filter first.
bool FilterKey(HWND target, WPARAM key) {
  MSG msg = {target, WM_KEYDOWN, key, 0, 0, {}};
  return Filter(&msg) != FALSE;
}

constexpr int kView = 1017, kScroll = 1019;

std::string Bench(const char* memory) {
  return std::string(R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {)") + memory + "}}]}";
}

class MemoryDialog : public ItemWindowTest {
 protected:
  HWND Open(const std::string& bench = Bench(R"("memA": 65536)")) {
    UseBench(bench);
    Start(6, 1);
    HWND w = Keep(Memory(6));
    EXPECT_TRUE(IsWindow(w));
    return w;
  }
  static std::vector<std::string> Lines(HWND w) { return UiDriver::Items(GetDlgItem(w, kView)); }
  // The address the view starts at, from its first line.
  static std::string First(HWND w) { return Lines(w).at(1).substr(0, 8); }
  static void Scroll(HWND w, WORD code, WORD position = 0) {
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(code, position), LPARAM(GetDlgItem(w, kScroll)));
  }
  static void PutRam(uint32_t address, std::vector<uint8_t> bytes) {
    B().Change(1, [&](bench::Board& b) {
      for (size_t i = 0; i < bytes.size(); ++i) {
        auto& page = b.qvx.ram[(address + i) / 4096];
        if (page.empty()) page.assign(4096, 0);
        page[(address + i) % 4096] = bytes[i];
      }
      return bench::Code(0);
    });
  }
  static uint8_t Ram(uint32_t address) {
    uint8_t v = 0;
    B().View(1, [&](const bench::Board* b) {
      auto it = b->qvx.ram.find(address / 4096);
      v = it == b->qvx.ram.end() ? 0 : it->second[address % 4096];
      return bench::Code(0);
    });
    return v;
  }
};

TEST_F(MemoryDialog, SizesByMagnitude) {
  const struct {
    const char* memory;
    const char* size;
  } cases[] = {
      {R"("memA": 65536, "memB": 66559, "memC": 65536)", "1023 B"},
      {R"("memA": 65536, "memB": 66560, "memC": 65536)", "1 KB"},
      {R"("memA": 65536, "memB": 1114112, "memC": 65536)", "1 MB"},
  };
  for (const auto& c : cases) {
    HWND w = Open(Bench(c.memory));
    EXPECT_EQ(Text(w), "QVX-6 - Memory informations");
    EXPECT_EQ(Text(w, 1078), c.size) << c.memory;
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
  }
}

TEST_F(MemoryDialog, ViewShowsTheBoardsBytes) {
  UseBench(Bench(R"("memC": 131072)"));
  PutRam(0x10000, {'A', 'b', 0x7D, 0x7E, 0x1F, 0x20, 0xFF, 0x00});
  Start(6, 1);
  HWND w = Keep(Memory(6));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_TRUE(UiDriver::Visible(GetDlgItem(w, 1021)));
  const auto lines = Lines(w);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "00010000:\t41\t62\t7D\t7E\t1F\t20\tFF\t00\tAb}\xB7\xB7 \xB7\xB7");
  EXPECT_EQ(lines[20].substr(0, 9), "00010098:");
  EXPECT_EQ(lines[21], "");
  // The free range as the board object computes it: first free address and its size.
  EXPECT_EQ(Text(w, 1080), "20000 hex - A0000 hex");
  EXPECT_EQ(Text(w, 1079), "524289 Bytes");
}

TEST_F(MemoryDialog, MovesStayInTheRange) {
  HWND w = Open();  // 10000 to 9FFFF at user level 0
  Scroll(w, SB_LINEUP);
  EXPECT_EQ(First(w), "00010000");
  Scroll(w, SB_LINEDOWN);
  EXPECT_EQ(First(w), "00010008");
  Scroll(w, SB_PAGEDOWN);
  EXPECT_EQ(First(w), "000100A8");
  Scroll(w, SB_PAGEUP);
  Scroll(w, SB_PAGEUP);
  EXPECT_EQ(First(w), "00010000");

  // The thumb: start + (end - start) x 9000 / 10000, which overflows 32 bits here.
  Scroll(w, SB_THUMBPOSITION, 9000);
  EXPECT_EQ(First(w), "00091998");
  EXPECT_EQ(UiDriver::Position(GetDlgItem(w, kScroll)), 9000);
  Scroll(w, SB_THUMBPOSITION, 10000);
  EXPECT_EQ(First(w), "0009FF5F");
  // Page down near the highest address stops at the highest - 160.
  Scroll(w, SB_PAGEUP);
  Scroll(w, SB_PAGEDOWN);
  Scroll(w, SB_PAGEDOWN);
  EXPECT_EQ(First(w), "0009FF5F");
  EXPECT_EQ(UiDriver::Position(GetDlgItem(w, kScroll)), 9997);

  // Selecting the empty lines moves by a line and selects the line next to it.
  HWND list = GetDlgItem(w, kView);
  ui_.ClickItem(list, 0);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(First(w), "0009FF57");
  EXPECT_EQ(UiDriver::CurrentItem(list), 1);
  ui_.ClickItem(list, 21);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(First(w), "0009FF5F");
  EXPECT_EQ(UiDriver::CurrentItem(list), 20);
  // Page Up and Page Down in the list are the dialog's.
  EXPECT_TRUE(FilterKey(list, VK_PRIOR));
  EXPECT_EQ(First(w), "0009FEBF");
  EXPECT_TRUE(FilterKey(list, VK_NEXT));
  EXPECT_EQ(First(w), "0009FF5F");
}

TEST_F(MemoryDialog, GotoAndAddressConversion) {
  HWND w = Open();
  const struct {
    const char* text;
    const char* first;
  } gotos[] = {
      {"12345", "00012345"},
      {"xyz", "00012345"},  // not hexadecimal: the view stays
      {"100", "00010000"},  // below the lowest address
      {"FFFFFFFF", "0009FF5F"},
  };
  for (const auto& g : gotos) {
    SetDlgItemTextA(w, 1026, g.text);
    Command(w, 1025);
    ASSERT_TRUE(IsWindow(w)) << g.text;
    ASSERT_EQ(Lines(w).size(), 22u) << g.text << boxes_.Count();
    EXPECT_EQ(First(w), g.first) << g.text;
  }
  // Enter in the field goes there too, and does not end the window.
  SetDlgItemTextA(w, 1026, "20000");
  EXPECT_TRUE(FilterKey(GetDlgItem(w, 1026), VK_RETURN));
  EXPECT_EQ(First(w), "00020000");
  EXPECT_TRUE(IsWindow(w));

  ui_.TypeInto(GetDlgItem(w, 1007), "12345");
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(w, 1030), "1234");
  EXPECT_EQ(Text(w, 1031), "0005");
  EXPECT_EQ(Text(w, 1007), "12345");
  ui_.TypeInto(GetDlgItem(w, 1030), "A000");
  UiDriver::RunUntilIdle();
  ui_.TypeInto(GetDlgItem(w, 1031), "0010");
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(w, 1007), "A0010");
}

TEST_F(MemoryDialog, OverwritingALineAtTheSupervisorLevels) {
  SetLevel(1);
  HWND w = Open();
  HWND list = GetDlgItem(w, kView);
  PutRam(0x10008, {1, 2, 3, 4, 5, 6, 7, 8});
  Command(w, 1106);  // Update reads the board afresh
  std::string address, bytes;
  auto edit = [&](const char* text) {
    ui_.WhenShown("Memory editor", [&, text](HWND d) {
      address = Text(d, 1147);
      bytes = Text(d, 1146);
      SetDlgItemTextA(d, 1146, text);
      ui_.ClickButton(d, IDOK);
    });
  };
  // Lowest address at level 1 is memA (here 10000).
  edit("41 42 zz");
  ui_.DoubleClickItem(list, 2);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(address, "10008");
  EXPECT_EQ(bytes, "01 02 03 04 05 06 07 08 ");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Error! Wrong input.");
  EXPECT_EQ(Ram(0x10008), 1);  // nothing written

  edit("41 42 43 44 45 46 47 48 49");  // any number of bytes
  ui_.DoubleClickItem(list, 2);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Ram(0x10008), 0x41);
  EXPECT_EQ(Ram(0x10010), 0x49);
  EXPECT_EQ(Lines(w)[2].substr(0, 10), "00010008:\t");
  EXPECT_NE(Lines(w)[2].find("ABCDEFGH"), std::string::npos);

  // At user level 0 a double-click opens nothing.
  SetLevel(0);
  bool shown = false;
  ui_.WhenShown("Memory editor", [&](HWND d) {
    shown = true;
    ui_.ClickButton(d, IDCANCEL);
  });
  ui_.DoubleClickItem(list, 2);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(shown);
}

TEST_F(MemoryDialog, DumpsARangeToATextFile) {
  SetLevel(1);
  HWND w = Open(Bench(R"("memA": 0)"));
  std::vector<uint8_t> bytes(16);
  for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(0xA0 + i);
  PutRam(0x100, bytes);
  const std::string host = home() + "/drive_c/dump.txt";
  auto save = [&](const char* start, const char* stop, const char* line, bool address, const char* file) {
    ui_.WhenShown("Save memory", [=, this](HWND d) {
      EXPECT_EQ(Text(d, 1172), "1");
      SetDlgItemTextA(d, 1152, start);
      SetDlgItemTextA(d, 1153, stop);
      SetDlgItemTextA(d, 1172, line);
      SendMessageA(GetDlgItem(d, 1173), BM_SETCHECK, address ? BST_CHECKED : BST_UNCHECKED, 0);
      SetDlgItemTextA(d, 1154, file);
      ui_.ClickButton(d, IDOK);
      // A refused input keeps the dialog: cancel it then.
      if (IsWindow(d)) ui_.ClickButton(d, IDCANCEL);
    });
    Command(w, 1021);
  };
  auto read = [&] {
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };

  save("100", "10F", "8", true, "C:\\dump.txt");
  EXPECT_EQ(read(),
            "\r00000100: A0 A1 A2 A3 A4 A5 A6 A7 \r00000108: A8 A9 AA AB AC AD AE AF "
            "\r\r\n***************************\r\r\nMemory dump: 100 hex to 10F hex");
  EXPECT_EQ(boxes_.Count(), 0u);

  // Refused inputs: no file is touched.
  const struct {
    const char *start, *stop, *line, *box;
  } refused[] = {
      {"10F", "100", "8", "Stop address must be larger than start address!"},
      {"1OO", "10F", "8", "Error! Wrong input."},
      {"100", "10F", "0", nullptr},  // the range message of the line size
  };
  for (const auto& r : refused) {
    const size_t before = boxes_.Count();
    save(r.start, r.stop, r.line, false, "C:\\other.txt");
    ASSERT_EQ(boxes_.Count(), before + 1) << r.start;
    if (r.box) {
      EXPECT_EQ(boxes_.Boxes().back().text, r.box);
    }
  }
  EXPECT_NE(access((home() + "/drive_c/other.txt").c_str(), F_OK), 0);

  save("100", "10F", "8", false, "C:\\no\\such\\folder\\x.txt");
  EXPECT_EQ(boxes_.Boxes().back().text, "File error!");

  // An error while reading ends the dump after its box: the first piece stands, no trailer.
  B().Inject(bench::Fault{"qv8_read_ram", 0x0005, 1, 2});
  const size_t before = boxes_.Count();
  save("0", "1FFFF", "65535", false, "C:\\dump.txt");
  EXPECT_EQ(boxes_.Count(), before + 1);
  const std::string cut = read();
  EXPECT_EQ(cut.find("Memory dump"), std::string::npos);
  EXPECT_EQ(cut.size(), 65536u * 3 + 2);  // bytes of the first piece, two line starts
}

TEST_F(MemoryDialog, OneWindowAndABoardErrorEndsIt) {
  HWND w = Open();
  EXPECT_EQ(Memory(6), w);
  B().Inject(bench::Fault{"qv8_read_ram", 0x0005});
  Command(w, 1106);
  EXPECT_EQ(boxes_.Count(), 1u);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(IsWindow(w));
  HWND again = Keep(Memory(6));
  EXPECT_TRUE(IsWindow(again));
  EXPECT_NE(again, w);
}

}  // namespace
