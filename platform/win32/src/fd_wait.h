// The wait of a blocking read or write on a host descriptor (serial ports, sockets).
#pragma once

#include "win32/types.h"

namespace w32 {

// Waits until fd is ready for events (POLLIN, POLLOUT) for at most ms on the one clock
// (INFINITE: no limit); true when it is. Under the virtual clock the wait is a clock wait:
// it ends when virtual time passes its deadline, and the thread counts as blocked while it
// polls. Time moves to the deadline at once unless another thread is moving it, so the
// caller first lets the peer behind the descriptor finish what it does now.
bool WaitFd(int fd, short events, DWORD ms);

}  // namespace w32
