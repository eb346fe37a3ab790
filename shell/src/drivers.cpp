/*
 * Fills each library's function table by looking its names up in the loaded module.
 */
#include "drivers.h"

namespace {

template <class Fn>
bool BindOne(HMODULE module, const char* name, Fn& fn) {
  fn = module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
  return fn != nullptr;
}

}  // namespace

// BindOne stands left of the && so that it runs for each name; after a miss the remaining pointers
// are still set.
#define KRT32_PROC_BIND(name) all = BindOne(module, #name, name) && all;

bool QuorinfoProcs::Bind(HMODULE module) {
  bool all = true;
  KRT32_QUORINFO_PROCS(KRT32_PROC_BIND)
  return all;
}

bool OrbProcs::Bind(HMODULE module) {
  bool all = true;
  KRT32_ORBW32_PROCS(KRT32_PROC_BIND)
  return all;
}

bool QvxProcs::Bind(HMODULE module) {
  bool all = true;
  KRT32_QVXW32_PROCS(KRT32_PROC_BIND)
  return all;
}

FARPROC QvxItemProc(const char* name) {
  HMODULE qvx = GetModuleHandleA("A_QVX");
  return qvx ? GetProcAddress(qvx, name) : nullptr;
}
