// Threads for tests, started through the platform (CreateThread) so that they have thread
// objects, ids and waitable handles like the suite's own threads.
#pragma once

#include <functional>

#include "testing/wait.h"
#include "win32/thread.h"

namespace krt::testing {

// Runs fn on a new thread; the handle is the caller's to close.
HANDLE StartThread(std::function<DWORD()> fn, DWORD flags = 0, DWORD* threadId = nullptr);

// Waits in real time for the thread to end and closes its handle; returns its exit code,
// or STILL_ACTIVE when it did not end in time.
DWORD JoinThread(HANDLE thread, int64_t timeoutMs = kWaitMs);

}  // namespace krt::testing
