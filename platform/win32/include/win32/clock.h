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
// Quiescence: before each step the advancing thread waits until every participating
// thread is blocked again, so a thread woken at time T (its sleep or wait ended, or
// something it waited for was signalled) does what it does at T before time moves on.
// Participants are the threads that have waited in one of the clock's waits (Sleep, the
// waits on objects, anything that parks on a Parker) since the virtual clock was switched
// on, and the threads started by CreateThread meanwhile, until they end. A thread counts as blocked while it is in such a wait, or inside a
// BlockedScope (the test helpers that poll for a condition use one). A participant that
// blocks elsewhere (a host mutex, a pipe) or computes for long looks busy: the advancing
// thread waits for it kQuietGraceMs of real time per step, and on while a thread of the
// process is runnable but has not yet had that much CPU time (a loaded machine), then steps
// anyway, so the clock never deadlocks; such a step is the one place where real timing can
// change the order of events.
//
// Hold() stops rules 1 and 3 until Release(): then time moves only through Advance, so a
// test can start several threads, see them all waiting, and let time go.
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
// For a custom wait (a message queue over an eventfd), call ThisThreadPresence().Block()
// before blocking and Unblock() after, and have the waker call the blocked thread's
// Presence::Unblock() before it wakes it.
//
// Switching the virtual clock on starts virtual time at the current time (and a new
// session of participants), so NowMs() never goes backwards; switching it off ends every virtual sleep and timed wait still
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

// Whether a thread runs or is blocked, as the virtual clock counts it (see "Quiescence"
// above). Block() is called by the thread itself when it is about to block in a wait;
// Unblock() by whoever wakes it, before waking it (and by the thread when it returns on its
// own), so that the clock never sees a woken thread as blocked. Both are cheap no-ops under
// the real clock.
class Presence {
 public:
  void Block();
  void Unblock();
  // Counts the thread as a running participant from now on (a thread that registers a
  // deadline or is started by the platform's CreateThread while the virtual clock is on).
  void Join();
  // On a new thread: takes over the count that its creator made (CountNewThread).
  void Adopt(uint32_t session);
  // At the thread's end: it no longer counts.
  void Leave();

 private:
  alignas(4) uint32_t session_ = 0;  // the virtual-clock session it counts in, 0 for none
  alignas(4) uint32_t blocked_ = 0;
};

// A thread's parking spot: a word and a futex. The protocol: Reset() while holding the
// lock that guards the condition, check the condition, release the lock, Park(). A Wake()
// that comes after Reset() is never lost. Parking counts the thread as blocked.
class Parker final : public Waiter {
 public:
  ~Parker();
  void Reset();
  void Wake() override;
  // Blocks until woken or, with timeoutMs >= 0, for at most that long in real time.
  // True when woken.
  bool Park(int64_t timeoutMs = -1);
  Presence& presence() { return presence_; }

 private:
  alignas(4) uint32_t word_ = 0;
  Presence presence_;
};

namespace clock {
// A thread about to be started counts as running from the moment it is created: the
// creator calls CountNewThread() and hands the result to the new thread's Adopt(), or to
// UncountNewThread() if the thread could not be started.
uint32_t CountNewThread();
void UncountNewThread(uint32_t session);
}  // namespace clock

// The calling thread's parker, and its presence.
Parker& ThisThreadParker();
inline Presence& ThisThreadPresence() { return ThisThreadParker().presence(); }

// Counts the calling thread as blocked for its lifetime: for waits that do not park (a
// poll with a time-out, a test polling for a condition) and for threads driving the clock.
class BlockedScope {
 public:
  BlockedScope() { ThisThreadPresence().Block(); }
  ~BlockedScope() { ThisThreadPresence().Unblock(); }
  BlockedScope(const BlockedScope&) = delete;
  BlockedScope& operator=(const BlockedScope&) = delete;
};

}  // namespace w32

namespace w32::clock {

constexpr int64_t kNever = INT64_MAX;
// How long, in real time, a step waits for busy participants.
constexpr int64_t kQuietGraceMs = 100;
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
