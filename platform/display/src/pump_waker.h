// Wakes the GUI thread's message wait when Qt has work for it.
//
// The GUI thread blocks in the window manager's queue wait, not in Qt's event loop. Before
// it blocks, Arm() asks Qt's GLib main context which descriptors and time-out its next
// iteration would wait for; a thread of ours polls them and calls user::WakeDisplayPump()
// when one is ready (X events, events posted from other threads, Qt timers), and the wait
// then pumps the driver. Without GLib it wakes the pump every few milliseconds while armed.
#pragma once

#include <poll.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace display {

class PumpWaker {
 public:
  PumpWaker();
  ~PumpWaker();
  PumpWaker(const PumpWaker&) = delete;
  PumpWaker& operator=(const PumpWaker&) = delete;

  // GUI thread, after Qt's events are processed: watch what Qt would wait for next.
  void Arm();
  // Any thread: wake the pump now (the driver has updates to apply).
  void WakeNow();

 private:
  void Run();

  int control_ = -1;  // eventfd: Arm or WakeNow or the end
  std::mutex mutex_;
  std::vector<pollfd> fds_;  // under mutex_
  int timeoutMs_ = -1;
  bool armed_ = false;
  bool wakeNow_ = false;
  bool stop_ = false;
  bool glib_ = false;
  std::thread thread_;
};

}  // namespace display
