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

#include "commctrl.h"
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
  // List and combo boxes: the items' texts, the current selection (LB_GETCURSEL or
  // CB_GETCURSEL), the selected items of a multiple-selection list, and the screen
  // rectangle of a list item (empty when the item is not in view).
  static std::vector<std::string> Items(HWND listOrCombo);
  static int CurrentItem(HWND listOrCombo);
  static std::vector<int> SelectedItems(HWND list);
  static RECT ItemScreenRect(HWND list, int index);
  // Common controls: a tab control's tab texts and selected tab (-1: none), a status
  // bar's part text, the position of a trackbar, progress bar, up-down or scroll bar, an
  // IP address control's address (first field in the high byte; blank fields read 0)
  // and a date-time picker's value.
  static std::vector<std::string> TabItems(HWND tab);
  static int TabSelection(HWND tab);
  static std::string StatusText(HWND statusBar, int part);
  static int Position(HWND control);
  static DWORD IpAddress(HWND control);
  static SYSTEMTIME DateTime(HWND picker);

  // Items of tree and list views, read through the controls' own messages. `screen` is
  // the label's rectangle on the screen; `shown` tells whether it lies in the client area.
  struct TreeItem {
    HTREEITEM handle = nullptr;
    std::string text;
    int level = 0;
    UINT state = 0;
    RECT screen{};
    bool shown = false;
  };
  // Every item, depth first (children of collapsed items included, not shown).
  static std::vector<TreeItem> TreeItems(HWND tree);
  // The first item (depth first) with this text, or the item at a path of texts joined by
  // '\' ("Board\Module 1"); null when there is none.
  static HTREEITEM FindTreeItem(HWND tree, const std::string& textOrPath);
  struct ListItem {
    int index = -1;
    std::vector<std::string> texts;  // item and subitem texts, one per column
    UINT state = 0;
    RECT screen{};  // the whole row (LVIR_BOUNDS)
    bool shown = false;
  };
  static std::vector<ListItem> ListItems(HWND list);
  // The index of the first item whose text (column 0) is `text`, or -1.
  static int FindListItem(HWND list, const std::string& text);

  // ---- Acting (input messages only) ----
  // Mouse clicks at the centre of the window's client area, or at a client point.
  void Click(HWND hwnd) const;
  void Click(HWND hwnd, POINT client) const;
  void DoubleClick(HWND hwnd) const;
  void RightClick(HWND hwnd) const;
  void RightClick(HWND hwnd, POINT client) const;
  void DoubleClick(HWND hwnd, POINT client) const;
  // Mouse clicks on the label of a tree item found by its text or path (FindTreeItem) and
  // on its +/- button; false (nothing sent) when there is no such item or it is not shown.
  bool ClickTreeItem(HWND tree, const std::string& textOrPath) const;
  bool DoubleClickTreeItem(HWND tree, const std::string& textOrPath) const;
  bool RightClickTreeItem(HWND tree, const std::string& textOrPath) const;
  bool ClickTreeButton(HWND tree, const std::string& textOrPath) const;
  // Mouse clicks on a list view's item (with Shift or Control held for extended selections) and
  // on a column's header; false when the item or column is not shown.
  bool ClickListItem(HWND list, int index, unsigned modifiers = kNone) const;
  bool DoubleClickListItem(HWND list, int index) const;
  bool RightClickListItem(HWND list, int index) const;
  bool ClickListColumn(HWND list, int column) const;
  // Clicks a tab of a tab control.
  void ClickTab(HWND tab, int index) const;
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
  // Clicks item `index` of a list box with the keys of `modifiers` held; an item out of
  // view is scrolled into it first (LB_SETTOPINDEX, which notifies nothing).
  void ClickItem(HWND list, int index, unsigned modifiers = kNone) const;
  void DoubleClickItem(HWND list, int index) const;
  // Chooses the item with exactly this text in a combo box as a user does: a click on the
  // drop button (or the field of a drop-down list) opens the list, a click on the item
  // chooses it; a simple combo box's item is clicked in its list. Runs the calling
  // thread's queue between the steps (call it on the combo box's thread, or from a Later
  // step of its loop). False when no item has the text or the choice did not take.
  bool ChooseInCombo(HWND combo, const std::string& text) const;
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
