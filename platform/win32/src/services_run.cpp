// Running services: their status files, StartService, the dispatcher of a service process
// and its control socket, the machine's boot and the processes started for the machine.
#include <dirent.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "kernel_driver_internal.h"
#include "services_internal.h"
#include "win32/atomic_file.h"
#include "win32/dos_devices.h"
#include "win32/error.h"
#include "win32/local_socket.h"
#include "win32/path.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/services.h"
#include "win32/sync.h"
#include "win32/handle.h"
#include "win32/kernel_driver.h"

namespace w32 {
namespace {

// Runs services as host processes and keeps their state in one small text file per service, so
// separate processes can see and change it. StartServiceA claims the stopped entry, creates the
// process, records its pid and waits for the dispatcher flag. The new process finds its own pid in
// those files, opens a control socket, sets that flag and runs ServiceMain on a second thread.
// SendControl talks to that socket, and SetServiceStatus writes the state back to the file. Kernel
// drivers use the same files but no process of their own, and Boot stops and restarts the whole
// set.
std::atomic<DWORD> g_startTimeoutMs{30000};

// Folds ASCII letters alone, independent of the locale, so "Spooler" and "SPOOLER" reach the same
// status file and control socket.
std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// The start of a live process in clock ticks since the host's boot (/proc/<pid>/stat);
// 0 when there is no such process or it has ended and waits to be reaped.
uint64_t ProcessStart(DWORD pid) {
  if (pid == 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The command name in parentheses may itself hold spaces or ')', so the fields are counted from
  // the last ')'. After it the state is field 3, the loop skips 18 fields (4 to 21), and the next
  // one read is field 22, the start time.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string state, field;
  fields >> state;
  for (int i = 0; i < 18; ++i) fields >> field;  // fields 4 to 21
  uint64_t start = 0;
  fields >> start;
  // A zombie still has a stat file, so without this test an ended but unreaped process would count
  // as running.
  return state == "Z" || state == "X" ? 0 : start;
}

// The pid alone is not enough, because the host reuses pids. Pid 500 recorded with start 9000 is
// dead once /proc shows pid 500 with start 12000. A zero in either recorded value also means dead.
bool Alive(DWORD pid, uint64_t start) { return pid != 0 && start != 0 && ProcessStart(pid) == start; }

// Waits in real time (the service's process runs on the host's clock) until `done` holds.
template <class F>
bool WaitReal(DWORD timeoutMs, F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The condition is tested before the deadline, so `done` runs at least once even with a
    // timeout of 0. It is called about every 5 ms and may have side effects; callers use it to
    // fill captured variables.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// ---------------------------------------------------------------- status files

struct StatusFile {
  std::string name;  // the service's name as stored
  SERVICE_STATUS status{};
  DWORD pid = 0;
  uint64_t start = 0;
  bool dispatcher = false;   // its dispatcher has connected
  DWORD starter = 0;         // the process that starts it, while pid is still 0
  uint64_t starterStart = 0;
  std::vector<std::string> args;
  bool kernel = false;  // a kernel driver: it runs in no process of its own, until stopped
  // Set by Parse when a complete record was read; a missing or unreadable one leaves it false and
  // reads as stopped.
  bool exists = false;
};

std::string StatusFolder() { return local::PrivateFolder("services"); }
std::string StatusPath(const std::string& name) { return Krt32Home() + "/services/" + Lower(name) + ".status"; }
std::string ControlSocket(const std::string& name) { return Lower(name) + ".ctl"; }

// Keeps names and arguments to one line each, since the status file is split at newlines.
// Backslashes are doubled so that a literal backslash followed by 'n' comes back as those two
// characters and not as a newline.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The index moves past the escaped character here, so the second half of a doubled backslash
    // isn't taken as the start of another escape. A lone backslash at the end is kept as it is.
    if (s[i] == '\\' && i + 1 < s.size()) out += s[++i] == 'n' ? '\n' : s[i];
    else out += s[i];
  }
  return out;
}

// Writes the name on line one, twelve numbers on line two, then one argument per line. The order
// of the numbers must match Parse, which reads them by position.
std::string Serialize(const StatusFile& f) {
  std::ostringstream out;
  const SERVICE_STATUS& s = f.status;
  out << Escape(f.name) << "\n"
      << s.dwCurrentState << ' ' << s.dwControlsAccepted << ' ' << s.dwWin32ExitCode << ' '
      << s.dwServiceSpecificExitCode << ' ' << s.dwCheckPoint << ' ' << s.dwWaitHint << ' ' << f.pid << ' '
      << f.start << ' ' << (f.dispatcher ? 1 : 0) << ' ' << f.starter << ' ' << f.starterStart << ' ' << (f.kernel ? 1 : 0) << "\n";
  for (const std::string& a : f.args) out << Escape(a) << "\n";
  return out.str();
}

// Fills a second record and returns it only when the name and the first eleven numbers were read.
// Otherwise the caller gets the default, stopped with ERROR_SERVICE_NEVER_STARTED, and no
// half-read values.
StatusFile Parse(const std::string& text, bool exists) {
  StatusFile f;
  f.status.dwCurrentState = SERVICE_STOPPED;
  f.status.dwWin32ExitCode = ERROR_SERVICE_NEVER_STARTED;
  if (!exists) return f;
  std::istringstream in(text);
  std::string name, numbers, arg;
  if (!std::getline(in, name) || !std::getline(in, numbers)) return f;
  std::istringstream n(numbers);
  StatusFile g;
  int dispatcher = 0;
  SERVICE_STATUS& s = g.status;
  if (!(n >> s.dwCurrentState >> s.dwControlsAccepted >> s.dwWin32ExitCode >> s.dwServiceSpecificExitCode >>
        s.dwCheckPoint >> s.dwWaitHint >> g.pid >> g.start >> dispatcher >> g.starter >> g.starterStart))
    return f;
  int kernel = 0;
  // The twelfth number is optional: a line with eleven still parses, as a service that is not a
  // kernel driver.
  if (n >> kernel) g.kernel = kernel != 0;
  g.name = Unescape(name);
  g.dispatcher = dispatcher != 0;
  while (std::getline(in, arg)) g.args.push_back(Unescape(arg));
  g.exists = true;
  return g;
}

// A status whose process has gone reads as stopped; a process that ended without saying
// so was aborted.
void Settle(StatusFile& f) {
  // A running driver is exempt because the process that loaded it may exit while the driver stays
  // up. A driver still in its start is not exempt: if its starter dies, the entry falls back to
  // stopped and can be claimed again.
  if (f.status.dwCurrentState == SERVICE_STOPPED || (f.kernel && f.status.dwCurrentState == SERVICE_RUNNING)) return;
  // Between the claim and the recording of the child, pid is 0 and the starter's life decides.
  // Once pid is set, the starter may exit without affecting the service.
  const bool alive = f.pid ? Alive(f.pid, f.start) : Alive(f.starter, f.starterStart);
  if (alive) return;
  f.status.dwCurrentState = SERVICE_STOPPED;
  f.status.dwControlsAccepted = 0;
  f.status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
  f.status.dwCheckPoint = f.status.dwWaitHint = 0;
  f.dispatcher = false;
}

// The settled state is in the returned copy; the file itself is not rewritten here.
StatusFile ReadStatus(const std::string& name) {
  std::string text;
  const bool exists = ReadWholeFile(StatusPath(name), text);
  StatusFile f = Parse(text, exists);
  Settle(f);
  return f;
}

// Changes a service's status under the file's lock; false when `change` refused.
bool UpdateStatus(const std::string& name, const std::function<bool(StatusFile&)>& change) {
  if (StatusFolder().empty()) return false;
  bool changed = false;
  AtomicUpdate(StatusPath(name), [&](const std::string& current, bool exists) -> std::optional<std::string> {
    StatusFile f = Parse(current, exists);
    Settle(f);
    if (!change(f)) return std::nullopt;
    changed = true;
    return Serialize(f);
  });
  return changed;
}

// ---------------------------------------------------------------- the machine's processes

std::string ProcessesPath() { return Krt32Home() + "/processes"; }

struct Recorded {
  DWORD pid;
  uint64_t start;
};

std::vector<Recorded> ReadProcesses() {
  std::string text;
  std::vector<Recorded> out;
  if (!ReadWholeFile(ProcessesPath(), text)) return out;
  std::istringstream in(text);
  Recorded r{};
  while (in >> r.pid >> r.start) out.push_back(r);
  return out;
}

// ---------------------------------------------------------------- the dispatcher

struct Dispatch {
  std::mutex mutex;
  std::string name;  // as stored
  std::string tableName;
  LPHANDLER_FUNCTION handler = nullptr;
  int wake = -1;  // an eventfd: the service stopped
  std::atomic<bool> stopped{false};
  std::atomic<bool> mainReturned{false};
};
Dispatch* g_dispatch = nullptr;  // set while this process serves a service

// The service that the manager started as this process, once it has recorded our pid.
bool FindOwnService(std::string& name) {
  const DWORD self = static_cast<DWORD>(getpid());
  const std::string folder = StatusFolder();
  if (folder.empty()) return false;
  bool pending = true;
  const bool found = WaitReal(StartTimeoutMs(), [&] {
    // Each pass starts by assuming nobody is mid-start. If no entry matches and none is waiting
    // for its pid, the wait ends at once, so a program run by hand doesn't sit out the whole
    // timeout. `name` is then still empty, which the final return turns into false.
    pending = false;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool hit = false;
    while (dirent* e = readdir(dir)) {
      std::string file = e->d_name;
      // Eight characters is the shortest valid file name: a one-letter service name plus the seven
      // of ".status".
      if (file.size() < 8 || file.compare(file.size() - 7, 7, ".status") != 0) continue;
      std::string text;
      if (!ReadWholeFile(folder + "/" + file, text)) continue;
      StatusFile f = Parse(text, true);
      Settle(f);
      // An entry already marked as connected is passed over, so a dispatcher can't attach twice to
      // the same start.
      if (f.status.dwCurrentState != SERVICE_START_PENDING || f.dispatcher) continue;
      if (f.pid == self) {
        name = f.name;
        hit = true;
        break;
      }
      if (f.pid == 0) pending = true;  // a starter has not recorded its child yet
    }
    closedir(dir);
    return hit || !pending;
  });
  return found && !name.empty();
}

// Answers one control connection: the control's code in, the error and status out.
void ServeControl(int fd) {
  // Connections are served one after another on the dispatcher's thread, so a client that sends
  // nothing may hold up the others for about five seconds per receive, not for ever.
  timeval t{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  std::string frame;
  uint32_t control = 0;
  if (!local::ReadFrame(fd, frame, 16)) return;
  local::Reader in(frame);
  if (!in.U32(control) || !in.AtEnd()) return;  // malformed: closed, nothing changed
  LPHANDLER_FUNCTION handler;
  {
    // The handler is copied under the lock and called after it is released. A handler that calls
    // RegisterServiceCtrlHandlerA would otherwise deadlock on this mutex.
    std::lock_guard lock(g_dispatch->mutex);
    handler = g_dispatch->handler;
  }
  DWORD error = ERROR_SUCCESS;
  if (handler) handler(control);
  else error = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  // Read after the handler has run, so the reply carries any state that the handler set through
  // SetServiceStatus.
  const SERVICE_STATUS s = ReadStatus(g_dispatch->name).status;
  local::Writer out;
  out.U32(error).U32(s.dwServiceType).U32(s.dwCurrentState).U32(s.dwControlsAccepted).U32(s.dwWin32ExitCode);
  out.U32(s.dwServiceSpecificExitCode).U32(s.dwCheckPoint).U32(s.dwWaitHint);
  local::SendFrame(fd, out.data());
}

// ---------------------------------------------------------------- kernel drivers

constexpr DWORD kDriverTypes = SERVICE_KERNEL_DRIVER | SERVICE_FILE_SYSTEM_DRIVER;

// Starts a kernel driver: its image's library loaded into this process, its start called.
BOOL StartKernelDriver(const std::string& name, const svc::Config& c) {
  // Claims the entry first, so that two processes can't both start the driver: the second finds
  // START_PENDING and gets ERROR_SERVICE_ALREADY_RUNNING. This process is recorded as the starter
  // so that its death during the load frees the entry.
  const bool claimed = UpdateStatus(name, [&](StatusFile& f) {
    if (f.status.dwCurrentState != SERVICE_STOPPED) return false;
    f = StatusFile{};
    f.name = name;
    f.kernel = true;
    f.status.dwServiceType = c.type;
    f.status.dwCurrentState = SERVICE_START_PENDING;
    f.starter = static_cast<DWORD>(getpid());
    f.starterStart = ProcessStart(f.starter);
    return true;
  });
  if (!claimed) return svc::Fail(StatusFolder().empty() ? ERROR_ACCESS_DENIED : ERROR_SERVICE_ALREADY_RUNNING);
  DWORD error = 0;
  std::string version;
  if (const KrtKernelDriver* driver = svc::LoadKernelDriver(c.imagePath, &version, error))
    error = driver->start(name.c_str(), version.c_str());
  UpdateStatus(name, [&](StatusFile& f) {
    // A start result of 0 means running; any other value becomes both the service's exit code and
    // the caller's error.
    f.status.dwCurrentState = error ? SERVICE_STOPPED : SERVICE_RUNNING;
    f.status.dwControlsAccepted = error ? 0 : SERVICE_ACCEPT_STOP;
    f.status.dwWin32ExitCode = error;
    return true;
  });
  return error ? svc::Fail(error) : TRUE;
}

// The stop control of a running kernel driver (its entry may be gone already).
void StopKernelDriver(const std::string& name) {
  svc::Config c;
  DWORD error = 0;
  // The driver's stop is called only if its entry can still be read and its library loads. The
  // status becomes stopped either way, so a deleted entry can't stay marked as running.
  if (svc::ReadConfig(name, c))
    if (const KrtKernelDriver* driver = svc::LoadKernelDriver(c.imagePath, nullptr, error)) driver->stop(name.c_str());
  UpdateStatus(name, [&](StatusFile& f) {
    f.status.dwCurrentState = SERVICE_STOPPED;
    f.status.dwControlsAccepted = 0;
    f.status.dwWin32ExitCode = 0;
    return true;
  });
}

// Gathers the file names and closes the folder before reading the records. A file that can't be
// read by then is left out.
std::vector<StatusFile> AllStatus() {
  std::vector<StatusFile> all;
  const std::string folder = StatusFolder();
  if (folder.empty()) return all;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return all;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string file = e->d_name;
    if (file.size() > 7 && file.compare(file.size() - 7, 7, ".status") == 0) names.push_back(file);
  }
  closedir(dir);
  for (const std::string& file : names) {
    std::string text;
    if (!ReadWholeFile(folder + "/" + file, text)) continue;
    StatusFile f = Parse(text, true);
    Settle(f);
    all.push_back(f);
  }
  return all;
}

// ---------------------------------------------------------------- boot

// Stops the running services (the stop control, then their process ended) and kernel
// drivers, and starts the automatic drivers, then the auto-start services.
void Boot() {
  for (const StatusFile& f : AllStatus()) {
    if (f.status.dwCurrentState == SERVICE_STOPPED) continue;
    if (f.kernel) {
      StopKernelDriver(f.name);
      continue;
    }
    svc::Config c;
    SERVICE_STATUS ignored;
    // Refusal is ignored: a service that doesn't take the stop control is dealt with by the wait
    // and kill below.
    if (f.dispatcher && svc::ReadConfig(f.name, c)) svc::SendControl(f.name, c, SERVICE_CONTROL_STOP, &ignored);
    const DWORD pid = f.pid;
    const uint64_t start = f.start;
    // Checks pid and start time again just before the signal, so a process that ended meanwhile,
    // or a new one with its pid, isn't hit. An entry whose pid is still 0 counts as dead, which
    // matters because kill with pid 0 would signal the caller's own process group.
    if (!WaitReal(StartTimeoutMs(), [&] { return !Alive(pid, start); }) && Alive(pid, start))
      kill(static_cast<pid_t>(pid), SIGKILL);
    UpdateStatus(f.name, [&](StatusFile& s) {
      s.status.dwCurrentState = SERVICE_STOPPED;
      s.status.dwControlsAccepted = 0;
      s.dispatcher = false;
      return true;
    });
  }
  ClearDosDevices();
  HKEY services = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services", 0, KEY_READ, &services) !=
      ERROR_SUCCESS)
    return;
  std::vector<std::string> autoStart, drivers;
  char name[260];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    LONG rc = RegEnumKeyExA(services, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    // A key name too long for the buffer is skipped, and enumeration goes on with the next index.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    svc::Config c;
    if (!svc::ReadConfig(name, c)) continue;
    // Drivers qualify with start values 0 (boot), 1 (system) and 2 (automatic), while ordinary
    // services need exactly 2. Type is tested first, so a driver isn't put in the services' list.
    if ((c.type & kDriverTypes) && c.start <= SERVICE_AUTO_START) {
      // The "Extended Base" group starts first.
      if (NamesEqualNoCase(c.group, "Extended Base"))
        drivers.insert(drivers.begin(), name);
      else
        drivers.push_back(name);
    } else if (c.start == SERVICE_AUTO_START && (c.type & (SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS))) {
      autoStart.push_back(name);
    }
  }
  RegCloseKey(services);
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  drivers.insert(drivers.end(), autoStart.begin(), autoStart.end());  // drivers before the services
  // StartServiceA returns once a service's dispatcher has connected or the start has failed, so
  // the starts run strictly in list order. One failure doesn't stop the rest.
  for (const std::string& s : drivers) {
    SC_HANDLE service = OpenServiceA(scm, s.c_str(), SERVICE_START);
    if (service) StartServiceA(service, 0, nullptr);
    CloseServiceHandle(service);
  }
  CloseServiceHandle(scm);
}

// The kernel makes a new id at each host boot. If it can't be read, the constant "unknown" is
// used, so BootIfNeeded sees no change on later calls.
std::string HostBootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id.empty() ? "unknown" : id;
}

}  // namespace

