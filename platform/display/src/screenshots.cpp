/*
 * Saves pictures of windows whose pixels changed, spaced at least 1000 ms apart per window. The
 * driver's calls bump a change counter in entries_; Idle compares it with the counter at the last
 * picture and either writes at once or leaves the window to the Later thread through wake_.
 * entries_ and stop_ are shared under mutex_, while Write runs with it released, on surfaces kept
 * alive by shared pointers.
 */
#include "screenshots.h"

#include <QImage>

#include <cstdio>
#include <vector>

#include "gdi/surface.h"
#include "surface_widget.h"
#include "win32/clock.h"

namespace display {
namespace {
constexpr int64_t kMinIntervalMs = 1000;
}

Screenshots::Screenshots(std::string folder) : folder_(std::move(folder)) {
  // Auto-reset: one SetEvent ends one wait. It must exist before the thread starts waiting on it.
  wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  thread_ = std::thread([this] { Later(); });
}

Screenshots::~Screenshots() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    stop_ = true;
  }
  // stop_ is set before the signal, so the woken thread sees it; the handle is closed only after
  // the join, when nothing waits on it.
  SetEvent(wake_);
  thread_.join();
  CloseHandle(wake_);
}

void Screenshots::Shown(HWND hwnd, std::shared_ptr<gdi::Surface> surface) {
  std::lock_guard<std::mutex> g(mutex_);
  Entry& e = entries_[hwnd];
  e.surface = std::move(surface);
  e.visible = true;
  // Showing counts as a change, so a window shown again gets a new picture even if nothing was
  // drawn.
  e.changes++;
}

void Screenshots::Hidden(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = entries_.find(hwnd);
  if (it != entries_.end()) it->second.visible = false;
}

void Screenshots::Destroyed(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  entries_.erase(hwnd);
}

void Screenshots::Changed(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = entries_.find(hwnd);
  if (it != entries_.end()) it->second.changes++;
}

void Screenshots::Idle(DWORD threadId) {
  std::vector<std::pair<HWND, std::shared_ptr<gdi::Surface>>> now;
  bool later = false;
  // Owners are looked up outside the mutex, which the window manager's locks may hold.
  std::vector<std::pair<HWND, DWORD>> owners;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (entries_.empty()) return;
    for (auto& [hwnd, e] : entries_)
      if (!e.thread) owners.emplace_back(hwnd, 0);
  }
  for (auto& [hwnd, tid] : owners) tid = GetWindowThreadProcessId(hwnd, nullptr);
  {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& [hwnd, tid] : owners) {
      auto it = entries_.find(hwnd);
      if (it == entries_.end()) continue;
      if (!tid) entries_.erase(it);  // destroyed
      else it->second.thread = tid;
    }
    const int64_t t = w32::clock::NowMs();
    for (auto it = entries_.begin(); it != entries_.end();) {
      Entry& e = it->second;
      if (!e.thread) {  // shown since the lookup: next time
        ++it;
        continue;
      }
      if (e.thread == threadId && e.visible && e.changes != e.shotAt) {
        // Remembers the state known to be complete. Later goes by this value, so drawing still in
        // progress does not trigger a picture by itself.
        e.idleAt = e.changes;
        // A negative time means no picture yet, so the first is immediate. With one at 5000, going
        // idle at 5400 defers the next, and Later waits the remaining 600 ms.
        if (e.shotTime < 0 || t - e.shotTime >= kMinIntervalMs) {
          e.shotAt = e.changes;
          e.shotTime = t;
          now.emplace_back(it->first, e.surface);
        } else {
          later = true;
        }
      }
      ++it;
    }
  }
  for (auto& [hwnd, surface] : now) Write(hwnd, surface);
  if (later) SetEvent(wake_);
}

void Screenshots::Later() {
  DWORD wait = INFINITE;
  for (;;) {
    WaitForSingleObject(wake_, wait);
    std::vector<std::pair<HWND, std::shared_ptr<gdi::Surface>>> now;
    wait = INFINITE;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stop_) return;
      const int64_t t = w32::clock::NowMs();
      for (auto& [hwnd, e] : entries_) {
        // Skips windows whose last idle state is already pictured or whose thread has not been
        // idle yet.
        if (!e.visible || e.idleAt == e.shotAt || e.idleAt == 0) continue;
        const int64_t due = e.shotTime + kMinIntervalMs;
        if (t >= due) {
          e.shotAt = e.idleAt;
          e.shotTime = t;
          now.emplace_back(hwnd, e.surface);
        } else if (static_cast<DWORD>(due - t) < wait) {
          // The shortest remaining time wins, so the thread wakes for the window due first.
          wait = static_cast<DWORD>(due - t);
        }
      }
    }
    for (auto& [hwnd, surface] : now) Write(hwnd, surface);
  }
}

// Called without mutex_, since the style lookups enter the window manager, whose locks a caller of
// Changed may hold.
void Screenshots::Write(HWND hwnd, const std::shared_ptr<gdi::Surface>& surface) {
  if (!surface) return;
  const RECT in = FrameInsets(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)),
                              static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
  QImage image;
  {
    std::lock_guard<std::mutex> g(surface->Mutex());
    // The desktop draws the frame, so it is cut off: 208 x 134 with insets 4, 30, 4, 4 leaves 200
    // x 100.
    const int w = surface->Width() - in.left - in.right, h = surface->Height() - in.top - in.bottom;
    if (w <= 0 || h <= 0) return;
    image = QImage(w, h, QImage::Format_RGB32);
    const uint32_t* pixels = surface->Pixels();
    for (int y = 0; y < h; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
      const uint32_t* src = pixels + static_cast<size_t>(y + in.top) * static_cast<size_t>(surface->Width()) + in.left;
      for (int x = 0; x < w; ++x) line[x] = src[x] | 0xFF000000u;
    }
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%08X.png", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
  const std::string path = folder_ + name, temp = path + ".part";
  // Written aside and renamed, so that a reader never sees half a file.
  if (image.save(QString::fromStdString(temp), "PNG")) std::rename(temp.c_str(), path.c_str());
}

}  // namespace display
