// Message queues: sends (direct on the window's thread, queued across threads with the
// sender serving its own incoming sends while it waits), posts, WM_QUIT, WM_PAINT and
// WM_TIMER generation, the waits, and the timers as a source of the one clock.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "internal.h"
#include "user/driver.h"
#include "user/spy.h"
#include "win32/clock.h"
#include "win32/error.h"

#ifndef ERROR_MESSAGE_SYNC_ONLY
// Fallback for headers that lack the code, which DispatchMessageA sets when the window belongs to
// another thread.
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#endif

namespace user {
namespace {

// Allocated once and never freed, so a thread that ends during static destruction can still lock
// it in ~QueueHolder. It guards the map alone; a queue's contents are under the queue's own mutex.
std::mutex& QueuesMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Maps thread id to queue and shares ownership with the thread's holder. An entry has to go when
// its thread ends, because the system may give the id to a new thread.
std::unordered_map<DWORD, std::shared_ptr<Queue>>& Queues() {
  static auto* q = new std::unordered_map<DWORD, std::shared_ptr<Queue>>;
  return *q;
}

void ReplyTo(const std::shared_ptr<SentMessage>& sm, LRESULT result);

// PeekOnce hands out the expired timer with the lowest serial. The counter is incremented before
// use, so serials start at 1 and RunDue can use 0 for "nothing expired".
std::atomic<uint64_t> g_timerSerial{0};  // order of expiry across queues

// Ends the queue with its thread: the thread's windows go, waiting senders get 0.
struct QueueHolder {
  std::shared_ptr<Queue> queue;
  ~QueueHolder() {
    if (!queue) return;
    // Done while the queue is still live and without its mutex held; only afterwards is the queue
    // closed to new messages.
    DestroyThreadWindows(queue->tid);
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> g(queue->mutex);
      // Senders test `dead` under this same mutex before they queue. A send is therefore either
      // refused or already in the deque swapped out here, and no sender is left waiting for a
      // reply.
      queue->dead = true;
      pending.swap(queue->sends);
      queue->timers.clear();
    }
    // Replied to outside the lock, because ReplyTo takes the mutex of the sender's queue and two
    // queue mutexes must not be nested.
    for (auto& sm : pending) ReplyTo(sm, 0);
    std::lock_guard<std::mutex> g(QueuesMutex());
    auto it = Queues().find(queue->tid);
    // The entry may by now belong to a newer thread with the same id, so it is erased only if it
    // is still this queue.
    if (it != Queues().end() && it->second == queue) Queues().erase(it);
  }
};

// Owns the queue for the life of the thread; its destructor is the thread's shutdown.
thread_local QueueHolder t_holder;
// Plain copy of the holder's pointer for the quick path. ThisQueue sets both together.
thread_local Queue* t_queue = nullptr;

// Delivers a result to the sender at most once. Result and `replied` are written under the mutex
// of the sender's queue, where SendAcross reads them. The first reply wins: after ReplyMessage,
// the value the window procedure returns later is dropped here.
void ReplyTo(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
  if (sm->kind == SentMessage::kNotify || !sm->sender) return;
  Queue* s = sm->sender.get();
  {
    std::lock_guard<std::mutex> g(s->mutex);
    if (sm->replied) return;
    sm->result = result;
    sm->replied = true;
    // The callback has to run on the sender's thread, so the message is parked in its `replies`
    // until that thread calls ServeSends.
    if (sm->kind == SentMessage::kCallback && !s->dead) s->replies.push_back(sm);
  }
  // A callback reply also raises QS_SENDMESSAGE, so that an ordinary message wait ends and gets to
  // ServeSends. A synchronous sender waits for kQsReply itself.
  s->Wake(sm->kind == SentMessage::kCallback ? (kQsReply | QS_SENDMESSAGE) : kQsReply);
}

int64_t Now() { return w32::clock::NowMs(); }

// ---- Timers as a clock source ----

class TimerSource final : public w32::clock::ClockSource {
 public:
  // Earliest time at which a timer will newly expire, or kNever. Expired timers are left out:
  // their tick is still waiting to be retrieved, and they cannot expire again before that.
  int64_t NextDueMs() override {
    int64_t best = w32::clock::kNever;
    for (auto& q : Snapshot()) {
      std::lock_guard<std::mutex> g(q->mutex);
      for (const Timer& t : q->timers)
        if (!t.expired && t.due < best) best = t.due;
    }
    return best;
  }

  // Marks the timers due at nowMs queue by queue, wakes each owner, and holds the caller back
  // until another thread's tick has been taken and handled, or a second has passed.
  void RunDue(int64_t nowMs) override {
    DWORD self = ThisThread();
    for (auto& q : Snapshot()) {
      uint64_t newest = 0;
      {
        std::lock_guard<std::mutex> g(q->mutex);
        for (Timer& t : q->timers) {
          // Due times advance by whole periods until they lie past now, so missed ticks merge into
          // one. With due 100, period 50 and now 220, due goes 150, 200, 250 and the timer expires
          // once.
          if (t.due > nowMs) continue;
          while (t.due <= nowMs) t.due += t.period;
          // A timer still waiting to be retrieved keeps its old serial, and with it its place in
          // the order.
          if (!t.expired) {
            t.expired = true;
            t.serial = ++g_timerSerial;
            newest = t.serial;
          }
        }
      }
      if (!newest) continue;
      q->Wake(QS_TIMER);
      // The calling thread cannot wait for itself to retrieve the tick.
      if (q->tid == self) continue;
      // Let the owner take the tick before time moves on, so that each step delivers
      // its own WM_TIMER; bounded, since the owner may be busy elsewhere.
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
      while (std::chrono::steady_clock::now() < until) {
        bool pending = false;
        {
          std::lock_guard<std::mutex> g(q->mutex);
          if (q->dead) break;
          // Counts ticks up to the newest one marked above; those that expire during the wait do
          // not prolong it.
          for (const Timer& t : q->timers)
            if (t.expired && t.serial <= newest) pending = true;
        }
        bool dispatching = q->timerDispatching;
        // Finished once no timer message is being handled and either no tick is left or the owner
        // is not in a queue call. In the latter case it is busy with its own work and may not come
        // for the tick soon.
        if (!dispatching && (!pending || q->inQueueCall.load() == 0)) break;
        std::this_thread::yield();
      }
    }
  }

