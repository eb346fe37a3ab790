// The window table, window classes, creation and destruction, the tree, window longs,
// text, properties, enumeration and lookup by class and title.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "internal.h"
#include "user/window.h"
#include "win32/error.h"
#include "win32/thread.h"

#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif

namespace user {
namespace {

// A window handle carries its slot index in the low 16 bits, so the table has one slot for each
// possible value. Index 0 is left unused (g_nextIndex starts at 1), which leaves room for 65535
// windows at a time, the desktop among them.
constexpr uint32_t kSlots = 1u << 16;

// Atomic because Lookup reads it without WinLock; it is filled under the lock. A filled slot keeps
// its Window object for good, so an old handle leads to a reused object and not to freed memory.
std::atomic<Window*> g_slots[kSlots];
std::vector<uint32_t> g_free;  // free slot indices (WinLock)
uint32_t g_nextIndex = 1;
Window* g_desktop = nullptr;

// Class registry (WinLock).
std::vector<std::unique_ptr<WndClass>> g_classes;

// One atom table for class names and registered messages (both from 0xC000, as the
// global atom table gives them).
std::unordered_map<std::string, ATOM> g_atoms;
std::vector<std::string> g_atomNames;  // index atom - 0xC000

// Names are matched folded, while g_atomNames keeps the first spelling. The first new name gets
// 0xC000, the next 0xC001, and a known name gets its old atom again. With 0x3FFF names the last
// atom is 0xFFFE; after that a new name gets 0. WinLock must be held.
ATOM AddAtomLocked(std::string_view name) {
  std::string key = Fold(name);
  auto it = g_atoms.find(key);
  if (it != g_atoms.end()) return it->second;
  if (g_atomNames.size() >= 0x3FFF) return 0;
  ATOM a = static_cast<ATOM>(0xC000 + g_atomNames.size());
  g_atomNames.emplace_back(name);
  g_atoms.emplace(std::move(key), a);
  return a;
}

// Brings a class name or an atom to the one form that is compared. An atom of the table becomes
// its folded name, so a class is found by either; a number without an entry, such as 100, becomes
// "#100", which is also the name RegisterClassExA builds for it. Reads g_atomNames, so WinLock
// must be held.
std::string ClassKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    ATOM a = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    if (a >= 0xC000 && a - 0xC000u < g_atomNames.size()) return Fold(g_atomNames[a - 0xC000]);
    return "#" + std::to_string(a);
  }
  return Fold(name);
}

// Finds a class: one registered by that instance, else a global one, else any of the name
// (the platform's libraries share one process, and MFC-style code registers classes with
// the handle of whichever module it runs in).
// A module's own class first, then a global one, then the system class, then another
// module's; system classes never count for exactInstance (UnregisterClass).
WndClass* FindClassLocked(LPCSTR name, HINSTANCE instance, bool exactInstance) {
  if (!name) return nullptr;
  std::string key = ClassKey(name);
  WndClass* global = nullptr;
  WndClass* any = nullptr;
  WndClass* system = nullptr;
  // A class of the caller's own instance ends the search. The weaker candidates are only noted,
  // the first registered of each kind, and weighed after the loop.
  for (auto& c : g_classes) {
    if (c->unregistered || Fold(c->name) != key) continue;
    // Tested before the instance, so that a system class is never taken for the caller's own one
    // and handed to UnregisterClassA.
    if (c->system) {
      if (!system) system = c.get();
      continue;
    }
    if (c->instance == instance) return c.get();
    if ((c->style & CS_GLOBALCLASS) && !global) global = c.get();
    if (!any) any = c.get();
  }
  if (exactInstance) return global;
  return global ? global : system ? system : any;
}

// System classes added before the window manager started (static initialisers of the
// platform's libraries); function-local so that they exist whatever the start order.
std::mutex& SystemClassMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::unique_ptr<WndClass>>& PendingSystemClasses() {
  static std::vector<std::unique_ptr<WndClass>> v;
  return v;
}
// Decides where AddSystemClass puts a class: in the pending list before InitOnce has run, straight
// into g_classes afterwards. InitOnce sets it and empties the list in one hold of the mutex, so no
// class can fall between the two.
bool g_systemClassesStarted = false;  // under SystemClassMutex

void AddSystemClassLocked(std::unique_ptr<WndClass> c) {
  c->atom = AddAtomLocked(c->name);
  g_classes.push_back(std::move(c));
}

// Takes the slot freed last, or a new one when none is free, and answers null when the indices
// have run out. The caller fills in the window and stores its handle last; until then Lookup does
// not find it. WinLock must be held.
Window* AllocWindowLocked() {
  uint32_t index;
  if (!g_free.empty()) {
    index = g_free.back();
    g_free.pop_back();
  } else {
    if (g_nextIndex >= kSlots) return nullptr;
    index = g_nextIndex++;
    Window* w = new Window;  // never freed: the slot keeps it for reuse
    w->index = index;
    g_slots[index].store(w, std::memory_order_release);
  }
  Window* w = g_slots[index].load(std::memory_order_relaxed);
  // A new generation gives a reused slot a new handle, so that handles of the former window stop
  // matching. It has 15 bits, which keeps handles below 0x80000000, and goes from 0x7FFF to 1,
  // skipping 0.
  w->generation = (w->generation + 1) & 0x7FFF;
  if (w->generation == 0) w->generation = 1;
  return w;
}

