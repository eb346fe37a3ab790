// Threads over pthreads: thread objects and ids, start and end, priorities, suspension of
// threads not yet started, and thread-local storage slots.
#include "win32/thread.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "sync_internal.h"
#include "win32/error.h"

namespace w32 {

namespace {

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

DWORD NextThreadId() {
  static std::atomic<DWORD> next{0x100};
  return next.fetch_add(4);
}

class Thread final : public Waitable {
 public:
  explicit Thread(DWORD id) : tid(id) {}
  bool IsSignalledFor(DWORD) const override { return finished; }
  // Kernel lock held.
  void Finish(DWORD code) {
    if (finished) return;
    finished = true;
    exitCode = code;
    Signalled();
  }

  const DWORD tid;
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  size_t stackSize = 0;
  // Under the kernel lock:
  bool started = false;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD suspendCount = 0;
};

// What the platform keeps per thread. Every thread that uses the API gets one; its end
// abandons the thread's mutexes and, for a thread we did not start, signals its object.
struct ThreadState {
  DWORD tid = NextThreadId();
  std::shared_ptr<Thread> self;  // ours from the start; made on demand for other threads
  bool ours = false;
  DWORD exitCode = 0;
  std::vector<std::pair<uint64_t, void*>> tls;  // (slot generation, value)

  ~ThreadState() {
    AbandonMutexes(tid);
    if (self && !ours) {
      KernelLockGuard lock;
      self->Finish(exitCode);
    }
  }
};

ThreadState& Current() {
  thread_local ThreadState state;
  return state;
}

std::shared_ptr<Thread> CurrentThreadObject() {
  ThreadState& ts = Current();
  if (!ts.self) {
    ts.self = std::make_shared<Thread>(ts.tid);
    ts.self->started = true;
  }
  return ts.self;
}

std::shared_ptr<Thread> LookupThread(HANDLE h) {
  if (h == kCurrentThread) return CurrentThreadObject();
  auto t = LookupHandle<Thread>(h);
  if (!t) SetLastError(ERROR_INVALID_HANDLE);
  return t;
}

struct StartArgs {
  std::shared_ptr<Thread> thread;
  uint32_t clockSession;
};

void* Trampoline(void* arg) {
  std::shared_ptr<Thread> thread = std::move(static_cast<StartArgs*>(arg)->thread);
  ThisThreadPresence().Adopt(static_cast<StartArgs*>(arg)->clockSession);
  delete static_cast<StartArgs*>(arg);
  ThreadState& ts = Current();
  ts.tid = thread->tid;
  ts.self = thread;
  ts.ours = true;
  // Runs on return and on ExitThread's unwinding alike: mutexes are abandoned before the
  // thread's object is signalled, as on Windows.
  struct Finish {
    ThreadState& ts;
    ~Finish() {
      AbandonMutexes(ts.tid);
      KernelLockGuard lock;
      ts.self->Finish(ts.exitCode);
    }
  } finish{ts};
  ts.exitCode = thread->start(thread->parameter);
  return nullptr;
}

bool StartThread(const std::shared_ptr<Thread>& thread) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  size_t defaultSize = 0;
  pthread_attr_getstacksize(&attr, &defaultSize);
  if (thread->stackSize > defaultSize) pthread_attr_setstacksize(&attr, thread->stackSize);
  // Under the virtual clock the new thread counts as running from now, so that time does
  // not move on before it has had its turn.
  auto* arg = new StartArgs{thread, clock::CountNewThread()};
  pthread_t id;
  const int rc = pthread_create(&id, &attr, Trampoline, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    clock::UncountNewThread(arg->clockSession);
    delete arg;
    return false;
  }
  return true;
}

// Thread-local storage: a slot is allocated while its generation is odd; a thread's value
// counts only if it was stored under the slot's current generation, so a slot that is
// freed and allocated again reads as NULL in every thread.
constexpr DWORD kTlsSlots = 1088;
std::atomic<uint64_t> g_tlsGeneration[kTlsSlots];
std::mutex g_tlsMutex;

}  // namespace

DWORD CurrentThreadId() { return Current().tid; }

std::shared_ptr<Waitable> LookupWaitable(HANDLE h) {
  if (h == kCurrentThread) return CurrentThreadObject();
  return LookupHandle<Waitable>(h);
}

}  // namespace w32