 private:
  // Copies the pointers so that QueuesMutex is released before any queue's mutex is taken. The
  // shared references keep a queue alive if its thread ends in the meantime.
  std::vector<std::shared_ptr<Queue>> Snapshot() {
    std::vector<std::shared_ptr<Queue>> out;
    std::lock_guard<std::mutex> g(QueuesMutex());
    for (auto& [tid, q] : Queues())
      if (q->hasTimers.load()) out.push_back(q);
    return out;
  }
};

// Registers the source with the clock on the first call; the static initialiser runs once even if
// several threads set their first timer together. The object is never deleted, so the clock's
// pointer to it stays valid.
TimerSource& Timers() {
  static TimerSource* s = [] {
    auto* src = new TimerSource;
    w32::clock::AddSource(src);
    return src;
  }();
  return *s;
}

// Marks the timers of q that are due (real clock, or virtual time already reached).
// Queue mutex held.
void ExpireTimersLocked(Queue* q, int64_t now) {
  for (Timer& t : q->timers) {
    // A timer due exactly now counts as due. As in RunDue, several missed periods give one expiry.
    if (t.due > now) continue;
    while (t.due <= now) t.due += t.period;
    if (!t.expired) {
      t.expired = true;
      t.serial = ++g_timerSerial;
    }
  }
}

// WaitQueue shortens its sleep to this time. The caller holds the queue mutex.
int64_t NextTimerDueLocked(Queue* q) {
  int64_t best = w32::clock::kNever;
  for (const Timer& t : q->timers)
    if (!t.expired && t.due < best) best = t.due;
  return best;
}

// Both bounds are inclusive, and 0 with 0 means no filter. A range with lo above hi matches
// nothing.
bool InFilter(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// Sorts a message into the QS_ class it is filtered and reported under. Moves are tested before
// buttons because WM_MOUSEMOVE lies inside the WM_MOUSEFIRST to WM_MOUSELAST range. WM_CHAR lies
// in the key range, so posted characters count as QS_KEY.
DWORD TypeBit(UINT msg) {
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return QS_KEY;
  if (msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE) return QS_MOUSEMOVE;
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCLBUTTONDOWN && msg <= WM_NCMBUTTONDBLCLK))
    return QS_MOUSEBUTTON;
  return QS_POSTMESSAGE;
}

// The PM_QS_* part of PeekMessage's flags as QS_ bits (all when none is given).
DWORD TypesOf(UINT flags) {
  // PM_QS_ values are QS_ bits shifted left by 16: PM_REMOVE | PM_QS_PAINT gives QS_PAINT, while
  // PM_REMOVE alone gives 0 and so selects every type.
  DWORD t = flags >> 16;
  return t ? t : (QS_ALLINPUT | QS_ALLPOSTMESSAGE);
}

// A null filter accepts everything, -1 accepts only messages without a window, and a window
// accepts itself and its descendants.
bool WindowMatches(HWND filter, HWND hwnd) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  if (hwnd == filter) return true;
  return hwnd && IsChild(filter, hwnd);
}

// The key table changes when a message is removed from the queue, not when the input arrives, so
// the thread sees key states that fit the messages it has read so far. Bit 0x80 means down, bit
// 0x01 is the toggle.
void UpdateKeyStateOnRetrieve(Queue* q, const MSG& m) {
  auto set = [&](int vk, bool down) {
    if (down) {
      // Only the change from up to down flips the toggle; auto-repeat does not. From 0x00, a press
      // gives 0x81, a repeat leaves 0x81, the release gives 0x01, and the next press gives 0x80.
      if (!(q->keyState[vk] & 0x80)) q->keyState[vk] ^= 0x01;  // toggle on each press
      q->keyState[vk] |= 0x80;
    } else {
      q->keyState[vk] &= static_cast<BYTE>(~0x80);
    }
  };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      int vk = static_cast<int>(m.wParam & 0xFF);
      if (down) {
        const bool alt = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
        // altAlone becomes true on a fresh Alt press and false on any other key press. This must
        // run before set(), since it reads the old Alt state: without that, a repeated Alt after
        // Alt+X would look like a new press.
        if (!alt) q->altAlone = false;
        else if (!(q->keyState[VK_MENU] & 0x80)) q->altAlone = true;
      }
      set(vk, down);
      // The left and right codes also drive the common one, so code that tests VK_SHIFT,
      // VK_CONTROL or VK_MENU need not know which side was pressed.
      if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT, down);
      if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL, down);
      if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU, down);
      break;
    }
    case WM_LBUTTONDOWN: set(VK_LBUTTON, true); q->altAlone = false; break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: set(VK_RBUTTON, true); q->altAlone = false; break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
}

