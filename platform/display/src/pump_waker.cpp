/*
 * Watches Qt's event sources from a thread of its own and wakes the display pump when Qt has work.
 * Arm collects the descriptors and timeout that GLib would wait for and hands them over under
 * mutex_; Run polls them and calls user::WakeDisplayPump. Each Arm gives at most one such wake, so
 * the pump has to arm again before it waits. WakeNow asks for a wake regardless of Arm. The
 * eventfd control_ interrupts the poll whenever the shared state changes.
 */
#include "pump_waker.h"

#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include "user/driver.h"

namespace display {

PumpWaker::PumpWaker() {
  // Non-blocking, so that the draining loop in Run ends once the counter is empty.
  control_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  glib_ = dispatcher && dispatcher->inherits("QEventDispatcherGlib");
  thread_ = std::thread([this] { Run(); });
}

PumpWaker::~PumpWaker() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    stop_ = true;
  }
  uint64_t one = 1;
  ssize_t n = write(control_, &one, sizeof one);
  (void)n;
  // Joined before control_ is closed, since Run may still be polling it.
  thread_.join();
  close(control_);
}

void PumpWaker::Arm() {
  std::vector<pollfd> fds;
  int timeout = 5;  // without GLib: look again soon
  if (glib_) {
    // Belongs to the calling thread, so Arm must run on the thread whose events are to be watched.
    GMainContext* context = g_main_context_get_thread_default();
    if (!context) context = g_main_context_default();
    if (g_main_context_acquire(context)) {
      gint priority = 0;
      gboolean ready = g_main_context_prepare(context, &priority);
      std::vector<GPollFD> polls(16);
      gint n;
      // The query returns how many entries it needs; if that exceeds the 16 provided, the array
      // grows and the query is repeated.
      while ((n = g_main_context_query(context, priority, &timeout, polls.data(), static_cast<gint>(polls.size()))) >
             static_cast<gint>(polls.size()))
        polls.resize(static_cast<size_t>(n));
      // Close the iteration without dispatching; Qt's next one starts afresh.
      g_main_context_check(context, priority, polls.data(), n);
      g_main_context_release(context);
      if (ready) timeout = 0;
      for (gint i = 0; i < n; ++i)
        fds.push_back(pollfd{polls[static_cast<size_t>(i)].fd, static_cast<short>(polls[static_cast<size_t>(i)].events), 0});
    }
  }
  {
    std::lock_guard<std::mutex> g(mutex_);
    fds_ = std::move(fds);
    timeoutMs_ = timeout;
    armed_ = true;
  }
  uint64_t one = 1;
  ssize_t n = write(control_, &one, sizeof one);
  (void)n;
}

void PumpWaker::WakeNow() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // A wake is already pending, and one covers both requests.
    if (wakeNow_) return;
    wakeNow_ = true;
  }
  uint64_t one = 1;
  ssize_t n = write(control_, &one, sizeof one);
  (void)n;
}

void PumpWaker::Run() {
  std::vector<pollfd> fds;
  for (;;) {
    // Until armed, wait without limit for control_ alone.
    int timeout = -1;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stop_) return;
      fds.assign(1, pollfd{control_, POLLIN, 0});
      if (armed_) {
        fds.insert(fds.end(), fds_.begin(), fds_.end());
        timeout = timeoutMs_;
      }
    }
    int r = poll(fds.data(), fds.size(), timeout);
    bool wake = false;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stop_) return;
      if (fds[0].revents & POLLIN) {
        uint64_t drain;
        while (read(control_, &drain, sizeof drain) > 0) {
        }
      }
      if (wakeNow_) {
        wakeNow_ = false;
        wake = true;
      }
      // A result of 0 means the timeout GLib asked for has run out, which counts as work just as a
      // ready descriptor does. Entry 0 is control_ and is left out.
      bool qtReady = armed_ && (r == 0 || [&] {
                       for (size_t i = 1; i < fds.size(); ++i)
                         if (fds[i].revents) return true;
                       return false;
                     }());
      if (qtReady) {
        // Qt has work: wake the pump once and wait for the next Arm.
        armed_ = false;
        wake = true;
      }
    }
    // Called after the lock is released, so the pump can call Arm or WakeNow without waiting on
    // this thread.
    if (wake) user::WakeDisplayPump();
  }
}

}  // namespace display
