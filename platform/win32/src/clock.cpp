// The one clock: real (CLOCK_MONOTONIC) or virtual, with the stepping rules of clock.h.
#include "win32/clock.h"

#include "quiet.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace w32 {

namespace {

int Futex(uint32_t* word, int op, uint32_t value, const timespec* timeout) {
  return static_cast<int>(syscall(SYS_futex, word, op, value, timeout, nullptr, 0));
}

timespec MsToTimespec(int64_t ms) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);  // NOLINT: timespec's field type
  return ts;
}

int64_t HostNs(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

namespace clock {
namespace {
void NoteBlocked();
bool SessionOf(uint32_t* session);
}  // namespace
}  // namespace clock

void Presence::Block() {
  uint32_t current;
  if (!clock::SessionOf(&current)) return;
  std::atomic_ref<uint32_t> session(session_);
  std::atomic_ref<uint32_t> blocked(blocked_);
  if (session.load() != current) {
    // Joins this session already blocked: it was never counted as running.
    blocked.store(1);
    session.store(current);
    return;
  }
  uint32_t expected = 0;
  if (blocked.compare_exchange_strong(expected, 1)) clock::NoteBlocked();
}

void Parker::Reset() { std::atomic_ref<uint32_t>(word_).store(0, std::memory_order_seq_cst); }

void Parker::Wake() {
  std::atomic_ref<uint32_t>(word_).store(1, std::memory_order_seq_cst);
  presence_.Unblock();
  Futex(&word_, FUTEX_WAKE_PRIVATE, 1, nullptr);
}

Parker::~Parker() { presence_.Leave(); }

bool Parker::Park(int64_t timeoutMs) {
  std::atomic_ref<uint32_t> word(word_);
  if (word.load() != 0) return true;
  presence_.Block();
  bool woken = true;
  if (timeoutMs < 0) {
    while (word.load() == 0) Futex(&word_, FUTEX_WAIT_PRIVATE, 0, nullptr);
  } else {
    const int64_t end = HostNs(CLOCK_MONOTONIC) + timeoutMs * 1000000;
    while (word.load() == 0) {
      int64_t left = end - HostNs(CLOCK_MONOTONIC);
      if (left <= 0) {
        woken = false;
        break;
      }
      timespec ts;
      ts.tv_sec = static_cast<time_t>(left / 1000000000);
      ts.tv_nsec = static_cast<long>(left % 1000000000);  // NOLINT: timespec's field type
      Futex(&word_, FUTEX_WAIT_PRIVATE, 0, &ts);
    }
  }
  presence_.Unblock();
  return woken;
}

Parker& ThisThreadParker() {
  thread_local Parker parker;
  return parker;
}

namespace clock {

// A registered virtual deadline: a sleeper or a timed wait.
struct Entry {
  int64_t deadline;
  uint64_t seq;
  bool sleeper;
  std::atomic<bool> expired{false};
  Waiter* waiter;  // timed waits; sleepers wait on the clock's condition variable
  Presence* presence = nullptr;  // sleepers: counted as running again when they expire
};

namespace {

struct ByDeadline {
  bool operator()(const Entry* a, const Entry* b) const {
    return a->deadline != b->deadline ? a->deadline < b->deadline : a->seq < b->seq;
  }
};

struct State {
  // The real clock's origin. offsetMs keeps NowMs() from going backwards after a spell
  // of virtual time that ran ahead of real time.
  const int64_t steadyBaseNs = HostNs(CLOCK_MONOTONIC);
  const int64_t wallBaseMs = HostNs(CLOCK_REALTIME) / 1000000;
  const int64_t tickBaseMs = steadyBaseNs / 1000000;
  std::atomic<int64_t> offsetMs{0};

  std::atomic<bool> virt{false};
  std::atomic<int64_t> now{0};  // virtual time; written under mutex

  // Participants of the current session that are running; a futex word for the thread
  // that waits for quiescence.
  std::atomic<uint32_t> session{0};
  alignas(4) int32_t busy = 0;

  std::mutex mutex;
  std::condition_variable changed;  // time moved, an advance ended, a hold was released
  std::set<Entry*, ByDeadline> pending;
  uint64_t seq = 0;
  bool advancing = false;
  int holds = 0;

  // Sources are called with this held (never the mutex above); recursive so that a source
  // may add or remove sources from RunDue.
  std::recursive_mutex sourceMutex;
  std::vector<ClockSource*> sources;
};

State& S() {
  static State* s = new State;  // never destroyed: threads may use the clock during exit
  return *s;
}

thread_local int t_advanceDepth = 0;  // > 0 while this thread holds the advancing token

int64_t TickBaseMs() { return S().tickBaseMs; }

int64_t RealNowMs() {
  State& s = S();
  return (HostNs(CLOCK_MONOTONIC) - s.steadyBaseNs) / 1000000 + s.offsetMs.load();
}

std::atomic_ref<int32_t> Busy(State& s) { return std::atomic_ref<int32_t>(s.busy); }

void ExpireLocked(Entry* e) {
  e->expired.store(true);
  if (e->presence) e->presence->Unblock();
  if (e->waiter) e->waiter->Wake();
}

// Waits until no participant runs: at most kQuietGraceMs of real time, and then on, up to
// quiet::kCapMs, while a thread of the process is runnable but has not yet had its CPU turn
// (quiet.h): on a loaded machine a woken thread may wait for a CPU longer than the grace.
void AwaitQuiet(State& s) {
  const int64_t start = HostNs(CLOCK_MONOTONIC);
  int64_t end = start + kQuietGraceMs * 1000000;
  std::vector<quiet::ThreadSample> baseline;
  bool sampled = false;
  for (;;) {
    const int32_t busy = Busy(s).load();
    if (busy <= 0 || !s.virt.load()) return;
    const int64_t nowNs = HostNs(CLOCK_MONOTONIC);
    if (nowNs >= end) {
      if (nowNs - start >= quiet::kCapMs * 1000000) return;
      const int self = static_cast<int>(::gettid());
      if (!sampled) {
        baseline = quiet::SampleThreads();
        sampled = true;
        if (!quiet::SomeThreadAwaitsCpu({}, baseline, self, INT64_MAX)) return;
      } else if (!quiet::SomeThreadAwaitsCpu(baseline, quiet::SampleThreads(), self, kQuietGraceMs * 1000000)) {
        return;
      }
      end = nowNs + quiet::kRecheckMs * 1000000;
    }
    const int64_t left = end - nowNs;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(left / 1000000000);
    ts.tv_nsec = static_cast<long>(left % 1000000000);  // NOLINT: timespec's field type
    Futex(reinterpret_cast<uint32_t*>(&s.busy), FUTEX_WAIT_PRIVATE, static_cast<uint32_t>(busy), &ts);
  }
}

void NoteBlocked() {
  State& s = S();
  if (Busy(s).fetch_sub(1) <= 1) Futex(reinterpret_cast<uint32_t*>(&s.busy), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr);
}

bool SessionOf(uint32_t* session) {
  State& s = S();
  if (!s.virt.load()) return false;
  *session = s.session.load();
  return true;
}

// Ends every pending deadline at or before the current time. Mutex held. The calling
// (advancing) thread's own sleep ends without counting it as running: it counts itself
// when it returns, so that the steps it still makes at that time (the sources due then)
// do not wait for it.
void ExpireDueLocked(State& s) {
  const int64_t now = s.now.load();
  const Presence* self = &ThisThreadPresence();
  while (!s.pending.empty() && (*s.pending.begin())->deadline <= now) {
    Entry* e = *s.pending.begin();
    s.pending.erase(s.pending.begin());
    if (e->presence == self && !e->waiter) e->expired.store(true);
    else ExpireLocked(e);
  }
}

int64_t NextSourceDue(State& s) {
  std::lock_guard<std::recursive_mutex> lock(s.sourceMutex);
  int64_t due = kNever;
  for (ClockSource* src : s.sources) due = std::min(due, src->NextDueMs());
  return due;
}

// Runs the sources due at `now`; false if none was due.
bool RunDueSources(State& s, int64_t now) {
  std::lock_guard<std::recursive_mutex> lock(s.sourceMutex);
  bool ran = false;
  // A copy: RunDue may add or remove sources.
  std::vector<ClockSource*> list = s.sources;
  for (ClockSource* src : list) {
    if (std::find(s.sources.begin(), s.sources.end(), src) == s.sources.end()) continue;
    if (src->NextDueMs() <= now) {
      src->RunDue(now);
      ran = true;
    }
  }
  return ran;
}

// Takes the advancing token (re-entrant on the thread that holds it).
void TakeToken(State& s, std::unique_lock<std::mutex>& lock) {
  if (t_advanceDepth == 0) {
    s.changed.wait(lock, [&] { return !s.advancing; });
    s.advancing = true;
  }
  ++t_advanceDepth;
}

void GiveToken(State& s, std::unique_lock<std::mutex>& lock) {
  if (--t_advanceDepth == 0) {
    s.advancing = false;
    s.changed.notify_all();
  }
}

// Steps virtual time to `target`. Called with the token held and the mutex unlocked.
void StepTo(State& s, int64_t target) {
  for (;;) {
    AwaitQuiet(s);
    const int64_t sourceDue = NextSourceDue(s);
    int64_t now;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!s.virt.load()) return;
      now = s.now.load();
      int64_t next = std::min(target, sourceDue);
      if (!s.pending.empty()) next = std::min(next, (*s.pending.begin())->deadline);
      if (next > now) {
        now = next;
        s.now.store(now);
      }
      ExpireDueLocked(s);
      s.changed.notify_all();
    }
    if (sourceDue <= now) {
      RunDueSources(s, now);
      continue;
    }
    if (now >= target) return;
  }
}

void AdvanceToImpl(int64_t target) {
  BlockedScope driving;  // the advancing thread does not wait for itself
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.virt.load()) return;
  TakeToken(s, lock);
  lock.unlock();
  StepTo(s, target);
  lock.lock();
  GiveToken(s, lock);
}

