// Modules: loading libraries by their Windows names, module handles, exports, and the
// start hook that stands in for DllMain.
//
// A library is `<name>.so`; LoadLibrary("QUORINFO.DLL") finds QUORINFO.so (any case) in the
// program's folder, then in each folder of KRT32_LIBRARY_PATH. An HMODULE is the library's
// load base, so code can find its own module from any of its addresses.
//
// Start hook: a library that needs DllMain's work declares it with KRT_DLLMAIN(fn). The
// loader calls fn(hModule, DLL_PROCESS_ATTACH, nullptr) once the library (and its
// dependencies) are loaded; FALSE fails the load with ERROR_DLL_INIT_FAILED and unloads it.
// DLL_PROCESS_DETACH follows at the last FreeLibrary, or at process exit (lpReserved
// non-null then: the process is ending and other libraries may already be finished).
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// The name of the start hook every library may export (the export check allows it).
#define KRT_MODULE_ENTRY_NAME "krt_module_entry"
// The class library's start of a library's application object (InitInstance), which
// every library built on it has; called after the library's own hook at attach and
// before it at detach, with the same signature and the same refusal rule.
#define KRT_APP_ENTRY_NAME "krt_app_entry"

// Declares fn, of DllMain's signature BOOL(HINSTANCE, DWORD reason, LPVOID), as this
// library's start hook. Use once per library, at namespace scope.
#define KRT_DLLMAIN(fn)                                                                   \
  extern "C" __attribute__((visibility("default"))) BOOL krt_module_entry(               \
      HINSTANCE hinst, DWORD reason, LPVOID reserved) {                                   \
    return (fn)(hinst, reason, reserved);                                                 \
  }                                                                                       \
  static_assert(true, "")

KRT_BEGIN_EXPORTS

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleHandleEx GetModuleHandleExA
#define GetModuleFileName GetModuleFileNameA

namespace w32 {

// The module that contains addr (a function or object of a library or the program), or
// nullptr when no loaded module does.
HMODULE ModuleFromAddress(const void* addr);

// Runs the start hooks of the libraries the program linked at load time whose hook has not
// run yet, dependencies first. Program mains call it at start; the first LoadLibrary calls
// it too. Returns FALSE when a hook refused (its library stays loaded; the caller decides).
BOOL RunStartHooks();

// The loader's message for the calling thread's last failed LoadLibrary (the dynamic
// linker's text, or which folders were searched), for diagnostics.
const char* LastLoadErrorText();

// For tests: LoadLibrary of these names fails as for a library that is not installed, even
// when an earlier test of the process loaded it. An empty list switches it off.
void SetAbsentLibrariesForTesting(const std::vector<std::string>& names);

namespace detail {
[[noreturn]] void LazyProcMissing(const char* library, const char* proc);
FARPROC LazyProcBind(const char* library, const char* proc);
}  // namespace detail

}  // namespace w32

KRT_END_EXPORTS

namespace w32 {

// The calling library's own module handle (each library has its own hidden copy of this
// function, so the address names the library it is compiled into).
__attribute__((visibility("hidden"))) inline HMODULE ThisModule() {
  HMODULE (*self)() = &ThisModule;
  const void* addr;
  __builtin_memcpy(&addr, &self, sizeof addr);  // a code address, as dladdr takes it
  return ModuleFromAddress(addr);
}

// A function of a library that may be missing, bound through LoadLibrary and
// GetProcAddress at first use and cached, so that the program starts without the library:
//   static w32::LazyProc<int(int)> init("QVXCHM", "chm_init_config");
//   if (!init) { ...the library is missing... } else init(3);
// The library stays loaded once bound. Calling an unbound function ends the process with a
// message naming it.
template <class Sig>
class LazyProc;

template <class R, class... A>
class LazyProc<R(A...)> {
 public:
  using Fn = R (*)(A...);
  constexpr LazyProc(const char* library, const char* proc) : library_(library), proc_(proc) {}

  explicit operator bool() const { return Get() != nullptr; }
  Fn get() const { return Get(); }
  R operator()(A... args) const {
    Fn f = Get();
    if (!f) detail::LazyProcMissing(library_, proc_);
    return f(static_cast<A>(args)...);
  }

 private:
  // 0: not tried, 1: bound, 2: missing. Racing first calls both bind; the result is the same.
  Fn Get() const {
    int state = __atomic_load_n(&state_, __ATOMIC_ACQUIRE);
    if (state == 0) {
      Fn f = reinterpret_cast<Fn>(detail::LazyProcBind(library_, proc_));
      __atomic_store_n(&fn_, f, __ATOMIC_RELAXED);
      __atomic_store_n(&state_, f ? 1 : 2, __ATOMIC_RELEASE);
      return f;
    }
    return state == 1 ? __atomic_load_n(&fn_, __ATOMIC_RELAXED) : nullptr;
  }

  const char* library_;
  const char* proc_;
  mutable Fn fn_ = nullptr;
  mutable int state_ = 0;
};

}  // namespace w32
