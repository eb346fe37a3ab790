// The loader: Windows module names to host libraries, module handles (load bases),
// dladdr-checked exports, reference counts and the libraries' start hooks.
//
// The loader keeps a record for each library it loaded and for each library whose start
// hook it ran. A record owns one dlopen reference; its count is its LoadLibrary references
// plus the holds of the records that depend on it (a library's hooked dependencies are held
// by it, as Windows holds a DLL's imports). When the count drops to zero the library is
// detached, its holds are released and its reference closed.
#include "win32/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "module_internal.h"
#include "win32/error.h"

extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);
extern "C" void* __dso_handle;

namespace mi = w32::modinternal;

namespace {

using Hook = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// dlsym's object pointer as the function it is (POSIX guarantees it fits).
template <class Fn>
Fn AsFunction(void* p) {
  Fn f;
  static_assert(sizeof f == sizeof p);
  memcpy(&f, &p, sizeof f);
  return f;
}

struct Record {
  void* handle = nullptr;  // our dlopen reference
  std::string path;        // host file
  int loads = 0;           // LoadLibrary / GetModuleHandleEx references
  int holds = 0;           // held by dependents (or the program)
  std::vector<HMODULE> held;
  Hook hook = nullptr;     // the library's own start hook
  Hook appHook = nullptr;  // the class library's application start (after hook)
  bool attached = false;
  bool attaching = false;  // its start hook is running (a load inside it must not rerun it)
  bool detaching = false;  // its end hook runs or ran at exit: never unmapped under it
  bool pinned = false;  // never unloaded (GET_MODULE_HANDLE_EX_FLAG_PIN)
  uintptr_t attachSeq = 0;
};

struct Loader {
  std::recursive_mutex mutex;
  std::map<HMODULE, Record> records;
  uintptr_t seq = 0;
  bool startHooksDone = false;
};

// Never destroyed: detach hooks run at exit, after static destructors may have begun.
Loader& L() {
  static Loader* loader = new Loader;
  return *loader;
}

thread_local std::string t_loadError;

// A loaded object as the dynamic linker lists it.
struct Object {
  HMODULE base = nullptr;
  std::string path;
  std::string soname;
  std::vector<std::string> needed;
  bool program = false;
};

std::string Basename(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

int CollectObject(dl_phdr_info* info, size_t, void* data) {
  auto* out = static_cast<std::vector<Object>*>(data);
  Object o;
  o.program = out->empty();
  o.path = o.program ? mi::ProgramFile() : (info->dlpi_name ? info->dlpi_name : "");
  if (o.path.empty()) return 0;  // the vDSO
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t low = UINTPTR_MAX;
  const ElfW(Dyn)* dyn = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && ph.p_vaddr < low) low = ph.p_vaddr;
    if (ph.p_type == PT_DYNAMIC) dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr);
  }
  if (low == UINTPTR_MAX) return 0;
  // The same base dladdr reports as dli_fbase: the start of the first mapped page.
  o.base = reinterpret_cast<HMODULE>(info->dlpi_addr + (low & ~(page - 1)));
  if (dyn) {
    uintptr_t strtab = 0;
    for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
    // The dynamic linker relocates these entries in place on most targets; not on all.
    if (strtab && strtab < reinterpret_cast<uintptr_t>(o.base)) strtab += info->dlpi_addr;
    if (strtab) {
      for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d) {
        const char* s = reinterpret_cast<const char*>(strtab + d->d_un.d_val);
        if (d->d_tag == DT_NEEDED) o.needed.emplace_back(s);
        if (d->d_tag == DT_SONAME) o.soname = s;
      }
    }
  }
  out->push_back(std::move(o));
  return 0;
}

std::vector<Object> LoadedObjects() {
  std::vector<Object> objs;
  dl_iterate_phdr(CollectObject, &objs);
  return objs;
}

HMODULE ProgramBase() {
  static HMODULE base = [] {
    std::vector<Object> objs = LoadedObjects();
    return objs.empty() ? nullptr : objs.front().base;
  }();
  return base;
}

