// Waitable objects, waits, events, mutexes and semaphores.
#include "win32/sync.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

#include "sync_internal.h"
#include "win32/error.h"

namespace w32 {

namespace {

// Implements Windows waits over events, mutexes and semaphores, with one kernel lock guarding the
// objects' state and their lists of waiters. A waiting thread first tries to take its objects;
// failing that, it links a block into each object's list and parks until it is woken or its
// deadline passes. A change that may signal an object calls Signalled, which takes the objects on
// the waiter's behalf before waking it, so the woken thread need not compete for them. Names are
// kept in a separate map under its own lock, which is taken before the kernel lock where both are
// needed.
std::mutex& KernelMutex() {
  static std::mutex* m = new std::mutex;  // never destroyed: threads may wait during exit
  return *m;
}

}  // namespace

// The lock is a plain std::mutex, so a thread that already holds this guard must not create
// another.
KernelLockGuard::KernelLockGuard() { KernelMutex().lock(); }
KernelLockGuard::~KernelLockGuard() { KernelMutex().unlock(); }

// One wait's state. Its blocks link it into the lists of the objects it names.
struct WaitContext {
  Waitable* const* objects;
  DWORD count;
  bool all;
  DWORD threadId;
  Waiter* waiter;
  // Set by the signalling thread once it has taken the objects for this wait; from then on
  // `result` is final and other signals skip the wait.
  bool done = false;
  DWORD result = WAIT_TIMEOUT;
};

struct WaitBlock {
  WaitContext* context;
  Waitable* object;
  WaitBlock* prev;
  WaitBlock* next;

