// Synchronisation: waitable kernel objects (events, mutexes, semaphores; threads and
// processes are waitable too), the waits on them, critical sections and Interlocked*.
//
// Waitable objects
// ----------------
// Every object a wait can name derives from w32::Waitable. All their state is guarded by
// one lock, the kernel lock (KernelLockGuard). A wait first tries to satisfy itself; if it
// cannot, it links itself to every object it names and parks. Whoever changes an object's
// state so that it may satisfy waits calls Signalled() with the lock held; that satisfies
// the waiting threads in the order they began to wait, taking on their behalf what their
// wait takes (an auto-reset event's signal, a mutex's ownership, a semaphore's count), and
// wakes them. A wait for all objects takes all of them at once or none.
//
// To make another kind of object waitable (a process, a message queue), derive from
// Waitable, implement IsSignalledFor (and Acquire if a satisfied wait changes the state),
// and call Signalled() under KernelLockGuard whenever it becomes signalled:
//
//   class Process : public w32::Waitable {
//     bool IsSignalledFor(DWORD) const override { return exited_; }
//     void OnExit(DWORD code) { w32::KernelLockGuard g; exited_ = true; code_ = code; Signalled(); }
//   };
//
// Time-outs are measured by the one clock (clock.h).
#pragma once

#include "win32/clock.h"
#include "win32/handle.h"

// The same spelling as process.h and registry.h, which define some of these too.
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif
#define MAXIMUM_WAIT_OBJECTS 64
#define STATUS_WAIT_0 0x00000000u
#define STATUS_ABANDONED_WAIT_0 0x00000080u
#define STATUS_TIMEOUT 0x00000102u
#define STATUS_PENDING 0x00000103u

#define SYNCHRONIZE 0x00100000L
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x1F0003u
#define MUTEX_ALL_ACCESS 0x1F0001u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x1F0003u

// The shape of Windows' x64 critical section (40 bytes). Our lock lives in it: LockCount
// is a futex word (0 free, 1 held, 2 held with waiters), OwningThread the owner's thread
// id, RecursionCount the depth. Nothing is allocated, so DeleteCriticalSection frees nothing.
typedef struct _RTL_CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PRTL_CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 40, "the x64 layout");

KRT_BEGIN_EXPORTS
namespace w32 {

// Holds the kernel lock, which guards the state of every Waitable.
class KernelLockGuard {
 public:
  KernelLockGuard();
  ~KernelLockGuard();
  KernelLockGuard(const KernelLockGuard&) = delete;
  KernelLockGuard& operator=(const KernelLockGuard&) = delete;
};

struct WaitBlock;

class Waitable : public KernelObject {
 public:
  ~Waitable() override;
  // Both are called with the kernel lock held. Whether a wait by that thread would be
  // satisfied now (a mutex is signalled for its owner too).
  virtual bool IsSignalledFor(DWORD threadId) const = 0;
  // Takes what a satisfied wait takes; true when that was an abandoned mutex.
  virtual bool Acquire(DWORD threadId) { return false; }

 protected:
  // Call with the kernel lock held after the state changed so that waits may be satisfied.
  void Signalled();

 private:
  friend struct WaitBlock;
  friend DWORD WaitForWaitables(Waitable* const* objects, DWORD count, bool waitAll, DWORD timeoutMs);
  WaitBlock* first_ = nullptr;  // the waits on this object, oldest first
  WaitBlock* last_ = nullptr;
};

// Waits as WaitForMultipleObjects does, on objects the caller keeps alive (count 1 to
// MAXIMUM_WAIT_OBJECTS, no object twice when waiting for all). Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i
// or WAIT_TIMEOUT.
DWORD WaitForWaitables(Waitable* const* objects, DWORD count, bool waitAll, DWORD timeoutMs);

// The waitable object behind a handle (thread pseudo-handles included), or nullptr.
std::shared_ptr<Waitable> LookupWaitable(HANDLE h);

}  // namespace w32

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
// Releases the threads waiting now (all of them for a manual-reset event, one for an
// auto-reset event) and leaves the event reset.
BOOL WINAPI PulseEvent(HANDLE event);

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);
KRT_END_EXPORTS

#define CreateEvent CreateEventA
#define CreateMutex CreateMutexA
#define CreateSemaphore CreateSemaphoreA

// Interlocked operations: full barriers, as on Windows. Increment, Decrement and the
// CompareExchange/Exchange pair return what Windows returns (the new value for
// Increment/Decrement, the previous value otherwise).
inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