const Object* FindObject(const std::vector<Object>& objs, HMODULE base) {
  for (const Object& o : objs)
    if (o.base == base) return &o;
  return nullptr;
}

// Root's dependency closure, dependencies before their dependents, root last.
void PostOrder(const std::vector<Object>& objs, const Object& o, std::set<HMODULE>& seen,
               std::vector<const Object*>& out) {
  if (!seen.insert(o.base).second) return;
  for (const std::string& need : o.needed) {
    for (const Object& cand : objs) {
      if (cand.program) continue;
      if (cand.soname == need || Basename(cand.path) == need) {
        PostOrder(objs, cand, seen, out);
        break;
      }
    }
  }
  out.push_back(&o);
}

// A dlopen reference to a loaded object, or nullptr.
void* HandleOf(const Object& o) {
  if (o.program) return dlopen(nullptr, RTLD_NOW);
  return dlopen(o.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

// A symbol that `handle`'s module itself defines (not one of its dependencies).
void* OwnSymbol(void* handle, HMODULE base, const char* name) {
  void* sym = dlsym(handle, name);
  if (!sym) return nullptr;
  Dl_info info;
  if (!dladdr(sym, &info) || info.dli_fbase != base) return nullptr;
  return sym;
}

HMODULE BaseOfHandle(void* handle) {
  link_map* lm = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
  Dl_info info;
  if (lm->l_ld && dladdr(lm->l_ld, &info)) return static_cast<HMODULE>(info.dli_fbase);
  return nullptr;
}

// "a_ta06", "QUORINFO.DLL" -> "a_ta06.so", "QUORINFO.so". A name ending in ".so" is kept;
// otherwise its extension (if any) gives way to ".so".
std::string LibraryFileName(std::string file) {
  if (file.size() > 3 && mi::IEquals(file.substr(file.size() - 3), ".so")) return file;
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.resize(dot);
  return file + ".so";
}

bool MatchesObject(const Object& o, const std::string& soFile) {
  std::string name = Basename(o.path);
  if (o.program) {
    std::string stem = soFile.substr(0, soFile.size() - 3);
    return mi::IEquals(name, stem) || mi::IEquals(name + ".so", soFile);
  }
  return mi::IEquals(name, soFile) || (!o.soname.empty() && mi::IEquals(o.soname, soFile));
}

const Object* FindByName(const std::vector<Object>& objs, const std::string& soFile) {
  for (const Object& o : objs)
    if (MatchesObject(o, soFile)) return &o;
  return nullptr;
}

// Libraries that tests declare not installed (see SetAbsentLibrariesForTesting).
std::mutex g_absentMutex;
std::vector<std::string> g_absent;

bool AbsentForTesting(const std::string& soFile) {
  std::lock_guard<std::mutex> lock(g_absentMutex);
  for (const std::string& a : g_absent)
    if (mi::IEquals(LibraryFileName(a), soFile)) return true;
  return false;
}

// The host file for a Windows library name, or "" (with t_loadError set).
std::string ResolveLibrary(const std::string& name) {
  std::string folder, file;
  mi::SplitWindowsName(name, &folder, &file);
  std::string soFile = LibraryFileName(file);
  if (AbsentForTesting(soFile)) {
    t_loadError = name + ": not installed (for this test)";
    return {};
  }
  if (!folder.empty()) {
    std::string dir = mi::HostPath(folder);
    std::string found = mi::FindInFolder(dir, soFile, false);
    if (found.empty()) t_loadError = name + ": no " + soFile + " in " + dir;
    return found;
  }
  // A library of that name already in the process is the one used, wherever it came from.
  std::vector<Object> objs = LoadedObjects();
  if (const Object* o = FindByName(objs, soFile); o && !o->program) return o->path;
  std::vector<std::string> dirs{mi::ProgramFolder()};
  for (std::string& d : mi::SplitFolders(std::getenv("KRT32_LIBRARY_PATH"))) dirs.push_back(d);
  std::string searched;
  for (const std::string& d : dirs) {
    std::string found = mi::FindInFolder(d, soFile, false);
    if (!found.empty()) return found;
    searched += (searched.empty() ? "" : ":") + d;
  }
  t_loadError = name + ": no " + soFile + " in " + searched;
  return {};
}

DWORD ErrorFromDlerror(const std::string& text) {
  for (const char* bad : {"invalid ELF header", "file too short", "wrong ELF class", "ELF load command",
                          "not an ELF", "ELF file"})
    if (text.find(bad) != std::string::npos) return ERROR_BAD_EXE_FORMAT;
  if (text.find("cannot open shared object file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  return ERROR_DLL_INIT_FAILED;
}

void DetachAtExit(void* seqArg);

bool Hooked(const Record& r) { return r.hook || r.appHook; }

// DLL_PROCESS_DETACH: the application's end first, then the library's own hook.
void Detach(HMODULE base, const Record& r, LPVOID reserved) {
  Hook hook = r.hook;
  Hook appHook = r.appHook;
  auto inst = reinterpret_cast<HINSTANCE>(base);
  if (appHook) appHook(inst, DLL_PROCESS_DETACH, reserved);
  if (hook) hook(inst, DLL_PROCESS_DETACH, reserved);
}

void FindHooks(void* handle, HMODULE base, Record& r) {
  r.hook = AsFunction<Hook>(OwnSymbol(handle, base, KRT_MODULE_ENTRY_NAME));
  r.appHook = AsFunction<Hook>(OwnSymbol(handle, base, KRT_APP_ENTRY_NAME));
}

// Calls a hook for DLL_PROCESS_ATTACH; on FALSE, calls it for DLL_PROCESS_DETACH as
// Windows does before unloading.
bool Attach(HMODULE base, Record& r) {
  // As on Windows, a library counts as started from the moment its start begins: a
  // library that its own hook loads and that links it back finds it started.
  if (r.attached || r.attaching || !Hooked(r)) return true;
  r.attaching = true;
  Hook hook = r.hook;
  Hook appHook = r.appHook;
  std::string name = Basename(r.path);
  auto inst = reinterpret_cast<HINSTANCE>(base);
  // A hook may load or free other libraries; look the record up again afterwards.
  BOOL ok = hook ? hook(inst, DLL_PROCESS_ATTACH, nullptr) : TRUE;
  if (ok && appHook && !appHook(inst, DLL_PROCESS_ATTACH, nullptr)) {
    appHook(inst, DLL_PROCESS_DETACH, nullptr);
    ok = FALSE;
  }
  auto it = L().records.find(base);
  if (it != L().records.end()) it->second.attaching = false;
  if (!ok) {
    if (hook) hook(inst, DLL_PROCESS_DETACH, nullptr);
    t_loadError = name + ": its start hook refused the load";
    return false;
  }
  if (it != L().records.end()) {
    it->second.attached = true;
    it->second.attachSeq = ++L().seq;
    __cxa_atexit(DetachAtExit, reinterpret_cast<void*>(it->second.attachSeq), &__dso_handle);
  }
  return true;
}

void ReleaseHold(HMODULE base);

void Drop(HMODULE base) {
  auto it = L().records.find(base);
  if (it == L().records.end()) return;
  Record& r = it->second;
  // A library still starting or ending is not unmapped from inside its own hook (a cycle
  // of libraries that load each other reaches it again).
  if (r.pinned || r.attaching || r.detaching || r.loads + r.holds > 0) return;
  if (r.attached) {
    r.attached = false;
    r.detaching = true;
    Detach(base, r, nullptr);
    it = L().records.find(base);
    if (it == L().records.end()) return;
    it->second.detaching = false;
  }
  std::vector<HMODULE> held = std::move(it->second.held);
  void* handle = it->second.handle;
  L().records.erase(it);
  for (auto h = held.rbegin(); h != held.rend(); ++h) ReleaseHold(*h);
  if (handle) dlclose(handle);
}

void ReleaseHold(HMODULE base) {
  auto it = L().records.find(base);
  if (it == L().records.end()) return;
  if (it->second.holds > 0) --it->second.holds;
  Drop(base);
}

// The record of a loaded object, created with its own reference when missing.
Record* EnsureRecord(const Object& o) {
  auto it = L().records.find(o.base);
  if (it != L().records.end()) return &it->second;
  void* handle = HandleOf(o);
  if (!handle) return nullptr;
  Record r;
  r.handle = handle;
  r.path = RealPath(o.path);
  FindHooks(handle, o.base, r);
  return &L().records.emplace(o.base, std::move(r)).first->second;
}

// Runs the start hooks of root's dependency closure that have not run yet (dependencies
// first, root last); root holds every hooked library of its closure.
bool AttachClosure(HMODULE root, bool attachRoot) {
  std::vector<Object> objs = LoadedObjects();
  const Object* rootObj = FindObject(objs, root);
  if (!rootObj) return false;
  std::set<HMODULE> seen;
  std::vector<const Object*> order;
  PostOrder(objs, *rootObj, seen, order);
  for (const Object* o : order) {
    if (o->base == root || o->program) continue;
    // Records are only needed for libraries with a hook or our own references.
    void* probe = HandleOf(*o);
    if (!probe) continue;
    bool hooked = L().records.count(o->base) || OwnSymbol(probe, o->base, KRT_MODULE_ENTRY_NAME) ||
                  OwnSymbol(probe, o->base, KRT_APP_ENTRY_NAME);
    dlclose(probe);
    if (!hooked) continue;
    Record* dep = EnsureRecord(*o);
    if (!dep || !Hooked(*dep)) continue;
    Record& r = L().records.at(root);
    bool alreadyHeld = false;
    for (HMODULE h : r.held) alreadyHeld |= h == o->base;
    if (!alreadyHeld) {
      r.held.push_back(o->base);
      ++dep->holds;
    }
    if (!Attach(o->base, *dep)) return false;
  }
  if (!attachRoot) return true;
  auto it = L().records.find(root);
  return it == L().records.end() || Attach(root, it->second);
}

bool RunStartHooksLocked() {
  if (L().startHooksDone) return true;
  L().startHooksDone = true;
  std::vector<Object> objs = LoadedObjects();
  if (objs.empty()) return true;
  Record* prog = EnsureRecord(objs.front());
  if (!prog) return true;
  prog->hook = nullptr;  // a program has no start hook of its own
  prog->appHook = nullptr;
  prog->loads = 1;       // never released
  return AttachClosure(objs.front().base, false);
}

void DetachAtExit(void* seqArg) {
  auto seq = reinterpret_cast<uintptr_t>(seqArg);
  std::lock_guard<std::recursive_mutex> lock(L().mutex);
  for (auto& [base, r] : L().records) {
    if (r.attached && r.attachSeq == seq) {
      r.attached = false;
      r.detaching = true;  // stays: the process is ending
      // Non-null lpReserved: the process is ending.
      Detach(base, r, reinterpret_cast<LPVOID>(1));
      return;
    }
  }
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE, DWORD flags) {
  if (!name || !*name) {
    t_loadError = "no library name";
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(L().mutex);
  RunStartHooksLocked();
  t_loadError.clear();
  std::string path = ResolveLibrary(name);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    t_loadError = err ? err : (path + ": cannot load");
    SetLastError(ErrorFromDlerror(t_loadError));
    return nullptr;
  }
  HMODULE base = BaseOfHandle(handle);
  auto it = L().records.find(base);
  if (it != L().records.end()) {
    dlclose(handle);  // the record already owns a reference
  } else {
    Record r;
    r.handle = handle;
    r.path = RealPath(path);
    FindHooks(handle, base, r);
    it = L().records.emplace(base, std::move(r)).first;
  }
  ++it->second.loads;
  if (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE)) return base;
  if (!AttachClosure(base, true)) {
    auto again = L().records.find(base);
    if (again != L().records.end()) {
      --again->second.loads;
      Drop(base);
    }
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return base;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return ProgramBase();
  std::string folder, file;
  mi::SplitWindowsName(name, &folder, &file);
  std::vector<Object> objs = LoadedObjects();
  if (const Object* o = FindByName(objs, LibraryFileName(file))) return o->base;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = nullptr;
  HMODULE h = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? w32::ModuleFromAddress(name)
                                                               : GetModuleHandleA(name);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && h != ProgramBase()) {
    std::lock_guard<std::recursive_mutex> lock(L().mutex);
    std::vector<Object> objs = LoadedObjects();
    const Object* o = FindObject(objs, h);
    Record* r = o ? EnsureRecord(*o) : nullptr;
    if (!r) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) r->pinned = true;
    else ++r->loads;
  }
  *out = h;
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR name) {
  if (!hModule) hModule = ProgramBase();
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);  // no export ordinals in our libraries
    return nullptr;
  }
  std::vector<Object> objs = LoadedObjects();
  const Object* o = FindObject(objs, hModule);
  if (!o) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = HandleOf(*o);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The name as given, then a decorated name ("_Name@8", "Name@8") under its plain name.
  std::vector<std::string> names{name};
  std::string plain = name;
  size_t at = plain.rfind('@');
  if (at != std::string::npos && at > 0 && at + 1 < plain.size() &&
      plain.find_first_not_of("0123456789", at + 1) == std::string::npos) {
    plain.resize(at);
    if (plain.size() > 1 && plain[0] == '_') plain.erase(0, 1);
    names.push_back(plain);
  }
  void* sym = nullptr;
  for (const std::string& n : names)
    if ((sym = OwnSymbol(handle, hModule, n.c_str()))) break;
  dlclose(handle);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return AsFunction<FARPROC>(sym);
}

