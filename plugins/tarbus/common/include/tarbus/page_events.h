// The events a driver's callback hands to a page. The driver calls on its own thread: the
// callback copies the event into the page's queue and posts `message` to the page's window,
// which takes the queue on its own thread; the callback never touches the page or waits
// for the UI thread. A page attaches its window in OnInitDialog and detaches in OnDestroy,
// after closing the channels whose callbacks name it (each close returns once no callback
// of the channel runs or will come); what is still queued is dropped with it.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tarbus {

template <class Page, class Event>
class PageEvents {
 public:
  void Attach(const Page* page, HWND window) {
    std::lock_guard lock(mutex_);
    pages_[page].window = window;
  }
  void Detach(const Page* page) {
    std::lock_guard lock(mutex_);
    pages_.erase(page);
  }
  // From the driver's thread: false when the page is not (or no longer) attached.
  bool Post(const Page* page, Event event, UINT message) {
    HWND window = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto it = pages_.find(page);
      if (it == pages_.end() || !it->second.window) return false;
      it->second.queue.push_back(std::move(event));
      window = it->second.window;
    }
    ::PostMessageA(window, message, 0, 0);
    return true;
  }
  // On the page's thread: what has come, oldest first.
  std::vector<Event> Take(const Page* page) {
    std::vector<Event> out;
    std::lock_guard lock(mutex_);
    if (auto it = pages_.find(page); it != pages_.end()) out.swap(it->second.queue);
    return out;
  }

 private:
  struct Queue {
    std::vector<Event> queue;
    HWND window = nullptr;
  };
  std::mutex mutex_;
  std::map<const Page*, Queue> pages_;
};

}  // namespace tarbus