// One look at the queue in Windows' order: incoming sends, posted messages, input,
// WM_QUIT, WM_PAINT, WM_TIMER. Posted messages come before input that arrived earlier, so
// that the characters TranslateMessage posts follow their key at once.
bool PeekOnce(Queue* q, MSG* out, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  // Everything but replies is now seen. Cleared before the sends are served, so that a send
  // arriving meanwhile keeps its flag and wakes the next wait.
  q->changed.fetch_and(kQsReply);
  ServeSends(q);
  const DWORD types = TypesOf(flags);
  const bool remove = (flags & PM_REMOVE) != 0;
  int64_t now = Now();
  {
    std::lock_guard<std::mutex> g(q->mutex);
    if (types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT)) {
      const size_t cap = q->posted.size();
      // Walks the ring twice: the first pass takes posted entries, the second input entries. With
      // 3 entries, k = 4 is entry 1 in the input pass. An empty queue never enters the loop, so
      // the modulo by postedCount cannot divide by zero.
      for (size_t k = 0; k < 2 * q->postedCount; ++k) {
        const size_t i = k % q->postedCount;
        const bool inputPass = k >= q->postedCount;
        const Queue::Queued& e = q->posted[(q->postedHead + i) % cap];
        if (e.input != inputPass) continue;
        const MSG& m = e.msg;
        DWORD bit = TypeBit(m.message);
        // Either of the two posted-message bits admits a plain message, but key and mouse messages
        // need their own bit.
        bool typeOk = (bit == QS_POSTMESSAGE) ? (types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0 : (types & bit) != 0;
        if (!typeOk || !InFilter(m.message, lo, hi)) continue;
        // IsChild takes WinLock; the order queue -> WinLock is avoided for window filters.
        if (hwnd && m.hwnd != hwnd && hwnd != reinterpret_cast<HWND>(-1)) continue;
        if (hwnd == reinterpret_cast<HWND>(-1) && m.hwnd) continue;
        *out = m;
        // From here on `m` refers to a slot that may be overwritten, which is why the message was
        // copied out and `bit` computed first.
        if (remove) {
          // Closes the gap by moving later entries back one slot, which keeps their order and the
          // head. With capacity 64, head 62 and 4 entries in slots 62, 63, 0 and 1, removing entry
          // 1 copies slot 0 to 63 and slot 1 to 0.
          for (size_t j = i; j + 1 < q->postedCount; ++j)
            q->posted[(q->postedHead + j) % cap] = q->posted[(q->postedHead + j + 1) % cap];
          q->postedCount--;
        }
        // Source of GetMessagePos and GetMessageTime; a peek that leaves the message in place
        // updates it too.
        q->last = *out;
        if (remove && bit != QS_POSTMESSAGE) UpdateKeyStateOnRetrieve(q, *out);
        return true;
      }
    }
    // Quit is a flag rather than a queued message, so it comes up only when no posted or input
    // message matched, and repeated PostQuitMessage calls merge into one with the last exit code.
    // A peek without PM_REMOVE leaves it set.
    if (q->quit && InFilter(WM_QUIT, lo, hi) && (types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE))) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, static_cast<DWORD>(now), CursorPos()};
      if (remove) q->quit = false;
      q->last = *out;
      return true;
    }
  }
  // A window filter that names a parent: posted messages for its children.
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1)) {
    // The windows are copied under the lock and IsChild is asked without it. The queue is then
    // locked and searched afresh for each child, since other threads may have posted, and even
    // enlarged the ring, in between.
    std::vector<HWND> candidates;
    {
      std::lock_guard<std::mutex> g(q->mutex);
      const size_t cap = q->posted.size();
      for (size_t i = 0; i < q->postedCount; ++i) candidates.push_back(q->posted[(q->postedHead + i) % cap].msg.hwnd);
    }
    for (HWND c : candidates) {
      // Messages for hwnd itself were already tried in the loop above.
      if (!c || c == hwnd || !IsChild(hwnd, c)) continue;
      std::lock_guard<std::mutex> g(q->mutex);
      const size_t cap = q->posted.size();
      for (size_t i = 0; i < q->postedCount; ++i) {
        const MSG& m = q->posted[(q->postedHead + i) % cap].msg;
        if (m.hwnd != c || !InFilter(m.message, lo, hi)) continue;
        DWORD bit = TypeBit(m.message);
        bool typeOk = (bit == QS_POSTMESSAGE) ? (types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0 : (types & bit) != 0;
        if (!typeOk) continue;
        *out = m;
        if (remove) {
          for (size_t j = i; j + 1 < q->postedCount; ++j)
            q->posted[(q->postedHead + j) % cap] = q->posted[(q->postedHead + j + 1) % cap];
          q->postedCount--;
          if (bit != QS_POSTMESSAGE) UpdateKeyStateOnRetrieve(q, *out);
        }
        q->last = *out;
        return true;
      }
    }
  }
  // WM_PAINT is made up from the window state and never stored, so PM_REMOVE takes nothing away:
  // it comes back for as long as FindPaintWindowLocked finds a window.
  if ((types & QS_PAINT) && InFilter(WM_PAINT, lo, hi)) {
    HWND paint = nullptr;
    {
      std::lock_guard<std::mutex> g(WinLock());
      if (hwnd != reinterpret_cast<HWND>(-1)) {
        Window* filter = hwnd ? Lookup(hwnd) : nullptr;
        // A null filter means any window of the queue. If hwnd no longer exists the lookup also
        // gives null, and without this test the search would widen to all windows.
        if (!hwnd || filter) paint = H(FindPaintWindowLocked(q, filter));
      }
    }
    if (paint) {
      *out = MSG{paint, WM_PAINT, 0, 0, static_cast<DWORD>(now), CursorPos()};
      q->last = *out;
      return true;
    }
  }
  if ((types & QS_TIMER) && (InFilter(WM_TIMER, lo, hi) || InFilter(WM_SYSTIMER, lo, hi))) {
    std::lock_guard<std::mutex> g(q->mutex);
    // Under the virtual clock RunDue does the marking as time is moved on; under the real clock it
    // happens here, when somebody looks.
    if (!w32::clock::IsVirtual()) ExpireTimersLocked(q, now);
    Timer* best = nullptr;
    for (Timer& t : q->timers) {
      if (!t.expired || !WindowMatches(hwnd, t.hwnd)) continue;
      // The lowest serial expired first: of two timers with serials 8 and 5, the one with 5 is
      // delivered.
      if (!best || t.serial < best->serial) best = &t;
    }
    if (best) {
      *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                 CursorPos()};
      if (remove) {
        // Clearing the mark lets the timer expire again. timerDispatching tells RunDue that the
        // tick is retrieved but not yet handled; DispatchMessageA or the next queue call resets
        // it.
        best->expired = false;
        q->timerDispatching = true;
      }
      q->last = *out;
      return true;
    }
  }
  return false;
}

// Runs what the display driver has to deliver, when this thread pumps it.
void PumpDisplay(Queue* q) {
  std::shared_ptr<DisplayDriver> driver = PumpDriver();
  if (!driver) return;
  // Cleared before the driver is drained, so that a signal raised while it runs is kept for the
  // next round.
  q->changed.fetch_and(~kQsDriver);
  while (driver->WaitForInput(0, q->eventFd)) {
  }
}