using w32::KernelLockGuard;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<w32::Thread>(w32::NextThreadId());
  thread->start = start;
  thread->parameter = parameter;
  thread->stackSize = stackSize;
  const bool suspended = (flags & CREATE_SUSPENDED) != 0;
  thread->suspendCount = suspended ? 1 : 0;
  thread->started = !suspended;
  if (!suspended && !w32::StartThread(thread)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = thread->tid;
  return w32::NewHandle(thread);
}

void WINAPI ExitThread(DWORD exitCode) {
  w32::Current().exitCode = exitCode;
  pthread_exit(nullptr);
}

DWORD WINAPI GetCurrentThreadId() { return w32::CurrentThreadId(); }

HANDLE WINAPI GetCurrentThread() { return w32::kCurrentThread; }

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto t = w32::LookupThread(thread);
  if (!t) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  KernelLockGuard lock;
  *exitCode = t->finished ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
  auto t = w32::LookupThread(thread);
  if (!t) return FALSE;
  const bool valid = priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
                     (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  KernelLockGuard lock;
  t->priority = priority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread) {
  auto t = w32::LookupThread(thread);
  if (!t) return THREAD_PRIORITY_ERROR_RETURN;
  KernelLockGuard lock;
  return t->priority;
}

DWORD WINAPI SuspendThread(HANDLE thread) {
  auto t = w32::LookupThread(thread);
  if (!t) return static_cast<DWORD>(-1);
  KernelLockGuard lock;
  if (t->started || t->finished) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
  }
  return t->suspendCount++;
}

DWORD WINAPI ResumeThread(HANDLE thread) {
  auto t = w32::LookupThread(thread);
  if (!t) return static_cast<DWORD>(-1);
  DWORD previous;
  bool start = false;
  {
    KernelLockGuard lock;
    previous = t->suspendCount;
    if (t->suspendCount > 0 && --t->suspendCount == 0 && !t->started && !t->finished) {
      t->started = true;
      start = true;
    }
  }
  if (start && !w32::StartThread(t)) {
    KernelLockGuard lock;
    t->Finish(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return static_cast<DWORD>(-1);
  }
  return previous;
}

BOOL WINAPI TerminateThread(HANDLE thread, DWORD exitCode) {
  auto t = w32::LookupThread(thread);
  if (!t) return FALSE;
  if (t->tid == w32::CurrentThreadId()) ExitThread(exitCode);
  KernelLockGuard lock;
  if (t->finished) return TRUE;
  if (!t->started) {
    t->started = true;  // never runs
    t->Finish(exitCode);
    return TRUE;
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(__stdcall* start)(void*), void* argument, unsigned flags,
                         unsigned* threadId) {
  if (!start) {
    errno = EINVAL;
    return 0;
  }
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, stackSize, start, argument, flags & CREATE_SUSPENDED, &id);
  if (!h) {
    errno = EAGAIN;
    return 0;
  }
  if (threadId) *threadId = id;
  return reinterpret_cast<uintptr_t>(h);
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

DWORD WINAPI TlsAlloc() {
  std::lock_guard<std::mutex> lock(w32::g_tlsMutex);
  for (DWORD i = 0; i < w32::kTlsSlots; ++i) {
    if (w32::g_tlsGeneration[i].load() % 2 == 0) {
      w32::g_tlsGeneration[i].fetch_add(1);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD index) {
  std::lock_guard<std::mutex> lock(w32::g_tlsMutex);
  if (index >= w32::kTlsSlots || w32::g_tlsGeneration[index].load() % 2 == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  w32::g_tlsGeneration[index].fetch_add(1);
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
  const uint64_t gen = index < w32::kTlsSlots ? w32::g_tlsGeneration[index].load() : 0;
  if (gen % 2 == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& slots = w32::Current().tls;
  SetLastError(ERROR_SUCCESS);  // as Windows does, so that a NULL value can be told from an error
  if (index >= slots.size() || slots[index].first != gen) return nullptr;
  return slots[index].second;
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
  const uint64_t gen = index < w32::kTlsSlots ? w32::g_tlsGeneration[index].load() : 0;
  if (gen % 2 == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& slots = w32::Current().tls;
  if (index >= slots.size()) slots.resize(index + 1, {0, nullptr});
  slots[index] = {gen, value};
  return TRUE;
}