// Leaves index and generation alone, because AllocWindowLocked builds the next handle from them.
// The handle, thread and procedure are cleared by FreeWindowLocked before it calls this.
void ResetWindowLocked(Window* w) {
  w->queue.reset();
  w->cls = nullptr;
  w->parent = w->owner = nullptr;
  w->children.clear();
  w->style = w->exStyle = 0;
  w->id = w->userData = 0;
  w->instance = nullptr;
  w->text.clear();
  w->rect = w->client = w->normalRect = RECT{};
  w->props.clear();
  w->extra.clear();
  w->flags = 0;
  w->update.Clear();
  w->font = nullptr;
  w->iconBig = w->iconSmall = nullptr;
  w->lastActivePopup = nullptr;
  w->surface.reset();
}

// Makes the desktop and takes in the waiting system classes, once. The first call takes WinLock,
// so it must come before the caller takes that lock; later calls return without locking. This is
// why functions here call InitOnce first and can then use Desktop() with the lock held.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::lock_guard<std::mutex> g(WinLock());
    Window* d = AllocWindowLocked();
    auto cls = std::make_unique<WndClass>();
    cls->name = "#32769";
    cls->style = CS_GLOBALCLASS;
    cls->proc = DefWindowProcA;
    cls->background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(2));  // COLOR_DESKTOP + 1
    d->cls = cls.get();
    // Counts the desktop itself, so UnregisterClassA refuses this class as one that has windows.
    cls->windows = 1;
    g_classes.push_back(std::move(cls));
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    d->rect = d->client = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    d->flags = kCreated;
    d->proc.store(DefWindowProcA);
    d->handle.store((static_cast<uintptr_t>(d->generation) << 16) | d->index, std::memory_order_release);
    g_desktop = d;
    std::vector<std::unique_ptr<WndClass>> pending;
    {
      // The mutex is taken inside WinLock here. Code that holds SystemClassMutex must therefore
      // not ask for WinLock, or two threads could wait for each other.
      std::lock_guard<std::mutex> sg(SystemClassMutex());
      g_systemClassesStarted = true;
      pending.swap(PendingSystemClasses());
    }
    for (auto& c : pending) AddSystemClassLocked(std::move(c));
  });
}

// Takes the window out of its parent's list but leaves w->parent set; the callers clear it or set
// the new one right after. Does nothing harmful to a window that was not yet linked, since the
// erase then finds nothing.
void Unlink(Window* w) {
  if (!w->parent) return;
  auto& sib = w->parent->children;
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  w->flags &= ~kLinked;
}

// Frees the slot of a window whose WM_NCDESTROY has been sent. WinLock held.
void FreeWindowLocked(Window* w) {
  // Read now because the handle is cleared further down, while the queue's entries are found by
  // it.
  HWND hwnd = w->hwnd();
  Unlink(w);
  for (Window* c : w->children) c->parent = nullptr;  // already freed children are unlinked
  // Owners are plain pointers into the slots. One left in place would point to whatever window
  // gets this slot next, so the whole table is searched for them.
  for (uint32_t i = 1; i < g_nextIndex; ++i) {
    Window* o = g_slots[i].load(std::memory_order_relaxed);
    if (o && o->Alive() && o->owner == w) o->owner = nullptr;
  }
  if (w->cls) w->cls->windows--;
  OnWindowDestroyedLocked(w);
  // Removes what the thread's queue still holds for the handle: timers, sends, posted messages,
  // focus, activation and capture. The plain pointer holds good here because the window gives up
  // its share of the queue only in ResetWindowLocked.
  if (w->queue) {
    Queue* q = w->queue.get();
    RemoveWindowTimers(q, hwnd);
    FailSendsTo(q, hwnd);
    RemovePostedFor(q, hwnd);
    if (q->focus == hwnd) q->focus = nullptr;
    if (q->active == hwnd) q->active = nullptr;
    if (q->capture == hwnd) q->capture = nullptr;
  }
  // Cleared before the other fields, so that Lookup, which takes no lock, stops finding the window
  // before its contents go.
  w->handle.store(0, std::memory_order_release);
  w->tid.store(0, std::memory_order_relaxed);
  w->proc.store(nullptr, std::memory_order_relaxed);
  ResetWindowLocked(w);
  g_free.push_back(w->index);
}

// Gives handles and not pointers, because the callers send messages between the steps and those
// may free windows; a handle can be looked up again. WinLock must be held.
std::vector<HWND> ChildHandles(Window* w) {
  std::vector<HWND> out;
  out.reserve(w->children.size());
  for (Window* c : w->children) out.push_back(c->hwnd());
  return out;
}

// First pass of a destruction: WM_DESTROY goes to the window, then down to its children. The lock
// is released for each send, because window procedures call functions that take WinLock and the
// mutex is not recursive.
void SendDestroyTree(HWND hwnd) {
  Window* w = Lookup(hwnd);
  if (!w) return;
  {
    std::lock_guard<std::mutex> g(WinLock());
    w->flags |= kDestroyMsgSent | kDestroying;
  }
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  {
    // The children are listed after the message, since its handler may have destroyed some of
    // them, or the window itself.
    std::lock_guard<std::mutex> g(WinLock());
    if (!Lookup(hwnd)) return;
    kids = ChildHandles(w);
  }
  for (HWND k : kids) SendDestroyTree(k);
}

// Second pass: children first, so that a parent gets WM_NCDESTROY and loses its slot after them.
// CreateWindowExA also uses it alone for a window refused before WM_CREATE, which thus sees
// WM_NCDESTROY without a WM_DESTROY.
void FreeTree(HWND hwnd) {
  Window* w = Lookup(hwnd);
  if (!w) return;
  std::vector<HWND> kids;
  {
    std::lock_guard<std::mutex> g(WinLock());
    w->flags |= kDestroying;
    kids = ChildHandles(w);
  }
  for (HWND k : kids) FreeTree(k);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> g(WinLock());
  // The handler may have freed the window already, and freeing it twice would put its index on the
  // free list twice.
  if (Lookup(hwnd) == w) FreeWindowLocked(w);
}

