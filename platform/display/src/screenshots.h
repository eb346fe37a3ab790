// Screenshots of top-level windows into KRT32_SCREENSHOT_DIR (see qt_driver.h).
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "windows.h"

namespace gdi {
class Surface;
}

namespace display {

class Screenshots {
 public:
  explicit Screenshots(std::string folder);
  ~Screenshots();

  // Any thread, with any lock of the window manager held: what the driver was told.
  void Shown(HWND hwnd, std::shared_ptr<gdi::Surface> surface);
  void Hidden(HWND hwnd);
  void Destroyed(HWND hwnd);
  void Changed(HWND hwnd);
  // A thread went idle (no lock held): its windows' present pixels are complete.
  void Idle(DWORD threadId);

 private:
  struct Entry {
    std::shared_ptr<gdi::Surface> surface;
    DWORD thread = 0;  // 0: not looked up yet
    bool visible = false;
    uint64_t changes = 1;   // counts changes
    uint64_t idleAt = 0;    // `changes` when the thread last went idle
    uint64_t shotAt = 0;    // `changes` of the last screenshot
    int64_t shotTime = -1;  // NowMs() of the last screenshot
  };
  void Write(HWND hwnd, const std::shared_ptr<gdi::Surface>& surface);
  void Later();  // the deferred screenshots' thread

  std::string folder_;
  std::mutex mutex_;
  std::map<HWND, Entry> entries_;
  HANDLE wake_ = nullptr;  // an event of the one clock, for the thread's timed waits
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace display
