// The window spy: the tree of windows as text, and the KRT32_SPY file kept up to date by
// a writer thread (so that no waiting thread is held up, and the rate limit runs in real
// time whatever the clock).
#include "user/spy.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "internal.h"
#include "spy_text.h"
#include "win32/atomic_file.h"

namespace user {
namespace {

// Writes the window tree to a text file, at most about ten times a second, once something has
// changed and a message queue has then gone idle. SpyChanged sets the first flag, SpyIdle the
// second, and WriterLoop waits for both before it calls SpyDump. SpyDump joins the lines from
// Collect with text from the registered hooks, while SpyFlush writes at once on the calling
// thread. The mutex guards this shared state and must be free when SpyDump is called, which locks
// it itself. Lists of stale controls are kept per thread and need no lock.
struct SpyState {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<SpyItemHook> hooks;
  bool changed = true;     // something changed since the last write
  bool idleAfter = false;  // and a queue went idle since
  bool started = false;
  std::string path;
  std::chrono::steady_clock::time_point lastWrite{};
};

SpyState& State() {
  // Never freed, so the detached writer thread can still use it while the process shuts down.
  static SpyState* s = new SpyState;
  return *s;
}

// This thread's controls whose spy text is out of date, in the order they became so.
struct StaleControl {
  HWND hwnd;
  bool (*publish)(HWND hwnd);
};
thread_local std::vector<StaleControl> t_stale;

struct Line {
  HWND hwnd;
  int depth;
  std::string text;
};

// Needs WinLock held, as it follows window pointers. A parent comes before its children, each
// level indented by two more spaces. Class name and text go straight into the string, so their
// length isn't bound by the buffer, which takes only the numeric parts.
void Collect(Window* w, int depth, HWND focus, std::vector<Line>& out) {
  char buf[256];
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  std::snprintf(buf, sizeof buf, "%08lX \"", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(w->hwnd())));
  line += buf;
  SpyEscape(line, w->cls ? w->cls->name : "");
  std::snprintf(buf, sizeof buf, "\" id=%ld \"", static_cast<long>(w->IsChild() ? w->id : 0));  // NOLINT
  line += buf;
  SpyEscape(line, w->text);
  RECT r = ScreenRect(w);
  std::snprintf(buf, sizeof buf, "\" style=%08X ex=%08X rect=%d,%d,%d,%d visible=%d enabled=%d focused=%d",
                static_cast<unsigned>(w->style), static_cast<unsigned>(w->exStyle), static_cast<int>(r.left),
                static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom),
                IsVisibleLocked(w) ? 1 : 0, (w->style & WS_DISABLED) ? 0 : 1, w->hwnd() == focus ? 1 : 0);
  line += buf;
  out.push_back(Line{w->hwnd(), depth, std::move(line)});
  for (Window* c : w->children) Collect(c, depth + 1, focus, out);
}

void WriterLoop() {
  SpyState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.cv.wait(lock, [&] { return s.changed && s.idleAfter; });
    auto due = s.lastWrite + std::chrono::milliseconds(100);
    if (std::chrono::steady_clock::now() < due) {
      // A notification can end this wait early; going round again checks the flags and the time
      // once more.
      s.cv.wait_until(lock, due);
      continue;
    }
    // Cleared before the dump, so a change made while it runs marks the state again and leads to
    // another write.
    s.changed = false;
    s.idleAfter = false;
    std::string path = s.path;
    lock.unlock();
    std::string dump = SpyDump();
    w32::AtomicWrite(path, dump);
    lock.lock();
    // Taken after the write, so the pause counts from its end, however long it took.
    s.lastWrite = std::chrono::steady_clock::now();
  }
}

}  // namespace

// Keeps each window on one line of the dump. Other control bytes become hex, so 27 gives \x1B,
// while bytes from 0x80 up pass unchanged; the unsigned type keeps those from looking negative.
// The surrounding quotes are left to the caller.
void SpyEscape(std::string& out, const std::string& text) {
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\x%02X", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

std::string SpyQuote(const std::string& text) {
  std::string out = "\"";
  SpyEscape(out, text);
  return out + "\"";
}

SpyTexts::SpyTexts(Rects rects) {
  // The hook keeps a pointer to this object, so the object must live as long as dumps can run.
  AddSpyItemHook([this, rects](HWND hwnd) { return Shown(hwnd, rects); });
}

void SpyTexts::Set(HWND hwnd, std::string text) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto& slot = texts_[hwnd];
    // Setting the same text again doesn't mark the tree as changed, so it causes no write.
    if (slot == text) return;
    slot = std::move(text);
  }
  SpyChanged();
}

void SpyTexts::Erase(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  texts_.erase(hwnd);
}

