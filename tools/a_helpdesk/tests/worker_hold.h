// Holds the report's worker at a chosen step: the edit class's procedure is replaced while
// the options dialog is up (so the progress dialog's status edit, made later, has it), and when the worker's status text starting with a prefix arrives, the worker
// waits in its message while this thread runs `act` (input through the UI driver) and then
// serves its own messages, dialog keys included, until the dialog says it is cancelling.
// Also counts the WM_HELPDESK_DONE messages the dialog receives.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "testing/ui_driver.h"

namespace helpdesk_test {

class WorkerHold {
 public:
  static WorkerHold*& Current() {
    static WorkerHold* current = nullptr;
    return current;
  }

  WorkerHold(std::string prefix, std::function<void()> act) : prefix_(std::move(prefix)), act_(std::move(act)) {
    Current() = this;
  }
  ~WorkerHold() { Current() = nullptr; }

  // Replaces the procedure of the edit class, of which `edit` is a window, for the edits
  // made from now on (from a UI-driver step while the options dialog is up).
  void Arm(HWND edit) {
    classProc_ = reinterpret_cast<WNDPROC>(SetClassLongPtrA(edit, GCLP_WNDPROC, LONG_PTR(&EditProc)));
  }

  bool held = false;
  std::vector<std::string> statuses;  // every status text, in order
  std::string title, waitText, status;  // the dialog's texts once it says it is cancelling
  int doneMessages = 0;

 private:
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WorkerHold* self = Current();
    LRESULT result = CallWindowProcA(self->classProc_, hwnd, msg, wParam, lParam);
    if (msg == WM_SETTEXT && lParam && GetDlgCtrlID(hwnd) == 14006) {
      std::string text = reinterpret_cast<const char*>(lParam);
      self->statuses.push_back(text);
      if (!self->held && text.rfind(self->prefix_, 0) == 0) {
        self->held = true;
        self->edit_ = hwnd;
        self->dialog_ = GetParent(hwnd);
        SetClassLongPtrA(hwnd, GCLP_WNDPROC, LONG_PTR(self->classProc_));  // later edits as before
        self->dialogProc_ =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(self->dialog_, GWLP_WNDPROC, LONG_PTR(&DialogProc)));
        self->Hold();
      }
    }
    return result;
  }
  static LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WorkerHold* self = Current();
    if (msg == WM_USER + 5) ++self->doneMessages;
    return CallWindowProcA(self->dialogProc_, hwnd, msg, wParam, lParam);
  }

  void Hold() {
    act_();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (krt::testing::UiDriver::Text(dialog_) != "Cancel Helpdesk File" && std::chrono::steady_clock::now() < until) {
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(dialog_, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      }
    }
    title = krt::testing::UiDriver::Text(dialog_);
    waitText = krt::testing::UiDriver::Text(krt::testing::UiDriver::Control(dialog_, 6000));
    status = krt::testing::UiDriver::Text(edit_);
  }

  std::string prefix_;
  std::function<void()> act_;
  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  WNDPROC classProc_ = nullptr;
  WNDPROC dialogProc_ = nullptr;
};

}  // namespace helpdesk_test