// WM_PARENTNOTIFY to the parent, and on up while the parent is itself a child that
// does not refuse it.
void SendParentNotify(HWND hwnd, UINT event) {
  Window* w = Lookup(hwnd);
  if (!w) return;
  HWND cur = hwnd;
  LONG_PTR id;
  {
    // The id is read once, at the start, and goes up with the first window's handle. For a button
    // in a panel in a frame, the frame hears about the button and not about the panel.
    std::lock_guard<std::mutex> g(WinLock());
    id = w->id;
  }
  for (;;) {
    HWND parent;
    {
      // Looked up afresh at each level, because the handler of the level below may have destroyed
      // or moved windows. The climb ends at a window that is not a child, at one with
      // WS_EX_NOPARENTNOTIFY, or below the desktop.
      std::lock_guard<std::mutex> g(WinLock());
      Window* c = Lookup(cur);
      if (!c || !c->IsChild() || (c->exStyle & WS_EX_NOPARENTNOTIFY) || !c->parent || c->parent == g_desktop) return;
      parent = c->parent->hwnd();
    }
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(hwnd));
    cur = parent;
  }
}

// Compares the stored text and sends no WM_GETTEXT, since FindWindowExA calls this with WinLock
// held. A null name matches any window, as does a null class below.
bool TextMatches(const Window* w, LPCSTR name) { return !name || EqualNoCase(w->text, name); }

bool ClassMatches(const Window* w, LPCSTR cls) {
  if (!cls) return true;
  if (IS_INTRESOURCE(cls)) return w->cls && w->cls->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(cls));
  return w->cls && EqualNoCase(w->cls->name, cls);
}

}  // namespace

std::mutex& WinLock() {
  // Allocated and not deleted, so that the lock can still be used while static objects are being
  // destroyed at exit. It is not recursive: whoever holds it must not send messages or call a
  // function that locks it again.
  static std::mutex* m = new std::mutex;
  return *m;
}

// Needs no lock and sets no error. The handle 0x00030005 means slot 5, generation 3, and is found
// only while slot 5 stores exactly that value; once the slot is reused, the stored value is
// another. Null fails by its index 0, and a value with bit 31 or a higher bit set cannot be a
// handle, as the generation has 15 bits.
Window* Lookup(HWND hwnd) {
  uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  uint32_t index = v & 0xFFFF;
  if (index == 0 || (v >> 31) != 0) return nullptr;
  Window* w = g_slots[index].load(std::memory_order_acquire);
  if (!w || w->handle.load(std::memory_order_acquire) != v) return nullptr;
  return w;
}

Window* LookupOrFail(HWND hwnd) {
  Window* w = Lookup(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

Window* Desktop() {
  InitOnce();
  return g_desktop;
}

DWORD ThisThread() {
  static thread_local DWORD tid = GetCurrentThreadId();
  return tid;
}

// The procedure is loaded atomically because SetWindowLongPtrA may exchange it meanwhile. A freed
// window has none and answers 0. The caller must not hold WinLock, as the procedure may take it.
LRESULT CallProc(Window* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC p = w->proc.load(std::memory_order_acquire);
  return p ? p(hwnd, msg, wParam, lParam) : 0;
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent && w->parent != g_desktop) w = w->parent;
  return w;
}

// A window counts as visible when it and its ancestors below the desktop have WS_VISIBLE and the
// chain does reach the desktop. One cut loose from its parent ends at null and is therefore not
// visible.
bool IsVisibleLocked(const Window* w) {
  for (; w && w != g_desktop; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return w == g_desktop;
}

// Each client rectangle is kept in the client coordinates of the parent, so the origins add up. A
// top-level client at (104,130) with a child client at (10,20) gives (114,150).
POINT ClientOriginOnScreen(const Window* w) {
  POINT p{0, 0};
  for (; w && w != g_desktop; w = w->parent) {
    p.x += w->client.left;
    p.y += w->client.top;
  }
  return p;
}

// A window rectangle is relative to the parent's client area, so it is added to the parent's
// client origin and not to the corner of the parent's frame.
POINT WindowOriginOnScreen(const Window* w) {
  if (!w || w == g_desktop) return POINT{0, 0};
  POINT p = ClientOriginOnScreen(w->parent);
  p.x += w->rect.left;
  p.y += w->rect.top;
  return p;
}

RECT ScreenRect(const Window* w) {
  POINT o = WindowOriginOnScreen(w);
  return RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
}

// Lower-cases by the Windows-1252 letters, whatever the locale: 0xC4 becomes 0xE4, 0x8A becomes
// 0x9A and 0x9F becomes 0xFF, while the multiplication sign 0xD7 stays. Each byte gives one byte,
// which is why EqualNoCase can compare the lengths first.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z')
      c = static_cast<unsigned char>(c + 32);
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
      c = static_cast<unsigned char>(c + 32);
    else if (c == 0x8A || c == 0x8C || c == 0x8E)
      c = static_cast<unsigned char>(c + 16);
    else if (c == 0x9F)
      c = 0xFF;
    ch = static_cast<char>(c);
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && Fold(a) == Fold(b); }

// Called from the thread-exit hook of a queue: frees every window of the thread
// without messages (the thread is ending; its procedures may no longer run).
void DestroyThreadWindows(DWORD tid) {
  std::lock_guard<std::mutex> g(WinLock());
  std::function<void(Window*)> freeTree = [&](Window* w) {
    // A copy, because FreeWindowLocked takes each child out of w->children while this loop runs.
    std::vector<Window*> kids = w->children;
    for (Window* k : kids)
      if (k->Alive()) freeTree(k);
    FreeWindowLocked(w);
  };
  for (uint32_t i = 1; i < g_nextIndex; ++i) {
    Window* w = g_slots[i].load(std::memory_order_relaxed);
    if (w && w->Alive() && w != g_desktop && w->tid.load() == tid) {
      // Climbs to the highest ancestor of the same thread, so that its whole tree is freed at
      // once, children first. The descendants go with it whichever thread made them.
      Window* top = w;
      while (top->parent && top->parent != g_desktop && top->parent->tid.load() == tid) top = top->parent;
      freeTree(top);
    }
  }
}

// For the spy and tests: every live window in slot order (WinLock held).
void ForEachWindowLocked(const std::function<void(Window*)>& fn) {
  // The callback runs with the lock held, so it must not send messages or call functions that take
  // WinLock.
  for (uint32_t i = 1; i < g_nextIndex; ++i) {
    Window* w = g_slots[i].load(std::memory_order_relaxed);
    if (w && w->Alive()) fn(w);
  }
}

ATOM RegisterAtom(std::string_view name) {
  std::lock_guard<std::mutex> g(WinLock());
  return AddAtomLocked(name);
}

}  // namespace user

