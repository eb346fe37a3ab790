/*
 * Plays the part of a display in memory, so that tests can see what would have been shown. Calls
 * about a window update its entry in one map and are read back as a copy, while beeps, the cursor
 * and the clipboard are kept beside it. Input comes from a queue of scripted steps, one run for
 * each wait. The members share one mutex, which is held for the bookkeeping but not while a step
 * runs.
 */
#include "user/test_driver.h"

namespace user {

void TestDriver::ShowSurface(HWND hwnd, std::shared_ptr<gdi::Surface> surface, const RECT& screen) {
  std::lock_guard<std::mutex> g(mutex_);
  SurfaceState& s = surfaces_[hwnd];
  s.surface = std::move(surface);
  s.screen = screen;
  s.visible = true;
}

void TestDriver::HideSurface(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = surfaces_.find(hwnd);
  if (it != surfaces_.end()) it->second.visible = false;
}

void TestDriver::MoveSurface(HWND hwnd, const RECT& screen) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = surfaces_.find(hwnd);
  if (it != surfaces_.end()) it->second.screen = screen;
}

// The entry stays in the map, so Has and State still answer for the window afterwards.
void TestDriver::DestroySurface(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = surfaces_.find(hwnd);
  if (it != surfaces_.end()) {
    it->second.visible = false;
    it->second.destroyed = true;
  }
}

void TestDriver::MarkDirty(HWND hwnd, const RECT& r) {
  std::lock_guard<std::mutex> g(mutex_);
  SurfaceState& s = surfaces_[hwnd];
  s.dirtyCount++;
  // An empty rectangle is replaced, not joined, or the union would stretch to 0,0. After that
  // {10,10,20,20} and {15,5,30,18} give {10,5,30,20}.
  if (s.dirty.right <= s.dirty.left || s.dirty.bottom <= s.dirty.top) {
    s.dirty = r;
  } else {
    if (r.left < s.dirty.left) s.dirty.left = r.left;
    if (r.top < s.dirty.top) s.dirty.top = r.top;
    if (r.right > s.dirty.right) s.dirty.right = r.right;
    if (r.bottom > s.dirty.bottom) s.dirty.bottom = r.bottom;
  }
}

void TestDriver::SetTitle(HWND hwnd, const std::string& text) {
  std::lock_guard<std::mutex> g(mutex_);
  surfaces_[hwnd].title = text;
}

bool TestDriver::WaitForInput(int64_t, int) {
  std::function<void()> step;
  {
    // The step is taken out under the lock but run after it, since it may call this driver and the
    // mutex is not recursive. An empty script answers false at once, without waiting.
    std::lock_guard<std::mutex> g(mutex_);
    if (script_.empty()) return false;
    step = std::move(script_.front());
    script_.pop_front();
  }
  step();
  return true;
}

bool TestDriver::SetClipboardText(const std::string& text) {
  std::lock_guard<std::mutex> g(mutex_);
  clipboard_ = text;
  return true;
}

bool TestDriver::GetClipboardText(std::string& text) {
  std::lock_guard<std::mutex> g(mutex_);
  text = clipboard_;
  return true;
}

void TestDriver::Beep(UINT type) {
  std::lock_guard<std::mutex> g(mutex_);
  beeps_.push_back(type);
}

void TestDriver::ShowCursorShape(HCURSOR cursor) {
  std::lock_guard<std::mutex> g(mutex_);
  cursor_ = cursor;
}

HCURSOR TestDriver::Cursor() const {
  std::lock_guard<std::mutex> g(mutex_);
  return cursor_;
}

bool TestDriver::Has(HWND hwnd) const {
  std::lock_guard<std::mutex> g(mutex_);
  return surfaces_.count(hwnd) != 0;
}

TestDriver::SurfaceState TestDriver::State(HWND hwnd) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = surfaces_.find(hwnd);
  return it == surfaces_.end() ? SurfaceState{} : it->second;
}

void TestDriver::ClearDirty(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = surfaces_.find(hwnd);
  if (it != surfaces_.end()) {
    it->second.dirty = RECT{};
    it->second.dirtyCount = 0;
  }
}

std::vector<UINT> TestDriver::Beeps() const {
  std::lock_guard<std::mutex> g(mutex_);
  return beeps_;
}

void TestDriver::Script(std::function<void()> step) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    script_.push_back(std::move(step));
  }
  // Called after the lock is released and the step is queued.
  WakeDisplayPump();
}

size_t TestDriver::PendingSteps() const {
  std::lock_guard<std::mutex> g(mutex_);
  return script_.size();
}

}  // namespace user