// Blocks until something in `mask` arrives (or was already new), the time-out passes, or
// one of the objects is signalled. Returns WAIT_OBJECT_0 + count for the queue. With
// `pump`, the display driver delivers its input first and wakes the wait when it has more.
DWORD WaitQueue(Queue* q, DWORD mask, DWORD timeoutMs, DWORD count, const HANDLE* handles, bool waitAll,
                bool pump = false) {
  // Holds a reference to each object for the whole wait, so that closing a handle on another
  // thread does not free an object being waited on.
  std::shared_ptr<w32::Waitable> keep[MAXIMUM_WAIT_OBJECTS];
  w32::Waitable* objects[MAXIMUM_WAIT_OBJECTS + 1];
  // The queue takes one slot itself, which leaves MAXIMUM_WAIT_OBJECTS - 1 handles, 63 with the
  // standard limit of 64.
  if (count >= MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  for (DWORD i = 0; i < count; ++i) {
    keep[i] = w32::LookupWaitable(handles[i]);
    if (!keep[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects[i] = keep[i].get();
  }
  // Placed last, so the handles keep their own indices and the queue's result is WAIT_OBJECT_0 +
  // count.
  objects[count] = q;
  const int64_t start = Now();
  for (;;) {
    if (pump) PumpDisplay(q);
    int64_t now = Now();
    int64_t timerDue;
    {
      std::lock_guard<std::mutex> g(q->mutex);
      if (!w32::clock::IsVirtual()) ExpireTimersLocked(q, now);
      bool expired = false;
      for (const Timer& t : q->timers) expired = expired || t.expired;
      // Raised anew in every round, so a timer that has expired but was not retrieved keeps a wait
      // for QS_TIMER from blocking.
      if (expired) q->changed.fetch_or(QS_TIMER);
      timerDue = NextTimerDueLocked(q);
    }
    // Bits that arrived before the wait end it without sleeping. With waitAll the objects must be
    // signalled as well, so that case goes on to the real wait.
    if (q->changed.load() & mask) {
      if (!waitAll || count == 0) return WAIT_OBJECT_0 + count;
    }
    SpyIdle();
    if (std::shared_ptr<DisplayDriver> d = GetDisplayDriver()) d->ThreadIdle(q->tid);
    // Counted from the start of the call, so further rounds do not lengthen it: with start 1000,
    // time-out 500 and now 1200, 300 remain.
    int64_t wait = timeoutMs == INFINITE ? w32::clock::kNever : start + timeoutMs - now;
    if (wait < 0) wait = 0;
    bool timerBounded = false;
    // Sleeps only until the next timer if that is sooner. With 300 left and a timer due in 40, the
    // wait is 40 and timerBounded sends the loop round to mark the timer instead of reporting a
    // time-out.
    if (timerDue != w32::clock::kNever && (mask & QS_TIMER)) {
      int64_t t = timerDue - now;
      if (t < 0) t = 0;
      if (t < wait) {
        wait = t;
        timerBounded = true;
      }
    }
    // The mask must be in place before `waiting` is set, because a waker that sees `waiting`
    // signals the queue, and IsSignalledFor judges by this mask.
    q->wakeMask.store(mask | (pump ? kQsDriver : 0));
    q->waiting.store(true);
    DWORD r = w32::WaitForWaitables(objects, count + 1, waitAll,
                                    wait == w32::clock::kNever ? INFINITE : static_cast<DWORD>(wait));
    q->waiting.store(false);
    // Empties the event counter so that an old wake-up does not end a later wait on the
    // descriptor. The descriptor is non-blocking; read fails once the counter is zero, which ends
    // the loop.
    uint64_t drain;
    while (read(q->eventFd, &drain, sizeof drain) > 0) {
    }
    if (r == WAIT_TIMEOUT && timerBounded) continue;  // a timer fell due: loop marks it
    if (pump && r == WAIT_OBJECT_0 + count && !(q->changed.load() & mask)) continue;  // the driver woke it
    // A wait that ended early by Now() goes round again, so WAIT_TIMEOUT is reported only after
    // the full time.
    if (r == WAIT_TIMEOUT && timeoutMs != INFINITE && Now() - start < static_cast<int64_t>(timeoutMs)) continue;
    return r;
  }
}

// Waits for the next message for GetMessage/WaitMessage: serves sends as they come.
void WaitForInput(Queue* q, DWORD mask) {
  for (;;) {
    // QS_SENDMESSAGE is always added, so a thread blocked in GetMessageA with a narrow filter
    // still answers other threads' sends.
    DWORD r = WaitQueue(q, mask | QS_SENDMESSAGE, INFINITE, 0, nullptr, false, true);
    if (r == WAIT_FAILED) return;
    if (q->changed.load() & QS_SENDMESSAGE) {
      // Cleared before serving: a send that arrives during ServeSends sets the bit again and is
      // not missed.
      q->changed.fetch_and(~static_cast<DWORD>(QS_SENDMESSAGE));
      ServeSends(q);
      // If only sends came and the caller did not ask for them, it sleeps on. Otherwise it returns
      // without a message, and GetMessageA looks at the queue again.
      if (!(mask & QS_SENDMESSAGE) && !(q->changed.load() & mask)) continue;
    }
    return;
  }
}

// Marks the owner as busy with its queue for the timer source.
struct InQueueCall {
  // A count rather than a flag, because a window procedure run from inside one queue call may make
  // another. While it is above zero, RunDue expects the owner to take pending ticks.
  explicit InQueueCall(Queue* q) : q_(q) {
    q_->inQueueCall.fetch_add(1);
    // Back at the queue: whatever WM_TIMER was retrieved before has been handled (or a
    // nested loop now takes the next ones).
    std::lock_guard<std::mutex> g(q_->mutex);
    q_->timerDispatching = false;
  }
  ~InQueueCall() { q_->inQueueCall.fetch_sub(1); }
  Queue* q_;
};

bool IsMouse(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Wake-up bits for a message filter; a class is included when its range overlaps lo to hi.
// WM_KEYDOWN to WM_KEYUP adds QS_KEY but neither QS_PAINT nor QS_TIMER. The posted and sent bits
// are always in, as a posted message can have any number.
DWORD MaskForFilter(UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return QS_ALLINPUT | QS_ALLPOSTMESSAGE;
  DWORD m = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_SENDMESSAGE;
  if (lo <= WM_KEYLAST && hi >= WM_KEYFIRST) m |= QS_KEY;
  if (lo <= WM_MOUSELAST && hi >= WM_MOUSEFIRST) m |= QS_MOUSE;
  if (lo <= WM_PAINT && hi >= WM_PAINT) m |= QS_PAINT;
  if (lo <= WM_TIMER && hi >= WM_TIMER) m |= QS_TIMER;
  return m;
}

// Queues a synchronous send on the window's thread and blocks until the reply. In the meantime it
// serves sends to its own thread, so two threads sending to each other do not deadlock. *ok is
// false, and the result 0, for a vanished window, an ended queue or a time-out.
LRESULT SendAcross(Window* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeoutMs,
                   bool* ok) {
  std::shared_ptr<Queue> target;
  {
    std::lock_guard<std::mutex> g(WinLock());
    // The caller looked `w` up without this lock, so it is checked again before being used. The
    // copied queue pointer then stays valid even if the window goes.
    if (Lookup(hwnd) != w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      *ok = false;
      return 0;
    }
    target = w->queue;
  }
  Queue* me = ThisQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = ThisQueueShared();
  {
    std::lock_guard<std::mutex> g(target->mutex);
    if (target->dead) {
      *ok = false;
      return 0;
    }
    target->sends.push_back(sm);
  }
  target->Wake(QS_SENDMESSAGE);
  const int64_t start = Now();
  for (;;) {
    // Cleared before `replied` is checked. A reply that lands after the check sets the bit again
    // and makes WaitQueue return at once; clearing it after the check could lose that wake-up.
    me->changed.fetch_and(~(kQsReply | QS_SENDMESSAGE));
    {
      std::lock_guard<std::mutex> g(me->mutex);
      if (sm->replied) {
        *ok = true;
        return sm->result;
      }
    }
    // Served sends may have taken a while and the reply may be in by now, so it is checked again
    // before sleeping. SMTO_BLOCK leaves incoming sends unserved.
    if (!(flags & SMTO_BLOCK) && ServeSends(me)) continue;
    DWORD wait = INFINITE;
    if (timeoutMs != INFINITE) {
      int64_t left = start + timeoutMs - Now();
      if (left <= 0) {
        std::lock_guard<std::mutex> g(me->mutex);
        // Last look at the deadline, under the mutex ReplyTo uses: a reply that just made it is
        // still returned instead of a time-out.
        if (sm->replied) {
          *ok = true;
          return sm->result;
        }
        sm->abandoned = true;
        // Without a sender, a later ReplyTo has nobody to answer and returns.
        sm->sender.reset();
        SetLastError(ERROR_TIMEOUT);
        *ok = false;
        return 0;
      }
      wait = static_cast<DWORD>(left);
    }
    WaitQueue(me, kQsReply | ((flags & SMTO_BLOCK) ? 0 : QS_SENDMESSAGE), wait, 0, nullptr, false);
  }
}

}  // namespace

Queue::Queue(DWORD t) : tid(t) {
  // Non-blocking is required by the drain loop in WaitQueue, which reads until read fails.
  eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Must not be empty: positions are taken modulo this size, and growth doubles it.
  posted.resize(64);
}

Queue::~Queue() {
  if (eventFd >= 0) close(eventFd);
}

// The queue counts as signalled when a newly arrived bit is one the current wait asked for.
// Nothing is consumed by asking.
bool Queue::IsSignalledFor(DWORD) const { return (changed.load() & wakeMask.load()) != 0; }

// The bits are set before `waiting` is read. If nobody waits yet, they stay in `changed`, where
// the next WaitQueue finds them before it sleeps. The event descriptor is written as well for a
// wait inside the display driver, which is given eventFd.
void Queue::Wake(DWORD bits) {
  changed.fetch_or(bits);
  if (waiting.load()) {
    {
      w32::KernelLockGuard g;
      Signalled();
    }
    uint64_t one = 1;
    ssize_t n = write(eventFd, &one, sizeof one);
    (void)n;
  }
}

// Appends to the ring; the caller holds the queue mutex. A full ring is doubled and unrolled so
// that the oldest entry sits in slot 0. With 64 full slots and head 10, entry 54 comes from slot
// 0, and the new message goes to slot 64 of 128.
void Queue::PushPostedLocked(const MSG& m, bool input) {
  if (postedCount == posted.size()) {
    std::vector<Queued> bigger(posted.size() * 2);
    for (size_t i = 0; i < postedCount; ++i) bigger[i] = posted[(postedHead + i) % posted.size()];
    posted.swap(bigger);
    postedHead = 0;
  }
  posted[(postedHead + postedCount) % posted.size()] = Queued{m, input};
  postedCount++;
}

// Creates the calling thread's queue on first use and publishes it, after which other threads can
// post to it by id. The pointer is good until the thread ends; use ThisQueueShared where a
// reference must last longer, as for the sender of a SentMessage.
Queue* ThisQueue() {
  if (t_queue) return t_queue;
  auto q = std::make_shared<Queue>(ThisThread());
  t_holder.queue = q;
  t_queue = q.get();
  std::lock_guard<std::mutex> g(QueuesMutex());
  Queues()[q->tid] = q;
  return t_queue;
}

std::shared_ptr<Queue> ThisQueueShared() {
  // Called for its effect: it fills t_holder if the thread has no queue yet.
  ThisQueue();
  return t_holder.queue;
}

// Null for a thread that has not created a queue yet, which makes PostThreadMessageA fail for it.
std::shared_ptr<Queue> QueueOfThread(DWORD tid) {
  std::lock_guard<std::mutex> g(QueuesMutex());
  auto it = Queues().find(tid);
  return it == Queues().end() ? nullptr : it->second;
}

// Runs finished callbacks and then incoming sends one at a time, until none is left; returns
// whether anything ran. It must be called on the queue's own thread. No lock is held while
// callbacks and window procedures run, so they may send, post or come back here.
bool ServeSends(Queue* q) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    std::vector<std::shared_ptr<SentMessage>> replies;
    {
      std::lock_guard<std::mutex> g(q->mutex);
      replies.swap(q->replies);
      if (!q->sends.empty()) {
        sm = std::move(q->sends.front());
        q->sends.pop_front();
      }
    }
    for (auto& r : replies) r->callback(r->hwnd, r->msg, r->callbackData, r->result);
    if (!sm) return any || !replies.empty();
    any = true;
    Window* w = Lookup(sm->hwnd);
    LRESULT result = 0;
    // The window may have gone since the send was queued. The sender then gets 0 instead of
    // waiting for ever.
    if (w && w->tid.load() == q->tid) {
      // Lives on the stack and links to the send being handled outside this one. InSendMessage and
      // ReplyMessage look at the innermost entry, so the outer one must be restored after the
      // call.
      ReceivedSend rs{sm, q->receiving};
      q->receiving = &rs;
      result = CallProc(w, sm->hwnd, sm->msg, sm->wParam, sm->lParam);
      q->receiving = rs.outer;
    }
    ReplyTo(sm, result);
  }
}

// Takes the sends still waiting for one window out of the queue and answers them with 0. They are
// collected first because ReplyTo locks another queue's mutex.
void FailSendsTo(Queue* q, HWND hwnd) {
  std::vector<std::shared_ptr<SentMessage>> failed;
  {
    std::lock_guard<std::mutex> g(q->mutex);
    for (auto it = q->sends.begin(); it != q->sends.end();) {
      if ((*it)->hwnd == hwnd) {
        failed.push_back(*it);
        it = q->sends.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& sm : failed) ReplyTo(sm, 0);
}

void RemoveWindowTimers(Queue* q, HWND hwnd) {
  std::lock_guard<std::mutex> g(q->mutex);
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                  q->timers.end());
}

// Compacts the ring in place. `keep` never runs ahead of `i`, so no unread entry is overwritten:
// for windows A, B, A, C, removing A moves B to position 0 and C to 1 and leaves a count of 2.
void RemovePostedFor(Queue* q, HWND hwnd) {
  std::lock_guard<std::mutex> g(q->mutex);
  const size_t cap = q->posted.size();
  size_t keep = 0;
  for (size_t i = 0; i < q->postedCount; ++i) {
    Queue::Queued e = q->posted[(q->postedHead + i) % cap];
    if (e.msg.hwnd != hwnd) q->posted[(q->postedHead + keep++) % cap] = e;
  }
  q->postedCount = keep;
}

bool PostTo(const std::shared_ptr<Queue>& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, POINT pt,
            bool input = false) {
  MSG m{hwnd, msg, wParam, lParam, MessageTime(), pt};
  {
    std::lock_guard<std::mutex> g(q->mutex);
    if (q->dead) return false;
    q->PushPostedLocked(m, input);
  }
  // Plain messages raise both posted bits, while key and mouse messages raise their own class,
  // matching what PeekOnce accepts for those types.
  q->Wake(TypeBit(msg) | (TypeBit(msg) == QS_POSTMESSAGE ? QS_ALLPOSTMESSAGE : 0));
  return true;
}

// Posts with the input mark, which makes PeekOnce deliver the message after those posted by the
// program. WinLock is released before the queue's mutex is taken. False means that the window or
// its queue is gone.
bool PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, POINT pt) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w) return false;
    q = w->queue;
  }
  return PostTo(q, hwnd, msg, wParam, lParam, pt, true);
}

