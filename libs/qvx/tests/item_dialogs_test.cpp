// The CPU and FPGA information windows through A_QVX's exports, and the library's filter
// giving its modeless windows their dialog keys in the caller's message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "board.h"
#include "ins_driver_fixture.h"
#include "win32/module.h"

namespace {

const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-6", "qvx": {"cpuType": 4, "manufacturer": 5, "coprocessor": 4, "clockMHz": 40}},
  {"board": 2, "kind": "QVX-7", "qvx": {"fpga": {"176": 1, "177": 1, "178": 1, "179": 0, "180": 0, "181": 0,
    "182": 0, "183": 0, "192": 0, "193": 0, "194": 0, "195": 0, "196": 1, "197": 0, "198": 0, "199": 0}}},
  {"board": 3, "kind": "QVX-8"}]})";

using ItemProc = HWND(WORD);
const w32::LazyProc<ItemProc> Cpu("A_QVX", "a_qvx_cpu");
const w32::LazyProc<ItemProc> Fpga("A_QVX", "a_qvx_fpga");
const w32::LazyProc<BOOL(MSG*)> Filter("A_QVX", "a_qvx_filter_msg");

std::string Text(HWND window) {
  char text[300] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::vector<std::string> CpuFields(HWND window) {
  std::vector<std::string> fields;
  for (int id = 1072; id <= 1076; ++id) fields.push_back(Text(GetDlgItem(window, id)));
  return fields;
}

class ItemDialogs : public InsDriverTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(kBench);
  }
  void TearDown() override {
    for (HWND w : opened_)
      if (IsWindow(w)) DestroyWindow(w);
    InsDriverTest::TearDown();
  }
  // Starts the board as KRT32 does before it opens an item; the exports act on it.
  static void Start(WORD type, WORD number) {
    CBoard* board = ChooseBoard(type);
    ASSERT_NE(board, nullptr);
    board->boardNumber = number;
    ASSERT_EQ(board->StartOrReset(), 0);
  }
  HWND Keep(HWND w) {
    if (w) opened_.push_back(w);
    return w;
  }

 private:
  std::vector<HWND> opened_;
};

TEST_F(ItemDialogs, CpuWindowShowsWhatWasReadWhenItOpened) {
  Start(6, 1);
  HWND first = Keep(Cpu(6));
  ASSERT_TRUE(IsWindow(first));
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(Text(first), "QVX-6 - CPU information");
  EXPECT_EQ(CpuFields(first), (std::vector<std::string>{"486", "Cyrix", "1", "487", "40"}));

  // Opened again while it exists: the same window, the board not read again.
  B().Change(1, [](bench::Board& b) {
    b.qvx.tasks[0].params[148] = 50;  // the operating system's clock parameter
    return bench::Code(0);
  });
  EXPECT_EQ(Cpu(6), first);
  EXPECT_EQ(CpuFields(first)[4], "40");

  // Exit ends it; the next call reads the board afresh into a new window, which closing ends.
  SendMessageA(first, WM_COMMAND, MAKEWPARAM(1014, BN_CLICKED), LPARAM(GetDlgItem(first, 1014)));
  EXPECT_FALSE(IsWindow(first));
  HWND second = Keep(Cpu(6));
  ASSERT_TRUE(IsWindow(second));
  EXPECT_EQ(CpuFields(second)[4], "50");
  SendMessageA(second, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(second));
  EXPECT_TRUE(IsWindow(Keep(Cpu(8))));
}

TEST_F(ItemDialogs, FpgaWindowShowsTheVersionsOfItsType) {
  Start(7, 2);
  HWND window = Keep(Fpga(7));
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(Text(window), "QVX-8 FPGA information");
  EXPECT_EQ(Text(GetDlgItem(window, 1178)), "IC3: Version 7\r\nIC4: Version 16");
  // The other types it serves share the one window; type 8 has none.
  EXPECT_EQ(Fpga(6), window);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(window, IDOK)));
  EXPECT_FALSE(IsWindow(window));
  Start(8, 3);
  EXPECT_EQ(Fpga(8), nullptr);
}

TEST_F(ItemDialogs, FilterGivesTheLibrarysWindowsTheirDialogKeys) {
  Start(6, 1);
  HWND cpu = Keep(Cpu(6));
  HWND fpga = Keep(Fpga(6));
  ASSERT_TRUE(IsWindow(cpu) && IsWindow(fpga));

  // A window of the caller's passes untouched.
  HWND foreign = Keep(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
  MSG other = {foreign, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_FALSE(Filter(&other));
  EXPECT_FALSE(Filter(nullptr));

  // Dispatched without the filter, Escape is just a key to the button.
  HWND exit = GetDlgItem(fpga, IDOK);
  SetFocus(exit);
  MSG escape = {exit, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  DispatchMessageA(&escape);
  EXPECT_TRUE(IsWindow(fpga));
  // Through it, Escape ends the window, and the item opens a new one afterwards.
  EXPECT_TRUE(Filter(&escape));
  EXPECT_FALSE(IsWindow(fpga));
  EXPECT_TRUE(IsWindow(Keep(Fpga(6))));

  // Enter presses the default button: the CPU window's Exit.
  MSG enter = {cpu, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(Filter(&enter));
  EXPECT_FALSE(IsWindow(cpu));
}

}  // namespace
