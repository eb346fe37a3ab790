// Item windows opened through A_QVX's exports on a bench built for the test, driven as a
// user would, with boxes and file dialogs answered.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "board.h"
#include "ins_driver_fixture.h"
#include "testing/boxes.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

using ItemProc = HWND(WORD);

class ItemWindowTest : public InsDriverTest {
 protected:
  void TearDown() override {
    for (HWND w : opened_)
      if (IsWindow(w)) DestroyWindow(w);
    SetLevel(0);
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
  static void SetLevel(WORD level) {
    static const w32::LazyProc<WORD(WORD)> set("krt1", "SetUserMode");
    if (set) set(level);
  }
  static std::string Text(HWND window) { return krt::testing::UiDriver::Text(window); }
  static std::string Text(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
  static void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(dialog, id)));
  }

  krt::testing::UiDriver ui_;
  krt::testing::BoxResponder boxes_;
  krt::testing::FileDialogResponder files_;

 private:
  std::vector<HWND> opened_;
};
