// Processes over posix_spawn. A child's process object is finished by a reaper thread that
// waits for the child without reaping it, records its exit under the object's lock and
// only then reaps it, so that TerminateProcess (which signals under the same lock) can
// never hit a reused process id.
#include "win32/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "module_internal.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/opener.h"
#include "win32/path.h"
#include "win32/sync.h"

namespace mi = w32::modinternal;

namespace {

// A child process: waitable, signalled once it has ended. mutex_ orders the reaper against
// TerminateProcess (no signal reaches a reused pid); the kernel lock guards exited_.
class ProcessObject : public w32::Waitable {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}

  pid_t pid() const { return pid_; }

  bool IsSignalledFor(DWORD) const override { return exited_; }

  DWORD ExitCode() {
    w32::KernelLockGuard g;
    // STILL_ACTIVE is an ordinary number, so a child that exits with that same value looks as if
    // it were still running.
    return exited_ ? code_ : static_cast<DWORD>(STILL_ACTIVE);
  }

  // False when the process has already ended.
  bool Terminate(DWORD code) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reaped_) return false;
    // The first caller's code is the one recorded. Later calls before the child is reaped still
    // succeed but do not change it.
    if (!terminating_) {
      terminating_ = true;
      terminateCode_ = code;
    }
    kill(pid_, SIGKILL);
    return true;
  }

  // The reaper: runs on its own thread until the child has ended.
  static void Reap(std::shared_ptr<ProcessObject> self) {
    // The shared_ptr is taken by value, so the object lives until the child has ended even if
    // every handle to it is closed earlier.
    siginfo_t info{};
    // WNOWAIT leaves the ended child as a zombie, which keeps its process id taken until waitpid
    // below. A signal may interrupt the wait, so EINTR starts it again.
    while (waitid(P_PID, static_cast<id_t>(self->pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(self->mutex_);
    DWORD code;
    // A code given to TerminateProcess beats the real status, which would only show SIGKILL, or
    // the child's own exit if that came just before.
    if (self->terminating_) {
      code = self->terminateCode_;
    } else if (info.si_code == CLD_EXITED) {
      code = static_cast<DWORD>(info.si_status);
    } else {
      // Ended by a signal: the nearest Windows exit codes.
      switch (info.si_status) {
        case SIGSEGV:
        case SIGBUS: code = 0xC0000005u; break;  // access violation
        case SIGABRT: code = 3; break;           // abort()
        // For example SIGKILL, signal 9, gives 137, the number a shell would show.
        default: code = 128u + static_cast<DWORD>(info.si_status); break;
      }
    }
    // Does not block, since the child has already ended. It must share one hold of mutex_ with
    // setting reaped_, or Terminate could signal the id after it was freed.
    waitpid(self->pid_, nullptr, 0);
    self->reaped_ = true;
    // The kernel lock is taken inside mutex_. Code that holds the kernel lock must therefore not
    // call Terminate, which waits for mutex_.
    w32::KernelLockGuard g;
    self->code_ = code;
    self->exited_ = true;
    self->Signalled();
  }

 private:
  pid_t pid_;
  std::mutex mutex_;
  // Guarded by mutex_, as are terminating_ and terminateCode_; exited_ and code_ change under the
  // kernel lock.
  bool reaped_ = false;
  bool exited_ = false;
  bool terminating_ = false;
  DWORD terminateCode_ = 0;
  DWORD code_ = STILL_ACTIVE;
};

// The pseudo handle for the calling process, with the value Windows uses. It is in no handle
// table, so each function that takes a process handle compares against it before looking the
// handle up.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

std::shared_ptr<ProcessObject> ProcessOf(HANDLE h) { return w32::LookupHandle<ProcessObject>(h); }

// Starts a child with the reaper that finishes its process object.
std::shared_ptr<ProcessObject> Spawn(const std::string& exe, const std::vector<std::string>& args,
                                     const std::vector<std::string>& env, const std::string& cwd,
                                     bool searchPath, int* err, bool ownSession = false) {
  // These arrays only point into the strings of args and env, which must stay unchanged until the
  // spawn call returns. Both end with a null pointer, as exec requires.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change of folder happens in the child alone. An empty cwd leaves it in the host directory
  // of this process.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawn returns its error number and does not promise to set errno, so the caller gets it
  // through err.
  int rc = searchPath ? posix_spawnp(&pid, exe.c_str(), &actions, &attributes, argv.data(), envp.data())
                      : posix_spawn(&pid, exe.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *err = rc;
    return nullptr;
  }
  auto proc = std::make_shared<ProcessObject>(pid);
  // The detached thread holds its own reference to the object. Without a reaper the child would
  // stay a zombie and its object would never be signalled.
  std::thread(ProcessObject::Reap, proc).detach();
  return proc;
}

bool IsFolder(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host executable for a Windows program name (see process.h), or "".
std::string FindExecutable(const std::string& name) {
  std::string folder, file;
  mi::SplitWindowsName(name, &folder, &file);
  std::vector<std::string> candidates;
  // "tool.exe" is tried as "tool" first and then as written, so a host program without the suffix
  // is found. The length test keeps a bare ".exe" from becoming an empty name.
  if (file.size() > 4 && mi::IEquals(file.substr(file.size() - 4), ".exe"))
    candidates.push_back(file.substr(0, file.size() - 4));
  candidates.push_back(file);
  std::vector<std::string> dirs;
  // A name with a folder is looked for there only. A bare name is tried in the program's own
  // folder, then the current Windows directory, then along PATH.
  if (!folder.empty()) {
    dirs.push_back(mi::HostPath(folder));
  } else {
    dirs.push_back(mi::ProgramFolder());
    dirs.push_back(w32::WindowsToHost(w32::CurrentWindowsDirectory()));
    for (std::string& d : mi::SplitFolders(std::getenv("PATH"))) dirs.push_back(d);
  }
  // Folders form the outer loop, so either spelling in an earlier folder beats both in a later
  // one.
  for (const std::string& d : dirs) {
    if (d.empty()) continue;
    for (const std::string& c : candidates) {
      std::string found = mi::FindInFolder(d, c, true);
      if (!found.empty()) return found;
    }
  }
  return {};
}

// Guards the function and its context as a pair, so that a reader never gets one opener with the
// context of another.
std::mutex g_openerMutex;
w32::DocumentOpener g_opener = nullptr;
void* g_openerContext = nullptr;

w32::DocumentOpener DocumentOpenerOf(void** context) {
  std::lock_guard lock(g_openerMutex);
  *context = g_openerContext;
  return g_opener;
}

bool HasDisplay() {
  const char* headless = std::getenv("KRT32_HEADLESS");
  // Only the exact value "1" forces headless mode; otherwise a non-empty DISPLAY or
  // WAYLAND_DISPLAY counts as a display.
  if (headless && std::strcmp(headless, "1") == 0) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// A host path among the program's arguments, in Windows form (see GetCommandLineA).
std::string ArgumentAsWindows(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '/') return arg;
  struct stat st;
  if (stat(arg.c_str(), &st) == 0) return w32::HostToWindows(arg);
  size_t slash = arg.rfind('/');
  // Covers a file that is yet to be created: "/home/u/new.txt" is converted when "/home/u" is a
  // folder. A lone slash at the front is no evidence of a path, so "/s" stays as it is.
  if (slash > 0 && IsFolder(arg.substr(0, slash))) return w32::HostToWindows(arg);
  return arg;  // a switch such as "/s"
}

}  // namespace

namespace w32 {

// Hands back the old opener and, if asked, its context, so that a caller can restore both later.
DocumentOpener SetDocumentOpener(DocumentOpener opener, void* context, void** previousContext) {
  std::lock_guard lock(g_openerMutex);
  DocumentOpener previous = g_opener;
  if (previousContext) *previousContext = g_openerContext;
  g_opener = opener;
  g_openerContext = context;
  return previous;
}

bool HasDocumentOpener() {
  std::lock_guard lock(g_openerMutex);
  return g_opener != nullptr;
}


std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> args;
  if (!line) return args;
  const char* p = line;
  // The program name: up to a space or tab, or a quoted span; no escapes.
  std::string first;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') first += *p++;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') first += *p++;
  }
  args.push_back(first);
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string arg;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        // Backslashes are special only before a quote, where each pair gives one. Three and a
        // quote give one backslash and a literal quote; two and a quote give one backslash and
        // leave the quote to open or close quoting. In "C:\dir\file" they all stay.
        size_t n = 0;
        while (*p == '\\') {
          ++n;
          ++p;
        }
        if (*p == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++p;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (*p == '"') {
        ++p;
        if (quoted && *p == '"') {
          arg += '"';  // "" inside quotes: a literal quote, and the quoting ends
          ++p;
          quoted = false;
        } else {
          quoted = !quoted;
        }
      } else {
        arg += *p++;
      }
    }
    // Pushed even when empty, so that "" on the line yields an empty argument.
    args.push_back(arg);
  }
  return args;
}