using namespace user;

// ---------------------------------------------------------------- classes

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Comes before the lock, which InitOnce takes itself on its first run.
  InitOnce();
  std::lock_guard<std::mutex> g(WinLock());
  std::string name = IS_INTRESOURCE(wc->lpszClassName)
                         ? "#" + std::to_string(reinterpret_cast<uintptr_t>(wc->lpszClassName))
                         : std::string(wc->lpszClassName);
  std::string key = Fold(name);
  for (auto& c : g_classes) {
    // System classes are passed over, so a program may register a name that one of them has;
    // FindClassLocked then prefers the program's own. Otherwise a name clashes within one
    // instance, or with any instance when either class is global.
    if (c->unregistered || c->system || Fold(c->name) != key) continue;
    if (c->instance == wc->hInstance || ((c->style | wc->style) & CS_GLOBALCLASS)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_unique<WndClass>();
  c->name = name;
  // A class named by a number keeps that number as its atom and takes no entry in the atom table.
  c->atom = IS_INTRESOURCE(wc->lpszClassName) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(wc->lpszClassName))
                                              : AddAtomLocked(name);
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // A menu given by number is kept as decimal text with menuIsId set, and GetClassInfoExA turns it
  // back: 128 is stored as "128" and answered as MAKEINTRESOURCE(128).
  if (wc->lpszMenuName) {
    c->menuIsId = IS_INTRESOURCE(wc->lpszMenuName);
    c->menuName = c->menuIsId ? std::to_string(reinterpret_cast<uintptr_t>(wc->lpszMenuName)) : wc->lpszMenuName;
  }
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  ATOM atom = c->atom;
  g_classes.push_back(std::move(c));
  return atom;
}

// Can be called at any time, also by static initialisers before the window manager has started.
// Such a class is made global and marked as system, and its atom is given only when it enters
// g_classes. A class without a text name is ignored.
void user::AddSystemClass(const WNDCLASSEXA& wc) {
  if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName)) return;
  auto c = std::make_unique<WndClass>();
  c->name = wc.lpszClassName;
  c->style = wc.style | CS_GLOBALCLASS;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  c->extra.assign(static_cast<size_t>(std::max(0, wc.cbClsExtra)), 0);
  c->system = true;
  {
    // This mutex is released before InitOnce and WinLock are used below: InitOnce takes it while
    // holding WinLock, so keeping it would lock up.
    std::lock_guard<std::mutex> sg(SystemClassMutex());
    if (!g_systemClassesStarted) {
      PendingSystemClasses().push_back(std::move(c));
      return;
    }
  }
  InitOnce();
  std::lock_guard<std::mutex> g(WinLock());
  AddSystemClassLocked(std::move(c));
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,   wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,      wc->hInstance, wc->hIcon,       wc->hCursor,
                 wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExA(&ex);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  InitOnce();
  std::lock_guard<std::mutex> g(WinLock());
  // Asks for an exact match: the class of this instance or a global one, but no system class and
  // none that belongs only to another module.
  WndClass* c = FindClassLocked(className, instance, true);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  c->unregistered = true;  // kept: windows' class pointers never dangle
  return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wc) {
  InitOnce();
  std::lock_guard<std::mutex> g(WinLock());
  WndClass* c = FindClassLocked(className, instance, false);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->cbSize = sizeof(WNDCLASSEXA);
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // The menu and class names point into the class's own strings. They stay valid after the lock is
  // released because classes are never erased from g_classes, only marked as unregistered.
  wc->lpszMenuName = c->menuName.empty() ? nullptr
                     : c->menuIsId       ? MAKEINTRESOURCE(std::stoul(c->menuName))
                                         : c->menuName.c_str();
  wc->lpszClassName = c->name.c_str();
  wc->hIconSm = c->iconSmall;
  // A class without an atom still has to answer something other than zero, which means failure.
  return c->atom ? c->atom : TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc) {
  WNDCLASSEXA ex{};
  BOOL r = GetClassInfoExA(instance, className, &ex);
  // With a null wc the answer still tells whether the class exists.
  if (!r || !wc) return r;
  wc->style = ex.style;
  wc->lpfnWndProc = ex.lpfnWndProc;
  wc->cbClsExtra = ex.cbClsExtra;
  wc->cbWndExtra = ex.cbWndExtra;
  wc->hInstance = ex.hInstance;
  wc->hIcon = ex.hIcon;
  wc->hCursor = ex.hCursor;
  wc->hbrBackground = ex.hbrBackground;
  wc->lpszMenuName = ex.lpszMenuName;
  wc->lpszClassName = ex.lpszClassName;
  return r;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  const std::string& n = w->cls->name;
  // One byte is kept for the ending zero: a buffer of 4 gets "But" from "Button", and the answer
  // is 3.
  int len = std::min<int>(static_cast<int>(n.size()), size - 1);
  std::memcpy(buffer, n.data(), static_cast<size_t>(len));
  buffer[len] = 0;
  return len;
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return 0;
  WndClass* c = w->cls;
  switch (index) {
    case GCL_STYLE: return c->style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->proc);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c->wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c->clsExtra);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c->instance);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c->iconSmall);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->background);
    case GCW_ATOM: return c->atom;
    default:
      // The whole value must fit in the extra bytes: with 16 of them, index 8 is the last that
      // works. The copy by memcpy allows an index that is not aligned.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c->extra.size()) {
        ULONG_PTR v;
        std::memcpy(&v, c->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

DWORD WINAPI GetClassLongA(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrA(hwnd, index)); }

