// The one clock. GetTickCount, timeGetTime, QueryPerformanceCounter, Sleep, every timed
// wait, the window manager's timers and the bench's durations read it. It is either the
// real clock (monotonic) or a virtual clock that tests switch on.
//
// The virtual clock
// -----------------
// Virtual time never moves by itself. It moves only
//  1. through Sleep(n): a sleeping thread registers the deadline start + n. The thread
//     whose deadline is the earliest of all sleepers advances time to it; sleepers with
//     later deadlines wait until it is done, then the next earliest continues. So
//     concurrent sleepers do not add up (three threads sleeping 100, 50 and 100 from time 0
//     end at 100), and they wake in deadline order;
//  2. through Advance / AdvanceTo, which tests (or a driver) call;
//  3. as a last resort, through a timed wait that would otherwise block for ever: a wait
//     whose time-out has passed in real time while virtual time has not reached its deadline
//     advances time to that deadline itself. A wait therefore never blocks longer in real
//     time than under the real clock.
// Whoever advances steps from deadline to deadline: at each step it sets the time, ends
// every timed wait and sleep whose deadline has been reached, and runs every clock source
// (below) that is due, to completion, before it takes the next step. Only one thread
// advances at a time; others that want to wait for it. A timed wait (WaitForSingleObject
// with a time-out and the like) expires only when virtual time reaches its deadline.
//
// Hold() stops rules 1 and 3 until Release(): then time moves only through Advance, so a
// test can start several threads, see them all waiting, and let time go.
//
// Where the clock cannot order things it does not try: what a thread does between two
// waits runs in real time, and the clock does not wait for it before taking its next step.
//
// Clock sources
// -------------
// The window manager's timers and the bench's "done at time T" events are clock sources.
// A source tells the clock when its next event is due; when virtual time reaches that
// point the advancing thread calls RunDue, without any clock lock held. RunDue may take
// locks and post messages, and may block until what it started has finished, but must not
// wait for the thread that calls it. Under the real clock sources are never run: a source
// compares NowMs() with its due times itself when asked.
//
// Switching the virtual clock on starts virtual time at the current time, so NowMs()
// never goes backwards; switching it off ends every virtual sleep and timed wait still
// pending (sleeps return, waits time out).
#pragma once

#include "win32/types.h"

#define TIMERR_NOERROR 0

KRT_BEGIN_EXPORTS
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
DWORD WINAPI timeGetTime();
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void WINAPI Sleep(DWORD milliseconds);
// There are no asynchronous procedure calls here: an alertable sleep is a plain sleep.
DWORD WINAPI SleepEx(DWORD milliseconds, BOOL alertable);

namespace w32 {

// Something through which a blocked thread is woken.
class Waiter {
 public:
  virtual void Wake() = 0;

 protected:
  ~Waiter() = default;
};

// A thread's parking spot: a word and a futex. The protocol: Reset() while holding the
// lock that guards the condition, check the condition, release the lock, Park(). A Wake()
// that comes after Reset() is never lost.
class Parker final : public Waiter {
 public:
  void Reset();
  void Wake() override;
  // Blocks until woken or, with timeoutMs >= 0, for at most that long in real time.
  // True when woken.
  bool Park(int64_t timeoutMs = -1);

 private:
  alignas(4) uint32_t word_ = 0;
};

// The calling thread's parker.
Parker& ThisThreadParker();

}  // namespace w32

namespace w32::clock {

constexpr int64_t kNever = INT64_MAX;
// QueryPerformanceFrequency: ticks of 100 ns.
constexpr int64_t kTicksPerSecond = 10000000;

// Milliseconds since the clock started (the first use in the process).
int64_t NowMs();
// The same time in ticks of 100 ns.
int64_t NowTicks();
// Wall time in milliseconds since 1970-01-01 UTC: the host's wall clock under the real
// clock; under the virtual clock the wall time at clock start plus NowMs(), so that virtual
// time moves dates too.
int64_t WallMs();

// Switches the virtual clock on or off; returns the previous state.
bool UseVirtual(bool on);
bool IsVirtual();

// Moves virtual time forward (no effect under the real clock), stepping from deadline to
// deadline as described above; returns when time has reached the target and everything
// due up to it has run.
void Advance(int64_t ms);
void AdvanceTo(int64_t ms);
// Runs every source due at the current virtual time, until none is due; time stays.
void RunUntilIdle();

// While held, only Advance/AdvanceTo move virtual time. Holds nest.
void Hold();
void Release();

// What is pending: sleepers, timed waits, and the earliest of their deadlines and of the
// sources' due times (kNever when nothing is pending).
size_t PendingSleepers();
size_t PendingWaits();
int64_t NextPendingMs();

// A line or two on the clock's state (mode, time, what is pending), for hang reports. It
// never blocks: it says so when the clock is busy.
const char* Describe(char* buffer, size_t size);

class ClockSource {
 public:
  // The NowMs() time of this source's next event, or kNever.
  virtual int64_t NextDueMs() = 0;
  // Runs everything due at or before nowMs.
  virtual void RunDue(int64_t nowMs) = 0;

 protected:
  ~ClockSource() = default;
};

void AddSource(ClockSource* source);
// Waits for a run of the source in progress on another thread to finish.
void RemoveSource(ClockSource* source);

// The time-out of one blocking wait, measured by the one clock. Under the virtual clock
// it is registered, so that time passing the deadline wakes the waiter.
class Deadline {
 public:
  // INFINITE never expires.
  Deadline(DWORD timeoutMs, Waiter& waiter);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  bool Expired() const;
  bool IsVirtual() const { return entry_ != nullptr; }
  // Real milliseconds to block before calling Stalled() (virtual) or re-checking Expired()
  // (real); -1 for no limit.
  int64_t RealWaitMs() const;
  // A virtual wait that has blocked for its whole time-out in real time calls this: unless
  // time is held or another thread is advancing it, it advances virtual time to the
  // deadline. False when it left time alone (call again after a while).
  bool Stalled();
  // Parks until woken or until the deadline, calling Stalled() as needed. Callers re-check
  // their condition and Expired() afterwards.
  void Park(Parker& parker);

 private:
  struct Entry* entry_ = nullptr;
  int64_t realDeadline_ = kNever;  // on the real clock's scale, or kNever
  int64_t realStart_ = 0;
  DWORD timeoutMs_ = 0;
};

}  // namespace w32::clock
KRT_END_EXPORTS