// Milliseconds cut to 32 bits, so the value wraps after about 49.7 days.
DWORD MessageTime() { return static_cast<DWORD>(Now()); }

// Called by the posting side when it is the window's own thread: no lock but the queue's.
bool PostSameThread(Window* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The caller must have checked that t_queue is set. The thread's own queue cannot end while this
  // runs, so no reference is taken.
  Queue* q = t_queue;
  MSG m{hwnd, msg, wParam, lParam, MessageTime(), CursorPos()};
  {
    std::lock_guard<std::mutex> g(q->mutex);
    q->PushPostedLocked(m);
  }
  q->Wake(TypeBit(msg) | QS_ALLPOSTMESSAGE);
  return true;
}

}  // namespace user

using namespace user;

// ---------------------------------------------------------------- sending

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Lookup(hwnd);
  if (!w) {
    if (hwnd == HWND_BROADCAST) {
      // The handles are copied so that WinLock is free while window procedures run. A window
      // destroyed in the meantime just fails its own lookup.
      std::vector<HWND> tops;
      {
        std::lock_guard<std::mutex> g(WinLock());
        for (Window* c : Desktop()->children) tops.push_back(c->hwnd());
      }
      for (HWND t : tops) SendMessageA(t, msg, wParam, lParam);
      return 0;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // On the window's own thread the procedure is called straight away, ahead of everything queued.
  if (w->tid.load(std::memory_order_relaxed) == ThisThread()) return CallProc(w, hwnd, msg, wParam, lParam);
  bool ok;
  return SendAcross(w, hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &ok);
}

LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                   PDWORD_PTR result) {
  Window* w = LookupOrFail(hwnd);
  // Zeroed first, so that a failed call leaves a defined value. The return value tells success,
  // whatever the procedure returned.
  if (result) *result = 0;
  if (!w) return 0;
  LRESULT r;
  // On the own thread this is a direct call, and neither the flags nor the time-out apply.
  if (w->tid.load() == ThisThread()) {
    r = CallProc(w, hwnd, msg, wParam, lParam);
  } else {
    bool ok;
    r = SendAcross(w, hwnd, msg, wParam, lParam, flags, timeoutMs, &ok);
    if (!ok) return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  if (w->tid.load() == ThisThread()) {
    CallProc(w, hwnd, msg, wParam, lParam);
    return TRUE;
  }
  std::shared_ptr<Queue> target;
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (Lookup(hwnd) != w) return FALSE;
    target = w->queue;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  // No sender is set, so ReplyTo discards the result. TRUE means that the message was queued, not
  // that it was handled.
  sm->kind = SentMessage::kNotify;
  {
    std::lock_guard<std::mutex> g(target->mutex);
    if (target->dead) return FALSE;
    target->sends.push_back(std::move(sm));
  }
  target->Wake(QS_SENDMESSAGE);
  return TRUE;
}

BOOL WINAPI SendMessageCallbackA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                                 ULONG_PTR data) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  if (w->tid.load() == ThisThread()) {
    LRESULT r = CallProc(w, hwnd, msg, wParam, lParam);
    // On the own thread the callback has already run when the function returns; across threads it
    // runs later, when this thread serves its sends.
    if (callback) callback(hwnd, msg, data, r);
    return TRUE;
  }
  std::shared_ptr<Queue> target;
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (Lookup(hwnd) != w) return FALSE;
    target = w->queue;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  // Without a callback there is nobody to tell, so the send becomes a notification and needs no
  // sender.
  sm->kind = callback ? SentMessage::kCallback : SentMessage::kNotify;
  sm->callback = callback;
  sm->callbackData = data;
  if (callback) sm->sender = ThisQueueShared();
  {
    std::lock_guard<std::mutex> g(target->mutex);
    if (target->dead) return FALSE;
    target->sends.push_back(std::move(sm));
  }
  target->Wake(QS_SENDMESSAGE);
  return TRUE;
}

