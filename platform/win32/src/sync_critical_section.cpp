// Critical sections: a recursive lock kept inside the CRITICAL_SECTION itself (a futex
// word, the owner's thread id and the depth), so entering and leaving an uncontended
// section costs one atomic operation each and nothing is allocated.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "sync_internal.h"
#include "win32/clock.h"
#include "win32/sync.h"

namespace {

std::atomic_ref<LONG> Word(LPCRITICAL_SECTION cs) { return std::atomic_ref<LONG>(cs->LockCount); }
std::atomic_ref<HANDLE> Owner(LPCRITICAL_SECTION cs) { return std::atomic_ref<HANDLE>(cs->OwningThread); }

HANDLE AsHandle(DWORD tid) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(tid)); }

void FutexWait(LONG* word, LONG value) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}
void FutexWakeOne(LONG* word) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) { std::memset(cs, 0, sizeof(*cs)); }

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
  InitializeCriticalSection(cs);
  cs->SpinCount = spinCount;
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  const HANDLE me = AsHandle(w32::CurrentThreadId());
  if (Owner(cs).load(std::memory_order_relaxed) == me) {
    ++cs->RecursionCount;
    return;
  }
  LONG expected = 0;
  if (!Word(cs).compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    // Contended: mark "held with waiters" and sleep until the word is seen free.
    w32::BlockedScope blocked;
    while (Word(cs).exchange(2, std::memory_order_acquire) != 0) FutexWait(&cs->LockCount, 2);
  }
  Owner(cs).store(me, std::memory_order_relaxed);
  cs->RecursionCount = 1;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  const HANDLE me = AsHandle(w32::CurrentThreadId());
  if (Owner(cs).load(std::memory_order_relaxed) == me) {
    ++cs->RecursionCount;
    return TRUE;
  }
  LONG expected = 0;
  if (!Word(cs).compare_exchange_strong(expected, 1, std::memory_order_acquire)) return FALSE;
  Owner(cs).store(me, std::memory_order_relaxed);
  cs->RecursionCount = 1;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Leaving a section this thread does not own is a fault of the caller; it is ignored
  // rather than letting it release another thread's lock.
  if (Owner(cs).load(std::memory_order_relaxed) != AsHandle(w32::CurrentThreadId())) return;
  if (--cs->RecursionCount > 0) return;
  Owner(cs).store(nullptr, std::memory_order_relaxed);
  if (Word(cs).exchange(0, std::memory_order_release) == 2) FutexWakeOne(&cs->LockCount);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) { std::memset(cs, 0, sizeof(*cs)); }