bool IsEarliestSleeper(State& s, const Entry* e) {
  for (const Entry* p : s.pending) {
    if (p->sleeper) return p->deadline >= e->deadline;
  }
  return true;
}

void VirtualSleep(DWORD ms) {
  State& s = S();
  Entry e{};
  e.sleeper = true;
  e.waiter = nullptr;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.virt.load()) {
    lock.unlock();
    ::Sleep(ms);
    return;
  }
  if (ms == INFINITE) {
    // Never drives time; ends only when the virtual clock is switched off.
    e.deadline = kNever;
  } else {
    e.deadline = s.now.load() + ms;
  }
  e.seq = ++s.seq;
  Presence& presence = ThisThreadPresence();
  e.presence = &presence;
  presence.Block();
  s.pending.insert(&e);
  while (!e.expired.load()) {
    // A sleep inside a source's RunDue on the advancing thread always drives: nobody else
    // could while this thread holds the token.
    const bool mayDrive = e.deadline != kNever &&
                          (t_advanceDepth > 0 || (s.holds == 0 && !s.advancing && IsEarliestSleeper(s, &e)));
    if (mayDrive) {
      TakeToken(s, lock);
      lock.unlock();
      StepTo(s, e.deadline);
      lock.lock();
      GiveToken(s, lock);
      if (!s.virt.load()) break;
      continue;
    }
    s.changed.wait(lock);
  }
  s.pending.erase(&e);
  lock.unlock();
  presence.Unblock();
}

}  // namespace

