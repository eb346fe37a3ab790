// Message boxes: responder, handler, or standard error and the default button.
#include "win32/msgbox.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "sync_internal.h"
#include "win32/tone.h"

namespace w32 {

namespace {

// The mutex guards every field but beep, which is atomic so that a beep needs no lock.
struct Hooks {
  std::mutex mutex;
  std::condition_variable idle;
  MessageBoxResponder* responder = nullptr;
  int answering = 0;  // boxes being answered by the responder
  MessageBoxHandler handler = nullptr;
  void* handlerContext = nullptr;
  std::atomic<MessageBeepHandler> beep{nullptr};
};

Hooks& H() {
  static Hooks* h = new Hooks;  // never destroyed: boxes may appear during exit
  return *h;
}

}  // namespace

// Swaps the responder, then waits until no box is being answered, so the caller may destroy the
// previous one afterwards. It must not be called from inside Respond, whose own box keeps the
// count above zero.
MessageBoxResponder* SetMessageBoxResponder(MessageBoxResponder* responder) {
  Hooks& h = H();
  std::unique_lock<std::mutex> lock(h.mutex);
  MessageBoxResponder* previous = h.responder;
  h.responder = responder;
  h.idle.wait(lock, [&] { return h.answering == 0; });
  return previous;
}

// Handler and context change under one lock, so a box never pairs one with the other's
// predecessor. There is no wait here: a box already in the old handler may still be using the old
// context.
void SetMessageBoxHandler(MessageBoxHandler handler, void* context) {
  Hooks& h = H();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.handler = handler;
  h.handlerContext = context;
}

void SetMessageBeepHandler(MessageBeepHandler handler) { H().beep.store(handler); }

// Fills ids in button order and returns the count. Three buttons plus Help is the maximum, hence
// four slots; an unknown type gets OK alone.
int MessageBoxButtons(UINT type, int ids[4]) {
  int n = 0;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids[n++] = IDOK; ids[n++] = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: ids[n++] = IDABORT; ids[n++] = IDRETRY; ids[n++] = IDIGNORE; break;
    case MB_YESNOCANCEL: ids[n++] = IDYES; ids[n++] = IDNO; ids[n++] = IDCANCEL; break;
    case MB_YESNO: ids[n++] = IDYES; ids[n++] = IDNO; break;
    case MB_RETRYCANCEL: ids[n++] = IDRETRY; ids[n++] = IDCANCEL; break;
    case MB_CANCELTRYCONTINUE: ids[n++] = IDCANCEL; ids[n++] = IDTRYAGAIN; ids[n++] = IDCONTINUE; break;
    default: ids[n++] = IDOK; break;
  }
  if (type & MB_HELP) ids[n++] = IDHELP;
  return n;
}

int MessageBoxDefaultButton(UINT type) {
  int ids[4];
  const int n = MessageBoxButtons(type, ids);
  // MB_YESNO with MB_DEFBUTTON2 gives 0x100 >> 8 = 1, so IDNO. With MB_DEFBUTTON3 the index 2 is
  // past the two buttons, and the first, IDYES, is used.
  const int index = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (index >= n || ids[index] == IDHELP) return ids[0];
  return ids[index];
}

}  // namespace w32

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const w32::MessageBoxRequest box{owner, text ? text : "", caption ? caption : "Error", type,
                                   w32::CurrentThreadId()};
  w32::Hooks& h = w32::H();
  std::unique_lock<std::mutex> lock(h.mutex);
  if (w32::MessageBoxResponder* responder = h.responder) {
    // Counted before the lock is released, so a concurrent SetMessageBoxResponder waits for this
    // answer. Respond runs unlocked and may itself show a box.
    ++h.answering;
    lock.unlock();
    const int answer = responder->Respond(box);
    lock.lock();
    if (--h.answering == 0) h.idle.notify_all();
    return answer;
  }
  if (w32::MessageBoxHandler handler = h.handler) {
    void* context = h.handlerContext;
    lock.unlock();
    // Zero means the handler gave no answer, and the box falls through to standard error with the
    // lock taken again.
    if (const int answer = handler(box, context)) return answer;
    lock.lock();
  }
  // Without a display nobody can press a button: say what the box says and take the
  // default. One box at a time, so that boxes of several threads do not interleave.
  std::fprintf(stderr, "[%s] %s\n", box.caption, box.text);
  std::fflush(stderr);
  return w32::MessageBoxDefaultButton(type);
}

BOOL WINAPI MessageBeep(UINT type) {
  // A single load, so the pointer tested is the one called even if the handler is replaced
  // meanwhile.
  if (w32::MessageBeepHandler beep = w32::H().beep.load()) beep(type);
  return TRUE;
}

namespace {
std::atomic<w32::ToneListener> g_toneListener{nullptr};
}  // namespace

void w32::SetToneListener(ToneListener listener) { g_toneListener.store(listener); }

BOOL WINAPI Beep(DWORD frequency, DWORD duration) {
  if (w32::ToneListener listener = g_toneListener.load()) listener(frequency, duration);
  // The beep handler is told as well, after the tone listener; the duration is only passed on, not
  // waited for here.
  return MessageBeep(0xFFFFFFFFu);
}
