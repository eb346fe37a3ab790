// The Qt 6 display driver: one Qt window per visible top-level window of the window
// manager, showing its surface's pixels, and Qt's input turned into the window manager's
// input messages.
//
// Threads: Qt lives on the GUI thread, the one that created the driver and pumps it from
// its message waits (WaitForInput). The window manager calls the driver from any thread,
// often with its own locks held, so every such call only records an update under the
// driver's mutex and wakes the GUI thread; the GUI thread applies the updates to Qt. Qt's
// event handlers in turn only queue actions (input to inject, sizes and closings to hand
// to the model), which the pump runs after Qt has returned, so the model is never entered
// from inside Qt.
//
// With KRT32_SCREENSHOT_DIR set, the visible part of each shown top-level window is
// written there as <handle in 8 hex digits>.png when its thread first goes idle after it
// was shown, and after changes at most once a second of the one clock.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "user/driver.h"

namespace display {

class PumpWaker;
class SurfaceWidget;
class Screenshots;

class QtDriver : public user::DisplayDriver {
 public:
  // Makes the Qt application on the calling thread; null when the display is unusable.
  static QtDriver* Create();
  ~QtDriver() override;

  void ShowSurface(HWND hwnd, std::shared_ptr<gdi::Surface> surface, const RECT& screen) override;
  void HideSurface(HWND hwnd) override;
  void MoveSurface(HWND hwnd, const RECT& screen) override;
  void DestroySurface(HWND hwnd) override;
  void MarkDirty(HWND hwnd, const RECT& rect) override;
  void SetTitle(HWND hwnd, const std::string& text) override;
  void ShowCursorShape(HCURSOR cursor) override;
  bool WaitForInput(int64_t timeoutMs, int wakeFd) override;
  void ThreadIdle(DWORD threadId) override;
  bool SetClipboardText(const std::string& text) override;
  bool GetClipboardText(std::string& text) override;
  void Beep(UINT type) override;
  bool RunFileDialog(const user::FileDialogRequest& request, std::vector<std::string>& result,
                     int& filterIndex) override;

  // The document opener behind ShellExecute: the desktop's browser through Qt.
  static bool OpenUrl(const std::string& url, void* context);

  // GUI thread: queue something for the pump to do in the model once Qt has returned.
  void Act(std::function<void()> action);
  bool OnGuiThread() const;

 private:
  QtDriver();

  struct Update {
    enum Kind { kShow, kHide, kMove, kDestroy, kTitle, kCursor, kBeep, kClipboard, kJob } kind;
    HWND hwnd = nullptr;
    std::shared_ptr<gdi::Surface> surface;
    RECT rect{};
    std::string text;
    HCURSOR cursor = nullptr;
    std::function<void()> job;
  };
  void Push(Update update);
  bool ApplyUpdates();
  void Apply(Update& u);
  void FollowForeground();

  std::thread::id gui_;
  std::unique_ptr<PumpWaker> waker_;
  std::unique_ptr<Screenshots> shots_;

  std::mutex mutex_;  // guards the two below and clipboard_
  std::vector<Update> updates_;
  std::map<HWND, std::vector<RECT>> dirty_;
  std::string clipboard_;  // the desktop's text as last seen, for other threads

  // GUI thread only.
  std::map<HWND, SurfaceWidget*> widgets_;
  std::deque<std::function<void()>> actions_;
  HCURSOR cursor_ = nullptr;
  bool cursorSet_ = false;
  HWND foreground_ = nullptr;
};

}  // namespace display