int64_t NowMs() {
  State& s = S();
  return s.virt.load() ? s.now.load() : RealNowMs();
}

int64_t NowTicks() {
  State& s = S();
  if (s.virt.load()) return s.now.load() * (kTicksPerSecond / 1000);
  return (HostNs(CLOCK_MONOTONIC) - s.steadyBaseNs) / 100 + s.offsetMs.load() * (kTicksPerSecond / 1000);
}

int64_t WallMs() {
  State& s = S();
  if (s.virt.load()) return s.wallBaseMs + s.now.load();
  return HostNs(CLOCK_REALTIME) / 1000000;
}

bool UseVirtual(bool on) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  const bool was = s.virt.load();
  if (was == on) return was;
  if (on) {
    s.now.store(RealNowMs());
    Busy(s).store(0);
    s.session.fetch_add(1);
    s.virt.store(true);
  } else {
    const int64_t ahead = s.now.load() - RealNowMs();
    if (ahead > 0) s.offsetMs.fetch_add(ahead);
    s.virt.store(false);
    for (Entry* e : s.pending) ExpireLocked(e);
    s.pending.clear();
    s.holds = 0;
  }
  s.changed.notify_all();
  return was;
}

bool IsVirtual() { return S().virt.load(); }

void Advance(int64_t ms) {
  if (!IsVirtual() || ms <= 0) return;
  AdvanceToImpl(S().now.load() + ms);
}

