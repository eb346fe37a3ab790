// The carrier sheets of a_tboard, opened as KRT32 opens a carrier's central-chip node, on
// benches built in the tests: pages, title, style and icon by carrier type; the error box
// and no window for an unknown type; the General page's texts and pictures; the LED pages
// against the bench's LEDs; closing frees every channel; and, on the default bench, the
// sheets a double-click on the tree's central-chip nodes opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "commctrl.h"
#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "tboard_resource.h"
#include "testing/ui_driver.h"

namespace {

using krt::testing::UiDriver;
using Tabs = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// One carrier of each type; the chips answer with the serial number 500000 + board.
const char kBench[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "version": "B2",
   "chip": {"production": {"version": 4, "serial": 238017, "date": "2021-03-09", "state": "Passed"}}},
  {"board": 1, "kind": "ORB-240", "chip": {"variant": 3}},
  {"board": 2, "kind": "ORB-241"},
  {"board": 3, "kind": "ORB-242", "chip": {"variant": 0}},
  {"board": 4, "kind": "ORB-242", "chip": {"variant": 3}},
  {"board": 5, "kind": "ORB-243"},
  {"board": 6, "kind": "ORB-244"},
  {"board": 7, "kind": "ORB-768"},
  {"board": 8, "kind": "ORB-1024", "chip": {"variant": 4}},
  {"board": 9, "kind": "ORB-1536", "chip": {"version": "A3", "serial": 153602}},
  {"board": 10, "kind": "ORB-242", "chip": {"variant": 1}},
  {"board": 11, "kind": "ORB-242", "chip": {"variant": 2}},
  {"board": 12, "kind": "ORB-242", "pcDrivers": false}
]})";

constexpr int kLedTab = 2;  // General, EEPROM, then the LED page

// The bitmap's size and bits, to compare pictures.
std::string Picture(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof bm, &bm)) return "<none>";
  std::string bits(size_t(bm.bmWidthBytes) * bm.bmHeight, '\0');
  ::GetBitmapBits(bitmap, int32_t(bits.size()), bits.data());
  return std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight) + ":" + bits;
}

std::string PluginPicture(int id) {
  if (id <= 0) return "<none>";
  HBITMAP bitmap = ::LoadBitmapA(::GetModuleHandleA("a_tboard"), MAKEINTRESOURCE(id));
  std::string picture = Picture(bitmap);
  ::DeleteObject(bitmap);
  return picture;
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}
int ThreadWindows() {
  int count = 0;
  ::EnumThreadWindows(::GetCurrentThreadId(), CountWindow, LPARAM(&count));
  return count;
}

class TBoardTest : public ShellTest {
 protected:
  void TearDown() override {
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }

  void StartKrt32(const char* bench = kBench) {
    if (bench) UseBench(bench);
    ASSERT_TRUE(Start());
    Pump();
  }
  // Opens the carrier's sheet as KRT32 opens its central-chip node.
  HWND Open(WORD board, DWORD type, WORD slot) {
    HWND sheet = Frame().OpenModulePlugin("a_tboard", "a_tboard", board, slot, 0, type);
    Frame().TrackPluginWindow(sheet);
    Pump();
    return sheet;
  }
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
    UiDriver::RunUntilIdle();
  }
  void Close(HWND sheet) {
    ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
  }
  static HWND TabOf(HWND sheet) { return ::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL); }
  static HWND PageOf(HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  HWND ShowPage(HWND sheet, int index) {
    ::SendMessageA(sheet, PSM_SETCURSEL, WPARAM(index), 0);
    Pump();
    return PageOf(sheet);
  }
  void ClickOn(HWND control) {
    ui.Click(control);
    Pump();
  }

  // The bench's side: the chip's LED bytes, the board LED bits, the chip's open channels.
  Bytes Leds(WORD board, WORD slot) {
    return B().View(board, [&](const bench::Board* b) { return b->ModuleAt(slot, 0)->leds; });
  }
  void SetLed(WORD board, WORD slot, int led, uint8_t value) {
    B().ChangeVolatile(board, [&](bench::Board& b) {
      b.ModuleAt(slot, 0)->leds[size_t(led)] = value;
      return bench::Code(0);
    });
  }
  DWORD BoardLed(WORD board) {
    return B().View(board, [](const bench::Board* b) { return b->led; });
  }
  std::vector<Bytes> Channels(WORD board, WORD slot) { return B().OpenChannels(board, slot, 0); }
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts = BoxTexts();
    texts.erase(texts.begin(), texts.begin() + std::min(texts.size(), seen_));
    seen_ = BoxTexts().size();
    return texts;
  }

  UiDriver ui;
  size_t seen_ = 0;
};

