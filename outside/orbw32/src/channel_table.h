// The channels of one kind that the driver keeps apart from its module channels (CAN
// objects, serial lines, fieldbus slaves), by handle. Its lock guards the table and what
// the kind keeps beside it; whether the table holds any channel is known without the lock,
// so that the calls on every other channel pass it by cheaply.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "win32/types.h"

namespace orbw32 {

template <class T>
class ChannelTable {
 public:
  std::mutex mutex;

  // Under `mutex`.
  std::map<DWORD, T>& Locked() { return channels_; }
  void AddLocked(DWORD handle, T channel) {
    channels_[handle] = std::move(channel);
    any_.store(true, std::memory_order_release);
  }
  void EraseLocked(DWORD handle) {
    channels_.erase(handle);
    any_.store(!channels_.empty(), std::memory_order_release);
  }
  std::map<DWORD, T> TakeAllLocked() {
    std::map<DWORD, T> all;
    all.swap(channels_);
    any_.store(false, std::memory_order_release);
    return all;
  }

  // Without it.
  std::optional<T> Find(DWORD handle) {
    std::lock_guard lock(mutex);
    auto it = channels_.find(handle);
    if (it == channels_.end()) return std::nullopt;
    return it->second;
  }
  bool Has(DWORD handle) {
    if (!any_.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(mutex);
    return channels_.count(handle) != 0;
  }

 private:
  std::map<DWORD, T> channels_;
  std::atomic<bool> any_{false};
};

}  // namespace orbw32
