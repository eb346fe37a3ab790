// The UI driver: finds windows and controls, reads their text and state, and acts on them
// the way a user does, only through input messages posted to the target's queue (mouse
// input hit-tested at a point of the screen, keys to the focus window of the foreground
// thread), so that controls send their own notifications.
//
// Modal loops block the thread that runs them; Later() queues a step that runs from that
// thread's own message loop once it has gone idle (a timer of a helper window of the
// driver's thread, so under the virtual clock the clock has to move for it). The driver
// installs a recording test display driver for its lifetime.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "commdlg.h"
#include "testing/wait.h"
#include "user/dialog_files.h"
#include "user/test_driver.h"
#include "windows.h"

namespace krt::testing {

class UiDriver {
 public:
  enum Modifiers : unsigned { kNone = 0, kShift = 1, kControl = 2, kAlt = 4 };

  UiDriver();
  ~UiDriver();
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  user::TestDriver& Display() const { return *display_; }

  // ---- Finding (any thread's windows) ----
  // A top-level window by its exact caption, by class, or made from dialog template `id`
  // of `module` (null: the program); null when there is none.
  HWND FindByCaption(const std::string& caption) const;
  HWND FindByClass(const std::string& className) const;
  HWND FindDialog(HMODULE module, int templateId) const;
  // The same, waiting in real time for a window that another thread creates.
  HWND WaitForCaption(const std::string& caption, int64_t timeoutMs = kWaitMs) const;
  HWND WaitForDialog(HMODULE module, int templateId, int64_t timeoutMs = kWaitMs) const;
  // A control by id anywhere below `parent` (GetDlgItem, then deeper).
  static HWND Control(HWND parent, int id);
  // A message box that is up (any thread), with this caption when one is given.
  HWND FindMessageBox(const std::string& caption = {}) const;
  HWND WaitForMessageBox(const std::string& caption = {}, int64_t timeoutMs = kWaitMs) const;

  // ---- Reading ----
  static std::string Text(HWND hwnd);
  static bool Visible(HWND hwnd);
  static bool Enabled(HWND hwnd);
  static int CheckState(HWND hwnd);  // BM_GETCHECK
  // The text a message box says.
  static std::string MessageBoxText(HWND box);
  static bool Focused(HWND hwnd);    // the calling thread's focus window
  // Edit controls: the selection (EM_GETSEL: start, end) and whether it is read-only.
  static std::pair<int, int> Selection(HWND edit);
  static bool ReadOnly(HWND edit);

  // ---- Acting (input messages only) ----
  // Mouse clicks at the centre of the window's client area, or at a client point.
  void Click(HWND hwnd) const;
  void Click(HWND hwnd, POINT client) const;
  void DoubleClick(HWND hwnd) const;
  void RightClick(HWND hwnd) const;
  void RightClick(HWND hwnd, POINT client) const;
  // Clicks the button with this id (IDOK, IDNO ...) of a dialog or message box.
  void ClickButton(HWND dialog, int id) const;
  // Keys to the focus window of the foreground window's thread; Type presses the keys
  // that make each character on a US keyboard.
  void Press(UINT virtualKey, unsigned modifiers = kNone) const;
  void Type(const std::string& text) const;
  // Types into an edit control as a user does: a click on it, then Ctrl+A to select what
  // it holds (`replace`) or Ctrl+End to go to its end, then the keys of `text`. It runs
  // the calling thread's queue after the click (keys go to the focus window when they are
  // queued), so call it on the edit's thread; the keys stay queued for its loop.
  void TypeInto(HWND edit, const std::string& text, bool replace = true) const;
  // Brings a top-level window to the foreground so that keys go to its thread.
  static void Foreground(HWND hwnd);

  // ---- Running ----
  // Dispatches everything queued for the calling thread (dialog keys through the dialog
  // of each message) until nothing is left.
  static void RunUntilIdle();
  // Queues a step to run when the driver's thread next waits for messages in whatever
  // loop it runs (a modal loop on the test thread, for example); steps run in order.
  void Later(std::function<void()> step);
  // The same, once `ready` holds (checked at each idle moment): "when the dialog has come
  // up, do this".
  void When(std::function<bool()> ready, std::function<void()> step);
  // When a visible top-level window with this caption exists on the driver's thread.
  void WhenShown(const std::string& caption, std::function<void(HWND)> step);
  // When a message box is up on the driver's thread.
  void WhenMessageBox(std::function<void(HWND)> step);

 private:
  static LRESULT CALLBACK HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND helper_ = nullptr;
  std::deque<std::function<void()>> steps_;
  std::shared_ptr<user::TestDriver> display_;
  std::shared_ptr<user::DisplayDriver> previous_;
};

// Answers file and folder dialogs shown without a display, on any thread, while it lives:
// "a file dialog comes, answer this path" (or cancel), in order; with no answer left the
// dialog is cancelled. It records what each dialog asked.
class FileDialogResponder : public user::FileDialogResponder {
 public:
  FileDialogResponder();
  ~FileDialogResponder();
  FileDialogResponder(const FileDialogResponder&) = delete;
  FileDialogResponder& operator=(const FileDialogResponder&) = delete;

  void Answer(const std::string& windowsPath, int filterIndex = 0);
  void Cancel();

  std::vector<user::FileDialogQuestion> Questions() const;
  size_t Count() const;
  // Waits in real time until at least n dialogs have been asked.
  bool WaitForDialogs(size_t n, int64_t timeoutMs = kWaitMs);

  user::FileDialogAnswer Respond(const user::FileDialogQuestion& question) override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable asked_;
  std::vector<user::FileDialogQuestion> questions_;
  std::deque<user::FileDialogAnswer> answers_;
  user::FileDialogResponder* previous_ = nullptr;
};

}  // namespace krt::testing