// The inverse of the argument rules in SplitCommandLine: what this returns is split back into the
// same single argument.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument has to be quoted, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled and one more escapes the quote itself, so a single
      // backslash and a quote become three backslashes and a quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace w32

BOOL WINAPI CreateProcessA(LPCSTR appName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                           BOOL, DWORD flags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA,
                           LPPROCESS_INFORMATION info) {
  if ((!appName || !*appName) && (!commandLine || !*commandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> args = w32::SplitCommandLine(commandLine && *commandLine ? commandLine : appName);
  std::string exe = FindExecutable(appName && *appName ? appName : args.front());
  if (exe.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // The child sees the host path of its executable as argv[0], whatever the command line called
  // it.
  args.front() = exe;

  std::string cwd = w32::WindowsToHost(currentDirectory ? currentDirectory : w32::CurrentWindowsDirectory());
  if (currentDirectory && !IsFolder(cwd)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // A folder the caller named must exist, but a vanished current directory is no error: the child
  // then starts in this process's host directory.
  if (!IsFolder(cwd)) cwd.clear();

  std::vector<std::string> env;
  if (environment) {
    // The block is a run of NUL-terminated strings closed by an empty one: "A=1", "B=2", "".
    for (const char* e = static_cast<const char*>(environment); *e; e += std::strlen(e) + 1) env.emplace_back(e);
  } else {
    env = mi::EnvironmentCopy();
  }

  int err = 0;
  // A detached process (a service, a COM server) has a session of its own: it outlives
  // its starter and its terminal.
  auto proc = Spawn(exe, args, env, cwd, false, &err, (flags & DETACHED_PROCESS) != 0);
  if (!proc) {
    SetLastError(err == ENOEXEC ? static_cast<DWORD>(ERROR_BAD_EXE_FORMAT) : w32::ErrorFromErrno(err));
    return FALSE;
  }
  if (info) {
    info->hProcess = w32::NewHandle(proc);
    // The child's first thread ends with it: its handle names the process object too.
    info->hThread = w32::NewHandle(proc);
    info->dwProcessId = static_cast<DWORD>(proc->pid());
    info->dwThreadId = static_cast<DWORD>(proc->pid());  // a process's first thread has its id
  }
  return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code) {
  if (!code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (h == kCurrentProcess) {
    *code = STILL_ACTIVE;
    return TRUE;
  }
  auto proc = ProcessOf(h);
  if (!proc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *code = proc->ExitCode();
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE h, UINT code) {
  if (h == kCurrentProcess) {
    std::fflush(nullptr);
    // _exit skips the exit handlers and static destructors and does not flush stdio, hence the
    // fflush before it.
    _exit(static_cast<int>(code));
  }
  auto proc = ProcessOf(h);
  if (!proc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!proc->Terminate(code)) {
    SetLastError(ERROR_ACCESS_DENIED);  // as Windows answers for a process that has ended
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }

DWORD WINAPI GetProcessId(HANDLE h) {
  if (h == kCurrentProcess) return GetCurrentProcessId();
  auto proc = ProcessOf(h);
  if (!proc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(proc->pid());
}

void WINAPI ExitProcess(UINT code) { std::exit(static_cast<int>(code)); }

LPSTR WINAPI GetCommandLineA() {
  // Built once and never freed, so the returned pointer stays valid for the whole run, even while
  // static objects are being destroyed.
  static std::string* line = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string raw = ss.str();
    std::vector<std::string> argv;
    for (size_t start = 0; start < raw.size();) {
      size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      argv.push_back(raw.substr(start, end - start));
      // Steps over one NUL only, so two in a row yield an empty argument instead of being merged.
      start = end + 1;
    }
    auto* s = new std::string("\"" + w32::HostToWindows(mi::ProgramFile()) + "\"");
    for (size_t i = 1; i < argv.size(); ++i) *s += " " + w32::QuoteArgument(ArgumentAsWindows(argv[i]));
    return s;
  }();
  return line->data();
}

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR directory, INT) {
  // The result is a number dressed as a handle. On Windows a value above 32 means success, so 42
  // reports it and the SE_ERR codes report failure.
  auto result = [](int code) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code)); };
  if (!file || !*file) return result(SE_ERR_FNF);
  std::string verb = operation ? mi::Lower(operation) : "open";
  if (verb != "open" && verb != "explore") {
    std::fprintf(stderr, "ShellExecute: no way to \"%s\" %s\n", verb.c_str(), file);
    return result(SE_ERR_NOASSOC);
  }
  std::string target = file;
  bool url = target.find("://") != std::string::npos || mi::IEquals(target.substr(0, 7), "mailto:");
  if (!url) {
    std::string win = target;
    // The given directory applies only to relative names; one with a drive letter or a leading
    // separator is used as it is.
    if (directory && *directory && !(win.size() > 1 && win[1] == ':') && win[0] != '\\' && win[0] != '/')
      win = std::string(directory) + "\\" + win;
    target = mi::HostPath(win);
    struct stat st;
    if (target.empty() || stat(target.c_str(), &st) != 0) return result(SE_ERR_FNF);
  }
  {
    void* context = nullptr;
    // The pair is copied out under the lock and called without it, so an opener may itself call
    // SetDocumentOpener.
    w32::DocumentOpener opener = DocumentOpenerOf(&context);
    if (opener) {
      if (opener(url ? target : "file://" + target, context)) return result(42);
      std::fprintf(stderr, "ShellExecute: cannot open %s: the display did not open it\n", file);
      return result(SE_ERR_NOASSOC);
    }
  }
  if (!HasDisplay()) {
    std::fprintf(stderr, "ShellExecute: cannot open %s: there is no display to show it on\n", file);
    return result(SE_ERR_NOASSOC);
  }
  int err = 0;
  // The desktop's opener, found on PATH and given the document as one argument.
  auto proc = Spawn("xdg-open", {"xdg-open", target}, mi::EnvironmentCopy(), "", true, &err);
  if (!proc) {
    std::fprintf(stderr, "ShellExecute: cannot open %s: xdg-open: %s\n", file, std::strerror(err));
    return result(SE_ERR_NOASSOC);
  }
  // Success means only that xdg-open was started; its own exit status is not waited for.
  return result(42);
}
