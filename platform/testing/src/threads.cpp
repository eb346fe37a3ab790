#include "testing/threads.h"

#include <memory>

#include "testing/wait.h"

namespace krt::testing {

HANDLE StartThread(std::function<DWORD()> fn, DWORD flags, DWORD* threadId) {
  auto* owned = new std::function<DWORD()>(std::move(fn));
  HANDLE h = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        std::unique_ptr<std::function<DWORD()>> f(static_cast<std::function<DWORD()>*>(p));
        return (*f)();
      },
      owned, flags, threadId);
  if (!h) delete owned;
  return h;
}

DWORD JoinThread(HANDLE thread, int64_t timeoutMs) {
  // In real time: under the virtual clock a timed wait would end when other threads' sleeps
  // pass its deadline, however little real time that took.
  DWORD code = STILL_ACTIVE;
  if (WaitUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, timeoutMs))
    GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return code;
}

}  // namespace krt::testing
