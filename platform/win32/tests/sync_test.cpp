/*
 * Checks events, mutexes, semaphores, threads, critical sections, interlocked operations and TLS
 * slots through the Win32 calls, by return value and last-error code. Handles mostly pass through
 * a collector that closes them when the test's scope ends, even after a failed ASSERT. One group
 * of tests runs once per clock. Another uses the virtual clock's count of registered waits to know
 * that threads are blocked before it signals them. Where the test's own thread waits for another
 * one, the time-out is usually kWaitMs, so a lost signal fails an expectation instead of hanging
 * the run.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include "testing/clock.h"
#include "testing/threads.h"

using krt::testing::JoinThread;
using krt::testing::kWaitMs;
using krt::testing::StartThread;
using krt::testing::WaitUntil;

namespace {

// Closes handles at the end of a test, whatever it asserted.
struct Handles {
  // Each handle may be added once only, since the destructor closes every entry.
  std::vector<HANDLE> list;
  // Hands the handle back, so a create call can be wrapped where it stands.
  HANDLE operator()(HANDLE h) {
    list.push_back(h);
    return h;
  }
  ~Handles() {
    for (HANDLE h : list) CloseHandle(h);
  }
};

// Cross-thread waits behave the same under both clocks.
class CrossThread : public ::testing::TestWithParam<bool> {
 protected:
  // The clock is chosen before the body starts any thread, so no wait begins under one clock and
  // ends under the other. For the false parameter the optional stays empty and real time applies.
  void SetUp() override {
    if (GetParam()) clock_.emplace();
  }
  // Declared before h_, so it is destroyed after it: the handles are closed while the clock still
  // exists.
  std::optional<krt::testing::VirtualClock> clock_;
  Handles h_;
};

TEST_P(CrossThread, EventSetByWorkerEndsTheWait) {
  HANDLE event = h_(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // The exit code is 42 only if SetEvent succeeded, so the check of the code below covers that
  // call too.
  HANDLE worker = h_(StartThread([&] { return SetEvent(event) ? 42u : 0u; }));
  EXPECT_EQ(WaitForSingleObject(event, kWaitMs), WAIT_OBJECT_0);
  // The event is set before the worker has returned. Without this second wait GetExitCodeThread
  // could still give STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(worker, kWaitMs), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(worker, &code));
  EXPECT_EQ(code, 42u);
}

TEST_P(CrossThread, WaitNobodySignalsTimesOutNoEarlierThanItsDeadline) {
  // Under the virtual clock nobody sleeps here: the wait moves time itself once its
  // time-out has passed in real time.
  HANDLE event = h_(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // Read before the wait begins, so the measured span holds all of it.
  const int64_t start = w32::clock::NowMs();
  EXPECT_EQ(WaitForSingleObject(event, 30), (DWORD)WAIT_TIMEOUT);
  // Only the lower bound is checked, because a busy machine may wake the thread later.
  EXPECT_GE(w32::clock::NowMs() - start, 30);
}

TEST_P(CrossThread, WaitAnyGivesTheIndexAndWaitAllTakesBoth) {
  // Both are auto-reset (second argument FALSE) and start unset, so a satisfied wait also resets
  // what it took.
  HANDLE events[2] = {h_(CreateEventA(nullptr, FALSE, FALSE, nullptr)), h_(CreateEventA(nullptr, FALSE, FALSE, nullptr))};
  // Joined before the wait, so event 1 is set and event 0 is not: wait-any must give index 1, and
  // it leaves both unset for the next part.
  JoinThread(StartThread([&] { return (DWORD)SetEvent(events[1]); }));
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, kWaitMs), WAIT_OBJECT_0 + 1);

  HANDLE worker = h_(StartThread([&] {
    SetEvent(events[0]);
    SetEvent(events[1]);
    return 0u;
  }));
  // With wait-all the two sets may come at any moment before the time-out; success is
  // WAIT_OBJECT_0 and names no index.
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, kWaitMs), WAIT_OBJECT_0);
  // Both auto-reset events were taken by the one wait.
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(worker, kWaitMs), WAIT_OBJECT_0);
}

TEST_P(CrossThread, MutexOfAnEndedOwnerIsAbandonedToTheWaiter) {
  HANDLE mutex = h_(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE owned = h_(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE go = h_(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // The worker takes the mutex, reports that through `owned`, then holds it until `go` is set. The
  // two events fix the order, so the main thread's checks cannot run too early.
  HANDLE worker = h_(StartThread([&] {
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(owned);
    WaitForSingleObject(go, INFINITE);
    return 0u;  // ends still owning the mutex
  }));
  ASSERT_EQ(WaitForSingleObject(owned, kWaitMs), WAIT_OBJECT_0);
  // The mutex is surely held here, because `owned` is set only after the worker's wait on it
  // returned.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(go);
  // WAIT_ABANDONED still grants ownership; it differs from WAIT_OBJECT_0 only in telling that the
  // last owner ended without releasing.
  EXPECT_EQ(WaitForSingleObject(mutex, kWaitMs), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(worker, kWaitMs), WAIT_OBJECT_0);
  // The waiter owns it now, once; afterwards it is an ordinary mutex again.
  EXPECT_TRUE(ReleaseMutex(mutex));
  // One wait gave one level of ownership, so the second release finds no owner and fails.
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST_P(CrossThread, SemaphoreCountsReleaseWaitersAndStopAtTheMaximum) {
  // Starts at 0 with a maximum of 2, so neither worker can pass before the release below.
  HANDLE sem = h_(CreateSemaphoreA(nullptr, 0, 2, nullptr));
  LONG passed = 0;
  HANDLE workers[2];
  for (HANDLE& w : workers) {
    w = h_(StartThread([&] {
      if (WaitForSingleObject(sem, kWaitMs) != WAIT_OBJECT_0) return 1u;
      // Two threads may pass at once, so the count needs an interlocked step. The plain read
      // further down comes after both have ended.
      InterlockedIncrement(&passed);
      return 0u;
    }));
  }
  // Starts at -1 so that the expected 0 proves the call wrote it.
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(sem, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(WaitForMultipleObjects(2, workers, TRUE, kWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(passed, 2);
  // Two were released and two taken, so the count is 0 again, and this release makes it 1.
  EXPECT_TRUE(ReleaseSemaphore(sem, 1, &previous));
  EXPECT_EQ(previous, 0);
  // 1 + 2 = 3 would pass the maximum of 2, so the whole release is refused, not cut down to the
  // one that would fit.
  EXPECT_FALSE(ReleaseSemaphore(sem, 2, &previous));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);  // the failed release added nothing
  EXPECT_EQ(WaitForSingleObject(sem, 0), (DWORD)WAIT_TIMEOUT);
}

// The name function makes the two runs show as Real and Virtual instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Clocks, CrossThread, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Virtual" : "Real"; });

// Here the virtual clock serves to see that threads are waiting: their timed waits are
// registered with it.
class Waiters : public krt::testing::VirtualClockTest {
 protected:
  // Starts n threads that wait on `object` and return what their wait returned.
  void StartWaiters(HANDLE object, int n) {
    // The long but finite time-out makes each of these a timed wait, the kind that the clock can
    // count.
    for (int i = 0; i < n; ++i)
      threads_.push_back(h_(StartThread([object] { return WaitForSingleObject(object, 1000000); })));
    // A set or pulse must follow this line, when all n threads are waiting. A pulse sent earlier
    // would release nobody and be lost.
    ASSERT_TRUE(clock_.WaitForWaits(n));
  }
  // Polls with a zero time-out. A thread handle stays signalled once its thread has ended, so
  // asking again and again changes nothing.
  int Ended() {
    int n = 0;
    for (HANDLE t : threads_) n += WaitForSingleObject(t, 0) == WAIT_OBJECT_0;
    return n;
  }
  Handles h_;
  // The threads that Ended counts. Their handles belong to h_, so clearing this list closes none
  // of them.
  std::vector<HANDLE> threads_;
};

TEST_F(Waiters, AutoResetEventReleasesOneWaiterPerSet) {
  HANDLE event = h_(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  StartWaiters(event, 2);
  SetEvent(event);
  // Exactly one of the two may end here. The second set further down is what frees the other.
  EXPECT_TRUE(WaitUntil([&] { return Ended() == 1; }));
  EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_TIMEOUT);  // the waiter took the signal
  SetEvent(event);
  EXPECT_TRUE(WaitUntil([&] { return Ended() == 2; }));
}

TEST_F(Waiters, PulseReleasesTheCurrentWaitersAndLeavesTheEventReset) {
  HANDLE manual = h_(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // Both threads must already be waiting, since a pulse leaves no signal behind for late ones.
  StartWaiters(manual, 2);
  EXPECT_TRUE(PulseEvent(manual));
  EXPECT_TRUE(WaitUntil([&] { return Ended() == 2; }));
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);

  HANDLE automatic = h_(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // Forgets the first two threads, which have ended; otherwise Ended would start at 2 and the
  // count of 1 below could not be met.
  threads_.clear();
  StartWaiters(automatic, 2);
  EXPECT_TRUE(PulseEvent(automatic));
  // On an auto-reset event a pulse frees one waiter, where the manual one above freed both.
  EXPECT_TRUE(WaitUntil([&] { return Ended() == 1; }));
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);
  // The thread the pulse passed over is still waiting, and an ordinary set releases it.
  SetEvent(automatic);
  EXPECT_TRUE(WaitUntil([&] { return Ended() == 2; }));
}

TEST(Sync, WaitAllTakesAllOrNothing) {
  Handles h;
  HANDLE events[2] = {h(CreateEventA(nullptr, FALSE, TRUE, nullptr)), h(CreateEventA(nullptr, FALSE, FALSE, nullptr))};
  // The second event is unset, so the wait fails, and it must not reset the first one on the way.
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);  // still signalled until then
}

TEST(Sync, MutexIsRecursiveAndOnlyItsOwnerReleasesIt) {
  Handles h;
  // Created as owned, which is level one; the wait below adds level two. So two releases succeed
  // and the third fails.
  HANDLE mutex = h(CreateMutexA(nullptr, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  DWORD otherWait = 0, otherRelease = 0;
  JoinThread(StartThread([&] {
    otherWait = WaitForSingleObject(mutex, 0);
    // The last error belongs to the calling thread, so the worker has to read it itself and pass
    // it out.
    otherRelease = ReleaseMutex(mutex) ? 0 : GetLastError();
    return 0u;
  }));
  EXPECT_EQ(otherWait, (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(otherRelease, (DWORD)ERROR_NOT_OWNER);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
}

TEST(Sync, BadHandlesAndArgumentsFailTheWait) {
  Handles h;
  HANDLE event = h(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  HANDLE mutex = h(CreateMutexA(nullptr, FALSE, nullptr));
  // Kept out of `h`, because it is closed at once and must not be closed a second time at the end.
  HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  struct Case {
    const char* what;
    std::vector<HANDLE> handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {"null", {nullptr}, FALSE, ERROR_INVALID_HANDLE},
      {"closed among good", {event, closed}, FALSE, ERROR_INVALID_HANDLE},
      {"none", {}, FALSE, ERROR_INVALID_PARAMETER},
      {"same object twice, all", {event, event}, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so an error code left by the previous case cannot pass for this
    // one's.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects((DWORD)c.handles.size(), c.handles.data(), c.all, 0), WAIT_FAILED) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The same object twice is refused for wait-all only. Wait-any accepts it and gives the lower
  // index, 0.
  HANDLE twice[2] = {event, event};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  // The handle is valid but of the wrong kind, which gives the same error as a bad handle.
  EXPECT_FALSE(SetEvent(mutex));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(event));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // The initial count of 3 lies above the maximum of 2, so no semaphore is made.
  EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Sync, NamedObjectsAreSharedByName) {
  Handles h;
  // Set to the very code a repeated name gives, so the check below proves that creating a new
  // object clears it.
  SetLastError(ERROR_ALREADY_EXISTS);
  HANDLE first = h(CreateEventA(nullptr, TRUE, FALSE, "krt-test-event"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE second = h(CreateEventA(nullptr, FALSE, TRUE, "krt-test-event"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // One event, two handles: each has to be closed on its own.
  EXPECT_NE(first, second);
  // The second call opened the first event: its own arguments did not apply.
  EXPECT_EQ(WaitForSingleObject(second, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // manual reset, as created
  // Events and mutexes share one set of names, so a name held by an event cannot be used to create
  // or open a mutex.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "krt-test-event"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(Threads, SuspendedThreadRunsOnlyWhenResumedAndReportsItsExit) {
  Handles h;
  // Atomic because the test reads it while the thread still exists; `seen` is read only after the
  // thread has ended.
  std::atomic<int> ran{0};
  DWORD id = 0, seen = 0;
  HANDLE t = h(StartThread(
      [&]() -> DWORD {
        ran = 1;
        seen = GetCurrentThreadId();
        ExitThread(7);
      },
      CREATE_SUSPENDED, &id));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // Suspend and resume return the count from before the call. It goes 1 to 2 here, then back to 1,
  // and only the resume that returns 1 brings it to 0 and lets the thread run.
  EXPECT_EQ(SuspendThread(t), 1u);
  EXPECT_EQ(ResumeThread(t), 2u);
  EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, kWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(seen, id);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  // An ended thread has a suspend count of 0, and resuming it is not an error.
  EXPECT_EQ(ResumeThread(t), 0u);
}

TEST(Threads, RunningThreadsAreNeitherSuspendedNorKilled) {
  Handles h;
  HANDLE go = h(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE running = h(StartThread([&] { return WaitForSingleObject(go, INFINITE); }));
  // A thread already running is refused, both here and for termination below. It goes on waiting
  // for `go` and later ends with its own code.
  EXPECT_EQ(SuspendThread(running), (DWORD)-1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(TerminateThread(running, 3));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(running, kWaitMs), WAIT_OBJECT_0);
  // Starts at 1 because the expected WAIT_OBJECT_0 is 0, which an untouched zero would match.
  DWORD code = 1;
  GetExitCodeThread(running, &code);
  EXPECT_EQ(code, WAIT_OBJECT_0);

  // Static so that the lambda needs no capture and converts to the plain function pointer
  // CreateThread takes. It is reset below in case the test is run again in one process.
  static bool ran;
  ran = false;
  HANDLE never = h(CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return ran = true, 0u; }, nullptr, CREATE_SUSPENDED, nullptr));
  // Termination works on a thread that has not begun: it ends with code 9 without entering its
  // function.
  EXPECT_TRUE(TerminateThread(never, 9));
  EXPECT_EQ(WaitForSingleObject(never, 0), WAIT_OBJECT_0);
  GetExitCodeThread(never, &code);
  EXPECT_EQ(code, 9u);
  // Returns the old count of 1, yet the function still does not run, as the last check shows.
  EXPECT_EQ(ResumeThread(never), 1u);
  EXPECT_FALSE(ran);
}

TEST(Threads, EndthreadexUnwindsTheStack) {
  struct Flag {
    bool* set;
    ~Flag() { *set = true; }
  };
  static bool unwound;
  unwound = false;
  unsigned id = 0;
  uintptr_t t = _beginthreadex(
      nullptr, 0,
      [](void*) -> unsigned {
        // A local whose destructor sets the flag, so the flag turns true only if _endthreadex
        // unwinds this frame before the thread ends.
        Flag f{&unwound};
        _endthreadex(5);
      },
      nullptr, 0, &id);
  ASSERT_NE(t, 0u);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(JoinThread(reinterpret_cast<HANDLE>(t)), 5u);
  EXPECT_TRUE(unwound);
}

TEST(Threads, PriorityIsKeptPerThread) {
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
  int other = 0;
  // Started while its creator is at the highest priority, and must still report normal: nothing is
  // inherited.
  JoinThread(StartThread([&] { return other = GetThreadPriority(GetCurrentThread()), 0u; }));
  EXPECT_EQ(other, THREAD_PRIORITY_NORMAL);
  // 5 lies between THREAD_PRIORITY_HIGHEST (2) and THREAD_PRIORITY_TIME_CRITICAL (15) and names no
  // level.
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 5));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
  // Later tests run on this same thread, so the level is put back.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(CriticalSection, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // Tries from another thread, because the owner's own try would succeed at any depth. A
  // successful try is undone at once, so the section stays free for what follows.
  auto otherTries = [&] {
    BOOL got = FALSE;
    JoinThread(StartThread([&] {
      got = TryEnterCriticalSection(&cs);
      if (got) LeaveCriticalSection(&cs);
      return 0u;
    }));
    return got;
  };
  EXPECT_FALSE(otherTries());
  LeaveCriticalSection(&cs);
  // Two entries need two leaves; after the first one the section is still held.
  EXPECT_FALSE(otherTries());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(otherTries());

  // Under contention it still excludes.
  int counter = 0;
  HANDLE workers[4];
  for (HANDLE& w : workers) {
    w = StartThread([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        // A plain int on purpose: if two threads were ever inside together, lost increments would
        // leave less than 4 * 20000 = 80000.
        ++counter;
        LeaveCriticalSection(&cs);
      }
      return 0u;
    });
  }
  for (HANDLE w : workers) JoinThread(w);
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, ResultsAsWindowsGivesThem) {
  LONG v = 5;
  // Increment and decrement return the new value; the exchange calls, exchange-add included,
  // return the old one.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 5);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(InterlockedExchange(&v, 1), 15);
  // The new value comes before the one compared with: 9 would be stored only if v were 2.
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 2), 1);  // no match: unchanged
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 1), 1);
  EXPECT_EQ(v, 9);
  int a = 0, b = 0;
  PVOID p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  // p holds &b and is compared with &a, so nothing is stored and the current &b comes back.
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);

  LONG shared = 0;
  HANDLE workers[4];
  for (HANDLE& w : workers)
    w = StartThread([&] {
      for (int i = 0; i < 20000; ++i) InterlockedIncrement(&shared);
      return 0u;
    });
  for (HANDLE w : workers) JoinThread(w);
  EXPECT_EQ(shared, 80000);
}

TEST(Tls, SlotsArePerThreadAndStartEmpty) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1;
  EXPECT_TRUE(TlsSetValue(slot, &mine));
  // Starts non-null, so the null expected later must have come from the worker's own slot.
  void* seen = &mine;
  JoinThread(StartThread([&] {
    seen = TlsGetValue(slot);
    int theirs = 2;
    TlsSetValue(slot, &theirs);
    return 0u;
  }));
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  // A stored null and a failed read look the same, so a good read clears the last error to tell
  // them apart.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);

  // A slot freed and allocated again reads as empty.
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  DWORD again = TlsAlloc();
  // The reading below proves something only if the allocator hands out the freed slot again, hence
  // the ASSERT.
  ASSERT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
}

}  // namespace