ULONG_PTR WINAPI SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return 0;
  WndClass* c = w->cls;
  ULONG_PTR old = 0;
  // Works on handles, the procedure and plain numbers alike, hence the C-style casts. An index not
  // listed below, such as GCL_CBWNDEXTRA, is negative and ends in ERROR_INVALID_INDEX.
  auto swap = [&](auto& field) {
    old = (ULONG_PTR)(field);
    field = (std::remove_reference_t<decltype(field)>)(value);
  };
  switch (index) {
    case GCL_STYLE: swap(c->style); break;
    // Each window copies the procedure when it is created, so a change here reaches only windows
    // created later.
    case GCLP_WNDPROC: swap(c->proc); break;
    case GCLP_HICON: swap(c->icon); break;
    case GCLP_HICONSM: swap(c->iconSmall); break;
    case GCLP_HCURSOR: swap(c->cursor); break;
    case GCLP_HBRBACKGROUND: swap(c->background); break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c->extra.size()) {
        std::memcpy(&old, c->extra.data() + index, sizeof old);
        std::memcpy(c->extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

DWORD WINAPI SetClassLongA(HWND hwnd, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, value));
}

// ---------------------------------------------------------------- creation

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // Creation goes in a fixed order: the CBT hook, WM_GETMINMAXINFO for some styles, WM_NCCREATE,
  // linking into the tree, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, the parent's notice, then
  // showing. Handlers may destroy the window at each step, so it is checked again before its
  // fields are used.
  InitOnce();
  if (!(style & WS_CHILD)) AutoLoadDisplay();
  // `style` is adjusted below; the CREATESTRUCT and the decision to show the window go by what the
  // caller asked for.
  const DWORD requestedStyle = style;
  // A message-only window is treated like one without a parent and goes under the desktop.
  if (parent == HWND_MESSAGE) parent = nullptr;
  Window* w;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* pw = nullptr;
    if (parent) {
      pw = Lookup(parent);
      if (!pw) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if ((style & WS_CHILD) && !pw) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    WndClass* cls = FindClassLocked(className, instance, false);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // An overlapped window always has a caption and clips its siblings.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // Comes after the caption was added: WS_CAPTION contains WS_DLGFRAME, so an overlapped window
    // also gets the edge.
    if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME))) exStyle |= WS_EX_WINDOWEDGE;
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    // The default marker must be gone before the rectangle is computed, as it is the lowest int
    // and no usable coordinate. Only overlapped windows get a real default place; popups and
    // children go to 0,0. A default x also replaces y, except when an overlapped window is visible
    // and gives a y of its own.
    if (x == CW_USEDEFAULT) {
      if (overlapped) {
        x = 32;
        if (y == CW_USEDEFAULT || (style & WS_VISIBLE) == 0) y = 32;
      } else {
        x = y = 0;
      }
    }
    if (y == CW_USEDEFAULT) y = 0;
    // A default width decides the height too: with CW_USEDEFAULT and 100 an overlapped window
    // becomes 768 by 576, and the 100 is dropped.
    if (width == CW_USEDEFAULT) {
      if (overlapped) {
        width = 768;
        height = 576;
      } else {
        width = height = 0;
      }
    }
    if (height == CW_USEDEFAULT) height = 0;
    if (width < 0) width = 0;
    if (height < 0) height = 0;

    // Taken only after the parent, the style and the class have been accepted, so the earlier
    // failures have nothing to undo.
    w = AllocWindowLocked();
    if (!w) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    w->queue = ThisQueueShared();
    w->cls = cls;
    cls->windows++;
    if (style & WS_CHILD) {
      w->parent = pw;
    } else {
      w->parent = g_desktop;
      // An owner is always a top-level window: given a button as parent, a popup is owned by the
      // window the button sits in.
      w->owner = pw ? TopLevelOf(pw) : nullptr;
    }
    // WS_VISIBLE is held back until ShowWindow at the end, so that the window does not count as
    // visible while it is still being built.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    // The client area is the whole window until WM_NCCALCSIZE has been answered.
    w->rect = w->client = RECT{x, y, x + width, y + height};
    w->normalRect = w->rect;
    w->tid.store(ThisThread(), std::memory_order_relaxed);
    w->proc.store(cls->proc, std::memory_order_relaxed);
    // Stored last, with release order, so that a thread whose Lookup finds the handle without a
    // lock also sees the fields set above.
    w->handle.store((static_cast<uintptr_t>(w->generation) << 16) | w->index, std::memory_order_release);
  }
  HWND hwnd = w->hwnd();

  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(requestedStyle),
                   windowName, className, exStyle};

  // The CBT hook sees the window before its first message and may refuse it.
  CBT_CREATEWNDA cbt{&cs, HWND_TOP};
  // A nonzero answer refuses the window. It is not linked into the tree yet, so FreeTree only has
  // to send WM_NCDESTROY and free the slot.
  if (user::CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
    FreeTree(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;

  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMaxPosition = POINT{-4, -4};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    std::lock_guard<std::mutex> g(WinLock());
    // The size is cut to the largest track size and written back to `cs`, so that WM_NCCREATE and
    // WM_CREATE report the size the window really has. A width of 5000 with a limit of 1900
    // becomes 1900.
    if (Lookup(hwnd) == w) {
      int cx = std::min<int>(cs.cx, mmi.ptMaxTrackSize.x);
      int cy = std::min<int>(cs.cy, mmi.ptMaxTrackSize.y);
      cx = std::max<int>(cx, 0);
      cy = std::max<int>(cy, 0);
      cs.cx = cx;
      cs.cy = cy;
      w->rect.right = w->rect.left + cx;
      w->rect.bottom = w->rect.top + cy;
      w->client = w->normalRect = w->rect;
    }
  }

  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    FreeTree(hwnd);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (Lookup(hwnd) != w) return nullptr;
    // Only now can the window be found through its parent, by enumeration or by FindWindowExA;
    // before that it is reachable only by its handle.
    w->flags |= kCreated | kLinked;
    auto& sib = w->parent->children;
    // The front of the list is the top of the Z order, as GetTopWindow reads it. A new child thus
    // goes below its siblings, and a new top-level window above the others.
    if (w->IsChild())
      sib.push_back(w);
    else
      sib.insert(sib.begin(), w);
    if (!w->IsChild()) OnWindowMovedLocked(w, true);
  }

  RECT rc;
  {
    std::lock_guard<std::mutex> g(WinLock());
    rc = w->rect;
  }
  // With FALSE the message carries one rectangle: the window's on the way in, the client area on
  // return, both in the parent's client coordinates.
  SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (Lookup(hwnd) != w) return nullptr;
    // A frame larger than the window can turn the rectangle inside out; it is then made empty, so
    // that later widths and heights are not negative.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    w->client = rc;
  }

  // From here on the window is linked and has seen its first messages, so a refusal goes through
  // DestroyWindow with the full sequence and not through FreeTree. The handler may also have
  // destroyed the window itself, hence the check.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  RECT client;
  {
    std::lock_guard<std::mutex> g(WinLock());
    if (Lookup(hwnd) != w) return nullptr;
    client = w->client;
  }
  // Width and height are packed in 16 bits each: a client area of 300 by 200 gives 0x00C8012C.
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if (!IsWindow(hwnd)) return nullptr;

  if (style & WS_CHILD) SendParentNotify(hwnd, WM_CREATE);
  if (!IsWindow(hwnd)) return nullptr;

  if (requestedStyle & WS_VISIBLE) {
    // Maximized wins when both state bits are set.
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    ShowWindow(hwnd, cmd);
  }
  NoteTreeChanged();
  // Showing the window runs handlers as well, so it may be gone by now.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  bool child, visible;
  {
    std::lock_guard<std::mutex> g(WinLock());
    // Only the thread that created a window may destroy it, and nobody the desktop.
    if (w == g_desktop || w->tid.load() != ThisThread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler may call DestroyWindow again for a window already on its way out. Answering TRUE
    // here ends that recursion.
    if (w->flags & kDestroying) return TRUE;
    w->flags |= kDestroying;
    // Both are read before anything is sent, because hiding the window clears its visible state
    // and handlers may change the style.
    child = w->IsChild();
    visible = (w->style & WS_VISIBLE) != 0;
  }
  if (child) SendParentNotify(hwnd, WM_DESTROY);
  if (!IsWindow(hwnd)) return TRUE;

  if (visible) {
    if (child)
      ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (!IsWindow(hwnd)) return TRUE;
  OnWindowHiddenOrDestroyed(hwnd, true);
  if (!IsWindow(hwnd)) return TRUE;

  if (!child) {
    // Owned windows go first, whole; those of other threads lose their owner.
    for (;;) {
      HWND owned = nullptr;
      {
        std::lock_guard<std::mutex> g(WinLock());
        // The search starts over after each destroyed window, since its handlers may change the
        // desktop's list. It comes to an end because a window is gone or marked kDestroying after
        // its turn, and both are passed over.
        for (Window* o : g_desktop->children) {
          if (o->owner != w) continue;
          if (o->tid.load() != ThisThread()) {
            o->owner = nullptr;
            continue;
          }
          if (o->flags & kDestroying) continue;
          owned = o->hwnd();
          break;
        }
      }
      if (!owned) break;
      DestroyWindow(owned);
    }
  }
  if (!IsWindow(hwnd)) return TRUE;
  // Two passes: the whole tree hears WM_DESTROY while its windows still exist, and only then are
  // they freed from the leaves up.
  SendDestroyTree(hwnd);
  if (!IsWindow(hwnd)) return TRUE;
  FreeTree(hwnd);
  NoteTreeChanged();
  return TRUE;
}

// ---------------------------------------------------------------- tree

BOOL WINAPI IsWindow(HWND hwnd) { return Lookup(hwnd) != nullptr; }

HWND WINAPI GetDesktopWindow() { return Desktop()->hwnd(); }

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* p = Lookup(parent);
  Window* w = Lookup(hwnd);
  if (!p || !w) return FALSE;
  // Climbs only through windows with the child style, so a popup or overlapped window ends the
  // search and is not a child of its owner.
  while (w->IsChild() && w->parent) {
    w = w->parent;
    if (w == p) return TRUE;
  }
  return FALSE;
}

