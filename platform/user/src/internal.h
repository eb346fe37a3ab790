// The window manager's internal state: the window table, classes, queues. Shared by the
// sources of plat_user only.
//
// Locking: g_lock (WinLock) guards the window table, the tree, every window's fields
// except the atomics, the classes and the thread/queue map. It is never held while a
// window procedure runs: code copies what it needs, unlocks, then calls. Each queue has
// its own mutex for its lists; the order is WinLock before a queue's mutex, never the
// reverse.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "region.h"
#include "win32/sync.h"
#include "winuser.h"

namespace gdi {
class Surface;
}

namespace user {

struct Queue;
struct Window;

// ---- Classes ----
struct WndClass {
  std::string name;  // as registered (atoms: "#<n>")
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  bool menuIsId = false;
  std::vector<BYTE> extra;
  int windows = 0;  // windows alive of this class
  bool unregistered = false;
  bool system = false;  // a system class (AddSystemClass): found last, never unregistered
};

// ---- Windows ----
enum WindowFlags : uint32_t {
  kCreated = 1u << 0,        // WM_NCCREATE accepted
  kDestroying = 1u << 1,     // DestroyWindow in progress
  kDestroyMsgSent = 1u << 2, // WM_DESTROY sent
  kNeedNcPaint = 1u << 3,
  kNeedErase = 1u << 4,
  kInternalPaint = 1u << 5,
  kLinked = 1u << 6,  // in its parent's child list
  kMinimized = 1u << 7,
  kMaximized = 1u << 8,
  kRedrawOff = 1u << 9,  // WM_SETREDRAW FALSE
  kNcActive = 1u << 10,  // the frame shows as active (WM_NCACTIVATE)
};

struct Prop {
  std::string name;  // lower-case, or "#<atom>"
  HANDLE data;
};

struct Window {
  // Read without the lock on the send path; written under it.
  std::atomic<uintptr_t> handle{0};  // 0 while the slot is free
  std::atomic<DWORD> tid{0};
  std::atomic<WNDPROC> proc{nullptr};

  // Everything below: under WinLock.
  uint32_t index = 0;
  uint32_t generation = 0;
  std::shared_ptr<Queue> queue;
  WndClass* cls = nullptr;
  Window* parent = nullptr;  // the desktop for top-level windows
  Window* owner = nullptr;
  std::vector<Window*> children;  // z-order, topmost first
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;  // GWL_ID of a child, the menu of a top-level window
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::string text;
  RECT rect{};    // window rectangle in the parent's client coordinates
  RECT client{};  // client rectangle in the parent's client coordinates
  RECT normalRect{};  // restored position (placement)
  std::vector<Prop> props;
  std::vector<BYTE> extra;
  uint32_t flags = 0;
  Region update;  // invalid part, client coordinates
  HFONT font = nullptr;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  HWND lastActivePopup = nullptr;
  std::shared_ptr<gdi::Surface> surface;  // top-level windows only
  uint64_t spyItemsVersion = 0;

  HWND hwnd() const { return reinterpret_cast<HWND>(handle.load(std::memory_order_relaxed)); }
  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Alive() const { return handle.load(std::memory_order_relaxed) != 0; }
};

std::mutex& WinLock();

// The window behind a handle, or nullptr. Lock-free; the Window object is never freed
// (a slot is reused with a new generation), so the pointer stays dereferenceable.
Window* Lookup(HWND hwnd);
// Same, but also sets ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* LookupOrFail(HWND hwnd);
Window* Desktop();
inline HWND H(const Window* w) { return w ? w->hwnd() : nullptr; }

// Calling thread's id (the platform's thread ids).
DWORD ThisThread();

// Calls a window procedure (no lock held).
LRESULT CallProc(Window* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Geometry helpers (WinLock held).
POINT ClientOriginOnScreen(const Window* w);   // the client area's top-left in screen coordinates
POINT WindowOriginOnScreen(const Window* w);   // the window rectangle's top-left on screen
Window* TopLevelOf(Window* w);                  // the child of the desktop that contains w
bool IsVisibleLocked(const Window* w);          // visible with every ancestor
RECT ScreenRect(const Window* w);

// Non-client metrics: how far the client area is inset for a style.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu);
// Paints a window's border, caption (with its buttons) and client edge (WM_NCPAINT).
void PaintFrame(HWND hwnd);

// ---- Painting (paint.cpp) ----
// Adds to or removes from the update region of w (client coordinates, or the whole
// client area when rect is null) and its children as RedrawWindow decides. WinLock held.
void InvalidateLocked(Window* w, const Region* rgn, UINT flags);
// Invalidates the part of `area` (in the coordinates of c's parent's client area, or of the
// screen for a top-level window) that lies on window c, frame included.
void InvalidatePartLocked(Window* c, const Region& area, UINT flags);
// Repaints a window's frame (caption, menu bar, borders) alone: what its client area and
// children show stays valid.
BOOL RedrawFrame(HWND hwnd);
// Called when the window's position or size changed (top-level surface follows).
void OnWindowMovedLocked(Window* w, bool sized);
void OnWindowDestroyedLocked(Window* w);
void OnVisibilityChangedLocked(Window* w);
// Whether any window of the queue needs painting, and which (WinLock held).
Window* FindPaintWindowLocked(Queue* q, Window* filter);

class DisplayDriver;
// The display driver when the calling thread is the one whose message waits pump it (the
// thread that installed it), else null.
std::shared_ptr<DisplayDriver> PumpDriver();
// Loads the display driver the first time a process could show something (a top-level
// window, a message box, a file dialog); later calls do nothing.
void AutoLoadDisplay();

// ---- Focus (focus.cpp) ----
void OnWindowHiddenOrDestroyed(HWND hwnd, bool destroying);
HWND FocusOf(Queue* q);

HWND ForegroundLocked();
bool OnButtonDownRetrieved(const MSG& m);
// Called by the queue when the thread removes a mouse message: a press activates (as
// OnButtonDownRetrieved), then WM_SETCURSOR goes to the window unless the mouse is
// captured. False when the message is eaten (a press eaten by activation, or input over a
// disabled window, which only gets WM_SETCURSOR with HTERROR).
bool OnMouseRetrieved(const MSG& m);

// ---- Spy ----
void NoteTreeChanged();

// ---- Queues (queue.cpp) ----

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
  int64_t due;
  bool expired;  // due and not yet delivered (coalesced: one WM_TIMER however many periods passed)
  uint64_t serial;
};

struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  enum Kind { kSync, kNotify, kCallback } kind = kSync;
  std::shared_ptr<Queue> sender;  // kSync and kCallback
  SENDASYNCPROC callback = nullptr;
  ULONG_PTR callbackData = 0;
  LRESULT result = 0;
  bool replied = false;    // under sender's mutex
  bool abandoned = false;  // sender timed out
};