  // Kernel lock held. New blocks go to the tail, so Signalled meets the waiters in the order they
  // arrived.
  void Link() {
    prev = object->last_;
    next = nullptr;
    if (prev) {
      prev->next = this;
    } else {
      object->first_ = this;
    }
    object->last_ = this;
  }
  // Kernel lock held. A block without a neighbour on one side moves the object's first_ or last_
  // instead, which also leaves both null when the list empties.
  void Unlink() {
    (prev ? prev->next : object->first_) = next;
    (next ? next->prev : object->last_) = prev;
  }
};

namespace {

// Kernel lock held. Satisfies the wait if its objects allow, taking what it takes.
bool TrySatisfy(WaitContext& w) {
  // Waiting for all takes two passes: nothing is acquired until every object is seen to be
  // signalled, so a wait that can't finish yet leaves them all untouched.
  if (w.all) {
    for (DWORD i = 0; i < w.count; ++i)
      if (!w.objects[i]->IsSignalledFor(w.threadId)) return false;
    // MAXIMUM_WAIT_OBJECTS is one more than the highest possible index, so it can stand for none;
    // the first abandoned mutex found is the one reported.
    DWORD abandoned = MAXIMUM_WAIT_OBJECTS;
    for (DWORD i = 0; i < w.count; ++i)
      if (w.objects[i]->Acquire(w.threadId) && abandoned == MAXIMUM_WAIT_OBJECTS) abandoned = i;
    w.result = abandoned == MAXIMUM_WAIT_OBJECTS ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
    return true;
  }
  for (DWORD i = 0; i < w.count; ++i) {
    if (w.objects[i]->IsSignalledFor(w.threadId)) {
      // The lowest signalled index wins and only that object is taken. An abandoned mutex at index
      // 2 gives WAIT_ABANDONED_0 + 2, that is 0x82.
      w.result = (w.objects[i]->Acquire(w.threadId) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
      return true;
    }
  }
  return false;
}

}  // namespace

Waitable::~Waitable() = default;

// Kernel lock held. The blocks live on the waiters' stacks, and a waiter needs this same lock to
// unlink them, so they stay valid during the walk even after Wake.
void Waitable::Signalled() {
  for (WaitBlock* b = first_; b; b = b->next) {
    WaitContext& w = *b->context;
    // The state is tested again for each waiter because an earlier one may have used it up: an
    // auto-reset event frees one wait and is then unsignalled for the rest.
    if (w.done || !IsSignalledFor(w.threadId)) continue;
    if (TrySatisfy(w)) {
      w.done = true;
      w.waiter->Wake();
    }
  }
}

DWORD WaitForWaitables(Waitable* const* objects, DWORD count, bool waitAll, DWORD timeoutMs) {
  Parker& parker = ThisThreadParker();
  WaitContext w{objects, count, waitAll, CurrentThreadId(), &parker};
  std::unique_lock<std::mutex> lock(KernelMutex());
  if (TrySatisfy(w)) return w.result;
  // A zero timeout only polls, so it leaves before any block is linked.
  if (timeoutMs == 0) return WAIT_TIMEOUT;
  WaitBlock blocks[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    blocks[i].context = &w;
    blocks[i].object = objects[i];
    blocks[i].Link();
  }
  // Cleared while the lock is still held, so a Wake from Signalled can't come before this and be
  // wiped out by it.
  parker.Reset();
  // Registered with the clock only once linked to its objects, so that a wait the clock
  // counts as pending is one that a signal reaches. (The clock never takes the kernel lock.)
  clock::Deadline deadline(timeoutMs, parker);
  // A wake-up alone proves nothing; `done` and the deadline are tested again under the lock, which
  // also makes the Reset at the end of the loop harmless to a finished wait.
  while (!w.done && !deadline.Expired()) {
    lock.unlock();
    deadline.Park(parker);
    lock.lock();
    parker.Reset();
  }
  // The blocks and the context vanish with this stack frame, so they must be out of the objects'
  // lists before the lock is released.
  for (DWORD i = 0; i < count; ++i) blocks[i].Unlink();
  // `done` outranks an expired deadline: the objects have already been taken for this thread, and
  // reporting a timeout would lose them.
  return w.done ? w.result : WAIT_TIMEOUT;
}

namespace {

// Named objects share one namespace of the process, as on Windows (case-sensitive).
std::map<std::string, std::weak_ptr<Waitable>>& Names() {
  static auto* names = new std::map<std::string, std::weak_ptr<Waitable>>;
  return *names;
}
std::mutex& NamesMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Creates an object, or opens the one that already has this name (ERROR_ALREADY_EXISTS);
// NULL with ERROR_INVALID_HANDLE when the name belongs to an object of another kind.
template <class T, class Make>
HANDLE CreateNamed(LPCSTR name, Make make) {
  if (!name || !*name) {
    HANDLE h = NewHandle(make());
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  // Held from the lookup to the store, so two threads creating the same name can't both make an
  // object.
  std::lock_guard<std::mutex> lock(NamesMutex());
  // The map holds weak pointers, so a name doesn't keep its object alive; an expired entry is
  // filled again as if the name were new.
  auto& slot = Names()[name];
  if (auto existing = slot.lock()) {
    if (!std::dynamic_pointer_cast<T>(existing)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HANDLE h = NewHandle(existing);
    SetLastError(ERROR_ALREADY_EXISTS);
    return h;
  }
  std::shared_ptr<T> object = make();
  slot = object;
  HANDLE h = NewHandle(object);
  SetLastError(ERROR_SUCCESS);
  return h;
}

class Event final : public Waitable {
 public:
  Event(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
  bool IsSignalledFor(DWORD) const override { return signalled_; }
  // Manual-reset events stay signalled for further waiters, while auto-reset ones are used up by
  // the wait they satisfy.
  bool Acquire(DWORD) override {
    if (!manual_) signalled_ = false;
    return false;
  }
  void Set() {
    signalled_ = true;
    Signalled();
  }
  void Reset() { signalled_ = false; }
  // Frees only waits already linked: all that can be satisfied for a manual-reset event, at most
  // one for an auto-reset event. Nothing stays signalled for a later wait.
  void Pulse() {
    signalled_ = true;
    Signalled();
    signalled_ = false;
  }

 private:
  const bool manual_;
  bool signalled_;
};

class Mutex;
std::unordered_set<Mutex*>& OwnedMutexes() {  // under the kernel lock
  static auto* owned = new std::unordered_set<Mutex*>;
  return *owned;
}

class Mutex final : public Waitable {
 public:
  // Takes the kernel lock, so the last reference must not be dropped while that lock is held.
  // ReleaseMutex declares its pointer before the guard for this reason: the guard is destroyed
  // first.
  ~Mutex() override {
    KernelLockGuard lock;
    OwnedMutexes().erase(this);
  }
  bool IsSignalledFor(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }
  bool Acquire(DWORD tid) override {
    // The owner may take the mutex again without waiting, and must then release it as many times
    // as it took it.
    if (owner_ == tid) {
      ++depth_;
      return false;
    }
    owner_ = tid;
    depth_ = 1;
    OwnedMutexes().insert(this);
    // Abandonment is reported to the next owner only, then forgotten.
    const bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  bool Release(DWORD tid) {
    if (owner_ != tid || owner_ == 0) return false;
    if (--depth_ == 0) {
      // Ownership is cleared in full before Signalled, which may give the mutex to a waiter and
      // enter it in OwnedMutexes again; erasing afterwards would remove the new owner's entry.
      owner_ = 0;
      OwnedMutexes().erase(this);
      Signalled();
    }
    return true;
  }
  void Abandon() {
    owner_ = 0;
    depth_ = 0;
    abandoned_ = true;
    Signalled();
  }
  DWORD owner() const { return owner_; }

 private:
  DWORD owner_ = 0;
  DWORD depth_ = 0;
  bool abandoned_ = false;
};

class Semaphore final : public Waitable {
 public:
  Semaphore(LONG count, LONG maximum) : count_(count), max_(maximum) {}
  bool IsSignalledFor(DWORD) const override { return count_ > 0; }
  bool Acquire(DWORD) override {
    --count_;
    return false;
  }
  // False when the count would pass the maximum.
  bool Release(LONG n, LONG* previous) {
    // Compared by subtraction so that the sum can't overflow: with a count of 1 and a maximum of
    // 2147483647, releasing 2147483647 is more than the 2147483646 left and is refused.
    if (n > max_ - count_) return false;
    if (previous) *previous = count_;
    count_ += n;
    Signalled();
    return true;
  }

 private:
  LONG count_;
  const LONG max_;
};

template <class T>
std::shared_ptr<T> Lookup(HANDLE h) {
  auto object = LookupHandle<T>(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace

void AbandonMutexes(DWORD threadId) {
  KernelLockGuard lock;
  auto& owned = OwnedMutexes();
  for (auto it = owned.begin(); it != owned.end();) {
    Mutex* m = *it;
    if (m->owner() == threadId) {
      // Taken out of the set before Abandon, which may hand the mutex straight to a waiter and
      // insert it again under its new owner.
      it = owned.erase(it);
      m->Abandon();
    } else {
      ++it;
    }
  }
}

}  // namespace w32

using w32::KernelLockGuard;

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return w32::CreateNamed<w32::Event>(name,
                                      [&] { return std::make_shared<w32::Event>(manualReset, initialState); });
}

BOOL WINAPI SetEvent(HANDLE event) {
  auto e = w32::Lookup<w32::Event>(event);
  if (!e) return FALSE;
  KernelLockGuard lock;
  e->Set();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE event) {
  auto e = w32::Lookup<w32::Event>(event);
  if (!e) return FALSE;
  KernelLockGuard lock;
  e->Reset();
  return TRUE;
}

BOOL WINAPI PulseEvent(HANDLE event) {
  auto e = w32::Lookup<w32::Event>(event);
  if (!e) return FALSE;
  KernelLockGuard lock;
  e->Pulse();
  return TRUE;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  const DWORD tid = w32::CurrentThreadId();
  // This runs only when a new object is made, so opening an existing mutex by name ignores
  // initialOwner and the caller must wait for it.
  return w32::CreateNamed<w32::Mutex>(name, [&] {
    auto m = std::make_shared<w32::Mutex>();
    if (initialOwner) {
      KernelLockGuard lock;
      m->Acquire(tid);
    }
    return m;
  });
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  auto m = w32::Lookup<w32::Mutex>(mutex);
  if (!m) return FALSE;
  KernelLockGuard lock;
  if (!m->Release(w32::CurrentThreadId())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w32::CreateNamed<w32::Semaphore>(
      name, [&] { return std::make_shared<w32::Semaphore>(initialCount, maximumCount); });
}

BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  auto s = w32::Lookup<w32::Semaphore>(semaphore);
  if (!s) return FALSE;
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  KernelLockGuard lock;
  // On refusal neither the count nor *previousCount is changed.
  if (!s->Release(releaseCount, previousCount)) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive through the wait, even if another thread closes the
  // handles meanwhile; `objects` holds only bare pointers.
  std::shared_ptr<w32::Waitable> keep[MAXIMUM_WAIT_OBJECTS];
  w32::Waitable* objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    keep[i] = w32::LookupWaitable(handles[i]);
    if (!keep[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects[i] = keep[i].get();
    // Objects are compared, not handles, so two handles to the same object count as a duplicate. A
    // wait for any one object skips this check.
    for (DWORD j = 0; waitAll && j < i; ++j) {
      if (objects[j] == objects[i]) {
        // Waiting for all of the same object twice has no meaning; Windows refuses it too.
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
  }
  return w32::WaitForWaitables(objects, count, waitAll != FALSE, milliseconds);
}