HWND WINAPI GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return nullptr;
  // A child answers its parent, a popup its owner. An overlapped window answers null even when it
  // has an owner; GetWindow with GW_OWNER tells that one.
  if (w->IsChild()) return H(w->parent);
  if (w->style & WS_POPUP) return H(w->owner);
  return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w || w == g_desktop) return nullptr;
  switch (flags) {
    // Unlike GetParent this follows the tree alone: a top-level window answers the desktop, and
    // the owner is not considered.
    case GA_PARENT: return H(w->parent);
    case GA_ROOT: return H(TopLevelOf(w));
    case GA_ROOTOWNER: {
      Window* r = TopLevelOf(w);
      while (r->owner) r = r->owner;
      return H(r);
    }
    default: return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND hwnd) {
  InitOnce();  // the desktop is made under WinLock: before it is held here
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = hwnd ? LookupOrFail(hwnd) : Desktop();
  if (!w || w->children.empty()) return nullptr;
  return H(w->children.front());
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : H(w->children.front());
  if (cmd == GW_OWNER) return H(w->owner);
  // Goes from the top of the Z order down and answers the first visible, enabled window that this
  // one owns.
  if (cmd == GW_ENABLEDPOPUP) {
    for (Window* o : g_desktop->children)
      if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return H(o);
    return nullptr;
  }
  // The desktop has no siblings to step through.
  if (!w->parent) return nullptr;
  auto& sib = w->parent->children;
  auto it = std::find(sib.begin(), sib.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST: return H(sib.empty() ? nullptr : sib.front());
    case GW_HWNDLAST: return H(sib.empty() ? nullptr : sib.back());
    case GW_HWNDNEXT: return (it == sib.end() || it + 1 == sib.end()) ? nullptr : H(*(it + 1));
    case GW_HWNDPREV: return (it == sib.end() || it == sib.begin()) ? nullptr : H(*(it - 1));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND WINAPI GetLastActivePopup(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return nullptr;
  // The popup is remembered as a handle, so one destroyed since then is simply not found. Without
  // a visible popup that is still owned by this window, the window itself is the answer.
  Window* p = Lookup(w->lastActivePopup);
  if (p && p->owner == w && (p->style & WS_VISIBLE)) return H(p);
  return hwnd;
}

HWND WINAPI SetParent(HWND hwnd, HWND newParent) {
  HWND old;
  bool visible;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = LookupOrFail(hwnd);
    if (!w) return nullptr;
    Window* np = newParent ? Lookup(newParent) : g_desktop;
    if (!np || w == g_desktop) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Refuses the window itself or one of its descendants as new parent; the tree would become a
    // ring, and the loops that climb it would not end.
    for (Window* a = np; a; a = a->parent)
      if (a == w) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    old = H(w->parent);
    visible = (w->style & WS_VISIBLE) != 0;
    Unlink(w);
    w->parent = np;
    // The window comes in on top of its new siblings. Its style and rectangle are left alone: the
    // rectangle now counts from the new parent's client area, and a change of WS_CHILD is up to
    // the caller.
    np->children.insert(np->children.begin(), w);
    w->flags |= kLinked;
    if (np == g_desktop) OnWindowMovedLocked(w, true);
  }
  if (visible) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  NoteTreeChanged();
  return old;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(dialog);
  if (!w) return nullptr;
  // Looks at direct children only, from the top down; with a repeated id the topmost one is found.
  for (Window* c : w->children)
    if (static_cast<int>(c->id) == id) return H(c);
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  Window* w = LookupOrFail(hwnd);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->tid.load();
}

// ---------------------------------------------------------------- enumeration

namespace {
// Lists each child directly before its own descendants. WinLock must be held, as plain pointers
// are followed.
void CollectDescendants(Window* w, std::vector<HWND>& out) {
  for (Window* c : w->children) {
    out.push_back(c->hwnd());
    CollectDescendants(c, out);
  }
}
}  // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  InitOnce();
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = parent ? LookupOrFail(parent) : Desktop();
    if (!w) return FALSE;
    CollectDescendants(w, list);
  }
  // The callbacks run on a list of handles without the lock, so they may create or destroy
  // windows. Those destroyed meanwhile are skipped, and new ones are not seen. A callback that
  // answers FALSE ends the walk, and FALSE is the result.
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  InitOnce();
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> g(WinLock());
    for (Window* c : Desktop()->children) list.push_back(c->hwnd());
  }
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  InitOnce();
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> g(WinLock());
    for (Window* c : Desktop()->children)
      if (c->tid.load() == threadId) list.push_back(c->hwnd());
  }
  // A thread without top-level windows answers FALSE, though nothing went wrong.
  bool any = !list.empty();
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return any ? TRUE : FALSE;
}