BOOL WINAPI InSendMessage() {
  Queue* q = ThisQueue();
  // A notification does not count, since its sender is not waiting for a result.
  return q->receiving && q->receiving->msg->kind != SentMessage::kNotify ? TRUE : FALSE;
}

DWORD WINAPI InSendMessageEx(LPVOID) {
  Queue* q = ThisQueue();
  if (!q->receiving) return ISMEX_NOSEND;
  const SentMessage& sm = *q->receiving->msg;
  DWORD r = sm.kind == SentMessage::kSync ? ISMEX_SEND : sm.kind == SentMessage::kNotify ? ISMEX_NOTIFY : ISMEX_CALLBACK;
  // `replied` is guarded by the mutex of the sender's queue. A send given up after a time-out has
  // no sender any more and reports no ISMEX_REPLIED.
  if (sm.kind != SentMessage::kNotify && sm.sender) {
    std::lock_guard<std::mutex> g(sm.sender->mutex);
    if (sm.replied) r |= ISMEX_REPLIED;
  }
  return r;
}

// Lets the sender go on while the window procedure is still running; what the procedure returns
// afterwards is ignored. FALSE when no send is being handled, when nobody expects a reply, or when
// one was already given.
BOOL WINAPI ReplyMessage(LRESULT result) {
  Queue* q = ThisQueue();
  if (!q->receiving) return FALSE;
  auto& sm = q->receiving->msg;
  if (sm->kind == SentMessage::kNotify || !sm->sender) return FALSE;
  {
    std::lock_guard<std::mutex> g(sm->sender->mutex);
    if (sm->replied) return FALSE;
  }
  ReplyTo(sm, result);
  return TRUE;
}

