// Thread hooks (user/hook.h): a chain per thread, newest first.
#include "user/hook.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "win32/error.h"
#include "win32/thread.h"

namespace {

// One installed hook. The handle is only an identifier compared for equality, and `kind` is one of
// those KnownKind accepts.
struct Hook {
  HHOOK handle;
  int kind;
  HOOKPROC proc;
};

std::mutex g_mutex;
std::unordered_map<DWORD, std::vector<Hook>> g_chains;  // by thread id, oldest first
// Guarded by g_mutex. Counting from 1 keeps null free to mean "no hook".
uintptr_t g_nextHandle = 1;

bool KnownKind(int kind) { return kind == WH_CBT || kind == WH_MSGFILTER; }

// The next procedure of the calling thread's chain of `kind` after `after` (null: the newest).
HOOKPROC NextProc(int kind, HHOOK after, HHOOK* handle) {
  // The lock ends with this function, before the caller runs the procedure, so a hook procedure
  // may itself call back into this file.
  std::lock_guard<std::mutex> g(g_mutex);
  auto it = g_chains.find(GetCurrentThreadId());
  if (it == g_chains.end()) return nullptr;
  const std::vector<Hook>& chain = it->second;
  // With hooks 1 (CBT), 2 (MSGFILTER) and 3 (CBT), asking for CBT after 3 skips 3 and 2 and
  // returns 1. A handle absent from this thread's chain leaves `seen` false and gives null.
  bool seen = after == nullptr;
  for (auto h = chain.rbegin(); h != chain.rend(); ++h) {
    if (!seen) {
      if (h->handle == after) seen = true;
      continue;
    }
    if (h->kind == kind) {
      *handle = h->handle;
      return h->proc;
    }
  }
  return nullptr;
}

int KindOf(HHOOK hhk) {
  std::lock_guard<std::mutex> g(g_mutex);
  for (const auto& [tid, chain] : g_chains)
    for (const Hook& h : chain)
      if (h.handle == hhk) return h.kind;
  // Zero can mean "unknown handle" because SetWindowsHookExA stores only WH_CBT and WH_MSGFILTER.
  return 0;
}

}  // namespace

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  if (!KnownKind(idHook) || !lpfn) {
    SetLastError(KnownKind(idHook) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  DWORD tid = dwThreadId ? dwThreadId : GetCurrentThreadId();
  std::lock_guard<std::mutex> g(g_mutex);
  HHOOK handle = reinterpret_cast<HHOOK>(g_nextHandle++);
  g_chains[tid].push_back(Hook{handle, idHook, lpfn});
  return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  std::lock_guard<std::mutex> g(g_mutex);
  for (auto it = g_chains.begin(); it != g_chains.end(); ++it) {
    auto& chain = it->second;
    auto h = std::find_if(chain.begin(), chain.end(), [&](const Hook& x) { return x.handle == hhk; });
    if (h == chain.end()) continue;
    chain.erase(h);
    // Erasing invalidates `it`, so the loop must be left at once.
    if (chain.empty()) g_chains.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  int kind = hhk ? KindOf(hhk) : 0;
  if (!kind) return 0;
  HHOOK next = nullptr;
  HOOKPROC proc = NextProc(kind, hhk, &next);
  return proc ? proc(nCode, wParam, lParam) : 0;
}

BOOL WINAPI CallMsgFilterA(LPMSG lpMsg, int nCode) {
  return user::CallHooks(WH_MSGFILTER, nCode, 0, reinterpret_cast<LPARAM>(lpMsg)) != 0;
}

LRESULT user::CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam) {
  HHOOK handle = nullptr;
  // Only the newest hook is called here; older ones run when it passes the call on through
  // CallNextHookEx.
  HOOKPROC proc = NextProc(idHook, nullptr, &handle);
  return proc ? proc(code, wParam, lParam) : 0;
}
