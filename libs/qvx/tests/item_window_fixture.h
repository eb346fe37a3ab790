// Item windows opened through A_QVX's exports on a bench built for the test, driven as a
// user would, with boxes and file dialogs answered.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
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

  // A step on a modal tool: an action, or a wait until a condition holds (checked each
  // time the tool's loop goes idle, at most kMaxWaits times).
  struct ModalStep {
    template <class F>
      requires std::is_invocable_r_v<void, F, HWND>
    ModalStep(F f) : act(std::move(f)) {}
    std::function<void(HWND)> act;
    std::function<bool(HWND)> until;
  };
  static constexpr int kMaxWaits = 500;
  static ModalStep Until(std::function<bool(HWND)> ready) {
    ModalStep s([](HWND) {});
    s.until = std::move(ready);
    return s;
  }
  // Runs a modal tool through `open`: once its window titled `title` shows, each step acts
  // on it from the tool's own loop, one after the other; after the last, Escape ends it if
  // it still runs. Returns how many steps ran.
  size_t RunModal(const std::string& title, std::vector<ModalStep> steps, const std::function<void()>& open) {
    auto run = std::make_shared<ModalRun>();
    run->steps = std::move(steps);
    ui_.WhenShown(title, [this, run](HWND dialog) {
      run->dialog = dialog;
      NextStep{this, run}();
    });
    open();
    run->over = true;
    return run->ran;
  }

  krt::testing::UiDriver ui_;
  krt::testing::BoxResponder boxes_;
  krt::testing::FileDialogResponder files_;

 private:
  struct ModalRun {
    std::vector<ModalStep> steps;
    size_t ran = 0;
    int waits = 0;
    bool over = false;
    HWND dialog = nullptr;
  };
  struct NextStep {
    ItemWindowTest* test;
    std::shared_ptr<ModalRun> run;
    void operator()() const {
      if (run->over || !IsWindow(run->dialog)) return;
      if (run->ran < run->steps.size()) {
        const ModalStep& step = run->steps[run->ran];
        if (step.until && !step.until(run->dialog) && ++run->waits < kMaxWaits) {
          test->ui_.Later(*this);
          return;
        }
        run->waits = 0;
        ++run->ran;
        step.act(run->dialog);
        test->ui_.Later(*this);
      } else {
        SendMessageA(run->dialog, WM_COMMAND, IDCANCEL, 0);
      }
    }
  };

  std::vector<HWND> opened_;
};