// ---------------------------------------------------------------- posting

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageA(ThisThread(), msg, wParam, lParam);
  Window* w = Lookup(hwnd);
  if (!w) {
    if (hwnd == HWND_BROADCAST) {
      std::vector<HWND> tops;
      {
        std::lock_guard<std::mutex> g(WinLock());
        for (Window* c : Desktop()->children) tops.push_back(c->hwnd());
      }
      for (HWND t : tops) PostMessageA(t, msg, wParam, lParam);
      // TRUE even if single windows refused the message.
      return TRUE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The quick path needs an existing queue; otherwise the window is checked again under WinLock
  // and its queue is held by reference.
  if (w->tid.load(std::memory_order_relaxed) == ThisThread() && t_queue) return PostSameThread(w, hwnd, msg, wParam, lParam);
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (Lookup(hwnd) != w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->queue;
  }
  return PostTo(q, hwnd, msg, wParam, lParam, CursorPos()) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Posting to the own thread creates its queue if need be, while another thread must already have
  // one.
  std::shared_ptr<Queue> q = threadId == ThisThread() ? ThisQueueShared() : QueueOfThread(threadId);
  if (!q || !PostTo(q, nullptr, msg, wParam, lParam, CursorPos())) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  Queue* q = ThisQueue();
  {
    std::lock_guard<std::mutex> g(q->mutex);
    // Only sets the flag; PeekOnce turns it into WM_QUIT once no matching posted or input message
    // is left.
    q->quit = true;
    q->quitCode = exitCode;
  }
  q->Wake(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

// ---------------------------------------------------------------- retrieving

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  Queue* q = ThisQueue();
  InQueueCall busy(q);
  // Input the display has waiting arrives in peeks too, as in busy loops that only peek.
  if (q->changed.load() & kQsDriver) PumpDisplay(q);
  MSG m;
  for (;;) {
    if (!PeekOnce(q, &m, hwnd, filterMin, filterMax, removeFlags)) {
      SpyIdle();
      return FALSE;
    }
    // OnMouseRetrieved can reject a mouse message, and the next one is then looked for. It is
    // asked only for removed messages; with the message still queued, the loop would find the same
    // one again.
    if (!(removeFlags & PM_REMOVE) || !IsMouse(m.message) || OnMouseRetrieved(m)) break;
  }
  if (msg) *msg = m;
  return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  Queue* q = ThisQueue();
  InQueueCall busy(q);
  // Checked before any waiting, since no message would arrive for such a window. A caller must
  // tell -1 from the 0 that stands for WM_QUIT.
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  if (q->changed.load() & kQsDriver) PumpDisplay(q);
  MSG m;
  for (;;) {
    while (!PeekOnce(q, &m, hwnd, filterMin, filterMax, PM_REMOVE)) WaitForInput(q, MaskForFilter(filterMin, filterMax));
    if (!IsMouse(m.message) || OnMouseRetrieved(m)) break;
  }
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI WaitMessage() {
  Queue* q = ThisQueue();
  InQueueCall busy(q);
  ServeSends(q);
  // Waits for new arrivals: a message an earlier peek has seen and left in the queue has lost its
  // `changed` bit and does not end the wait.
  WaitForInput(q, QS_ALLINPUT);
  return TRUE;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs, DWORD wakeMask,
                                         DWORD flags) {
  Queue* q = ThisQueue();
  InQueueCall busy(q);
  ServeSends(q);
  const bool waitAll = (flags & MWMO_WAITALL) != 0;
  if ((flags & MWMO_INPUTAVAILABLE) && !waitAll && (GetQueueStatus(wakeMask) & 0xFFFF)) return WAIT_OBJECT_0 + count;
  const int64_t start = Now();
  for (;;) {
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      // Recomputed each round, so that serving sends does not extend the caller's time-out.
      int64_t l = start + timeoutMs - Now();
      left = l > 0 ? static_cast<DWORD>(l) : 0;
    }
    DWORD r = WaitQueue(q, wakeMask | QS_SENDMESSAGE, left, count, handles, waitAll, true);
    // The wait ended because of a send the caller did not ask about. It is served here, and the
    // wait goes on unless something in wakeMask has come too.
    if (r == WAIT_OBJECT_0 + count && (q->changed.load() & QS_SENDMESSAGE) && !(wakeMask & QS_SENDMESSAGE)) {
      q->changed.fetch_and(~static_cast<DWORD>(QS_SENDMESSAGE));
      ServeSends(q);
      if (!(q->changed.load() & wakeMask)) continue;
    }
    return r;
  }
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs,
                                       DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

// The high word tells what is in the queue now, the low word what arrived since the bits were last
// cleared. With one unread posted message, a first QS_POSTMESSAGE query has the bit in both words,
// a second one only in the high word.
DWORD WINAPI GetQueueStatus(UINT flags) {
  Queue* q = ThisQueue();
  int64_t now = Now();
  DWORD current = 0;
  {
    std::lock_guard<std::mutex> g(q->mutex);
    if (!w32::clock::IsVirtual()) ExpireTimersLocked(q, now);
    const size_t cap = q->posted.size();
    for (size_t i = 0; i < q->postedCount; ++i) {
      DWORD bit = TypeBit(q->posted[(q->postedHead + i) % cap].msg.message);
      current |= bit | (bit == QS_POSTMESSAGE ? QS_ALLPOSTMESSAGE : 0);
    }
    // A pending quit is reported as a posted message, the class PeekOnce filters it under.
    if (q->quit) current |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q->sends.empty()) current |= QS_SENDMESSAGE;
    for (const Timer& t : q->timers)
      if (t.expired) current |= QS_TIMER;
  }
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (FindPaintWindowLocked(q, nullptr)) current |= QS_PAINT;
  }
  // fetch_and returns the old bits and clears just those asked about. The 0xFFFF mask keeps to the
  // part that fits the low word.
  DWORD changed = q->changed.fetch_and(~static_cast<DWORD>(flags)) & flags & 0xFFFF;
  return MAKELONG(changed, current & flags);
}

BOOL WINAPI GetInputState() { return (GetQueueStatus(QS_INPUT) & 0xFFFF) != 0; }

DWORD WINAPI GetMessagePos() {
  Queue* q = ThisQueue();
  // Each coordinate is cut to 16 bits, so positions left of or above the origin must be read back
  // as signed values.
  return static_cast<DWORD>(MAKELONG(q->last.pt.x, q->last.pt.y));
}

LONG WINAPI GetMessageTime() { return static_cast<LONG>(ThisQueue()->last.time); }

LPARAM WINAPI GetMessageExtraInfo() { return 0; }

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if ((msg->message == WM_TIMER || msg->message == WM_SYSTIMER) && msg->lParam) {
    Queue* q = ThisQueue();
    TIMERPROC proc = nullptr;
    {
      // The procedure is looked up among the live timers instead of being called from lParam, so a
      // timer killed after its message was retrieved no longer fires.
      std::lock_guard<std::mutex> g(q->mutex);
      for (const Timer& t : q->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam) proc = t.proc;
    }
    // Called without the lock, so it may itself call SetTimer or KillTimer.
    if (proc) proc(msg->hwnd, msg->message, msg->wParam, MessageTime());
    std::lock_guard<std::mutex> g(q->mutex);
    q->timerDispatching = false;
    return 0;
  }
  // Ends the tick on every way out of the function, after the window procedure has returned, so
  // that RunDue can let time go on.
  struct TimerDone {
    bool on;
    ~TimerDone() {
      if (!on) return;
      Queue* q = ThisQueue();
      std::lock_guard<std::mutex> g(q->mutex);
      q->timerDispatching = false;
    }
  } timerDone{msg->message == WM_TIMER};
  if (!msg->hwnd) return 0;
  Window* w = LookupOrFail(msg->hwnd);
  if (!w) return 0;
  // A window procedure runs only on its window's thread, so a message for another thread's window
  // is refused.
  if (w->tid.load() != ThisThread()) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  return CallProc(w, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---------------------------------------------------------------- timers

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<Queue> q;
  if (hwnd) {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = LookupOrFail(hwnd);
    if (!w) return 0;
    if (w->tid.load() != ThisThread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    q = w->queue;
  } else {
    q = ThisQueueShared();
  }
  // Makes sure the clock knows the source before the first timer exists.
  Timers();
  // Besides matching the API's range, the lower bound keeps the period above zero; with a zero
  // period the loops that advance `due` would never end.
  if (elapseMs < USER_TIMER_MINIMUM) elapseMs = USER_TIMER_MINIMUM;
  if (elapseMs > USER_TIMER_MAXIMUM) elapseMs = USER_TIMER_MAXIMUM;
  int64_t due = Now() + elapseMs;
  {
    std::lock_guard<std::mutex> g(q->mutex);
    if (!hwnd) {
      // Thread timers get ids of their own; an id of an existing thread timer resets it.
      bool exists = false;
      // Id 0 never counts as existing, so it always asks for a new thread timer.
      for (const Timer& t : q->timers) exists = exists || (!t.hwnd && t.id == id && id != 0);
      if (!exists) {
        static std::atomic<UINT_PTR> next{0x7FFE};
        id = next.fetch_add(1) & 0x7FFF;
        if (id == 0) id = 1;
      }
    }
    for (Timer& t : q->timers) {
      if (t.hwnd == hwnd && t.id == id) {
        // Setting an existing timer restarts it from now and drops a tick that expired but was not
        // retrieved.
        t.period = elapseMs;
        t.proc = proc;
        t.due = due;
        t.expired = false;
        // 0 would mean failure, so a window timer with id 0 returns 1, although it is stored and
        // reported in WM_TIMER under 0.
        return hwnd ? (id ? id : 1) : id;
      }
    }
    q->timers.push_back(Timer{hwnd, id, elapseMs, proc, due, false, 0});
    // Snapshot visits only queues with this flag.
    q->hasTimers.store(true);
  }
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<Queue> q;
  if (hwnd) {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = LookupOrFail(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  } else {
    q = ThisQueueShared();
  }
  // A pending tick is a mark on the timer itself, so erasing the timer also withdraws a WM_TIMER
  // that has not been retrieved.
  std::lock_guard<std::mutex> g(q->mutex);
  for (auto it = q->timers.begin(); it != q->timers.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      q->timers.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