// A marker that Shown replaces at dump time. With the client origin at 100,50 on screen,
// "@rect(1,2,3,4)" comes out as "rect=101,52,103,54".
std::string SpyTexts::ClientRect(const RECT& rc) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "@rect(%d,%d,%d,%d)", static_cast<int>(rc.left), static_cast<int>(rc.top),
                static_cast<int>(rc.right), static_cast<int>(rc.bottom));
  return buf;
}

std::string SpyTexts::Shown(HWND hwnd, Rects rects) {
  std::string stored;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = texts_.find(hwnd);
    if (it == texts_.end()) return std::string();
    stored = it->second;
  }
  if (rects == kAsStored) return stored;
  // Client rectangles become screen rectangles now, so that moves of the window show.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t at = stored.find("@rect(", pos);
    if (at == std::string::npos) break;
    size_t end = stored.find(')', at);
    // An unclosed marker ends the search, and the rest of the text is copied as it stands.
    if (end == std::string::npos) break;
    out.append(stored, pos, at - pos);
    int l = 0, t = 0, r = 0, b = 0;
    // The 6 skips "@rect(".
    std::sscanf(stored.c_str() + at + 6, "%d,%d,%d,%d", &l, &t, &r, &b);
    char buf[64];
    std::snprintf(buf, sizeof buf, "rect=%d,%d,%d,%d", l + static_cast<int>(origin.x), t + static_cast<int>(origin.y),
                  r + static_cast<int>(origin.x), b + static_cast<int>(origin.y));
    out += buf;
    pos = end + 1;
  }
  out.append(stored, pos, std::string::npos);
  return out;
}


void NoteTreeChanged() { SpyChanged(); }

// A control already listed keeps its place and its first callback.
void SpyStale(HWND hwnd, bool (*publish)(HWND hwnd)) {
  for (const StaleControl& c : t_stale)
    if (c.hwnd == hwnd) return;
  t_stale.push_back(StaleControl{hwnd, publish});
}

void SpyForgetStale(HWND hwnd) {
  std::erase_if(t_stale, [hwnd](const StaleControl& c) { return c.hwnd == hwnd; });
}

void SpyPublishStale() {
  if (t_stale.empty()) return;
  std::vector<StaleControl> stale;
  // The list is emptied first, so a callback may call SpyStale without disturbing this loop.
  // Controls whose callback returns false are queued for the next call, not retried in this one.
  stale.swap(t_stale);
  for (const StaleControl& c : stale)
    if (IsWindow(c.hwnd) && !c.publish(c.hwnd)) SpyStale(c.hwnd, c.publish);
}

}  // namespace user

using namespace user;

std::string user::SpyDump() {
  // Reaches only the calling thread's list; controls of other threads are published when those
  // threads call SpyIdle.
  SpyPublishStale();
  std::vector<Line> lines;
  Desktop();  // starts the window manager (which takes WinLock) before the lock is held here
  {
    std::lock_guard<std::mutex> g(WinLock());
    HWND focus = nullptr;
    if (Window* fg = Lookup(ForegroundLocked())) focus = fg->queue ? fg->queue->focus : nullptr;
    for (Window* t : Desktop()->children) Collect(t, 0, focus, lines);
  }
  std::vector<SpyItemHook> hooks;
  {
    std::lock_guard<std::mutex> g(State().mutex);
    hooks = State().hooks;
  }
  std::string out;
  for (Line& l : lines) {
    out += l.text;
    // Hooks run with neither lock held, so they can call window functions such as ClientToScreen.
    // A window may be gone by now, which is why the lines carry handles and not pointers.
    for (auto& h : hooks) {
      std::string extra = h(l.hwnd);
      if (!extra.empty()) {
        out += ' ';
        out += extra;
      }
    }
    out += '\n';
  }
  return out;
}

void user::AddSpyItemHook(SpyItemHook hook) {
  std::lock_guard<std::mutex> g(State().mutex);
  State().hooks.push_back(std::move(hook));
}

void user::SpyChanged() {
  SpyState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  // No wake-up is needed here, since the writer also waits for idleAfter, which SpyIdle sets.
  s.changed = true;
}

void user::SpyIdle() {
  SpyPublishStale();
  SpyState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  if (!s.changed) return;
  if (!s.started) {
    const char* p = std::getenv("KRT32_SPY");
    // Without a path no thread starts, and `changed` stays set, so a later call looks at the
    // variable again.
    if (!p || !*p) return;
    s.path = p;
    s.started = true;
    std::thread(WriterLoop).detach();
  }
  s.idleAfter = true;
  s.cv.notify_all();
}

void user::SpyFlush() {
  const char* p = std::getenv("KRT32_SPY");
  if (!p || !*p) return;
  {
    std::lock_guard<std::mutex> g(State().mutex);
    // The writer thread uses this path from its next write on.
    State().path = p;
  }
  w32::AtomicWrite(p, SpyDump());
}