TEST_F(TBoardTest, SheetHoldsThePagesOfItsCarrierTypeUnderTheChipsName) {
  StartKrt32();
  const Tabs two = {"General", "EEPROM"}, led = {"General", "EEPROM", "LED"};
  struct Case {
    WORD board;
    DWORD type;
    WORD slot;
    Tabs tabs;
    const char* title;
  } cases[] = {
      {0, 238, 9, {"General", "EEPROM", "LED", "Block"}, "ORB-238 Central-Chip"},
      {1, 240, 9, two, "ORB-240 Central-Chip"},
      {2, 241, 9, two, "ORB-241 Central-Chip"},
      {3, 242, 9, led, "ORB-242/3 Central-Chip"},
      {5, 243, 12, led, "ORB-243 Central-Chip"},
      {6, 244, 12, led, "ORB-244 Central-Chip"},
      {7, 768, 12, two, "ORB-768 Central-Chip"},
      {8, 1024, 12, two, "ORB-1024/D Central-Chip 1"},
      {9, 1536, 0, led, "ORB-1536 Central-Chip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    HWND sheet = Open(c.board, c.type, c.slot);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::TabItems(TabOf(sheet)), c.tabs);
    EXPECT_EQ(UiDriver::Text(sheet), c.title);
    EXPECT_EQ(DWORD(::GetWindowLongA(sheet, GWL_STYLE)) & 0xFFFF0000u, 0x90CA0000u);
    EXPECT_NE(HICON(::SendMessageA(sheet, WM_GETICON, ICON_BIG, 0)), nullptr);
    EXPECT_EQ(::GetWindow(sheet, GW_OWNER), Frame().m_hWnd);
    // KRT32 keeps the handle in its window list.
    ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
    EXPECT_EQ(Frame().pluginWindows[0], sheet);
    Close(sheet);
    EXPECT_FALSE(::IsWindow(sheet));
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// An unknown carrier type and a failing board information of an ORB-1536 show the error
// and leave no window; the entry answers 0.
TEST_F(TBoardTest, NoSheetForAnUnknownTypeOrAFailingBoardInformation) {
  StartKrt32();
  B().Inject({.call = "orb_get_board_info", .code = 1800, .count = -1, .board = 9});
  struct Case {
    WORD board;
    DWORD type;
    WORD slot;
    const char* box;
  } cases[] = {
      {0, 239, 9, "ERROR (0x202):\n"},
      {0, 0, 9, "ERROR (0x202):\n"},
      {9, 1536, 0, "ERROR (0x708):\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    NewBoxes();
    const int windows = ThreadWindows();
    EXPECT_EQ(Open(c.board, c.type, c.slot), nullptr);
    const std::vector<std::string> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 15), c.box);
    EXPECT_EQ(ThreadWindows(), windows);
    EXPECT_EQ(Frame().pluginWindows.GetSize(), 0);
  }
}

TEST_F(TBoardTest, GeneralPageShowsTheChipBesideItsBoardsPicture) {
  StartKrt32();
  const int ids[] = {IDC_EDIT_TYPE,  IDC_EDIT_BOARD_ID, IDC_EDIT_SLOT_LAYER, IDC_EDIT_SERIAL,
                     IDC_EDIT_VERSION, IDC_EDIT_STATE,  IDC_EDIT_DATE,       IDC_EDIT_CHIP_DESIGN};
  struct Case {
    WORD board;
    DWORD type;
    WORD slot;
    int picture;  // 0: none
    std::vector<std::string> fields;  // the ids above, in order; empty: not looked at
  } cases[] = {
      {0, 238, 9, IDB_BOARD_ORB238,
       {"ORB-238 Central-Chip", "0", "9 / 0", "238017", "B.2", "Passed", "2021-03-09", "C (3)"}},
      {1, 240, 9, IDB_BOARD_ORB240, {}},
      {2, 241, 9, IDB_BOARD_ORB241, {}},
      {3, 242, 9, IDB_BOARD_ORB242_3, {}},
      {10, 242, 9, IDB_BOARD_ORB242_4, {}},
      {11, 242, 9, IDB_BOARD_ORB242_6, {}},
      {4, 242, 9, 0, {"ORB-242/x Central-Chip", "4", "9 / 0", "500004", "A.1", "OK", "2020-01-01", "C (3)"}},
      {5, 243, 12, IDB_BOARD_ORB243, {}},
      {6, 244, 12, IDB_BOARD_ORB244, {}},
      {7, 768, 13, IDB_BOARD_KIT, {"ORB-768 Central-Chip", "7", "13 / 0", "500008", "A.1", "OK", "2020-01-01", "C (3)"}},
      {8, 1024, 12, IDB_BOARD_KIT, {}},
      {9, 1536, 0, IDB_BOARD_ORB1536, {"ORB-1536 Central-Chip", "9", "0 / 0", "153602", "A.3", "OK", "2020-01-01", "C (3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " on board " << c.board);
    HWND sheet = Open(c.board, c.type, c.slot);
    ASSERT_TRUE(::IsWindow(sheet));
    HWND page = PageOf(sheet);
    for (size_t i = 0; i < c.fields.size(); ++i)
      EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, ids[i])), c.fields[i]) << ids[i];
    const HBITMAP shown = HBITMAP(::SendDlgItemMessageA(page, IDC_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ(Picture(shown), PluginPicture(c.picture));
    Close(sheet);
  }
  // The description of the chip.
  HWND sheet = Open(0, 238, 9);
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(PageOf(sheet), IDC_EDIT_DESCRIPTION)),
            "Central chip of the ORB-238 carrier board");
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(TBoardTest, PicturesAreTheBoardsOwnAndTheBlockDiagramIsFullSize) {
  StartKrt32();
  HWND sheet = Open(0, 238, 9);  // loads the plug-in
  EXPECT_EQ(PluginPicture(IDB_BOARD_ORB238).substr(0, 8), "210x155:");
  EXPECT_NE(PluginPicture(IDB_BOARD_ORB238), PluginPicture(IDB_BOARD_ORB240));
  EXPECT_NE(PluginPicture(IDB_BOARD_ORB242_3), PluginPicture(IDB_BOARD_ORB242_4));
  HWND block = ShowPage(sheet, 3);
  const HBITMAP shown = HBITMAP(::SendDlgItemMessageA(block, IDC_BLOCK_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
  EXPECT_EQ(Picture(shown).substr(0, 8), "650x462:");
  EXPECT_EQ(Picture(shown), PluginPicture(IDB_ORB238_BLOCK));
}

// The page stays empty when the chip cannot be identified again or its design not be read.
TEST_F(TBoardTest, GeneralPageStaysEmptyWhenTheChipCannotBeRead) {
  StartKrt32();
  struct Case {
    const char* why;
    bench::Fault fault;
    WORD board;
    DWORD type;
    WORD slot;
  } cases[] = {
      {"chip design", {.call = "orb_read_port", .code = 0x0A40, .count = -1, .board = 0}, 0, 238, 9},
      // The sheet's identification passes, the page's own fails.
      {"identity", {.call = "orb_get_board_info", .code = 1800, .count = -1, .skip = 1, .board = 9}, 9, 1536, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    B().ClearFaults();
    B().Inject(c.fault);
    HWND sheet = Open(c.board, c.type, c.slot);
    ASSERT_TRUE(::IsWindow(sheet));
    HWND page = PageOf(sheet);
    for (int id : {IDC_EDIT_TYPE, IDC_EDIT_BOARD_ID, IDC_EDIT_SLOT_LAYER, IDC_EDIT_SERIAL, IDC_EDIT_VERSION,
                   IDC_EDIT_STATE, IDC_EDIT_DATE, IDC_EDIT_CHIP_DESIGN, IDC_EDIT_DESCRIPTION})
      EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, id)), "") << id;
    EXPECT_EQ(::SendDlgItemMessageA(page, IDC_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_TRUE(NewBoxes().empty());
    Close(sheet);
  }
}

// ORB-242 and ORB-1536: the LED goes off when the page is first shown; each click writes
// the button's state and captions it.
TEST_F(TBoardTest, OneLedPagesSwitchTheLedOffFirstAndThenAsClicked) {
  StartKrt32();
  SetLed(3, 9, 0, 1);
  B().ChangeVolatile(9, [](bench::Board& b) {
    b.led = 1;
    return bench::Code(0);
  });
  struct Case {
    WORD board;
    DWORD type;
    WORD slot;
  } cases[] = {{3, 242, 9}, {9, 1536, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto ledOn = [&] { return c.type == 1536 ? (BoardLed(c.board) & 1) : Leds(c.board, c.slot)[0]; };
    ASSERT_EQ(ledOn(), 1u);
    HWND sheet = Open(c.board, c.type, c.slot);
    ASSERT_EQ(ledOn(), 1u);  // until the page shows
    HWND button = ::GetDlgItem(ShowPage(sheet, kLedTab), IDC_BUTTON_LED);
    EXPECT_EQ(ledOn(), 0u);
    EXPECT_EQ(UiDriver::Text(button), "off");
    EXPECT_EQ(UiDriver::CheckState(button), BST_UNCHECKED);
    ClickOn(button);
    EXPECT_EQ(ledOn(), 1u);
    EXPECT_EQ(UiDriver::Text(button), "on");
    ClickOn(button);
    EXPECT_EQ(ledOn(), 0u);
    EXPECT_EQ(UiDriver::Text(button), "off");
    // The ORB-242's one channel; the ORB-1536 uses none.
    const std::vector<Bytes> open = Channels(c.board, c.slot);
    if (c.type == 242) {
      ASSERT_EQ(open.size(), 1u);
      EXPECT_EQ(open[0], (Bytes{1, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
    } else {
      EXPECT_TRUE(open.empty());
    }
    Close(sheet);
    EXPECT_TRUE(Channels(c.board, c.slot).empty());
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// ORB-243 and ORB-244: a lit LED shows as a pressed "on" button; each click reopens that
// LED's channel and writes the button's state.
TEST_F(TBoardTest, TwoLedPagesShowTheLedsAndReopenTheChannelOnEachClick) {
  StartKrt32();
  const Bytes link = {1, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
  const Bytes power = {1, 0, 2, 4, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0};
  for (WORD board : {WORD(5), WORD(6)}) {
    SCOPED_TRACE(board);
    SetLed(board, 12, 1, 1);  // the Power LED is on
    HWND sheet = Open(board, board == 5 ? 243 : 244, 12);
    HWND page = ShowPage(sheet, kLedTab);
    HWND linkButton = ::GetDlgItem(page, IDC_BUTTON_LINK_LED), powerButton = ::GetDlgItem(page, IDC_BUTTON_POWER_LED);
    EXPECT_EQ(UiDriver::Text(linkButton), "off");
    EXPECT_EQ(UiDriver::CheckState(linkButton), BST_UNCHECKED);
    EXPECT_EQ(UiDriver::Text(powerButton), "on");
    EXPECT_EQ(UiDriver::CheckState(powerButton), BST_CHECKED);
    EXPECT_EQ(Channels(board, 12), (std::vector<Bytes>{link, power}));

    ClickOn(linkButton);
    EXPECT_EQ(Leds(board, 12)[0], 1);
    EXPECT_EQ(UiDriver::Text(linkButton), "on");
    EXPECT_EQ(Channels(board, 12), (std::vector<Bytes>{power, link}));  // the Link LED's was reopened
    ClickOn(powerButton);
    EXPECT_EQ(Leds(board, 12)[1], 0);
    EXPECT_EQ(UiDriver::Text(powerButton), "off");
    EXPECT_EQ(Channels(board, 12), (std::vector<Bytes>{link, power}));
    Close(sheet);
    EXPECT_TRUE(Channels(board, 12).empty());
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// ORB-238: every click writes the whole block, 2 for each checked box, by mouse and by
// BM_CLICK alike.
TEST_F(TBoardTest, Orb238LedPageWritesTheWholeBlock) {
  StartKrt32();
  SetLed(0, 9, 7, 2);  // not read: the page starts with every box clear
  HWND sheet = Open(0, 238, 9);
  HWND page = ShowPage(sheet, kLedTab);
  EXPECT_EQ(Channels(0, 9), (std::vector<Bytes>{{2, 4, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0}}));
  for (int id = IDC_CHECK_LED_FIRST; id <= IDC_CHECK_LED_LAST; ++id)
    EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(page, id)), BST_UNCHECKED) << id;
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_CHECK_LED_FIRST)), "LED  1");
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(page, IDC_CHECK_LED_LAST)), "LED 16");

  ClickOn(::GetDlgItem(page, IDC_CHECK_LED_FIRST));
  ClickOn(::GetDlgItem(page, IDC_CHECK_LED_FIRST + 2));
  Bytes expected(16, 0);
  expected[0] = expected[2] = 2;
  EXPECT_EQ(Leds(0, 9), expected);

  ::SendDlgItemMessageA(page, IDC_CHECK_LED_FIRST + 4, BM_CLICK, 0, 0);
  Pump();
  expected[4] = 2;
  EXPECT_EQ(Leds(0, 9), expected);
  ClickOn(::GetDlgItem(page, IDC_CHECK_LED_FIRST));
  expected[0] = 0;
  EXPECT_EQ(Leds(0, 9), expected);
  EXPECT_TRUE(NewBoxes().empty());
  Close(sheet);
  EXPECT_TRUE(Channels(0, 9).empty());
}

// Without a running driver the page says so, opens nothing, and each click reports the
// driver's error.
TEST_F(TBoardTest, LedPageWithoutDriverReportsEachClick) {
  StartKrt32();
  HWND sheet = Open(12, 242, 9);
  HWND button = ::GetDlgItem(ShowPage(sheet, kLedTab), IDC_BUTTON_LED);
  std::vector<std::string> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("No CPU-module available!"), std::string::npos);
  EXPECT_EQ(shown[1].substr(0, 13), "ERROR (0x1):\n");
  EXPECT_TRUE(Channels(12, 9).empty());
  ClickOn(button);
  shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 15), "ERROR (0x106):\n");
  EXPECT_EQ(UiDriver::Text(button), "on");
  EXPECT_TRUE(::IsWindow(sheet));
}

// A sheet whose LED page never showed asks the driver to close nothing: the one close that
// is made to fail is still there for the next sheet's channel.
TEST_F(TBoardTest, SheetWhoseLedPageNeverShowedClosesNoChannel) {
  StartKrt32();
  B().Inject({.call = "orb_close_channel", .code = 0x0106, .count = 1});
  Close(Open(3, 242, 9));
  HWND second = Open(3, 242, 9);
  ShowPage(second, kLedTab);
  ASSERT_EQ(Channels(3, 9).size(), 1u);
  Close(second);
  EXPECT_EQ(Channels(3, 9).size(), 1u);  // its close took the fault
}

// On the installation's default bench, KRT32's tree opens the ORB-238's and the ORB-1536's
// sheets from their central-chip nodes, and the ORB-238's LEDs switch through its CPU module.
TEST_F(TBoardTest, DefaultBenchsCentralChipNodesOpenTheirSheets) {
  StartKrt32(nullptr);
  CMainFrame& frame = Frame();
  struct Case {
    WORD board;
    const char* node;
    const char* title;
  } cases[] = {{0, "Central Chip [Slot 9]", "ORB-238 Central-Chip"}, {5, "Central Chip [Slot 0]", "ORB-1536 Central-Chip"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    frame.currentBoard = c.board;
    frame.currentBoardType = App().boards[c.board].boardType;
    frame.StartCurrentBoard(3);
    Pump();
    ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, c.node));
    Pump();
    ASSERT_EQ(frame.pluginWindows.GetSize(), 1);
    HWND sheet = frame.pluginWindows[0];
    EXPECT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), c.title);
    if (c.board == 0) {
      // The ORB-238's chip takes its driver on the board's CPU module.
      HWND page = ShowPage(sheet, kLedTab);
      ClickOn(::GetDlgItem(page, IDC_CHECK_LED_FIRST + 1));
      EXPECT_EQ(Leds(0, 9)[1], 2);
      EXPECT_EQ(Channels(0, 9).size(), 1u);
    }
    frame.CloseAllPluginWindows();
    Pump();
    EXPECT_TRUE(Channels(c.board, c.board == 0 ? 9 : 0).empty());
  }
  EXPECT_TRUE(NewBoxes().empty());
  // The tree's root opens nothing.
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "ORB-1536"));
  Pump();
  EXPECT_EQ(frame.pluginWindows.GetSize(), 0);
}

}  // namespace