BOOL WINAPI FreeLibrary(HMODULE h) {
  std::lock_guard<std::recursive_mutex> lock(L().mutex);
  auto it = L().records.find(h);
  if (it == L().records.end() || it->second.loads == 0) {
    // A module we hold no reference to (the program, a load-time dependency): nothing to do.
    std::vector<Object> objs = LoadedObjects();
    if (FindObject(objs, h)) return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  --it->second.loads;
  Drop(h);
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE h, LPSTR buf, DWORD size) {
  std::string path;
  if (!h || h == ProgramBase()) {
    path = mi::ProgramFile();
  } else {
    std::vector<Object> objs = LoadedObjects();
    const Object* o = FindObject(objs, h);
    if (!o) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = RealPath(o->path);
  }
  std::string win = mi::WindowsPath(path);
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (win.size() >= size) {
    // As Windows does: truncated, terminated, the buffer's size returned.
    memcpy(buf, win.data(), size - 1);
    buf[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buf, win.c_str(), win.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(win.size());
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE) { return TRUE; }

namespace w32 {

HMODULE ModuleFromAddress(const void* addr) {
  Dl_info info;
  if (!addr || !dladdr(addr, &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

BOOL RunStartHooks() {
  std::lock_guard<std::recursive_mutex> lock(L().mutex);
  return RunStartHooksLocked() ? TRUE : FALSE;
}

const char* LastLoadErrorText() { return t_loadError.c_str(); }

namespace detail {

void LazyProcMissing(const char* library, const char* proc) {
  std::fprintf(stderr, "%s: %s is not available (%s)\n", library, proc, LastLoadErrorText());
  std::abort();
}

FARPROC LazyProcBind(const char* library, const char* proc) {
  HMODULE h = LoadLibraryA(library);
  if (!h) return nullptr;
  FARPROC f = GetProcAddress(h, proc);
  if (!f) {
    t_loadError = std::string(library) + ": no export " + proc;
    FreeLibrary(h);
    return nullptr;
  }
  return f;
}

}  // namespace detail
}  // namespace w32

namespace w32 {
void SetAbsentLibrariesForTesting(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(g_absentMutex);
  g_absent = names;
}
}  // namespace w32
