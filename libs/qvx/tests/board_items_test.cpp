// The one-window rule of the modeless items, with a stand-in window for the item's dialog.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>

#include "board_items.h"
#include "ins_driver_fixture.h"

namespace {

ModelessItem g_item;
int g_created = 0;

// Stands in for an item's dialog: deletes itself and clears the item when destroyed.
class CItemWindow : public CWnd {
 protected:
  void PostNcDestroy() override {
    ItemClosed(g_item);
    delete this;
  }
};

CWnd* CreateItemWindow() {
  ++g_created;
  auto* wnd = new CItemWindow;
  if (!wnd->CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr)) {
    delete wnd;
    return nullptr;
  }
  return wnd;
}

class BoardItems : public InsDriverTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(R"({"boards": [{"board": 0, "kind": "QVX-8"}, {"board": 1, "kind": "QVX-6"}]})");
    g_item = {};
    g_created = 0;
  }
  void TearDown() override {
    if (g_item.window) DestroyWindow(g_item.window);
    InsDriverTest::TearDown();
  }
  static std::string Title(HWND window) {
    char text[100] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
};

TEST_F(BoardItems, OneWindowPerItem) {
  CBoard* eight = ChooseBoard(8);
  eight->boardNumber = 0;
  ASSERT_EQ(eight->StartOrReset(), 0);
  HWND first = OpenModelessItem(g_item, 8, kCpuItem, CreateItemWindow);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Title(first), "QVX-8 - CPU information");
  EXPECT_EQ(g_item.open, 1);
  EXPECT_EQ(CurrentBoard, eight);
  // While it is open, another call returns it and leaves the board object alone.
  ChooseBoard(6);
  EXPECT_EQ(OpenModelessItem(g_item, 8, kCpuItem, CreateItemWindow), first);
  EXPECT_EQ(CurrentBoard->boardType, 6);
  EXPECT_EQ(g_created, 1);
  // Closed, the next call opens a new one.
  DestroyWindow(first);
  EXPECT_EQ(g_item.open, 0);
  HWND second = OpenModelessItem(g_item, 6, kCpuItem, CreateItemWindow);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Title(second), "QVX-6 - CPU information");
  EXPECT_EQ(g_created, 2);
}

TEST_F(BoardItems, TypesAnItemDoesNotServe) {
  krt::testing::BoxResponder boxes;
  EXPECT_EQ(OpenModelessItem(g_item, 8, kFpgaItem, CreateItemWindow), nullptr);
  EXPECT_EQ(OpenModelessItem(g_item, 2, kInterruptItem, CreateItemWindow), nullptr);
  EXPECT_EQ(OpenModelessItem(g_item, 16, kCpuItem, CreateItemWindow), nullptr);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(OpenModelessItem(g_item, 3, kTaskItem, CreateItemWindow), nullptr);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Wrong parameter");
  EXPECT_EQ(g_created, 0);
}

TEST_F(BoardItems, BoardErrorOfTheOpeningOpensNothing) {
  krt::testing::BoxResponder boxes;
  // No module driver runs under the board's MDD task: opening the LED channels leaves the
  // driver's error, which is shown.
  CBoard* board = ChooseBoard(8);
  board->boardNumber = 0;
  ASSERT_EQ(board->StartOrReset(), 0);
  board->mddTask = 40;
  EXPECT_EQ(OpenModelessItem(g_item, 8, kLedItem, CreateItemWindow), nullptr);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Error Handler - QVX-8 (A_QVX.DLL)");
  EXPECT_EQ(g_created, 0);
  EXPECT_EQ(g_item.open, 0);
}

}  // namespace