HWND WINAPI FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  InitOnce();
  std::lock_guard<std::mutex> g(WinLock());
  if (parent == HWND_MESSAGE) return nullptr;
  Window* p = parent ? LookupOrFail(parent) : Desktop();
  if (!p) return nullptr;
  auto& kids = p->children;
  auto it = kids.begin();
  if (childAfter) {
    Window* a = Lookup(childAfter);
    // childAfter must be a direct child of the parent searched. The search starts behind it, so
    // passing in each result finds the next match.
    it = std::find(kids.begin(), kids.end(), a);
    if (it == kids.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    ++it;
  }
  for (; it != kids.end(); ++it)
    if (ClassMatches(*it, className) && TextMatches(*it, windowName)) return H(*it);
  return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
  return FindWindowExA(nullptr, nullptr, className, windowName);
}

// ---------------------------------------------------------------- text

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so that the caller has a proper string even when the window is gone or its
  // procedure writes nothing.
  buffer[0] = 0;
  if (!LookupOrFail(hwnd)) return 0;
  // Asks the window by message, so a control can answer with text it keeps itself.
  // InternalGetWindowText reads the stored text and runs no window procedure.
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (!LookupOrFail(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!LookupOrFail(hwnd)) return FALSE;
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI InternalGetWindowText(HWND hwnd, LPSTR buffer, int size) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int len = std::min<int>(static_cast<int>(w->text.size()), size - 1);
  std::memcpy(buffer, w->text.data(), static_cast<size_t>(len));
  buffer[len] = 0;
  return len;
}

