// ORBW32 over the bench: the driver thread that calls channel callbacks (interrupts,
// watchdog time-outs) and runs the drivers' timed actions.
//
// An action is due at a time of the one clock. The driver thread runs each action when its
// time has come, one at a time, in time order. Under the virtual clock the queue is a clock
// source: when time reaches an action's time, the advancing thread hands the due actions to
// the driver thread and waits until they have run, so a Sleep or timed wait of the program
// first sees every callback due before its end.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "deliveries.h"
#include "win32/clock.h"

namespace orbw32 {

namespace {

namespace clk = w32::clock;

struct Item {
  DWORD channel;
  int64_t due;
  uint64_t order;
  std::function<void()> action;
};

class Dispatcher final : public clk::ClockSource {
 public:
  Dispatcher() {
    thread_ = std::thread([this] { Loop(); });
    thread_.detach();
    clk::AddSource(this);
  }

  void Queue(DWORD channel, int64_t due, std::function<void()> action) {
    {
      std::lock_guard lock(mutex_);
      Item item{channel, due, next_++, std::move(action)};
      auto at = queue_.begin();
      while (at != queue_.end() && (at->due < due || (at->due == due && at->order < item.order))) ++at;
      queue_.insert(at, std::move(item));
    }
    wake_.notify_all();
  }

  void Quiet(DWORD channel) {
    std::unique_lock lock(mutex_);
    std::erase_if(queue_, [&](const Item& i) { return i.channel == channel; });
    if (std::this_thread::get_id() == threadId_) return;  // a callback closing its own channel
    idle_.wait(lock, [&] { return running_ != channel; });
  }

  int64_t NextDueMs() override {
    std::lock_guard lock(mutex_);
    return queue_.empty() ? clk::kNever : queue_.front().due;
  }

  void RunDue(int64_t nowMs) override {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == threadId_) return;
    handedUpTo_ = std::max(handedUpTo_, nowMs);
    wake_.notify_all();
    idle_.wait(lock, [&] { return running_ == 0 && (queue_.empty() || queue_.front().due > nowMs); });
  }

 private:
  bool Due(int64_t now) const {
    if (queue_.empty()) return false;
    // Under the virtual clock only what time has reached is run: the advancing thread hands
    // it over, so that nothing runs ahead of the program's own waits.
    int64_t due = queue_.front().due;
    return clk::IsVirtual() ? due <= handedUpTo_ : due <= now;
  }

  void Loop() {
    std::unique_lock lock(mutex_);
    threadId_ = std::this_thread::get_id();
    for (;;) {
      int64_t now = clk::NowMs();
      if (!Due(now)) {
        if (!queue_.empty() && !clk::IsVirtual())
          wake_.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(1, queue_.front().due - now)));
        else
          wake_.wait_for(lock, std::chrono::milliseconds(50));
        continue;
      }
      Item item = std::move(queue_.front());
      queue_.pop_front();
      running_ = item.channel;
      lock.unlock();
      item.action();
      lock.lock();
      running_ = 0;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Item> queue_;
  uint64_t next_ = 0;
  DWORD running_ = 0;
  int64_t handedUpTo_ = INT64_MIN;
  std::thread::id threadId_;
  std::thread thread_;
};

Dispatcher& TheDispatcher() {
  static Dispatcher* d = new Dispatcher();  // lives as long as the process: its thread does
  return *d;
}

}  // namespace

void QueueDelivery(DWORD channel, int64_t delayMs, std::function<void()> action) {
  TheDispatcher().Queue(channel, w32::clock::NowMs() + delayMs, std::move(action));
}

void QuietChannel(DWORD channel) { TheDispatcher().Quiet(channel); }

}  // namespace orbw32