DWORD StartTimeoutMs() { return g_startTimeoutMs.load(); }
// Zero restores the default of 30000 ms. The value also limits the search for the own service, the
// wait for a stop in Boot and the wait for a control's reply.
void SetStartTimeoutForTesting(DWORD ms) { g_startTimeoutMs = ms ? ms : 30000; }

void RecordMachineProcess(DWORD pid) {
  const uint64_t start = ProcessStart(pid);
  if (!start) return;
  // Rewrites the list with the entries still alive and adds the new one, so dead processes don't
  // pile up. A process that has already ended was turned away above.
  AtomicUpdate(ProcessesPath(), [&](const std::string& current, bool) -> std::optional<std::string> {
    std::string out;
    std::istringstream in(current);
    Recorded r{};
    while (in >> r.pid >> r.start)
      if (Alive(r.pid, r.start)) out += std::to_string(r.pid) + " " + std::to_string(r.start) + "\n";
    return out + std::to_string(pid) + " " + std::to_string(start) + "\n";
  });
}

std::vector<DWORD> MachineProcesses() {
  std::vector<DWORD> out;
  for (const Recorded& r : ReadProcesses())
    if (Alive(r.pid, r.start)) out.push_back(r.pid);
  return out;
}

void EndMachineProcessesForTesting() {
  const std::vector<Recorded> all = ReadProcesses();
  for (const Recorded& r : all)
    if (Alive(r.pid, r.start)) kill(static_cast<pid_t>(r.pid), SIGKILL);
  // Killed processes take a moment to go, so up to ten seconds are allowed before the list is
  // emptied.
  WaitReal(10000, [&] {
    for (const Recorded& r : all)
      if (Alive(r.pid, r.start)) return false;
    return true;
  });
  AtomicWrite(ProcessesPath(), "");
}