// ---------------------------------------------------------------- window longs

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc.load());
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? H(w->parent) : H(w->owner));
    case GWLP_ID: return w->id;
    // Goes through LONG, so that a style with the top bit set, such as WS_POPUP, comes out
    // negative just as a 32-bit caller would get it.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
  // Extra bytes are read 32 bits wide here. The pointer-sized function would ask for eight bytes
  // and refuse index 4 in a window with eight extra bytes.
  if (index >= 0) {
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = LookupOrFail(hwnd);
    if (!w) return 0;
    if (static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
      LONG v;
      std::memcpy(&v, w->extra.data() + index, sizeof v);
      return v;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

WORD WINAPI GetWindowWord(HWND hwnd, int index) {
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return 0;
  if (index >= 0 && static_cast<size_t>(index) + sizeof(WORD) <= w->extra.size()) {
    WORD v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

namespace {
LONG_PTR SetWindowLongImpl(HWND hwnd, int index, LONG_PTR value, size_t size) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss{};
    {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = LookupOrFail(hwnd);
      if (!w) return 0;
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(value);
    // Sent without the lock. The handler may change ss.styleNew, and the value it leaves is the
    // one stored; since the window may also be destroyed meanwhile, it is looked up again.
    SendMessageA(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      std::lock_guard<std::mutex> g(WinLock());
      Window* w = LookupOrFail(hwnd);
      if (!w) return 0;
      if (index == GWL_STYLE)
        w->style = ss.styleNew;
      else
        w->exStyle = ss.styleNew;
    }
    SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    NoteTreeChanged();
    return static_cast<LONG_PTR>(static_cast<LONG>(ss.styleOld));
  }
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // Exchanged atomically, because CallProc reads the procedure without the lock. The old one
      // goes back to the caller, who needs it to pass messages on.
      old = reinterpret_cast<LONG_PTR>(w->proc.exchange(reinterpret_cast<WNDPROC>(value)));
      break;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      if (w->IsChild()) {
        old = reinterpret_cast<LONG_PTR>(H(w->parent));
      } else {
        old = reinterpret_cast<LONG_PTR>(H(w->owner));
        Window* o = Lookup(reinterpret_cast<HWND>(value));
        // The new owner is raised to its top-level window, as in CreateWindowExA; a handle that is
        // not found leaves the window without an owner.
        w->owner = o ? TopLevelOf(o) : nullptr;
      }
      break;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      NoteTreeChanged();
      break;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + size <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, size);
        // A 32-bit read fills only the low half of `old`. Extending the sign turns 0xFFFFFFFF into
        // -1, as GetWindowLongA gives it.
        if (size < sizeof(LONG_PTR)) old = static_cast<LONG>(old);
        std::memcpy(w->extra.data() + index, &value, size);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}
}  // namespace

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return SetWindowLongImpl(hwnd, index, value, sizeof(LONG_PTR));
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  // GWLP_* indexes keep their full width; extra bytes take 32 bits, as on Windows x64.
  if (index < 0 && index != GWL_STYLE && index != GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongImpl(hwnd, index, value, sizeof(LONG_PTR)));
  return static_cast<LONG>(SetWindowLongImpl(hwnd, index, value, sizeof(LONG)));
}

// ---------------------------------------------------------------- properties

namespace {
// A name given as a number becomes "#" and its digits, so 5 and the text "#5" mean the same
// property. Text names do not depend on case.
std::string PropKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return Fold(name);
}
}  // namespace

BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  if (!name) return FALSE;
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return FALSE;
  std::string key = PropKey(name);
  // A name occurs once at most: setting it again replaces the data. The old data is not freed, as
  // it belongs to the caller.
  for (Prop& p : w->props)
    if (p.name == key) {
      p.data = data;
      return TRUE;
    }
  w->props.push_back(Prop{std::move(key), data});
  return TRUE;
}

HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = Lookup(hwnd);
  if (!w) return nullptr;
  std::string key = PropKey(name);
  for (Prop& p : w->props)
    if (p.name == key) return p.data;
  return nullptr;
}

HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> g(WinLock());
  Window* w = LookupOrFail(hwnd);
  if (!w) return nullptr;
  std::string key = PropKey(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->name == key) {
      // The data is handed back and not freed; releasing what it refers to is the caller's part.
      HANDLE d = it->data;
      w->props.erase(it);
      return d;
    }
  return nullptr;
}

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The same name gives the same number each time, in any case of letters. Class names share the
  // table, so a class and a message of one name share the number too.
  return RegisterAtom(name);
}

BOOL WINAPI IsWindowUnicode(HWND hwnd) { return FALSE; }