struct ReceivedSend {
  std::shared_ptr<SentMessage> msg;
  ReceivedSend* outer;
};

// Queue wake bits used internally on top of the QS_ ones.
constexpr DWORD kQsReply = 0x80000000u;
constexpr DWORD kQsDriver = 0x40000000u;  // the display driver has input to deliver

struct Queue : public w32::Waitable {
  explicit Queue(DWORD tid);
  ~Queue() override;

  // w32::Waitable: signalled while something the waiter asked for has arrived.
  bool IsSignalledFor(DWORD threadId) const override;

  DWORD tid;
  std::mutex mutex;
  int eventFd = -1;
  // Under mutex:
  std::deque<std::shared_ptr<SentMessage>> sends;  // incoming sends, oldest first
  // Posted messages and input in arrival order (a ring buffer); `input` marks what came
  // from the display or the injected input (PostInput) rather than PostMessage.
  struct Queued {
    MSG msg;
    bool input;
  };
  std::vector<Queued> posted;
  size_t postedHead = 0;
  size_t postedCount = 0;
  std::vector<Timer> timers;
  std::vector<std::shared_ptr<SentMessage>> replies;  // callback replies to deliver here
  bool quit = false;
  int quitCode = 0;
  bool dead = false;
  // Bits of what arrived since the owner last looked (GetQueueStatus's high word) and the
  // wake mask of a wait in progress; atomics so that IsSignalledFor needs no queue lock.
  std::atomic<DWORD> changed{0};
  std::atomic<DWORD> wakeMask{0};
  std::atomic<bool> waiting{false};
  std::atomic<uint32_t> replyCount{0};
  // Owner thread only:
  ReceivedSend* receiving = nullptr;  // stack of sends being handled
  MSG last{};                         // last message retrieved (GetMessagePos/Time)
  int inPaint = 0;
  bool timerDispatching = false;  // a WM_TIMER retrieved and not yet dispatched (mutex)
  std::atomic<bool> hasTimers{false};
  std::atomic<int> inQueueCall{0};  // owner is inside GetMessage/PeekMessage/a message wait
  // Input state of the thread (owner thread; updated when input is retrieved).
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keyState[256] = {};
  bool altAlone = false;  // Alt is down and no other key or button came since it went down

  // Wakes the owner if it waits for any of `bits` (call without the queue mutex).
  void Wake(DWORD bits);
  bool HasPostedLocked() const { return postedCount != 0; }
  void PushPostedLocked(const MSG& m, bool input = false);
};

// The calling thread's queue, created on first use.
Queue* ThisQueue();
std::shared_ptr<Queue> ThisQueueShared();
// The queue of a thread, or null (WinLock held or not: has its own lock).
std::shared_ptr<Queue> QueueOfThread(DWORD tid);

// Delivers every pending incoming send of q (owner thread). True when one ran.
bool ServeSends(Queue* q);
// Fails pending sends addressed to a window that is going away.
void FailSendsTo(Queue* q, HWND hwnd);
void RemoveWindowTimers(Queue* q, HWND hwnd);
void RemovePostedFor(Queue* q, HWND hwnd);

// Posts an input message to the queue of the window's thread (drivers, tests).
bool PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, POINT pt);

// Frees every window of an ending thread, without messages.
void DestroyThreadWindows(DWORD tid);
// Every live window in slot order (WinLock held).
void ForEachWindowLocked(const std::function<void(Window*)>& fn);
ATOM RegisterAtom(std::string_view name);
// The window that a point reaches, as WindowFromPoint, passing through the windows listed
// (those that answered HTTRANSPARENT to their hit test) to what lies beneath them.
HWND WindowFromPointPassing(POINT point, const std::vector<HWND>& passed);
// Current cursor position (screen) and the message time base.
POINT CursorPos();
DWORD MessageTime();

// Lower-case of a 1252 string (ASCII letters and the 1252 accented ones).
std::string Fold(std::string_view s);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace user