void AdvanceTo(int64_t ms) {
  if (!IsVirtual()) return;
  AdvanceToImpl(ms);
}

void RunUntilIdle() {
  BlockedScope driving;
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.virt.load()) return;
  TakeToken(s, lock);
  lock.unlock();
  while (RunDueSources(s, s.now.load())) {
  }
  lock.lock();
  GiveToken(s, lock);
}

void Hold() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.holds;
}

void Release() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.holds > 0) --s.holds;
  s.changed.notify_all();
}

size_t PendingSleepers() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<size_t>(std::count_if(s.pending.begin(), s.pending.end(), [](const Entry* e) { return e->sleeper; }));
}

size_t PendingWaits() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<size_t>(std::count_if(s.pending.begin(), s.pending.end(), [](const Entry* e) { return !e->sleeper; }));
}

int64_t NextPendingMs() {
  State& s = S();
  int64_t due = NextSourceDue(s);
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.pending.empty()) due = std::min(due, (*s.pending.begin())->deadline);
  return due;
}

const char* Describe(char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    std::snprintf(buffer, size, "clock: busy (its lock is held)");
    return buffer;
  }
  if (!s.virt.load()) {
    std::snprintf(buffer, size, "clock: real, now %lld ms", static_cast<long long>(RealNowMs()));
    return buffer;
  }
  size_t sleepers = 0, waits = 0;
  for (const Entry* e : s.pending) (e->sleeper ? sleepers : waits)++;
  const long long next = s.pending.empty() ? -1LL : static_cast<long long>((*s.pending.begin())->deadline);
  std::snprintf(buffer, size,
                "clock: virtual, now %lld ms, %zu sleeping, %zu timed waits, earliest deadline %lld, %d threads "
                "running, %s, %s",
                static_cast<long long>(s.now.load()), sleepers, waits, next, static_cast<int>(Busy(s).load()),
                s.holds ? "held" : "not held",
                s.advancing ? "advancing" : "not advancing");
  return buffer;
}

void AddSource(ClockSource* source) {
  State& s = S();
  {
    std::lock_guard<std::recursive_mutex> lock(s.sourceMutex);
    s.sources.push_back(source);
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  s.changed.notify_all();
}

void RemoveSource(ClockSource* source) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.sourceMutex);
  s.sources.erase(std::remove(s.sources.begin(), s.sources.end(), source), s.sources.end());
}

Deadline::Deadline(DWORD timeoutMs, Waiter& waiter) : timeoutMs_(timeoutMs) {
  if (timeoutMs == INFINITE) return;
  State& s = S();
  realStart_ = RealNowMs();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.virt.load()) {
    ThisThreadPresence().Join();
    entry_ = new Entry;
    entry_->deadline = s.now.load() + timeoutMs;
    entry_->seq = ++s.seq;
    entry_->sleeper = false;
    entry_->waiter = &waiter;
    if (timeoutMs == 0) {
      entry_->expired.store(true);
    } else {
      s.pending.insert(entry_);
    }
  } else {
    realDeadline_ = realStart_ + timeoutMs;
  }
}

Deadline::~Deadline() {
  if (!entry_) return;
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pending.erase(entry_);
  }
  delete entry_;
}