// The id is stored before Boot runs, and Boot runs outside the update. Another process arriving
// meanwhile finds the current id and doesn't boot a second time.
void BootIfNeeded() {
  const std::string id = HostBootId() + "\n";
  bool boot = false;
  AtomicUpdate(Krt32Home() + "/boot", [&](const std::string& current, bool) -> std::optional<std::string> {
    if (current == id) return std::nullopt;
    boot = true;
    return id;
  });
  if (boot) Boot();
}

// Boots whatever id is stored, and writes the current one first so that BootIfNeeded doesn't
// repeat the work.
void Reboot() {
  AtomicWrite(Krt32Home() + "/boot", HostBootId() + "\n");
  Boot();
}

void RebootForTesting() { Reboot(); }

}  // namespace w32

namespace w32::svc {

// RPCSS is answered without a status file. For the others the type comes from the configuration,
// so even a service that was never started reports its type.
SERVICE_STATUS CurrentStatus(const std::string& name, const Config& c) {
  SERVICE_STATUS st{};
  if (NamesEqualNoCase(name, kRpcss)) {
    st.dwCurrentState = SERVICE_RUNNING;
  } else {
    st = ReadStatus(name).status;
  }
  st.dwServiceType = c.type;
  return st;
}

std::vector<std::string> RunningKernelDriverImages() {
  std::vector<std::string> images;
  for (const StatusFile& f : AllStatus()) {
    Config c;
    if (f.kernel && f.status.dwCurrentState == SERVICE_RUNNING && ReadConfig(f.name, c)) images.push_back(c.imagePath);
  }
  return images;
}

BOOL SendControl(const std::string& name, const Config& c, DWORD control, LPSERVICE_STATUS status) {
  // The last known status is handed to the caller before any check, so it is filled in even when
  // the control is refused.
  StatusFile f = ReadStatus(name);
  *status = f.status;
  status->dwServiceType = c.type;
  const DWORD state = f.status.dwCurrentState;
  if (state == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
  if (f.kernel) {
    // A driver has no dispatcher or socket, so its controls are settled here: interrogate returns
    // the recorded status, stop runs in the calling process, and the others are invalid.
    if (control == SERVICE_CONTROL_INTERROGATE) return TRUE;
    if (control != SERVICE_CONTROL_STOP) return Fail(ERROR_INVALID_SERVICE_CONTROL);
    if (state != SERVICE_RUNNING) return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    StopKernelDriver(name);
    status->dwCurrentState = SERVICE_STOPPED;
    status->dwControlsAccepted = 0;
    return TRUE;
  }
  // Interrogate skips these checks and may go to a service in a pending state. Other controls need
  // a connected dispatcher and no start or stop under way; stop, pause and continue must also be
  // among the controls the service said it accepts.
  if (control != SERVICE_CONTROL_INTERROGATE) {
    if (!f.dispatcher || state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING)
      return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    const DWORD accepted = f.status.dwControlsAccepted;
    if ((control == SERVICE_CONTROL_STOP && !(accepted & SERVICE_ACCEPT_STOP)) ||
        ((control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE) &&
         !(accepted & SERVICE_ACCEPT_PAUSE_CONTINUE)))
      return Fail(ERROR_INVALID_SERVICE_CONTROL);
  }
  const int fd = local::Connect(StatusFolder(), ControlSocket(name));
  if (fd < 0) return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  // Splits milliseconds into seconds and microseconds: 1500 ms gives 1 s and 500000 µs.
  timeval t{static_cast<time_t>(StartTimeoutMs() / 1000), static_cast<suseconds_t>(StartTimeoutMs() % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  local::Writer request;
  request.U32(control);
  std::string reply;
  const bool answered = local::SendFrame(fd, request.data()) && local::ReadFrame(fd, reply, 64);
  close(fd);
  if (!answered) return Fail(ERROR_SERVICE_REQUEST_TIMEOUT);
  local::Reader in(reply);
  uint32_t error = 0;
  // The eight values must be read in the order ServeControl writes them, the error first. A reply
  // of another length counts as a timeout.
  in.U32(error);
  in.U32(status->dwServiceType);
  in.U32(status->dwCurrentState);
  in.U32(status->dwControlsAccepted);
  in.U32(status->dwWin32ExitCode);
  in.U32(status->dwServiceSpecificExitCode);
  in.U32(status->dwCheckPoint);
  in.U32(status->dwWaitHint);
  if (!in.AtEnd()) return Fail(ERROR_SERVICE_REQUEST_TIMEOUT);
  return error ? Fail(error) : TRUE;
}

}  // namespace w32::svc

using namespace w32;

BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors) {
  svc::ScObject s;
  if (DWORD e = svc::Check(hService, false, SERVICE_START, s)) return svc::Fail(e);
  svc::Config c;
  if (!svc::ReadConfig(s.name, c)) return svc::Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (NamesEqualNoCase(s.name, svc::kRpcss)) return svc::Fail(ERROR_SERVICE_ALREADY_RUNNING);
  if (c.start == SERVICE_DISABLED) return svc::Fail(ERROR_SERVICE_DISABLED);
  if (!(c.type & (SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS | kDriverTypes)))
    return svc::Fail(ERROR_NOT_SUPPORTED);
  // Walks the zero-separated list until an empty name: "A", "B" and the final zero give two
  // checks. Dependencies must be running already, as nothing here starts them; an empty list
  // passes.
  for (const char* d = c.dependencies.c_str(); *d; d += std::strlen(d) + 1) {
    svc::Config dc;
    if (!svc::ReadConfig(d, dc) || svc::CurrentStatus(d, dc).dwCurrentState != SERVICE_RUNNING)
      return svc::Fail(ERROR_SERVICE_DEPENDENCY_FAIL);
  }
  if (c.type & kDriverTypes) return StartKernelDriver(s.name, c);
  std::vector<std::string> args;
  for (DWORD i = 0; i < dwNumServiceArgs; ++i) {
    if (!lpServiceArgVectors || !lpServiceArgVectors[i]) return svc::Fail(ERROR_INVALID_PARAMETER);
    args.emplace_back(lpServiceArgVectors[i]);
  }
  const DWORD self = static_cast<DWORD>(getpid());
  // The state test and the claim happen in one update, so of two simultaneous starts one wins.
  // Resetting the record drops the previous run's pid, dispatcher flag and exit code, which would
  // otherwise be mistaken for the new run's.
  const bool claimed = UpdateStatus(s.name, [&](StatusFile& f) {
    if (f.status.dwCurrentState != SERVICE_STOPPED) return false;
    f = StatusFile{};
    f.name = s.name;
    f.status.dwServiceType = c.type;
    f.status.dwCurrentState = SERVICE_START_PENDING;
    f.starter = self;
    f.starterStart = ProcessStart(self);
    f.args = args;
    return true;
  });
  if (!claimed) return svc::Fail(StatusFolder().empty() ? ERROR_ACCESS_DENIED : ERROR_SERVICE_ALREADY_RUNNING);

  auto stopped = [&](DWORD exitCode) {
    UpdateStatus(s.name, [&](StatusFile& f) {
      f.status.dwCurrentState = SERVICE_STOPPED;
      f.status.dwControlsAccepted = 0;
      f.status.dwWin32ExitCode = exitCode;
      f.dispatcher = false;
      return true;
    });
    return svc::Fail(exitCode);
  };
  std::string line = c.imagePath;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The command line is passed from a local copy because CreateProcessA may write to it. On
  // failure the error code is taken before the status update can overwrite it.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi))
    return stopped(GetLastError());
  const uint64_t start = ProcessStart(pi.dwProcessId);
  RecordMachineProcess(pi.dwProcessId);
  // Releases the child: FindOwnService there keeps polling until its own pid appears in this file.
  UpdateStatus(s.name, [&](StatusFile& f) {
    f.pid = pi.dwProcessId;
    f.start = start;
    return true;
  });
  bool connected = false, ended = false;
  WaitReal(StartTimeoutMs(), [&] {
    StatusFile f = ReadStatus(s.name);
    // SetServiceStatus leaves the dispatcher flag set, so a service that connects and stops
    // quickly still counts as started. Comparing the pid ties the flag to this start.
    connected = f.dispatcher && f.pid == pi.dwProcessId;
    ended = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
    return connected || ended;
  });
  BOOL result = TRUE;
  if (!connected) {
    // A process that is alive but didn't connect in time is ended, so that it can't attach after
    // the start was reported as failed.
    if (!ended) TerminateProcess(pi.hProcess, ERROR_SERVICE_REQUEST_TIMEOUT);
    result = stopped(ended ? ERROR_PROCESS_ABORTED : ERROR_SERVICE_REQUEST_TIMEOUT);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

BOOL WINAPI StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* lpServiceStartTable) {
  if (!lpServiceStartTable || !lpServiceStartTable[0].lpServiceName || !lpServiceStartTable[0].lpServiceProc)
    return svc::Fail(ERROR_INVALID_PARAMETER);
  if (g_dispatch) return svc::Fail(ERROR_SERVICE_ALREADY_RUNNING);
  std::string name;
  if (!FindOwnService(name)) return svc::Fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  // The socket must be listening before the dispatcher flag is set below, since the starter
  // returns on that flag and controls may follow at once.
  const int listener = local::Listen(StatusFolder(), ControlSocket(name));
  if (listener < 0) return svc::Fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  Dispatch dispatch;
  dispatch.name = name;
  dispatch.tableName = lpServiceStartTable[0].lpServiceName;
  dispatch.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::vector<std::string> args;
  const DWORD self = static_cast<DWORD>(getpid());
  const bool connected = UpdateStatus(name, [&](StatusFile& f) {
    // Checked again under the lock, because the starter may have given up and marked the service
    // stopped since FindOwnService read the file.
    if (f.pid != self || f.status.dwCurrentState != SERVICE_START_PENDING) return false;
    f.dispatcher = true;
    args = f.args;
    return true;
  });
  if (!connected) {
    close(listener);
    close(dispatch.wake);
    return svc::Fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  }
  // Set before the ServiceMain thread starts, because RegisterServiceCtrlHandlerA and
  // SetServiceStatus fail while it is null. It points to a local, so it is cleared before the
  // return.
  g_dispatch = &dispatch;
  // ServiceMain's arguments: the service's name, then those StartService was given.
  std::vector<std::string> words{dispatch.tableName};
  words.insert(words.end(), args.begin(), args.end());
  const LPSERVICE_MAIN_FUNCTIONA serviceMain = lpServiceStartTable[0].lpServiceProc;
  std::thread main([&] {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    serviceMain(static_cast<DWORD>(words.size()), argv.data());
    dispatch.mainReturned = true;
    const uint64_t one = 1;
    (void)!write(dispatch.wake, &one, sizeof one);
  });
  // Both conditions are needed: ServiceMain may return while the service runs on, and a stop may
  // be reported before ServiceMain has returned. Each flag is set before its write to `wake`, and
  // reading resets the counter, so two events merged into one wake-up are still both seen.
  while (!(dispatch.stopped && dispatch.mainReturned)) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {dispatch.wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) {
      uint64_t n;
      (void)!read(dispatch.wake, &n, sizeof n);
    }
    if (fds[0].revents & POLLIN) {
      const int fd = local::Accept(listener);
      if (fd >= 0) {
        ServeControl(fd);
        close(fd);
      }
    }
  }
  main.join();
  local::Unlink(StatusFolder(), ControlSocket(name));
  close(listener);
  close(dispatch.wake);
  g_dispatch = nullptr;
  return TRUE;
}

// Accepts the name from the service table or the stored one, ignoring case. The handle is the
// address of the dispatch record, which SetServiceStatus compares with the current one; a later
// registration replaces the handler.
SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerA(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc) {
  Dispatch* d = g_dispatch;
  if (!d || !lpServiceName || !lpHandlerProc ||
      !(NamesEqualNoCase(lpServiceName, d->tableName) || NamesEqualNoCase(lpServiceName, d->name))) {
    SetLastError(ERROR_SERVICE_NOT_IN_EXE);
    return nullptr;
  }
  std::lock_guard lock(d->mutex);
  d->handler = lpHandlerProc;
  return reinterpret_cast<SERVICE_STATUS_HANDLE>(d);
}

BOOL WINAPI SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus) {
  Dispatch* d = g_dispatch;
  if (!d || reinterpret_cast<Dispatch*>(hServiceStatus) != d) return svc::Fail(ERROR_INVALID_HANDLE);
  if (!lpServiceStatus || lpServiceStatus->dwCurrentState < SERVICE_STOPPED ||
      lpServiceStatus->dwCurrentState > SERVICE_PAUSED)
    return svc::Fail(ERROR_INVALID_DATA);
  const SERVICE_STATUS s = *lpServiceStatus;
  // Replaces the status alone; pid, dispatcher flag and arguments stay. The file is written before
  // the loop is told to end, because a process that exits with no stopped state on file would be
  // settled as ERROR_PROCESS_ABORTED.
  UpdateStatus(d->name, [&](StatusFile& f) {
    f.status = s;
    return true;
  });
  if (s.dwCurrentState == SERVICE_STOPPED) {
    d->stopped = true;
    const uint64_t one = 1;
    (void)!write(d->wake, &one, sizeof one);
  }
  return TRUE;
}
