/*
 * Waits with poll on one descriptor: a single host timeout on the real clock, no limit for
 * INFINITE, and otherwise short polls between checks of a virtual deadline.
 */
#include "fd_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "win32/clock.h"

namespace w32 {

bool WaitFd(int fd, short events, DWORD ms) {
  pollfd p = {fd, events, 0};
  if (!clock::IsVirtual()) {
    int timeout = ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF));
    for (;;) {
      int n = poll(&p, 1, timeout);
      if (n >= 0 || errno != EINTR) return n > 0;
    }
  }
  if (ms == INFINITE) {  // no deadline to move time to: blocked until ready
    BlockedScope blocked;
    for (;;) {
      int n = poll(&p, 1, -1);
      if (n >= 0 || errno != EINTR) return n > 0;
    }
  }
  Parker& parker = ThisThreadParker();
  clock::Deadline deadline(ms, parker);
  for (;;) {
    {
      BlockedScope blocked;
      // Polled before the deadline is checked, so a ready descriptor wins and a wait of 0 still
      // looks once.
      if (poll(&p, 1, 0) > 0) return true;
    }
    if (deadline.Expired()) return false;
    if (!deadline.Stalled()) {
      BlockedScope blocked;
      if (poll(&p, 1, 1) > 0) return true;
    }
  }
}

}  // namespace w32