bool Deadline::Expired() const {
  if (entry_) return entry_->expired.load();
  if (realDeadline_ == kNever) return false;
  return RealNowMs() >= realDeadline_;
}

int64_t Deadline::RealWaitMs() const {
  if (timeoutMs_ == INFINITE) return -1;
  const int64_t end = realStart_ + timeoutMs_;
  return std::max<int64_t>(0, end - RealNowMs());
}

bool Deadline::Stalled() {
  if (!entry_ || entry_->expired.load()) return true;
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  // Held, or another thread is moving time: leave it to them.
  if (s.holds > 0 || (s.advancing && t_advanceDepth == 0) || !s.virt.load()) return false;
  BlockedScope driving;
  TakeToken(s, lock);
  lock.unlock();
  StepTo(s, entry_->deadline);
  lock.lock();
  GiveToken(s, lock);
  return true;
}

void Deadline::Park(Parker& parker) {
  if (timeoutMs_ == INFINITE) {
    parker.Park();
    return;
  }
  const int64_t wait = RealWaitMs();
  if (wait > 0 && parker.Park(wait)) return;
  if (!entry_) return;  // real: the deadline has passed
  // A virtual wait has blocked for its whole time-out in real time. If it could not move
  // time itself, it looks again after another such spell.
  if (!Stalled()) parker.Park(std::max<int64_t>(timeoutMs_, 10));
}

}  // namespace clock

void Presence::Unblock() {
  uint32_t current;
  if (!clock::SessionOf(&current)) return;
  if (std::atomic_ref<uint32_t>(session_).load() != current) return;
  uint32_t expected = 1;
  if (std::atomic_ref<uint32_t>(blocked_).compare_exchange_strong(expected, 0))
    clock::Busy(clock::S()).fetch_add(1);
}

void Presence::Join() {
  uint32_t current;
  if (!clock::SessionOf(&current)) return;
  std::atomic_ref<uint32_t> session(session_);
  if (session.load() == current) return;
  std::atomic_ref<uint32_t>(blocked_).store(0);
  session.store(current);
  clock::Busy(clock::S()).fetch_add(1);
}

void Presence::Adopt(uint32_t session) {
  uint32_t current;
  if (session == 0 || !clock::SessionOf(&current) || current != session) return;
  std::atomic_ref<uint32_t>(blocked_).store(0);
  std::atomic_ref<uint32_t>(session_).store(current);
}

namespace clock {

uint32_t CountNewThread() {
  uint32_t current;
  if (!SessionOf(&current)) return 0;
  Busy(S()).fetch_add(1);
  return current;
}

void UncountNewThread(uint32_t session) {
  uint32_t current;
  if (session != 0 && SessionOf(&current) && current == session) NoteBlocked();
}

}  // namespace clock

void Presence::Leave() {
  uint32_t current;
  if (!clock::SessionOf(&current)) return;
  if (std::atomic_ref<uint32_t>(session_).load() != current) return;
  std::atomic_ref<uint32_t>(session_).store(0);
  if (std::atomic_ref<uint32_t>(blocked_).exchange(1) == 0) clock::NoteBlocked();
}

}  // namespace w32

DWORD WINAPI GetTickCount() { return static_cast<DWORD>(w32::clock::TickBaseMs() + w32::clock::NowMs()); }

ULONGLONG WINAPI GetTickCount64() {
  return static_cast<ULONGLONG>(w32::clock::TickBaseMs() + w32::clock::NowMs());
}

DWORD WINAPI timeGetTime() { return GetTickCount(); }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = w32::clock::NowTicks();
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = w32::clock::kTicksPerSecond;
  return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
  if (w32::clock::IsVirtual()) {
    if (milliseconds == 0) {
      sched_yield();
      return;
    }
    w32::clock::VirtualSleep(milliseconds);
    return;
  }
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec ts = w32::MsToTimespec(milliseconds);
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
  }
}

DWORD WINAPI SleepEx(DWORD milliseconds, BOOL) {
  Sleep(milliseconds);
  return 0;
}
